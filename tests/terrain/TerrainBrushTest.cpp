/*
 * Tests the terrain brush. applyBrush edits a TerrainGrid for one time step in a given mode and
 * returns the sample rectangle it wrote. brushRect, called before the step, gives the rectangle an
 * undo copy must cover. Most tests use a flat 41 x 41 grid of 1 m cells, so a centre at (20, 20)
 * sits on sample 20. The tests check heights, splat weights, the revision counter and the returned
 * rectangles against worked values.
 */
#include "terrain/TerrainBrush.h"

#include <gtest/gtest.h>

using namespace zlvr::terrain;

namespace {

// One 60 Hz frame, the step length most tests pass as dt.
constexpr float kTick = 1.0f / 60.0f;

// Setting every sample through heightsForWrite raises the revision once. With the default 41
// samples and 1 m cells the grid spans 0..40 m, so a sample index equals its distance in metres.
TerrainGrid flatGrid(float height, uint32_t n = 41, float cell = 1.0f) {
    TerrainGrid g(n, cell);
    for (float& h : g.heightsForWrite()) h = height;
    return g;
}

// Every other field keeps the default checked in DefaultsAndModeTable, including hardness 0.35.
BrushSettings settings(float radius, float strength) {
    BrushSettings s;
    s.radius = radius;
    s.strength = strength;
    return s;
}

BrushAnchor anchorAt(glm::vec3 point, float height) {
    BrushAnchor a;
    a.point = point;
    a.height = height;
    return a;
}

bool covers(SampleRect outer, SampleRect inner) {
    return outer.x0 <= inner.x0 && outer.z0 <= inner.z0 && outer.x1 >= inner.x1 && outer.z1 >= inner.z1;
}

} // namespace

// The mode table must list modes in enum order, so entry k describes BrushMode k.
TEST(TerrainBrush, DefaultsAndModeTable) {
    const BrushSettings s;
    EXPECT_EQ(s.radius, 10.0f);
    EXPECT_EQ(s.strength, 0.5f);
    EXPECT_EQ(s.hardness, 0.35f);
    EXPECT_EQ(s.paintMaterial, 1);
    EXPECT_EQ(s.snapHeights, 0);
    EXPECT_EQ(s.snapStep, 0.25f);
    for (size_t k = 0; k < kBrushModes.size(); ++k) EXPECT_EQ(size_t(kBrushModes[k].mode), k);
    EXPECT_EQ(kBrushModes[3].name, "Aplanar");
}

// With radius 20 and hardness 0.35 the full-strength core ends at 7 m. Sample 27 therefore still
// gets the centre's 0.1 m, sample 34 gets a value between 0 and 0.1, and sample 40, 20 m out, gets
// nothing.
TEST(TerrainBrush, RaiseAndLowerMoveByTheFalloff) {
    TerrainGrid raised = flatGrid(0.0f);
    TerrainGrid lowered = flatGrid(0.0f);
    const uint64_t before = raised.revision;
    const BrushSettings s = settings(20.0f, 0.5f);
    const glm::vec3 centre(20.0f, 0.0f, 20.0f);
    const SampleRect r = applyBrush(raised, BrushMode::Raise, s, centre, {}, kTick);
    applyBrush(lowered, BrushMode::Lower, s, centre, {}, kTick);

    EXPECT_NEAR(raised.sampleHeight(20, 20), 0.1f, 1e-6f);
    EXPECT_NEAR(raised.sampleHeight(27, 20), 0.1f, 1e-6f) << "full effect out to hardness x radius";
    const float fading = raised.sampleHeight(34, 20);
    EXPECT_GT(fading, 0.0f);
    EXPECT_LT(fading, 0.1f);
    EXPECT_EQ(raised.sampleHeight(40, 20), 0.0f) << "at the radius nothing is written";

    // Lower must mirror Raise sample for sample. Because the grid starts flat, a nonzero height
    // marks exactly the samples that changed, and the revision must rise by that count.
    int written = 0;
    for (size_t k = 0; k < raised.heights.size(); ++k) {
        EXPECT_EQ(lowered.heights[k], -raised.heights[k]);
        if (raised.heights[k] != 0.0f) ++written;
    }
    EXPECT_EQ(raised.revision - before, uint64_t(written)) << "one access per written sample";
    // The 20 m radius reaches both grid edges from x 20, so the rectangle is clamped to the full
    // width.
    EXPECT_EQ(r.x0, 0);
    EXPECT_EQ(r.x1, 40);
}

TEST(TerrainBrush, FlattenApproachesTheAnchorAndSnaps) {
    TerrainGrid g = flatGrid(0.0f);
    const BrushAnchor anchor = anchorAt({20.0f, 6.0f, 20.0f}, 6.0f);
    g.setHeight(21, 20, 6.0f);
    applyBrush(g, BrushMode::Flatten, settings(10.0f, 1.0f), {20.0f, 0.0f, 20.0f}, anchor, kTick);
    // At strength 1 the centre's blend is ten times dt: 1/6 here, 0.99 at dt 0.099 in the ramp
    // test and 1 at dt 0.1 below.
    EXPECT_NEAR(g.sampleHeight(20, 20), 1.0f, 1e-5f) << "a sixth of the way per tick";
    EXPECT_NEAR(g.sampleHeight(21, 20), 6.0f, 1e-5f) << "already at the target";

    // A blend above 0.98 lands exactly on the (snapped) target.
    BrushSettings snapping = settings(10.0f, 1.0f);
    // Snapping uses the default 0.25 m step, which turns the 20.13 anchor height into 20.25. At dt
    // 0.1 the blend is 1, so the centre goes from 3 m straight to that value.
    snapping.snapHeights = 1;
    TerrainGrid s = flatGrid(3.0f);
    applyBrush(s, BrushMode::Flatten, snapping, {20.0f, 0.0f, 20.0f}, anchorAt({20.0f, 0.0f, 20.0f}, 20.13f), 0.1f);
    EXPECT_EQ(s.sampleHeight(20, 20), 20.25f);
}

TEST(TerrainBrush, SmoothReadsHeightsFromBeforeTheStep) {
    TerrainGrid flat = flatGrid(0.0f);
    const uint64_t before = flat.revision;
    applyBrush(flat, BrushMode::Smooth, settings(5.0f, 1.0f), {20.0f, 0.0f, 20.0f}, {}, kTick);
    for (float h : flat.heights) EXPECT_EQ(h, 0.0f);
    EXPECT_GT(flat.revision, before) << "smoothing still writes";

    // Only (20, 20) is nonzero, so every sample whose 3 x 3 window holds it becomes 9 / 9 = 1 m.
    // If (20, 20) had been overwritten first, (21, 20) would have read 1 instead of 9. Sample 22
    // is two away, outside the window.
    TerrainGrid spike = flatGrid(0.0f);
    spike.setHeight(20, 20, 9.0f);
    applyBrush(spike, BrushMode::Smooth, settings(10.0f, 1.0f), {20.0f, 0.0f, 20.0f}, {}, 0.1f);
    // Blend 1 near the centre: each sample becomes the mean of its old 3 x 3.
    EXPECT_NEAR(spike.sampleHeight(20, 20), 1.0f, 1e-6f);
    EXPECT_NEAR(spike.sampleHeight(21, 20), 1.0f, 1e-6f) << "neighbour saw the spike before it was lowered";
    EXPECT_NEAR(spike.sampleHeight(21, 21), 1.0f, 1e-6f);
    EXPECT_EQ(spike.sampleHeight(22, 20), 0.0f);
}

TEST(TerrainBrush, RampRunsFromAnchorToCursor) {
    TerrainGrid g = flatGrid(10.0f);
    const BrushAnchor anchor = anchorAt({10.0f, 0.0f, 20.0f}, 0.0f);
    // The anchor is at x 10 with height 0; the cursor is at x 30 on 10 m ground; dt is 1. Samples
    // near the line take linear heights from 0 to 10: 5 at the midpoint and 7.5 three quarters
    // along, even one metre off the line at (25, 21). Sample (20, 25) is 5 m off, outside the 4 m
    // band.
    const SampleRect r = applyBrush(g, BrushMode::Ramp, settings(4.0f, 1.0f), {30.0f, 0.0f, 20.0f}, anchor, 1.0f);
    EXPECT_NEAR(g.sampleHeight(10, 20), 0.0f, 1e-5f);
    EXPECT_NEAR(g.sampleHeight(20, 20), 5.0f, 1e-5f);
    EXPECT_NEAR(g.sampleHeight(25, 21), 7.5f, 1e-5f);
    EXPECT_NEAR(g.sampleHeight(30, 20), 10.0f, 1e-5f);
    EXPECT_EQ(g.sampleHeight(20, 25), 10.0f) << "outside the band";
    // The rectangle is the segment x 10..30 widened by the 4 m radius on every side: x 6..34 and z
    // 16..24.
    EXPECT_EQ(r.x0, 6);
    EXPECT_EQ(r.x1, 34);
    EXPECT_EQ(r.z0, 16);
    EXPECT_EQ(r.z1, 24);

    // Anchor and cursor on one point: a flatten without the final snap.
    TerrainGrid ramp = flatGrid(10.0f), flatten = flatGrid(10.0f);
    const glm::vec3 p(20.0f, 0.0f, 20.0f);
    const float dt = 0.099f; // blend 0.99 at the centre
    applyBrush(ramp, BrushMode::Ramp, settings(5.0f, 1.0f), p, anchorAt(p, 0.0f), dt);
    applyBrush(flatten, BrushMode::Flatten, settings(5.0f, 1.0f), p, anchorAt(p, 0.0f), dt);
    // At blend 0.99 Flatten passes the 0.98 threshold and lands on 0. Ramp stops 1% short of that,
    // 0.1 m above it.
    EXPECT_EQ(flatten.sampleHeight(20, 20), 0.0f);
    EXPECT_NEAR(ramp.sampleHeight(20, 20), 0.1f, 1e-4f);
}

TEST(TerrainBrush, PaintBlendsTowardTheMaterial) {
    TerrainGrid g = flatGrid(0.0f);
    BrushSettings rock = settings(5.0f, 1.0f);
    rock.paintMaterial = 2;
    // Strength 1 for a whole second saturates: material 2's channel becomes 255 and the others 0.
    applyBrush(g, BrushMode::Paint, rock, {20.0f, 0.0f, 20.0f}, {}, 1.0f);
    EXPECT_EQ(g.sampleSplat(20, 20), (std::array<uint8_t, 4>{0, 0, 255, 0}));

    TerrainGrid weak = flatGrid(0.0f);
    // The weak stroke moves weight from channel 0 into channel 1, the default paintMaterial, with
    // the two still summing to 255 within rounding. Sample 30 lies 10 m out, beyond the 5 m
    // radius.
    applyBrush(weak, BrushMode::Paint, settings(5.0f, 0.5f), {20.0f, 0.0f, 20.0f}, {}, kTick);
    const auto w = weak.sampleSplat(20, 20);
    EXPECT_LT(w[0], 255);
    EXPECT_GT(w[1], 0);
    EXPECT_EQ(w[2], 0);
    EXPECT_EQ(w[3], 0);
    EXPECT_NEAR(int(w[0]) + int(w[1]), 255, 2);
    EXPECT_EQ(weak.sampleSplat(30, 20), (std::array<uint8_t, 4>{255, 0, 0, 0}));
    for (float h : weak.heights) EXPECT_EQ(h, 0.0f);
}

TEST(TerrainBrush, EdgesAndOutsideTheGrid) {
    // Centred left of the grid, still overlapping its first columns.
    TerrainGrid g = flatGrid(0.0f);
    // A centre at x -5 with radius 10 reaches x 5, so columns 0..5 are in the rectangle. Column 5
    // lies on the radius and gets nothing.
    const SampleRect r = applyBrush(g, BrushMode::Raise, settings(10.0f, 1.0f), {-5.0f, 0.0f, 20.0f}, {}, kTick);
    EXPECT_EQ(r.x0, 0);
    EXPECT_EQ(r.x1, 5);
    EXPECT_GT(g.sampleHeight(0, 20), 0.0f);
    EXPECT_EQ(g.sampleHeight(5, 20), 0.0f);

    // Wholly outside: empty rectangle, nothing written.
    TerrainGrid o = flatGrid(0.0f);
    const uint64_t before = o.revision;
    for (BrushMode mode : {BrushMode::Raise, BrushMode::Smooth, BrushMode::Paint}) {
        EXPECT_TRUE(applyBrush(o, mode, settings(10.0f, 1.0f), {-50.0f, 0.0f, 20.0f}, {}, kTick).empty());
        EXPECT_TRUE(brushRect(o, mode, settings(10.0f, 1.0f), {-50.0f, 0.0f, 20.0f}, {}).empty());
    }
    // An out-of-range mode still returns a rectangle around the centre (x0 10 for radius 10 at x
    // 20) but writes nothing, as the unchanged revision shows.
    EXPECT_EQ(applyBrush(o, BrushMode(9), settings(10.0f, 1.0f), {20.0f, 0.0f, 20.0f}, {}, kTick).x0, 10);
    EXPECT_EQ(o.revision, before);
}

// For each case, the rectangle from brushRect (computed before the step) and the rectangle
// applyBrush returns must both contain every sample whose height changed.
TEST(TerrainBrush, UndoRectangleCoversEveryWrite) {
    const glm::vec3 centre(20.0f, 0.0f, 20.0f);
    struct Case { BrushMode mode; float radius, cell; glm::vec3 at; };
    const Case cases[] = {
        {BrushMode::Smooth, 5.0f, 1.0f, centre},
        {BrushMode::Smooth, 5.0f, 1.0f, {1.0f, 0.0f, 39.0f}},     // clamped at the edges
        {BrushMode::Ramp, 3.0f, 1.0f, centre},
        {BrushMode::Raise, 0.5f, 2.0f, {21.0f, 0.0f, 19.5f}},     // radius below one cell
    };
    for (const Case& c : cases) {
        TerrainGrid g = flatGrid(0.0f, 41, c.cell);
        g.setHeight(10, 10, 4.0f);
        const TerrainGrid before = g;
        const BrushAnchor anchor = anchorAt({8.0f, 0.0f, 12.0f}, 3.0f);
        const SampleRect undo = brushRect(g, c.mode, settings(c.radius, 1.0f), c.at, anchor);
        const SampleRect wrote = applyBrush(g, c.mode, settings(c.radius, 1.0f), c.at, anchor, 0.1f);
        ASSERT_FALSE(wrote.empty());
        for (int32_t j = 0; j < 41; ++j)
            for (int32_t i = 0; i < 41; ++i)
                if (g.sampleHeight(i, j) != before.sampleHeight(i, j)) {
                    EXPECT_TRUE(covers(undo, {i, j, i, j})) << int(c.mode) << " wrote " << i << ", " << j;
                    EXPECT_TRUE(covers(wrote, {i, j, i, j}));
                }
        // For Smooth at the centre, the undo rectangle is one sample wider than the written one on
        // the sides checked, the reach of the 3 x 3 window Smooth reads.
        if (c.mode == BrushMode::Smooth && c.at == centre) {
            EXPECT_EQ(undo.x0, wrote.x0 - 1);
            EXPECT_EQ(undo.z1, wrote.z1 + 1);
        }
    }
}
