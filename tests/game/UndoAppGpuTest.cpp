// Undo and redo of tool edits through the App's shortcuts: the status line
// names the step, the terrain comes back and is sent to the GPU again.
#include "app/App.h"

#include "engine/platform/Window.h"
#include "engine/rhi/Device.h"
#include "game/TerrainTool.h"
#include "game/WaterTool.h"
#include "terrain/TerrainRenderer.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace zlvr;
namespace fs = std::filesystem;

namespace {

// Puts a key event on SDL's queue; the window picks it up on its next pollEvents.
void pushKey(SDL_Scancode sc, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
    e.key.scancode = sc;
    e.key.down = down;
    SDL_PushEvent(&e);
}

} // namespace

TEST(UndoAppGpu, CtrlZAndCtrlYReplayToolStepsAndNameThemOnTheStatusLine) {
    // HOME points at a freshly emptied directory before the App is created.
    const fs::path home = fs::path(ZLVR_TEST_TMP) / "undo-app-home";
    fs::remove_all(home);
    fs::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    AppOptions options;
    options.noMenu = 1;
    App app(options);
    app.orbitCamera.edgeScrolling = 0;

    // One App frame at 60 per second: events, frame input and a game tick, plus a render when
    // asked.
    auto frame = [&](bool draw) {
        app.window->pollEvents(app.input);
        app.updateFrameInput(1.0f / 60.0f);
        app.tick(1.0 / 60.0);
        if (draw) app.render(0.0);
    };
    // Ctrl and the key go down together in one frame and up in the next, so each tap fires the
    // shortcut once.
    auto ctrlTap = [&](SDL_Scancode key) {
        pushKey(SDL_SCANCODE_LCTRL, true);
        pushKey(key, true);
        frame(false);
        pushKey(key, false);
        pushKey(SDL_SCANCODE_LCTRL, false);
        frame(false);
    };

    const terrain::TerrainGrid original = app.park.terrain;
    // Two steps: the pool dig, then a raise stroke. Ctrl+Z undoes them newest first.
    ASSERT_TRUE(app.waterTool->createPool({200.0f, 200.0f}, {220.0f, 230.0f}));
    const terrain::TerrainGrid dug = app.park.terrain;
    terrain::BrushSettings brush;
    brush.radius = 15.0f;
    app.terrainTool->applyStroke(terrain::BrushMode::Raise, brush, {400, 0, 400}, {450, 0, 420}, 30, 1.0f / 60.0f);
    frame(true); // uploads the stroke

    ctrlTap(SDL_SCANCODE_Z);
    EXPECT_EQ(app.statusText, "Deshecho: Subir");
    // Undo marks terrain chunks dirty, so the restored heights are sent to the GPU again.
    EXPECT_FALSE(app.terrainRenderer->dirty.empty());
    EXPECT_TRUE(app.park.terrain.heights == dug.heights);

    ctrlTap(SDL_SCANCODE_Z);
    EXPECT_EQ(app.statusText, "Deshecho: Piscina");
    EXPECT_TRUE(app.park.water.pools.empty());
    EXPECT_TRUE(app.park.terrain.heights == original.heights);

    ctrlTap(SDL_SCANCODE_Y);
    EXPECT_EQ(app.statusText, "Rehecho: Piscina");
    EXPECT_EQ(app.park.water.pools.size(), 1u);
    EXPECT_TRUE(app.park.terrain.heights == dug.heights);
    // A drawn frame after redo must upload without validation errors.
    frame(true);
    EXPECT_EQ(app.device->stats().validationErrors, 0u);
}
