/*
 * Generates the square RGBA8 texture for each foliage kind by sampling a per-kind colour function
 * at every pixel. The colour functions here map a (u, v) in 0..1 to a linear colour built from
 * seeded tileable noise, and generateFoliageTexture picks one by kind and writes it through
 * setPixelLinear. Kinds 1 and 6 are passed to the buildings and terrain material generators
 * instead, and an unrecognised kind returns the image's initial fill unchanged.
 */
#include "vegetation/FoliageTextures.h"

#include "engine/platform/SmallMath.h"
#include "engine/render/SurfaceTextures.h"
#include "engine/render/TextureToolkit.h"
#include "terrain/TerrainMaterials.h"

#include <algorithm>
#include <cmath>

namespace zlvr::vegetation {

namespace {


glm::vec3 bark(float u, float v) {
    // u is folded as the fractional part of 6u, so the grain pattern g repeats six times across
    // the width.
    const float g = 0.5f + 0.5f * render::tileableNoise(6.0f * u - std::floor(6.0f * u), v, 4.0f, 3, 61);
    float c = render::tileableNoise(u, 0.25f * v, 16.0f, 3, 62);
    // Crack mask: where |c| is 0.55 or less the bark keeps full brightness, and at 0.75 or more
    // the next line halves it.
    c = std::clamp((std::abs(c) - 0.55f) / 0.2f, 0.0f, 1.0f);
    c = 1.0f - 0.5f * smoothstep01(c);
    return c * glm::vec3(0.1f + 0.14f * g, 0.07f + 0.1f * g, 0.05f + 0.06f * g);
}

glm::vec3 needles(float u, float v) {
    const float c = 0.5f + 0.5f * render::tileableNoise(u, v, 24.0f, 3, 71);
    return {0.02f + 0.05f * c, 0.07f + 0.1f * c, 0.03f + 0.03f * c};
}

glm::vec3 fronds(float u, float v) {
    const float c = 0.5f + 0.5f * render::tileableNoise(u, v, 16.0f, 3, 81);
    return {0.08f + 0.12f * c, 0.2f + 0.16f * c, 0.04f + 0.04f * c};
}

glm::vec3 petals(float u, float v) {
    return glm::vec3(0.9f * (0.9f + 0.15f * (0.5f + 0.5f * render::tileableNoise(u, v, 8.0f, 2, 91))));
}

glm::vec3 blades(float, float v) {
    // sqrt(v) brightens quickly just above the root and more slowly towards the tip.
    const float g = std::sqrt(v);
    // e is 0 below v = 0.8 and ramps to 0.35 at v = 1, blending the last fifth of the blade
    // towards a fixed paler colour.
    const float e = 0.35f * smoothstep01(std::clamp((v - 0.8f) / 0.2f, 0.0f, 1.0f));
    return (1.0f - e) * glm::vec3(0.04f + 0.13f * g, 0.095f + 0.185f * g, 0.025f + 0.045f * g) +
           e * glm::vec3(0.26f, 0.3f, 0.1f);
}

} // namespace

std::vector<uint8_t> generateFoliageTexture(uint8_t kind, uint32_t size) {
    if (kind == 1) return buildings::makeMaterialTexture(8, size);
    if (kind == 6) return terrain::generateMaterialTexture(2, size);
    // Every byte starts at 255, so any kind that reaches the default case returns opaque white.
    render::RgbaImage image{size, std::vector<uint8_t>(size_t(size) * size * 4, 255)};
    glm::vec3 (*colour)(float, float) = nullptr;
    switch (kind) {
    case 0: colour = bark; break;
    case 2: colour = needles; break;
    case 3: colour = fronds; break;
    case 4: colour = petals; break;
    case 7: colour = blades; break;
    case 5: colour = [](float, float) { return glm::vec3(0.08f, 0.22f, 0.05f); }; break;
    default: return std::move(image.pixels);
    }
    const float n = float(size);
    for (uint32_t i = 0; i < size; ++i)
        for (uint32_t j = 0; j < size; ++j) image.setPixelLinear(j, i, colour(float(j) / n, float(i) / n));
    return std::move(image.pixels);
}

} // namespace zlvr::vegetation
