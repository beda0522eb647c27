#pragma once
// Stand-in until the editing tools land: the tool can be selected and shows
// an empty panel, but edits nothing.

#include "game/Tool.h"

#include <functional>
#include <vector>

#include <glm/vec3.hpp>

namespace zlvr::terrain { class TerrainGrid; class TerrainRenderer; }
namespace zlvr::paths { struct PathNetwork; class PathRenderer; }

namespace zlvr::game {

class UndoHistory;

class PathTool : public Tool {
public:
    PathTool(terrain::TerrainGrid&, terrain::TerrainRenderer&, paths::PathNetwork&, paths::PathRenderer&, UndoHistory&) {}
    const char* name() const override { return "Caminos"; }
    const char* hotkeyLabel() const override { return "P"; }
    void onDeactivate() override {}
    void updateInput(const ToolContext&) override {}
    void drawUi() override {}
    bool onEscape() override { return false; }
    bool capturesWheel(const InputState& in) const override { return ctrlHeld(in); }

    // Ride entrances and exits that new paths snap to.
    std::function<std::vector<glm::vec3>()> rideAccessPoints;
};

} // namespace zlvr::game
