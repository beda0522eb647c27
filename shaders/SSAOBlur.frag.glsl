#version 460
// Depth-aware 5 x 5 blur of the ambient occlusion, so the noise of the sample
// pattern disappears without bleeding across silhouettes.
#include "Common.glsl"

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

layout(location = 0) in vec2 inUv;
layout(location = 0) out vec4 outColour;

float linearDepth(float d) { return d > 0.0 ? 1.0 / d : 1e9; } // proportional to distance

void main() {
    float centre = linearDepth(sampleNearest(pc.depthTexture, inUv).r);
    vec2 texel = vec2(pc.aoInvWidth, pc.aoInvHeight);
    float sum = 0.0;
    float weights = 0.0;
    for (int y = -2; y <= 2; ++y) {
        for (int x = -2; x <= 2; ++x) {
            vec2 uv = inUv + vec2(float(x), float(y)) * texel;
            float d = linearDepth(sampleNearest(pc.depthTexture, uv).r);
            float w = exp(-abs(d - centre) / (centre * 0.03 + 1e-4)) * (1.0 - 0.08 * float(abs(x) + abs(y)));
            sum += sampleClamp(pc.sourceTexture, uv).r * w;
            weights += w;
        }
    }
    outColour = vec4(weights > 0.0 ? sum / weights : 1.0, 0.0, 0.0, 1.0);
}
