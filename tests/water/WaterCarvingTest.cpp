#include "water/WaterCarving.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace zlvr::water {
namespace {

terrain::TerrainGrid flatGrid(float height, uint32_t n = 65) {
    terrain::TerrainGrid grid(n, 1.0f);
    for (float& h : grid.heightsForWrite()) h = height;
    return grid;
}

bool sameRect(const terrain::SampleRect& a, const terrain::SampleRect& b) {
    return a.x0 == b.x0 && a.z0 == b.z0 && a.x1 == b.x1 && a.z1 == b.z1;
}

// Distance from an axis-aligned rectangle, negative inside (the test's own
// reference for pools with yaw 0).
float outsideDistance(float x, float z, const Pool& p) {
    const float qu = std::fabs(x - p.centreX) - p.width * 0.5f;
    const float qv = std::fabs(z - p.centreZ) - p.length * 0.5f;
    return std::hypot(std::max(qu, 0.0f), std::max(qv, 0.0f)) + std::min(std::max(qu, qv), 0.0f);
}

TEST(WaterCarving, PoolOnFlatGroundDigsBasinRaisesRimStripAndBlendsBack) {
    terrain::TerrainGrid grid = flatGrid(20.0f);
    const Pool pool{32.0f, 32.0f, 10.0f, 16.0f, 20.0f, 1.6f, 0.0f, 1};
    const uint64_t before = grid.revision;
    const terrain::SampleRect rect = carvePool(grid, pool);
    EXPECT_TRUE(sameRect(rect, poolTerrainRect(grid, pool)));

    uint64_t zone = 0;
    int apronSamples = 0;
    for (int32_t j = 0; j < 65; ++j) {
        for (int32_t i = 0; i < 65; ++i) {
            const float S = outsideDistance(float(i), float(j), pool);
            const float h = grid.sampleHeight(i, j);
            const bool inRect = i >= rect.x0 && i <= rect.x1 && j >= rect.z0 && j <= rect.z1;
            if (S < 4.8f) {
                ASSERT_TRUE(inRect) << i << "," << j;
                ++zone;
            }
            if (S < 0.6f) {
                EXPECT_FLOAT_EQ(h, 18.0f) << i << "," << j;
            } else if (S < 1.8f) {
                EXPECT_NEAR(h, 20.1f, 1e-5f) << i << "," << j;
            } else if (S < 4.8f) {
                EXPECT_GT(h, 20.0f) << i << "," << j;
                EXPECT_LT(h, 20.1f) << i << "," << j;
                ++apronSamples;
            } else {
                EXPECT_EQ(h, 20.0f) << i << "," << j;
            }
        }
    }
    // Along the centre row the apron (2, 3 and 4 m out) falls with distance.
    EXPECT_GT(grid.sampleHeight(39, 32), grid.sampleHeight(40, 32));
    EXPECT_GT(grid.sampleHeight(40, 32), grid.sampleHeight(41, 32));
    EXPECT_GT(apronSamples, 0);
    // One write per sample of the zone, none outside it.
    EXPECT_EQ(grid.revision - before, zone);
}

TEST(WaterCarving, BasinNeverRaisesGroundWhileRimStripIsSetEitherWay) {
    terrain::TerrainGrid grid = flatGrid(20.0f);
    const Pool pool{32.0f, 32.0f, 10.0f, 16.0f, 20.0f, 1.6f, 0.0f, 1};
    grid.setHeight(32, 32, 12.0f); // already below the floor (18)
    grid.setHeight(26, 32, 25.0f); // dx = -6: one metre outside, in the strip
    grid.setHeight(38, 32, 15.0f); // dx = +6: in the strip, below it
    carvePool(grid, pool);
    EXPECT_EQ(grid.sampleHeight(32, 32), 12.0f);
    EXPECT_NEAR(grid.sampleHeight(26, 32), 20.1f, 1e-5f);
    EXPECT_NEAR(grid.sampleHeight(38, 32), 20.1f, 1e-5f);
}

TEST(WaterCarving, RotatedPoolIsMeasuredInItsOwnAxes) {
    // Yaw pi/2: the pool's 12 m width runs along world z, its 4 m length along x.
    terrain::TerrainGrid grid = flatGrid(20.0f);
    const Pool pool{32.0f, 32.0f, 12.0f, 4.0f, 20.0f, 1.6f, std::numbers::pi_v<float> / 2.0f, 1};
    carvePool(grid, pool);
    struct Case {
        int32_t i, j;
        float lo, hi;
    };
    const Case cases[] = {
        {32, 37, 18.0f, 18.0f},   // 5 m along z: inside the basin
        {32, 39, 20.1f, 20.1f},   // 7 m along z: S = 1, rim strip
        {35, 32, 20.1f, 20.1f},   // 3 m along x: S = 1, rim strip
        {37, 32, 20.0001f, 20.0999f}, // 5 m along x: S = 3, apron
        {32, 44, 20.0f, 20.0f},   // 12 m along z: untouched
    };
    for (const Case& c : cases) {
        EXPECT_GE(grid.sampleHeight(c.i, c.j), c.lo - 1e-5f) << c.i << "," << c.j;
        EXPECT_LE(grid.sampleHeight(c.i, c.j), c.hi + 1e-5f) << c.i << "," << c.j;
    }
}

River straightRiver(float waterHeight) {
    River r;
    r.points = {{10.0f, waterHeight, 32.0f}, {50.0f, waterHeight, 32.0f}};
    r.width = 8.0f;
    r.depth = 1.4f;
    return r;
}

TEST(WaterCarving, RiverBedIsParabolicAndBanksBlendUpToTheGround) {
    terrain::TerrainGrid grid = flatGrid(20.0f);
    const River river = straightRiver(15.0f);
    const uint64_t before = grid.revision;
    const terrain::SampleRect rect = carveRiver(grid, river);
    EXPECT_TRUE(sameRect(rect, riverTerrainRect(grid, river)));

    struct Case {
        int32_t dz;
        float want;
    };
    const Case cases[] = {
        {0, 15.0f - 1.65f},                        // centre line: depth + 0.25 below the water
        {3, 15.0f - 0.25f - (1.0f - 0.5625f) * 1.4f}, // r = 0.75
        {4, 14.75f},                              // water's edge: 0.25 below the water
        {6, 0.5f * 14.75f + 0.5f * 20.0f},         // half-way up the bank
        {8, 20.0f},                               // past the bank
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(grid.sampleHeight(30, 32 + c.dz), c.want, 1e-4f) << c.dz;
        EXPECT_NEAR(grid.sampleHeight(30, 32 - c.dz), c.want, 1e-4f) << -c.dz;
    }

    uint64_t zone = 0;
    for (int32_t j = rect.z0; j <= rect.z1; ++j) {
        for (int32_t i = rect.x0; i <= rect.x1; ++i) {
            float d = 0.0f, h = 0.0f;
            nearestOnPolyline(river.points, {float(i), float(j)}, d, h);
            if (d < 8.0f) ++zone;
        }
    }
    EXPECT_EQ(grid.revision - before, zone);
}

TEST(WaterCarving, RiverNeverRaisesGround) {
    // Rough ground partly below the water line: the bank must not build dykes.
    terrain::TerrainGrid grid(65, 1.0f);
    for (int32_t j = 0; j < 65; ++j)
        for (int32_t i = 0; i < 65; ++i) grid.setHeight(i, j, 12.0f + float((i * 7 + j * 13) % 9));
    const terrain::TerrainGrid before = grid;
    River river = straightRiver(15.0f);
    river.points.insert(river.points.begin() + 1, glm::vec3(30.0f, 14.0f, 40.0f));
    carveRiver(grid, river);
    for (size_t k = 0; k < grid.heights.size(); ++k) EXPECT_LE(grid.heights[k], before.heights[k]) << k;
    EXPECT_LT(grid.sampleHeight(30, 40), before.sampleHeight(30, 40));
}

TEST(WaterCarving, OnePointRiverWritesNothing) {
    terrain::TerrainGrid grid = flatGrid(20.0f);
    River river = straightRiver(15.0f);
    river.points.resize(1);
    const uint64_t before = grid.revision;
    const terrain::SampleRect rect = carveRiver(grid, river);
    EXPECT_TRUE(sameRect(rect, terrain::SampleRect{0, 0, -1, -1}));
    EXPECT_EQ(grid.revision, before);
}

} // namespace
} // namespace zlvr::water
