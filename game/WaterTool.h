#pragma once
// Stand-in until the editing tools land: the tool can be selected and shows
// an empty panel, but edits nothing.

#include "game/Tool.h"

namespace zlvr::terrain { class TerrainGrid; class TerrainRenderer; }
namespace zlvr::water { struct WaterParkStore; class WaterMeshes; }

namespace zlvr::game {

class UndoHistory;

class WaterTool : public Tool {
public:
    WaterTool(terrain::TerrainGrid&, terrain::TerrainRenderer&, water::WaterParkStore&, water::WaterMeshes&, UndoHistory&) {}
    const char* name() const override { return "Parque acuático"; }
    const char* hotkeyLabel() const override { return "N"; }
    void onDeactivate() override {}
    void updateInput(const ToolContext&) override {}
    void drawUi() override {}
    bool onEscape() override { return false; }
};

} // namespace zlvr::game
