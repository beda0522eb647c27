/*
 * Builds meshes with the box, quad, triangle, sphere and cylinder helpers, then checks their exact
 * vertex and index layouts, which way faces turn, and how appended geometry is offset. The add
 * functions append to a MeshData passed in. makeSphere and makeCylinder return a new mesh, which
 * appendTransformed copies into another mesh under a matrix. Winding and outward facing are judged
 * by the shared checks isClosedAndOutward and facesPointAwayFrom rather than by hand.
 */
#include "engine/render/MeshPrimitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "support/MeshChecks.h"

using namespace zlvr::render;
using zlvr::test::facesPointAwayFrom;
using zlvr::test::isClosedAndOutward;

namespace {

const glm::vec3 kX(1, 0, 0), kY(0, 1, 0), kZ(0, 0, 1);

// Half-extents of 1 give a box from -1 to 1. With texture scale 1, a face of side 2 gets texture
// coordinates from 0 to 2.
MeshData unitBox(float bevel, float textureScale = 1.0f) {
    MeshData m;
    addBox(m, {0, 0, 0}, kX, kY, kZ, {1, 1, 1}, textureScale, bevel);
    return m;
}

// Compares by distance within 1e-6, so rounding in the generator does not fail the check; only the
// position is printed on failure.
void expectVertex(const Vertex& v, glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
    EXPECT_NEAR(glm::distance(v.position, p), 0.0f, 1e-6f) << p.x << "," << p.y << "," << p.z;
    EXPECT_NEAR(glm::distance(v.normal, n), 0.0f, 1e-6f);
    EXPECT_NEAR(glm::distance(v.uv, uv), 0.0f, 1e-6f);
}

} // namespace

// Six faces of four corners give 24 vertices, and two triangles per face give 36 indices. Faces
// come in the order +X, -X, +Y, -Y, +Z, -Z, each with its corners contiguous.
TEST(MeshPrimitives, FlatUnitBoxLayout) {
    const MeshData m = unitBox(0.0f);
    ASSERT_EQ(m.vertices.size(), 24u);
    ASSERT_EQ(m.indices.size(), 36u);
    // The +X face: corners reordered by the quad rule, texture coordinates
    // staying with their corners.
    expectVertex(m.vertices[0], {1, -1, -1}, kX, {0, 0});
    expectVertex(m.vertices[1], {1, 1, -1}, kX, {0, 2});
    expectVertex(m.vertices[2], {1, 1, 1}, kX, {2, 2});
    expectVertex(m.vertices[3], {1, -1, 1}, kX, {2, 0});
    // Both triangles of a face share the diagonal from corner 0 to corner 2.
    EXPECT_EQ(std::vector<uint32_t>(m.indices.begin(), m.indices.begin() + 6),
              (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    const glm::vec3 faceNormals[6] = {kX, -kX, kY, -kY, kZ, -kZ};
    for (int f = 0; f < 6; ++f)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(m.vertices[f * 4 + c].normal, faceNormals[f]) << f;
    EXPECT_TRUE(isClosedAndOutward(m));
    EXPECT_TRUE(facesPointAwayFrom(m, {0, 0, 0}));
}

// A zero, tiny (1e-5) or negative bevel falls back to the flat 24-vertex box; a real bevel gives
// 96 vertices and 132 indices, or 44 triangles.
TEST(MeshPrimitives, BevelChoosesFlatOrChamferedBox) {
    struct Case { float bevel; size_t vertices, indices; };
    const Case cases[] = {{0.0f, 24, 36}, {1e-5f, 24, 36}, {-0.3f, 24, 36}, {0.5f, 96, 132}, {0.01f, 96, 132}};
    for (const Case& c : cases) {
        const MeshData m = unitBox(c.bevel);
        EXPECT_EQ(m.vertices.size(), c.vertices) << c.bevel;
        EXPECT_EQ(m.indices.size(), c.indices) << c.bevel;
        // Outer extents never change with the bevel.
        EXPECT_EQ(m.boundsMin(), glm::vec3(-1));
        EXPECT_EQ(m.boundsMax(), glm::vec3(1));
    }
}

TEST(MeshPrimitives, ChamferedBoxInsetsFacesButKeepsTheirTextureSize) {
    const MeshData m = unitBox(0.5f); // clamped to 0.2
    for (int c = 0; c < 4; ++c) {
        const Vertex& v = m.vertices[c];
        EXPECT_EQ(v.position.x, 1.0f);
        // With the bevel clamped to 0.2, the +X face is inset to 1 - 0.2 = 0.8 in y and z, yet its
        // texture coordinates still span 0 to 2 as on the full face.
        EXPECT_NEAR(std::abs(v.position.y), 0.8f, 1e-6f);
        EXPECT_NEAR(std::abs(v.position.z), 0.8f, 1e-6f);
        EXPECT_EQ(v.normal, kX);
        EXPECT_TRUE(v.uv.x == 0.0f || v.uv.x == 2.0f);
        EXPECT_TRUE(v.uv.y == 0.0f || v.uv.y == 2.0f);
    }
    EXPECT_TRUE(isClosedAndOutward(m));
    EXPECT_TRUE(facesPointAwayFrom(m, {0, 0, 0}));
}

TEST(MeshPrimitives, RotatedAndStretchedBoxesStayClosedAndOutward) {
    // The columns of a 0.7 radian rotation about (1, 2, 3) serve as the box axes, so no face lines
    // up with a world axis; unequal half-extents and texture scale 2 cover the uneven case.
    const glm::mat3 r = glm::mat3(glm::rotate(glm::mat4(1.0f), 0.7f, glm::normalize(glm::vec3(1, 2, 3))));
    const glm::vec3 centre(3, -2, 5);
    for (float bevel : {0.0f, 0.05f}) {
        MeshData m;
        addBox(m, centre, r[0], r[1], r[2], {0.5f, 1.5f, 2.5f}, 2.0f, bevel);
        EXPECT_TRUE(isClosedAndOutward(m)) << bevel;
        EXPECT_TRUE(facesPointAwayFrom(m, centre)) << bevel;
    }
}

TEST(MeshPrimitives, BoxMinMaxMatchesCentredBox) {
    MeshData a, b;
    // Corners (0,0,0) and (2,4,6) give centre (1,2,3) and half-extents (1,2,3), so both calls must
    // yield identical vertices and indices.
    addBoxMinMax(a, {0, 0, 0}, {2, 4, 6}, 0.5f, 0.1f);
    addBox(b, {1, 2, 3}, kX, kY, kZ, {1, 2, 3}, 0.5f, 0.1f);
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    EXPECT_EQ(a.indices, b.indices);
    for (size_t i = 0; i < a.vertices.size(); ++i) {
        EXPECT_EQ(a.vertices[i].position, b.vertices[i].position);
        EXPECT_EQ(a.vertices[i].normal, b.vertices[i].normal);
        EXPECT_EQ(a.vertices[i].uv, b.vertices[i].uv);
    }
}

TEST(MeshPrimitives, ZeroThicknessPanelKeepsCornerOrderOnBothFaces) {
    MeshData m;
    // Half-extent 0 on x puts the +X and -X faces in the same plane, x = 0.
    addBox(m, {0, 0, 0}, kX, kY, kZ, {0, 1, 1}, 1.0f, 0.0f);
    ASSERT_EQ(m.vertices.size(), 24u);
    // Only the normal is checked here: all eight vertices of the two x faces end up facing -X.
    for (int c = 0; c < 8; ++c) expectVertex(m.vertices[c], m.vertices[c].position, -kX, m.vertices[c].uv);
    // Vertex 1 of the first face matches vertex 5 of the second in position and texture
    // coordinates, so both faces keep one corner order.
    expectVertex(m.vertices[1], {0, -1, 1}, -kX, {2, 0});
    expectVertex(m.vertices[5], {0, -1, 1}, -kX, {2, 0});
}

TEST(MeshPrimitives, QuadAndTriangleTurnTowardsTheHint) {
    MeshData m;
    // Given clockwise as seen from +y: the quad rule reorders it.
    addQuad(m, {0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, kY, {0, 0}, {1, 0}, {1, 1}, {0, 1});
    // The edges give (1,0,0) × (1,0,1) = (0,-1,0), which opposes the hint, so the second and
    // fourth corners trade places and carry their texture coordinates along.
    expectVertex(m.vertices[1], {0, 0, 1}, kY, {0, 1});
    expectVertex(m.vertices[3], {1, 0, 0}, kY, {1, 0});

    // Here (1,0,0) × (0,0,1) = (0,-1,0) also opposes the hint, so the second and third corners
    // trade places; indices continue after the quad's four vertices as 4, 5, 6.
    addTriangle(m, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, kY, {0, 0}, {1, 0}, {0, 1});
    ASSERT_EQ(m.vertices.size(), 7u);
    expectVertex(m.vertices[5], {0, 0, 1}, kY, {0, 1});
    EXPECT_EQ(std::vector<uint32_t>(m.indices.begin() + 6, m.indices.end()), (std::vector<uint32_t>{4, 5, 6}));
    // The point lies below the y = 0 plane, so faces turned to +Y point away from it.
    EXPECT_TRUE(facesPointAwayFrom(m, {0.3f, -1.0f, 0.3f}));
}

TEST(MeshPrimitives, DegenerateQuadAndTriangle) {
    MeshData m;
    // Collinear corners add nothing at all, not even vertices.
    addTriangle(m, {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, kY, {}, {}, {});
    EXPECT_TRUE(m.vertices.empty());
    EXPECT_TRUE(m.indices.empty());
    const glm::vec3 hint(0, 3, 0);
    // A quad collapsed to one point is still emitted, and each normal is the hint exactly as given
    // (length 3), not normalised.
    addQuad(m, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, hint, {}, {}, {}, {});
    ASSERT_EQ(m.vertices.size(), 4u);
    for (const Vertex& v : m.vertices) EXPECT_EQ(v.normal, hint);
}

TEST(MeshPrimitives, AppendedGeometryIsOffsetAndPreservesEarlierContent) {
    MeshData m;
    addTriangle(m, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, kZ, {}, {}, {});
    const MeshData before = m;
    addBoxMinMax(m, {0, 0, 0}, {1, 1, 1}, 1.0f, 0.0f);
    EXPECT_EQ(m.vertices[0].position, before.vertices[0].position);
    // The box's first index 0 is shifted by the triangle's three vertices to 3, and its last
    // vertex becomes 3 + 24 - 1 = 26.
    EXPECT_EQ(m.indices[3], 3u);
    EXPECT_EQ(*std::max_element(m.indices.begin(), m.indices.end()), 26u);

    const MeshData sphere = makeSphere(1.0f, 6, 4);
    appendTransformed(m, sphere, glm::mat4(1.0f));
    // The sphere's indices start after 3 + 36 = 39 earlier ones and are shifted by the 3 + 24 = 27
    // vertices already present.
    EXPECT_EQ(m.indices[3 + 36], 27u + sphere.indices[0]);
}

TEST(MeshPrimitives, AppendTransformedMovesNormalsWithTheSurface) {
    const MeshData sphere = makeSphere(1.0f, 12, 8);
    MeshData doubled;
    // Under a uniform scale of 2, positions double while normals are brought back to unit length.
    appendTransformed(doubled, sphere, glm::scale(glm::mat4(1.0f), glm::vec3(2.0f)));
    for (size_t i = 0; i < sphere.vertices.size(); ++i) {
        EXPECT_EQ(doubled.vertices[i].position, sphere.vertices[i].position * 2.0f);
        EXPECT_NEAR(glm::length(doubled.vertices[i].normal), 1.0f, 1e-5f);
        EXPECT_EQ(doubled.vertices[i].uv, sphere.vertices[i].uv);
    }
    // On the ellipsoid x^2 + (y/2)^2 + z^2 = 1 the normal is along (x, y/4, z).
    MeshData tall;
    // Scaling y by 2 moves sphere point (x, y/2, z), whose normal is itself, to (x, y, z). The
    // normal scales by the inverse transpose (1, 1/2, 1), giving (x, y/4, z), and the translation
    // must leave it alone.
    const glm::mat4 t = glm::translate(glm::mat4(1.0f), {5, 0, 0}) * glm::scale(glm::mat4(1.0f), {1, 2, 1});
    appendTransformed(tall, sphere, t);
    for (const Vertex& v : tall.vertices) {
        const glm::vec3 p = v.position - glm::vec3(5, 0, 0);
        const glm::vec3 expected = glm::normalize(glm::vec3(p.x, p.y / 4.0f, p.z));
        EXPECT_NEAR(glm::distance(v.normal, expected), 0.0f, 1e-4f);
    }
}

TEST(MeshPrimitives, SphereLayout) {
    const MeshData m = makeSphere(1.0f, 16, 10);
    // 16 segments plus a seam column give 17 vertices per ring over 11 rings, so 17 × 11 = 187;
    // 960 is 16 × 10 × 6.
    ASSERT_EQ(m.vertices.size(), 187u);
    ASSERT_EQ(m.indices.size(), 960u);
    expectVertex(m.vertices[0], {0, 1, 0}, {0, 1, 0}, {0, 0});
    // Seam column repeats the first with u = 1; the last ring is the south pole.
    EXPECT_NEAR(glm::distance(m.vertices[16 + 17].position, m.vertices[17].position), 0.0f, 1e-6f);
    // Ring 1 starts at vertex 17, so its seam vertex is 33, and its v is 1/10.
    EXPECT_EQ(m.vertices[16 + 17].uv, glm::vec2(1.0f, 0.1f));
    expectVertex(m.vertices[186], {0, -1, 0}, {0, -1, 0}, {1, 1});
    EXPECT_TRUE(isClosedAndOutward(m));
    EXPECT_TRUE(facesPointAwayFrom(makeSphere(2.5f, 7, 5), {0, 0, 0}));
}

TEST(MeshPrimitives, CylinderLayout) {
    // Vertex 0 sits at the bottom with v = 1 and vertex 1 at the top with v = 0. The side ends
    // before the cap centres at vertices 18 and 28.
    const MeshData m = makeCylinder(1.0f, 2.0f, 8);
    ASSERT_EQ(m.vertices.size(), 38u);
    ASSERT_EQ(m.indices.size(), 96u);
    expectVertex(m.vertices[0], {1, 0, 0}, {1, 0, 0}, {0, 1});
    expectVertex(m.vertices[1], {1, 2, 0}, {1, 0, 0}, {0, 0});
    // Segment 2 of 8 is a quarter turn: towards -z.
    expectVertex(m.vertices[4], {0, 0, -1}, {0, 0, -1}, {0.25f, 1});
    // Cap centres face -Y and +Y and sample the middle of the texture.
    expectVertex(m.vertices[18], {0, 0, 0}, -kY, {0.5f, 0.5f});
    expectVertex(m.vertices[28], {0, 2, 0}, kY, {0.5f, 0.5f});
    EXPECT_TRUE(isClosedAndOutward(m));
    EXPECT_TRUE(facesPointAwayFrom(m, {0, 1, 0}));
}

TEST(MeshPrimitives, EmptyMeshBoundsAreInverted) {
    const MeshData m;
    // Bounds start from the opposite extremes and no vertex narrows them, so an empty mesh reports
    // min above max.
    EXPECT_EQ(m.boundsMin(), glm::vec3(std::numeric_limits<float>::max()));
    EXPECT_EQ(m.boundsMax(), glm::vec3(-std::numeric_limits<float>::max()));
}
