// Resources every renderer program sees: the bindless set 0, the frame's
// constant block in set 1, and small helpers for full-screen passes.
//
// The Frame block mirrors render::FrameConstants byte for byte (704 bytes,
// std140: each vec3 is followed by a 4-byte field that fills its slot).
// Depth is reversed (1 at the near plane, 0 at infinity) and viewports are
// flipped, so clip-space y = +1 is the top row of every render target.
#ifndef ZLVR_COMMON_GLSL
#define ZLVR_COMMON_GLSL

#extension GL_EXT_nonuniform_qualifier : require

layout(set = 0, binding = 0) uniform texture2D uTextures[];
layout(set = 0, binding = 1) uniform sampler uSamplers[3];
layout(set = 0, binding = 2) uniform samplerShadow uShadowSampler;
layout(set = 0, binding = 3, std430) readonly buffer Vec4Buffer { vec4 v[]; } uBuffers[];

const uint SAMPLER_REPEAT = 0u;  // linear, mipmapped, anisotropic, repeat
const uint SAMPLER_CLAMP = 1u;   // linear, clamp to edge
const uint SAMPLER_NEAREST = 2u; // nearest, clamp to edge

layout(set = 1, binding = 0, std140) uniform Frame {
    mat4 view;
    mat4 projection;
    mat4 viewProj;
    mat4 invViewProj;
    vec3 eye;
    float time;
    vec3 lightDirection; // towards the sun or moon
    float lightIntensity;
    vec3 lightColour;
    float skyScalar;
    vec3 zenithColour;
    float zero0;
    vec3 horizonColour;
    float zero1;
    vec3 groundColour;
    float zero2;
    mat4 cascadeViewProj[3];
    vec3 cascadeSplits;
    float shadowFadeStart;
    float invShadowMapSize;
    float shadowFilterRadius; // texels
    float shadowsActive;
    float showCascades;
    vec3 shadowMapSlots;
    float zero3;
    vec3 cascadeTexelSize; // metres
    float zero4;
    vec2 screenSize;
    vec2 invScreenSize;
    float exposure;
    float zero5a;
    float zero5b;
    float zero5c;
    float gridOriginX;
    float gridOriginZ;
    float gridCellSize;
    float gridCells;
    float lightBufferSlot;
    float lightCount;
    float lightHeaderOffset;
    float lightsFactor;
    float starsFactor;
    float clouds;
    float zero6a;
    float zero6b;
    float fogDensity;
    float fogParam;
    float zero7;
    float fogEnabled;
} frame;

vec4 sampleClamp(uint slot, vec2 uv) {
    return textureLod(sampler2D(uTextures[nonuniformEXT(slot)], uSamplers[SAMPLER_CLAMP]), uv, 0.0);
}

vec4 sampleNearest(uint slot, vec2 uv) {
    return textureLod(sampler2D(uTextures[nonuniformEXT(slot)], uSamplers[SAMPLER_NEAREST]), uv, 0.0);
}

// One triangle covering the target: vertices (-1,-1), (3,-1), (-1,3).
vec2 fullScreenClip(uint vertexIndex) {
    return vec2(vertexIndex == 1u ? 3.0 : -1.0, vertexIndex == 2u ? 3.0 : -1.0);
}

// Texture coordinate of a clip-space position (v = 0 is the top row).
vec2 clipToUv(vec2 clip) { return vec2(clip.x * 0.5 + 0.5, 0.5 - clip.y * 0.5); }

vec3 worldFromDepth(vec2 uv, float depth) {
    vec4 p = frame.invViewProj * vec4(uv.x * 2.0 - 1.0, 1.0 - uv.y * 2.0, depth, 1.0);
    return p.xyz / p.w;
}

// Depth of one texel of a full-screen depth target, the texel clamped to the
// screen. Half-resolution passes address texels by index: a half-resolution
// pixel centre falls exactly on the border of four full-resolution texels,
// where nearest sampling may pick either row from one pixel to the next.
float fetchDepth(uint slot, ivec2 texel) {
    ivec2 last = max(ivec2(frame.screenSize) - 1, ivec2(0));
    return texelFetch(sampler2D(uTextures[nonuniformEXT(slot)], uSamplers[SAMPLER_NEAREST]),
                      clamp(texel, ivec2(0), last), 0).r;
}

// View-space position (camera looking down -z) of a screen position with
// reversed infinite depth `depth` > 0: the distance along the view is
// near / depth. Taken from the projection alone, so it keeps its precision
// far from the camera and far from the world origin, where a position through
// the inverse view-projection drifts by centimetres from row to row.
vec3 viewFromDepth(vec2 uv, float depth) {
    float z = frame.projection[3][2] / depth;
    vec2 ndc = vec2(uv.x * 2.0 - 1.0, 1.0 - uv.y * 2.0);
    return vec3(ndc.x * z / frame.projection[0][0], ndc.y * z / frame.projection[1][1], -z);
}

// Unit direction from the eye through a screen position (valid for sky pixels too).
vec3 viewRay(vec2 uv) { return normalize(worldFromDepth(uv, 1.0) - frame.eye); }

float luminance(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }

float hash12(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}

#endif
