/*
 * Tests the walk surface built from path meshes. It covers which triangles are kept, how contains
 * tests a point against a triangle in plan and against its height within a tolerance, how
 * triangles are binned into cells by their boxes, and how very long triangles are kept out of the
 * cell map. flatPath builds a 4 m wide stone segment 10 m long at a given height.
 */
#include "paths/WalkSurface.h"

#include <gtest/gtest.h>

namespace zlvr::paths {
namespace {

PathMeshes flatPath(float height) {
    PathNetwork net;
    net.addNode({0, height, 0});
    net.addNode({10, height, 0});
    net.addSegment(0, 1, 4.0f, PathStone);
    return buildPathMeshes(net);
}

TEST(WalkSurface, EmptyNetworkCoversNothing) {
    const WalkSurface s = buildWalkSurface(buildPathMeshes(PathNetwork{}));
    EXPECT_TRUE(s.triangles.empty());
    EXPECT_FALSE(s.contains({0, 0, 0}, 1e9f));
}

TEST(WalkSurface, KeepsOnlyWalkableTopsAndTestsTheirHeight) {
    const WalkSurface s = buildWalkSurface(flatPath(2.0f));
    // Only the strip's two top triangles and nine triangles per round cap are kept.
    EXPECT_EQ(s.triangles.size(), 2u + 2 * 9); // no skirt is walkable
    const float top = 2.0f + kPathLift;
    struct Case {
        const char* what;
        glm::vec3 p;
        float tolerance;
        bool inside;
    };
    // The tolerance is how far above the surface a point may lie and still count: 0.5 m passes
    // with 0.8 and fails with 0.4.
    const Case cases[] = {
        {"on the strip", {5, top, 1}, 0.01f, true},
        {"0.5 m above, tolerance 0.8", {5, top + 0.5f, 1}, 0.8f, true},
        {"0.5 m above, tolerance 0.4", {5, top + 0.5f, 1}, 0.4f, false},
        {"on the cap", {-1.5f, top, 0}, 0.01f, true},
        {"on the strip's edge", {5, top, 2}, 0.01f, true},
        {"under the skirt, beside the path", {5, top - 0.3f, 2.05f}, 1e9f, false},
        {"beyond the cap", {-2.1f, top, 0}, 1e9f, false},
    };
    for (const Case& c : cases) EXPECT_EQ(s.contains(c.p, c.tolerance), c.inside) << c.what;
}

TEST(WalkSurface, TrianglesAreListedInEveryCellTheirBoxTouches) {
    WalkSurface s;
    s.addTriangle({-1, 0, 0.5f}, {3, 0, 0.5f}, {3, 0, 1.5f});
    // The triangle's box touches x cells -1, 0 and 1 and only z row 0, and each of those cells
    // lists triangle 0.
    for (const int32_t x : {-1, 0, 1}) {
        const auto cell = s.cells.find(WalkSurface::cellKey(x, 0));
        ASSERT_NE(cell, s.cells.end()) << x;
        EXPECT_EQ(cell->second, std::vector<uint32_t>{0});
    }
    EXPECT_EQ(s.cells.size(), 3u);
    // The expected key holds x's 32-bit pattern in the high half and z's in the low half.
    EXPECT_EQ(WalkSurface::cellKey(-1, -2), 0xFFFFFFFFFFFFFFFEull);
    // The query finds it from any of those cells, with the barycentric margin.
    EXPECT_TRUE(s.contains({2.9f, 0, 1.0f}, 0.1f));
    // A point 1e-6 outside an edge still counts because of the barycentric margin, while one 0.05
    // outside does not.
    EXPECT_TRUE(s.contains({-0.5f, 0, 0.5f - 1e-6f}, 0.1f));
    EXPECT_FALSE(s.contains({-0.5f, 0, 0.45f}, 0.1f));
}

TEST(WalkSurface, FarOffTrianglesAreNotSpreadOverMillionsOfCells) {
    // A node far away, as a damaged park file may hold: the strip's box
    // spans half a billion cells.
    PathNetwork net;
    net.addNode({0, 0, 0});
    net.addNode({1e9f, 0, 0});
    net.addSegment(0, 1, 4.0f, PathStone);
    const WalkSurface s = buildWalkSurface(buildPathMeshes(net));
    // The strip is too long to bin, so it goes to a separate wide list and is still found by
    // contains. The caps near the origin are binned as usual.
    EXPECT_FALSE(s.wideTriangles.empty());
    EXPECT_LT(s.cells.size(), 100u);
    EXPECT_TRUE(s.contains({5000.0f, kPathLift, 1.0f}, 0.1f));
    EXPECT_FALSE(s.contains({5000.0f, kPathLift, 3.0f}, 0.1f));
    EXPECT_TRUE(s.contains({-1.0f, kPathLift, 0.0f}, 0.1f)) << "the near cap, binned as usual";
}

} // namespace
} // namespace zlvr::paths
