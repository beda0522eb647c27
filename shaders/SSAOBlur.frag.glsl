#version 460
// Depth-aware 5 x 5 blur of the ambient occlusion, so the noise of the sample
// pattern disappears without bleeding across silhouettes.
#include "Common.glsl"

#include "AoPush.glsl"

layout(location = 0) in vec2 inUv;
layout(location = 0) out vec4 outColour;

float linearDepth(float d) { return d > 0.0 ? 1.0 / d : 1e9; } // proportional to distance

void main() {
    // Half-resolution texel of this pixel and the full-resolution depth texel
    // the occlusion was computed at, both by index (see fetchDepth).
    vec2 size = round(1.0 / max(vec2(pc.aoInvWidth, pc.aoInvHeight), vec2(1e-6)));
    ivec2 texel = ivec2(inUv * size);
    ivec2 last = ivec2(size) - 1;
    float centre = linearDepth(fetchDepth(pc.depthTexture, texel * 2));
    vec2 aoTexel = vec2(pc.aoInvWidth, pc.aoInvHeight);
    float sum = 0.0;
    float weights = 0.0;
    for (int y = -2; y <= 2; ++y) {
        for (int x = -2; x <= 2; ++x) {
            ivec2 t = clamp(texel + ivec2(x, y), ivec2(0), last);
            float d = linearDepth(fetchDepth(pc.depthTexture, t * 2));
            float w = exp(-abs(d - centre) / (centre * 0.03 + 1e-4)) * (1.0 - 0.08 * float(abs(x) + abs(y)));
            sum += sampleNearest(pc.sourceTexture, (vec2(t) + 0.5) * aoTexel).r * w;
            weights += w;
        }
    }
    outColour = vec4(weights > 0.0 ? sum / weights : 1.0, 0.0, 0.0, 1.0);
}
