#pragma once
// Litter, breakdown warnings, icons and sector overlays.
//
// Stand-in until marker drawing lands: draws nothing.

#include <optional>

#include <glm/vec4.hpp>

namespace zlvr::render { class Renderer; struct CameraView; }
namespace zlvr::terrain { class TerrainGrid; }
namespace zlvr::coasters { struct CoasterStore; }
namespace zlvr::management { struct ManagementState; }

namespace zlvr {

class ParkMarkerRenderer {
public:
    explicit ParkMarkerRenderer(render::Renderer&) {}

    void draw(const render::CameraView&, const management::ManagementState&, const coasters::CoasterStore&,
              double clock) {}
    void drawSectors(const management::ManagementState&, terrain::TerrainGrid&, int32_t sectorChoice,
                     std::optional<glm::vec4> pendingRect) {}
};

} // namespace zlvr
