// The terrain tool driven through its frame input with a camera looking
// straight down on a small grid, and through its scripted strokes.
#include "game/TerrainTool.h"

#include "engine/render/CameraView.h"
#include "game/UndoHistory.h"
#include "support/ImGuiFrame.h"
#include "support/RendererFixture.h"
#include "terrain/TerrainRenderer.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <memory>

namespace zlvr::game {
namespace {

using terrain::BrushMode;

// One fixed update step. The reference brushes below use the same dt, so results must match
// exactly.
constexpr float kTick = 1.0f / 60.0f;

// The same straight-down camera over a 129-sample grid. The centre pixel hits the ground at (64,
// 64).
struct TerrainToolRig {
    TerrainToolRig() : grid(129) {
        test::ensureShaderFiles({"Terrain.vs.spv", "Terrain.ps.spv", "TerrainShadow.vs.spv"});
        renderer = std::make_unique<terrain::TerrainRenderer>(*fake.renderer, grid);
        tool = std::make_unique<TerrainTool>(grid, *renderer, history);
        camera.eye = {64.0f, 200.0f, 64.0f};
        camera.target = {64.0f, 0.0f, 64.0f};
        input.mousePos = {800.0f, 450.0f}; // the centre: straight down onto (64, 64)
        input.mouseInWindow = true;
    }

    // One rendered frame: the previous state is kept for edge detection.
    void frame(bool uiWantsMouse = false, bool uiWantsKeyboard = false) {
        // Unlike the path rig, nothing is cleared: buttons and keys the test sets stay held until
        // it changes them.
        ToolContext ctx;
        ctx.input = &input;
        ctx.camera = &camera;
        ctx.viewportWidth = 1600.0f;
        ctx.viewportHeight = 900.0f;
        ctx.uiWantsMouse = uiWantsMouse;
        ctx.uiWantsKeyboard = uiWantsKeyboard;
        tool->updateInput(ctx);
        input.beginFrame();
    }

    test::RendererOnFake fake;
    terrain::TerrainGrid grid;
    UndoHistory history{64, 100};
    std::unique_ptr<terrain::TerrainRenderer> renderer;
    std::unique_ptr<TerrainTool> tool;
    render::CameraView camera;
    InputState input;
};

TEST(TerrainTool, HeldButtonBrushesOncePerTickAndOneUndoTakesTheStrokeBack) {
    TerrainToolRig rig;
    const terrain::TerrainGrid original = rig.grid;
    terrain::TerrainGrid expected = rig.grid;
    // The reference: 60 default raise steps at the grid centre, one per tick.
    for (int i = 0; i < 60; ++i)
        terrain::applyBrush(expected, BrushMode::Raise, terrain::BrushSettings(), {64.0f, 0.0f, 64.0f}, {}, kTick);

    rig.input.mouseButtons[0] = 1;
    rig.frame();
    // The press opens a stroke and an undo step at once and shows the brush preview at the default
    // radius of 10.
    ASSERT_TRUE(rig.tool->strokeOpen);
    EXPECT_TRUE(rig.history.stepOpen());
    ASSERT_TRUE(rig.renderer->brushCentre.has_value());
    EXPECT_FLOAT_EQ(rig.renderer->brushRadius, 10.0f);

    // One second at 60 ticks, with only a few frames in between.
    for (int tick = 0; tick < 60; ++tick) {
        rig.tool->update(kTick);
        // Frames come only after ticks 19, 39 and 59. The exact match with the reference shows the
        // brush is applied once per update tick, not once per frame.
        if (tick % 20 == 19) rig.frame();
    }
    EXPECT_TRUE(rig.grid.heights == expected.heights);
    EXPECT_FALSE(rig.renderer->dirty.empty());

    rig.input.mouseButtons[0] = 0;
    // Release closes the stroke and commits its step; a later update has no stroke to apply.
    rig.frame();
    EXPECT_FALSE(rig.tool->strokeOpen);
    EXPECT_FALSE(rig.history.stepOpen());
    rig.tool->update(kTick); // no stroke: nothing happens
    EXPECT_TRUE(rig.grid.heights == expected.heights);

    // All 60 ticks form one step, and one undo restores the ground from before the press.
    ASSERT_EQ(rig.history.undoCount(), 1u);
    EXPECT_EQ(rig.history.undoLabel(), "Subir");
    rig.history.undo(rig.grid);
    EXPECT_TRUE(rig.grid.heights == original.heights);
}

TEST(TerrainTool, StrokePausesWhileTheMouseIsOffTheTerrain) {
    TerrainToolRig rig;
    rig.input.mouseButtons[0] = 1;
    rig.frame();
    rig.input.mousePos = {0.0f, 0.0f}; // beyond the grid's edge
    rig.frame();
    EXPECT_FALSE(rig.tool->cursor.has_value());
    EXPECT_FALSE(rig.renderer->brushCentre.has_value());
    // While off the terrain, cursor and preview are gone and updates change nothing. The stroke
    // stays open, so coming back resumes it within the same step.
    const uint64_t rev = rig.grid.revision;
    rig.tool->update(kTick);
    EXPECT_EQ(rig.grid.revision, rev);
    EXPECT_TRUE(rig.tool->strokeOpen);

    rig.input.mousePos = {800.0f, 450.0f};
    rig.frame();
    rig.tool->update(kTick);
    EXPECT_GT(rig.grid.sampleHeight(64, 64), 0.0f);
}

TEST(TerrainTool, PressStartsNoStrokeOffTheTerrainOrUnderTheUi) {
    TerrainToolRig rig;
    rig.input.mouseButtons[0] = 1;
    // A press the UI takes sets no cursor and opens no stroke. The release that follows makes the
    // next press a new one.
    rig.frame(/*uiWantsMouse=*/true);
    EXPECT_FALSE(rig.tool->cursor.has_value());
    EXPECT_FALSE(rig.tool->strokeOpen);
    rig.input.mouseButtons[0] = 0;
    rig.frame();
    rig.input.mousePos = {0.0f, 0.0f};
    rig.input.mouseButtons[0] = 1;
    rig.frame();
    EXPECT_FALSE(rig.tool->strokeOpen);
}

TEST(TerrainTool, FlattenUsesTheHeightWhereTheStrokeBegan) {
    TerrainToolRig rig;
    // A ramp of 0.05 per metre along x: x = 64 is at 3.2 and x = 66 at 3.3.
    for (int32_t z = 0; z < 129; ++z)
        for (int32_t x = 0; x < 129; ++x) rig.grid.setHeight(x, z, 0.05f * float(x));
    rig.tool->mode = BrushMode::Flatten;
    rig.tool->brush.strength = 1.0f;
    rig.input.mouseButtons[0] = 1;
    rig.frame();
    ASSERT_TRUE(rig.tool->strokeOpen);
    // The target height is sampled once at the press: 0.05 × 64 = 3.2.
    EXPECT_NEAR(rig.tool->strokeOrigin.height, 3.2f, 0.02f);
    // undoLabel names committed steps only, so it stays empty while the stroke is open.
    EXPECT_EQ(rig.history.undoLabel(), ""); // still open
    // Five seconds at full strength pull (66, 64) from 3.3 to within 0.05 of 3.2.
    for (int i = 0; i < 300; ++i) rig.tool->update(kTick);
    EXPECT_NEAR(rig.grid.sampleHeight(66, 64), rig.tool->strokeOrigin.height, 0.05f);
    rig.input.mouseButtons[0] = 0;
    rig.frame();
    EXPECT_EQ(rig.history.undoLabel(), "Aplanar");
}

TEST(TerrainTool, WheelChangesRadiusOrStrengthOnlyWithAModifier) {
    struct Case {
        Key modifier;
        float wheel;
        bool uiWantsMouse;
        float radius;
        float strength;
    };
    // Ctrl scales the radius by 1.15 per notch (10 → 11.5, or 10 / 1.15² for −2), ending at 120
    // and 1 for large wheels. Alt moves the strength: 0.5 → 0.6 for two notches, ending at 0.02
    // and 1. With the UI wanting the mouse, Ctrl changes nothing, although capturesWheel still
    // claims the wheel.
    const Case cases[] = {
        {keys::LCtrl, 1.0f, false, 11.5f, 0.5f},
        {keys::RCtrl, -2.0f, false, 10.0f / (1.15f * 1.15f), 0.5f},
        {keys::LCtrl, 40.0f, false, 120.0f, 0.5f},
        {keys::LCtrl, -40.0f, false, 1.0f, 0.5f},
        {keys::LAlt, 2.0f, false, 10.0f, 0.6f},
        {keys::RAlt, -20.0f, false, 10.0f, 0.02f},
        {keys::RAlt, 20.0f, false, 10.0f, 1.0f},
        {keys::None, 3.0f, false, 10.0f, 0.5f},
        {keys::LCtrl, 1.0f, true, 10.0f, 0.5f},
    };
    TerrainToolRig rig;
    for (const Case& c : cases) {
        // Default brush and fresh input for each case, so cases do not build on each other.
        rig.tool->brush = terrain::BrushSettings();
        rig.input = InputState();
        if (c.modifier != keys::None) rig.input.keys[c.modifier] = 1;
        EXPECT_EQ(rig.tool->capturesWheel(rig.input), c.modifier != keys::None);
        rig.input.wheel = c.wheel;
        rig.frame(c.uiWantsMouse);
        EXPECT_NEAR(rig.tool->brush.radius, c.radius, 1e-4f) << c.wheel;
        EXPECT_NEAR(rig.tool->brush.strength, c.strength, 1e-5f) << c.wheel;
    }
}

TEST(TerrainTool, DigitKeysChooseTheModeUnlessCtrlIsHeldOrTheUiHasTheKeyboard) {
    TerrainToolRig rig;
    // Each digit is released in a frame of its own, so the next digit counts as a new press.
    rig.input.keys[keys::digit(4)] = 1;
    rig.frame();
    EXPECT_EQ(rig.tool->mode, BrushMode::Flatten);
    rig.input.keys[keys::digit(4)] = 0;
    rig.frame();

    rig.input.keys[keys::digit(6)] = 1;
    // Ignored while the UI has the keyboard. Ctrl+2 below is ignored too, so the mode stays
    // Flatten until a plain 6.
    rig.frame(false, /*uiWantsKeyboard=*/true);
    EXPECT_EQ(rig.tool->mode, BrushMode::Flatten);
    rig.input.keys[keys::digit(6)] = 0;
    rig.frame();

    rig.input.keys[keys::LCtrl] = 1;
    rig.input.keys[keys::digit(2)] = 1;
    rig.frame();
    EXPECT_EQ(rig.tool->mode, BrushMode::Flatten);
    rig.input.keys[keys::LCtrl] = 0;
    rig.input.keys[keys::digit(2)] = 0;
    rig.frame();

    rig.input.keys[keys::digit(6)] = 1;
    rig.frame();
    EXPECT_EQ(rig.tool->mode, BrushMode::Paint);
}

TEST(TerrainTool, EscapeAndDeactivationCommitTheOpenStroke) {
    TerrainToolRig rig;
    rig.input.mouseButtons[0] = 1;
    rig.frame();
    rig.tool->update(kTick);
    // Escape commits the open stroke as one step and returns true. With nothing open, the second
    // call returns false.
    EXPECT_TRUE(rig.tool->onEscape());
    EXPECT_FALSE(rig.history.stepOpen());
    EXPECT_EQ(rig.history.undoCount(), 1u);
    EXPECT_FALSE(rig.tool->onEscape());

    // The button is still down: no new stroke until it is pressed again.
    rig.frame();
    EXPECT_FALSE(rig.tool->strokeOpen);
    rig.input.mouseButtons[0] = 0;
    rig.frame();
    rig.input.mouseButtons[0] = 1;
    rig.frame();
    rig.tool->update(kTick);
    // Deactivation commits the second stroke as its own step and clears the cursor and brush
    // preview.
    rig.tool->onDeactivate();
    EXPECT_FALSE(rig.tool->strokeOpen);
    EXPECT_EQ(rig.history.undoCount(), 2u);
    EXPECT_FALSE(rig.tool->cursor.has_value());
    EXPECT_FALSE(rig.renderer->brushCentre.has_value());
}

TEST(TerrainTool, ScriptedStrokesPlaceTheirStepsAlongTheLine) {
    terrain::BrushSettings settings;
    settings.radius = 4.0f;
    // The ends' heights differ on purpose. The reference brushes at y = 0 and still matches, so
    // only the ends' x and z matter.
    const glm::vec3 from(30.0f, 99.0f, 30.0f), to(90.0f, -5.0f, 70.0f);
    struct Case {
        int32_t steps;
        std::vector<glm::vec3> centres;
    };
    // One step brushes only the end. More steps include both ends at even spacing, and three add
    // the midpoint.
    const Case cases[] = {
        {1, {to}},
        {2, {from, to}},
        {3, {from, (from + to) * 0.5f, to}},
    };
    TerrainToolRig rig;
    const terrain::TerrainGrid flat = rig.grid;
    for (const Case& c : cases) {
        // The grid is reset for each case while the history keeps earlier steps; each stroke is a
        // step of its own.
        rig.grid = flat;
        terrain::TerrainGrid expected = rig.grid;
        for (const glm::vec3& p : c.centres)
            terrain::applyBrush(expected, BrushMode::Lower, settings, {p.x, 0.0f, p.z}, {}, 0.5f);
        rig.tool->applyStroke(BrushMode::Lower, settings, from, to, c.steps, 0.5f);
        EXPECT_TRUE(rig.grid.heights == expected.heights) << c.steps;
        EXPECT_EQ(rig.history.undoLabel(), "Bajar");
        EXPECT_EQ(rig.tool->mode, BrushMode::Raise); // the tool's own mode is untouched
    }

    rig.history.clear();
    // Zero steps brush nothing and leave no step, committed or open.
    rig.tool->applyStroke(BrushMode::Raise, settings, from, to, 0, 0.5f);
    EXPECT_FALSE(rig.history.canUndo());
    EXPECT_FALSE(rig.history.stepOpen());
}

TEST(TerrainTool, ScriptedStrokeCommitsAnInteractiveStrokeFirst) {
    TerrainToolRig rig;
    rig.input.mouseButtons[0] = 1;
    // An interactive raise stroke is open when the scripted smooth stroke runs.
    rig.frame();
    rig.tool->update(kTick);
    rig.tool->applyStroke(BrushMode::Smooth, terrain::BrushSettings(), {10, 0, 10}, {20, 0, 20}, 4, kTick);
    EXPECT_FALSE(rig.tool->strokeOpen);
    // The interactive stroke is committed first and the scripted one goes on top, so the second
    // undo label is "Subir".
    ASSERT_EQ(rig.history.undoCount(), 2u);
    EXPECT_EQ(rig.history.undoLabel(), "Suavizar");
    rig.history.undo(rig.grid);
    EXPECT_EQ(rig.history.undoLabel(), "Subir");
}

TEST(TerrainTool, PressWhileAStrokeIsOpenKeepsThePreviousStroke) {
    TerrainToolRig rig;
    rig.input.mouseButtons[0] = 1;
    rig.frame();
    rig.tool->update(kTick);
    // The release happened while the tool saw no frame.
    rig.input.prevMouseButtons[0] = 0;
    rig.tool->mode = BrushMode::Lower;
    ToolContext ctx;
    ctx.input = &rig.input;
    ctx.camera = &rig.camera;
    ctx.viewportWidth = 1600.0f;
    ctx.viewportHeight = 900.0f;
    rig.tool->updateInput(ctx);
    // The earlier raise stroke becomes its own committed step and a new stroke opens, still
    // uncommitted.
    EXPECT_TRUE(rig.tool->strokeOpen);
    ASSERT_EQ(rig.history.undoCount(), 1u);
    EXPECT_EQ(rig.history.undoLabel(), "Subir");
}

TEST(TerrainTool, PanelFillsInEveryModeWithBalancedStyleStacks) {
    TerrainToolRig rig;
    rig.frame(); // a cursor for the read-out
    ASSERT_TRUE(rig.tool->cursor.has_value());
    test::ImGuiFrame ui;
    // Mode values 0 to 5; the loop ends on Paint.
    for (uint8_t m = 0; m < 6; ++m) {
        rig.tool->mode = BrushMode(m);
        ui.frame([&] {
            // The colour stack must be the same size before and after drawUi in every mode.
            const int colours = ImGui::GetCurrentContext()->ColorStack.Size;
            rig.tool->drawUi();
            EXPECT_EQ(ImGui::GetCurrentContext()->ColorStack.Size, colours);
        });
    }
    EXPECT_EQ(rig.tool->mode, BrushMode::Paint);
    // Drawing the panel leaves the brush settings at their defaults.
    EXPECT_FLOAT_EQ(rig.tool->brush.radius, 10.0f);
}

} // namespace
} // namespace zlvr::game
