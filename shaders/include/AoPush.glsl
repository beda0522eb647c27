// The push-constant block shared by the ambient-occlusion, blur and
// atmosphere passes.
layout(push_constant, std430) uniform Push {
    uint sourceTexture;
    uint depthTexture;
    uint aoTexture;
    float aoStrength;
    float aoRadius;
    float aoInvWidth;
    float aoInvHeight;
    uint zero;
} pc;
