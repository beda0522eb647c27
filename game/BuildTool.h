#pragma once
// Stand-in until the editing tools land: the tool can be selected and shows
// an empty panel, but edits nothing.

#include "buildings/BuildingRenderer.h"
#include "game/Tool.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zlvr::terrain { class TerrainGrid; }
namespace zlvr::buildings { struct PlacedObjectStore; }

namespace zlvr::game {

class UndoHistory;

class BuildTool : public Tool {
public:
    BuildTool(terrain::TerrainGrid&, buildings::PlacedObjectStore&, buildings::BuildingRenderer&, UndoHistory&) {}
    const char* name() const override { return "Construir"; }
    const char* hotkeyLabel() const override { return "B"; }
    void onDeactivate() override {}
    void updateInput(const ToolContext&) override {}
    void drawUi() override {}
    bool onEscape() override { return false; }
    bool capturesWheel(const InputState& in) const override { return ctrlHeld(in); }

    // Why a piece cannot be placed yet (empty when it can).
    std::function<std::string(uint16_t)> lockedPieceHint;
    std::vector<buildings::ObjectPreview> previews;
    int32_t hoveredObject = -1;
};

} // namespace zlvr::game
