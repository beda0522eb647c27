/*
 * Pins the numeric behaviour of the zlvr::render texture toolkit. It covers the 2D integer hash
 * and its unit-float form, fractal and tileable noise, sRGB encoding, RGBA8 pixel writes, the
 * wrapping separable box blur and the surface-map builder. Most checks compare against fixed
 * reference values, so any change to the hash or noise arithmetic shows up as a mismatch. The blur
 * is checked by its properties and also bit for bit against a plain tap-by-tap reference loop. The
 * surface map is checked on a uniform image, on a single bright column at the edge, and on input
 * that is too small.
 */
#include "engine/render/TextureToolkit.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zlvr::render;

namespace {

// One reference row: the inputs x, y and seed, the raw 32-bit hash expected from them, and the
// float hash2DUnit must return for them.
struct HashCase {
    uint32_t x, y, seed;
    uint32_t hash;
    float unit;
};

// Reference values worked out independently of this code, in arbitrary
// precision integer arithmetic reduced modulo 2^32.
const HashCase kHashCases[] = {
    {0, 0, 0, 0u, 0.0f},
    {1, 0, 0, 2163570162u, 0.9588309526443481f},
    {0, 1, 0, 1143288143u, 0.14528363943099976f},
    {1, 2, 3, 748479931u, 0.6128804087638855f},
    {12345, 678, 42, 2858455853u, 0.3772457242012024f},
    {static_cast<uint32_t>(-1), static_cast<uint32_t>(-1), 7, 439930179u, 0.22188204526901245f},
    {0xFFFFFFFFu, 5, 0xFFFFFFFFu, 398046634u, 0.7254282236099243f},
};

// Rebuilds a lattice value as 2u - 1 from the unit hash u, mapping u = 0.25 to -0.5. Negative
// coordinates are reinterpreted as uint32_t, so -1 hashes as 0xFFFFFFFF.
float lattice(int32_t a, int32_t b, uint32_t s) {
    return 2.0f * hash2DUnit(static_cast<uint32_t>(a), static_cast<uint32_t>(b), s) - 1.0f;
}

} // namespace

TEST(TextureToolkit, HashMatchesReferenceValues) {
    for (const HashCase& c : kHashCases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << "," << c.seed);
        // Both checks use exact equality, so hash2DUnit must produce the identical float and not
        // merely a close one.
        EXPECT_EQ(hash2D(c.x, c.y, c.seed), c.hash);
        EXPECT_EQ(hash2DUnit(c.x, c.y, c.seed), c.unit);
    }
    // Swapping x and y must change the value: scatter patterns would mirror.
    EXPECT_NE(hash2D(1, 0, 0), hash2D(0, 1, 0));
}

TEST(TextureToolkit, FractalNoiseMatchesReferenceAndHitsLatticeAtIntegers) {
    // Reference values at non-integer points, one with negative y; the 1e-5 tolerance absorbs
    // float rounding in the octave sum.
    EXPECT_NEAR(fractalNoise(3.25f, -1.75f, 9, 4, 2.0f, 0.5f), -0.25289522693346955, 1e-5);
    EXPECT_NEAR(fractalNoise(0.375f, 0.625f, 1, 1, 2.0f, 0.5f), -0.41469464096260245, 1e-5);
    // Integer points, including negative ones, where one-octave noise must equal lattice()
    // exactly; any offset or smoothing that moves integer points off the lattice fails this.
    const int32_t points[][2] = {{0, 0}, {5, -3}, {-17, 42}, {-1, -1}};
    for (const auto& p : points) {
        EXPECT_EQ(fractalNoise(static_cast<float>(p[0]), static_cast<float>(p[1]), 77, 1, 2.0f, 0.5f),
                  lattice(p[0], p[1], 77))
            << p[0] << "," << p[1];
    }
}

TEST(TextureToolkit, TileableNoiseRepeatsOverTheUnitSquare) {
    EXPECT_NEAR(tileableNoise(0.3f, 0.7f, 14.0f, 4, 5), -0.12898587520299537, 1e-5);
    EXPECT_NEAR(tileableNoise(0.1f, 0.9f, 3.0f, 2, 11), -0.18285661340593987, 1e-5);
    for (int i = 0; i < 20; ++i) {
        // u runs from -0.3 up to 0.65 in steps of 0.05, so negative inputs are included; v is
        // 0.037 * (i * 7 mod 20), a scrambled order within [0, 0.703].
        const float u = 0.05f * static_cast<float>(i) - 0.3f;
        const float v = 0.037f * static_cast<float>(i * 7 % 20);
        const float base = tileableNoise(u, v, 14.0f, 4, 3);
        // Whatever the input, the output must stay within [-1, 1].
        EXPECT_GE(base, -1.0f);
        EXPECT_LE(base, 1.0f);
        // Shifting u or v by one whole unit must return the same value within 1e-4.
        EXPECT_NEAR(tileableNoise(u + 1.0f, v, 14.0f, 4, 3), base, 1e-4) << u << "," << v;
        EXPECT_NEAR(tileableNoise(u, v + 1.0f, 14.0f, 4, 3), base, 1e-4) << u << "," << v;
    }
}

TEST(TextureToolkit, LinearToSrgbClampsAndEncodes) {
    // 0 and 1 map to themselves, and 0.5 follows the sRGB curve: 1.055 * 0.5^(1/2.4) - 0.055 =
    // 0.7354.
    const glm::vec3 s = linearToSrgb({0.0f, 1.0f, 0.5f});
    EXPECT_EQ(s.x, 0.0f);
    EXPECT_NEAR(s.y, 1.0f, 1e-6);
    EXPECT_NEAR(s.z, 0.735356983, 1e-6);
    // -3 clamps to 0 and 7 clamps to 1; 0.002 lies below the curve's threshold, so it is only
    // scaled by 12.92, giving 0.02584.
    const glm::vec3 c = linearToSrgb({-3.0f, 7.0f, 0.002f});
    EXPECT_EQ(c.x, 0.0f);
    EXPECT_NEAR(c.y, 1.0f, 1e-6);
    EXPECT_NEAR(c.z, 0.02584f, 1e-6); // the linear segment near black
}

TEST(TextureToolkit, SetPixelLinearWritesOnlyItsPixel) {
    // A 2x2 image (16 bytes) filled with 7, in which pixel (1, 1) occupies bytes 12 to 15.
    RgbaImage image{2, std::vector<uint8_t>(16, 7)};
    image.setPixelLinear(1, 1, {0.5f, 0.0f, 1.0f});
    // 0.5 encodes to 0.7354 * 255 = 187.5, which rounds to 188; 0 stays 0 and 1 becomes 255, alpha
    // is forced to 255, and the other three pixels keep their 7s.
    const std::vector<uint8_t> expected = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 188, 0, 255, 255};
    EXPECT_EQ(image.pixels, expected);
}

TEST(TextureToolkit, BlurWrapsAroundTheEdges) {
    const int n = 5;
    std::vector<float> image(n * n, 0.0f);
    image[0] = 9.0f;
    // A radius of 0 returns the image unchanged.
    EXPECT_EQ(blurSeparable(image, n, 0), image);

    // Radius 1 is a 3x3 box, so the single 9 spreads as 1.0 over the nine pixels within one step
    // of (0, 0), wrapping across both edges.
    const std::vector<float> r = blurSeparable(image, n, 1);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // The near pixels are those in columns 0, 1 or n - 1 and also in rows 0, 1 or n - 1.
            const bool near = (x == 0 || x == 1 || x == n - 1) && (y == 0 || y == 1 || y == n - 1);
            EXPECT_NEAR(r[y * n + x], near ? 1.0f : 0.0f, 1e-6) << x << "," << y;
        }

    // A radius wider than the image wraps several times round: every pixel
    // sees the whole image the same number of times.
    const std::vector<float> wide = blurSeparable(image, n, 7);
    // With n 5 and radius 7, each 15-tap pass covers the row three times. The horizontal pass
    // gives 27 / 15 = 1.8 across row 0, and the vertical pass then gives 5.4 / 15 = 0.36
    // everywhere.
    for (float v : wide) EXPECT_NEAR(v, wide[0], 1e-6);

    // A negative radius returns an all-zero image of the same size, not the input.
    EXPECT_EQ(blurSeparable(image, n, -1), std::vector<float>(n * n, 0.0f));
}

// Generated textures must come out bit for bit the same on every machine, so
// the blur keeps the plain tap-by-tap sum order whatever loops it runs.
TEST(TextureToolkit, BlurEqualsThePlainTapSumBitForBit) {
    // The values come from the hash, so neighbouring taps differ and a change in summation order
    // changes the rounding.
    const int n = 37;
    std::vector<float> image(n * n);
    for (int i = 0; i < n * n; ++i) image[size_t(i)] = hash2DUnit(uint32_t(i), 3, 9);
    // Wraps negative indices as well: ((-3 % 37) + 37) % 37 = 34.
    auto wrap = [n](int i) { return ((i % n) + n) % n; };
    // Radii of n - 1, n and 2n + 3 make the window reach or pass the whole row, so taps repeat.
    for (int radius : {1, 5, n - 1, n, 2 * n + 3}) {
        std::vector<float> temp(image.size()), expected(image.size());
        const float width = float(2 * radius + 1);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                float sum = 0.0f;
                // Taps are added strictly from -radius to +radius in single precision; float
                // addition is not associative, so blurSeparable must keep this order to match.
                for (int k = -radius; k <= radius; ++k) sum += image[size_t(y * n + wrap(x + k))];
                // The sum is divided once by the tap count 2 * radius + 1, not per tap.
                temp[size_t(y * n + x)] = sum / width;
            }
        // The vertical pass reads the horizontal result, so horizontal runs first in the
        // reference.
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                float sum = 0.0f;
                for (int k = -radius; k <= radius; ++k) sum += temp[size_t(wrap(y + k) * n + x)];
                expected[size_t(y * n + x)] = sum / width;
            }
        EXPECT_EQ(blurSeparable(image, n, radius), expected) << "radio " << radius;
    }
}

TEST(TextureToolkit, SurfaceMapOfUniformColourIsFlat) {
    const uint32_t n = 8;
    std::vector<uint8_t> colour(n * n * 4);
    for (size_t i = 0; i < colour.size(); i += 4) {
        colour[i] = 200; colour[i + 1] = 100; colour[i + 2] = 50; colour[i + 3] = 255;
    }
    const SurfaceMapParams params{2.0f, 0.2f, 0.9f, 1.5f};
    // Rec. 709 luminance of (200, 100, 50): 0.1667 + 0.2805 + 0.0142 = 0.4614.
    const float l = 0.2126f * 200 / 255 + 0.7152f * 100 / 255 + 0.0722f * 50 / 255;
    // Height pulls luminance toward 0.5 by a factor of 0.3: (0.5 - 0.0386 * 0.3) * 255 + 0.5 =
    // 125.05, stored as 125.
    const auto height = static_cast<uint8_t>((0.5f + (l - 0.5f) * 0.3f) * 255.0f + 0.5f);
    // Roughness runs from 0.9 at luminance 0 to 0.2 at luminance 1, the params' third and second
    // values: (0.9 - 0.7 * 0.4614) * 255 + 0.5 = 147.6, stored as 147.
    const auto rough = static_cast<uint8_t>((0.9f + (0.2f - 0.9f) * l) * 255.0f + 0.5f);
    const std::vector<uint8_t> map = buildSurfaceMap(colour, n, params);
    ASSERT_EQ(map.size(), n * n * 4);
    for (size_t i = 0; i < map.size(); i += 4) {
        // A uniform image has no slope, so both normal bytes are exactly 128.
        ASSERT_EQ(map[i], 128);
        ASSERT_EQ(map[i + 1], 128);
        ASSERT_EQ(map[i + 2], rough);
        ASSERT_EQ(map[i + 3], height);
    }
}

TEST(TextureToolkit, SurfaceMapSlopesWrapAroundTheEdges) {
    // One bright column at x = 0: its neighbours at x = 1 and x = n - 1 (across
    // the edge) must lean opposite ways by the same amount.
    const uint32_t n = 16;
    std::vector<uint8_t> colour(n * n * 4, 0);
    // Only column x = 0 is set to 255, in all four channels of every row; every other byte stays
    // 0.
    for (uint32_t y = 0; y < n; ++y)
        for (int c = 0; c < 4; ++c) colour[(y * n) * 4 + c] = 255;
    const std::vector<uint8_t> map = buildSurfaceMap(colour, n, {1.0f, 0.5f, 0.5f, 1.0f});
    for (uint32_t y = 0; y < n; ++y) {
        // Reading x = n - 1 relies on the slope lookup wrapping across the left edge.
        const int right = map[(y * n + 1) * 4];
        const int left = map[(y * n + n - 1) * 4];
        EXPECT_GT(right, 128); // normals lean away from the ridge
        EXPECT_LT(left, 128);
        // The two neighbours must mirror each other around 128, for example 200 and 55, within 1.
        EXPECT_NEAR(left + right, 255, 1);
        EXPECT_EQ(map[(y * n + 1) * 4 + 1], 128); // no slope along z
    }
}

TEST(TextureToolkit, SurfaceMapRejectsTinyOrShortInput) {
    // Size 3 is rejected even though 36 bytes fill it exactly, and 10 bytes are rejected for size
    // 4, which needs 64; both calls return n * n * 4 zero bytes.
    EXPECT_EQ(buildSurfaceMap(std::vector<uint8_t>(36, 255), 3, {}), std::vector<uint8_t>(36, 0));
    EXPECT_EQ(buildSurfaceMap(std::vector<uint8_t>(10, 255), 4, {}), std::vector<uint8_t>(64, 0));
}
