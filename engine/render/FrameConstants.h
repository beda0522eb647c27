#pragma once
// The constant block every shader reads (set 1, binding 0) and the shadow
// cascade fit that feeds it.
//
// FrameConstants is the byte layout shared with the GLSL block `Frame` in
// shaders/include/Frame.glsl: 704 bytes of 32-bit floats, matrices column
// major, each vec3 followed directly by the next 4-byte field (std140 packs
// them the same way). Every offset is asserted below.

#include "engine/render/CameraView.h"

#include <cstddef>
#include <cstdint>

#include <glm/glm.hpp>

namespace zlvr::render {

struct FrameConstants {
    glm::mat4 view{0.0f};
    glm::mat4 projection{0.0f};
    glm::mat4 viewProj{0.0f};
    glm::mat4 invViewProj{0.0f};
    glm::vec3 eye{0.0f};
    float time = 0.0f;
    glm::vec3 lightDirection{0.0f}; // unit, from the scene towards the sun or moon
    float lightIntensity = 0.0f;     // already times the day factor
    glm::vec3 lightColour{0.0f};     // after the low-sun blend
    float skyScalar = 0.0f;
    glm::vec3 zenithColour{0.0f};
    float zero0 = 0.0f;
    glm::vec3 horizonColour{0.0f};
    float zero1 = 0.0f;
    glm::vec3 groundColour{0.0f};
    float zero2 = 0.0f;
    glm::mat4 cascadeViewProj[3]{glm::mat4(0.0f), glm::mat4(0.0f), glm::mat4(0.0f)};
    glm::vec3 cascadeSplits{0.0f}; // far distance of each cascade along the view
    float shadowFadeStart = 0.0f;  // cascade 2's far distance x 0.85
    float invShadowMapSize = 0.0f;
    float shadowFilterRadius = 0.0f; // in texels
    float shadowsActive = 0.0f;
    float showCascades = 0.0f;
    glm::vec3 shadowMapSlots{0.0f}; // texture slots as floats
    float zero3 = 0.0f;
    glm::vec3 cascadeTexelSize{0.0f}; // metres per shadow texel
    float zero4 = 0.0f;
    float screenWidth = 0.0f;
    float screenHeight = 0.0f;
    float invScreenWidth = 0.0f;
    float invScreenHeight = 0.0f;
    float exposure = 0.0f;
    float zero5[3]{0.0f, 0.0f, 0.0f};
    float gridOriginX = 0.0f;
    float gridOriginZ = 0.0f;
    float gridCellSize = 0.0f;
    float gridCells = 0.0f;
    float lightBufferSlot = 0.0f;
    float lightCount = 0.0f;
    float lightHeaderOffset = 0.0f; // in 16-byte entries
    float lightsFactor = 0.0f;
    float starsFactor = 0.0f;
    float clouds = 0.0f;
    float zero6[2]{0.0f, 0.0f};
    float fogDensity = 0.0f;
    float fogParam = 0.0f;
    float zero7 = 0.0f;
    float fogEnabled = 0.0f;
};

static_assert(sizeof(FrameConstants) == 704);
static_assert(offsetof(FrameConstants, projection) == 64);
static_assert(offsetof(FrameConstants, viewProj) == 128);
static_assert(offsetof(FrameConstants, invViewProj) == 192);
static_assert(offsetof(FrameConstants, eye) == 256);
static_assert(offsetof(FrameConstants, time) == 268);
static_assert(offsetof(FrameConstants, lightDirection) == 272);
static_assert(offsetof(FrameConstants, lightIntensity) == 284);
static_assert(offsetof(FrameConstants, lightColour) == 288);
static_assert(offsetof(FrameConstants, skyScalar) == 300);
static_assert(offsetof(FrameConstants, zenithColour) == 304);
static_assert(offsetof(FrameConstants, horizonColour) == 320);
static_assert(offsetof(FrameConstants, groundColour) == 336);
static_assert(offsetof(FrameConstants, cascadeViewProj) == 352);
static_assert(offsetof(FrameConstants, cascadeSplits) == 544);
static_assert(offsetof(FrameConstants, shadowFadeStart) == 556);
static_assert(offsetof(FrameConstants, invShadowMapSize) == 560);
static_assert(offsetof(FrameConstants, shadowFilterRadius) == 564);
static_assert(offsetof(FrameConstants, shadowsActive) == 568);
static_assert(offsetof(FrameConstants, showCascades) == 572);
static_assert(offsetof(FrameConstants, shadowMapSlots) == 576);
static_assert(offsetof(FrameConstants, cascadeTexelSize) == 592);
static_assert(offsetof(FrameConstants, screenWidth) == 608);
static_assert(offsetof(FrameConstants, invScreenHeight) == 620);
static_assert(offsetof(FrameConstants, exposure) == 624);
static_assert(offsetof(FrameConstants, gridOriginX) == 640);
static_assert(offsetof(FrameConstants, gridCells) == 652);
static_assert(offsetof(FrameConstants, lightBufferSlot) == 656);
static_assert(offsetof(FrameConstants, lightHeaderOffset) == 664);
static_assert(offsetof(FrameConstants, lightsFactor) == 668);
static_assert(offsetof(FrameConstants, clouds) == 676);
static_assert(offsetof(FrameConstants, fogDensity) == 688);
static_assert(offsetof(FrameConstants, fogEnabled) == 700);

struct ShadowCascades {
    glm::mat4 viewProj[3]{glm::mat4(1.0f), glm::mat4(1.0f), glm::mat4(1.0f)};
    float splitFar[3]{0.0f, 0.0f, 0.0f}; // metres along the view direction
    float radius[3]{0.0f, 0.0f, 0.0f};   // bounding-sphere radius, a multiple of 1/16 m
};
static_assert(sizeof(ShadowCascades) == 216);

// The directional light seen from the scene: unit vector towards the sun or
// moon, plus the intensity and colour it gets near the horizon.
struct LightTerms {
    glm::vec3 direction{0.0f, 1.0f, 0.0f};
    float dayFactor = 0.0f;    // 0 at or below the horizon, 1 from d.y = 0.25
    float colourBlend = 0.0f;  // 0 orange at the horizon, 1 the light's colour from d.y = 0.5
};
LightTerms computeLightTerms(float azimuthDegrees, float elevationDegrees);

// Three cascades fitted around slices of the camera's view frustum up to
// `shadowDistance`, each an orthographic light projection snapped to whole
// texels (so shadows do not shimmer as the camera moves) with reversed depth:
// 1 towards the light (casters up to `casterMargin` metres beyond the slice),
// 0 on the far side. Finite for every camera, looking straight up or down too.
ShadowCascades computeShadowCascades(const CameraView& camera, float aspect, glm::vec3 lightDirection,
                                     float shadowDistance, float splitLambda, uint32_t shadowMapSize,
                                     float casterMargin);

} // namespace zlvr::render
