#version 450
// UI pixels: the command's bindless texture (clamped, linear) times the vertex colour.

layout(set = 0, binding = 0) uniform texture2D textures[4096];
layout(set = 0, binding = 1) uniform sampler samplers[3];

layout(push_constant) uniform UiPush {
    vec2 scale;
    vec2 translate;
    uint textureSlot;
    uint srgbTarget;
} push;

layout(location = 0) in vec2 inUv;
layout(location = 1) in vec4 inColor;

layout(location = 0) out vec4 outColor;

void main() {
    outColor = inColor * texture(sampler2D(textures[push.textureSlot], samplers[1]), inUv);
}
