// The push-constant block of the Mesh programs (both stages).
layout(push_constant, std430) uniform Push {
    mat4 model;
    vec4 colour;
    float metallic;
    float roughness;
    uint colourTexture;
    uint zero0;
    vec3 emissive;
    uint zero1;
    uint surfaceTexture;
    uint zero2[3];
} pc;
