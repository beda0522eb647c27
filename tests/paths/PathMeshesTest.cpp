#include "support/MeshChecks.h"
#include "engine/platform/SmallMath.h"
#include "paths/PathMeshes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zlvr::paths {
namespace {

using test::kBevelledBoxVertices;

// Two segments from node 0 at the origin to nodes 1 and 2, at the given plan
// angles (degrees), length and width.
PathNetwork bend(float degrees0, float degrees1, float length, float width = 4.0f) {
    PathNetwork net;
    net.addNode({0, 0, 0});
    for (const float d : {degrees0, degrees1}) {
        const float a = d * kPi / 180.0f;
        net.addNode({length * std::cos(a), 0.0f, length * std::sin(a)});
        net.addSegment(0, uint32_t(net.nodes.size() - 1), width, PathStone);
    }
    return net;
}

struct TriangleStats {
    size_t up = 0, side = 0, down = 0; // by winding normal
    float upPlanArea = 0.0f;
    size_t disagreeing = 0; // winding normal against the stored normals
};

TriangleStats stats(const render::MeshData& mesh) {
    TriangleStats s;
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const render::Vertex& a = mesh.vertices[mesh.indices[i]];
        const render::Vertex& b = mesh.vertices[mesh.indices[i + 1]];
        const render::Vertex& c = mesh.vertices[mesh.indices[i + 2]];
        const glm::vec3 n = glm::cross(b.position - a.position, c.position - a.position);
        const float len = glm::length(n);
        if (len < 1e-9f) continue;
        if (glm::dot(n, a.normal + b.normal + c.normal) <= 0.0f) ++s.disagreeing;
        if (n.y > 0.5f * len) {
            ++s.up;
            s.upPlanArea += 0.5f * n.y;
        } else if (n.y < -0.5f * len) {
            ++s.down;
        } else {
            ++s.side;
        }
    }
    return s;
}

bool hasVertexNear(const render::MeshData& mesh, glm::vec3 p, float tolerance = 2e-3f) {
    for (const render::Vertex& v : mesh.vertices)
        if (glm::length(v.position - p) < tolerance) return true;
    return false;
}

// A regular half 20-gon of radius r: the area of one end cap.
float capArea(float r) { return 5.0f * r * r * std::sin(2.0f * kPi / 20.0f); }

TEST(PathMeshes, EmptyAndTooShortNetworksGiveNothing) {
    const PathMeshes none = buildPathMeshes(PathNetwork{});
    for (const render::MeshData& m : none.surfaces) EXPECT_TRUE(m.indices.empty());
    EXPECT_TRUE(none.curbs.indices.empty());

    PathNetwork stub;
    stub.addNode({0, 0, 0});
    stub.addNode({0.005f, 3, 0});
    stub.addSegment(0, 1, 4.0f, PathAsphalt);
    const PathMeshes tiny = buildPathMeshes(stub);
    for (const render::MeshData& m : tiny.surfaces) EXPECT_TRUE(m.vertices.empty());
    EXPECT_TRUE(tiny.curbs.vertices.empty());
}

TEST(PathMeshes, NonFiniteNodesOfADamagedFileAreLeftOut) {
    // Twenty arms round one node (enough for the sort of its edges to
    // partition), and one more arm to a node at NaN.
    PathNetwork net;
    net.addNode({0, 0, 0});
    for (int k = 0; k < 20; ++k) {
        const float a = float(k) * kPi / 10.0f;
        net.addNode({30.0f * std::cos(a), 0.0f, 30.0f * std::sin(a)});
        net.addSegment(0, uint32_t(k + 1), 1.0f, PathStone);
    }
    net.addNode({std::nanf(""), 0.0f, 5.0f});
    net.addSegment(0, 21, 1.0f, PathStone);
    const PathMeshes m = buildPathMeshes(net);
    EXPECT_FALSE(m.surfaces[PathStone].indices.empty());
    for (const render::Vertex& v : m.surfaces[PathStone].vertices)
        ASSERT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.z));
    EXPECT_EQ(stats(m.surfaces[PathStone]).disagreeing, 0u);
}

TEST(PathMeshes, LoneSegmentIsAStripWithRoundCapsSkirtsAndCurbs) {
    PathNetwork net;
    net.addNode({0, 1, 0});
    net.addNode({10, 1, 0});
    net.addSegment(0, 1, 4.0f, PathAsphalt);
    const PathMeshes m = buildPathMeshes(net);
    EXPECT_TRUE(m.surfaces[PathStone].indices.empty());
    EXPECT_TRUE(m.surfaces[PathWood].indices.empty());

    const render::MeshData& asphalt = m.surfaces[PathAsphalt];
    const TriangleStats s = stats(asphalt);
    EXPECT_EQ(s.disagreeing, 0u);
    EXPECT_EQ(s.down, 0u);
    EXPECT_EQ(s.up, 2u + 2 * 9);       // the strip's quad, two 11-point cap fans
    EXPECT_EQ(s.side, 2u * (2 + 2 * 10)); // skirts: two sides, ten arc pieces per cap
    EXPECT_NEAR(s.upPlanArea, 40.0f + 2.0f * capArea(2.0f), 1e-3f);

    // Lifted tops, skirts 0.6 m under them facing away from the centre line.
    const glm::vec3 mid(5, 1, 0);
    for (const render::Vertex& v : asphalt.vertices) {
        EXPECT_TRUE(std::abs(v.position.y - 1.06f) < 1e-5f || std::abs(v.position.y - 0.46f) < 1e-5f)
            << v.position.y;
        if (std::abs(v.normal.y) < 0.5f) {
            const glm::vec3 out = v.position - mid;
            const glm::vec3 away = v.position.x < 0.0f || v.position.x > 10.0f ? glm::vec3(out.x, 0, 0)
                                                                                : glm::vec3(0, 0, out.z);
            EXPECT_GT(glm::dot(v.normal, away), 0.0f);
        }
    }
    EXPECT_TRUE(hasVertexNear(asphalt, {-2.0f, 1.06f, 0.0f}, 1e-4f)) << "the cap reaches half the width back";

    // Curbs: one stone the length of each side, one per arc piece.
    ASSERT_EQ(m.curbs.vertices.size() % kBevelledBoxVertices, 0u);
    EXPECT_EQ(m.curbs.vertices.size() / kBevelledBoxVertices, 2u + 2 * 10);
    const glm::vec3 lo = m.curbs.boundsMin(), hi = m.curbs.boundsMax();
    EXPECT_NEAR(lo.y, 1.06f, 1e-3f);
    EXPECT_NEAR(hi.y, 1.20f, 1e-3f);
    EXPECT_NEAR(lo.z, -2.0f, 0.05f);
    EXPECT_NEAR(hi.x, 12.0f, 0.05f);
}

TEST(PathMeshes, CollinearSegmentsMeetWithoutSeam) {
    PathNetwork net;
    net.addNode({0, 0, 0});
    net.addNode({10, 0, 0});
    net.addNode({20, 0, 0});
    net.addSegment(0, 1, 4.0f, PathStone);
    net.addSegment(1, 2, 4.0f, PathStone);
    const PathMeshes m = buildPathMeshes(net);
    const TriangleStats s = stats(m.surfaces[PathStone]);
    EXPECT_EQ(s.up, 2u * 2 + 2 * 9) << "the middle pad is flat and empty";
    EXPECT_NEAR(s.upPlanArea, 80.0f + 2.0f * capArea(2.0f), 1e-3f);
    // No skirt or curb hangs across the path at the middle node: every
    // skirt there faces sideways.
    for (const render::Vertex& v : m.surfaces[PathStone].vertices) {
        if (std::abs(v.normal.y) < 0.5f && std::abs(v.position.x - 10.0f) < 0.5f) {
            EXPECT_LT(std::abs(v.normal.x), 1e-4f) << v.position.x;
        }
    }
    EXPECT_EQ(m.curbs.vertices.size() / kBevelledBoxVertices, 4u + 2 * 10);
    EXPECT_EQ(computeCornerCuts(net)[1], 0.0f);
}

TEST(PathMeshes, SharpBendGetsACornerAndAnArc) {
    // 45 degrees apart: a turn of 135 degrees is beyond rounding.
    const PathNetwork net = bend(0.0f, 45.0f, 20.0f);
    const PathMeshes m = buildPathMeshes(net);
    const render::MeshData& stone = m.surfaces[PathStone];
    const float a = 2.0f / std::tan(22.5f * kPi / 180.0f); // 4.83 m
    const glm::vec2 d1(std::cos(kPi / 4), std::sin(kPi / 4));
    // The inner corner, and both strips starting a from the node.
    EXPECT_TRUE(hasVertexNear(stone, {a, 0.06f, 2.0f}));
    EXPECT_TRUE(hasVertexNear(stone, {a, 0.06f, -2.0f}));
    const glm::vec2 outer1 = d1 * a + glm::vec2(-d1.y, d1.x) * 2.0f;
    EXPECT_TRUE(hasVertexNear(stone, {outer1.x, 0.06f, outer1.y}));
    // The outer arc starts and ends with the side points at the node.
    EXPECT_TRUE(hasVertexNear(stone, {0.0f, 0.06f, -2.0f}));
    EXPECT_TRUE(hasVertexNear(stone, {-2.0f * d1.y, 0.06f, 2.0f * d1.x}));
    const TriangleStats s = stats(stone);
    EXPECT_EQ(s.disagreeing, 0u);
    EXPECT_EQ(s.down, 0u);
    // Skirts of two triangles: the two strips (2 each), the caps (10 each) and
    // the pad's outer side: side point, 7 arc points, side point, and the
    // strips' ends.
    EXPECT_EQ(s.side, 2u * (2 * 2 + 2 * 10 + 10));
    EXPECT_EQ(computeCornerCuts(net)[0], 0.0f);
}

TEST(PathMeshes, GentleBendIsRoundedWhenItsSegmentsAreLongEnough) {
    // 147 degrees apart: a turn of 33 degrees.
    const float k = std::tan(16.5f * kPi / 180.0f);
    struct Case {
        float length;
        float cut; // 0: a junction pad instead
    };
    for (const Case& c : {Case{20.0f, 8.0f * k}, Case{2.0f, 0.9f}, Case{1.0f, 0.0f}}) {
        SCOPED_TRACE(c.length);
        const PathNetwork net = bend(0.0f, 147.0f, c.length);
        const std::vector<float> cuts = computeCornerCuts(net);
        ASSERT_EQ(cuts.size(), 3u);
        EXPECT_NEAR(cuts[0], c.cut, 1e-4f);
        EXPECT_EQ(cuts[1], 0.0f);
        const PathMeshes m = buildPathMeshes(net);
        const TriangleStats s = stats(m.surfaces[PathStone]);
        EXPECT_EQ(s.disagreeing, 0u);
        if (c.cut > 0.0f) {
            // Six 6-degree steps of curve, each a top quad and two skirts.
            EXPECT_EQ(s.side, 2u * (2 * 2 + 2 * 10 + 6 * 2));
            EXPECT_TRUE(hasVertexNear(m.surfaces[PathStone], {c.cut, 0.06f, 2.0f}));
            EXPECT_TRUE(hasVertexNear(m.surfaces[PathStone], {c.cut, 0.06f, -2.0f}));
        }
    }
}

TEST(PathMeshes, RoundedBendChangesStyleHalfWay) {
    PathNetwork net = bend(0.0f, 147.0f, 20.0f);
    net.segments[1].style = PathWood;
    const PathMeshes m = buildPathMeshes(net);
    // Stone: strip, cap and the first three of six curve steps; wood the rest.
    EXPECT_EQ(stats(m.surfaces[PathStone]).up, 2u + 9 + 3 * 2);
    EXPECT_EQ(stats(m.surfaces[PathWood]).up, 2u + 9 + 3 * 2);
}

TEST(PathMeshes, FourWayCrossingFillsItsSquare) {
    PathNetwork net;
    net.addNode({0, 0, 0});
    for (int k = 0; k < 4; ++k) {
        const float a = float(k) * kPi / 2.0f;
        net.addNode({10.0f * std::cos(a), 0.0f, 10.0f * std::sin(a)});
        net.addSegment(0, uint32_t(k + 1), 4.0f, k == 2 ? PathWood : PathAsphalt);
    }
    const PathMeshes m = buildPathMeshes(net);
    // The pad takes the style of the heaviest weight: asphalt (three arms).
    const TriangleStats asphalt = stats(m.surfaces[PathAsphalt]);
    const TriangleStats wood = stats(m.surfaces[PathWood]);
    EXPECT_NEAR(asphalt.upPlanArea + wood.upPlanArea, 16.0f + 4 * 32.0f + 4 * capArea(2.0f), 1e-2f);
    EXPECT_NEAR(wood.upPlanArea, 32.0f + capArea(2.0f), 1e-3f);
    // Every corner meets the next arm's side exactly: no skirt at the pad.
    EXPECT_EQ(asphalt.side + wood.side, 2u * 4 * (2 + 10));
    EXPECT_EQ(m.curbs.vertices.size() / kBevelledBoxVertices, 4u * (2 + 10));
}

TEST(PathMeshes, TrimsLeaveTwoPercentOfAShortStrip) {
    // The 45-degree corner wants 4.83 m of a 4 m segment.
    const PathNetwork net = bend(0.0f, 45.0f, 4.0f);
    const PathMeshes m = buildPathMeshes(net);
    EXPECT_TRUE(hasVertexNear(m.surfaces[PathStone], {0.98f * 4.0f, 0.06f, -2.0f}));
    const PathNetwork tiny = bend(0.0f, 45.0f, 0.4f, 0.5f);
    // A strip whose scaled trims still reach its length is left out; the
    // mesh is still sound.
    const TriangleStats s = stats(buildPathMeshes(tiny).surfaces[PathStone]);
    EXPECT_EQ(s.disagreeing, 0u);
}

TEST(PathMeshes, BuildIsDeterministic) {
    PathNetwork net = bend(10.0f, 100.0f, 12.0f);
    net.addNode({-8, 1, 3});
    net.addSegment(0, 3, 3.0f, PathWood);
    const PathMeshes a = buildPathMeshes(net), b = buildPathMeshes(net);
    for (uint32_t s = 0; s < 3; ++s) {
        EXPECT_TRUE(test::sameBits(a.surfaces[s], b.surfaces[s])) << s;
    }
    EXPECT_EQ(a.curbs.indices, b.curbs.indices);
}

TEST(Triangulation, EarClippingOfPlanPolygons) {
    struct Case {
        const char* what;
        std::vector<glm::vec2> points;
        size_t triangles;
        float area;
    };
    const Case cases[] = {
        {"too few", {{0, 0}, {1, 0}}, 0, 0.0f},
        {"triangle", {{0, 0}, {1, 0}, {0, 1}}, 1, 0.5f},
        {"square, counter-clockwise", {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, 2, 4.0f},
        {"square, clockwise", {{0, 0}, {0, 2}, {2, 2}, {2, 0}}, 2, 4.0f},
        {"L shape", {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}, 4, 5.0f},
        {"collinear", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 0, 0.0f},
        {"with a flat point", {{0, 0}, {1, 0}, {2, 0}, {2, 2}}, 2, 2.0f},
        {"no ear anywhere", {{-2, -1}, {-1, -3}, {-2, -2}, {-1, 1}, {-2, 2}, {-1, 2}}, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint32_t> t = triangulatePolygon(c.points);
        ASSERT_EQ(t.size(), 3 * c.triangles);
        float area = 0.0f;
        for (size_t i = 0; i < t.size(); i += 3) {
            const glm::vec2 a = c.points[t[i]], b = c.points[t[i + 1]], d = c.points[t[i + 2]];
            const float w = (b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x);
            EXPECT_GT(w, 0.0f) << "counter-clockwise in (x, z)";
            area += 0.5f * w;
        }
        EXPECT_NEAR(area, c.area, 1e-5f);
    }
}

} // namespace
} // namespace zlvr::paths
