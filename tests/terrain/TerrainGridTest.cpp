#include "terrain/TerrainGrid.h"

#include <cmath>

#include <gtest/gtest.h>

#include "engine/render/CameraView.h"

using zlvr::render::Ray;
using zlvr::terrain::SampleRect;
using zlvr::terrain::TerrainGrid;

namespace {

// 5 x 5 samples, 2 m cells (8 m square), height = column index * 1 m + row
// index * 10 m, so every bilinear value is known in closed form:
// height(x, z) = x / 2 + 5 z inside the grid.
TerrainGrid rampGrid() {
    TerrainGrid g(5, 2.0f);
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i) g.setHeight(i, j, float(i) + 10.0f * float(j));
    return g;
}

Ray rayFrom(glm::vec3 origin, glm::vec3 direction) {
    Ray r;
    r.origin = origin;
    r.direction = glm::normalize(direction);
    return r;
}

} // namespace

TEST(TerrainGrid, FreshGridIsFlatGrassAtRevisionOne) {
    TerrainGrid g(9, 1.0f);
    EXPECT_EQ(g.revision, 1u);
    EXPECT_EQ(g.heights.size(), 81u);
    EXPECT_EQ(g.splat.size(), 324u);
    for (float p : {-3.0f, 0.0f, 2.5f, 8.0f, 40.0f}) {
        EXPECT_EQ(g.heightAt(p, p * 0.5f), 0.0f);
        EXPECT_EQ(g.normalAt(p, p), glm::vec3(0.0f, 1.0f, 0.0f));
    }
    EXPECT_EQ(g.sampleSplat(4, 4), (std::array<uint8_t, 4>{255, 0, 0, 0}));
    EXPECT_EQ(g.sampleSplat(-1, 100), (std::array<uint8_t, 4>{255, 0, 0, 0}));
    EXPECT_EQ(g.revision, 1u) << "reading must not move the counter";
}

TEST(TerrainGrid, HeightAtInterpolatesAndContinuesEdges) {
    const TerrainGrid g = rampGrid();
    struct Case { float x, z, expected; };
    const Case cases[] = {
        {4.0f, 6.0f, 2.0f + 30.0f},    // exactly on sample (2, 3)
        {5.0f, 6.0f, 2.5f + 30.0f},    // half way along x
        {5.0f, 7.0f, 2.5f + 35.0f},    // inside a cell on both axes
        {-5.0f, 3.0f, 0.0f + 15.0f},   // left of the grid: column 0, row interpolated
        {8.0f, 3.0f, 4.0f + 15.0f},    // x = E reads column N-1
        {30.0f, 3.0f, 4.0f + 15.0f},   // right of the grid: constant extension
        {-1.0f, -1.0f, 0.0f},          // beyond a corner: the corner height
        {100.0f, 100.0f, 44.0f},
        {1e30f, -1e30f, 4.0f},         // far away: no overflow, still the edge
    };
    for (const Case& c : cases)
        EXPECT_NEAR(g.heightAt(c.x, c.z), c.expected, 1e-5f) << c.x << ", " << c.z;
    // On a sample the height is that sample's exactly, whatever the neighbours.
    EXPECT_EQ(g.heightAt(6.0f, 2.0f), g.sampleHeight(3, 1));
    EXPECT_EQ(g.sampleHeight(-7, 99), g.sampleHeight(0, 4));
}

TEST(TerrainGrid, NormalsFollowTheSlope) {
    const TerrainGrid g = rampGrid();
    // Slope 0.5 along x and 5 along z: normal proportional to (-0.5, 1, -5).
    const glm::vec3 expected = glm::normalize(glm::vec3(-0.5f, 1.0f, -5.0f));
    const glm::vec3 n = g.normalAt(3.0f, 3.0f);
    EXPECT_NEAR(n.x, expected.x, 1e-5f);
    EXPECT_NEAR(n.y, expected.y, 1e-5f);
    EXPECT_NEAR(n.z, expected.z, 1e-5f);
    const glm::vec3 v = g.vertexNormal(2, 2);
    EXPECT_NEAR(v.x, expected.x, 1e-5f);
    EXPECT_NEAR(v.z, expected.z, 1e-5f);
    // On the border the clamped neighbour is the sample itself: the
    // difference spans one cell while the vertical term stays 2 * cellSize.
    const glm::vec3 border = g.vertexNormal(0, 2);
    const glm::vec3 expectedBorder = glm::normalize(glm::vec3(0.0f - 1.0f, 4.0f, 10.0f - 30.0f));
    EXPECT_NEAR(border.x, expectedBorder.x, 1e-5f);
    EXPECT_NEAR(border.y, expectedBorder.y, 1e-5f);
    EXPECT_NEAR(border.z, expectedBorder.z, 1e-5f);
}

TEST(TerrainGrid, RaycastFindsTheSurfaceFromAbove) {
    TerrainGrid g(65, 1.0f);
    // A bump in the middle so the ray meets a slope, not a plane.
    for (int j = 0; j < 65; ++j)
        for (int i = 0; i < 65; ++i) {
            const float dx = float(i) - 32.0f, dz = float(j) - 32.0f;
            g.setHeight(i, j, std::fmax(0.0f, 10.0f - std::sqrt(dx * dx + dz * dz)));
        }
    const Ray straightDown = rayFrom({32.0f, 50.0f, 32.0f}, {0.0f, -1.0f, 0.0f});
    auto top = g.raycast(straightDown, 4000.0f);
    ASSERT_TRUE(top.has_value());
    EXPECT_NEAR(top->y, 10.0f, 1e-3f);

    const Ray slanted = rayFrom({0.0f, 30.0f, 32.0f}, {1.0f, -0.8f, 0.0f});
    auto hit = g.raycast(slanted, 4000.0f);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->y, g.heightAt(hit->x, hit->z)) << "the hit is placed on the surface";
    // The ray line at the hit's x lies within a bisection step of the surface.
    const float rayY = 30.0f - 0.8f * hit->x;
    EXPECT_NEAR(rayY, hit->y, 1e-3f);
    EXPECT_GT(hit->x, 22.0f);
    EXPECT_LT(hit->x, 32.0f);
}

TEST(TerrainGrid, RaycastMisses) {
    TerrainGrid g(65, 1.0f);
    for (int j = 0; j < 65; ++j)
        for (int i = 0; i < 65; ++i) g.setHeight(i, j, 20.0f);
    struct Case { const char* what; glm::vec3 origin, direction; float maxDistance; };
    const Case cases[] = {
        {"starts underground, points up", {32.0f, 5.0f, 32.0f}, {0.1f, 1.0f, 0.0f}, 4000.0f},
        {"range ends above the ground", {32.0f, 40.0f, 32.0f}, {0.0f, -1.0f, 0.0f}, 19.0f},
        {"no x movement, origin left of grid", {-1.0f, 40.0f, 10.0f}, {0.0f, -1.0f, 1.0f}, 4000.0f},
        {"no z movement, origin beyond grid", {10.0f, 40.0f, 64.5f}, {1.0f, -1.0f, 0.0f}, 4000.0f},
        {"points away from the grid", {-10.0f, 40.0f, 10.0f}, {-1.0f, -0.1f, 0.0f}, 4000.0f},
        {"passes over the grid", {-10.0f, 40.0f, 10.0f}, {1.0f, 0.01f, 0.0f}, 4000.0f},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(g.raycast(rayFrom(c.origin, c.direction), c.maxDistance).has_value()) << c.what;

    // With no x movement and the origin inside on x, only z clips.
    auto hit = g.raycast(rayFrom({10.0f, 40.0f, -10.0f}, {0.0f, -1.0f, 1.0f}), 4000.0f);
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->x, 10.0f, 1e-6f);
    EXPECT_NEAR(hit->z, 10.0f, 1e-3f);
    EXPECT_EQ(hit->y, 20.0f);
    // The last sample lies exactly at the maximum distance.
    EXPECT_TRUE(g.raycast(rayFrom({32.0f, 40.0f, 32.0f}, {0.0f, -1.0f, 0.0f}), 20.0f).has_value());
}

TEST(TerrainGrid, SampleRectAroundClampsToTheGrid) {
    const TerrainGrid g(11, 1.0f);
    struct Case { float cx, cz, r; SampleRect expected; };
    const Case cases[] = {
        {5.0f, 5.0f, 2.0f, {3, 3, 7, 7}},
        {5.5f, 5.2f, 1.0f, {4, 4, 7, 7}},
        {-1.0f, 9.5f, 2.0f, {0, 7, 1, 10}},   // straddles two edges
        {-100.0f, 5.0f, 10.0f, {0, 0, -1, -1}},
    };
    for (const Case& c : cases) {
        const SampleRect r = g.sampleRectAround(c.cx, c.cz, c.r);
        if (c.expected.empty()) {
            EXPECT_TRUE(r.empty()) << c.cx;
            continue;
        }
        EXPECT_EQ(r.x0, c.expected.x0);
        EXPECT_EQ(r.z0, c.expected.z0);
        EXPECT_EQ(r.x1, c.expected.x1);
        EXPECT_EQ(r.z1, c.expected.z1);
    }
    EXPECT_TRUE(g.sampleRectAround(200.0f, 5.0f, 10.0f).empty());
    EXPECT_TRUE(SampleRect{}.empty());
}

TEST(TerrainGrid, ContainsIncludesBothEnds) {
    const TerrainGrid g(5, 2.0f);
    EXPECT_TRUE(g.contains(0.0f, 0.0f));
    EXPECT_TRUE(g.contains(8.0f, 8.0f));
    EXPECT_FALSE(g.contains(-0.001f, 0.0f));
    EXPECT_FALSE(g.contains(4.0f, 8.001f));
}

TEST(TerrainGrid, EveryWriteAccessRaisesTheRevisionByOne) {
    TerrainGrid g(4, 1.0f);
    g.setHeight(1, 2, 3.5f);
    EXPECT_EQ(g.revision, 2u);
    EXPECT_EQ(g.sampleHeight(1, 2), 3.5f);
    g.setSplat(3, 3, 1, 2, 3, 4);
    EXPECT_EQ(g.revision, 3u);
    EXPECT_EQ(g.sampleSplat(3, 3), (std::array<uint8_t, 4>{1, 2, 3, 4}));
    g.heightsForWrite()[0] = 7.0f;
    g.splatForWrite()[1] = 9;
    EXPECT_EQ(g.revision, 5u);
    // A write outside the grid lands nowhere and changes nothing.
    const std::vector<float> before = g.heights;
    g.setHeight(4, 0, 1.0f);
    g.setSplat(-1, 0, 0, 0, 0, 0);
    EXPECT_EQ(g.heights, before);
    EXPECT_EQ(g.revision, 5u);
}

TEST(TerrainGrid, RestoredRevisionDiffersFromBothSides) {
    // A load replaces the live grid with a read one whose counter may equal
    // the one a consumer last built from; the restored counter must not.
    TerrainGrid live(4, 1.0f);
    for (int k = 0; k < 6; ++k) live.setHeight(0, 0, float(k)); // revision 7
    TerrainGrid read(4, 1.0f);
    read.heightsForWrite();
    read.splatForWrite(); // revision 3, as a freshly read grid
    const uint64_t liveRevision = live.revision;
    live = read;
    live.restoreRevision(liveRevision);
    EXPECT_EQ(live.revision, 8u);

    TerrainGrid older(4, 1.0f); // revision 1, behind the read grid
    const uint64_t olderRevision = older.revision;
    older = read;
    older.restoreRevision(olderRevision);
    EXPECT_EQ(older.revision, 4u);
}
