/*
 * Pins generateTerrain's output. It checks a bit-exact checksum for the default parameters on a
 * 1025-sample grid, bounds on the centre, border and peak heights, the same result for the same
 * parameters, and a different one for another seed. checksum feeds the raw height bytes and then
 * the splat bytes through fnv1a, so a change to any bit of either array changes the result.
 */
#include "terrain/TerrainGeneration.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

using namespace zlvr::terrain;

namespace {

// Folds each byte into h by xor then multiply, wrapping modulo 2^64. Passing an earlier result as
// h continues the same hash over a second buffer.
uint64_t fnv1a(const void* data, size_t bytes, uint64_t h = 1469598103934665603ull) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t k = 0; k < bytes; ++k) h = (h ^ p[k]) * 1099511628211ull;
    return h;
}

uint64_t checksum(const TerrainGrid& g) {
    const uint64_t h = fnv1a(g.heights.data(), g.heights.size() * sizeof(float));
    return fnv1a(g.splat.data(), g.splat.size(), h);
}

} // namespace

TEST(TerrainGeneration, NewParkLandscapeIsFixedAndShaped) {
    TerrainGrid g(1025, 1.0f);
    const uint64_t before = g.revision;
    generateTerrain(g, TerrainGenParams{});
    // The revision rises by two per sample, 2 x 1025 x 1025 = 2,101,250 in all.
    EXPECT_EQ(g.revision, before + 2ull * 1025 * 1025);

    // Any change to the noise, the formula or the evaluation order shows here;
    // the build disables fused multiply-add so every machine gets these bits.
    EXPECT_EQ(checksum(g), 3584579767100466587ull) << std::hex << checksum(g);

    const float centre = g.sampleHeight(512, 512);
    EXPECT_GE(centre, 20.0f - 2.5f);
    EXPECT_LE(centre, 20.0f + 2.5f);

    float highest = 0.0f;
    for (int32_t j = 0; j < 1025; ++j)
        for (int32_t i = 0; i < 1025; ++i) {
            const auto w = g.sampleSplat(i, j);
            ASSERT_EQ(w[2], 0) << "rock only comes from painting";
            // The weights need not sum to exactly 255; anything down to 253 passes.
            const int sum = w[0] + w[1] + w[3];
            ASSERT_GE(sum, 253) << i << ", " << j;
            ASSERT_LE(sum, 255) << i << ", " << j;
            const bool border = i == 0 || j == 0 || i == 1024 || j == 1024;
            if (border) {
                ASSERT_EQ(w[3], 0) << "no sand in the border hills";
            }
            highest = std::max(highest, g.sampleHeight(i, j));
        }
    EXPECT_GT(highest, 60.0f) << "mountains along the border";
    EXPECT_LT(highest, 20.0f + 2.5f + 18.0f + 70.0f);
}

TEST(TerrainGeneration, SameParametersSameTerrainOtherSeedOtherTerrain) {
    TerrainGrid a(129, 8.0f), b(129, 8.0f), c(129, 8.0f);
    generateTerrain(a, TerrainGenParams{});
    generateTerrain(b, TerrainGenParams{});
    TerrainGenParams other;
    other.seed = -5;
    generateTerrain(c, other);
    EXPECT_EQ(std::memcmp(a.heights.data(), b.heights.data(), a.heights.size() * sizeof(float)), 0);
    EXPECT_EQ(a.splat, b.splat);
    EXPECT_NE(a.heights, c.heights);

    TerrainGrid tiny(1, 1.0f);
    generateTerrain(tiny, TerrainGenParams{});
    // A 1 x 1 grid keeps its starting revision 1, so the generator writes nothing at all for it.
    EXPECT_EQ(tiny.revision, 1u) << "a single sample is no landscape";
}
