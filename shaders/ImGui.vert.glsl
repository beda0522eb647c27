#version 450
// UI vertices: position in display units, texture coordinate, sRGB colour.

layout(location = 0) in vec2 inPosition;
layout(location = 1) in vec2 inUv;
layout(location = 2) in vec4 inColor;

layout(push_constant) uniform UiPush {
    vec2 scale;
    vec2 translate;
    uint textureSlot;
    uint srgbTarget;
} push;

layout(location = 0) out vec2 outUv;
layout(location = 1) out vec4 outColor;

// The UI's colours are authored in sRGB. A target that encodes on store
// gets them linear, so that what is stored is what was authored.
vec3 srgbToLinear(vec3 c) {
    vec3 low = c / 12.92;
    vec3 high = pow((c + 0.055) / 1.055, vec3(2.4));
    return mix(high, low, lessThanEqual(c, vec3(0.04045)));
}

void main() {
    outUv = inUv;
    outColor = push.srgbTarget != 0u ? vec4(srgbToLinear(inColor.rgb), inColor.a) : inColor;
    gl_Position = vec4(inPosition * push.scale + push.translate, 0.0, 1.0);
}
