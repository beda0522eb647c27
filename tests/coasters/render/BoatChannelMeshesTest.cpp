#include "coasters/render/BoatChannelMeshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

#include "support/MeshChecks.h"
#include "support/TrackFixtures.h"

namespace zlvr::coasters {
namespace {

using test::kBevelledBoxVertices;
using test::straightPath;

constexpr size_t kTroughQuads = 8;

TEST(BoatChannelMeshes, SegmentsTwoSamplesLongRibsEveryTwoPointFourMetres) {
    struct Case { size_t samples; size_t segments; size_t ribs; };
    for (const Case c : {Case{0, 0, 0}, Case{1, 0, 0}, Case{2, 0, 1}, Case{3, 1, 1}, Case{4, 1, 1},
                         Case{5, 2, 1}, Case{41, 20, 5}}) {
        const BoatChannelMeshes m = buildBoatChannelMeshes(straightPath(c.samples, {10, 3, 10}));
        EXPECT_EQ(m.channel.vertices.size(), c.segments * kTroughQuads * 4 + c.ribs * kBevelledBoxVertices) << c.samples;
        EXPECT_EQ(m.water.vertices.size(), c.segments * 4) << c.samples;
        EXPECT_TRUE(m.belt.vertices.empty() && m.station.vertices.empty());
        EXPECT_TRUE(test::isWellFormed(m.channel) && test::isWellFormed(m.water));
    }
    // The remaining sample of a 4-sample path is not covered.
    const BoatChannelMeshes four = buildBoatChannelMeshes(straightPath(4, {10, 3, 10}));
    EXPECT_NEAR(four.water.boundsMin().z, 9.5f, 1e-5f);
}

TEST(BoatChannelMeshes, TroughCrossSectionIsClosedAndFacesOut) {
    // Along a straight, every edge that does not lie in one of the two end
    // cross-sections must be shared with the neighbouring face, run the
    // other way: no slit anywhere round the profile.
    const BoatChannelMeshes m = buildBoatChannelMeshes(straightPath(3, {10, 3, 10}));
    const render::MeshData& c = m.channel;
    const size_t troughIndices = kTroughQuads * 6;
    using Key = std::tuple<long, long, long>;
    auto key = [&](uint32_t i) {
        const glm::vec3 p = c.vertices[i].position;
        return Key{std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4)};
    };
    std::map<std::pair<Key, Key>, int> edges;
    for (size_t t = 0; t < troughIndices; t += 3)
        for (int e = 0; e < 3; ++e) ++edges[{key(c.indices[t + e]), key(c.indices[t + (e + 1) % 3])}];
    for (const auto& [edge, count] : edges) {
        if (std::get<2>(edge.first) == std::get<2>(edge.second)) continue; // an end cross-section
        EXPECT_EQ(count, 1);
        const auto back = edges.find({edge.second, edge.first});
        EXPECT_TRUE(back != edges.end() && back->second == 1) << "open edge at x " << std::get<0>(edge.first) * 1e-4
                                                              << " y " << std::get<1>(edge.first) * 1e-4;
    }
    // Every face points out of the wall material: away from the solid's
    // middle line in its own cross-section (floor up, underside down, walls
    // away from the wall they bound).
    for (size_t t = 0; t < troughIndices; t += 6) {
        const render::Vertex& v = c.vertices[c.indices[t]];
        const glm::vec3 mid = (c.vertices[c.indices[t]].position + c.vertices[c.indices[t + 1]].position +
                               c.vertices[c.indices[t + 2]].position) / 3.0f;
        // The material: under the floor (y -1.2) across the middle, inside
        // the hollow walls (x +-1.108) at the sides, below the wall tops.
        const float x = mid.x - 10.0f, y = mid.y - 3.0f;
        glm::vec3 material(x, -1.2f, 0);
        if (std::abs(x) > 1.0f) material = {std::copysign(1.108f, x), std::min(y, -0.6f), 0};
        const glm::vec3 away = glm::vec3(x, y, 0) - material;
        EXPECT_GT(glm::dot(v.normal, away), 0.0f) << "quad " << t / 6;
    }
}

TEST(BoatChannelMeshes, WaterSinksAndNarrowsOnDescents) {
    struct Case { float forwardY; float depth; float halfWidth; };
    for (const Case c : {Case{0.0f, 0.85f, std::sqrt(0.6f) - 0.02f}, Case{0.5f, 0.85f, std::sqrt(0.6f) - 0.02f},
                         Case{-1.0f, 1.0277778f, 0.4960f}}) {
        TrackPath path = straightPath(3, {10, 3, 10});
        for (TrackSample& s : path.samples) s.forward = glm::normalize(glm::vec3(0, c.forwardY, -1 + std::abs(c.forwardY)));
        for (TrackSample& s : path.samples) s.forward.y = c.forwardY;
        const BoatChannelMeshes m = buildBoatChannelMeshes(path);
        ASSERT_EQ(m.water.vertices.size(), 4u);
        EXPECT_NEAR(m.water.vertices[0].position.y, 3.0f - c.depth, 1e-4f) << c.forwardY;
        EXPECT_NEAR(m.water.boundsMax().x - 10.0f, c.halfWidth, 1e-3f) << c.forwardY;
        EXPECT_GT(m.water.vertices[0].normal.y, 0.99f);
    }
    // The flow coordinate: like the distance on the level, slower downhill.
    TrackPath path = straightPath(5, {10, 3, 10});
    for (size_t k = 2; k < 5; ++k) path.samples[k].forward.y = -0.25f;
    const BoatChannelMeshes m = buildBoatChannelMeshes(path);
    ASSERT_EQ(m.water.vertices.size(), 8u);
    EXPECT_FLOAT_EQ(m.water.vertices[2].uv.y, 0.25f + 0.25f * 3.2f / (3.2f + 10.0f * std::sqrt(0.125f)));
    EXPECT_FLOAT_EQ(m.water.vertices[6].uv.y, m.water.vertices[2].uv.y + 0.5f * 3.2f / (3.2f + 5.0f));
}

TEST(BoatChannelMeshes, BeltPlatesOnTheLiftAndStationSections) {
    TrackPath path = straightPath(81, {10, 3, 10});
    for (size_t k = 20; k < 60; ++k) path.samples[k].flags = kFlagChain; // 10 m of lift
    for (size_t k = 0; k <= 12; ++k) path.samples[k].flags = kFlagStation; // 0 .. 3 m
    const BoatChannelMeshes m = buildBoatChannelMeshes(path);
    EXPECT_EQ(m.belt.vertices.size(), 20 * kBevelledBoxVertices);
    EXPECT_NEAR(m.belt.boundsMax().y, 3.0f - 1.09f + 0.04f, 1e-4f);
    // Sections at 0 and 2 m: two platforms, two railings, two posts, a roof.
    EXPECT_EQ(m.station.vertices.size(), 2 * 7 * kBevelledBoxVertices);
    EXPECT_TRUE(test::boxesClosedAndOutward(m.station));
    EXPECT_NEAR(m.station.boundsMax().x - 10.0f, 4.35f, 1e-4f);
}

TEST(BoatChannelMeshes, ClosedRiverIsFiniteAndRepeatable) {
    const TrackPath path = test::ridePath(
        {PieceType::Station, PieceType::LeftHalfTurn, PieceType::GentleDown, PieceType::LeftHalfTurn},
        {40, 8, 40}, true);
    const BoatChannelMeshes m = buildBoatChannelMeshes(path);
    const BoatChannelMeshes again = buildBoatChannelMeshes(path);
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const TrackSample& s : path.samples) lo = glm::min(lo, s.position), hi = glm::max(hi, s.position);
    for (auto [mesh, copy] : {std::pair{&m.channel, &again.channel}, std::pair{&m.water, &again.water},
                              std::pair{&m.station, &again.station}}) {
        EXPECT_FALSE(mesh->indices.empty());
        EXPECT_TRUE(test::isWellFormed(*mesh));
        EXPECT_TRUE(test::liesWithin(*mesh, lo - glm::vec3(4.5f), hi + glm::vec3(4.5f)));
        EXPECT_TRUE(test::sameBits(*mesh, *copy));
    }
}

} // namespace
} // namespace zlvr::coasters
