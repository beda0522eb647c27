/*
 * Checks the editable path graph's rules: which segments it refuses, how removing and splitting
 * kill or add records while leaving dead ones in place, and how each real change advances the
 * revision by a set amount. The plan-distance queries (nearest segment, nearest node, crossings of
 * a planned stretch) ignore height except for the crossing height gap, skip dead records, and
 * break ties in fixed ways. Each test builds its own network with addNode and addSegment, so node
 * and segment indices follow insertion order.
 */
#include "paths/PathNetwork.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zlvr::paths {
namespace {

// A straight line of nodes along x at height 0, joined in order.
PathNetwork line(std::initializer_list<float> xs, float width = 4.0f) {
    // Node i sits at the i-th x given and segment i joins nodes i and i+1, so the tests can name
    // records by index.
    PathNetwork net;
    for (const float x : xs) net.addNode({x, 0.0f, 0.0f});
    for (uint32_t i = 0; i + 1 < net.nodes.size(); ++i) net.addSegment(i, i + 1, width, PathStone);
    return net;
}

TEST(PathNetwork, AddSegmentRefusesBadEndsAndDuplicatesUntilTheFirstDies) {
    PathNetwork net;
    // A new network starts at revision 1; each of the three addNode calls below adds one, giving
    // 4, and the first segment makes it 5.
    EXPECT_EQ(net.revision, 1u);
    const uint32_t a = net.addNode({0, 0, 0});
    const uint32_t b = net.addNode({10, 0, 0});
    const uint32_t lone = net.addNode({0, 0, 10});
    EXPECT_EQ(net.revision, 4u);
    EXPECT_EQ(net.nodes[lone].alive, 1u); // alive with no segment yet
    EXPECT_EQ(net.nodes[lone].reserved, 0u);

    const uint32_t s = net.addSegment(a, b, 3.0f, PathAsphalt);
    EXPECT_EQ(s, 0u);
    EXPECT_EQ(net.revision, 5u);
    struct Case {
        const char* what;
        uint32_t a, b;
    };
    // A duplicate is refused in either direction, so a reversed pair counts as the same segment.
    for (const Case& c : {Case{"same node", a, a}, Case{"again", a, b}, Case{"reversed", b, a},
                          Case{"out of range", a, 7}, Case{"none", kNoIndex, b}}) {
        EXPECT_EQ(net.addSegment(c.a, c.b, 3.0f, 0), kNoIndex) << c.what;
    }
    net.nodes[lone].alive = 0;
    EXPECT_EQ(net.addSegment(a, lone, 3.0f, 0), kNoIndex) << "dead node";
    // No refusal touched the revision or the segment list.
    EXPECT_EQ(net.revision, 5u);
    EXPECT_EQ(net.segments.size(), 1u);

    net.removeSegment(s);
    // The removed segment was the only one at a and b, so both died with it, and a dead end is
    // refused. Once they are revived, the dead segment no longer counts as a duplicate and the new
    // one takes the next index, 1.
    EXPECT_EQ(net.addSegment(b, a, 3.0f, 0), kNoIndex) << "both ends died with the segment";
    net.nodes[a].alive = net.nodes[b].alive = 1;
    EXPECT_EQ(net.addSegment(b, a, 3.0f, 0), 1u);
}

TEST(PathNetwork, RemoveSegmentKillsOnlyLoneEndsAndOnlyOnce) {
    PathNetwork net = line({0, 10, 20});
    const uint64_t before = net.revision;
    // Node 2 held only segment 1 and dies; node 1 keeps segment 0 and stays alive.
    net.removeSegment(1);
    EXPECT_EQ(net.revision, before + 1);
    EXPECT_EQ(net.nodes[0].alive, 1u);
    EXPECT_EQ(net.nodes[1].alive, 1u); // still holds segment 0
    EXPECT_EQ(net.nodes[2].alive, 0u);
    EXPECT_EQ(net.liveNodeCount(), 2u);
    EXPECT_EQ(net.liveSegmentCount(), 1u);
    // Removing a dead or out-of-range segment is a no-op and leaves the revision where it was.
    net.removeSegment(1);
    net.removeSegment(99);
    EXPECT_EQ(net.revision, before + 1);
    EXPECT_EQ(net.segments.size(), 2u) << "nothing is erased";
}

TEST(PathNetwork, SplitKeepsDirectionWidthAndStyle) {
    PathNetwork net;
    net.addNode({0, 0, 0});
    net.addNode({10, 2, 0});
    net.addSegment(0, 1, 2.5f, PathWood);
    const uint64_t before = net.revision;
    const glm::vec3 at(4.0f, 7.0f, 1.0f); // off the line: kept as given
    const uint32_t n = net.splitSegment(0, at);
    EXPECT_EQ(n, 2u);
    // One split advances the revision by four.
    EXPECT_EQ(net.revision, before + 4);
    EXPECT_EQ(net.nodes[n].position, at);
    EXPECT_EQ(net.segments[0].alive, 0u);
    ASSERT_EQ(net.segments.size(), 3u);
    // The two halves are appended in order, A to the new node and then the new node to B, so the
    // original direction is kept.
    EXPECT_EQ(net.segments[1].nodeA, 0u);
    EXPECT_EQ(net.segments[1].nodeB, n);
    EXPECT_EQ(net.segments[2].nodeA, n);
    EXPECT_EQ(net.segments[2].nodeB, 1u);
    for (int s : {1, 2}) {
        EXPECT_EQ(net.segments[s].width, 2.5f);
        EXPECT_EQ(net.segments[s].style, PathWood);
    }
    EXPECT_EQ(net.liveNodeCount(), 3u);
    EXPECT_EQ(net.splitSegment(0, at), kNoIndex) << "dead";
    EXPECT_EQ(net.splitSegment(3, at), kNoIndex) << "out of range";
    EXPECT_EQ(net.revision, before + 4);
}

TEST(PathNetwork, QueriesSkipDeadRecords) {
    PathNetwork net = line({0, 10, 20, 30});
    // Node 0 held only segment 0, so it dies here, which is why findNode(0) below gives null.
    net.removeSegment(0);
    EXPECT_EQ(net.segmentsAtNode(1), (std::vector<uint32_t>{1}));
    EXPECT_EQ(net.segmentsAtNode(2), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(net.findNode(0), nullptr);
    EXPECT_EQ(net.findNode(40), nullptr);
    ASSERT_NE(net.findNode(3), nullptr);
    // otherEnd gives nodeB when asked from nodeA and nodeA otherwise, even for a node the segment
    // does not touch.
    EXPECT_EQ(net.otherEnd(1, 1), 2u);
    EXPECT_EQ(net.otherEnd(1, 2), 1u);
    EXPECT_EQ(net.otherEnd(1, 3), 1u) << "neither end gives nodeA";
    EXPECT_EQ(net.otherEnd(0, 0), kNoIndex) << "dead";
    EXPECT_EQ(net.otherEnd(9, 0), kNoIndex);
}

TEST(PathNetwork, NearestSegmentMeasuresInPlanWithinHalfWidthAndMargin) {
    PathNetwork net;
    net.addNode({0, 0, 0});
    net.addNode({10, 4, 0});
    net.addNode({0, 0, 5});
    net.addNode({10, 0, 5});
    net.addSegment(0, 1, 4.0f, 0);
    net.addSegment(2, 3, 4.0f, 0);

    // Measured in plan, the query's y of 100 plays no part: z = 1 lies 1 m off the centre line at
    // t = 0.5, and the hit point takes the height interpolated along the segment, 0 + 0.5 * 4 = 2.
    const auto hit = net.nearestSegment({5, 100, 1}, 0.5f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->segment, 0u);
    EXPECT_FLOAT_EQ(hit->t, 0.5f);
    EXPECT_FLOAT_EQ(hit->point.y, 2.0f);
    EXPECT_FLOAT_EQ(hit->distance, 1.0f);
    // Exactly between the two: equal distances, the lower index wins.
    EXPECT_EQ(net.nearestSegment({5, 0, 2.5f}, 0.5f)->segment, 0u);
    // Exactly half the width plus the margin away still hits; a hair further does not.
    EXPECT_TRUE(net.nearestSegment({-2.5f, 0, 0}, 0.5f));
    // The reach is half the width plus the margin, 2 + 0.5 = 2.5 m, measured here past the end at
    // x = 0.
    EXPECT_FALSE(net.nearestSegment({-2.51f, 0, 0}, 0.5f));

    // Ends that coincide in plan: measured from nodeA.
    PathNetwork stub;
    stub.addNode({3, 0, 3});
    stub.addNode({3, 5, 3});
    stub.addSegment(0, 1, 2.0f, 0);
    const auto s = stub.nearestSegment({4, 0, 3}, 0.0f);
    ASSERT_TRUE(s);
    // With no plan length, t falls back to 0 and the point takes nodeA's height, 0, not nodeB's 5.
    EXPECT_EQ(s->t, 0.0f);
    EXPECT_EQ(s->point.y, 0.0f);
}

TEST(PathNetwork, NearestNodeTakesTheHighestIndexAmongEqualDistances) {
    PathNetwork net;
    net.addNode({1, 0, 0});
    net.addNode({-1, 0, 0});
    net.addNode({0, 0, 3});
    // Nodes 0 and 1 are both 1 m away in plan; the later index, 1, is returned, and the query's
    // height of 50 is ignored.
    EXPECT_EQ(net.nearestNode({0, 50, 0}, 2.0f), 1u);
    EXPECT_EQ(net.nearestNode({0, 0, 0}, 0.5f), kNoIndex);
    EXPECT_EQ(net.nearestNode({0, 0, 3}, 0.0f), 2u) << "radius 0: only the same x and z";
    EXPECT_EQ(net.nearestNode({0, 0, 3.001f}, 0.0f), kNoIndex);
    net.nodes[1].alive = 0;
    // With node 1 dead, the tie is gone and node 0 is the only one in range.
    EXPECT_EQ(net.nearestNode({0, 0, 0}, 2.0f), 0u);
}

TEST(PathNetwork, CrossingsOfAPlannedStretch) {
    // A segment across x = 5 from z = -10 to z = 10 (mid-crossing), a node
    // alone on the line at x = 8, and a segment 3 m up at x = 3.
    PathNetwork net;
    net.addNode({5, 0, -10});
    net.addNode({5, 0, 10});
    net.addSegment(0, 1, 3.0f, 0);
    net.addNode({8, 0, 0.5f});
    net.addNode({3, 3, -10});
    net.addNode({3, 3, 10});
    net.addSegment(3, 4, 3.0f, 0);

    // The lone node at z = 0.5 is within half the 2 m width of the stretch, so it counts; the
    // segment 3 m up is over the 2.5 m height gap and does not.
    const std::vector<PathCrossing> c = net.findCrossings({0, 0, 0}, {10, 0, 0}, 2.0f, kNoIndex, kNoIndex, kNoIndex,
                                                          2.5f);
    ASSERT_EQ(c.size(), 2u);
    // Results come sorted by t along the stretch. A segment crossing carries node -1, and a node
    // match carries segment -1.
    EXPECT_FLOAT_EQ(c[0].t, 0.5f);
    EXPECT_EQ(c[0].segment, 0);
    EXPECT_EQ(c[0].node, -1);
    EXPECT_FLOAT_EQ(c[0].point.x, 5.0f);
    EXPECT_FLOAT_EQ(c[1].t, 0.8f);
    EXPECT_EQ(c[1].node, 2);
    EXPECT_EQ(c[1].segment, -1);
    // With a gap of 3.5 m the raised segment counts too.
    EXPECT_EQ(net.findCrossings({0, 0, 0}, {10, 0, 0}, 2.0f, kNoIndex, kNoIndex, kNoIndex, 3.5f).size(), 3u);
    // Skipping: the segment by index, then by one of its nodes.
    EXPECT_EQ(net.findCrossings({0, 0, 0}, {10, 0, 0}, 2.0f, kNoIndex, kNoIndex, 0, 2.5f).size(), 1u);
    // Passing nodes 1 and 2 drops both the segment ending at node 1 and the lone node 2.
    EXPECT_EQ(net.findCrossings({0, 0, 0}, {10, 0, 0}, 2.0f, 1, 2, kNoIndex, 2.5f).size(), 0u);

    EXPECT_TRUE(net.findCrossings({5, 0, 0}, {5.0005f, 0, 0}, 2.0f, kNoIndex, kNoIndex, kNoIndex, 9.0f).empty());
    EXPECT_TRUE(net.findCrossings({4.25f, 0, 0}, {5.75f, 0, 0}, 2.0f, kNoIndex, kNoIndex, kNoIndex, 9.0f).empty())
        << "1.5 m leaves nothing between the end zones";
}

TEST(PathNetwork, CrossingNearASegmentEndBecomesThatNodeOnce) {
    // The segment starts 0.9 m beside the stretch, so the crossing snaps to
    // its nodeA; the node pass finds the same node and is merged away.
    PathNetwork net;
    net.addNode({5, 0, -0.9f});
    net.addNode({5, 0, 10});
    net.addSegment(0, 1, 3.0f, 0);
    // A 4 m stretch reaches 2 m to each side, so segment 0's nodeA, 0.9 m off the line, is within
    // reach.
    const std::vector<PathCrossing> c = net.findCrossings({0, 0, 0}, {10, 0, 0}, 4.0f, kNoIndex, kNoIndex, kNoIndex,
                                                          2.5f);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].node, 0);
    EXPECT_EQ(c[0].point, glm::vec3(5, 0, -0.9f));
    EXPECT_FLOAT_EQ(c[0].t, 0.5f);

    // Two crossings 0.3 m apart along the stretch: the first stays.
    PathNetwork two;
    two.addNode({5, 0, -10});
    two.addNode({5, 0, 10});
    two.addNode({5.3f, 0, -10});
    two.addNode({5.3f, 0, 10});
    two.addSegment(2, 3, 1.0f, 0);
    two.addSegment(0, 1, 1.0f, 0);
    const std::vector<PathCrossing> d = two.findCrossings({0, 0, 0}, {10, 0, 0}, 1.0f, kNoIndex, kNoIndex, kNoIndex,
                                                          2.5f);
    // Segment 1 at x = 5 comes first along the stretch (t = 0.5) and is kept over segment 0 at x =
    // 5.3, despite its higher index.
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].segment, 1);
}

TEST(PathNetwork, RestoreMovesTheRevisionPastBoth) {
    PathNetwork live = line({0, 10});
    const PathNetwork before = live;
    live.addNode({5, 0, 5});
    live.revision = 40;
    // The restored copy was taken at revision 4, so the live network ends at one past the larger
    // of the two: max(40, 4) + 1 = 41.
    live.restoreFrom(before);
    EXPECT_EQ(live.nodes.size(), 2u);
    EXPECT_EQ(live.revision, 41u);
    PathNetwork later = live;
    later.revision = 90;
    // Here the source is ahead, so the result is 90 + 1.
    live.restoreFrom(later);
    EXPECT_EQ(live.revision, 91u);
}

TEST(PathNetwork, SlopeAndPlanDistance) {
    // Only the plan offset (3, 4) counts, so the distance is 5 and the height change of -7 is
    // ignored.
    EXPECT_FLOAT_EQ(horizontalDistance({0, 5, 0}, {3, -2, 4}), 5.0f);
    // A drop of 1 m over a 4 m plan run gives 0.25 with a positive sign.
    EXPECT_FLOAT_EQ(slopeBetween({0, 0, 0}, {4, -1, 0}), 0.25f);
    // A plan run of 0.05 mm is treated as none, and the slope is 0 rather than a huge value.
    EXPECT_EQ(slopeBetween({0, 0, 0}, {0.00005f, 9, 0}), 0.0f);
    EXPECT_STREQ(pathStyleName(PathAsphalt), "Asfalto");
}

} // namespace
} // namespace zlvr::paths
