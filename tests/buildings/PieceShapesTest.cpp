/*
 * Tests the piece mesh builders. Each case fills a fresh PieceBuilder through one or more add
 * calls, then reads one material slot's mesh back with meshFor and checks it through vertex and
 * index counts, bounds, normals, and the closed-and-outward and faces-away checks from the support
 * helpers. A builder is made per case so that meshes from different shapes never share a slot.
 * Calls that take a slot number choose the mesh that meshFor returns. addOpeningFrame,
 * addWallTrims, addGableRoof and addGlazedPanel take no slot, and the tests read their geometry
 * from slots 0 to 4.
 */
#include "buildings/PieceShapes.h"

#include "support/MeshChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace zlvr::buildings {
namespace {

using glm::vec3;

// Every vertex of a mesh, as a predicate over positions.
bool allVertices(const render::MeshData& mesh, const std::function<bool(vec3)>& ok) {
    // Stops at the first vertex that fails, so an empty mesh passes.
    for (const render::Vertex& v : mesh.vertices)
        if (!ok(v.position)) return false;
    return true;
}

TEST(PieceShapes, SolidShapesAreClosedAndFaceOutwards) {
    struct Case {
        std::string name;
        std::function<void(PieceBuilder&)> add;
    };
    // The first curved wall has half-chord 2 and sagitta 0.8284271. That gives radius (4 + 0.686)
    // / 1.657 = 2.828 and a quarter-circle arc. The second is shallow with five segments, so both
    // ends of the segment-count range are covered.
    const std::vector<Case> cases = {
        {"box", [](PieceBuilder& b) { addPieceBox(b, 0, {-1, 0, -0.1f}, {1, 2, 0.1f}); }},
        {"box in half texture scale", [](PieceBuilder& b) { addPieceBox(b, 0, {-2, 0, -2}, {2, 0.2f, 2}, 0.5f); }},
        {"rolled box", [](PieceBuilder& b) { addRolledBox(b, 0, {0.4f, 2, 0}, 1.1f, {0.45f, 0.08f, 0.08f}); }},
        {"yawed box", [](PieceBuilder& b) { addYawedBox(b, 0, {1, 8, 0.5f}, -2.2f, {0.2f, 0.35f, 0.3f}); }},
        {"cylinder", [](PieceBuilder& b) { addCylinder(b, 0, {0, 0.3f, 0}, 0.07f, 3.7f, 10); }},
        {"ellipsoid", [](PieceBuilder& b) { addEllipsoid(b, 0, {0.3f, 1.3f, 0.2f}, {0.4f, 0.35f, 0.4f}); }},
        {"cone", [](PieceBuilder& b) { addCone(b, 0, {0, 2.1f, 0}, 1.4f, 0.5f, 12); }},
        {"curved wall", [](PieceBuilder& b) { addCurvedWall(b, 0, 2, 0.8284271f, 0, 3, 0.25f, 16); }},
        {"shallow curved wall", [](PieceBuilder& b) { addCurvedWall(b, 0, 3, 0.2f, 1, 1.5f, 0.1f, 5); }},
    };
    for (const Case& c : cases) {
        PieceBuilder b;
        c.add(b);
        // Every shape is built alone in slot 0, so the check sees only that shape's triangles, and
        // the case name is printed on failure.
        EXPECT_TRUE(test::isClosedAndOutward(b.meshFor(0))) << c.name;
    }
}

// Both boxes get the same 0.5 radian turn and the same half-extents, so only the rotation axis and
// its sign differ.
TEST(PieceShapes, TurnedBoxesTurnTheWayTheirAnglesSay) {
    // A long thin box: the vertices at its +x end show where its x axis went.
    const auto farEnd = [](const render::MeshData& mesh, vec3 axis) {
        // Starts below any real projection, so the first vertex is always taken; on ties the
        // earlier vertex is kept.
        vec3 best(0.0f);
        float bestDot = -1e9f;
        for (const render::Vertex& v : mesh.vertices)
            if (glm::dot(v.position, axis) > bestDot) bestDot = glm::dot(v.position, axis), best = v.position;
        return best;
    };
    PieceBuilder rolled, yawed;
    // The half-length is 1, so the tip moves by sin 0.5, about 0.479. The far-x corner is offset
    // by a 0.05 half-thickness, which still leaves it above 0.4, for example 0.479 - 0.044 =
    // 0.435.
    addRolledBox(rolled, 0, vec3(0.0f), 0.5f, {1.0f, 0.05f, 0.05f});
    addYawedBox(yawed, 0, vec3(0.0f), 0.5f, {1.0f, 0.05f, 0.05f});
    EXPECT_GT(farEnd(rolled.meshFor(0), {1, 0, 0}).y, 0.4f);   // +x turned towards +y
    EXPECT_LT(farEnd(yawed.meshFor(0), {1, 0, 0}).z, -0.4f);   // +x turned towards -z
    // A turn about the stated axis leaves the other axis's extent at its half-size. A turn about
    // the wrong axis would widen that bound past 0.05.
    EXPECT_NEAR(rolled.meshFor(0).boundsMax().z, 0.05f, 1e-6f); // about z only
    EXPECT_NEAR(yawed.meshFor(0).boundsMax().y, 0.05f, 1e-6f);  // about y only
}

TEST(PieceShapes, CylinderAndEllipsoidSpanTheirStatedExtents) {
    PieceBuilder b;
    // Base at y 0.3 plus length 3.7 puts the top at 4.0. Radius 0.07 gives the +x extent exactly,
    // so there is a vertex at angle zero.
    addCylinder(b, 1, {0.0f, 0.3f, 0.0f}, 0.07f, 3.7f, 10);
    EXPECT_NEAR(b.meshFor(1).boundsMin().y, 0.3f, 1e-6f);
    EXPECT_NEAR(b.meshFor(1).boundsMax().y, 4.0f, 1e-6f);
    EXPECT_NEAR(b.meshFor(1).boundsMax().x, 0.07f, 1e-6f);

    addEllipsoid(b, 2, {1.0f, 2.0f, 3.0f}, {0.5f, 0.25f, 0.75f});
    const render::MeshData& e = b.meshFor(2);
    // These counts fix the ellipsoid's tessellation, so any change to its ring or segment counts
    // must update them.
    EXPECT_EQ(e.vertices.size(), 187u);
    EXPECT_EQ(e.indices.size(), 960u);
    // The centre y is 2 and the y semi-axis is 0.25, which gives 2.25 and 1.75; x is 1 + 0.5.
    EXPECT_NEAR(e.boundsMax().y, 2.25f, 1e-6f);
    EXPECT_NEAR(e.boundsMin().y, 1.75f, 1e-6f);
    EXPECT_NEAR(e.boundsMax().x, 1.5f, 1e-6f);
    for (const render::Vertex& v : e.vertices) EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-5f);
}

TEST(PieceShapes, ConeHasOutwardSidesAndADownwardBase) {
    PieceBuilder b;
    addCone(b, 7, {0.0f, 0.0f, 0.0f}, 1.4f, 0.5f, 12);
    const render::MeshData& cone = b.meshFor(7);
    // Twelve segments give 24 triangles, 72 indices. Each triangle is sorted by the normal of its
    // first vertex.
    ASSERT_EQ(cone.indices.size(), 24u * 3u);
    int sides = 0, bases = 0;
    for (size_t t = 0; t < cone.indices.size(); t += 3) {
        const vec3 n = cone.vertices[cone.indices[t]].normal;
        // An upward-leaning normal marks a side facet. Its horizontal part must agree with the
        // direction from the axis to the facet's centroid.
        if (n.y > 0.0f) {
            ++sides;
            const vec3 mid = (cone.vertices[cone.indices[t]].position + cone.vertices[cone.indices[t + 1]].position +
                              cone.vertices[cone.indices[t + 2]].position) / 3.0f;
            EXPECT_GT(glm::dot(glm::vec2(n.x, n.z), glm::vec2(mid.x, mid.z)), 0.0f) << "side " << t / 3;
        } else {
            ++bases;
            EXPECT_NEAR(n.y, -1.0f, 1e-6f);
        }
    }
    EXPECT_EQ(sides, 12);
    EXPECT_EQ(bases, 12);
    // The reference point sits inside the cone, just above its base.
    EXPECT_TRUE(test::facesPointAwayFrom(cone, {0.0f, 0.1f, 0.0f}));
}

TEST(PieceShapes, CurvedWallFollowsItsArc) {
    PieceBuilder b;
    addCurvedWall(b, 0, 2.0f, 0.8284271f, 0.0f, 3.0f, 0.25f, 16);
    const render::MeshData& wall = b.meshFor(0);
    // Sixteen segments of 8 direct vertices and two quads, then two end quads.
    EXPECT_EQ(wall.vertices.size(), 16u * 16u + 8u);
    EXPECT_EQ(wall.indices.size(), 16u * 24u + 12u);

    // Radius 2.828427 about (0, -2): the outer face ends 0.125 beyond the chord
    // ends along the radius, at (+-2.0884, 0.0884).
    EXPECT_NEAR(wall.boundsMax().x, 2.0884f, 1e-4f);
    EXPECT_NEAR(wall.boundsMin().x, -2.0884f, 1e-4f);
    // Vertex 0 is the outer face's vertex at the -x end, so emission starts there.
    EXPECT_NEAR(wall.vertices[0].position.x, -2.0884f, 1e-4f);
    EXPECT_NEAR(wall.vertices[0].position.z, 0.0884f, 1e-4f);
    // Apex of the outer face: sagitta plus half the thickness.
    EXPECT_NEAR(wall.boundsMax().z, 0.8284271f + 0.125f, 1e-4f);
    float maxU = 0.0f;
    for (const render::Vertex& v : wall.vertices) maxU = std::max(maxU, v.uv.x);
    // The half-chord 2 over radius 2.828427 spans 45 degrees each side. The arc length is
    // therefore 2.828427 × π/2 ≈ 4.443, and u runs along it.
    EXPECT_NEAR(maxU, 4.443f, 1e-3f); // arc length of the centre line

    // Curved faces carry radial normals: on the outer face they point away
    // from the arc's centre.
    for (size_t i = 0; i < 4; ++i) {
        const render::Vertex& v = wall.vertices[i];
        const glm::vec2 radial = glm::normalize(glm::vec2(v.position.x, v.position.z + 2.0f));
        EXPECT_NEAR(glm::dot(radial, glm::vec2(v.normal.x, v.normal.z)), 1.0f, 1e-5f);
    }
}

TEST(PieceShapes, OpeningFrameAndTrimsStandProudOfTheWall) {
    PieceBuilder sill;
    addOpeningFrame(sill, -0.6f, 0.6f, 1.0f, 2.2f, true);
    // Frame geometry lands in slot 1. Adding a sill or trims raises the vertex count by whole
    // multiples of 96.
    EXPECT_EQ(sill.meshFor(1).vertices.size(), 4u * 96u);
    EXPECT_NEAR(sill.meshFor(1).boundsMax().z, 0.215f, 1e-6f);
    // The frame reaches 0.08 beyond the opening at both bottom (1.0 - 0.08) and top (2.2 + 0.08).
    EXPECT_NEAR(sill.meshFor(1).boundsMin().y, 0.92f, 1e-6f);
    EXPECT_NEAR(sill.meshFor(1).boundsMax().y, 2.28f, 1e-6f);

    PieceBuilder door;
    addOpeningFrame(door, -0.6f, 0.6f, 0.0f, 2.2f, false);
    addWallTrims(door, true);
    EXPECT_EQ(door.meshFor(1).vertices.size(), 6u * 96u);
    // Without a sill the frame stands 0.165 proud, against 0.215 with one.
    EXPECT_NEAR(door.meshFor(1).boundsMax().z, 0.165f, 1e-6f);
    // Nothing in the doorway.
    EXPECT_TRUE(allVertices(door.meshFor(1), [](vec3 p) { return !(std::abs(p.x) < 0.6f - 1e-5f && p.y < 2.2f - 1e-5f); }));
}

TEST(PieceShapes, GableRoofOverhangsBelowItsBase) {
    PieceBuilder b;
    // Walls 2 by 2 from centre, ridge at 1.8, overhang 0.35. Roof faces go to slot 2, undersides
    // and fascias to slot 1, gables to slot 0.
    addGableRoof(b, 2.0f, 2.0f, 1.8f, 0.35f, 0.0f);
    EXPECT_NEAR(b.meshFor(1).boundsMin().y, -0.435f, 1e-5f); // fascia bottom under the eaves
    EXPECT_NEAR(b.meshFor(2).boundsMin().y, -0.315f, 1e-5f);
    EXPECT_NEAR(b.meshFor(2).boundsMax().y, 1.8f, 1e-6f);
    // 2 + 0.35 overhang along both x and z.
    EXPECT_NEAR(b.meshFor(2).boundsMax().x, 2.35f, 1e-6f);
    EXPECT_NEAR(b.meshFor(2).boundsMax().z, 2.35f, 1e-6f);
    EXPECT_NEAR(b.meshFor(0).boundsMax().x, 2.0f, 1e-6f); // gables on the wall line

    // Roof faces look up and out over their side, undersides down, the gables
    // outwards along x.
    for (const render::Vertex& v : b.meshFor(2).vertices) {
        EXPECT_GT(v.normal.y, 0.5f);
        // Each roof face's normal z must match the sign of its z position, so both slopes face
        // away from the ridge.
        EXPECT_GE(v.normal.z * v.position.z, 0.0f); // ridge at z 0
    }
    const render::MeshData& under = b.meshFor(1);
    for (size_t i = 0; i < under.vertices.size(); i += 8) // underside of each side, then its fascia
        EXPECT_LT(under.vertices[i].normal.y, -0.5f);
    for (const render::Vertex& v : b.meshFor(0).vertices) EXPECT_GT(v.normal.x * v.position.x, 0.0f);
    // The point lies under the ridge, inside the roof volume.
    EXPECT_TRUE(test::facesPointAwayFrom(b.meshFor(2), {0.0f, 0.3f, 0.0f}));
    EXPECT_TRUE(test::facesPointAwayFrom(b.meshFor(0), {0.0f, 0.3f, 0.0f}));
}

TEST(PieceShapes, GlazedPanelFramesItsPane) {
    PieceBuilder b;
    // Pane goes to slot 3, frame to slot 4. Width 2 from centre, height 0 to 3, depth 0.125, frame
    // width 0.09.
    addGlazedPanel(b, 2.0f, 0.0f, 3.0f, 0.125f, 0.09f);
    const render::MeshData& pane = b.meshFor(3);
    const render::MeshData& frame = b.meshFor(4);
    EXPECT_EQ(frame.vertices.size(), 5u * 96u);
    // The pane stops one frame width inside: 2 - 0.09 = 1.91 and 0 + 0.09 = 0.09.
    EXPECT_NEAR(pane.boundsMax().x, 1.91f, 1e-6f);
    EXPECT_NEAR(pane.boundsMin().y, 0.09f, 1e-6f);
    // The pane is thinner than the frame: 0.125 × 0.45 = 0.05625.
    EXPECT_NEAR(pane.boundsMax().z, 0.05625f, 1e-6f);
    EXPECT_NEAR(frame.boundsMax().x, 2.0f, 1e-6f);
    EXPECT_NEAR(frame.boundsMax().z, 0.125f, 1e-6f);
    EXPECT_NEAR(frame.boundsMax().y, 3.0f, 1e-6f);
}

} // namespace
} // namespace zlvr::buildings
