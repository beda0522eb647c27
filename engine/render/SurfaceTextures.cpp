/*
 * Generates the procedural colour textures for path surfaces and building materials. paint
 * allocates a size x size white RGBA image and asks a per-pixel shade function for a linear colour
 * at u = x / size, v = y / size, which setPixelLinear stores sRGB-encoded. The pattern functions
 * combine cell grids from floor, per-cell tints from hash2DUnit and tileable noise, each using a
 * whole number of cells per unit so the images repeat. makeMaterialTexture reuses
 * makeSurfaceTexture for its wood and stone materials, and seeds its noise from the material
 * number for the others.
 */
#include "engine/render/SurfaceTextures.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/platform/SmallMath.h"
#include "engine/render/TextureToolkit.h"

// Index
// [SECTION] Shared helpers
// [SECTION] Path surfaces
// [SECTION] Building materials

namespace zlvr {

// [SECTION] Shared helpers

namespace {

using render::RgbaImage;

float lerp(float a, float b, float t) { return a + (b - a) * t; }

// Noise remapped from [-1, 1] to [0, 1].
float noise01(float u, float v, float period, int32_t octaves, uint32_t seed) {
    return render::tileableNoise(u, v, period, octaves, seed) * 0.5f + 0.5f;
}

int32_t floorInt(float x) { return static_cast<int32_t>(std::floor(x)); }

// Every byte starts at 255, which is opaque white.
RgbaImage blankImage(uint32_t size) {
    return RgbaImage{size, std::vector<uint8_t>(static_cast<size_t>(size) * size * 4, 255)};
}

// Calls shade(u, v) -> linear colour for every pixel.
template <typename Shade>
std::vector<uint8_t> paint(uint32_t size, Shade shade) {
    RgbaImage image = blankImage(size);
    // A size of 0 gives an empty image and the loops never run; the guard avoids dividing by zero.
    const float inv = size > 0 ? 1.0f / static_cast<float>(size) : 0.0f;
    for (uint32_t y = 0; y < size; ++y) {
        for (uint32_t x = 0; x < size; ++x) {
            const float u = static_cast<float>(x) * inv;
            const float v = static_cast<float>(y) * inv;
            image.setPixelLinear(x, y, shade(u, v));
        }
    }
    // Only the pixel bytes are returned; the image's width is dropped.
    return std::move(image.pixels);
}

glm::vec3 stonePaving(float u, float v, float n) {
    // Four rows of three stones, every other row shifted by half a stone.
    const int32_t row = floorInt(4.0f * v);
    // fz is the position within the row, 0 at its lower border and 1 at its upper border.
    const float fz = 4.0f * v - static_cast<float>(row);
    // The parity is kept non-negative even for negative rows, so odd rows shift by half a stone;
    // for example, row 1 and u = 0.9 give s = 3.2, column 3 and fx = 0.2.
    const float s = 3.0f * u + static_cast<float>(((row % 2) + 2) % 2) * 0.5f;
    const int32_t column = floorInt(s);
    const float fx = s - static_cast<float>(column);
    // edge is the distance to the nearest stone border; mortar fades in below 0.06 and is full
    // below 0.02.
    const float edge = std::min({fx, 1.0f - fx, fz, 1.0f - fz});
    // The half stone closing a shifted row is the same stone as the one that
    // opens it, so the texture tiles.
    const int32_t stone = ((column % 3) + 3) % 3;
    // The tint t in [0, 1) picks each stone's colour between the dark and light ends of the lerps
    // below.
    const float t = render::hash2DUnit(static_cast<uint32_t>(stone), static_cast<uint32_t>(row), 99);
    const float mortar = 1.0f - smoothstep(0.02f, 0.06f, edge);
    // n in [0, 1] varies the brightness from 0.85 to 1.15 within each stone.
    const float b = 0.85f + 0.3f * n;
    return {0.12f * mortar + lerp(0.30f, 0.46f, t) * b * (1.0f - mortar),
            0.11f * mortar + lerp(0.27f, 0.42f, t) * b * (1.0f - mortar),
            0.10f * mortar + lerp(0.23f, 0.36f, t) * b * (1.0f - mortar)};
}

glm::vec3 asphalt(float u, float v, float n) {
    // Light specks appear only where a fine single-octave noise rises past about 0.75, adding up
    // to 0.05 to every channel.
    const float speck = 0.05f * smoothstep(0.75f, 0.9f, noise01(u, v, 128.0f, 1, 8));
    const float b = 0.8f + 0.35f * n;
    return {speck + 0.07f * b, speck + 0.07f * b, speck + 0.075f * b};
}

glm::vec3 woodenPlanks(float u, float v) {
    // Five planks across u, each given its own shade by m.
    const int32_t plank = floorInt(5.0f * u);
    const float f = 5.0f * u - static_cast<float>(plank);
    const float m = render::hash2DUnit(static_cast<uint32_t>(plank), 3, 55);
    // sin(pi x 40 v) completes 20 cycles over v, and the noise has period 8, so the grain still
    // matches at v = 1.
    const float grain = std::sin(glm::pi<float>() *
                                 (6.0f * render::tileableNoise(u, v, 8.0f, 3, 9) + 40.0f * v));
    const float g = 0.85f + 0.25f * (grain * 0.5f + 0.5f);
    // gap darkens a thin seam where f nears 0 or 1, at each plank border.
    const float gap = 1.0f - smoothstep(0.02f, 0.05f, std::min(f, 1.0f - f));
    return {0.05f * gap + lerp(0.22f, 0.36f, m) * g * (1.0f - gap),
            0.03f * gap + lerp(0.12f, 0.22f, m) * g * (1.0f - gap),
            0.02f * gap + lerp(0.06f, 0.11f, m) * g * (1.0f - gap)};
}

glm::vec3 roofTiles(float u, float v, float d) {
    const int32_t row = floorInt(8.0f * v);
    const float fz = 8.0f * v - static_cast<float>(row);
    // Eight rows of six tiles, with odd rows shifted by half a tile.
    const float s = static_cast<float>(((row % 2) + 2) % 2) * 0.5f + 6.0f * u;
    // c runs from -1 to 1 across each tile, and p = sqrt(1 - c^2) is a half-circle profile,
    // brightest mid-tile, which makes the tiles look rounded.
    const float c = (s - std::floor(s)) * 2.0f - 1.0f;
    const float p = std::sqrt(std::max(0.0f, 1.0f - c * c));
    // Darker towards each row's upper edge, like overlapping tiles.
    const float g = lerp(0.45f, 1.0f, fz) * lerp(0.75f, 1.0f, p) * 0.8f * (0.9f + 0.15f * d);
    return {g, g, g};
}

} // namespace

// [SECTION] Path surfaces

std::vector<uint8_t> paths::makeSurfaceTexture(uint8_t kind, uint32_t size) {
    // Kinds above 2 give black without sampling any noise.
    if (kind > 2) return paint(size, [](float, float) { return glm::vec3(0.0f); });
    return paint(size, [kind](float u, float v) {
        // One shared noise value per pixel; the wood pattern ignores it and computes its own
        // grain.
        const float n = noise01(u, v, 64.0f, 3, 7);
        switch (kind) {
        case 0: return stonePaving(u, v, n);
        case 1: return asphalt(u, v, n);
        default: return woodenPlanks(u, v);
        }
    });
}

// [SECTION] Building materials

std::vector<uint8_t> buildings::makeMaterialTexture(uint8_t material, uint32_t size) {
    // Materials 1 and 5 return the path wood and stone textures, which use the path seeds rather
    // than a material seed.
    if (material == 1) return paths::makeSurfaceTexture(2, size);
    if (material == 5) return paths::makeSurfaceTexture(0, size);
    if (material > 8) return paint(size, [](float, float) { return glm::vec3(1.0f); });
    // A distinct seed per material; for example, material 3 gives 54.
    const uint32_t seed = static_cast<uint32_t>(material) * 17u + 3u;
    return paint(size, [material, seed](float u, float v) -> glm::vec3 {
        // d in [0, 1] is a four-octave, period-16 variation shared by every case.
        const float d = noise01(u, v, 16.0f, 4, seed);
        switch (material) {
        case 0: {
            const float g = (0.92f + 0.12f * d) * 0.82f;
            return {g, g, g};
        }
        case 2: return roofTiles(u, v, d);
        case 3: {
            const float b = 0.9f + 0.1f * d;
            return {0.55f * b, 0.7f * b, 0.8f * b};
        }
        case 4: {
            const float g = (0.9f + 0.2f * d) * 0.45f;
            return {g, g, g};
        }
        case 6: {
            const float g = (0.99f + 0.02f * d) * 0.97f;
            return {g, g, g};
        }
        case 7: {
            const float b = 0.95f + 0.08f * d;
            // Eight vertical stripes across u, alternating light and dark; floorInt(8 u) is never
            // negative for u in [0, 1).
            const float g = (floorInt(8.0f * u) % 2 == 0) ? 0.85f * b : 0.28f * b;
            return {g, g, g};
        }
        default: { // 8: green, two-tone
            // A second, coarser noise c blends dark green into lighter green, independently of d.
            const float c = noise01(u, v, 32.0f, 3, 91);
            const float b = 0.8f + 0.3f * d;
            return {lerp(0.04f, 0.15f, c) * b, lerp(0.12f, 0.32f, c) * b, lerp(0.03f, 0.07f, c) * b};
        }
        }
    });
}

} // namespace zlvr
