#version 460
// Instanced mesh: the model matrix and a colour come from the frame's
// instance buffer; plants sway with the material's shader parameter.
#include "Instances.glsl"

#include "MeshInstancedPush.glsl"

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inUv;

layout(location = 0) out vec3 outWorld;
layout(location = 1) out vec3 outNormal;
layout(location = 2) out vec2 outUv;
layout(location = 3) out vec3 outTint;

void main() {
    uint record = pc.firstInstance + uint(gl_InstanceIndex);
    mat4 model = recordMatrix(pc.instanceBuffer, record);
    vec3 world = (model * vec4(inPosition, 1.0)).xyz;
    world = applySway(world, inPosition.y, uintBitsToFloat(pc.shaderParam), model[3].xyz);
    outWorld = world;
    outNormal = transpose(inverse(mat3(model))) * inNormal;
    outUv = inUv;
    outTint = recordParams(pc.instanceBuffer, record).rgb;
    gl_Position = frame.viewProj * vec4(world, 1.0);
}
