/*
 * Checks the procedural RGBA8 textures built by paths::makeSurfaceTexture and
 * buildings::makeMaterialTexture. A small table wraps surface kinds 0 to 2 and material indices 0
 * to 8 as closures over a side length, so size and opacity are checked for all of them in one
 * loop. The other tests pin down four behaviours: which materials return exactly the bytes of a
 * path surface, the solid colours returned for out-of-range indices, the fixed colours at pixel
 * (0, 0), and the seamless edges of the stone paving. A last test checks the stripe layout of
 * material 7. Pixels are addressed row-major at four bytes each through the pixel helper.
 */
#include "engine/render/SurfaceTextures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

using namespace zlvr;

namespace {

// Pairs a label for failure messages with a closure that builds one texture kind at a given side
// length, so one loop can drive every kind.
struct Generator {
    std::string name;
    std::function<std::vector<uint8_t>(uint32_t)> make;
};

std::vector<Generator> allGenerators() {
    std::vector<Generator> g;
    // The uint8_t index is captured by value, so each closure keeps its own kind after the loop
    // moves on.
    for (uint8_t k = 0; k < 3; ++k)
        g.push_back({"surface " + std::to_string(k), [k](uint32_t s) { return paths::makeSurfaceTexture(k, s); }});
    for (uint8_t m = 0; m < 9; ++m)
        g.push_back({"material " + std::to_string(m), [m](uint32_t s) { return buildings::makeMaterialTexture(m, s); }});
    return g;
}

// Row-major offset (y * size + x) * 4, with y widened to size_t before the multiply; for size 256
// and (1, 2) that is (2 * 256 + 1) * 4 = 2052.
const uint8_t* pixel(const std::vector<uint8_t>& image, uint32_t size, uint32_t x, uint32_t y) {
    return image.data() + (static_cast<size_t>(y) * size + x) * 4;
}

} // namespace

TEST(SurfaceTextures, EveryTextureIsFullSizeAndOpaque) {
    for (const Generator& g : allGenerators()) {
        // Each generator is checked at a small and a large side length, so layout that depends on
        // size is covered at both.
        for (uint32_t size : {16u, 128u}) {
            const std::vector<uint8_t> image = g.make(size);
            ASSERT_EQ(image.size(), size * size * 4) << g.name;
            // Byte 3 and every fourth byte after it are alpha, and each must be 255.
            for (size_t i = 3; i < image.size(); i += 4) ASSERT_EQ(image[i], 255) << g.name;
        }
    }
}

TEST(SurfaceTextures, SharedAndFallbackMaterials) {
    // Material 1 must equal surface 2 byte for byte, and material 5 must equal surface 0.
    EXPECT_EQ(buildings::makeMaterialTexture(1, 256), paths::makeSurfaceTexture(2, 256));
    EXPECT_EQ(buildings::makeMaterialTexture(5, 256), paths::makeSurfaceTexture(0, 256));
    // Surfaces 0 and 1 must differ, so the equalities above do not come from generators that
    // ignore their kind.
    EXPECT_NE(paths::makeSurfaceTexture(0, 64), paths::makeSurfaceTexture(1, 64));

    // Expected out-of-range results at size 16: surface 7 is opaque black and material 12 is
    // opaque white.
    std::vector<uint8_t> black(16 * 16 * 4, 0), white(16 * 16 * 4, 255);
    // Only the black image needs its alpha bytes raised to 255, because the white one is filled
    // with 255 throughout.
    for (size_t i = 3; i < black.size(); i += 4) black[i] = 255;
    EXPECT_EQ(paths::makeSurfaceTexture(7, 16), black);
    EXPECT_EQ(buildings::makeMaterialTexture(12, 16), white);
    // The same call always gives the same bytes.
    EXPECT_EQ(buildings::makeMaterialTexture(8, 64), buildings::makeMaterialTexture(8, 64));
}

TEST(SurfaceTextures, JointsUseTheirFixedColours) {
    // Pixel (0, 0) lies in a mortar joint of the paving and a gap between planks,
    // whose colours do not depend on the noise.
    const std::vector<uint8_t> stone = paths::makeSurfaceTexture(0, 256);
    const std::vector<uint8_t> wood = paths::makeSurfaceTexture(2, 256);
    // Exact RGBA bytes of the first pixel, so any change to the joint or gap colours breaks the
    // test.
    EXPECT_EQ(std::vector<uint8_t>(stone.begin(), stone.begin() + 4), (std::vector<uint8_t>{97, 93, 89, 255}));
    EXPECT_EQ(std::vector<uint8_t>(wood.begin(), wood.begin() + 4), (std::vector<uint8_t>{63, 48, 39, 255}));
}

TEST(SurfaceTextures, StonePavingContinuesAcrossTheSeam) {
    // Across each seam the step must look like any step between neighbouring
    // pixels inside the texture: a stone of another shade on one side shows up
    // as a much larger average step.
    const uint32_t size = 256;
    const std::vector<uint8_t> stone = paths::makeSurfaceTexture(0, size);
    for (bool across : {true, false}) {
        // With across true, column 0 is compared with column size - 1 in every row; with across
        // false, row 0 is compared with row size - 1 in every column.
        SCOPED_TRACE(across ? "left-right" : "top-bottom");
        int largest = 0;
        double total = 0.0;
        for (uint32_t i = 0; i < size; ++i) {
            const uint8_t* a = across ? pixel(stone, size, 0, i) : pixel(stone, size, i, 0);
            const uint8_t* b = across ? pixel(stone, size, size - 1, i) : pixel(stone, size, i, size - 1);
            for (int c = 0; c < 3; ++c) {
                // Tracks the largest single-channel step and the sum of all 3 * size channel steps
                // along the seam.
                largest = std::max(largest, std::abs(a[c] - b[c]));
                total += std::abs(a[c] - b[c]);
            }
        }
        // No channel may jump by more than 12, and the mean step per channel must stay under 3,
        // which for size 256 means a total under 2304.
        EXPECT_LE(largest, 12);
        EXPECT_LT(total / (3.0 * size), 3.0);
    }
}

TEST(SurfaceTextures, StripesAlternateEveryEighth) {
    const uint32_t size = 64;
    const std::vector<uint8_t> stripes = buildings::makeMaterialTexture(7, size);
    // The stripes depend only on x, so sampling every ninth row (0, 9, ..., 63) is enough.
    for (uint32_t y = 0; y < size; y += 9) {
        for (uint32_t x = 0; x < size; ++x) {
            // A stripe is size / 8 = 8 pixels wide, so x 0..7 is light, 8..15 is dark, and so on.
            const bool light = (x / (size / 8)) % 2 == 0;
            // Reads the first byte of the pixel, which is the red channel.
            const uint8_t g = pixel(stripes, size, x, y)[0];
            // Light stripes need a value above 200 and dark ones below 160, leaving a gap between
            // the two bands.
            if (light) EXPECT_GT(g, 200) << x; else EXPECT_LT(g, 160) << x;
        }
    }
}
