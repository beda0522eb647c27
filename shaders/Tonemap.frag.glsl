#version 460
// Final image: exposure, bloom, filmic tone curve, contrast, saturation,
// split-tone film tint and vignette, then FXAA over the graded result. On an
// sRGB swapchain the output stays linear; on a plain one it is written
// display-encoded.
#include "Common.glsl"

layout(push_constant, std430) uniform Push {
    uint sourceTexture;
    float exposure;
    uint fxaa;
    uint bloomTexture;
    float bloomIntensity;
    float vignette;
    float saturation;
    float contrast;
    float filmTint;
    uint encodeOutput;
} pc;

layout(location = 0) in vec2 inUv;
layout(location = 0) out vec4 outColour;

vec3 filmic(vec3 x) {
    // Fitted filmic curve: soft toe, long shoulder, white reached near 10.
    return clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
}

// Graded display colour in gamma space (about 2.2), before the vignette.
vec3 graded(vec2 uv) {
    vec3 hdr = sampleClamp(pc.sourceTexture, uv).rgb * pc.exposure;
    if (pc.bloomIntensity > 0.0) hdr += sampleClamp(pc.bloomTexture, uv).rgb * pc.bloomIntensity;
    // clamp() of a NaN may give either bound; a broken pixel stays dark.
    if (any(isnan(hdr)) || any(isinf(hdr))) hdr = vec3(0.0);
    hdr = clamp(hdr, vec3(0.0), vec3(6.0e4));
    vec3 g = pow(filmic(hdr), vec3(1.0 / 2.2));
    g = (g - 0.5) * pc.contrast + 0.5;
    float l = luminance(g);
    g = mix(vec3(l), g, pc.saturation);
    // Cool shadows, warm highlights.
    vec3 tint = mix(vec3(0.93, 0.99, 1.06), vec3(1.06, 1.0, 0.92), smoothstep(0.15, 0.85, l));
    g *= mix(vec3(1.0), tint, clamp(pc.filmTint, 0.0, 1.0));
    return clamp(g, 0.0, 1.0);
}

vec3 fxaa(vec2 uv, vec3 centre) {
    vec2 px = frame.invScreenSize;
    vec3 nw = graded(uv + vec2(-px.x, -px.y)), ne = graded(uv + vec2(px.x, -px.y));
    vec3 sw = graded(uv + vec2(-px.x, px.y)), se = graded(uv + vec2(px.x, px.y));
    float lnw = luminance(nw), lne = luminance(ne), lsw = luminance(sw), lse = luminance(se);
    float lm = luminance(centre);
    float lmin = min(lm, min(min(lnw, lne), min(lsw, lse)));
    float lmax = max(lm, max(max(lnw, lne), max(lsw, lse)));
    if (lmax - lmin < max(0.0312, lmax * 0.125)) return centre;
    vec2 dir = vec2(-((lnw + lne) - (lsw + lse)), (lnw + lsw) - (lne + lse));
    float reduce = max((lnw + lne + lsw + lse) * 0.25 * 0.125, 1.0 / 128.0);
    float rcpMin = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
    dir = clamp(dir * rcpMin, vec2(-8.0), vec2(8.0)) * px;
    vec3 a = 0.5 * (graded(uv + dir * (1.0 / 3.0 - 0.5)) + graded(uv + dir * (2.0 / 3.0 - 0.5)));
    vec3 b = a * 0.5 + 0.25 * (graded(uv - dir * 0.5) + graded(uv + dir * 0.5));
    float lb = luminance(b);
    return (lb < lmin || lb > lmax) ? a : b;
}

void main() {
    vec3 g = graded(inUv);
    if (pc.fxaa != 0u) g = fxaa(inUv, g);
    vec2 c = inUv - 0.5;
    c.x *= frame.screenSize.x * frame.invScreenSize.y; // round, not stretched
    float v = 1.0 - pc.vignette * smoothstep(0.25, 0.95, length(c) * 1.2);
    g *= v;
    outColour = vec4(pc.encodeOutput != 0u ? g : pow(g, vec3(2.2)), 1.0);
}
