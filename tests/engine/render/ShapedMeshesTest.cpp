/*
 * Checks the mesh-building helpers: the rounded-rectangle outline, lofting a stack of rings into a
 * tube, fanning a cap over a ring, a quad with caller-given normals, and the rounded box built
 * from rings plus caps. Each test builds into a fresh MeshData and reads vertex positions,
 * normals, uvs and index counts directly. The support checks are used for winding and closure.
 */
#include "engine/render/ShapedMeshes.h"

#include "engine/render/MeshPrimitives.h"

#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/constants.hpp>

#include "support/MeshChecks.h"

using namespace zlvr::render;
using zlvr::test::facesPointAwayFrom;
using zlvr::test::isClosedAndOutward;

namespace {

// Compares both coordinates within 1e-6. That is tight enough to catch a wrong corner or a missed
// clamp, yet loose enough for sin and cos rounding.
void expectPoint(glm::vec2 p, glm::vec2 expected) {
    EXPECT_NEAR(p.x, expected.x, 1e-6f);
    EXPECT_NEAR(p.y, expected.y, 1e-6f);
}

// Builds unit circles of the given point count in the xz plane, stacked along y with ring i at
// height i. Flipping the angle's sign reverses the point order, so the loft test can feed both
// windings.
std::vector<Ring> tube(int rings, int points, bool clockwise) {
    std::vector<Ring> stack;
    for (int i = 0; i < rings; ++i) {
        Ring r;
        for (int j = 0; j < points; ++j) {
            float a = 2.0f * glm::pi<float>() * static_cast<float>(j) / static_cast<float>(points);
            if (clockwise) a = -a;
            r.push_back({std::cos(a), static_cast<float>(i), std::sin(a)});
        }
        stack.push_back(r);
    }
    return stack;
}

} // namespace

TEST(ShapedMeshes, RoundedRectProfilePointsAndRadiusClamp) {
    // With x extent 1, y extent 0.5, radius 0.2 and 3 segments, each of the four corners gives 4
    // points, 16 in all. The first corner runs from (1, 0.3), which is 0.5 - 0.2, up to (0.8, 0.5)
    // on the top edge, and the corners follow counter-clockwise.
    const std::vector<glm::vec2> p = roundedRectProfile(1.0f, 0.5f, 0.2f, 3);
    ASSERT_EQ(p.size(), 16u);
    expectPoint(p[0], {1.0f, 0.3f});
    expectPoint(p[3], {0.8f, 0.5f});
    expectPoint(p[4], {-0.8f, 0.5f});
    expectPoint(p[15], {1.0f, -0.3f});

    // The 0.001 radius is raised, so the first point sits at 0.5 - 0.005 = 0.495.
    expectPoint(roundedRectProfile(1.0f, 0.5f, 0.001f, 3)[0], {1.0f, 0.495f}); // at least 0.005

    // A radius beyond the half depth: corners 1 and 2 share a centre, so the
    // short sides shrink to repeated points.
    const std::vector<glm::vec2> big = roundedRectProfile(1.0f, 0.5f, 2.0f, 3);
    // With the radius cut to 0.5, each corner centre sits on y 0. The end of the second arc and
    // the start of the third both land at (-1, 0), and the last and first arcs meet at (1, 0) in
    // the same way.
    expectPoint(big[7], {-1.0f, 0.0f});
    expectPoint(big[8], {-1.0f, 0.0f});
    expectPoint(big[15], {1.0f, 0.0f});
    expectPoint(big[0], {1.0f, 0.0f});

    // A negative segment count yields no points at all, rather than an outline of bare corners.
    EXPECT_TRUE(roundedRectProfile(1.0f, 1.0f, 0.1f, -1).empty());
}

TEST(ShapedMeshes, LoftFacesOutwardWhicheverWayTheRingsRun) {
    for (bool clockwise : {false, true}) {
        SCOPED_TRACE(clockwise ? "clockwise" : "counter-clockwise");
        MeshData m;
        // A triangle is added first, so the loft must offset its indices past the three vertices
        // already in the mesh.
        addTriangle(m, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {}, {}, {});
        addLoft(m, tube(4, 12, clockwise), 1);
        // 4 rings of 12 points give 48 vertices. The 3 bands hold 12 quads each, including the
        // quad that wraps from the last point to the first, so 36 quads at 6 indices each give
        // 216.
        ASSERT_EQ(m.vertices.size(), 3u + 48u);
        ASSERT_EQ(m.indices.size(), 3u + 6u * 12u * 3u);
        // Point 3 of ring 2 sits a quarter of the way round, so its u is 3 / 12 = 0.25.
        EXPECT_EQ(m.vertices[3 + 12 * 2 + 3].uv, glm::vec2(0.25f, 0.2f));
        // Dropping the triangle and shifting the indices down by 3 leaves a mesh of the loft alone
        // for the facing check.
        m.vertices.erase(m.vertices.begin(), m.vertices.begin() + 3);
        m.indices.erase(m.indices.begin(), m.indices.begin() + 3);
        for (uint32_t& i : m.indices) i -= 3;
        for (const Vertex& v : m.vertices) {
            const glm::vec3 radial(v.position.x, 0.0f, v.position.z);
            // Each radial vector is a unit cos/sin pair. A dot of 1 therefore means the normal is
            // exactly the outward radial direction, whichever order the points run.
            EXPECT_NEAR(glm::dot(v.normal, radial), 1.0f, 1e-4f);
        }
        // The test point lies on the tube's axis between rings, so every face must point away from
        // it.
        EXPECT_TRUE(facesPointAwayFrom(m, {0, 1.5f, 0}));
    }
}

TEST(ShapedMeshes, LoftOfTooFewRingsOrMismatchedRings) {
    MeshData single;
    // One ring has nothing to join to: its 5 points are still added, but no triangles are.
    addLoft(single, tube(1, 5, false), 0);
    EXPECT_EQ(single.vertices.size(), 5u);
    EXPECT_TRUE(single.indices.empty());

    std::vector<Ring> bad = tube(3, 6, false);
    // Ring 2 now has 5 points against 6 in the others, and mismatched rings add nothing.
    bad[2].pop_back();
    MeshData none;
    addLoft(none, bad, 0);
    // A third argument of 3 with three matching rings also adds nothing, so the mesh stays empty
    // after both calls.
    addLoft(none, tube(3, 6, false), 3);
    EXPECT_TRUE(none.vertices.empty());
}

TEST(ShapedMeshes, CapFacesHintAndSkipsDegenerateFans) {
    const Ring square = {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}};
    for (glm::vec3 hint : {glm::vec3(0, 1, 0), glm::vec3(0, -1, 0)}) {
        MeshData m;
        // The square's four edges fan from the centroid into 4 triangles with unshared vertices,
        // 12 in all, with the centroid first.
        addPolygonCap(m, square, hint);
        ASSERT_EQ(m.vertices.size(), 12u);
        EXPECT_EQ(m.vertices[0].position, glm::vec3(0.5f, 1.0f, 0.5f));
        for (const Vertex& v : m.vertices) EXPECT_EQ(v.normal, hint);
        // The test point sits one unit behind the cap, against the hint. Faces pointing away from
        // it therefore follow the hint, whichever way it goes.
        EXPECT_TRUE(facesPointAwayFrom(m, glm::vec3(0.5f, 1.0f, 0.5f) - hint));
    }
    MeshData m;
    // Three collinear points give only zero-area fans and the empty ring gives none, so neither
    // call adds a vertex.
    addPolygonCap(m, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 1, 0});
    addPolygonCap(m, {}, {0, 1, 0});
    EXPECT_TRUE(m.vertices.empty());
}

TEST(ShapedMeshes, SmoothQuadKeepsCallersOrder) {
    MeshData m;
    const glm::vec3 up(0, 2, 0);
    // Clockwise from +y: stays back-facing, normals only normalised.
    addSmoothQuad(m, {0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, up, up, up, {0, 0, 3}, {0, 0}, {1, 0},
                  {1, 1}, {0, 1});
    // The four corners are kept in the order given, without reordering.
    ASSERT_EQ(m.vertices.size(), 4u);
    EXPECT_EQ(m.vertices[1].position, glm::vec3(1, 0, 0));
    // The (0, 2, 0) normal comes out as (0, 1, 0) and the (0, 0, 3) one as (0, 0, 1). They are
    // normalised, not replaced by a face normal.
    EXPECT_EQ(m.vertices[0].normal, glm::vec3(0, 1, 0));
    EXPECT_EQ(m.vertices[3].normal, glm::vec3(0, 0, 1));
    EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    const glm::vec3 winding = glm::cross(m.vertices[1].position - m.vertices[0].position,
                                         m.vertices[2].position - m.vertices[0].position);
    // (1, 0, 0) x (1, 0, 1) = (0, -1, 0), so the kept winding faces down.
    EXPECT_LT(winding.y, 0.0f);
}

TEST(ShapedMeshes, RoundedBoxRingsAndCaps) {
    MeshData m;
    addRoundedBox(m, {0, 0, 0}, {1, 1, 1}, 0.1f);
    // The sides are 8 rings of 16 points, 128 vertices, and the cap vertices follow after them.
    ASSERT_GE(m.vertices.size(), 128u);
    // Returns the 16 vertices of ring i, which sit next to each other in ring order.
    auto ring = [&](int i) { return std::vector<Vertex>(m.vertices.begin() + 16 * i, m.vertices.begin() + 16 * (i + 1)); };
    // Reports the ring's x range and its height. The height is taken from the last point, since a
    // ring lies at one height.
    auto extent = [](const std::vector<Vertex>& r, float& lo, float& hi, float& y) {
        lo = 1e9f; hi = -1e9f;
        for (const Vertex& v : r) { lo = std::min(lo, v.position.x); hi = std::max(hi, v.position.x); y = v.position.y; }
    };
    struct Expect { int ring; float y, inset; };
    // Each case gives a ring index, the height that ring should sit at, and its inset from both x
    // faces of the unit box.
    const Expect cases[] = {{0, 0.1f, 0.0999f}, {3, 0.0f, 0.0f}, {4, 0.9f, 0.0f}, {7, 1.0f, 0.0999f}};
    for (const Expect& e : cases) {
        float lo, hi, y;
        extent(ring(e.ring), lo, hi, y);
        EXPECT_NEAR(y, e.y, 1e-5f) << e.ring;
        EXPECT_NEAR(lo, e.inset, 1e-5f) << e.ring;
        EXPECT_NEAR(hi, 1.0f - e.inset, 1e-5f) << e.ring;
    }
    // The 8 rings join into 7 bands of 16 quads at 6 indices each, which makes 672 indices.
    EXPECT_EQ(m.indices.size() - 672u, (m.vertices.size() - 128u)); // caps: one index per vertex
    bool bottomCap = false, topCap = false;
    // Only the vertices after the first 128 belong to the caps. Among them there must be one with
    // a downward normal at y 0.1 and one with an upward normal at y 1.0.
    for (size_t i = 128; i < m.vertices.size(); ++i) {
        const Vertex& v = m.vertices[i];
        if (std::abs(v.position.y - 0.1f) < 1e-5f && glm::distance(v.normal, glm::vec3(0, -1, 0)) < 1e-5f) bottomCap = true;
        if (std::abs(v.position.y - 1.0f) < 1e-5f && glm::distance(v.normal, glm::vec3(0, 1, 0)) < 1e-5f) topCap = true;
    }
    EXPECT_TRUE(bottomCap);
    EXPECT_TRUE(topCap);
    EXPECT_TRUE(isClosedAndOutward(m));
}

TEST(ShapedMeshes, RoundedBoxRadiusIsLimitedBySmallestHalfExtent) {
    MeshData m;
    // A radius of 5 is cut to 0.2, half of the 0.4 height, which is the smallest extent. The x and
    // z faces still reach their full 2 and 1.
    addRoundedBox(m, {0, 0, 0}, {2, 0.4f, 1}, 5.0f);
    EXPECT_NEAR(m.boundsMin().y, 0.0f, 1e-6f);
    EXPECT_NEAR(m.boundsMax().y, 0.4f, 1e-6f);
    EXPECT_NEAR(m.boundsMax().x, 2.0f, 1e-5f);
    EXPECT_NEAR(m.boundsMax().z, 1.0f, 1e-5f);
    // Radius 0.2 = half the height: the straight wall between the bands vanishes.
    EXPECT_NEAR(m.vertices[16 * 3].position.y, 0.0f, 1e-6f);
    EXPECT_NEAR(m.vertices[16 * 4].position.y, 0.2f, 1e-6f);
    EXPECT_NEAR(m.vertices[16 * 0].position.y, 0.2f, 1e-6f);
}
