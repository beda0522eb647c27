#pragma once
// Stand-in until the editing tools land: the tool can be selected and shows
// an empty panel, but edits nothing.

#include "game/Tool.h"

namespace zlvr::terrain { class TerrainGrid; class TerrainRenderer; }

namespace zlvr::game {

class UndoHistory;

class TerrainTool : public Tool {
public:
    TerrainTool(terrain::TerrainGrid&, terrain::TerrainRenderer&, UndoHistory&) {}
    const char* name() const override { return "Terreno"; }
    const char* hotkeyLabel() const override { return "T"; }
    void onDeactivate() override {}
    void updateInput(const ToolContext&) override {}
    void drawUi() override {}
    bool onEscape() override { return false; }
    bool capturesWheel(const InputState& in) const override { return ctrlHeld(in) || altHeld(in); }
};

} // namespace zlvr::game
