#pragma once
// Stand-in until the night lights land: no emitters, no point lights.

#include <vector>

#include <glm/vec3.hpp>

namespace zlvr { struct ParkState; }
namespace zlvr::render { struct PointLight; }
namespace zlvr::coasters { class RideSystem; }
namespace zlvr::buildings { struct PieceCatalog; }

namespace zlvr::environment {

struct PieceLightEmitters {};

inline PieceLightEmitters buildPieceLightEmitters(const buildings::PieceCatalog&) { return {}; }

inline void gatherPointLights(const PieceLightEmitters&, std::vector<render::PointLight>& out, const ParkState&,
                              const coasters::RideSystem&, glm::vec3 eye, float nightFactor) {}

} // namespace zlvr::environment
