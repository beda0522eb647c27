#version 460
// Translucent water surfaces: pools, fountain basins and jets, rivers and the
// rides' channels and splashes. Meshes come in their own coordinates with a
// model matrix; the pixel stage does all the shading.
#include "Common.glsl"

// Matches water::WaterPush (96 bytes). The size is two floats: a vec2 would be
// aligned to 8 bytes and land at offset 72.
layout(push_constant, std430) uniform Push {
    mat4 model;
    uint kind;
    float sizeX;
    float sizeY;
    float parameter;
    vec4 colour;
} pc;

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
