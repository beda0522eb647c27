#version 460
// Screen-space ambient occlusion at half resolution: a hemisphere of samples
// around each pixel's surface, tested against the scene depth.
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

float depthAt(vec2 uv) { return sampleNearest(pc.depthTexture, uv).r; }

void main() {
    float depth = depthAt(inUv);
    if (depth <= 0.0) {
        outColour = vec4(1.0);
        return;
    }
    vec3 p = worldFromDepth(inUv, depth);
    // Normal from the neighbours on the side with the smaller depth step, so
    // silhouettes do not smear.
    vec2 px = frame.invScreenSize;
    vec3 right = worldFromDepth(inUv + vec2(px.x, 0.0), depthAt(inUv + vec2(px.x, 0.0))) - p;
    vec3 left = p - worldFromDepth(inUv - vec2(px.x, 0.0), depthAt(inUv - vec2(px.x, 0.0)));
    vec3 down = worldFromDepth(inUv + vec2(0.0, px.y), depthAt(inUv + vec2(0.0, px.y))) - p;
    vec3 up = p - worldFromDepth(inUv - vec2(0.0, px.y), depthAt(inUv - vec2(0.0, px.y)));
    vec3 dx = dot(right, right) < dot(left, left) ? right : left;
    vec3 dy = dot(down, down) < dot(up, up) ? down : up;
    vec3 n = normalize(cross(dy, dx));
    if (dot(n, frame.eye - p) < 0.0) n = -n;

    float distance = length(frame.eye - p);
    float radius = pc.aoRadius * clamp(distance / 12.0, 0.35, 1.0);
    vec3 helper = abs(n.y) < 0.9 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
    vec3 t = normalize(cross(helper, n));
    vec3 b = cross(n, t);
    float angle = hash12(gl_FragCoord.xy) * 6.2831853;

    const int kSamples = 12;
    float occlusion = 0.0;
    for (int i = 0; i < kSamples; ++i) {
        float fi = float(i) + 0.5;
        float a = angle + fi * 2.3999632; // golden angle spiral
        float r = sqrt(fi / float(kSamples));
        float h = sqrt(max(1.0 - r * r, 0.0));
        float scale = mix(0.2, 1.0, fi / float(kSamples));
        vec3 offset = (t * cos(a) * r + b * sin(a) * r + n * h) * radius * scale;
        vec3 s = p + offset;
        vec4 clip = frame.viewProj * vec4(s, 1.0);
        if (clip.w <= 0.0) continue;
        vec3 ndc = clip.xyz / clip.w;
        vec2 suv = vec2(ndc.x * 0.5 + 0.5, 0.5 - ndc.y * 0.5);
        if (any(lessThan(suv, vec2(0.0))) || any(greaterThan(suv, vec2(1.0)))) continue;
        float sceneDepth = depthAt(suv);
        if (sceneDepth <= ndc.z * 1.0005) continue; // the scene is behind the sample
        vec3 q = worldFromDepth(suv, sceneDepth);
        float range = smoothstep(0.0, 1.0, radius / max(length(q - p), 1e-3));
        occlusion += range;
    }
    float ao = clamp(1.0 - occlusion / float(kSamples), 0.0, 1.0);
    outColour = vec4(ao * ao, 0.0, 0.0, 1.0);
}
