#version 460
// Depth of an instanced mesh in one shadow cascade, swaying like the scene.
#include "Instances.glsl"

layout(push_constant, std430) uniform Push {
    mat4 viewProj;
    uint instanceBuffer;
    uint firstInstance;
    uint shaderParam;
    uint zero0;
} pc;

layout(location = 0) in vec3 inPosition;

void main() {
    mat4 model = recordMatrix(pc.instanceBuffer, pc.firstInstance + uint(gl_InstanceIndex));
    vec3 world = (model * vec4(inPosition, 1.0)).xyz;
    world = applySway(world, inPosition.y, uintBitsToFloat(pc.shaderParam), model[3].xyz);
    gl_Position = pc.viewProj * vec4(world, 1.0);
}
