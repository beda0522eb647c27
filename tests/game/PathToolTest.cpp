// The path tool: scripted pieces and their refusals, snapping, splitting and
// crossing existing paths, deletion, undo and redo of the network and the
// levelled ground, and the mouse path through a camera looking straight down.
#include "game/PathTool.h"

#include "engine/render/CameraView.h"
#include "game/UndoHistory.h"
#include "paths/PathRenderer.h"
#include "support/RendererFixture.h"
#include "support/ImGuiFrame.h"
#include "terrain/TerrainRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace zlvr::game {
namespace {

// Viewport size in pixels. pixelOf converts with it and frame passes the same numbers to the tool
// through ToolContext, so the tool's pick goes back through the world point the test aimed at. The
// ratio also sets the projection's aspect.
constexpr float kViewWPathTool = 1600.0f, kViewHPathTool = 900.0f;

// Owns everything a PathTool is built from: a 129 × 129 sample grid, its renderer, the network,
// its renderer and an undo history. Members are built in declaration order, so fake exists before
// the renderers made in the constructor body. They are destroyed in reverse, so the tool goes
// before everything it was given.
struct PathToolRig {
    // The callback gives the height of each integer sample (x, z). By default the ground is flat
    // at 1, which is why many expectations below use y = 1.
    explicit PathToolRig(std::function<float(int32_t, int32_t)> ground = [](int32_t, int32_t) { return 1.0f; })
        : grid(129) {
        // Every sample is written before the terrain renderer is made from the grid.
        for (int32_t z = 0; z < 129; ++z)
            for (int32_t x = 0; x < 129; ++x) grid.setHeight(x, z, ground(x, z));
        test::ensureShaderFiles({"Terrain.vs.spv", "Terrain.ps.spv", "TerrainShadow.vs.spv"});
        terrainRenderer = std::make_unique<terrain::TerrainRenderer>(*fake.renderer, grid);
        pathRenderer = std::make_unique<paths::PathRenderer>(*fake.renderer, network);
        tool = std::make_unique<PathTool>(grid, *terrainRenderer, network, *pathRenderer, history);
        // The eye sits 200 above the grid centre and looks straight down, so each screen position
        // falls on one ground point.
        camera.eye = {64.0f, 200.0f, 64.0f};
        camera.target = {64.0f, 0.0f, 64.0f};
    }

    // An existing straight path of width 4 between two ground points.
    uint32_t path(float ax, float az, float bx, float bz) {
        // Both nodes take the ground height at their ends, so the path lies on the terrain. The
        // segment index is returned.
        const uint32_t a = network.addNode({ax, grid.heightAt(ax, az), az});
        const uint32_t b = network.addNode({bx, grid.heightAt(bx, bz), bz});
        return network.addSegment(a, b, 4.0f, paths::PathStone);
    }

    // Projects the ground point under (x, z), divides by w and maps normalised coordinates to
    // pixels with y flipped, because pixel rows grow downwards. Example: the grid centre (64, 64)
    // is on the view axis, so it gives NDC (0, 0) and pixel (800, 450).
    glm::vec2 pixelOf(float x, float z) const {
        const glm::vec4 clip = camera.projectionMatrix(kViewWPathTool / kViewHPathTool) * camera.viewMatrix() *
                               glm::vec4(x, grid.heightAt(x, z), z, 1.0f);
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        return {(ndc.x * 0.5f + 0.5f) * kViewWPathTool, (0.5f - ndc.y * 0.5f) * kViewHPathTool};
    }

    // One frame with the mouse over (x, z); `held` keys stay down for it.
    void frame(float x, float z, bool leftPress = false, bool rightClick = false,
               std::initializer_list<Key> held = {}, float wheel = 0.0f, bool rightDown = false) {
        input.mousePos = pixelOf(x, z);
        // Button 0 is the left button and button 2 the right one. A right click is reported
        // separately through ctx.rightClick, while rightDown means the button is held.
        input.mouseButtons[0] = leftPress ? 1 : 0;
        input.mouseButtons[2] = rightDown ? 1 : 0;
        input.wheel = wheel;
        for (Key k : held) input.keys[k] = 1;
        ToolContext ctx;
        ctx.input = &input;
        ctx.camera = &camera;
        ctx.viewportWidth = kViewWPathTool;
        ctx.viewportHeight = kViewHPathTool;
        ctx.rightClick = rightClick;
        tool->updateInput(ctx);
        // beginFrame runs once with the frame's state and once after everything is released, so
        // the remembered previous state also ends empty. Each call to frame therefore starts with
        // nothing held, and a press in it counts as new; repeated clicks and PageUp presses rely
        // on this.
        input.beginFrame();
        input.mouseButtons[0] = 0;
        input.mouseButtons[2] = 0;
        for (Key k : held) input.keys[k] = 0;
        input.beginFrame();
    }
    // A left press with no right click, optionally with keys such as Ctrl held.
    void click(float x, float z, std::initializer_list<Key> held = {}) { frame(x, z, true, false, held); }

    // Clears the fake renderer's recorded draws first, so the returned list holds only what this
    // drawOverlay drew.
    const std::vector<render::SingleDraw>& overlay() {
        fake.renderer->singleDraws.clear();
        tool->drawOverlay(*fake.renderer);
        return fake.renderer->singleDraws;
    }

    // Counts the segments meeting at the node within 0.05 of p, or gives 0 when nearestNode
    // reports kNoIndex.
    size_t segmentsAt(glm::vec3 p) const {
        const uint32_t n = network.nearestNode(p, 0.05f);
        return n == paths::kNoIndex ? 0 : network.segmentsAtNode(n).size();
    }

    test::RendererOnFake fake;
    terrain::TerrainGrid grid;
    paths::PathNetwork network;
    // 64-cell terrain chunks and at most 100 steps, as in the undo history tests.
    UndoHistory history{64, 100};
    std::unique_ptr<terrain::TerrainRenderer> terrainRenderer;
    std::unique_ptr<paths::PathRenderer> pathRenderer;
    std::unique_ptr<PathTool> tool;
    render::CameraView camera;
    InputState input;
};

// Compares slot by slot, dead slots included, so undo and redo must restore the exact node and
// segment layout. The size checks are ASSERTs so the loops never index past the shorter array.
// Widths and path types are not compared.
void expectSameNetwork(const paths::PathNetwork& a, const paths::PathNetwork& b) {
    ASSERT_EQ(a.nodes.size(), b.nodes.size());
    ASSERT_EQ(a.segments.size(), b.segments.size());
    for (size_t i = 0; i < a.nodes.size(); ++i) {
        EXPECT_EQ(a.nodes[i].position, b.nodes[i].position) << "node " << i;
        EXPECT_EQ(a.nodes[i].alive, b.nodes[i].alive) << "node " << i;
    }
    for (size_t i = 0; i < a.segments.size(); ++i) {
        EXPECT_EQ(a.segments[i].nodeA, b.segments[i].nodeA) << "segment " << i;
        EXPECT_EQ(a.segments[i].nodeB, b.segments[i].nodeB) << "segment " << i;
        EXPECT_EQ(a.segments[i].alive, b.segments[i].alive) << "segment " << i;
    }
}

// [Scripted pieces] -----------------------------------------------------------

TEST(PathTool, StretchesShorterThanOneAndAHalfMetresOrSteeperThanLimitAreRefused) {
    struct Case {
        float slope;  // of the ground along x
        float length; // of the piece along x
        bool placed;
    };
    // Ground height is slope × x, so the slope is the rise per metre along the piece. The pairs
    // bracket both limits: on flat ground 1.4 m is refused and 1.5 m placed, and a 10 m piece
    // rising 3.5 m is placed while one rising 3.6 m is refused.
    const Case cases[] = {
        {0.0f, 1.4f, false}, {0.0f, 1.5f, true}, {0.35f, 10.0f, true}, {0.36f, 10.0f, false},
    };
    for (const Case& c : cases) {
        // A fresh rig for each case, so network, history and ground revision start over.
        PathToolRig rig([&](int32_t x, int32_t) { return c.slope * float(x); });
        const uint64_t groundRevision = rig.grid.revision;
        // The y values passed in are 0; the grid-snap test checks that nodes take the ground
        // height.
        const bool placed = rig.tool->placeStraight({10.0f, 0, 40.0f}, {10.0f + c.length, 0, 40.0f});
        EXPECT_EQ(placed, c.placed) << "slope " << c.slope << " length " << c.length;
        EXPECT_EQ(rig.network.liveSegmentCount(), c.placed ? 1u : 0u);
        EXPECT_EQ(rig.history.canUndo(), c.placed);
        if (placed) EXPECT_EQ(rig.history.undoLabel(), "Camino");
        else EXPECT_EQ(rig.grid.revision, groundRevision) << "a refusal levels nothing";
    }
}

TEST(PathTool, PieceEndsOnAnExistingNodeAndDrawingGoesOnFromItsEnd) {
    PathToolRig rig;
    // Node 0 at (10, 10), node 1 at (30, 10).
    rig.path(10, 10, 30, 10);
    // Within 0.6 x width of the node at (30, 10): joins it instead of adding one.
    ASSERT_TRUE(rig.tool->placeStraight({30.0f, 0, 30.0f}, {31.5f, 0, 11.5f}));
    // The end (31.5, 11.5) is √(1.5² + 1.5²) ≈ 2.12 m from node 1, under 0.6 × 4 = 2.4, so it
    // becomes node 1. Only the start (30, 30) is new, giving three nodes and two segments at node
    // 1.
    EXPECT_EQ(rig.network.liveNodeCount(), 3u);
    EXPECT_EQ(rig.segmentsAt({30, 0, 10}), 2u);
    ASSERT_TRUE(rig.tool->strokeStart);
    // The next piece starts at the joined node's exact position, not where the piece was aimed.
    EXPECT_EQ(rig.tool->strokeStart->node, 1);
    EXPECT_EQ(rig.tool->strokeStart->position, rig.network.nodes[1].position);
    // A second piece from that node back onto itself is refused.
    EXPECT_FALSE(rig.tool->placeStraight({30.5f, 0, 10.5f}, {29.5f, 0, 9.5f}));
}

TEST(PathTool, EndOnASegmentsSideSplitsItThere) {
    PathToolRig rig;
    const uint32_t old = rig.path(10, 20, 40, 20);
    // 1.5 m off the centre line of a 4 m path: on its side.
    ASSERT_TRUE(rig.tool->placeStraight({25.0f, 0, 35.0f}, {25.0f, 0, 21.5f}));
    // The segment under the end is replaced by two halves meeting at (25, 20): with the new piece,
    // three live segments.
    EXPECT_FALSE(rig.network.segments[old].alive);
    EXPECT_EQ(rig.network.liveSegmentCount(), 3u);
    EXPECT_EQ(rig.segmentsAt({25, 0, 20}), 3u) << "the new piece ends at the split node";
    ASSERT_TRUE(rig.tool->strokeStart);
    // The stroke continues from the split node on the old centre line, not from the aimed z =
    // 21.5.
    EXPECT_EQ(rig.tool->strokeStart->position.z, 20.0f);
}

TEST(PathTool, PieceAcrossTwoPathsJoinsBothAtNewNodes) {
    PathToolRig rig;
    // Two parallel paths at z = 20 and z = 30; the piece along x = 25 crosses both.
    rig.path(5, 20, 60, 20);
    rig.path(5, 30, 60, 30);
    ASSERT_TRUE(rig.tool->placeStraight({25.0f, 0, 10.0f}, {25.0f, 0, 40.0f}));
    // Each old path becomes two halves, and the piece is cut into 10–20, 20–30 and 30–40. The
    // eight nodes are the four old ends, two crossings and the piece's two ends. Each crossing
    // joins two halves and two pieces.
    EXPECT_EQ(rig.network.liveSegmentCount(), 7u) << "two halves each and three new pieces";
    EXPECT_EQ(rig.network.liveNodeCount(), 8u);
    EXPECT_EQ(rig.segmentsAt({25, 0, 20}), 4u);
    EXPECT_EQ(rig.segmentsAt({25, 0, 30}), 4u);
    EXPECT_EQ(rig.segmentsAt({25, 0, 40}), 1u);
}

TEST(PathTool, PiecesStartingAndEndingOnOneSegmentSplitItTwice) {
    // The first split kills the segment the far end lay on; the end must find
    // the half it now lies on instead of floating free.
    PathToolRig rig;
    rig.path(10, 20, 60, 20);
    // Start and end are 1 m off the same centre line, so each splits it, leaving 10–20, 20–40 and
    // 40–60. Each split node holds two of these plus one curve end. The other 12 segments are the
    // curve's stretches.
    ASSERT_TRUE(rig.tool->placeCurve({20.0f, 0, 21.0f}, {30.0f, 0, 40.0f}, {40.0f, 0, 21.0f}));
    EXPECT_EQ(rig.segmentsAt({20, 0, 20}), 3u);
    EXPECT_EQ(rig.segmentsAt({40, 0, 20}), 3u);
    EXPECT_EQ(rig.network.liveSegmentCount(), 3u + 12u);
}

TEST(PathTool, GridAndRideAccessPointsPlaceFreeEnds) {
    // Ground rises 0.1 per metre along x. With levelling off, node heights come straight from that
    // ramp.
    PathToolRig rig([](int32_t x, int32_t) { return 0.1f * float(x); });
    rig.tool->levelTerrain = false;
    rig.tool->gridSnap = true;
    ASSERT_TRUE(rig.tool->placeStraight({10.3f, 0, 20.7f}, {15.6f, 0, 20.2f}));
    // Grid snap rounds each end to whole metres: (10.3, 20.7) becomes (10, 21) at height 0.1 × 10
    // = 1.0, and (15.6, 20.2) becomes (16, 20) at 1.6.
    EXPECT_EQ(rig.network.nodes[0].position, glm::vec3(10.0f, 1.0f, 21.0f));
    EXPECT_EQ(rig.network.nodes[1].position, glm::vec3(16.0f, 1.6f, 20.0f));

    rig.tool->gridSnap = false;
    // The first entrance's y of 99 is not used. The end (52, 61.9) is ≈ 2.76 m from (50, 60) and
    // snaps there at ground height 5.0; 3.1 m from the second entrance does not snap.
    rig.tool->accessPoints = [] { return std::vector<glm::vec3>{{50.0f, 99.0f, 60.0f}, {80.0f, 0.0f, 60.0f}}; };
    ASSERT_TRUE(rig.tool->placeStraight({50.0f, 0, 40.0f}, {52.0f, 0, 61.9f}));
    EXPECT_EQ(rig.network.nodes.back().position, glm::vec3(50.0f, 5.0f, 60.0f)) << "on the ground at the entrance";
    ASSERT_TRUE(rig.tool->placeStraight({70.0f, 0, 40.0f}, {83.1f, 0, 60.0f}));
    EXPECT_EQ(rig.network.nodes.back().position.x, 83.1f) << "3.1 m away does not snap";
}

TEST(PathTool, CurvePassesThroughTheBendAndTooShortCurvesAreRefused) {
    PathToolRig rig;
    // A half-metre bend over 2 m is refused and leaves no step.
    EXPECT_FALSE(rig.tool->placeCurve({10.0f, 0, 10.0f}, {11.0f, 0, 10.5f}, {12.0f, 0, 10.0f}));
    EXPECT_FALSE(rig.history.canUndo());

    ASSERT_TRUE(rig.tool->placeCurve({10.0f, 0, 10.0f}, {20.0f, 0, 20.0f}, {30.0f, 0, 10.0f}));
    EXPECT_EQ(rig.history.undoLabel(), "Camino curvo");
    // 28.3 m around the bend: eight stretches, nine nodes.
    EXPECT_EQ(rig.network.liveSegmentCount(), 8u);
    EXPECT_EQ(rig.network.liveNodeCount(), 9u);
    // Nine nodes added along the curve on an empty network put the middle one at index 4. The test
    // expects it on the bend point within 1e-4.
    const glm::vec3 middle = rig.network.nodes[4].position;
    EXPECT_NEAR(middle.x, 20.0f, 1e-4f);
    EXPECT_NEAR(middle.z, 20.0f, 1e-4f);
    EXPECT_NEAR(middle.y, 1.0f, 0.05f) << "follows the ground";
}

TEST(PathTool, LevellingFlattensTheGroundUnderThePieceAndCanBeSwitchedOff) {
    // Heights between 1.6 and 2.4 that change from sample to sample, so levelling has something to
    // alter.
    const auto bumpy = [](int32_t x, int32_t z) { return 2.0f + 0.4f * std::sin(float(x + 3 * z)); };
    PathToolRig off(bumpy);
    off.tool->levelTerrain = false;
    const uint64_t revision = off.grid.revision;
    ASSERT_TRUE(off.tool->placeStraight({20.0f, 0, 30.0f}, {40.0f, 0, 30.0f}));
    // With levelling off, no sample is written and the revision stays.
    EXPECT_EQ(off.grid.revision, revision);

    PathToolRig on(bumpy);
    ASSERT_TRUE(on.tool->placeStraight({20.0f, 0, 30.0f}, {40.0f, 0, 30.0f}));
    // Levelling marks chunks dirty so the renderer uploads them again.
    EXPECT_FALSE(on.terrainRenderer->dirty.empty());
    const glm::vec3 a = on.network.nodes[0].position, b = on.network.nodes[1].position;
    // Only samples at least 2 m inside the ends are checked. The expected height is the straight
    // line between the node heights less 0.02; at x = 30 that is (a.y + b.y) / 2 − 0.02.
    for (float x = 22.0f; x <= 38.0f; x += 1.0f) {
        const float line = a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
        EXPECT_NEAR(on.grid.heightAt(x, 30.0f), line - 0.02f, 1e-3f) << x;
    }
}

// [Deletion and undo] ---------------------------------------------------------

TEST(PathTool, DeletionRemovesTheSegmentAndItsBareEnds) {
    PathToolRig rig;
    // The second segment joins node 1 at (30, 10) to the node at (30, 30).
    rig.path(10, 10, 30, 10);
    const uint32_t far = rig.network.addNode({30.0f, 1.0f, 30.0f});
    rig.network.addSegment(1, far, 4.0f, paths::PathStone); // shares the node at (30, 10)
    // (20, 15) is 5 m from the centre line of a 4 m path, so nothing is hit and no step is
    // recorded. (20, 11) is 1 m off and hits segment 0.
    EXPECT_FALSE(rig.tool->deleteSegmentAt({20.0f, 1.0f, 15.0f}));
    EXPECT_FALSE(rig.history.canUndo());
    ASSERT_TRUE(rig.tool->deleteSegmentAt({20.0f, 1.0f, 11.0f}));
    EXPECT_EQ(rig.history.undoLabel(), "Borrar camino");
    EXPECT_EQ(rig.network.liveSegmentCount(), 1u);
    // Node 0 lost its only segment, so it dies with it.
    EXPECT_FALSE(rig.network.nodes[0].alive);
    EXPECT_TRUE(rig.network.nodes[1].alive) << "(30, 10) still has a segment";
}

TEST(PathTool, UndoAndRedoGiveBackNetworkAndLevelledGround) {
    // Wavy ground, so levelling under the new piece changes samples.
    PathToolRig rig([](int32_t x, int32_t z) { return 2.0f + 0.3f * std::cos(float(2 * x + z)); });
    rig.path(5, 20, 60, 20);
    // If the placement levelled nothing, the ground checks below would prove nothing; the
    // ASSERT_NE guards against that.
    const paths::PathNetwork before = rig.network;
    const std::vector<float> groundBefore = rig.grid.heights;

    ASSERT_TRUE(rig.tool->placeStraight({25.0f, 0, 10.0f}, {25.0f, 0, 40.0f}));
    const paths::PathNetwork after = rig.network;
    const std::vector<float> groundAfter = rig.grid.heights;
    ASSERT_NE(groundAfter, groundBefore);

    rig.history.undo(rig.grid);
    expectSameNetwork(rig.network, before);
    // The revision must rise past the edited network's, not return to the old value, so consumers
    // comparing revisions see a change.
    EXPECT_GT(rig.network.revision, after.revision) << "consumers must rebuild";
    EXPECT_EQ(rig.grid.heights, groundBefore);

    rig.history.redo(rig.grid);
    expectSameNetwork(rig.network, after);
    EXPECT_EQ(rig.grid.heights, groundAfter);

    // (25, 35) is on the piece's last stretch, 30–40. Undoing the deletion must give back the
    // network exactly as it was after placement.
    ASSERT_TRUE(rig.tool->deleteSegmentAt({25.0f, 1.0f, 35.0f}));
    rig.history.undo(rig.grid);
    expectSameNetwork(rig.network, after);
}

// [Mouse] ---------------------------------------------------------------------

TEST(PathTool, ClicksStartDrawAndEndAPath) {
    PathToolRig rig;
    rig.tool->gridSnap = true; // whole metres make the picked points exact
    // Snaps to (20, 30) and only sets the stroke start.
    rig.click(20.2f, 30.1f);
    ASSERT_TRUE(rig.tool->strokeStart);
    EXPECT_EQ(rig.network.liveNodeCount(), 0u) << "the first click stores nothing";

    // Snaps to (21, 30), 1 m from the start.
    rig.frame(21.1f, 30.0f); // 1 m away: too short
    EXPECT_FALSE(rig.tool->previewValid);
    rig.click(21.1f, 30.0f);
    EXPECT_EQ(rig.network.liveSegmentCount(), 0u);

    // Each placed piece moves the stroke start to its end, so the next click goes on from (30,
    // 30).
    rig.click(30.0f, 30.0f);
    EXPECT_EQ(rig.network.liveSegmentCount(), 1u);
    rig.click(30.0f, 40.0f);
    EXPECT_EQ(rig.network.liveSegmentCount(), 2u);
    EXPECT_EQ(rig.segmentsAt({30, 0, 30}), 2u) << "the drawing went on from the end node";

    rig.frame(30.0f, 50.0f, false, true); // right click ends the drawing
    EXPECT_FALSE(rig.tool->strokeStart);
    EXPECT_EQ(rig.network.liveSegmentCount(), 2u);

    // Held right button marks the segment; a right click with no drawing deletes it.
    rig.frame(25.0f, 30.5f, false, false, {}, 0.0f, true);
    // (25, 30.5) is 0.5 m off the first piece, which runs from (20, 30) to (30, 30).
    ASSERT_TRUE(rig.tool->hoveredSegment);
    const auto& marker = rig.overlay();
    ASSERT_EQ(marker.size(), 1u);
    EXPECT_EQ(marker[0].material.colour, glm::vec4(1.0f, 0.35f, 0.30f, 1.0f));
    EXPECT_FLOAT_EQ(rig.pathRenderer->previewWidth, 4.2f);
    // With no stroke open, the right click deletes the hovered piece as one step.
    rig.frame(25.0f, 30.5f, false, true);
    EXPECT_EQ(rig.network.liveSegmentCount(), 1u);
    EXPECT_EQ(rig.history.undoLabel(), "Borrar camino");
}

TEST(PathTool, CtrlBendsThePieceThroughTheMouse) {
    PathToolRig rig;
    rig.tool->gridSnap = true;
    rig.click(20.0f, 20.0f);
    rig.frame(40.0f, 20.0f);                          // end where Ctrl goes down
    // Ctrl going down pins the end at the cursor, (40, 20); after that the mouse places the bend.
    rig.frame(40.0f, 20.0f, false, false, {keys::LCtrl});
    ASSERT_TRUE(rig.tool->curveEnd);
    rig.frame(30.0f, 30.0f, false, false, {keys::LCtrl}); // the mouse moves the bend
    EXPECT_EQ(rig.tool->curveEnd->position.x, 40.0f);
    // The preview curve is sampled into more points than its two ends and drawn as one overlay
    // draw.
    ASSERT_GT(rig.tool->curvePoints.size(), 2u);
    EXPECT_TRUE(rig.tool->previewValid);
    EXPECT_EQ(rig.overlay().size(), 1u);
    // x = −60 is off the grid, so there is no ground point. The overlay must be empty rather than
    // showing the previous frame's curve, and the pinned end is kept.
    rig.frame(-60.0f, 30.0f, false, false, {keys::LCtrl}); // off the ground
    EXPECT_TRUE(rig.overlay().empty()) << "no curve left over from the last frame";
    EXPECT_TRUE(rig.tool->curveEnd) << "still bending";

    rig.frame(30.0f, 30.0f, false, false, {keys::LCtrl});
    // Clicking with Ctrl still held places the curve, clears the pinned end and its points, and
    // goes on from the curve's end at x = 40.
    rig.click(30.0f, 30.0f, {keys::LCtrl});
    EXPECT_EQ(rig.history.undoLabel(), "Camino curvo");
    EXPECT_FALSE(rig.tool->curveEnd);
    EXPECT_TRUE(rig.tool->curvePoints.empty());
    EXPECT_GT(rig.network.liveSegmentCount(), 2u);
    ASSERT_TRUE(rig.tool->strokeStart);
    EXPECT_EQ(rig.tool->strokeStart->position.x, 40.0f);

    // onEscape reports whether it had anything to cancel: the first call drops the stroke and the
    // second finds nothing.
    EXPECT_TRUE(rig.tool->onEscape());
    EXPECT_FALSE(rig.tool->strokeStart);
    EXPECT_FALSE(rig.tool->onEscape());
}

TEST(PathTool, KeysAndWheelSetHeightGridAndWidth) {
    PathToolRig rig;
    // Since frame releases its keys, these are two separate PageUp presses: plain adds 0.5 and
    // with Shift 0.1, making 0.6.
    rig.frame(20, 20, false, false, {keys::PageUp});
    rig.frame(20, 20, false, false, {keys::PageUp, keys::LShift});
    EXPECT_FLOAT_EQ(rig.tool->extraHeight, 0.6f);
    // Ground 1 plus 0.6.
    ASSERT_TRUE(rig.tool->cursor);
    EXPECT_NEAR(rig.tool->cursor->position.y, 1.6f, 1e-3f) << "free points are raised";
    rig.frame(20, 20, false, false, {keys::Home});
    EXPECT_EQ(rig.tool->extraHeight, 0.0f);
    rig.frame(20, 20, false, false, {keys::letter('G')});
    EXPECT_TRUE(rig.tool->gridSnap);

    // Only right Ctrl is down here, so either Ctrl key makes the tool take the wheel.
    EXPECT_TRUE(rig.tool->capturesWheel([] { InputState in; in.keys[keys::RCtrl] = 1; return in; }()));
    // Thirty notches with Ctrl end at a width of 10.
    rig.frame(20, 20, false, false, {keys::LCtrl}, 30.0f);
    EXPECT_EQ(rig.tool->width, 10.0f);
    rig.frame(20, 20, false, false, {}, -3.0f);
    EXPECT_EQ(rig.tool->width, 10.0f) << "the wheel without Ctrl belongs to the camera";
}

TEST(PathTool, RaisedWalkwayPassesOverPathsMoreThanTwoAndAHalfMetresBelow) {
    struct Case {
        int steps; // PageUp presses of 0.5 m
        bool joins;
    };
    // Ground and the lower path are at 1. Four 0.5 m steps put the walkway start at 3, 2 m above
    // the path; six put it at 4, 3 m above.
    for (const Case c : {Case{4, true}, Case{6, false}}) {
        PathToolRig rig;
        rig.tool->gridSnap = true;
        rig.tool->levelTerrain = false;
        // Levelling off keeps the ground at 1, and grid snap makes node positions exact.
        const uint32_t below = rig.path(5, 20, 60, 20);
        for (int i = 0; i < c.steps; ++i) rig.frame(25.0f, 10.0f, false, false, {keys::PageUp});
        rig.click(25.0f, 10.0f);
        rig.click(25.0f, 40.0f);
        // Nodes 0 and 1 belong to the lower path, so node 2 is the walkway's start.
        ASSERT_EQ(rig.network.nodes[2].position, glm::vec3(25.0f, 1.0f + 0.5f * float(c.steps), 10.0f));
        // A join splits the lower path: two halves plus two walkway pieces make 4. Passing over
        // leaves the lower path plus one piece, 2.
        EXPECT_EQ(!rig.network.segments[below].alive, c.joins) << c.steps;
        EXPECT_EQ(rig.network.liveSegmentCount(), c.joins ? 4u : 2u) << c.steps;
    }
}

TEST(PathTool, PanelFillsWithBalancedStacks) {
    PathToolRig rig;
    // A placed piece and a cursor give the panel something to show.
    rig.tool->placeStraight({10.0f, 0, 10.0f}, {20.0f, 0, 10.0f});
    rig.frame(30.0f, 10.0f);
    test::ImGuiFrame ui;
    // Checked inside the frame, right after drawUi.
    ui.frame([&] {
        rig.tool->drawUi();
        EXPECT_TRUE(test::ImGuiFrame::stacksBalanced());
    });
}

} // namespace
} // namespace zlvr::game
