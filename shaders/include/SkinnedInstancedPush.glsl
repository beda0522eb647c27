// The push-constant block of the SkinnedInstanced programs (both stages).
layout(push_constant, std430) uniform Push {
    vec4 colour;
    uint instanceBuffer;
    uint firstInstance;
    int skinBuffer;
    uint animationBuffer;
    float metallic;
    float roughness;
    uint zero0[2];
    vec3 emissive;
    uint zero1;
} pc;
