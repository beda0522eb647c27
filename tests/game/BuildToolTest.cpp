// The build tool driven through its frame input and its scripted entry
// points: snapping, stacking, rows, locked pieces, picking up, deleting, and
// undo and redo of each edit.
#include "game/BuildTool.h"

#include "buildings/PieceSnapping.h"
#include "engine/platform/SmallMath.h"
#include "engine/render/CameraView.h"
#include "game/UndoHistory.h"
#include "support/RendererFixture.h"
#include "support/ImGuiFrame.h"
#include "terrain/TerrainGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

namespace zlvr::game {
namespace {

using buildings::PieceId;
using buildings::PlacedObject;

// Catalog indexes of the built-in pieces used by these tests.
constexpr PieceId kWall = 0;   // "Pared"
constexpr PieceId kFloor = 3;  // "Suelo"
constexpr PieceId kRoof = 4;   // "Tejado plano"
constexpr PieceId kBench = 9;  // "Banco"
constexpr PieceId kLamp = 10;  // "Farola"

// A 128 m flat park with the built-in pieces, a camera looking straight down
// at the aimed point and the mouse in the middle of the viewport.
struct Rig {
    // The building renderer is created before the tool because the tool is given a reference to
    // it. The catalog loads from a scratch path under the test temp folder.
    Rig() {
        buildingRenderer = std::make_unique<buildings::BuildingRenderer>(
            *gpu.renderer, store, buildings::loadPieceCatalog(ZLVR_TEST_TMP "/sin-modelos", nullptr));
        tool = std::make_unique<BuildTool>(terrain, store, *buildingRenderer, history);
        // The mouse sits at the centre of the 1600 by 900 viewport set in frame. With the camera
        // looking straight down, the pick ray therefore meets the aimed point.
        input.mousePos = {800.0f, 450.0f};
        input.mouseInWindow = true;
    }

    // Reads piece bounds from the renderer's catalog, which some tests modify in place.
    const buildings::PieceInfo& info(PieceId id) const { return buildingRenderer->catalog[id]; }
    // Writes every height sample, giving flat ground at height h.
    void setGround(float h) {
        for (float& v : terrain.heightsForWrite()) v = h;
    }
    void aim(float x, float z) {
        // The eye is 80 m straight above the target, so the view points straight down.
        camera.eye = {x, 80.0f, z};
        camera.target = {x, 0.0f, z};
    }
    // One frame with the mouse buttons and keys as given.
    void frame(bool left, bool right = false, bool rightClick = false, bool uiMouse = false) {
        input.beginFrame();
        input.mouseButtons[0] = left;
        // Index 2 is the right button; index 0 is the left.
        input.mouseButtons[2] = right;
        input.wheel = wheel;
        // The wheel value is used by one frame only; later frames see zero until the test sets it
        // again.
        wheel = 0.0f;
        // A key is down only while it is in held.
        for (uint32_t k = 0; k < keys::Count; ++k) input.keys[k] = held.count(Key(k)) ? 1 : 0;
        ToolContext ctx;
        ctx.input = &input;
        ctx.camera = &camera;
        ctx.viewportWidth = 1600.0f;
        ctx.viewportHeight = 900.0f;
        ctx.uiWantsMouse = uiMouse;
        // rightClick is a finished right click, separate from the right button being held down.
        ctx.rightClick = rightClick;
        tool->updateInput(ctx);
    }
    void click(float x, float z) {
        aim(x, z);
        frame(true);
        // Press and release fall on separate frames; placement shows up after the release frame.
        frame(false);
    }
    void drag(float x0, float z0, float x1, float z1) {
        aim(x0, z0);
        frame(true);
        aim(x1, z1);
        // The second pressed frame moves the drag's end point before the release.
        frame(true);
        frame(false);
    }
    void press(Key k) {
        // The key is held for one frame and released for the next, so each call makes exactly one
        // press.
        held.insert(k);
        frame(false);
        held.erase(k);
        frame(false);
    }
    // Builds an object with only its piece and position set; every other field keeps its default.
    PlacedObject object(PieceId piece, float x, float y, float z) const {
        PlacedObject o;
        o.piece = piece;
        o.x = x;
        o.y = y;
        o.z = z;
        return o;
    }

    test::RendererOnFake gpu;
    // 129 samples 1 m apart span 128 m.
    terrain::TerrainGrid terrain{129, 1.0f};
    buildings::PlacedObjectStore store;
    std::unique_ptr<buildings::BuildingRenderer> buildingRenderer;
    UndoHistory history{64, 100};
    // Declared after everything it refers to, so it is destroyed first.
    std::unique_ptr<BuildTool> tool;
    InputState input;
    render::CameraView camera;
    std::set<Key> held;
    float wheel = 0.0f; // wheel notches of the next frame
};

TEST(BuildToolTest, ClickSnapsToTheGridOrUsesTheExactPoint) {
    struct Case {
        bool grid;
        float step;
        float x, z;
        glm::vec3 expected;
    };
    // With grid step 2, 12.9 and 20.3 round to 12 and 20; with step 0.5 they round to 13 and 20.5.
    // The ground height of 0.1 rounds to 0 in both cases.
    const Case cases[] = {
        {true, 2.0f, 12.9f, 20.3f, {12.0f, 0.0f, 20.0f}},  // ground 0.1 m rounds to 0
        {true, 0.5f, 12.9f, 20.3f, {13.0f, 0.0f, 20.5f}},
        {false, 2.0f, 12.9f, 20.3f, {12.9f, 0.1f, 20.3f}},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.setGround(0.1f);
        rig.tool->piece = kBench;
        rig.tool->gridSnap = c.grid;
        rig.tool->gridStep = c.step;
        rig.click(c.x, c.z);
        // Each case gets a fresh Rig, so the store holds exactly one object.
        ASSERT_EQ(rig.store.liveCount, 1u);
        const PlacedObject& o = rig.store.objects[0];
        EXPECT_NEAR(o.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(o.y, c.expected.y, 1e-3f);
        EXPECT_NEAR(o.z, c.expected.z, 1e-3f);
        EXPECT_EQ(o.piece, kBench);
    }
}

TEST(BuildToolTest, PlacementCarriesRotationColourTiltAndHeightAndIsUndoable) {
    Rig rig;
    rig.tool->piece = kLamp;
    rig.tool->colour = 6;
    rig.tool->yaw = 0.5f;
    rig.tool->tiltZ = 15.0f * kDegree;
    // A height offset of 3 m on flat ground at 0 puts the lamp at y 3.
    rig.tool->heightOffset = 3.0f;
    rig.click(40.0f, 40.0f);
    ASSERT_EQ(rig.store.objects.size(), 1u);
    const PlacedObject placed = rig.store.objects[0];
    EXPECT_EQ(placed.colour, 6);
    EXPECT_FLOAT_EQ(placed.yaw, 0.5f);
    EXPECT_FLOAT_EQ(placed.tiltZ, 15.0f * kDegree);
    EXPECT_NEAR(placed.y, 3.0f, 1e-4f);
    // The undo label names the piece as it is named in the catalog.
    EXPECT_EQ(rig.history.undoLabel(), "Colocar Farola");

    const uint64_t revision = rig.store.revision;
    rig.history.undo(rig.terrain);
    EXPECT_EQ(rig.store.liveCount, 0u);
    // Undo removes the lamp and raises the store's revision.
    EXPECT_GT(rig.store.revision, revision);
    rig.history.redo(rig.terrain);
    ASSERT_NE(rig.store.find(0), nullptr);
    EXPECT_EQ(rig.store.find(0)->colour, 6);
    // Redo brings the lamp back at index 0 with its colour and its position.
    EXPECT_FLOAT_EQ(rig.store.find(0)->x, placed.x);
}

TEST(BuildToolTest, ShortDragPlacesOnePieceAtThePressPointLongDragPlacesARow) {
    Rig rig;
    rig.tool->piece = kBench;
    rig.tool->gridSnap = false;
    // A drag of 0.9 m counts as a single placement at the press point, not at the release point.
    rig.drag(10.0f, 10.0f, 10.9f, 10.0f);
    ASSERT_EQ(rig.store.liveCount, 1u);
    EXPECT_NEAR(rig.store.objects[0].x, 10.0f, 1e-3f);

    // While dragging, the preview shows the row.
    rig.aim(10.0f, 20.0f);
    rig.frame(true);
    rig.aim(30.0f, 20.0f);
    rig.frame(true);
    const buildings::PieceInfo& bench = rig.info(kBench);
    // The row spacing is the bench's width along x (twice its larger half-extent) plus the row
    // gap.
    const float spacing = 2.0f * std::max(bench.boundsMax.x, -bench.boundsMin.x) + rig.tool->rowGap;
    // A piece goes at every spacing step from 0 to 20 m, both ends included: floor(20 / spacing) +
    // 1.
    const size_t count = size_t(std::floor(20.0f / spacing)) + 1;
    EXPECT_EQ(rig.tool->preview.size(), count);
    rig.frame(false);
    // Releasing places the whole row in addition to the single bench from before.
    ASSERT_EQ(rig.store.liveCount, 1u + count);
    // Index 0 is the earlier bench, so the gaps are checked from index 1 onwards; the row runs
    // along +x, hence yaw 0.
    for (size_t i = 1; i + 1 < rig.store.objects.size(); ++i) {
        EXPECT_NEAR(rig.store.objects[i + 1].x - rig.store.objects[i].x, spacing, 1e-3f);
        EXPECT_NEAR(rig.store.objects[i].yaw, 0.0f, 1e-6f);
    }
    EXPECT_EQ(rig.history.undoLabel(), "Hilera de " + std::to_string(count) + " Banco");
    // A single undo removes the whole row.
    rig.history.undo(rig.terrain);
    EXPECT_EQ(rig.store.liveCount, 1u);
}

TEST(BuildToolTest, RowsKeepTheirLimitsAndOffTerrainPiecesKeepTheStartHeight) {
    Rig rig;
    // A piece almost without extent and no gap: the spacing floor applies.
    rig.buildingRenderer->catalog[kBench].boundsMin = glm::vec3(-0.01f);
    rig.buildingRenderer->catalog[kBench].boundsMax = glm::vec3(0.01f);
    rig.tool->piece = kBench;
    rig.tool->rowGap = 0.0f;
    // The row stops at kMaxRowPieces along the 119 m run.
    EXPECT_EQ(rig.tool->placeRow({1.0f, 0.0f, 1.0f}, {120.0f, 0.0f, 1.0f}), BuildTool::kMaxRowPieces);
    // The near-zero bench with a gap of 0 would give a spacing of 0.02; the spacing is raised to
    // kMinRowSpacing instead.
    EXPECT_NEAR(rig.store.objects[1].x - rig.store.objects[0].x, BuildTool::kMinRowSpacing, 1e-4f);

    const uint64_t steps = rig.history.undoCount();
    // A 5 mm drag places nothing and records no undo step.
    EXPECT_EQ(rig.tool->placeRow({5.0f, 0.0f, 5.0f}, {5.005f, 0.0f, 5.0f}), 0u);
    EXPECT_EQ(rig.history.undoCount(), steps);

    // A second Rig gives the edge case a clean store.
    Rig edge;
    edge.setGround(0.1f);
    edge.tool->piece = kBench;
    edge.tool->heightOffset = 3.0f;
    // Running from x 120 to 140, the row crosses the park's edge at 128, so some pieces lie off
    // the terrain; the start point already sits at y 5.
    ASSERT_GT(edge.tool->placeRow({120.0f, 5.0f, 60.0f}, {140.0f, 5.0f, 60.0f}), 2u);
    bool sawOff = false;
    for (const PlacedObject& o : edge.store.objects) {
        if (edge.terrain.contains(o.x, o.z)) {
            EXPECT_NEAR(o.y, 3.0f, 1e-4f); // ground rounded to 0, plus the offset
        } else {
            EXPECT_NEAR(o.y, 5.0f, 1e-4f); // the start's height, offset not added twice
            sawOff = true;
        }
    }
    EXPECT_TRUE(sawOff);
}

TEST(BuildToolTest, StacksOnTopFacesButNotOnStairs) {
    Rig rig;
    // placeObject adds pieces directly, without going through the mouse input.
    rig.tool->placeObject(rig.object(kFloor, 20.0f, 0.0f, 20.0f));
    rig.tool->placeObject(rig.object(buildings::kStairsPiece, 60.0f, 0.0f, 60.0f));
    rig.tool->piece = kBench;

    rig.aim(20.3f, 20.3f);
    rig.frame(false);
    ASSERT_EQ(rig.tool->preview.size(), 1u);
    // Aimed over the floor, the bench sits on the floor's top face, and its x still snaps to 20.
    EXPECT_NEAR(rig.tool->preview[0].object.y, rig.info(kFloor).boundsMax.y, 1e-3f);
    EXPECT_NEAR(rig.tool->preview[0].object.x, 20.0f, 1e-3f);

    // The stairs are tall enough that any stacking on them would show in y.
    ASSERT_GT(rig.info(buildings::kStairsPiece).boundsMax.y, 0.5f);
    rig.aim(60.1f, 60.1f);
    rig.frame(false);
    ASSERT_EQ(rig.tool->preview.size(), 1u);
    // Over the stairs the bench stays on the ground.
    EXPECT_NEAR(rig.tool->preview[0].object.y, 0.0f, 1e-3f);
}

TEST(BuildToolTest, WallSnappingMovesUprightWallsOnlyAndRoofsSitOnWalls) {
    Rig rig;
    rig.tool->placeObject(rig.object(kWall, 30.0f, 0.0f, 30.0f));
    rig.tool->piece = kWall;
    rig.tool->gridStep = 0.25f;
    const glm::vec3 cursor(30.0f + rig.info(kWall).boundsMax.x + 1.1f, 0.0f, 30.3f);
    const std::optional<buildings::WallSnap> snap =
        buildings::snapToWall(rig.store, rig.buildingRenderer->catalog, kWall, 0.0f, cursor);
    ASSERT_TRUE(snap);
    const glm::vec3 rounded(std::round(cursor.x * 4.0f) / 4.0f, 0.0f, std::round(cursor.z * 4.0f) / 4.0f);
    // The snap must differ from plain grid rounding by more than 0.1 m; otherwise the preview
    // check below could pass through rounding alone.
    ASSERT_GT(glm::length(snap->position - rounded), 0.1f);

    rig.aim(cursor.x, cursor.z);
    rig.frame(false);
    EXPECT_NEAR(rig.tool->preview[0].object.x, snap->position.x, 1e-3f);
    EXPECT_NEAR(rig.tool->preview[0].object.z, snap->position.z, 1e-3f);

    // A wall tilted 30 degrees is no longer upright, so snapping is skipped and the preview falls
    // back to grid rounding.
    rig.tool->tiltX = 30.0f * kDegree;
    rig.frame(false);
    EXPECT_NEAR(rig.tool->preview[0].object.x, rounded.x, 1e-3f);
    EXPECT_NEAR(rig.tool->preview[0].object.z, rounded.z, 1e-3f);

    // A roof beside the wall takes the wall's top, unless switched off.
    rig.tool->tiltX = 0.0f;
    rig.tool->piece = kRoof;
    // The roof is aimed 1.5 m from the wall's centre, close enough to rest on the wall's top.
    rig.aim(30.0f, 31.5f);
    rig.frame(false);
    EXPECT_NEAR(rig.tool->preview[0].object.y, rig.info(kWall).boundsMax.y, 1e-3f);
    rig.tool->roofsOnWalls = false;
    rig.frame(false);
    EXPECT_NEAR(rig.tool->preview[0].object.y, 0.0f, 1e-3f);
}

TEST(BuildToolTest, LockedPiecesShowInvalidAndCannotBePlaced) {
    Rig rig;
    // Any non-empty hint locks a piece; here only the bench is locked.
    rig.tool->lockedPieceHint = [](PieceId id) { return id == kBench ? std::string("Investiga") : std::string(); };
    rig.tool->piece = kBench;
    rig.aim(10.0f, 10.0f);
    rig.frame(false);
    ASSERT_EQ(rig.tool->preview.size(), 1u);
    // valid 0 marks the locked preview as not placeable.
    EXPECT_EQ(rig.tool->preview[0].valid, 0);
    rig.click(10.0f, 10.0f);
    EXPECT_EQ(rig.store.liveCount, 0u);
    // The refused click leaves no undo step behind.
    EXPECT_FALSE(rig.history.canUndo());

    rig.tool->piece = kLamp;
    rig.click(10.0f, 10.0f);
    EXPECT_EQ(rig.store.liveCount, 1u);
}

TEST(BuildToolTest, AltClickPicksAPieceUpAndRightClickDeletesIt) {
    Rig rig;
    PlacedObject bench = rig.object(kBench, 50.0f, 0.0f, 50.0f);
    bench.colour = 4;
    bench.yaw = 0.5f;
    bench.tiltX = 0.2f;
    const uint32_t index = rig.tool->placeObject(bench);
    rig.tool->piece = kLamp;

    rig.aim(50.0f, 50.0f);
    // Holding Alt during the press turns the click into a pick-up.
    rig.held = {keys::LAlt};
    rig.frame(true);
    rig.held.clear();
    rig.frame(false);
    EXPECT_EQ(rig.store.find(index), nullptr);
    EXPECT_EQ(rig.store.objects.size(), 1u); // the release placed nothing
    // Picking up copies the piece's kind, colour, yaw and tilt into the tool.
    EXPECT_EQ(rig.tool->piece, kBench);
    EXPECT_EQ(rig.tool->colour, 4);
    EXPECT_FLOAT_EQ(rig.tool->yaw, 0.5f);
    EXPECT_FLOAT_EQ(rig.tool->tiltX, 0.2f);
    // The pick-up is recorded as a deletion of the bench.
    EXPECT_EQ(rig.history.undoLabel(), "Borrar Banco");
    rig.history.undo(rig.terrain);
    // Undo restores the bench at its old index.
    ASSERT_NE(rig.store.find(index), nullptr);

    // Holding the right button highlights; the completed click deletes.
    rig.frame(false, true);
    // hoveredObject holds the index under the pointer while the right button is down.
    EXPECT_EQ(rig.tool->hoveredObject, int32_t(index));
    rig.frame(false, false, true);
    EXPECT_EQ(rig.store.find(index), nullptr);
    // Deleting clears the highlight.
    EXPECT_EQ(rig.tool->hoveredObject, -1);
    rig.history.undo(rig.terrain);
    ASSERT_NE(rig.store.find(index), nullptr);
    EXPECT_EQ(rig.store.find(index)->colour, 4);
    // The restored bench reuses its slot, so the store still has a single slot.
    EXPECT_EQ(rig.store.objects.size(), 1u);

    // An unknown index such as 7, or an index already removed, returns false.
    EXPECT_FALSE(rig.tool->removeObject(7));
    rig.tool->removeObject(index);
    EXPECT_FALSE(rig.tool->removeObject(index));
}

TEST(BuildToolTest, DragsEndWithoutPlacementOnEscapeOverTheUiOrOverNothing) {
    Rig rig;
    rig.tool->piece = kBench;
    rig.aim(10.0f, 10.0f);
    rig.frame(true);
    // dragStart holds the press point while the left button is down.
    ASSERT_TRUE(rig.tool->dragStart);
    // Escape cancels the drag and reports that it used the key; a second Escape finds nothing to
    // cancel.
    EXPECT_TRUE(rig.tool->onEscape());
    EXPECT_FALSE(rig.tool->onEscape());
    rig.frame(false);

    rig.frame(true);
    // Releasing while the UI has the mouse ends the drag without placing anything.
    rig.frame(false, false, false, true);
    EXPECT_FALSE(rig.tool->dragStart);

    rig.frame(true);
    rig.aim(400.0f, 400.0f); // beyond the park: the ray meets nothing
    // A release over nothing also ends the drag.
    rig.frame(false);
    EXPECT_FALSE(rig.tool->dragStart);
    rig.aim(10.0f, 10.0f);
    // A released frame back over the ground still places nothing, because the drag has already
    // ended.
    rig.frame(false);
    EXPECT_EQ(rig.store.objects.size(), 0u);

    // Deactivating clears both the preview and the hover index.
    rig.tool->onDeactivate();
    EXPECT_TRUE(rig.tool->preview.empty());
    EXPECT_EQ(rig.tool->hoveredObject, -1);
}

TEST(BuildToolTest, KeysTurnTiltRaiseAndToggleTheGrid) {
    Rig rig;
    rig.aim(10.0f, 10.0f);
    rig.press(keys::letter('R'));
    // R turns the piece a quarter turn.
    EXPECT_NEAR(rig.tool->yaw, 90.0f * kDegree, 1e-5f);
    rig.held = {keys::LShift};
    // Shift reverses the step: Shift+R turns back to 0, and Shift+Y tilts Z by -15 degrees.
    rig.press(keys::letter('R'));
    rig.press(keys::letter('Y'));
    rig.held.clear();
    EXPECT_NEAR(rig.tool->yaw, 0.0f, 1e-5f);
    EXPECT_NEAR(rig.tool->tiltZ, -15.0f * kDegree, 1e-5f);
    // T adds 15 degrees per press; 13 presses make 195 degrees, which wraps to -165.
    for (int i = 0; i < 13; ++i) rig.press(keys::letter('T'));
    EXPECT_NEAR(rig.tool->tiltX, -165.0f * kDegree, 1e-4f); // 195 degrees wrapped
    // U clears both tilts.
    rig.press(keys::letter('U'));
    EXPECT_EQ(rig.tool->tiltX, 0.0f);
    EXPECT_EQ(rig.tool->tiltZ, 0.0f);

    rig.press(keys::PageUp);
    rig.press(keys::PageUp);
    // Each Page Up raises the offset by 3 m.
    EXPECT_FLOAT_EQ(rig.tool->heightOffset, 6.0f);
    rig.press(keys::PageDown);
    rig.press(keys::PageDown);
    rig.press(keys::PageDown);
    // Page Down stops at 0, so the third press does not make the offset negative.
    EXPECT_FLOAT_EQ(rig.tool->heightOffset, 0.0f);
    rig.press(keys::PageUp);
    rig.press(keys::Home);
    // Home resets the offset to 0 after the Page Up just before it.
    EXPECT_FLOAT_EQ(rig.tool->heightOffset, 0.0f);
    rig.press(keys::letter('G'));
    // G turns grid snap off from its default state, which is on.
    EXPECT_FALSE(rig.tool->gridSnap);

    rig.held = {keys::LCtrl};
    rig.wheel = 2.0f;
    rig.frame(false);
    // Ctrl with the wheel turns 15 degrees per notch, so 2 notches give 30.
    EXPECT_NEAR(rig.tool->yaw, 30.0f * kDegree, 1e-5f);
    // The tool claims the wheel while Ctrl is still held.
    EXPECT_TRUE(rig.tool->capturesWheel(rig.input));
}

TEST(BuildToolTest, PanelDrawsLockedAndModelPiecesWithBalancedStacks) {
    Rig rig;
    buildings::PieceInfo model;
    // The new model piece takes the next index, at the end of the catalog.
    model.id = PieceId(rig.buildingRenderer->catalog.size());
    model.name = "Globo";
    model.category = buildings::kCategoryModel;
    model.modelFile = "globo.glb";
    rig.buildingRenderer->catalog.pieces.push_back(model);
    rig.tool->lockedPieceHint = [](PieceId id) { return id == kBench ? std::string("Investiga") : std::string(); };
    rig.tool->piece = kBench;
    rig.tool->tiltX = 0.3f;
    rig.tool->gridStep = 0.3f; // no listed step: the combo shows none
    test::ImGuiFrame ui;
    ui.frame([&] {
        for (uint8_t c = 0; c < 5; ++c) // every category open
            ImGui::GetStateStorage()->SetInt(ImGui::GetID(std::string(buildings::categoryName(c)).c_str()), 1);
        rig.tool->drawUi();
        // Begin/End and push/pop calls must pair up, even with locked and model entries drawn.
        EXPECT_TRUE(test::ImGuiFrame::stacksBalanced());
    });
}

} // namespace
} // namespace zlvr::game
