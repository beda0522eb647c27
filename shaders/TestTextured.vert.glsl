#version 460
// Test quad: position in clip space (y up), texture coordinate passed through.
layout(location = 0) in vec2 inPosition;
layout(location = 1) in vec2 inUv;
layout(location = 0) out vec2 outUv;

void main() {
    outUv = inUv;
    gl_Position = vec4(inPosition, 0.0, 1.0);
}
