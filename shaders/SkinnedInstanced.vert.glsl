#version 460
// Animated characters: two instance records each, skinned from a baked palette.
#include "Skinning.glsl"

#include "SkinnedInstancedPush.glsl"

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inUv;

layout(location = 0) out vec3 outWorld;
layout(location = 1) out vec3 outNormal;
layout(location = 2) out vec3 outColour;
layout(location = 3) out float outOcclusion;

void main() {
    SkinnedVertex v = skinVertex(pc.instanceBuffer, pc.firstInstance, uint(gl_InstanceIndex), uint(pc.skinBuffer),
                                 pc.animationBuffer, uint(gl_VertexIndex), inPosition, inNormal);
    outWorld = v.world;
    outNormal = v.normal;
    outColour = v.colour;
    outOcclusion = v.occlusion;
    gl_Position = frame.viewProj * vec4(v.world, 1.0);
}
