#include "coasters/render/TrackMeshes.h"

#include <gtest/gtest.h>

#include "support/MeshChecks.h"
#include "support/TrackFixtures.h"

namespace zlvr::coasters {
namespace {

using test::kBevelledBoxVertices;
using test::straightPath;

// Vertex count of the three tubes for a given number of rings.
size_t railVertices(size_t rings) { return rings * (9 + 9 + 11); }

TEST(TrackMeshes, FewerThanTwoSamplesGiveNothing) {
    for (size_t n : {0u, 1u}) {
        const TrackMeshes m = buildTrackMeshes(straightPath(n, {0, 0, 0}, kFlagStation | kFlagChain));
        EXPECT_TRUE(m.rails.vertices.empty() && m.ties.vertices.empty() && m.chain.vertices.empty() &&
                    m.stationDeck.vertices.empty())
            << n << " samples";
    }
}

TEST(TrackMeshes, OpenPathRingsCoverTheLastSample) {
    // An even count misses the last sample in the stride and adds it; an odd
    // count visits it: both end the rails at the path's end.
    struct Case { size_t samples; size_t rings; };
    for (const Case c : {Case{2, 2}, Case{4, 3}, Case{5, 3}, Case{33, 17}}) {
        const TrackPath path = straightPath(c.samples, {0, 5, 0});
        const TrackMeshes m = buildTrackMeshes(path);
        ASSERT_EQ(m.rails.vertices.size(), railVertices(c.rings)) << c.samples;
        EXPECT_EQ(m.rails.indices.size(), (c.rings - 1) * (8 + 8 + 10) * 6) << c.samples;
        EXPECT_TRUE(test::isWellFormed(m.rails));
        // The last ring of the left rail: first vertex at angle 0 lies along +right.
        const render::Vertex& last = m.rails.vertices[(c.rings - 1) * 9];
        const glm::vec3 end = path.samples.back().position;
        EXPECT_NEAR(glm::distance(last.position, end + glm::vec3(-0.55f + 0.075f, -0.45f, 0)), 0.0f, 1e-5f)
            << c.samples;
        EXPECT_FLOAT_EQ(last.uv.y, 0.25f * float(c.rings - 1));
    }
}

TEST(TrackMeshes, TubesFaceOutwards) {
    const TrackMeshes m = buildTrackMeshes(straightPath(9, {0, 5, 0}));
    const size_t tube = 5 * 9;
    for (size_t t = 0; t < m.rails.indices.size(); t += 3) {
        const glm::vec3 a = m.rails.vertices[m.rails.indices[t]].position;
        const glm::vec3 b = m.rails.vertices[m.rails.indices[t + 1]].position;
        const glm::vec3 c = m.rails.vertices[m.rails.indices[t + 2]].position;
        const glm::vec3 winding = glm::cross(b - a, c - a);
        const uint32_t first = m.rails.indices[t];
        const glm::vec3 axis = first < tube ? glm::vec3(-0.55f, 4.55f, 0)
                             : first < 2 * tube ? glm::vec3(0.55f, 4.55f, 0)
                                                : glm::vec3(0, 4.05f, 0);
        glm::vec3 out = (a + b + c) / 3.0f - axis;
        out.z = 0.0f;
        ASSERT_GT(glm::dot(winding, out), 0.0f) << "triangle " << t / 3;
        ASSERT_GT(glm::dot(winding, m.rails.vertices[first].normal), 0.0f) << "triangle " << t / 3;
    }
}

TEST(TrackMeshes, ClosedCircuitTubesAreSeamless) {
    const TrackPath path = test::ridePath(
        {PieceType::Station, PieceType::LeftHalfTurn, PieceType::Straight, PieceType::LeftHalfTurn},
        {50, 12, 50}, true);
    ASSERT_TRUE(path.closed);
    const TrackMeshes m = buildTrackMeshes(path);
    EXPECT_TRUE(test::isWellFormed(m.rails));
    // Three rings-closed tubes: every edge shared both ways once, outward.
    EXPECT_TRUE(test::isClosedAndOutward(m.rails));
    const size_t rings = (path.samples.size() + 1) / 2 + 1;
    ASSERT_EQ(m.rails.vertices.size(), railVertices(rings));
    for (uint32_t j = 0; j < 9; ++j) {
        EXPECT_EQ(m.rails.vertices[(rings - 1) * 9 + j].position, m.rails.vertices[j].position);
        EXPECT_FLOAT_EQ(m.rails.vertices[(rings - 1) * 9 + j].uv.y, 0.25f * float(rings - 1));
    }
    for (const render::MeshData* mesh : {&m.ties, &m.chain, &m.stationDeck}) {
        EXPECT_TRUE(test::isWellFormed(*mesh));
        EXPECT_TRUE(test::boxesClosedAndOutward(*mesh));
    }
    // Nothing strays far from the centre line's box.
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const TrackSample& s : path.samples) lo = glm::min(lo, s.position), hi = glm::max(hi, s.position);
    for (const render::MeshData* mesh : {&m.rails, &m.ties, &m.stationDeck})
        EXPECT_TRUE(test::liesWithin(*mesh, lo - glm::vec3(4.5f), hi + glm::vec3(4.5f)));
    // Built twice, the same bits.
    const TrackMeshes again = buildTrackMeshes(path);
    EXPECT_TRUE(test::sameBits(m.rails, again.rails) && test::sameBits(m.ties, again.ties) &&
                test::sameBits(m.stationDeck, again.stationDeck));
}

TEST(TrackMeshes, TiesEveryMetreAndAQuarterFromTheFirstSample) {
    // 8 m: ties at 0, 1.25, .., 7.5, two bars each, from rail to spine foot.
    const TrackMeshes m = buildTrackMeshes(straightPath(33, {0, 5, 0}));
    ASSERT_EQ(m.ties.vertices.size(), 7u * 2 * kBevelledBoxVertices);
    EXPECT_TRUE(test::boxesClosedAndOutward(m.ties));
    const glm::vec3 lo = m.ties.boundsMin(), hi = m.ties.boundsMax();
    EXPECT_NEAR(hi.z, 0.06f, 1e-4f);
    EXPECT_NEAR(lo.z, -7.5f - 0.06f, 1e-4f);
    EXPECT_GT(lo.y, 5.0f - 0.85f - 0.1f);
    EXPECT_LT(hi.y, 5.0f - 0.45f + 0.1f);
    EXPECT_TRUE(m.chain.vertices.empty());
    EXPECT_TRUE(m.stationDeck.vertices.empty());
}

TEST(TrackMeshes, ChainStripOrFinByFlags) {
    // Height of the box under the track: a flat strip for the chain (also
    // when brakes share the sample), a tall fin for brakes and boosters.
    struct Case { uint8_t flags; float halfHeight; };
    for (const Case c : {Case{kFlagChain, 0.04f}, Case{kFlagChain | kFlagBrakes, 0.04f},
                         Case{kFlagBrakes, 0.18f}, Case{kFlagBooster, 0.18f}}) {
        const TrackMeshes m = buildTrackMeshes(straightPath(33, {0, 5, 0}, c.flags));
        ASSERT_EQ(m.chain.vertices.size(), 7u * kBevelledBoxVertices) << int(c.flags);
        EXPECT_NEAR(m.chain.boundsMax().y, 5.0f - 0.43f + c.halfHeight, 1e-4f) << int(c.flags);
        EXPECT_NEAR(m.chain.boundsMin().y, 5.0f - 0.43f - c.halfHeight, 1e-4f) << int(c.flags);
    }
}

TEST(TrackMeshes, DeckSectionsStartAtTheFirstStationSampleTwoMetresApart) {
    TrackPath path = straightPath(33, {0, 5, 0});
    // Station samples 4..12 (1 m .. 3 m) and a lone one at 3.75 m (sample 15),
    // less than 2 m after the second section at 3 m.
    for (size_t k = 4; k <= 12; ++k) path.samples[k].flags = kFlagStation;
    path.samples[15].flags = kFlagStation;
    const TrackMeshes m = buildTrackMeshes(path);
    // Per section: two platforms, two railings, two posts and a roof.
    ASSERT_EQ(m.stationDeck.vertices.size(), 2u * 7 * kBevelledBoxVertices);
    EXPECT_NEAR(m.stationDeck.boundsMax().z, -1.0f + 1.02f, 1e-4f);
    EXPECT_NEAR(m.stationDeck.boundsMin().z, -3.0f - 1.02f, 1e-4f);
    EXPECT_NEAR(m.stationDeck.boundsMax().x, 4.3f, 1e-4f);
    EXPECT_NEAR(m.stationDeck.boundsMax().y, 5.0f - 0.55f + 3.6f + 0.12f, 1e-4f);
}

TEST(TrackMeshes, EveryPieceGivesFiniteGeometry) {
    // Loops, corkscrews and vertical pieces turn the frame every way.
    for (uint8_t type = 1; type < kPieceTypeCount; ++type) {
        const TrackPath path = test::ridePath({PieceType::Station, PieceType(type)}, {30, 20, 30}, false);
        const TrackMeshes m = buildTrackMeshes(path);
        EXPECT_FALSE(m.rails.indices.empty());
        for (const render::MeshData* mesh : {&m.rails, &m.ties, &m.chain, &m.stationDeck})
            EXPECT_TRUE(test::isWellFormed(*mesh)) << pieceInfo(type).name;
        EXPECT_TRUE(test::boxesClosedAndOutward(m.ties)) << pieceInfo(type).name;
    }
}

} // namespace
} // namespace zlvr::coasters
