#version 460
// Depth of animated characters in one shadow cascade.
#include "Skinning.glsl"

layout(push_constant, std430) uniform Push {
    mat4 viewProj;
    uint instanceBuffer;
    uint firstInstance;
    int skinBuffer;
    uint animationBuffer;
} pc;

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;

void main() {
    SkinnedVertex v = skinVertex(pc.instanceBuffer, pc.firstInstance, uint(gl_InstanceIndex), uint(pc.skinBuffer),
                                 pc.animationBuffer, uint(gl_VertexIndex), inPosition, inNormal);
    gl_Position = pc.viewProj * vec4(v.world, 1.0);
}
