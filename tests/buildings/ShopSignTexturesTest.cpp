#include "buildings/ShopSignTextures.h"

#include "engine/render/TextureToolkit.h"

#include <gtest/gtest.h>

namespace zlvr::buildings {
namespace {

SignImage blank(uint32_t w, uint32_t h) { return SignImage{w, h, std::vector<uint8_t>(size_t(w) * h * 4, 0)}; }

glm::u8vec4 pixel(const SignImage& image, uint32_t x, uint32_t y) {
    const uint8_t* p = image.pixels.data() + (size_t(y) * image.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

glm::u8vec4 stored(glm::vec3 linear) {
    const glm::vec3 s = glm::clamp(render::linearToSrgb(linear), 0.0f, 1.0f);
    return {uint8_t(int(s.r * 255.0f + 0.5f)), uint8_t(int(s.g * 255.0f + 0.5f)), uint8_t(int(s.b * 255.0f + 0.5f)),
            255};
}

// The columns of the image that hold at least one pixel of `colour`.
std::vector<uint32_t> columnsWith(const SignImage& image, glm::u8vec4 colour) {
    std::vector<uint32_t> out;
    for (uint32_t x = 0; x < image.width; ++x)
        for (uint32_t y = 0; y < image.height; ++y)
            if (pixel(image, x, y) == colour) {
                out.push_back(x);
                break;
            }
    return out;
}

uint32_t count(const SignImage& image, glm::u8vec4 colour) {
    uint32_t n = 0;
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x) n += pixel(image, x, y) == colour;
    return n;
}

const glm::vec3 kInk(0.96f, 0.95f, 0.90f);

TEST(ShopSigns, OnlySignMaterialsHaveBoards) {
    for (uint32_t m = 0; m < 10; ++m) EXPECT_FALSE(shopSignTexture(BuildingMaterial(m))) << m;
    EXPECT_FALSE(shopSignTexture(16));
    const std::optional<SignImage> toilets = shopSignTexture(14);
    ASSERT_TRUE(toilets);
    EXPECT_EQ(toilets->width, 256u);
    EXPECT_EQ(toilets->height, 64u);
    ASSERT_EQ(toilets->pixels.size(), 256u * 64u * 4u);
    EXPECT_EQ(pixel(*toilets, 0, 0), stored({0.93f, 0.90f, 0.83f}));
    for (size_t i = 3; i < toilets->pixels.size(); i += 4) ASSERT_EQ(toilets->pixels[i], 255) << i;
    EXPECT_EQ(*toilets, makeSignTexture(4, "ASEOS", {0.20f, 0.24f, 0.32f}));
}

TEST(ShopSigns, BoardShadingSaturatesAtTheTop) {
    // 1.18 x 0.9 exceeds 1 in red at the top row; the bottom is 0.86 x the colour.
    const SignImage image = makeSignTexture(99, "", {0.9f, 0.5f, 0.1f});
    EXPECT_EQ(pixel(image, 128, 6).r, 255); // below the frame and the shadow line
    EXPECT_EQ(pixel(image, 128, 57), stored(glm::vec3(0.9f, 0.5f, 0.1f) * (1.18f - 57.0f / 63.0f * 0.32f)));
    EXPECT_EQ(pixel(image, 128, 58), stored(glm::vec3(0.9f, 0.5f, 0.1f) * 0.45f));
    EXPECT_EQ(count(image, stored(kInk)), 0u); // an empty text draws nothing
}

TEST(ShopSigns, TextIsCentredRightOfTheIconAndClampedForLongWords) {
    const glm::vec3 colour(0.18f, 0.40f, 0.20f);
    struct Case {
        const char* text;
        uint32_t firstInk;
        uint32_t firstShadow;
    };
    // "REGALOS": w = 53, h = 26. Ten or more letters start at 68. 'T' and 'R'
    // have their first column set, so the ink starts at the pen position.
    const Case cases[] = {{"REGALOS", 94, 97}, {"TTTTTTTTTT", 68, 71}, {"TTTTTTTTTTTTTT", 68, 71}};
    for (const Case& c : cases) {
        const SignImage image = makeSignTexture(99, c.text, colour);
        const std::vector<uint32_t> ink = columnsWith(image, stored(kInk));
        const std::vector<uint32_t> shadow = columnsWith(image, stored(colour * 0.25f));
        ASSERT_FALSE(ink.empty()) << c.text;
        EXPECT_EQ(ink.front(), c.firstInk) << c.text;
        ASSERT_FALSE(shadow.empty()) << c.text;
        EXPECT_EQ(shadow.front(), c.firstShadow) << c.text;
    }
}

TEST(ShopSigns, FontCapitalisesAndLeavesGapsForUnknownBytes) {
    SignImage upper = blank(120, 24);
    SignImage lower = blank(120, 24);
    drawSignText(upper, "COMIDA", 0, 0, 3, kInk);
    drawSignText(lower, "comida", 0, 0, 3, kInk);
    EXPECT_EQ(upper, lower);

    SignImage gap = blank(60, 10);
    drawSignText(gap, "I-I", 0, 0, 1, kInk);
    // 'I' sets columns 1-3; '-' has no glyph and leaves a 6-pixel gap.
    EXPECT_EQ(columnsWith(gap, stored(kInk)), (std::vector<uint32_t>{1, 2, 3, 13, 14, 15}));
    SignImage accent = blank(60, 10);
    drawSignText(accent, "I\xc3\xa9I", 0, 0, 1, kInk); // two bytes, two gaps
    EXPECT_EQ(columnsWith(accent, stored(kInk)), (std::vector<uint32_t>{1, 2, 3, 19, 20, 21}));
}

TEST(ShopSigns, ShapesFillExactlyTheirPixelsAndClip) {
    const glm::vec3 red(1, 0, 0);
    SignImage image = blank(8, 8);
    fillRect(image, -3, 6, 20, 20, red); // clipped to rows 6 and 7
    EXPECT_EQ(count(image, stored(red)), 16u);

    SignImage tri = blank(8, 8);
    fillTriangle(tri, {0, 0}, {4, 0}, {0, 4}, red);     // clockwise on screen
    SignImage triReversed = blank(8, 8);
    fillTriangle(triReversed, {0, 0}, {0, 4}, {4, 0}, red);
    EXPECT_EQ(tri, triReversed);
    // Pixel centres on or below the diagonal, x + y <= 3: 4 + 3 + 2 + 1.
    EXPECT_EQ(count(tri, stored(red)), 10u);

    SignImage ellipse = blank(16, 16);
    fillEllipse(ellipse, 8, 8, 3, 2, red);
    // Rows -2..2: widths 1, 5 (|j| <= 2.6), 7, 5, 1.
    EXPECT_EQ(count(ellipse, stored(red)), 19u);
    SignImage upperHalf = blank(16, 16);
    fillHalfEllipse(upperHalf, 8, 8, 3, 2, true, red);
    EXPECT_EQ(count(upperHalf, stored(red)), 13u);
    SignImage none = blank(16, 16);
    fillHalfEllipse(none, 8, 8, 0, 5, true, red);
    EXPECT_EQ(count(none, stored(red)), 0u);

    plotPixel(image, -1, 0, red);
    plotPixel(image, 0, 8, red);
    EXPECT_EQ(count(image, stored(red)), 16u);
}

TEST(ShopSigns, IconsPaintTheirColoursInPlace) {
    const glm::vec3 board(0.3f, 0.3f, 0.3f);
    struct Case {
        uint32_t icon;
        glm::vec3 colour;
        glm::ivec2 inside; // a pixel the icon must cover
    };
    const Case cases[] = {
        {0, {0.22f, 0.09f, 0.04f}, {38, 34}},  // patty
        {1, {0.90f, 0.90f, 0.92f}, {43, 0}},   // straw above the board, over the frame
        {2, {0.45f, 0.24f, 0.10f}, {38, 15}},  // top scoop
        {3, {0.92f, 0.76f, 0.18f}, {38, 40}},  // ribbon
        {4, {0.92f, 0.94f, 0.98f}, {27, 40}},  // body
        {5, {0.95f, 0.78f, 0.20f}, {38, 13}},  // upper point of the star
    };
    for (const Case& c : cases) {
        const SignImage image = makeSignTexture(c.icon, "", board);
        EXPECT_EQ(pixel(image, uint32_t(c.inside.x), uint32_t(c.inside.y)), stored(c.colour)) << c.icon;
    }
    SignImage untouched = blank(64, 64);
    drawSignIcon(untouched, 6, 32, 32, 34);
    EXPECT_EQ(untouched, blank(64, 64));
}

} // namespace
} // namespace zlvr::buildings
