#pragma once
// The renderer's user-facing settings, its quality presets and its per-frame
// counters.
//
// RenderSettings is read every frame and never saved. Its lighting part (sun
// direction and colour, sky colours, exposure, night factors) is overwritten by
// the application each frame from the time of day; the effect part belongs to
// the settings window and to Renderer::setQuality. The defaults equal the
// "Alta" preset.

#include <cstdint>

#include <glm/glm.hpp>

namespace zlvr::render {

struct RenderSettings {
    // Lighting, copied from the time of day every frame.
    float lightAzimuth = 140.0f;  // degrees: 0 towards -z, 90 towards +x
    float lightElevation = 42.0f; // degrees above the horizon
    float lightIntensity = 3.0f;
    glm::vec3 lightColour{1.0f, 0.93f, 0.82f};
    float skyScalar = 0.35f;
    glm::vec3 zenithColour{0.16f, 0.36f, 0.82f};
    glm::vec3 horizonColour{0.62f, 0.76f, 0.92f};
    glm::vec3 groundColour{0.25f, 0.22f, 0.18f};
    float exposure = 0.75f;
    // Effects, from the settings window and the presets.
    uint8_t fxaa = 1;
    uint8_t bloom = 1;
    float bloomIntensity = 0.05f;
    float bloomThreshold = 1.4f;
    float lightsFactor = 0.0f; // night lamps, 0..1
    float starsFactor = 0.0f;  // 0..1
    uint8_t ssao = 1;
    float ssaoStrength = 0.85f;
    float ssaoRadius = 1.6f; // metres
    uint8_t fog = 1;
    float fogDensity = 0.00048f;
    float fogParam = 0.006f;
    float clouds = 0.45f;
    float vignette = 0.22f;
    float saturation = 1.14f;
    float contrast = 1.18f;
    float filmTint = 0.65f;
    uint8_t shadows = 1;
    uint8_t showCascades = 0;
    float shadowDistance = 250.0f; // metres covered by the three cascades
    float splitLambda = 0.8f;      // 0 even splits, 1 logarithmic
    uint32_t shadowMapSize = 2048; // pixels per side, changed only by presets
    float shadowCasterMargin = 150.0f; // metres of casters kept towards the light
};

// The settings window's "Calidad gráfica" choice.
enum class Quality : uint8_t { Low = 0, Medium = 1, High = 2, Maximum = 3 };

// Spanish name of a preset ("Baja", "Media", "Alta", "Máxima"); out-of-range
// values name the highest preset.
const char* qualityName(Quality quality);

// Counters of the last drawn frame.
struct RenderStats {
    uint32_t drawsRecorded = 0;   // single and instanced mesh draws of the scene pass
    uint32_t instancesQueued = 0; // instance records of the frame
    uint32_t drawCalls = 0;       // the device's draw calls of the frame
    uint32_t lightsUsed = 0;      // point lights kept after selection
};

} // namespace zlvr::render
