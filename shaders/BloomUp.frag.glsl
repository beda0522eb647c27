#version 460
// One step up the bloom chain: a 3 x 3 tent filter of the smaller level,
// added onto the larger one by the pipeline's blending.
#include "Common.glsl"

layout(push_constant, std430) uniform Push {
    uint sourceTexture;
    float invWidth;
    float invHeight;
    uint zero[5];
} pc;

layout(location = 0) in vec2 inUv;
layout(location = 0) out vec4 outColour;

void main() {
    vec2 t = vec2(pc.invWidth, pc.invHeight);
    vec3 sum = sampleClamp(pc.sourceTexture, inUv).rgb * 4.0;
    sum += (sampleClamp(pc.sourceTexture, inUv + vec2(-t.x, 0.0)).rgb + sampleClamp(pc.sourceTexture, inUv + vec2(t.x, 0.0)).rgb +
            sampleClamp(pc.sourceTexture, inUv + vec2(0.0, -t.y)).rgb + sampleClamp(pc.sourceTexture, inUv + vec2(0.0, t.y)).rgb) * 2.0;
    sum += sampleClamp(pc.sourceTexture, inUv + vec2(-t.x, -t.y)).rgb + sampleClamp(pc.sourceTexture, inUv + vec2(t.x, -t.y)).rgb +
           sampleClamp(pc.sourceTexture, inUv + vec2(-t.x, t.y)).rgb + sampleClamp(pc.sourceTexture, inUv + vec2(t.x, t.y)).rgb;
    outColour = vec4(sum / 16.0, 1.0);
}
