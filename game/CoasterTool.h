#pragma once
// Stand-in until the editing tools land: the tool can be selected and shows
// an empty panel, but edits nothing.

#include "game/Tool.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace zlvr::terrain { class TerrainGrid; }
namespace zlvr::coasters { struct CoasterStore; class RideSystem; }

namespace zlvr::game {

class UndoHistory;

class CoasterTool : public Tool {
public:
    CoasterTool(terrain::TerrainGrid&, coasters::CoasterStore&, coasters::RideSystem&, UndoHistory&) {}
    const char* name() const override { return "Atracciones"; }
    const char* hotkeyLabel() const override { return "C"; }
    void onDeactivate() override {}
    void updateInput(const ToolContext&) override {}
    void drawUi() override {}
    bool onEscape() override { return false; }

    std::optional<uint64_t> selectedRide;
    std::function<void(uint64_t)> rideAlong;
    std::function<std::pair<uint64_t, uint64_t>(uint64_t)> rideGuestCounts;   // on board, queuing
    std::function<std::pair<bool, bool>(uint64_t)> rideAccessStatus;          // entrance, exit connected
};

} // namespace zlvr::game
