#pragma once
// Stand-in until the editing tools land: the tool can be selected and shows
// an empty panel, but edits nothing.

#include "game/Tool.h"

namespace zlvr::terrain { class TerrainGrid; class TerrainRenderer; }
namespace zlvr::vegetation { class PlantStore; class VegetationRenderer; }
namespace zlvr::paths { struct PathNetwork; }
namespace zlvr::buildings { struct PlacedObjectStore; struct PieceCatalog; }

namespace zlvr::game {

class UndoHistory;

class VegetationTool : public Tool {
public:
    VegetationTool(terrain::TerrainGrid&, terrain::TerrainRenderer&, vegetation::PlantStore&,
                   vegetation::VegetationRenderer&, paths::PathNetwork&, buildings::PlacedObjectStore&,
                   const buildings::PieceCatalog&, UndoHistory&) {}
    const char* name() const override { return "Vegetación"; }
    const char* hotkeyLabel() const override { return "V"; }
    void onDeactivate() override {}
    void updateInput(const ToolContext&) override {}
    void drawUi() override {}
    bool onEscape() override { return false; }
    bool capturesWheel(const InputState& in) const override { return ctrlHeld(in); }
};

} // namespace zlvr::game
