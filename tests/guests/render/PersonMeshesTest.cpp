/*
 * Checks the mesh building blocks for people and the full standing figure built from them. The
 * primitives (limb tube, ellipsoid, lathe, smoothed normals, head depth and head shell) are tested
 * for vertex counts, outward winding, closure and bounds. The figure from buildStandingPerson is
 * an indexed set of part meshes, checked for filled and finite data, for staying inside the body's
 * bounding box, for legs reaching the ground through the hip and knee offsets, for shells trimmed
 * to their regions, and for being the same on every build.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "guests/render/PersonMeshes.h"
#include "support/MeshChecks.h"

namespace zlvr::guests {
namespace {

using render::MeshData;

const StandingPersonMeshes& person() {
    // Built once, on first use, and shared by every test below.
    static const StandingPersonMeshes p = buildStandingPerson();
    return p;
}

// Beyond finiteness this also requires unit normals within 1e-3, every index inside the vertex
// array and a whole number of triangles.
bool allFinite(const MeshData& m) {
    for (const render::Vertex& v : m.vertices) {
        if (!std::isfinite(v.position.x) || !std::isfinite(v.position.y) || !std::isfinite(v.position.z)) return false;
        if (!std::isfinite(v.normal.x) || !std::isfinite(v.normal.y) || !std::isfinite(v.normal.z)) return false;
        if (std::abs(glm::length(v.normal) - 1.0f) > 1e-3f) return false;
    }
    for (uint32_t i : m.indices)
        if (i >= m.vertices.size()) return false;
    return m.indices.size() % 3 == 0;
}

TEST(PersonPrimitives, DegenerateLimbAddsNothingNotEvenCaps) {
    MeshData m;
    // The two ends are 0.00005 apart, which addLimb treats as zero length, so it adds nothing at
    // all.
    addLimb(m, {0.1f, 0.2f, 0.3f}, {0.1f, 0.2f, 0.30005f}, 0.05f, 0.04f, 12);
    EXPECT_TRUE(m.vertices.empty());
    EXPECT_TRUE(m.indices.empty());
}

TEST(PersonPrimitives, LimbTubeFacesOutwardAlongAnyDirection) {
    // Directions near and away from the vertical switch the reference vector.
    for (glm::vec3 dir : {glm::vec3(0, -1, 0), glm::vec3(0, 1, 0), glm::vec3(1, 0.2f, 0), glm::vec3(0, 0.95f, 0.3f)}) {
        MeshData m;
        const glm::vec3 start(0.2f, 1.0f, -0.1f);
        const glm::vec3 end = start + 0.4f * glm::normalize(dir);
        addLimb(m, start, end, 0.06f, 0.03f, 10);
        // Five rings of 11 vertices (10 segments plus a seam duplicate) make the tube, followed by
        // two caps of 15 by 9 vertices each.
        ASSERT_EQ(m.vertices.size(), 5u * 11u + 2u * 15u * 9u);
        ASSERT_TRUE(allFinite(m));
        // The tube (first 4 x 10 quads): every triangle faces away from the axis.
        const glm::vec3 d = glm::normalize(end - start);
        // The tube has 4 by 10 quads of 6 indices, and the caps follow.
        for (size_t t = 0; t < 4 * 10 * 6; t += 3) {
            const glm::vec3 p0 = m.vertices[m.indices[t]].position;
            const glm::vec3 p1 = m.vertices[m.indices[t + 1]].position;
            const glm::vec3 p2 = m.vertices[m.indices[t + 2]].position;
            const glm::vec3 mid = (p0 + p1 + p2) / 3.0f;
            // The part of the centroid's offset that is perpendicular to the axis; a triangle
            // faces outward when its normal points along it.
            const glm::vec3 off = mid - start - d * glm::dot(mid - start, d);
            EXPECT_GT(glm::dot(glm::cross(p1 - p0, p2 - p0), off), 0.0f) << t;
        }
        // The last ring sits on the end at the end radius.
        EXPECT_NEAR(glm::distance(m.vertices[4 * 11].position, end), 0.03f, 1e-5f);
    }
}

TEST(PersonPrimitives, EllipsoidIsClosedAndOutward) {
    MeshData m;
    addEllipsoid(m, {1.0f, 2.0f, 3.0f}, {0.5f, 0.2f, 0.3f}, 12, 8);
    EXPECT_TRUE(test::isClosedAndOutward(m));
    // With centre (1, 2, 3) and radii (0.5, 0.2, 0.3), the top is at 2 + 0.2 and the left side at
    // 1 - 0.5.
    EXPECT_NEAR(m.boundsMax().y, 2.2f, 1e-5f);
    EXPECT_NEAR(m.boundsMin().x, 0.5f, 1e-3f);
}

TEST(PersonPrimitives, LatheIsClosedWithSmoothSeamAndFlatCaps) {
    const LatheRow rows[] = {{0.0f, 0.2f, 0.1f, 0.0f}, {0.3f, 0.25f, 0.12f, 0.02f}, {0.6f, 0.1f, 0.08f, 0.0f}};
    MeshData m;
    // A vertex already in the mesh shows that addLathe appends without touching earlier data.
    m.vertices.push_back({{9, 9, 9}, {1, 0, 0}, {0, 0}}); // what the mesh held before stays put
    const int S = 16;
    addLathe(m, rows, S, 2.6f);
    EXPECT_EQ(m.vertices[0].position, glm::vec3(9, 9, 9));
    MeshData lathe;
    addLathe(lathe, rows, S, 2.6f);
    EXPECT_TRUE(test::isClosedAndOutward(lathe));
    // For S = 16: 3 rows of 17 vertices with a seam duplicate, plus two caps of 18, which is 51 +
    // 36 = 87.
    ASSERT_EQ(lathe.vertices.size(), 3u * (S + 1) + 2u * (S + 2));
    for (int k = 0; k < 3; ++k) {
        const render::Vertex& first = lathe.vertices[k * (S + 1)];
        const render::Vertex& last = lathe.vertices[k * (S + 1) + S];
        // The first and last vertex of each row share a position at the seam and must carry the
        // same normal, so no crease shows.
        EXPECT_LT(glm::distance(first.normal, last.normal), 1e-6f) << "row " << k;
    }
    // The middle row's side normal points mostly sideways, not up.
    EXPECT_LT(std::abs(lathe.vertices[1 * (S + 1) + 0].normal.y), 0.5f);
    for (size_t v = 3u * (S + 1); v < lathe.vertices.size(); ++v) {
        // The first cap after the rows faces down and the second faces up.
        const float expected = v < 3u * (S + 1) + (S + 2) ? -1.0f : 1.0f;
        EXPECT_EQ(lathe.vertices[v].normal, glm::vec3(0, expected, 0)) << v;
    }
    // The caps extend past the end rows by 0.35 times each end row's third value: 0.035 below the
    // first row and 0.028 above the last.
    EXPECT_NEAR(lathe.boundsMin().y, -0.35f * 0.1f, 1e-6f);
    EXPECT_NEAR(lathe.boundsMax().y, 0.6f + 0.35f * 0.08f, 1e-6f);
}

TEST(PersonPrimitives, SmoothNormalsWeighByAreaAndLeaveEarlierVertices) {
    // Two triangles meeting at the origin: a large one facing +z and a small
    // one facing +x; the shared corner leans towards the large one.
    MeshData m;
    // The large triangle's unnormalised normal is (0, 0, 1) and the small one's is (0.01, 0, 0),
    // so vertex 3, which shares the origin, ends near (0.01, 0, 1) normalised.
    m.vertices = {{{0, 0, 0}, {0, 1, 0}, {}}, {{1, 0, 0}, {}, {}},    {{0, 1, 0}, {}, {}},
                  {{0, 0, 0}, {}, {}},        {{0, 0.1f, 0}, {}, {}}, {{0, 0, 0.1f}, {}, {}}};
    m.indices = {0, 1, 2, 3, 4, 5};
    // With these arguments vertex 0 keeps its normal, while vertex 3, at the same position, picks
    // up both triangles.
    smoothNormals(m, 1, 0);
    EXPECT_EQ(m.vertices[0].normal, glm::vec3(0, 1, 0));
    const glm::vec3 n = m.vertices[3].normal;
    EXPECT_NEAR(glm::length(n), 1.0f, 1e-6f);
    EXPECT_GT(n.z, 0.99f);
    EXPECT_GT(n.x, 0.0f);
}

TEST(PersonPrimitives, HeadSurfaceDepthFindsTheSculptedFace) {
    // At the face centre the depth equals the z of the head shape along +z at scale 1.
    EXPECT_NEAR(headSurfaceDepth(0.0f, 0.0f), headShape({0, 0, 1}, 1.0f).z, 1e-6f);
    for (glm::vec2 q : {glm::vec2(0.03f, 0.012f), glm::vec2(0.02f, -0.05f), glm::vec2(0.0f, 0.02f)}) {
        const float z = headSurfaceDepth(q.x, q.y);
        EXPECT_GT(z, 0.05f);
        EXPECT_LT(z, 0.115f);
        EXPECT_NEAR(headSurfaceDepth(-q.x, q.y), z, 1e-5f) << "the face is symmetric";
    }
    // The eye socket is deeper than the brow above it.
    EXPECT_LT(headSurfaceDepth(0.034f, 0.012f), headSurfaceDepth(0.0f, 0.034f));
}

TEST(PersonPrimitives, FullHeadShellIsClosedAndOutward) {
    MeshData m;
    // A predicate that always returns true keeps every cell, so the shell is a whole closed head
    // of 19 by 25 vertices for 24 by 18 segments.
    addHeadShell(m, {0, 1.6f, 0.008f}, 1.0f, [](glm::vec3, glm::vec3) { return true; }, 24, 18);
    EXPECT_TRUE(test::isClosedAndOutward(m));
    EXPECT_EQ(m.vertices.size(), 19u * 25u);
}

TEST(StandingPerson, PartsAreFilledFiniteAndOnlyPart16Empty) {
    const StandingPersonMeshes& p = person();
    for (uint32_t i = 0; i < StandingPartCount; ++i) {
        // PartUnused is the only part expected to stay empty.
        if (i == PartUnused) {
            EXPECT_TRUE(p[i].vertices.empty());
            EXPECT_TRUE(p[i].indices.empty());
            continue;
        }
        EXPECT_FALSE(p[i].indices.empty()) << "part " << i;
        EXPECT_TRUE(allFinite(p[i])) << "part " << i;
    }
}

TEST(StandingPerson, BodyPartsStayInsideTheFigure) {
    const StandingPersonMeshes& p = person();
    for (uint32_t i : {0u, 1u, 11u, 12u, 13u, 14u, 15u, 17u, 18u, 19u, 20u, 21u}) {
        const glm::vec3 lo = p[i].boundsMin();
        const glm::vec3 hi = p[i].boundsMax();
        EXPECT_GE(lo.y, -1e-4f) << i;
        EXPECT_LE(hi.y, 1.8f) << i;
        EXPECT_LE(std::max(-lo.x, hi.x), 0.3f) << i;
        EXPECT_LE(std::max(-lo.z, hi.z), 0.25f) << i;
        // Each body part must be symmetric about x = 0 within 1e-3.
        EXPECT_LT(std::abs(lo.x + hi.x), 1e-3f) << "part " << i << " is centred on x = 0";
    }
    EXPECT_NEAR(p[PartSimpleLegs].boundsMin().y, 0.0f, 1e-3f) << "simple legs end at the soles";
    EXPECT_GT(p[PartHead].boundsMax().y, 1.7f);
    EXPECT_GT(p[PartCap].boundsMax().z, 0.15f) << "the brim sticks out in front";
    EXPECT_LT(p[PartBackpack].boundsMax().z, -0.05f) << "the backpack is on the back";
}

TEST(StandingPerson, PosedLegReachesTheGroundFromTheHip) {
    const StandingPersonMeshes& p = person();
    // Hip joint + knee offset + the sole's lowest point: the soles at y = 0.
    const float soleBottom = hipJoint.y + kneeInThigh.y + p[PartSole].boundsMin().y;
    EXPECT_NEAR(soleBottom, 0.0f, 1e-3f);
    EXPECT_GT(p[PartShoe].boundsMax().z, 0.1f) << "toes point forward";
    // Limb parts hang from their joint.
    for (uint32_t i = PartUpperThigh; i <= PartHand; ++i) EXPECT_LE(p[i].boundsMax().y, 0.06f) << i;
}

TEST(StandingPerson, ShellsKeepTheirRegions) {
    const StandingPersonMeshes& p = person();
    // The index count of a complete 40 by 30 shell; hair, cap and beard shells drop cells outside
    // their regions and so use fewer indices than the head.
    const size_t fullShell = 40u * 30u * 6u;
    for (uint32_t i : {12u, 13u, 14u, 15u, 17u}) EXPECT_LT(p[i].indices.size(), p[PartHead].indices.size()) << i;
    // No part of the short hair hangs below the ears; the beard stays below the eyes.
    const float earLine = headCentre.y - 0.04f * 1.07f;
    for (size_t t = 0; t < fullShell && t < p[PartHairShort].indices.size(); t += 3) {
        float y = 0.0f;
        for (int k = 0; k < 3; ++k) y += p[PartHairShort].vertices[p[PartHairShort].indices[t + k]].position.y / 3.0f;
        ASSERT_GT(y, earLine - 0.02f);
    }
    for (uint32_t idx : p[PartBeard].indices) ASSERT_LT(p[PartBeard].vertices[idx].position.y, headCentre.y + 0.03f);
}

TEST(StandingPerson, BuildIsDeterministic) {
    const StandingPersonMeshes again = buildStandingPerson();
    for (uint32_t i = 0; i < StandingPartCount; ++i) {
        // sameBits compares the meshes exactly, so any change in the build order or in the
        // floating point results is caught.
        EXPECT_TRUE(test::sameBits(again[i], person()[i])) << i;
    }
}

} // namespace
} // namespace zlvr::guests
