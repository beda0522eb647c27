/*
 * These tests cover buildSlideMeshes, which turns a sampled track path into three meshes: a trough
 * channel, a strip of water inside it, and a support tower. The channel has rings at every second
 * sample plus the last one. Each ring has an inner surface facing the rider, an outer shell 0.07
 * further out facing the world, and upward lips between rings. The tower's height comes from the
 * terrain under the start, or a 10 m drop when there is none. Stairs are added only when that drop
 * needs them. Rebuilding from the same input gives bit-identical meshes.
 */
#include "coasters/render/SlideMeshes.h"

#include <gtest/gtest.h>

#include "support/MeshChecks.h"
#include "support/TrackFixtures.h"
#include "terrain/TerrainGrid.h"

namespace zlvr::coasters {
namespace {

using test::kBevelledBoxVertices;
using test::straightPath;

// The inner radius of the trough. The water sits at 0.72 and the outer shell at kR + 0.07.
constexpr float kR = 0.75f;

// Winding normal of triangle t.
glm::vec3 winding(const render::MeshData& m, size_t t, glm::vec3* centroid) {
    // t must be the first index of a triangle. The returned cross product is not normalised, and
    // its direction follows the winding order.
    const glm::vec3 a = m.vertices[m.indices[t]].position;
    const glm::vec3 b = m.vertices[m.indices[t + 1]].position;
    const glm::vec3 c = m.vertices[m.indices[t + 2]].position;
    *centroid = (a + b + c) / 3.0f;
    return glm::cross(b - a, c - a);
}

// Paths of zero or one sample leave all three meshes empty.
TEST(SlideMeshes, FewerThanTwoSamplesGiveNothing) {
    for (size_t n : {0u, 1u}) {
        const SlideMeshes m = buildSlideMeshes(straightPath(n, {5, 5, 5}), nullptr, kR);
        EXPECT_TRUE(m.channel.vertices.empty() && m.water.vertices.empty() && m.tower.vertices.empty()) << n;
    }
}

TEST(SlideMeshes, SamplesListedEverySecondAndTheLast) {
    struct Case { size_t samples; size_t rings; };
    // Rings fall on the even sample indices plus the last sample. For example, 4 samples give
    // rings at 0, 2 and 3, and 6 samples give rings at 0, 2, 4 and 5.
    for (const Case c : {Case{2, 2}, Case{4, 3}, Case{5, 3}, Case{6, 4}}) {
        const TrackPath path = straightPath(c.samples, {5, 5, 5});
        const SlideMeshes m = buildSlideMeshes(path, nullptr, kR);
        // Each ring has 15 vertices on each of its two surfaces, and each segment adds two
        // 4-vertex lips. For 4 rings that is 4·30 + 3·8 = 144 vertices.
        EXPECT_EQ(m.channel.vertices.size(), c.rings * 15 * 2 + (c.rings - 1) * 2 * 4) << c.samples;
        // Per segment, each surface has 14 quads of 6 indices, and the two lip quads add 12 more.
        EXPECT_EQ(m.channel.indices.size(), (c.rings - 1) * (14 * 6 * 2 + 12)) << c.samples;
        // The water has 7 vertices per ring and 6 quads per segment.
        ASSERT_EQ(m.water.vertices.size(), c.rings * 7) << c.samples;
        EXPECT_EQ(m.water.indices.size(), (c.rings - 1) * 6 * 6) << c.samples;
        // The last ring sits on the last sample.
        EXPECT_FLOAT_EQ(m.water.vertices.back().uv.y, path.samples.back().distance) << c.samples;
        EXPECT_TRUE(test::isWellFormed(m.channel) && test::isWellFormed(m.water));
    }
}

TEST(SlideMeshes, TroughFacesItsRiderInsideAndTheWorldOutside) {
    const TrackPath path = straightPath(9, {5, 5, 5});
    const SlideMeshes m = buildSlideMeshes(path, nullptr, kR);
    // With 9 samples there are 5 rings, so each surface takes 4·14·6 = 336 indices. The inner
    // surface comes first, then the outer shell, then the lips.
    const size_t rings = 5, perSurface = (rings - 1) * 14 * 6;
    for (size_t t = 0; t < m.channel.indices.size(); t += 3) {
        glm::vec3 centroid;
        const glm::vec3 n = winding(m.channel, t, &centroid);
        // The vector out from the path's axis at x = 5, y = 5, with z dropped by using the point's
        // own z.
        const glm::vec3 fromAxis = centroid - glm::vec3(5, 5, centroid.z);
        const glm::vec3 corner = m.channel.vertices[m.channel.indices[t]].position;
        const float radius = glm::length(corner - glm::vec3(5, 5, corner.z));
        const glm::vec3 stored = m.channel.vertices[m.channel.indices[t]].normal;
        // Every triangle's winding agrees with the stored normal at its first corner.
        ASSERT_GT(glm::dot(n, stored), 0.0f) << "triangle " << t / 3;
        if (t < perSurface) {
            ASSERT_LT(glm::dot(n, fromAxis), 0.0f) << "inner triangle " << t / 3;
            ASSERT_NEAR(radius, kR, 1e-4f);
        } else if (t < 2 * perSurface) {
            ASSERT_GT(glm::dot(n, fromAxis), 0.0f) << "outer triangle " << t / 3;
            ASSERT_NEAR(radius, kR + 0.07f, 1e-4f);
        } else {
            ASSERT_GT(n.y, 0.9f * glm::length(n)) << "lip triangle " << t / 3; // lips face up
        }
    }
    // The trough reaches 100 degrees either side of the bottom.
    // Step 13 of 14 is the widest point, 200 / 14 degrees short of the lip.
    EXPECT_NEAR(m.channel.boundsMax().x, 5.0f + (kR + 0.07f) * std::sin(1.7453293f * 12.0f / 14.0f), 1e-4f);
    // 1.7453293 rad is 100°. The lip top is 5 − 0.82·cos 100° ≈ 5.142, which is above the axis.
    EXPECT_NEAR(m.channel.boundsMax().y, 5.0f - (kR + 0.07f) * std::cos(1.7453293f), 1e-4f);
    // The bottom of the outer shell is 5 − 0.82 = 4.18.
    EXPECT_NEAR(m.channel.boundsMin().y, 5.0f - (kR + 0.07f), 1e-4f);
    // The water: radius 0.72, 50 degrees either side, facing up out of the trough.
    for (const render::Vertex& v : m.water.vertices) {
        const glm::vec3 fromAxis = v.position - glm::vec3(5, 5, v.position.z);
        EXPECT_NEAR(glm::length(fromAxis), 0.72f, 1e-4f);
        // 0.87266463 rad is 50°, so every water vertex lies at least 0.72·cos 50° ≈ 0.463 below
        // the axis.
        EXPECT_LE(fromAxis.y, -0.72f * std::cos(0.87266463f) + 1e-4f);
    }
    for (size_t t = 0; t < m.water.indices.size(); t += 3) {
        glm::vec3 centroid;
        EXPECT_GT(winding(m.water, t, &centroid).y, 0.0f);
    }
}

TEST(SlideMeshes, TowerStandsOnTheGroundWithStairsUpToItsPlatform) {
    // The base point lies 0.9 m below and 1 m behind the first sample.
    const glm::vec3 base(20, 10.1f - 0.9f, 21);
    {
        // No terrain: ground 10 m below the base, 40 steps of 0.25 m.
        const SlideMeshes m = buildSlideMeshes(straightPath(9, {20, 10.1f, 20}), nullptr, kR);
        // 12 tower boxes plus 40 steps. 40 steps of 0.25 m cover the 10 m drop.
        ASSERT_EQ(m.tower.vertices.size(), (1 + 4 + 4 + 3 + 40) * kBevelledBoxVertices);
        EXPECT_TRUE(test::boxesClosedAndOutward(m.tower));
        // The legs reach 0.2 m below the ground, which is 10 m below the base.
        EXPECT_NEAR(m.tower.boundsMin().y, base.y - 10.2f, 1e-4f);
        // The last step's top is level with the platform centre.
        render::MeshData top;
        // The last box in the tower mesh is the last step.
        top.vertices.assign(m.tower.vertices.end() - kBevelledBoxVertices, m.tower.vertices.end());
        EXPECT_NEAR(top.boundsMax().y, base.y, 1e-4f);
        // Step 12 starts the second flight at the far side, 3.9 m behind.
        render::MeshData step12;
        // Skips the 12 tower boxes, then 12 steps, to reach step 12's box.
        step12.vertices.assign(m.tower.vertices.begin() + (12 + 12) * kBevelledBoxVertices, m.tower.vertices.begin() + (13 + 12) * kBevelledBoxVertices);
        EXPECT_NEAR((step12.boundsMin().z + step12.boundsMax().z) / 2, base.z + 3.9f, 1e-4f);
        EXPECT_NEAR((step12.boundsMin().x + step12.boundsMax().x) / 2, base.x + 1.65f, 1e-4f);
    }
    {
        // On flat ground 0.2 m below the base: legs, no stairs.
        terrain::TerrainGrid terrain(65, 1.0f);
        const SlideMeshes m = buildSlideMeshes(straightPath(9, {20, 1.1f, 20}), &terrain, kR);
        // The base is at 1.1 − 0.9 = 0.2, so the ground is at 0 and only the 12 tower boxes are
        // built. The legs again sink 0.2 m below the ground.
        ASSERT_EQ(m.tower.vertices.size(), 12 * kBevelledBoxVertices);
        EXPECT_NEAR(m.tower.boundsMin().y, -0.2f, 1e-4f);
    }
    {
        // A start 3 km above the ground still climbs in at most 4000 steps.
        terrain::TerrainGrid terrain(65, 1.0f);
        const SlideMeshes m = buildSlideMeshes(straightPath(9, {20, 3000.0f, 20}), &terrain, kR);
        // A drop of about 2999 m would need far more than 4000 steps of 0.25 m, so the step count
        // is held at 4000.
        ASSERT_EQ(m.tower.vertices.size(), (1 + 4 + 4 + 3 + 4000) * kBevelledBoxVertices);
        EXPECT_NEAR(m.tower.boundsMin().y, -0.2f, 1e-3f);
    }
}

TEST(SlideMeshes, ClosedSlideIsFiniteAndRepeatable) {
    const TrackPath path = test::ridePath(
        {PieceType::Station, PieceType::LeftHalfTurn, PieceType::GentleDown, PieceType::LeftHalfTurn},
        {40, 20, 40}, true);
    terrain::TerrainGrid terrain(129, 1.0f);
    const SlideMeshes m = buildSlideMeshes(path, &terrain, kR);
    // Channel and water must stay within 1 m of the samples' bounding box. The tower reaches down
    // to the ground, so it is only checked for being well formed.
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const TrackSample& s : path.samples) lo = glm::min(lo, s.position), hi = glm::max(hi, s.position);
    for (const render::MeshData* mesh : {&m.channel, &m.water}) {
        EXPECT_TRUE(test::isWellFormed(*mesh));
        EXPECT_TRUE(test::liesWithin(*mesh, lo - glm::vec3(1), hi + glm::vec3(1)));
    }
    EXPECT_TRUE(test::isWellFormed(m.tower));
    const SlideMeshes again = buildSlideMeshes(path, &terrain, kR);
    EXPECT_TRUE(test::sameBits(m.channel, again.channel) && test::sameBits(m.water, again.water) &&
                test::sameBits(m.tower, again.tower));
}

} // namespace
} // namespace zlvr::coasters
