// Per-instance records (80 bytes = five vec4: the model matrix's columns and
// the per-instance values) read from a bindless storage buffer, and the wind
// sway that scene and shadow programs must apply identically.
#ifndef ZLVR_INSTANCES_GLSL
#define ZLVR_INSTANCES_GLSL

#include "Common.glsl"

mat4 recordMatrix(uint buf, uint record) {
    uint b = record * 5u;
    return mat4(uBuffers[nonuniformEXT(buf)].v[b], uBuffers[nonuniformEXT(buf)].v[b + 1u],
                uBuffers[nonuniformEXT(buf)].v[b + 2u], uBuffers[nonuniformEXT(buf)].v[b + 3u]);
}

vec4 recordParams(uint buf, uint record) { return uBuffers[nonuniformEXT(buf)].v[record * 5u + 4u]; }

// Bends the upper part of a plant around its base. `sway` is the material's
// shader parameter read as a float (0: rigid); `objectY` the vertex height in
// the mesh; the phase comes from the instance position so neighbours differ.
vec3 applySway(vec3 world, float objectY, float sway, vec3 origin) {
    if (sway == 0.0 || objectY <= 0.0) return world;
    float phase = dot(origin.xz, vec2(0.37, 0.23));
    float t = frame.time;
    float bend = sway * pow(objectY * 0.25, 1.5) * 0.08;
    vec2 gust = vec2(sin(t * 1.3 + phase) + 0.35 * sin(t * 3.1 + phase * 1.7),
                     cos(t * 1.1 + phase * 0.8) * 0.6 + 0.25 * sin(t * 2.7 + phase));
    return world + vec3(gust.x, 0.0, gust.y) * bend;
}

#endif
