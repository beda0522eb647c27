// The water tool: pool, fountain and river placement and refusals, deletion,
// the input path through a camera looking straight down, previews, and undo
// of the store and the dug terrain.
#include "game/WaterTool.h"

#include "engine/platform/SmallMath.h"
#include "engine/render/CameraView.h"
#include "game/UndoHistory.h"
#include "support/ImGuiFrame.h"
#include "support/RendererFixture.h"
#include "terrain/TerrainRenderer.h"
#include "water/WaterMeshes.h"
#include "water/WaterRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace zlvr::game {
namespace {

// pixelOf and the ToolContext both use this viewport size, so the pixel computed for a point is
// the one whose ray the tool casts back to it.
constexpr float kViewWWaterTool = 1600.0f, kViewHWaterTool = 900.0f;

struct WaterToolRig {
    // Every one of the 129 by 129 samples is set to the same ground height; 1.3 is the default
    // that the pool and fountain cases measure from.
    explicit WaterToolRig(float groundHeight = 1.3f) : grid(129) {
        for (int32_t z = 0; z < 129; ++z)
            for (int32_t x = 0; x < 129; ++x) grid.setHeight(x, z, groundHeight);
        test::ensureShaderFiles({"Terrain.vs.spv", "Terrain.ps.spv", "TerrainShadow.vs.spv", "Water.vs.spv",
                                 "Water.ps.spv"});
        terrainRenderer = std::make_unique<terrain::TerrainRenderer>(*fake.renderer, grid);
        waterRenderer = std::make_unique<water::WaterRenderer>(*fake.renderer);
        meshes = std::make_unique<water::WaterMeshes>(*fake.renderer, *waterRenderer, store);
        tool = std::make_unique<WaterTool>(grid, *terrainRenderer, store, *meshes, history);
        // The camera looks straight down from 200 m above (64, 64), the middle of the grid.
        camera.eye = {64.0f, 200.0f, 64.0f};
        camera.target = {64.0f, 0.0f, 64.0f};
    }
    // Empties the water renderer's item list before the members are destroyed; the tool and the
    // meshes, being declared later, are destroyed first.
    ~WaterToolRig() { waterRenderer->clearItems(); }

    // The pixel that shows world point (x, ground, z).
    glm::vec2 pixelOf(float x, float z) const {
        // The point is placed at the ground height under (x, z) and taken through the view and
        // projection matrices, using the same aspect ratio as the context.
        const glm::vec4 clip = camera.projectionMatrix(kViewWWaterTool / kViewHWaterTool) * camera.viewMatrix() *
                               glm::vec4(x, grid.heightAt(x, z), z, 1.0f);
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        // Maps NDC from -1..1 to pixels and flips y, because pixel rows grow downward. The
        // camera's target (64, 64) lands at (800, 450).
        return {(ndc.x * 0.5f + 0.5f) * kViewWWaterTool, (0.5f - ndc.y * 0.5f) * kViewHWaterTool};
    }

    // One frame with the mouse over (x, z).
    void frame(float x, float z, bool leftPress = false, bool rightClick = false, Key key = keys::None,
               bool shift = false) {
        input.mousePos = pixelOf(x, z);
        input.mouseButtons[0] = leftPress ? 1 : 0;
        if (key != keys::None) input.keys[key] = 1;
        if (shift) input.keys[keys::LShift] = 1;
        ToolContext ctx;
        ctx.input = &input;
        ctx.camera = &camera;
        ctx.viewportWidth = kViewWWaterTool;
        ctx.viewportHeight = kViewHWaterTool;
        ctx.rightClick = rightClick;
        tool->updateInput(ctx);
        // After the tool has run, the button and keys are reset with beginFrame on either side, so
        // nothing set for this frame carries into the next call.
        input.beginFrame();
        input.mouseButtons[0] = 0;
        input.keys[key] = 0;
        input.keys[keys::LShift] = 0;
        input.beginFrame();
    }
    void click(float x, float z) { frame(x, z, true); }
    void rightClick(float x, float z) { frame(x, z, false, true); }

    // Clears the renderer's items first, so the count is only what drawOverlay adds for the
    // current preview.
    size_t previewItems() {
        waterRenderer->clearItems();
        tool->drawOverlay(*fake.renderer);
        return waterRenderer->items.size();
    }

    test::RendererOnFake fake;
    terrain::TerrainGrid grid;
    water::WaterParkStore store;
    UndoHistory history{64, 100};
    std::unique_ptr<terrain::TerrainRenderer> terrainRenderer;
    std::unique_ptr<water::WaterRenderer> waterRenderer;
    std::unique_ptr<water::WaterMeshes> meshes;
    std::unique_ptr<WaterTool> tool;
    render::CameraView camera;
    InputState input;
};

// [Placement] ---------------------------------------------------------------

TEST(WaterTool, PoolCornersSnapToHalfMetresWhileUnrotated) {
    WaterToolRig rig;
    // The corners round to half metres: (10.0, 20.5) and (16.0, 24.0). That gives a centre of (13,
    // 22.25), a width of 6 and a length of 3.5.
    ASSERT_TRUE(rig.tool->createPool({10.2f, 20.3f}, {15.9f, 24.1f}));
    ASSERT_EQ(rig.store.pools.size(), 1u);
    const water::Pool& p = rig.store.pools[0];
    EXPECT_FLOAT_EQ(p.centreX, 13.0f);
    EXPECT_FLOAT_EQ(p.centreZ, 22.25f);
    EXPECT_FLOAT_EQ(p.width, 6.0f);
    EXPECT_FLOAT_EQ(p.length, 3.5f);
    EXPECT_FLOAT_EQ(p.rimHeight, 1.25f); // ground 1.3 on a 0.25 m step
    // 1.6 m is the depth a pool gets when the tool's settings are left unchanged.
    EXPECT_FLOAT_EQ(p.depth, 1.6f);
    EXPECT_EQ(rig.history.undoLabel(), "Piscina");
    // Creating the pool lowers the terrain under it below zero and marks terrain regions for
    // re-upload.
    EXPECT_LT(rig.grid.heightAt(13.0f, 22.25f), 0.0f); // dug
    EXPECT_FALSE(rig.terrainRenderer->dirty.empty());
}

TEST(WaterTool, PoolSidesOutsideThreeToEightyMetresAreRefused) {
    struct Case {
        glm::vec2 a, b;
        float yaw;
        bool made;
    };
    // 12.7 rounds to 12.5, giving 2.5 m, while 91 gives 81 m. With a yaw of 0.001 nothing is
    // rounded, so 12.9 stays at 2.9 m. A quarter turn makes the 10 m by 4 m pair become width 4
    // and length 10.
    const Case cases[] = {
        {{10, 10}, {12.7f, 20}, 0.0f, false},   // 2.5 m after rounding
        {{10, 10}, {13.0f, 20}, 0.0f, true},    // exactly 3 m
        {{10, 10}, {90.0f, 20}, 0.0f, true},    // exactly 80 m
        {{10, 10}, {91.0f, 20}, 0.0f, false},   // 81 m
        {{20, 10}, {10.0f, 0}, 0.0f, true},     // corners in any order
        {{10, 10}, {12.9f, 20}, 0.001f, false}, // rotated: no rounding, 2.9 m
        {{10, 10}, {20.0f, 14}, kPi / 2, true}, // a quarter turn swaps the sides
    };
    WaterToolRig rig;
    for (const Case& c : cases) {
        // The store and history are reset for each case, so the sizes and canUndo reflect that
        // case alone; only poolYaw is carried on the tool.
        rig.store = water::WaterParkStore();
        rig.history.clear();
        rig.tool->poolYaw = c.yaw;
        EXPECT_EQ(rig.tool->createPool(c.a, c.b), c.made) << c.b.x << " yaw " << c.yaw;
        EXPECT_EQ(rig.store.pools.size(), c.made ? 1u : 0u);
        EXPECT_EQ(rig.history.canUndo(), c.made);
    }
}

TEST(WaterTool, RotatedPoolCoversTheRectangleBetweenItsCorners) {
    WaterToolRig rig;
    rig.tool->poolYaw = kPi / 2;
    ASSERT_TRUE(rig.tool->createPool({10, 10}, {20, 14}));
    const water::Pool& p = rig.store.pools[0];
    // The centre is the midpoint of the corners, (15, 12), and the quarter turn puts the 4 m side
    // in width.
    EXPECT_NEAR(p.centreX, 15.0f, 1e-4f);
    EXPECT_NEAR(p.centreZ, 12.0f, 1e-4f);
    EXPECT_NEAR(p.width, 4.0f, 1e-4f);
    EXPECT_NEAR(p.length, 10.0f, 1e-4f);
    EXPECT_TRUE(rig.store.poolAt({10.5f, 10.5f}).has_value());
    EXPECT_TRUE(rig.store.poolAt({19.5f, 13.5f}).has_value());
    // Points just inside two opposite corners lie in the pool; x = 21 lies 1 m past its edge.
    EXPECT_FALSE(rig.store.poolAt({21.0f, 12.0f}).has_value());
}

TEST(WaterTool, FountainsSitOnTheGroundAndOnlyOnTheTerrain) {
    WaterToolRig rig;
    rig.tool->jetHeight = 5.0f;
    // x = -1 and z = 128.5 fall off the 129-sample grid, so both are refused and nothing is
    // recorded.
    EXPECT_FALSE(rig.tool->createFountain({-1.0f, 0.0f, 5.0f}));
    EXPECT_FALSE(rig.tool->createFountain({5.0f, 0.0f, 128.5f}));
    EXPECT_FALSE(rig.history.canUndo());
    // The given y of 40 is ignored: the fountain is placed 0.05 m below the 1.3 m ground, and its
    // size is taken from jetHeight.
    ASSERT_TRUE(rig.tool->createFountain({128.0f, 40.0f, 7.0f}));
    const water::Fountain& f = rig.store.fountains.at(0);
    EXPECT_FLOAT_EQ(f.y, 1.3f - 0.05f);
    EXPECT_FLOAT_EQ(f.size, 5.0f);
    EXPECT_EQ(rig.history.undoLabel(), "Fuente");
}

TEST(WaterTool, RiverWaterFollowsTheGroundDownhillAndNeverRises) {
    WaterToolRig rig(0.0f);
    for (int32_t z = 0; z < 129; ++z)
        for (int32_t x = 0; x < 129; ++x) rig.grid.setHeight(x, z, 0.1f * float(x));
    // A single point cannot make a river.
    EXPECT_FALSE(rig.tool->createRiver({{20, 0, 20}}));

    // Uphill (x rising): the first point's level all along.
    ASSERT_TRUE(rig.tool->createRiver({{20, 0, 20}, {40, 0, 20}, {60, 0, 20}}));
    const water::River& up = rig.store.rivers.at(0);
    // Each later point is higher ground, so every point keeps the first point's level of 2 m, less
    // 0.35.
    for (const glm::vec3& p : up.points) EXPECT_NEAR(p.y, 2.0f - 0.35f, 1e-4f);
    EXPECT_FLOAT_EQ(up.width, 8.0f);
    EXPECT_FLOAT_EQ(up.depth, 1.4f);
    EXPECT_EQ(rig.history.undoLabel(), "Río");

    // Downhill, with one point off the terrain keeping its own height.
    ASSERT_TRUE(rig.tool->createRiver({{100, 0, 80}, {70, 0, 80}, {-10, 5, 80}}));
    const water::River& down = rig.store.rivers.at(1);
    EXPECT_NEAR(down.points[0].y, 10.0f - 0.35f, 1e-4f);
    EXPECT_NEAR(down.points[1].y, 7.0f - 0.35f, 1e-4f);
    EXPECT_NEAR(down.points[2].y, 5.0f - 0.35f, 1e-4f);
}

// [Undo] --------------------------------------------------------------------

TEST(WaterTool, UndoOfAPoolRestoresStoreAndDugTerrainAndRedoDigsAgain) {
    WaterToolRig rig;
    const terrain::TerrainGrid before = rig.grid;
    ASSERT_TRUE(rig.tool->createPool({30, 30}, {40, 45}));
    const terrain::TerrainGrid dug = rig.grid;
    const uint64_t revisionWithPool = rig.store.revision;

    // Undo takes the grid so it can put back the heights dug for the pool; it also moves the
    // store's revision forward rather than back.
    rig.history.undo(rig.grid);
    EXPECT_TRUE(rig.store.pools.empty());
    EXPECT_GT(rig.store.revision, revisionWithPool);
    EXPECT_TRUE(rig.grid.heights == before.heights);

    const uint64_t revisionUndone = rig.store.revision;
    // Redo digs the same heights again and raises the revision once more.
    rig.history.redo(rig.grid);
    ASSERT_EQ(rig.store.pools.size(), 1u);
    EXPECT_GT(rig.store.revision, revisionUndone);
    EXPECT_TRUE(rig.grid.heights == dug.heights);
}

TEST(WaterTool, DeletingKeepsTheCarvedGroundAndUndoBringsTheFeatureBack) {
    WaterToolRig rig;
    // All three features are made first, so the terrain snapshot includes every carve.
    ASSERT_TRUE(rig.tool->createPool({30, 30}, {40, 45}));
    ASSERT_TRUE(rig.tool->createFountain({80, 0, 80}));
    ASSERT_TRUE(rig.tool->createRiver({{60, 0, 100}, {100, 0, 100}}));
    const terrain::TerrainGrid carved = rig.grid;

    struct Case {
        glm::vec2 at;
        const char* label;
    };
    const Case cases[] = {{{80, 100}, "Borrar río"}, {{35, 37}, "Borrar piscina"}, {{81.5f, 80}, "Borrar fuente"}};
    for (const Case& c : cases) {
        const uint64_t rev = rig.store.revision;
        rig.rightClick(c.at.x, c.at.y);
        EXPECT_EQ(rig.history.undoLabel(), c.label);
        // Each deletion raises the store's revision by exactly one.
        EXPECT_EQ(rig.store.revision, rev + 1);
    }
    // Deleted features stay in their vectors with alive cleared.
    EXPECT_FALSE(rig.store.rivers[0].alive);
    EXPECT_FALSE(rig.store.pools[0].alive);
    EXPECT_FALSE(rig.store.fountains[0].alive);
    // Deleting changes no heights, so the carved ground remains.
    EXPECT_TRUE(rig.grid.heights == carved.heights);

    const size_t steps = rig.history.undoCount();
    rig.rightClick(10, 120); // nothing there: no step
    EXPECT_EQ(rig.history.undoCount(), steps);

    // Two undos revert the pool and fountain deletions, the last two steps; the river's deletion
    // stays.
    rig.history.undo(rig.grid);
    rig.history.undo(rig.grid);
    EXPECT_TRUE(rig.store.pools[0].alive);
    EXPECT_TRUE(rig.store.fountains[0].alive);
    EXPECT_FALSE(rig.store.rivers[0].alive);
    EXPECT_TRUE(rig.grid.heights == carved.heights); // never filled in
}

TEST(WaterTool, FountainsTwoMetresAwayOrMoreAreNotDeleted) {
    WaterToolRig rig;
    ASSERT_TRUE(rig.tool->createFountain({80, 0, 80}));
    // The fountain is at x = 80, so 82.2 is 2.2 m away and is left alone, while 81.7 is 1.7 m away
    // and is deleted.
    rig.rightClick(82.2f, 80);
    EXPECT_TRUE(rig.store.fountains[0].alive);
    rig.rightClick(81.7f, 80);
    EXPECT_FALSE(rig.store.fountains[0].alive);
}

// [Input and previews] ------------------------------------------------------

TEST(WaterTool, PoolByTwoClicksWithPreviewOnlyForAValidRectangle) {
    WaterToolRig rig;
    // Hovering alone sets the cursor to within 0.05 m of the pointed spot. No corner is set yet,
    // so there is no preview.
    rig.frame(30, 30);
    ASSERT_TRUE(rig.tool->cursor.has_value());
    EXPECT_NEAR(rig.tool->cursor->x, 30.0f, 0.05f);
    EXPECT_NEAR(rig.tool->cursor->z, 30.0f, 0.05f);
    EXPECT_EQ(rig.previewItems(), 0u);

    rig.click(30, 30);
    ASSERT_TRUE(rig.tool->firstCorner.has_value());
    rig.frame(32.6f, 40); // 2.5 m wide once the corners are rounded
    EXPECT_EQ(rig.previewItems(), 0u);
    // A refused second click keeps the first corner, so the next click can complete the pool from
    // it.
    rig.click(32.6f, 40);
    EXPECT_TRUE(rig.store.pools.empty());
    EXPECT_TRUE(rig.tool->firstCorner.has_value()); // the first corner stays

    rig.frame(40, 42);
    // 30 to 40 and 30 to 42 give a valid 10 m by 12 m rectangle, which is drawn as one preview
    // item.
    EXPECT_EQ(rig.previewItems(), 1u);
    rig.click(40, 42);
    ASSERT_EQ(rig.store.pools.size(), 1u);
    EXPECT_FALSE(rig.tool->firstCorner.has_value());
    EXPECT_FLOAT_EQ(rig.store.pools[0].width, 10.0f);
    EXPECT_FLOAT_EQ(rig.store.pools[0].length, 12.0f);
}

TEST(WaterTool, RightClickWithAFirstCornerOnlyCancelsTheCorner) {
    WaterToolRig rig;
    ASSERT_TRUE(rig.tool->createPool({30, 30}, {40, 45}));
    rig.click(35, 35);
    ASSERT_TRUE(rig.tool->firstCorner.has_value());
    // With a first corner set, the right-click only clears that corner and leaves the pool under
    // the cursor alive.
    rig.rightClick(35, 35);
    EXPECT_FALSE(rig.tool->firstCorner.has_value());
    EXPECT_TRUE(rig.store.pools[0].alive);
}

TEST(WaterTool, RiverPointsByClickFinishedByReturnOrDroppedWhenSingle) {
    WaterToolRig rig;
    rig.tool->mode = WaterTool::RiverMode;
    rig.click(20, 20);
    rig.click(21.5f, 20); // within 2 m: ignored
    EXPECT_EQ(rig.tool->riverPoints.size(), 1u);
    rig.frame(30, 20);
    EXPECT_EQ(rig.previewItems(), 1u); // the point and the cursor
    // A right-click drops the pending single point, so no river is made and nothing is recorded.
    rig.rightClick(30, 20);
    EXPECT_TRUE(rig.tool->riverPoints.empty());
    EXPECT_TRUE(rig.store.rivers.empty());
    EXPECT_FALSE(rig.history.canUndo());

    rig.click(20, 20);
    rig.click(40, 20);
    rig.click(60, 30);
    EXPECT_EQ(rig.tool->riverPoints.size(), 3u);
    // Return finishes the river from the three pending points and clears the list.
    rig.frame(60, 30, false, false, keys::Return);
    EXPECT_TRUE(rig.tool->riverPoints.empty());
    ASSERT_EQ(rig.store.rivers.size(), 1u);
    EXPECT_EQ(rig.store.rivers[0].points.size(), 3u);
    EXPECT_EQ(rig.history.undoLabel(), "Río");
}

TEST(WaterTool, FountainModePlacesOnClick) {
    WaterToolRig rig;
    rig.tool->mode = WaterTool::FountainMode;
    // In fountain mode a single click places a fountain at the pointed ground.
    rig.click(50, 60);
    ASSERT_EQ(rig.store.fountains.size(), 1u);
    EXPECT_NEAR(rig.store.fountains[0].x, 50.0f, 0.05f);
    EXPECT_NEAR(rig.store.fountains[0].z, 60.0f, 0.05f);
}

TEST(WaterTool, RTurnsNewPoolsByFifteenDegreesOnlyInPoolMode) {
    WaterToolRig rig;
    const float step = 15.0f * kPi / 180.0f;
    // Thirteen presses give 13 steps of 15 degrees, which is 195 degrees kept as it is.
    for (int i = 0; i < 13; ++i) rig.frame(50, 50, false, false, keys::letter('R'));
    EXPECT_NEAR(rig.tool->poolYaw, 13 * step, 1e-4f); // no wrap
    // Shift with R turns back by one step.
    rig.frame(50, 50, false, false, keys::letter('R'), /*shift=*/true);
    EXPECT_NEAR(rig.tool->poolYaw, 12 * step, 1e-4f);
    rig.tool->mode = WaterTool::RiverMode;
    // In river mode, R leaves the pool yaw unchanged.
    rig.frame(50, 50, false, false, keys::letter('R'));
    EXPECT_NEAR(rig.tool->poolYaw, 12 * step, 1e-4f);
}

TEST(WaterTool, EscapeDropsTheRiverFirstThenTheCornerAndDeactivationBoth) {
    WaterToolRig rig;
    rig.click(30, 30);
    rig.tool->riverPoints = {{1, 1, 1}};
    // Escape drops the pending river points first and keeps the corner; the next Escape drops the
    // corner, and a third finds nothing and returns false.
    EXPECT_TRUE(rig.tool->onEscape());
    EXPECT_TRUE(rig.tool->riverPoints.empty());
    EXPECT_TRUE(rig.tool->firstCorner.has_value());
    EXPECT_TRUE(rig.tool->onEscape());
    EXPECT_FALSE(rig.tool->firstCorner.has_value());
    EXPECT_FALSE(rig.tool->onEscape());

    rig.click(30, 30);
    rig.tool->riverPoints = {{1, 1, 1}};
    // Deactivating clears the corner, the river points and the cursor all at once.
    rig.tool->onDeactivate();
    EXPECT_FALSE(rig.tool->firstCorner.has_value());
    EXPECT_TRUE(rig.tool->riverPoints.empty());
    EXPECT_FALSE(rig.tool->cursor.has_value());
}

TEST(WaterTool, NoMouseWorkWhileTheUiHasTheMouse) {
    WaterToolRig rig;
    rig.input.mousePos = rig.pixelOf(30, 30);
    rig.input.mouseButtons[0] = 1;
    ToolContext ctx;
    ctx.input = &rig.input;
    ctx.camera = &rig.camera;
    ctx.viewportWidth = kViewWWaterTool;
    ctx.viewportHeight = kViewHWaterTool;
    // With uiWantsMouse set, the tool neither tracks the cursor nor takes the held button as a
    // corner.
    ctx.uiWantsMouse = true;
    rig.tool->updateInput(ctx);
    EXPECT_FALSE(rig.tool->cursor.has_value());
    EXPECT_FALSE(rig.tool->firstCorner.has_value());
}

TEST(WaterTool, PanelFillsInEveryModeAndKeepsTheToolState) {
    WaterToolRig rig;
    rig.click(30, 30);
    rig.frame(40, 40);
    test::ImGuiFrame ui;
    // The panel is drawn in each mode, with one river point set for river mode. The mode, corner,
    // river points and yaw must all come out unchanged.
    for (int32_t m : {WaterTool::PoolMode, WaterTool::FountainMode, WaterTool::RiverMode}) {
        rig.tool->mode = m;
        if (m == WaterTool::RiverMode) rig.tool->riverPoints = {{20, 1.3f, 20}};
        ui.frame([&] { rig.tool->drawUi(); });
        EXPECT_EQ(rig.tool->mode, m);
    }
    EXPECT_TRUE(rig.tool->firstCorner.has_value());
    EXPECT_EQ(rig.tool->riverPoints.size(), 1u);
    EXPECT_FLOAT_EQ(rig.tool->poolYaw, 0.0f);
}

} // namespace
} // namespace zlvr::game
