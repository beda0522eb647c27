#version 460
// One queued mesh with its own model matrix.
#include "Common.glsl"

#include "MeshPush.glsl"

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inUv;

layout(location = 0) out vec3 outWorld;
layout(location = 1) out vec3 outNormal;
layout(location = 2) out vec2 outUv;

void main() {
    vec4 world = pc.model * vec4(inPosition, 1.0);
    outWorld = world.xyz;
    outNormal = transpose(inverse(mat3(pc.model))) * inNormal;
    outUv = inUv;
    gl_Position = frame.viewProj * world;
}
