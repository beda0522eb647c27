/*
 * Tests how terrain is shaped under paths. Levelling flattens a segment's strip to the line
 * between its ends, keeps a flat shoulder beyond the edges and then eases over a falloff. Sinking
 * pushes down only ground that rises above the path meshes. Each call returns the rectangle of
 * grid samples it covers, clipped to the grid, and the grid's revision rises with the samples
 * written.
 */
#include "paths/TerrainUnderPaths.h"

#include <gtest/gtest.h>

namespace zlvr::paths {
namespace {

void fill(terrain::TerrainGrid& grid, float height) {
    for (float& h : grid.heightsForWrite()) h = height;
}

TEST(TerrainUnderPaths, LevellingFlattensTheStripAndEasesOverTheShoulder) {
    terrain::TerrainGrid grid(161, 0.25f); // 40 m
    const glm::vec3 a(10, 5, 20), b(30, 5, 20);
    // With width 4 and falloff 3 the reach is 2 + 0.75 + 3 = 5.75 m round the segment. At 0.25 m
    // spacing this gives x0 = 17 and x1 = (30 + 5.75) / 0.25 = 143, while z runs from 57 to 103.
    const terrain::SampleRect expected = segmentTerrainRect(grid, a, b, 4.0f, 3.0f);
    EXPECT_EQ(expected.x0, 17); // (10 - 5.75) / 0.25
    EXPECT_EQ(expected.x1, 143);
    EXPECT_EQ(expected.z0, 57);
    EXPECT_EQ(expected.z1, 103);

    const uint64_t before = grid.revision;
    const terrain::SampleRect r = levelTerrainUnderSegment(grid, a, b, 4.0f, 3.0f);
    EXPECT_EQ(r.x0, expected.x0);
    EXPECT_EQ(r.x1, expected.x1);
    EXPECT_EQ(r.z0, expected.z0);
    EXPECT_EQ(r.z1, expected.z1);

    const auto at = [&](float x, float z) { return grid.sampleHeight(int32_t(x * 4), int32_t(z * 4)); };
    // Under the strip the ground is set 0.02 m below the line between the ends, here 5 - 0.02.
    EXPECT_FLOAT_EQ(at(20, 20), 4.98f);
    EXPECT_FLOAT_EQ(at(20, 22.75f), 4.98f) << "the shoulder, 0.75 m beyond the edge";
    // Between 22.75 and 25.75 the height eases from 4.98 down to 0, so the midpoint 24.25 gives
    // 2.49.
    EXPECT_FLOAT_EQ(at(20, 24.25f), 2.49f) << "half way down the falloff";
    EXPECT_FLOAT_EQ(at(20, 25.75f), 0.0f);
    EXPECT_FLOAT_EQ(at(5.75f, 20), 2.49f) << "round the end";
    // Every sample within 5.75 m is written, changed or not; none beyond.
    uint64_t within = 0;
    // The reference count takes each sample's distance to the segment, clamping x to the segment's
    // span, and counts those within 5.75 m. The revision must rise by exactly that many.
    for (int32_t z = r.z0; z <= r.z1; ++z)
        for (int32_t x = r.x0; x <= r.x1; ++x) {
            const glm::vec2 p(float(x) * 0.25f, float(z) * 0.25f);
            const float dx = std::clamp(p.x, 10.0f, 30.0f) - p.x;
            if (std::sqrt(dx * dx + (p.y - 20.0f) * (p.y - 20.0f)) <= 5.75f) ++within;
        }
    EXPECT_EQ(grid.revision - before, within);

    // It raises ground as well: a deep hollow comes up to the line.
    fill(grid, -3.0f);
    // A hollow at -3 under a line climbing from 0 to 2 is raised to the line's midpoint height of
    // 1, less 0.02.
    levelTerrainUnderSegment(grid, {10, 0, 10}, {10, 2, 30}, 2.0f, 1.0f);
    EXPECT_NEAR(at(10, 20), 0.98f, 1e-5f);
}

TEST(TerrainUnderPaths, LevellingAPointAndOffTheGrid) {
    terrain::TerrainGrid grid(41, 1.0f);
    fill(grid, 2.0f);
    // Both ends share one spot in plan. With no falloff the reach is 1 + 0.75 = 1.75 m, and the
    // height set is 6.98, which is 7 less 0.02.
    levelTerrainUnderSegment(grid, {20, 7, 20}, {20, 9, 20}, 2.0f, 0.0f);
    EXPECT_FLOAT_EQ(grid.sampleHeight(20, 20), 6.98f);
    EXPECT_FLOAT_EQ(grid.sampleHeight(21, 21), 6.98f); // 1.41 m: within 1.75
    EXPECT_FLOAT_EQ(grid.sampleHeight(22, 20), 2.0f);

    // The rectangle is clipped at the last column, 40. A segment wholly off the grid gives an
    // empty rectangle.
    const terrain::SampleRect r = levelTerrainUnderSegment(grid, {38, 0, 5}, {60, 0, 5}, 2.0f, 1.0f);
    EXPECT_EQ(r.x1, 40);
    EXPECT_FLOAT_EQ(grid.sampleHeight(40, 5), -0.02f);
    const terrain::SampleRect outside = levelTerrainUnderSegment(grid, {80, 0, 80}, {90, 0, 90}, 2.0f, 1.0f);
    EXPECT_TRUE(outside.empty());
}

TEST(TerrainUnderPaths, SinkingPushesGroundUnderTheSurfaceOnce) {
    terrain::TerrainGrid grid(41, 1.0f);
    fill(grid, 6.0f);
    // One sample is set below the path to show that lower ground is left as it is.
    grid.setHeight(15, 10, 3.0f);
    PathNetwork net;
    net.addNode({10, 5, 10});
    net.addNode({20, 5, 10});
    net.addSegment(0, 1, 4.0f, PathStone);
    const PathMeshes meshes = buildPathMeshes(net);

    // Ground above the path is pushed down to 4.96, which is 0.04 under the nodes' height.
    const terrain::SampleRect r = sinkTerrainUnderPaths(grid, meshes);
    EXPECT_NEAR(grid.sampleHeight(12, 10), 4.96f, 1e-5f);
    EXPECT_NEAR(grid.sampleHeight(20, 12), 4.96f, 1e-5f);
    EXPECT_FLOAT_EQ(grid.sampleHeight(15, 10), 3.0f) << "lower ground is left alone";
    EXPECT_FLOAT_EQ(grid.sampleHeight(15, 14), 6.0f) << "beside the path";
    EXPECT_FLOAT_EQ(grid.sampleHeight(15, 5), 6.0f);
    // The strip with its caps (radius 2) and the small margin past them.
    EXPECT_EQ(r.x0, 8);
    EXPECT_EQ(r.x1, 22);
    EXPECT_EQ(r.z0, 8);
    EXPECT_EQ(r.z1, 12);

    const uint64_t revision = grid.revision;
    // A second pass finds no ground above the surface, so it writes nothing and returns an empty
    // rectangle.
    EXPECT_TRUE(sinkTerrainUnderPaths(grid, meshes).empty());
    EXPECT_EQ(grid.revision, revision);
}

TEST(TerrainUnderPaths, SinkingOnlyTouchesTheGrid) {
    terrain::TerrainGrid grid(11, 1.0f);
    fill(grid, 1.0f);
    PathNetwork net;
    net.addNode({-30, 0, 5});
    net.addNode({1e9f, 0, 5});
    net.addSegment(0, 1, 2.0f, PathStone);
    // A segment that runs far past the grid is clipped to columns 0..10. A grid of size zero gives
    // an empty rectangle.
    const terrain::SampleRect r = sinkTerrainUnderPaths(grid, buildPathMeshes(net));
    EXPECT_EQ(r.x0, 0);
    EXPECT_EQ(r.x1, 10);
    EXPECT_NEAR(grid.sampleHeight(10, 5), -0.04f, 1e-5f);
    terrain::TerrainGrid none(0, 1.0f);
    EXPECT_TRUE(sinkTerrainUnderPaths(none, buildPathMeshes(net)).empty());
}

} // namespace
} // namespace zlvr::paths
