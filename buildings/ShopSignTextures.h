#pragma once
// The painted boards of the shop pieces: one 256 x 64 image per sign material
// (10 "COMIDA", 11 "BEBIDAS", 12 "HELADOS", 13 "REGALOS", 14 "ASEOS",
// 15 "TIENDA"): a shaded board with a light frame, a pictogram on the left and
// the word in a blocky 5 x 7 bitmap font on the right.
//
// Pure CPU work on RGBA8 pixels, rows from the top; colours are given linear
// and stored sRGB-encoded with alpha 255, to be uploaded as sRGB textures.
// Every drawing helper clips to the image. Deterministic; any thread.

#include "buildings/PieceCatalog.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

namespace zlvr::buildings {

// An RGBA8 image that need not be square.
struct SignImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels; // width x height x 4 bytes

    bool operator==(const SignImage&) const = default;
};

// One character of the sign font: five column bytes, left column first; bit 0
// is the top row, bit 6 the bottom row.
struct SignGlyph {
    char character;
    std::array<uint8_t, 5> columns;
};
extern const std::array<SignGlyph, 39> signFont;

// The board of sign material 10-15; nothing for every other material.
std::optional<SignImage> shopSignTexture(BuildingMaterial material);
// A 256 x 64 board in `colour` (linear RGB) with pictogram `icon` (0 hamburger,
// 1 cup, 2 ice cream, 3 gift, 4 toilet figures, 5 star) and `text`.
SignImage makeSignTexture(uint32_t icon, std::string_view text, glm::vec3 colour);

void plotPixel(SignImage& image, int32_t x, int32_t y, glm::vec3 colour);
// [x0, x1) x [y0, y1).
void fillRect(SignImage& image, int32_t x0, int32_t y0, int32_t x1, int32_t y1, glm::vec3 colour);
// The half of the ellipse above (upper) or below the centre row, that row
// included; nothing when a radius is below 1.
void fillHalfEllipse(SignImage& image, int32_t cx, int32_t cy, int32_t rx, int32_t ry, bool upper,
                     glm::vec3 colour);
void fillEllipse(SignImage& image, int32_t cx, int32_t cy, int32_t rx, int32_t ry, glm::vec3 colour);
// Pixels whose centres lie inside the triangle (edges included), either winding.
void fillTriangle(SignImage& image, glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec3 colour);
// Text from its top-left corner, each font pixel a scale x scale block, 6 x scale
// per character; lower-case letters draw as capitals, bytes without a glyph
// leave a gap.
void drawSignText(SignImage& image, std::string_view text, int32_t x, int32_t y, int32_t scale, glm::vec3 colour);
// Pictogram 0-5 around (cx, cy), `size` pixels across; other numbers draw nothing.
void drawSignIcon(SignImage& image, uint32_t icon, int32_t cx, int32_t cy, int32_t size);

} // namespace zlvr::buildings
