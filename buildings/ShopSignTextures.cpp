#include "buildings/ShopSignTextures.h"

#include "engine/render/TextureToolkit.h"

#include <algorithm>
#include <cmath>

namespace zlvr::buildings {

const std::array<SignGlyph, 39> signFont = {{
    {' ', {0x00, 0x00, 0x00, 0x00, 0x00}}, {'.', {0x00, 0x60, 0x60, 0x00, 0x00}},
    {'!', {0x00, 0x00, 0x5F, 0x00, 0x00}}, {'0', {0x3E, 0x51, 0x49, 0x45, 0x3E}},
    {'1', {0x00, 0x42, 0x7F, 0x40, 0x00}}, {'2', {0x42, 0x61, 0x51, 0x49, 0x46}},
    {'3', {0x21, 0x41, 0x45, 0x4B, 0x31}}, {'4', {0x18, 0x14, 0x12, 0x7F, 0x10}},
    {'5', {0x27, 0x45, 0x45, 0x45, 0x39}}, {'6', {0x3C, 0x4A, 0x49, 0x49, 0x30}},
    {'7', {0x01, 0x71, 0x09, 0x05, 0x03}}, {'8', {0x36, 0x49, 0x49, 0x49, 0x36}},
    {'9', {0x06, 0x49, 0x49, 0x29, 0x1E}}, {'A', {0x7E, 0x11, 0x11, 0x11, 0x7E}},
    {'B', {0x7F, 0x49, 0x49, 0x49, 0x36}}, {'C', {0x3E, 0x41, 0x41, 0x41, 0x22}},
    {'D', {0x7F, 0x41, 0x41, 0x22, 0x1C}}, {'E', {0x7F, 0x49, 0x49, 0x49, 0x41}},
    {'F', {0x7F, 0x09, 0x09, 0x09, 0x01}}, {'G', {0x3E, 0x41, 0x49, 0x49, 0x7A}},
    {'H', {0x7F, 0x08, 0x08, 0x08, 0x7F}}, {'I', {0x00, 0x41, 0x7F, 0x41, 0x00}},
    {'J', {0x20, 0x40, 0x41, 0x3F, 0x01}}, {'K', {0x7F, 0x08, 0x14, 0x22, 0x41}},
    {'L', {0x7F, 0x40, 0x40, 0x40, 0x40}}, {'M', {0x7F, 0x02, 0x0C, 0x02, 0x7F}},
    {'N', {0x7F, 0x04, 0x08, 0x10, 0x7F}}, {'O', {0x3E, 0x41, 0x41, 0x41, 0x3E}},
    {'P', {0x7F, 0x09, 0x09, 0x09, 0x06}}, {'Q', {0x3E, 0x41, 0x51, 0x21, 0x5E}},
    {'R', {0x7F, 0x09, 0x19, 0x29, 0x46}}, {'S', {0x46, 0x49, 0x49, 0x49, 0x31}},
    {'T', {0x01, 0x01, 0x7F, 0x01, 0x01}}, {'U', {0x3F, 0x40, 0x40, 0x40, 0x3F}},
    {'V', {0x1F, 0x20, 0x40, 0x20, 0x1F}}, {'W', {0x3F, 0x40, 0x38, 0x40, 0x3F}},
    {'X', {0x63, 0x14, 0x08, 0x14, 0x63}}, {'Y', {0x07, 0x08, 0x70, 0x08, 0x07}},
    {'Z', {0x61, 0x51, 0x49, 0x45, 0x43}},
}};

// [SECTION] Drawing helpers

void plotPixel(SignImage& image, int32_t x, int32_t y, glm::vec3 colour) {
    if (x < 0 || y < 0 || uint32_t(x) >= image.width || uint32_t(y) >= image.height) return;
    const glm::vec3 srgb = glm::clamp(render::linearToSrgb(colour), 0.0f, 1.0f);
    uint8_t* p = image.pixels.data() + (size_t(y) * image.width + size_t(x)) * 4;
    for (int c = 0; c < 3; ++c) p[c] = uint8_t(int(srgb[c] * 255.0f + 0.5f));
    p[3] = 255;
}

void fillRect(SignImage& image, int32_t x0, int32_t y0, int32_t x1, int32_t y1, glm::vec3 colour) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min<int64_t>(x1, image.width);
    y1 = std::min<int64_t>(y1, image.height);
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) plotPixel(image, x, y, colour);
}

void fillHalfEllipse(SignImage& image, int32_t cx, int32_t cy, int32_t rx, int32_t ry, bool upper,
                     glm::vec3 colour) {
    if (rx < 1 || ry < 1) return;
    const int32_t iFrom = upper ? -ry : 0;
    const int32_t iTo = upper ? 0 : ry;
    for (int32_t i = iFrom; i <= iTo; ++i) {
        for (int32_t j = -rx; j <= rx; ++j) {
            const float u = float(i) / float(ry);
            const float v = float(j) / float(rx);
            if (u * u + v * v <= 1.0f) plotPixel(image, cx + j, cy + i, colour);
        }
    }
}

void fillEllipse(SignImage& image, int32_t cx, int32_t cy, int32_t rx, int32_t ry, glm::vec3 colour) {
    fillHalfEllipse(image, cx, cy, rx, ry, true, colour);
    fillHalfEllipse(image, cx, cy, rx, ry, false, colour);
}

void fillTriangle(SignImage& image, glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec3 colour) {
    const glm::vec2 lo = glm::min(a, glm::min(b, c));
    const glm::vec2 hi = glm::max(a, glm::max(b, c));
    // Clipped to the image first so that a huge triangle costs no more than
    // the image.
    const int32_t x0 = int32_t(std::max(std::floor(lo.x), -1.0f));
    const int32_t y0 = int32_t(std::max(std::floor(lo.y), -1.0f));
    const int32_t x1 = int32_t(std::min(std::ceil(hi.x), float(image.width)));
    const int32_t y1 = int32_t(std::min(std::ceil(hi.y), float(image.height)));
    const auto edge = [](glm::vec2 p, glm::vec2 q, float px, float py) {
        return (py - p.y) * (q.x - p.x) - (q.y - p.y) * (px - p.x);
    };
    for (int32_t y = y0; y <= y1; ++y) {
        for (int32_t x = x0; x <= x1; ++x) {
            const float px = float(x) + 0.5f;
            const float py = float(y) + 0.5f;
            const float eab = edge(a, b, px, py);
            const float ebc = edge(b, c, px, py);
            const float eca = edge(c, a, px, py);
            if ((eab >= 0.0f && ebc >= 0.0f && eca >= 0.0f) || (eab <= 0.0f && ebc <= 0.0f && eca <= 0.0f))
                plotPixel(image, x, y, colour);
        }
    }
}

void drawSignText(SignImage& image, std::string_view text, int32_t x, int32_t y, int32_t scale, glm::vec3 colour) {
    for (const char byte : text) {
        const SignGlyph* glyph = nullptr;
        const char upper = (byte >= 'a' && byte <= 'z') ? char(byte - 32) : byte;
        for (const SignGlyph& g : signFont) {
            if (g.character == byte || g.character == upper) {
                glyph = &g;
                break;
            }
        }
        if (glyph) {
            for (int32_t c = 0; c < 5; ++c)
                for (int32_t r = 0; r < 7; ++r)
                    if (glyph->columns[c] & (1u << r))
                        fillRect(image, x + scale * c, y + scale * r, x + scale * (c + 1), y + scale * (r + 1), colour);
        }
        x += 6 * scale;
    }
}

void drawSignIcon(SignImage& image, uint32_t icon, int32_t cx, int32_t cy, int32_t s) {
    const float fx = float(cx);
    const float fy = float(cy);
    const float fs = float(s);
    switch (icon) {
    case 0: { // hamburger
        const glm::vec3 bun(0.52f, 0.28f, 0.09f);
        fillHalfEllipse(image, cx, cy - s / 5, s / 2, s / 3, true, bun);
        fillRect(image, cx - s / 2, cy - s / 12, cx + s / 2, cy, glm::vec3(0.12f, 0.35f, 0.05f));
        fillRect(image, cx - s / 2, cy, cx + s / 2, cy + s / 6, glm::vec3(0.22f, 0.09f, 0.04f));
        fillHalfEllipse(image, cx, cy + s / 6, s / 2, s / 5, false, bun);
        break;
    }
    case 1: // cup with straw
        fillTriangle(image, {fx - 0.36f * fs, fy - 0.34f * fs}, {fx + 0.36f * fs, fy - 0.34f * fs},
                     {fx, fy + 0.95f * fs}, glm::vec3(0.75f, 0.09f, 0.07f));
        fillRect(image, cx - s / 2, cy - s / 2, cx + s / 2, cy - s / 3, glm::vec3(0.85f, 0.85f, 0.88f));
        fillRect(image, cx + s / 8, cy - s, cx + s / 8 + std::max(2, s / 10), cy - s / 2,
                 glm::vec3(0.90f, 0.90f, 0.92f));
        break;
    case 2: // ice-cream cone
        fillTriangle(image, {fx - 0.32f * fs, fy - 0.1f * fs}, {fx + 0.32f * fs, fy - 0.1f * fs},
                     {fx, fy + 0.85f * fs}, glm::vec3(0.55f, 0.36f, 0.12f));
        fillEllipse(image, cx - s / 5, cy - s / 3, s / 4, s / 4, glm::vec3(0.85f, 0.55f, 0.62f));
        fillEllipse(image, cx + s / 5, cy - s / 3, s / 4, s / 4, glm::vec3(0.88f, 0.82f, 0.62f));
        fillEllipse(image, cx, cy - s / 2, s / 4, s / 4, glm::vec3(0.45f, 0.24f, 0.10f));
        break;
    case 3: { // gift box
        const glm::vec3 ribbon(0.92f, 0.76f, 0.18f);
        fillRect(image, cx - s / 2, cy - s / 3, cx + s / 2, cy + s / 2, glm::vec3(0.72f, 0.10f, 0.12f));
        fillRect(image, cx - s / 2, cy - s / 2, cx + s / 2, cy - s / 3, glm::vec3(0.80f, 0.14f, 0.16f));
        fillRect(image, cx - s / 10, cy - s / 2, cx + s / 10, cy + s / 2, ribbon);
        fillRect(image, cx - s / 2, cy - s / 12, cx + s / 2, cy + s / 12, ribbon);
        break;
    }
    case 4: { // toilet figures
        const glm::vec3 white(0.92f, 0.94f, 0.98f);
        fillEllipse(image, cx - s / 3, cy - s / 3, s / 6, s / 6, white);
        fillRect(image, cx - s / 3 - s / 7, cy - s / 6, cx + s / 7 - s / 3, cy + s / 2, white);
        fillEllipse(image, cx + s / 3, cy - s / 3, s / 6, s / 6, white);
        fillTriangle(image, {fx + 0.33f * fs, fy - 0.16f * fs}, {fx + 0.1f * fs, fy + 0.5f * fs},
                     {fx + 0.56f * fs, fy + 0.5f * fs}, white);
        break;
    }
    case 5: { // five-pointed star, one point up
        const glm::vec3 gold(0.95f, 0.78f, 0.20f);
        for (int k = 0; k < 5; ++k) {
            const float p = float(k) * 1.2566371f - 1.5707963f;
            const float q = p + 2.5132742f;
            fillTriangle(image, {fx, fy}, {fx + 0.6f * fs * std::cos(p), fy + 0.6f * fs * std::sin(p)},
                         {fx + 0.6f * fs * std::cos(q), fy + 0.6f * fs * std::sin(q)}, gold);
        }
        break;
    }
    default: break;
    }
}

// [SECTION] Signs

SignImage makeSignTexture(uint32_t icon, std::string_view text, glm::vec3 colour) {
    SignImage image;
    image.width = 256;
    image.height = 64;
    image.pixels.assign(size_t(image.width) * image.height * 4, 255);

    for (int32_t y = 0; y < 64; ++y) fillRect(image, 0, y, 256, y + 1, colour * (1.18f - (float(y) / 63.0f) * 0.32f));

    const glm::vec3 frame(0.93f, 0.90f, 0.83f);
    fillRect(image, 0, 0, 256, 4, frame);
    fillRect(image, 0, 60, 256, 64, frame);
    fillRect(image, 0, 0, 4, 64, frame);
    fillRect(image, 252, 0, 256, 64, frame);
    fillRect(image, 4, 4, 252, 6, colour * 0.45f);
    fillRect(image, 4, 58, 252, 60, colour * 0.45f);

    drawSignIcon(image, icon, 38, 32, 34);

    // Centred in the space right of the icon; long words start at its edge.
    const int64_t w = text.empty() ? 176 : 179 - 18 * int64_t(text.size());
    const int32_t x = int32_t(std::max<int64_t>(w / 2, 0));
    drawSignText(image, text, x + 71, 25, 3, colour * 0.25f);
    drawSignText(image, text, x + 68, 22, 3, glm::vec3(0.96f, 0.95f, 0.90f));
    return image;
}

std::optional<SignImage> shopSignTexture(BuildingMaterial material) {
    struct Sign {
        const char* text;
        glm::vec3 colour;
    };
    static const Sign kSigns[6] = {
        {"COMIDA", {0.62f, 0.10f, 0.08f}},  {"BEBIDAS", {0.09f, 0.28f, 0.52f}},
        {"HELADOS", {0.68f, 0.35f, 0.52f}}, {"REGALOS", {0.18f, 0.40f, 0.20f}},
        {"ASEOS", {0.20f, 0.24f, 0.32f}},   {"TIENDA", {0.55f, 0.32f, 0.06f}},
    };
    if (material < kFirstSignMaterial || material >= kFirstSignMaterial + 6) return std::nullopt;
    const uint32_t k = material - kFirstSignMaterial;
    return makeSignTexture(k, kSigns[k].text, kSigns[k].colour);
}

} // namespace zlvr::buildings
