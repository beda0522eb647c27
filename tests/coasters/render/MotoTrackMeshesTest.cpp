/*
 * Checks the meshes built for a motorbike circuit from a sampled path: a flat riding band in
 * track, side aprons plus berms on the outside of curves in berms, and a chequered finish line
 * with a gate in finish. Straight fixtures pin the vertex counts per segment and the exact
 * extents. A tight left and a medium right curve show where berms go and which way their faces
 * point. A closed circuit checks that every part stays near its path and that building twice gives
 * identical bits.
 */
#include "coasters/render/MotoTrackMeshes.h"

#include <gtest/gtest.h>

#include "support/MeshChecks.h"
#include "support/TrackFixtures.h"

namespace zlvr::coasters {
namespace {

using test::kBevelledBoxVertices;
using test::straightPath;

// Four 4-vertex chequer cells plus three bevelled boxes for the gate and banner.
constexpr size_t kFinishVertices = 4 * 4 + 3 * kBevelledBoxVertices;

// A segment spans two sample steps, so n samples give (n − 1) / 2 whole segments: 3 → 1, 4 → 1, 41
// → 20. Fewer than three samples give no segment and no finish line. Each segment adds one
// 4-vertex track quad and two 4-vertex aprons.
TEST(MotoTrackMeshes, SegmentsTwoSamplesLong) {
    struct Case { size_t samples; size_t segments; };
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{2, 0}, Case{3, 1}, Case{4, 1}, Case{5, 2}, Case{41, 20}}) {
        const MotoTrackMeshes m = buildMotoTrackMeshes(straightPath(c.samples, {30, 2, 30}));
        EXPECT_EQ(m.track.vertices.size(), c.segments * 4) << c.samples;
        // A straight gets its two aprons and no berm.
        EXPECT_EQ(m.berms.vertices.size(), c.segments * 8) << c.samples;
        EXPECT_EQ(m.finish.vertices.size(), c.segments ? kFinishVertices : 0) << c.samples;
        EXPECT_TRUE(test::isWellFormed(m.track) && test::isWellFormed(m.berms) && test::isWellFormed(m.finish));
    }
    const MotoTrackMeshes m = buildMotoTrackMeshes(straightPath(41, {30, 2, 30}));
    // The band is 6.8 m wide, 3.4 m either side of the path at x = 30, and faces straight up.
    EXPECT_NEAR(m.track.boundsMin().x, 30.0f - 3.4f, 1e-5f);
    EXPECT_NEAR(m.track.boundsMax().x, 30.0f + 3.4f, 1e-5f);
    EXPECT_GT(m.track.vertices[0].normal.y, 0.999f);
    // Aprons drop 0.18 m and face out of the band.
    EXPECT_NEAR(m.berms.boundsMin().y, 2.0f - 0.18f, 1e-5f);
    // Vertex 0 starts the apron on the −x side and vertex 4 the one on the +x side.
    EXPECT_LT(m.berms.vertices[0].normal.x, -0.999f);
    EXPECT_GT(m.berms.vertices[4].normal.x, 0.999f);
}

TEST(MotoTrackMeshes, BermsOnTheOuterEdgeOfCurvesFacingTheirSlopes) {
    struct Case { PieceType piece; float outerSide; };
    for (const Case c : {Case{PieceType::LeftTight, 1.0f}, Case{PieceType::RightMedium, -1.0f}}) {
        const TrackPath path = test::ridePath({c.piece}, {50, 1, 50}, false, 0.0f);
        const MotoTrackMeshes m = buildMotoTrackMeshes(path);
        const size_t segments = (path.samples.size() - 1) / 2;
        ASSERT_EQ(m.track.vertices.size(), segments * 4);
        // Vertices beyond the 8 apron vertices per segment can only be berms, each made of two
        // 4-vertex faces.
        const size_t extra = m.berms.vertices.size() - segments * 8;
        ASSERT_GT(extra, 0u) << int(c.piece);
        ASSERT_EQ(extra % 8, 0u);
        // Walk the segments: after its two aprons, a curving segment has two berm faces.
        size_t v = 0;
        size_t bermSegments = 0;
        // Stepping i by 2 while i + 2 is still in range visits each segment start once; for
        // example, 5 samples give i = 0 and 2.
        for (size_t i = 0; i + 2 < path.samples.size(); i += 2) {
            const TrackSample& a = path.samples[i];
            v += 8;
            // A berm's first vertex sits on the band's outer edge at this sample. The size check
            // keeps the last segment from reading past the end.
            if (v < m.berms.vertices.size() &&
                glm::distance(m.berms.vertices[v].position, a.position + 3.4f * c.outerSide * a.right) < 1e-4f) {
                ++bermSegments;
                const glm::vec3 outward = c.outerSide * a.right;
                const render::Vertex& inner = m.berms.vertices[v];
                const render::Vertex& outer = m.berms.vertices[v + 4];
                EXPECT_LT(glm::dot(inner.normal, outward), 0.0f) << "inner slope must face the band";
                EXPECT_GT(glm::dot(inner.normal, a.up), 0.0f);
                EXPECT_GT(glm::dot(outer.normal, outward), 0.0f);
                EXPECT_GT(glm::dot(outer.normal, a.up), 0.0f);
                for (size_t k = v; k < v + 8; ++k)
                    EXPECT_GE(glm::dot(m.berms.vertices[k].position - a.position, outward), 3.4f - 0.05f);
                v += 8;
            }
        }
        // Every extra vertex belongs to a berm the walk found, so no berm sits anywhere else.
        EXPECT_EQ(bermSegments * 8, extra);
        // The path runs at y = 1, so the berm crests stand 0.55 m above it.
        EXPECT_NEAR(m.berms.boundsMax().y, 1.0f + 0.55f, 0.01f);
    }
}

TEST(MotoTrackMeshes, FinishLineChequerGateAndBanner) {
    const MotoTrackMeshes m = buildMotoTrackMeshes(straightPath(41, {30, 2, 30}));
    ASSERT_EQ(m.finish.vertices.size(), kFinishVertices);
    // Left edges of the cells across the band. Each cell is 0.85 m wide, so the drawn cells
    // alternate with gaps of the same width.
    const float cells[4] = {-3.4f, -1.7f, 0.0f, 1.7f};
    for (size_t c = 0; c < 4; ++c) {
        render::MeshData cell;
        cell.vertices.assign(m.finish.vertices.begin() + 4 * c, m.finish.vertices.begin() + 4 * c + 4);
        EXPECT_NEAR(cell.boundsMin().x, 30.0f + cells[c], 1e-4f);
        EXPECT_NEAR(cell.boundsMax().x, 30.0f + cells[c] + 0.85f, 1e-4f);
        // The cells cover z from 28.7 to 29.4, which is 0.6 to 1.3 m from the path's start at z =
        // 30.
        EXPECT_NEAR(cell.boundsMax().z, 30.0f - 0.6f, 1e-4f);
        EXPECT_NEAR(cell.boundsMin().z, 30.0f - 1.3f, 1e-4f);
        // The cells sit 3 cm above the band at y = 2.
        EXPECT_NEAR(cell.vertices[0].position.y, 2.03f, 1e-5f);
        EXPECT_GT(cell.vertices[0].normal.y, 0.999f);
    }
    // The gate tops out 4.72 m above the band and reaches 0.5 m past its +x edge at 33.4.
    EXPECT_NEAR(m.finish.boundsMax().y, 2.0f + 4.72f, 1e-4f);
    EXPECT_NEAR(m.finish.boundsMax().x, 30.0f + 3.9f, 1e-4f);
    EXPECT_NEAR(m.finish.boundsMin().y, 2.0f, 1e-4f);

    // A path shorter than 0.6 m takes the finish frame at its end.
    const MotoTrackMeshes shortTrack = buildMotoTrackMeshes(straightPath(3, {30, 2, 30}));
    // Three samples give a path ending at z = 29.5, so the finish sits right at that end.
    EXPECT_NEAR(shortTrack.finish.vertices[0].position.z, 29.5f, 1e-5f);
}

TEST(MotoTrackMeshes, ClosedCircuitIsFiniteAndRepeatable) {
    const TrackPath path = test::ridePath(
        {PieceType::Station, PieceType::LeftHalfTurn, PieceType::Straight, PieceType::LeftHalfTurn},
        {40, 1, 40}, true, 0.0f);
    const MotoTrackMeshes m = buildMotoTrackMeshes(path);
    const MotoTrackMeshes again = buildMotoTrackMeshes(path);
    // Seeding with ±1e9 lets the first sample set both corners.
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const TrackSample& s : path.samples) lo = glm::min(lo, s.position), hi = glm::max(hi, s.position);
    for (auto [mesh, copy] : {std::pair{&m.track, &again.track}, std::pair{&m.berms, &again.berms},
                              std::pair{&m.finish, &again.finish}}) {
        EXPECT_TRUE(test::isWellFormed(*mesh));
        // Allows 4 m sideways, 0.5 m below and 5 m above the samples, room for aprons, berms and
        // the gate.
        EXPECT_TRUE(test::liesWithin(*mesh, lo - glm::vec3(4, 0.5f, 4), hi + glm::vec3(4, 5, 4)));
        EXPECT_TRUE(test::sameBits(*mesh, *copy));
    }
}

} // namespace
} // namespace zlvr::coasters
