#version 460
// Screen-space ambient occlusion at half resolution. Each pixel looks at the
// visible surface around its own point (a disc of samples projected to the
// screen) and counts how much of it rises above the point's tangent plane:
// a flat floor never occludes itself, however grazing the view, while creases
// and the feet of walls do. Everything is in view space, from the depth alone.
#include "Common.glsl"

#include "AoPush.glsl"

layout(location = 0) in vec2 inUv;
layout(location = 0) out vec4 outColour;

// View-space position of a full-resolution depth texel (at its centre); sky
// texels (depth 0) come out very far away.
vec3 viewAt(ivec2 texel) {
    ivec2 last = max(ivec2(frame.screenSize) - 1, ivec2(0));
    texel = clamp(texel, ivec2(0), last);
    float depth = fetchDepth(pc.depthTexture, texel);
    return viewFromDepth((vec2(texel) + 0.5) * frame.invScreenSize, max(depth, 1e-20));
}

void main() {
    // This pixel of the half-resolution target and the full-resolution depth
    // texel it stands for (its top-left one).
    vec2 halfSize = max(floor(frame.screenSize * 0.5), vec2(1.0));
    ivec2 pixel = ivec2(inUv * halfSize);
    ivec2 texel = pixel * 2;
    float depth = fetchDepth(pc.depthTexture, texel);
    if (depth <= 0.0) {
        outColour = vec4(1.0);
        return;
    }
    vec3 p = viewAt(texel);
    // Normal from the neighbours on the side with the smaller depth step, so
    // silhouettes do not smear.
    vec3 right = viewAt(texel + ivec2(1, 0)) - p;
    vec3 left = p - viewAt(texel - ivec2(1, 0));
    vec3 down = viewAt(texel + ivec2(0, 1)) - p;
    vec3 up = p - viewAt(texel - ivec2(0, 1));
    vec3 dx = dot(right, right) < dot(left, left) ? right : left;
    vec3 dy = dot(down, down) < dot(up, up) ? down : up;
    vec3 n = cross(dy, dx);
    float n2 = dot(n, n);
    if (!(n2 > 0.0) || n2 > 1e30) {
        outColour = vec4(1.0);
        return;
    }
    n *= inversesqrt(n2);
    if (dot(n, p) > 0.0) n = -n; // towards the eye at the origin

    float distance = length(p);
    float radius = pc.aoRadius * clamp(distance / 12.0, 0.35, 1.0);
    vec3 helper = abs(n.y) < 0.9 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
    vec3 t = normalize(cross(helper, n));
    vec3 b = cross(n, t);
    float angle = hash12(vec2(pixel)) * 6.2831853;
    float near = frame.projection[3][2];
    // Elevations within this sine of the tangent plane count as flat: depth
    // rounding and faceted meshes tilt neighbouring points a little.
    const float kFlat = 0.12;

    const int kSamples = 12;
    float occlusion = 0.0;
    for (int i = 0; i < kSamples; ++i) {
        float fi = float(i) + 0.5;
        float a = angle + fi * 2.3999632; // golden angle spiral
        float r = sqrt(fi / float(kSamples)) * radius;
        vec3 s = p + (t * cos(a) + b * sin(a)) * r;
        if (-s.z < near) continue;
        vec2 ndc = vec2(frame.projection[0][0] * s.x, frame.projection[1][1] * s.y) / -s.z;
        vec2 suv = vec2(ndc.x * 0.5 + 0.5, 0.5 - ndc.y * 0.5);
        if (any(lessThan(suv, vec2(0.0))) || any(greaterThanEqual(suv, vec2(1.0)))) continue;
        ivec2 st = ivec2(suv * frame.screenSize);
        if (fetchDepth(pc.depthTexture, st) <= 0.0) continue; // sky occludes nothing
        vec3 v = viewAt(st) - p;
        float len = length(v);
        if (len < 1e-4) continue;
        float elevation = dot(v, n) / len;
        float above = clamp((elevation - kFlat) / (0.6 - kFlat), 0.0, 1.0);
        float range = smoothstep(0.0, 1.0, radius / len);
        occlusion += above * range;
    }
    float ao = clamp(1.0 - occlusion / float(kSamples), 0.0, 1.0);
    outColour = vec4(ao * ao, 0.0, 0.0, 1.0);
}
