#pragma once
// Sculpting and painting the landscape with a circular brush.
//
// A left press over the terrain opens one undo step named after the brush
// mode; while the button stays down every fixed tick applies one brush step
// at the cursor (so the effect follows the tick rate, not the frame rate, and
// pauses while the mouse is off the terrain). Each tick records the brush's
// rectangle for undo before changing it and then marks it dirty for the
// terrain renderer. Releasing the button, Escape, deactivation or a scripted
// stroke commit the step. The brush ring is drawn by the terrain renderer.
//
// applyStroke runs a whole stroke along a line in one call, with its own mode
// and settings; the demo park and the self-test shape the land with it.
// Main thread only.

#include "game/Tool.h"
#include "terrain/TerrainBrush.h"

#include <optional>

#include <glm/vec3.hpp>

namespace zlvr::terrain { class TerrainRenderer; }

namespace zlvr::game {

class UndoHistory;

class TerrainTool : public Tool {
public:
    TerrainTool(terrain::TerrainGrid& terrain, terrain::TerrainRenderer& terrainRenderer, UndoHistory& undo);

    const char* name() const override { return "Terreno"; }
    const char* hotkeyLabel() const override { return "T"; }
    void onDeactivate() override;
    void updateInput(const ToolContext& context) override;
    void update(float dt) override;
    void drawUi() override;
    bool capturesWheel(const InputState& in) const override { return ctrlHeld(in) || altHeld(in); }
    // Ends a stroke in progress (kept, not undone); false when none was open.
    bool onEscape() override;

    // One stroke of `steps` brush steps evenly spaced from `from` to `to`
    // (x and z used; only `to` when steps is 1), each over `dt` seconds, as
    // one undo step. A stroke still open is committed first.
    void applyStroke(terrain::BrushMode mode, const terrain::BrushSettings& settings, glm::vec3 from, glm::vec3 to,
                     int32_t steps, float dt);

    terrain::TerrainGrid* terrain;
    terrain::TerrainRenderer* terrainRenderer;
    UndoHistory* undo;
    terrain::BrushMode mode = terrain::BrushMode::Raise;
    terrain::BrushSettings brush;
    std::optional<glm::vec3> cursor; // terrain point under the mouse this frame
    bool strokeOpen = false;
    terrain::BrushAnchor strokeOrigin;
    double brushMs = 0.0; // duration of the last brush step

private:
    void closeStroke();
    // Records, applies and marks one brush step.
    void brushStep(terrain::BrushMode stepMode, const terrain::BrushSettings& settings, glm::vec3 centre,
                   const terrain::BrushAnchor& anchor, float dt);
};

} // namespace zlvr::game
