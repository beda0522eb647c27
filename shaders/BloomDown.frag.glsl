#version 460
// One step down the bloom chain: a 13-tap filter of the larger image. The
// first step (from the scene) applies exposure and the threshold with a soft
// knee, and averages by brightness so single hot pixels do not flicker.
#include "Common.glsl"

layout(push_constant, std430) uniform Push {
    uint sourceTexture;
    float invWidth;
    float invHeight;
    uint firstStep;
    float threshold;
    float exposure;
    uint zero[2];
} pc;

layout(location = 0) in vec2 inUv;
layout(location = 0) out vec4 outColour;

vec3 tap(vec2 offset) {
    vec3 c = sampleClamp(pc.sourceTexture, inUv + offset * vec2(pc.invWidth, pc.invHeight)).rgb;
    // One NaN or infinite pixel would otherwise spread over the whole chain
    // (an infinity clamped to the largest half float still floods it white).
    return any(isnan(c)) || any(isinf(c)) ? vec3(0.0) : min(c, vec3(6.0e4));
}

vec3 prefilter(vec3 c) {
    c *= pc.exposure;
    float brightness = max(c.r, max(c.g, c.b));
    float knee = pc.threshold * 0.5;
    float soft = clamp(brightness - pc.threshold + knee, 0.0, 2.0 * knee);
    soft = soft * soft / (4.0 * knee + 1e-4);
    float contribution = max(soft, brightness - pc.threshold) / max(brightness, 1e-4);
    return c * contribution;
}

float karis(vec3 c) { return 1.0 / (1.0 + luminance(c)); }

void main() {
    vec3 a = tap(vec2(-2.0, -2.0)), b = tap(vec2(0.0, -2.0)), c = tap(vec2(2.0, -2.0));
    vec3 d = tap(vec2(-1.0, -1.0)), e = tap(vec2(1.0, -1.0));
    vec3 f = tap(vec2(-2.0, 0.0)), g = tap(vec2(0.0, 0.0)), h = tap(vec2(2.0, 0.0));
    vec3 i = tap(vec2(-1.0, 1.0)), j = tap(vec2(1.0, 1.0));
    vec3 k = tap(vec2(-2.0, 2.0)), l = tap(vec2(0.0, 2.0)), m = tap(vec2(2.0, 2.0));

    vec3 result;
    if (pc.firstStep != 0u) {
        vec3 g0 = prefilter((d + e + i + j) * 0.25);
        vec3 g1 = prefilter((a + b + f + g) * 0.25);
        vec3 g2 = prefilter((b + c + g + h) * 0.25);
        vec3 g3 = prefilter((f + g + k + l) * 0.25);
        vec3 g4 = prefilter((g + h + l + m) * 0.25);
        float w0 = karis(g0) * 0.5, w1 = karis(g1) * 0.125, w2 = karis(g2) * 0.125;
        float w3 = karis(g3) * 0.125, w4 = karis(g4) * 0.125;
        result = (g0 * w0 + g1 * w1 + g2 * w2 + g3 * w3 + g4 * w4) / (w0 + w1 + w2 + w3 + w4);
    } else {
        result = (d + e + i + j) * 0.125 + (a + c + k + m) * 0.03125 + (b + f + h + l) * 0.0625 + g * 0.125;
    }
    outColour = vec4(result, 1.0);
}
