// The vegetation tool: planting by brush, by single clicks and by script,
// the places where plants are refused, erasing, and undo and redo of each
// stroke through the undo history.
#include "game/VegetationTool.h"

#include "buildings/PlacedObjectStore.h"
#include "engine/platform/SmallMath.h"
#include "engine/render/CameraView.h"
#include "game/UndoHistory.h"
#include "paths/PathNetwork.h"
#include "support/ImGuiFrame.h"
#include "support/RendererFixture.h"
#include "support/ShaderFiles.h"
#include "terrain/TerrainGrid.h"
#include "terrain/TerrainRenderer.h"
#include "vegetation/VegetationRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

namespace zlvr::game {
namespace {

constexpr uint8_t kOak = 0;  // "Roble": footprint 2.5 m, steepness limit 0.45
constexpr uint8_t kRock = 5; // "Roca": steepness limit 1

// A 256 m park: flat, except for a slope of 3 in 1 east of x = 200; a 3 m
// path from (60, 40) to (60, 120); a 2 m box piece standing at (150, 150).
// The camera looks straight down at the aimed point, the mouse in the middle.
struct VegetationToolRig {
    // Builds the terrain, path, object store and catalog first, because the renderers and the tool
    // are given references to them and are constructed only after those exist.
    VegetationToolRig() {
        // Makes sure the listed terrain shader files are present before the terrain renderer is
        // constructed below.
        test::ensureShaderFiles({"Terrain.vs.spv", "Terrain.ps.spv", "TerrainShadow.vs.spv"});
        std::vector<float>& h = terrain.heightsForWrite();
        // The grid is row-major, so column i and row j sit at index j * size + i, and at 1 m per
        // cell column i is x = i metres. Heights stay 0 up to column 200 and then climb 3 m per
        // column, so x = 230 stands 90 m up.
        for (uint32_t j = 0; j < terrain.size; ++j)
            for (uint32_t i = 0; i < terrain.size; ++i) h[size_t(j) * terrain.size + i] = i > 200 ? 3.0f * float(i - 200) : 0.0f;
        network.nodes = {{glm::vec3(60.0f, 0.0f, 40.0f)}, {glm::vec3(60.0f, 0.0f, 120.0f)}};
        // Joins node 0 to node 1 with the 3 m width that the path-edge cases in the first test
        // measure from.
        network.segments.push_back({0, 1, 3.0f, 0, 1});
        catalog.pieces.resize(1);
        // The bounds run from -1 to 1 m on x and z, so a piece at (150, 150) covers 149 to 151.
        // The "beside the object" case plants 5 m beyond that edge.
        catalog[0].boundsMin = {-1.0f, 0.0f, -1.0f};
        catalog[0].boundsMax = {1.0f, 2.0f, 1.0f};
        buildings::PlacedObject box;
        box.x = 150.0f;
        box.z = 150.0f;
        objects.add(box);
        terrainRenderer = std::make_unique<terrain::TerrainRenderer>(*gpu.renderer, terrain);
        vegetationRenderer = std::make_unique<vegetation::VegetationRenderer>(*gpu.renderer, plants, terrain, network,
                                                                             objects, catalog);
        tool = std::make_unique<VegetationTool>(terrain, *terrainRenderer, plants, *vegetationRenderer, network,
                                                objects, catalog, history);
        // (800, 450) is the centre of the 1600 by 900 viewport that frame() passes, so the mouse
        // ray lands on the point that aim() looks down at.
        input.mousePos = {800.0f, 450.0f};
    }

    void aim(float x, float z) {
        // With the eye 900 m straight above the target, the centre pixel's ray meets the ground at
        // (x, z) on this terrain.
        camera.eye = {x, 900.0f, z};
        camera.target = {x, 0.0f, z};
    }
    void frame(bool left, bool rightClick = false) {
        // beginFrame runs first, so the button, wheel and key values set after it are what this
        // frame's updateInput sees.
        input.beginFrame();
        input.mouseButtons[0] = left;
        input.wheel = wheel;
        // The wheel is consumed here, so a value set in the test applies to a single frame only.
        wheel = 0.0f;
        // The key array is rebuilt from the held set every frame, so a key stays down on each
        // frame until the test clears the set.
        for (uint32_t k = 0; k < keys::Count; ++k) input.keys[k] = held.count(Key(k)) ? 1 : 0;
        ToolContext ctx;
        ctx.input = &input;
        ctx.camera = &camera;
        ctx.viewportWidth = 1600.0f;
        ctx.viewportHeight = 900.0f;
        ctx.rightClick = rightClick;
        tool->updateInput(ctx);
    }
    void click(float x, float z) {
        aim(x, z);
        // A press frame followed by a release frame. In mode 1 the first test expects one plant
        // per such click.
        frame(true);
        frame(false);
    }
    void only(uint8_t species) {
        // Clears every species before selecting one, so only that species can be planted.
        tool->speciesSelected.fill(false);
        tool->speciesSelected[species] = true;
    }
    // Erasing clears the alive flag but leaves the entry in place, and the undo tests compare
    // plants by index. This returns copies of the live entries only.
    std::vector<vegetation::PlantInstance> alive() const {
        std::vector<vegetation::PlantInstance> out;
        for (const vegetation::PlantInstance& p : plants.plants)
            if (p.alive) out.push_back(p);
        return out;
    }

    test::RendererOnFake gpu;
    // 257 samples at 1 m span 256 m, the same extent the plant store is given.
    terrain::TerrainGrid terrain{257, 1.0f};
    vegetation::PlantStore plants{256.0f};
    paths::PathNetwork network;
    buildings::PlacedObjectStore objects;
    buildings::PieceCatalog catalog;
    std::unique_ptr<terrain::TerrainRenderer> terrainRenderer;
    std::unique_ptr<vegetation::VegetationRenderer> vegetationRenderer;
    UndoHistory history{64, 100};
    std::unique_ptr<VegetationTool> tool;
    InputState input;
    render::CameraView camera;
    std::set<Key> held;
    float wheel = 0.0f;
};

TEST(VegetationToolTest, SingleClicksRefuseSteepGroundPathsObjectsAndCrowding) {
    struct Case {
        const char* what;
        uint8_t species;
        float x, z;
        bool planted;
    };
    // The path runs along x = 60 and is 3 m wide, so its edge is at 61.5. x = 62 lies 0.5 m
    // outside it and is refused, while 66.5 is 5 m clear. x = 300 is past the 256 m terrain.
    const Case cases[] = {
        {"open ground", kOak, 100.0f, 100.0f, true},
        {"too steep for an oak", kOak, 230.0f, 100.0f, false},
        {"rocks hold on steep ground", kRock, 230.0f, 100.0f, true},
        {"on the path", kOak, 60.0f, 80.0f, false},
        {"half a metre from the path's edge", kOak, 62.0f, 80.0f, false},
        {"clear of the path", kOak, 66.5f, 80.0f, true},
        {"under a placed object", kOak, 150.0f, 150.0f, false},
        {"beside the object", kOak, 150.0f, 156.0f, true},
        {"off the terrain", kOak, 300.0f, 100.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh rig, so the store and the history start empty and one case's
        // plant cannot crowd the next.
        VegetationToolRig rig;
        rig.tool->mode = 1;
        rig.only(c.species);
        rig.click(c.x, c.z);
        ASSERT_EQ(rig.plants.liveCount, c.planted ? 1u : 0u);
        // A refused click leaves no undo step, and a planted one leaves exactly one.
        EXPECT_EQ(rig.history.canUndo(), c.planted);
        if (!c.planted) continue;
        const vegetation::PlantInstance& p = rig.plants.plants[0];
        EXPECT_EQ(p.species, c.species);
        EXPECT_NEAR(p.x, c.x, 0.01f);
        EXPECT_NEAR(p.z, c.z, 0.01f);
        // A planted plant sits 0.05 m below the terrain height at its own point.
        EXPECT_NEAR(p.y, rig.terrain.heightAt(p.x, p.z) - 0.05f, 1e-3f);
        EXPECT_EQ(rig.history.undoLabel(), "Plantar");
    }

    // A second oak a metre from the first is refused; the lowest selected species is used.
    VegetationToolRig rig;
    rig.tool->mode = 1;
    // Species 3 and 4 are selected, and the expected species is 3, the lowest of them.
    rig.tool->speciesSelected = {false, false, false, true, true, false, false};
    rig.click(100.0f, 100.0f);
    // This click is 1 m from the first oak and is refused for crowding, so the history still holds
    // one step.
    rig.click(101.0f, 100.0f);
    ASSERT_EQ(rig.plants.liveCount, 1u);
    EXPECT_EQ(rig.plants.plants[0].species, 3);
    EXPECT_EQ(rig.history.undoCount(), 1u);
}

TEST(VegetationToolTest, BrushAttemptsFollowRadiusDensityAndTime) {
    struct Case {
        float radius, density, seconds;
        std::vector<uint8_t> species;
        int32_t attempts;
    };
    // With radius 1 and density 0.2, 100 s gives no attempt while 110 s gives one. An empty
    // species list gives no attempt at all, whatever the radius and density.
    const Case cases[] = {
        {15.0f, 3.0f, 1.0f, {0, 1, 3}, 31},
        {1.0f, 0.2f, 100.0f, {3}, 0},
        {1.0f, 0.2f, 110.0f, {3}, 1},
        {15.0f, 3.0f, 1.0f, {}, 0},
    };
    for (const Case& c : cases) {
        VegetationToolRig rig;
        rig.tool->density = c.density;
        const uint64_t planted = rig.tool->plantArea({100.0f, 0.0f, 100.0f}, c.radius, c.seconds, c.species);
        // Each attempt on the ground draws twice: where, then how big and turned how.
        EXPECT_EQ(rig.tool->randomCounter, 1 + 2 * c.attempts);
        EXPECT_EQ(planted, rig.plants.liveCount);
        // Attempts can still be refused by the ground, paths, objects or crowding, so the planted
        // count is bounded by the attempts rather than equal to them.
        EXPECT_LE(planted, uint64_t(c.attempts));
        EXPECT_EQ(rig.history.canUndo(), planted > 0);
        for (const vegetation::PlantInstance& p : rig.alive()) {
            // Every plant lies within the radius of the centre, allowing 1e-3 m.
            EXPECT_LE(std::hypot(p.x - 100.0f, p.z - 100.0f), c.radius + 1e-3f);
            EXPECT_NE(std::find(c.species.begin(), c.species.end(), p.species), c.species.end());
        }
    }
}

TEST(VegetationToolTest, PlantingIsRepeatableAndRestoresTheToolsSettings) {
    // Two fresh rigs start their random counters alike, so the same plantArea call must yield the
    // same positions, seeds and scales in both.
    VegetationToolRig a, b;
    a.tool->radius = 7.0f;
    const uint64_t planted = a.tool->plantArea({128.0f, 0.0f, 128.0f}, 20.0f, 2.0f, {0, 4});
    b.tool->plantArea({128.0f, 0.0f, 128.0f}, 20.0f, 2.0f, {0, 4});
    ASSERT_GT(planted, 10u);
    ASSERT_EQ(a.plants.plants.size(), b.plants.plants.size());
    for (size_t i = 0; i < a.plants.plants.size(); ++i) {
        EXPECT_EQ(a.plants.plants[i].x, b.plants.plants[i].x);
        EXPECT_EQ(a.plants.plants[i].seed, b.plants.plants[i].seed);
        EXPECT_EQ(a.plants.plants[i].scale, b.plants.plants[i].scale);
    }
    // plantArea puts back the radius set before the call instead of keeping the 20 m it used.
    EXPECT_EQ(a.tool->radius, 7.0f);
    // Species 1 is still selected and 4 is not, so the {0, 4} list passed to plantArea did not
    // replace the tool's own selection.
    EXPECT_TRUE(a.tool->speciesSelected[1]);
    EXPECT_FALSE(a.tool->speciesSelected[4]);
    // plantArea leaves no cursor and no open stroke behind.
    EXPECT_FALSE(a.tool->cursor);
    EXPECT_FALSE(a.tool->strokeOpen);
}

TEST(VegetationToolTest, StrokesAndErasesUndoAndRedoAtTheirIndices) {
    VegetationToolRig rig;
    rig.tool->plantArea({100.0f, 0.0f, 100.0f}, 20.0f, 2.0f, {0, 3});
    const std::vector<vegetation::PlantInstance> before = rig.plants.plants;
    ASSERT_GT(rig.plants.liveCount, 5u);

    rig.history.undo(rig.terrain);
    EXPECT_EQ(rig.plants.liveCount, 0u);
    // Redo revives the same entries at the same indices, so the store's size and each x match the
    // snapshot.
    rig.history.redo(rig.terrain);
    ASSERT_EQ(rig.plants.plants.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(rig.plants.plants[i].alive, 1);
        EXPECT_EQ(rig.plants.plants[i].x, before[i].x);
    }

    // eraseCircle returns how many live plants it removed and records a single step when that
    // number is above zero.
    const uint64_t erased = rig.tool->eraseCircle({100.0f, 0.0f, 100.0f}, 10.0f);
    ASSERT_GT(erased, 0u);
    EXPECT_EQ(rig.plants.liveCount, before.size() - erased);
    EXPECT_EQ(rig.history.undoLabel(), "Borrar plantas");
    rig.history.undo(rig.terrain);
    // Undoing the erase sets every entry alive again in place, with its position unchanged.
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(rig.plants.plants[i].alive, 1);
        EXPECT_EQ(rig.plants.plants[i].z, before[i].z);
    }
    // After the undo, the same circle holds exactly the plants that the erase had removed.
    EXPECT_EQ(rig.plants.queryRadius({100.0f, 100.0f}, 10.0f).size(), erased);
    rig.history.redo(rig.terrain);
    EXPECT_EQ(rig.plants.liveCount, before.size() - erased);

    const size_t steps = rig.history.undoCount();
    // An empty circle erases nothing and adds no undo step.
    EXPECT_EQ(rig.tool->eraseCircle({20.0f, 0.0f, 20.0f}, 5.0f), 0u);
    EXPECT_EQ(rig.history.undoCount(), steps);
}

TEST(VegetationToolTest, HeldBrushPlantsOneStepAndRightClickErasesTheCircle) {
    VegetationToolRig rig;
    rig.aim(100.0f, 100.0f);
    // Pressing the button opens a stroke and sets the cursor under the mouse.
    rig.frame(true);
    ASSERT_TRUE(rig.tool->strokeOpen);
    ASSERT_TRUE(rig.tool->cursor);
    // 120 fixed ticks let the held brush plant over time while the stroke stays open.
    for (int i = 0; i < 120; ++i) rig.tool->update(VegetationTool::kTick);
    rig.frame(true);
    EXPECT_FALSE(rig.history.canUndo()); // nothing recorded while the button is held
    // Releasing the button closes the stroke and records everything it planted as one "Plantar"
    // step.
    rig.frame(false);
    EXPECT_FALSE(rig.tool->strokeOpen);
    const uint64_t planted = rig.plants.liveCount;
    ASSERT_GT(planted, 0u);
    EXPECT_EQ(rig.history.undoCount(), 1u);
    EXPECT_EQ(rig.history.undoLabel(), "Plantar");
    // The tool shows its brush through the terrain renderer, with the same radius as its own.
    EXPECT_TRUE(rig.terrainRenderer->brushCentre);
    EXPECT_FLOAT_EQ(rig.terrainRenderer->brushRadius, rig.tool->radius);

    // Escape closes a stroke, keeping what it planted undoable.
    rig.frame(true);
    for (int i = 0; i < 60; ++i) rig.tool->update(VegetationTool::kTick);
    // onEscape returns true when it closes an open stroke. The second call has nothing to close
    // and returns false.
    EXPECT_TRUE(rig.tool->onEscape());
    EXPECT_FALSE(rig.tool->onEscape());
    EXPECT_EQ(rig.history.undoCount(), 2u);
    rig.frame(false);

    // Both strokes were centred on the same aimed point, so the right-click circle there removes
    // every plant.
    rig.frame(false, true);
    EXPECT_EQ(rig.plants.liveCount, 0u);
    EXPECT_EQ(rig.history.undoLabel(), "Borrar plantas");

    // Deactivating hides the terrain brush and drops the cursor.
    rig.tool->onDeactivate();
    EXPECT_FALSE(rig.terrainRenderer->brushCentre);
    EXPECT_FALSE(rig.tool->cursor);
}

TEST(VegetationToolTest, KeysAndWheelSetRotationAndRadius) {
    VegetationToolRig rig;
    rig.aim(100.0f, 100.0f);
    rig.held = {keys::letter('R')};
    // One frame with R held turns random yaw off and sets the fixed yaw to 15 degrees.
    rig.frame(false);
    rig.held.clear();
    EXPECT_FALSE(rig.tool->randomYaw);
    EXPECT_NEAR(rig.tool->fixedYaw, 15.0f * kDegree, 1e-5f);
    rig.tool->mode = 1;
    rig.only(kOak);
    rig.click(100.0f, 100.0f);
    ASSERT_EQ(rig.plants.liveCount, 1u);
    EXPECT_NEAR(rig.plants.plants[0].yaw, 15.0f * kDegree, 1e-5f);

    rig.held = {keys::LCtrl};
    rig.wheel = 1.0f;
    rig.frame(false);
    // Ctrl with one wheel notch scales the radius by 1.15, starting from the 15 m the tool begins
    // with.
    EXPECT_NEAR(rig.tool->radius, 15.0f * 1.15f, 1e-3f);
    rig.wheel = -100.0f;
    rig.frame(false);
    // A large negative wheel value cannot shrink the radius below 1 m.
    EXPECT_FLOAT_EQ(rig.tool->radius, 1.0f);
    // LCtrl is still held in the input here, and in that state the tool claims the wheel.
    EXPECT_TRUE(rig.tool->capturesWheel(rig.input));
}

TEST(VegetationToolTest, PanelDrawsWithBalancedStacks) {
    VegetationToolRig rig;
    // Random yaw is turned off before drawing, so the panel is drawn with a fixed yaw in effect.
    rig.tool->randomYaw = false;
    test::ImGuiFrame ui;
    ui.frame([&] {
        rig.tool->drawUi();
        EXPECT_TRUE(test::ImGuiFrame::stacksBalanced());
    });
}

} // namespace
} // namespace zlvr::game
