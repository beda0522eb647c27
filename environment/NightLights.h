#pragma once
// The park's point lights after dusk: lamps of building pieces, park gates,
// ride stations and track lights, underwater pool lights and fountains.
//
// buildPieceLightEmitters finds the lamps of every catalog piece once at
// start-up. Each frame gatherPointLights appends the lights within 450 m of
// the camera to a caller-owned list, their intensities already scaled by the
// night factor (the day clock's lightsFactor); by day (factor <= 0.01) it
// appends nothing. The renderer then keeps the nearest of them. The caller
// clears and reuses its list, so a steady park allocates nothing per frame.
// Main thread only; nothing here throws.

#include "buildings/PieceCatalog.h"
#include "engine/render/LightGrid.h"

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

namespace zlvr { struct ParkState; }
namespace zlvr::coasters { class RideSystem; }

namespace zlvr::environment {

// One lamp of a building piece, in the piece's own frame.
struct LightEmitter {
    glm::vec3 position{0.0f}; // metres
    glm::vec3 colour{1.0f};   // linear RGB
    float range = 0.0f;       // metres
    float intensity = 0.0f;
};

// For every catalog piece, indexed by piece id, its lamps in part order
// (empty for most pieces).
using PieceLightEmitters = std::vector<std::vector<LightEmitter>>;

inline constexpr float kLightReach = 450.0f;
inline constexpr glm::vec3 kWarmLamp{1.0f, 0.78f, 0.48f};
inline constexpr glm::vec3 kSoftLamp{1.0f, 0.88f, 0.7f};
inline constexpr glm::vec3 kWaterBlue{0.3f, 0.85f, 1.0f};
inline constexpr glm::vec3 kPoolBlue{0.3f, 0.8f, 1.0f};
inline constexpr glm::vec3 kFountainWhite{0.85f, 0.95f, 1.0f};

// The context of one gathering.
struct LightGather {
    glm::vec3 camera{0.0f};
    float maxDistanceSq = kLightReach * kLightReach;
    std::vector<render::PointLight>* out = nullptr;
    float nightFactor = 0.0f;
};

// Every part made of lamp glass becomes a lamp at the centre of its bounds:
// the street lamp's warm and wide, every other piece's soft and small.
PieceLightEmitters buildPieceLightEmitters(const buildings::PieceCatalog& catalog);

// Appends {position, range, colour, intensity x night factor} unless the
// position lies farther than the reach from the camera.
void addLightInRange(LightGather& gather, glm::vec3 position, glm::vec3 colour, float range, float intensity);

// Appends this frame's lights to `out` (which is not cleared) and returns how
// many it appended. `rides` may be null: rides then get no track lights.
uint64_t gatherPointLights(const PieceLightEmitters& emitters, std::vector<render::PointLight>& out,
                           const ParkState& park, const coasters::RideSystem* rides, glm::vec3 camera,
                           float nightFactor);

} // namespace zlvr::environment
