// The push-constant block of the MeshInstanced programs (both stages).
layout(push_constant, std430) uniform Push {
    vec4 colour;
    uint instanceBuffer;
    uint firstInstance;
    float metallic;
    float roughness;
    uint colourTexture;
    uint shaderParam;
    uint surfaceTexture;
    uint zero0;
    vec3 emissive;
    uint zero1;
} pc;
