#pragma once
// Push-constant blocks of the renderer's pipelines, byte for byte as the
// shaders declare them (std430 push_constant blocks in shaders/*.glsl).

#include <cstddef>
#include <cstdint>

#include <glm/glm.hpp>

namespace zlvr::render {

// "Mesh": one single draw.
struct MeshPush {
    glm::mat4 model{1.0f};
    glm::vec4 colour{1.0f};
    float metallic = 0.0f;
    float roughness = 0.0f;
    uint32_t colourTexture = 0;
    uint32_t zero0 = 0;
    glm::vec3 emissive{0.0f};
    uint32_t zero1 = 0;
    uint32_t surfaceTexture = 0;
    uint32_t zero2[3]{0, 0, 0};
};
static_assert(sizeof(MeshPush) == 128);
static_assert(offsetof(MeshPush, colour) == 64 && offsetof(MeshPush, metallic) == 80);
static_assert(offsetof(MeshPush, colourTexture) == 88 && offsetof(MeshPush, emissive) == 96);
static_assert(offsetof(MeshPush, surfaceTexture) == 112);

// "MeshShadow": the cascade's view-projection times the draw's model.
struct ShadowPush {
    glm::mat4 modelViewProj{1.0f};
};
static_assert(sizeof(ShadowPush) == 64);

// "MeshInstanced".
struct InstancedPush {
    glm::vec4 colour{1.0f};
    uint32_t instanceBuffer = 0;
    uint32_t firstInstance = 0;
    float metallic = 0.0f;
    float roughness = 0.0f;
    uint32_t colourTexture = 0;
    uint32_t shaderParam = 0;
    uint32_t surfaceTexture = 0;
    uint32_t zero0 = 0;
    glm::vec3 emissive{0.0f};
    uint32_t zero1 = 0;
};
static_assert(sizeof(InstancedPush) == 64);
static_assert(offsetof(InstancedPush, instanceBuffer) == 16 && offsetof(InstancedPush, metallic) == 24);
static_assert(offsetof(InstancedPush, colourTexture) == 32 && offsetof(InstancedPush, shaderParam) == 36);
static_assert(offsetof(InstancedPush, surfaceTexture) == 40 && offsetof(InstancedPush, emissive) == 48);

// "SkinnedInstanced": two instance records per character.
struct SkinnedPush {
    glm::vec4 colour{1.0f};
    uint32_t instanceBuffer = 0;
    uint32_t firstInstance = 0;
    int32_t skinBuffer = -1;
    uint32_t animationBuffer = 0;
    float metallic = 0.0f;
    float roughness = 0.0f;
    uint32_t zero0[2]{0, 0};
    glm::vec3 emissive{0.0f};
    uint32_t zero1 = 0;
};
static_assert(sizeof(SkinnedPush) == 64);
static_assert(offsetof(SkinnedPush, skinBuffer) == 24 && offsetof(SkinnedPush, metallic) == 32);
static_assert(offsetof(SkinnedPush, emissive) == 48);

// "ShadowInstanced" (word 2 the material's shaderParam, word 3 zero) and
// "ShadowSkinned" (word 2 the skin slot, word 3 the palette slot).
struct ShadowInstancedPush {
    glm::mat4 viewProj{1.0f};
    uint32_t instanceBuffer = 0;
    uint32_t firstInstance = 0;
    uint32_t word2 = 0;
    uint32_t word3 = 0;
};
static_assert(sizeof(ShadowInstancedPush) == 80);

// Ambient occlusion and atmosphere passes ("SSAO", "SSAOBlur", "Composite").
struct PostPush {
    uint32_t sourceTexture = 0;
    uint32_t depthTexture = 0;
    uint32_t aoTexture = 0;
    float aoStrength = 0.0f;
    float aoRadius = 0.0f; // metres
    float aoInvWidth = 0.0f;
    float aoInvHeight = 0.0f;
    uint32_t zero = 0;
};
static_assert(sizeof(PostPush) == 32);

// "BloomDown" and "BloomUp" (the up pass leaves the last five words zero).
struct BloomPush {
    uint32_t sourceTexture = 0;
    float invWidth = 0.0f;
    float invHeight = 0.0f;
    uint32_t firstStep = 0; // 1 applies the threshold and exposure
    float threshold = 0.0f;
    float exposure = 0.0f;
    uint32_t zero[2]{0, 0};
};
static_assert(sizeof(BloomPush) == 32);

// "Tonemap": the final pass.
struct TonemapPush {
    uint32_t sourceTexture = 0;
    float exposure = 0.0f;
    uint32_t fxaa = 0;
    uint32_t bloomTexture = 0;
    float bloomIntensity = 0.0f;
    float vignette = 0.0f;
    float saturation = 0.0f;
    float contrast = 0.0f;
    float filmTint = 0.0f;
    // 1 when the swapchain stores plain 8-bit values (no sRGB encoding on
    // write): the shader then writes the display-encoded colour itself.
    uint32_t encodeOutput = 0;
};
static_assert(sizeof(TonemapPush) == 40);

} // namespace zlvr::render
