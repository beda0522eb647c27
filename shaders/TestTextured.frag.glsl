#version 460
// Test quad: samples a bindless texture at an explicit mip level, tinted by the
// frame constants and by the first vec4 of a bindless storage buffer, so that a
// missing frame block or storage slot shows as black.
#extension GL_EXT_nonuniform_qualifier : require

layout(set = 0, binding = 0) uniform texture2D textures[];
layout(set = 0, binding = 1) uniform sampler samplers[3];
layout(set = 0, binding = 3) readonly buffer Storage { vec4 values[]; } storage[];
layout(set = 1, binding = 0) uniform Frame { vec4 tint; } frame;

layout(push_constant) uniform Push {
    uint textureIndex;
    uint samplerIndex;
    uint bufferIndex;
    float lod;
} pc;

layout(location = 0) in vec2 inUv;
layout(location = 0) out vec4 outColor;

void main() {
    vec4 texel = textureLod(sampler2D(textures[pc.textureIndex], samplers[pc.samplerIndex]), inUv, pc.lod);
    outColor = texel * frame.tint * storage[pc.bufferIndex].values[0];
}
