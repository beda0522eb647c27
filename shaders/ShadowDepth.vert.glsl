#version 460
// Depth of a single mesh in one shadow cascade.
layout(push_constant, std430) uniform Push {
    mat4 modelViewProj;
} pc;

layout(location = 0) in vec3 inPosition;

void main() { gl_Position = pc.modelViewProj * vec4(inPosition, 1.0); }
