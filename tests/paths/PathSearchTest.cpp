#include "paths/PathNetwork.h"

#include <gtest/gtest.h>

namespace zlvr::paths {
namespace {

using Path = std::vector<uint32_t>;

TEST(PathSearch, TrivialAndImpossibleWalks) {
    PathNetwork net;
    net.addNode({0, 0, 0});
    net.addNode({10, 0, 0});
    net.addNode({50, 0, 0});
    net.addNode({60, 0, 0});
    net.addSegment(0, 1, 3, 0);
    net.addSegment(2, 3, 3, 0);
    const uint32_t lone = net.addNode({0, 0, 30});
    const uint32_t dead = net.addNode({0, 0, 40});
    net.nodes[dead].alive = 0;

    EXPECT_EQ(net.shortestPath(lone, lone), Path{lone});
    EXPECT_EQ(net.shortestPath(0, 1), (Path{0, 1}));
    EXPECT_EQ(net.shortestPath(1, 0), (Path{1, 0}));
    EXPECT_TRUE(net.shortestPath(0, 3).empty()) << "separate parts";
    EXPECT_TRUE(net.shortestPath(0, dead).empty());
    EXPECT_TRUE(net.shortestPath(dead, dead).empty());
    EXPECT_TRUE(net.shortestPath(0, 99).empty());
    EXPECT_TRUE(net.shortestPath(kNoIndex, 0).empty());
}

TEST(PathSearch, TakesTheShortestRouteIn3D) {
    // A(0) to B(1) straight, and three detours: C(2) and D(3) in plan,
    // E(4) over a climb.
    PathNetwork net;
    net.addNode({0, 0, 0});
    net.addNode({10, 0, 0});
    net.addNode({5, 0, 6});
    net.addNode({5, 0, -3});
    net.addSegment(0, 2, 3, 0);
    net.addSegment(2, 1, 3, 0);
    net.addSegment(0, 3, 3, 0);
    net.addSegment(3, 1, 3, 0);
    EXPECT_EQ(net.shortestPath(0, 1), (Path{0, 3, 1})) << "the shorter detour";
    net.addSegment(0, 1, 3, 0);
    EXPECT_EQ(net.shortestPath(0, 1), (Path{0, 1})) << "direct beats any detour";

    // A flat route of 10.1 m against one of 10 m in plan that climbs 2 m.
    PathNetwork hill;
    hill.addNode({0, 0, 0});
    hill.addNode({10, 0, 0});
    hill.addNode({5, 2, 0});                // over the hill
    hill.addNode({5.0f, 0, 0.7106335f});    // flat bend: 2 x 5.05 m
    hill.addSegment(0, 2, 3, 0);
    hill.addSegment(2, 1, 3, 0);
    hill.addSegment(0, 3, 3, 0);
    hill.addSegment(3, 1, 3, 0);
    EXPECT_EQ(hill.shortestPath(0, 1), (Path{0, 3, 1}));

    // Dead segments are never used, even between alive nodes.
    hill.segments[2].alive = 0;
    EXPECT_EQ(hill.shortestPath(0, 1), (Path{0, 2, 1}));
}

TEST(PathSearch, EqualRoutesResolveTheSameWayEveryTime) {
    // A square: two routes of exactly the same length round it.
    PathNetwork net;
    net.addNode({0, 0, 0});
    net.addNode({10, 0, 10});
    net.addNode({10, 0, 0});
    net.addNode({0, 0, 10});
    net.addSegment(0, 3, 3, 0);
    net.addSegment(3, 1, 3, 0);
    net.addSegment(0, 2, 3, 0);
    net.addSegment(2, 1, 3, 0);
    const Path first = net.shortestPath(0, 1);
    ASSERT_EQ(first.size(), 3u);
    // Both corners get the same estimate; the smaller index leaves the heap first.
    EXPECT_EQ(first[1], 2u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(net.shortestPath(0, 1), first);
}

} // namespace
} // namespace zlvr::paths
