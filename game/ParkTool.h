#pragma once
// Stand-in until the editing tools land: the tool can be selected and shows
// an empty panel; it holds the park speed the top bar sets.

#include "game/Tool.h"

#include <cstdint>
#include <functional>
#include <optional>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace zlvr::terrain { class TerrainGrid; }
namespace zlvr::paths { struct PathNetwork; }
namespace zlvr::guests { struct GuestPopulation; class GuestSystem; }
namespace zlvr::management { struct ManagementState; class ManagementSystem; }

namespace zlvr::game {

class ParkTool : public Tool {
public:
    ParkTool(guests::GuestPopulation&, guests::GuestSystem&, paths::PathNetwork&, terrain::TerrainGrid&,
             management::ManagementState&, management::ManagementSystem&) {}
    const char* name() const override { return "Parque"; }
    const char* hotkeyLabel() const override { return "M"; }
    void onDeactivate() override {}
    void updateInput(const ToolContext&) override {}
    void drawUi() override {}
    bool onEscape() override { return false; }

    // Sector rectangle being dragged out (x0, z0, x1, z1), if any.
    std::optional<glm::vec4> pendingSectorRect() const { return std::nullopt; }

    int32_t parkSpeed = 1;       // 1, 2 or 4
    int32_t selectedGuest = -1;
    int32_t sectorChoice = -1;
    std::function<void(uint64_t)> rideAlong;
    std::function<void(glm::vec3, float)> lookAt;
};

} // namespace zlvr::game
