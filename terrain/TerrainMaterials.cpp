/*
 * Builds the terrain's ground textures from layered tileable noise. Each material's colour comes
 * from materialColour: a dark-to-light blend driven by one noise layer, scaled by a brightness
 * built from further layers. variationTint gives a slow colour multiplier used in two places:
 * halved into bytes for the variation texture, and at full strength by grassTint for lookups in
 * world coordinates. createMaterialTextures generates, creates and uploads the colour and relief
 * textures for each material, then the variation texture. destroyMaterialTextures releases the
 * same handles and nulls them.
 */
#include "terrain/TerrainMaterials.h"

#include "engine/platform/SmallMath.h"
#include "engine/render/TextureToolkit.h"

#include <algorithm>
#include <cmath>

// Index
// [SECTION] Helpers
// [SECTION] Material colours
// [SECTION] Grass variation
// [SECTION] GPU textures

namespace zlvr::terrain {

// [SECTION] Helpers

namespace {

float lerp(float a, float b, float t) { return a + (b - a) * t; }

float noise(float u, float v, float period, int32_t octaves, uint32_t seed) {
    return render::tileableNoise(u, v, period, octaves, seed);
}

// Halves and shifts the result, so a noise value in -1..1 lands in 0..1.
float noise01(float u, float v, float period, int32_t octaves, uint32_t seed) {
    return noise(u, v, period, octaves, seed) * 0.5f + 0.5f;
}

// Blends each channel from dark to light by g, then scales the whole colour by the brightness b.
// Example: the grass colours with g = 0.5 and b = 1 give (0.1125, 0.215, 0.0525).
glm::vec3 tint(glm::vec3 dark, glm::vec3 light, float g, float b) {
    return glm::vec3(lerp(dark.r, light.r, g), lerp(dark.g, light.g, g), lerp(dark.b, light.b, g)) * b;
}

// Linear colour of one material at (u, v) of the unit square.
glm::vec3 materialColour(uint8_t material, float u, float v) {
    switch (material) {
    case GroundMaterial::Grass: {
        const float g = noise01(u, v, 3.0f, 5, 11);
        const float h = noise01(u, v, 12.0f, 4, 12);
        const float c = noise01(u, v, 96.0f, 2, 13);
        // With h and c in 0..1, brightness stays between 0.645 and 1.215.
        const float b = 0.82f + 0.22f * h + 0.35f * (c - 0.5f);
        return tint({0.075f, 0.16f, 0.04f}, {0.15f, 0.27f, 0.065f}, g, b);
    }
    case GroundMaterial::Dirt: {
        const float g = noise01(u, v, 4.0f, 4, 21);
        const float c = noise01(u, v, 48.0f, 2, 22);
        // Scattered light spots where the second layer peaks.
        const float b = 0.8f + 0.5f * smoothstep(0.6f, 0.8f, c);
        return tint({0.18f, 0.11f, 0.06f}, {0.33f, 0.22f, 0.13f}, g, b);
    }
    case GroundMaterial::Rock: {
        const float g = noise01(u, v, 3.0f, 5, 31);
        const float c = noise(u, v, 8.0f, 4, 32);
        // Thin dark cracks where the second layer crosses zero.
        const float b = 1.0f - 0.55f * smoothstep(0.9f, 0.98f, 1.0f - std::fabs(c));
        return tint({0.2f, 0.19f, 0.18f}, {0.42f, 0.4f, 0.37f}, g, b);
    }
    // Any other material value is turned away in generateMaterialTexture before this is called, so
    // in practice this branch only sees Sand.
    default: { // sand
        const float g = noise01(u, v, 3.0f, 3, 41);
        const float c = noise01(u, v, 128.0f, 2, 42);
        const float b = 0.9f + 0.2f * c;
        return tint({0.36f, 0.28f, 0.16f}, {0.48f, 0.39f, 0.24f}, g, b);
    }
    }
}

// Steps 1 to 4 of the variation tint at (u, v) of the 1024 m square.
glm::vec3 variationTint(float u, float v) {
    const float a = noise01(u, v, 14.0f, 4, 601);
    const float b = noise01(u, v, 60.0f, 3, 602);
    const float c = noise01(u, v, 9.0f, 3, 603);
    // patch ranges from 0 to 0.55. At 0.55 the multipliers before e are about (1.118, 1.084,
    // 0.748): more red and green, much less blue.
    const float patch = 0.55f * smoothstep(0.58f, 0.80f, c); // lusher patches
    const float e = 0.78f + 0.3f * a + 0.18f * (b - 0.5f);
    return {lerp(0.92f, 1.28f, patch) * e, lerp(1.04f, 1.12f, patch) * e, lerp(0.9f, 0.62f, patch) * e};
}

// Counts halvings down to 1 pixel, plus the full-size level; for example, 512 gives 10 and 256
// gives 9. Sizes 0 and 1 give 1.
uint32_t fullMipCount(uint32_t size) {
    uint32_t levels = 1;
    while (size > 1) {
        size >>= 1;
        ++levels;
    }
    return levels;
}

} // namespace

// [SECTION] Material colours

std::vector<uint8_t> generateMaterialTexture(uint8_t material, uint32_t size) {
    // Every byte starts at 255, so alpha stays opaque; only RGB is written afterwards.
    render::RgbaImage image{size, std::vector<uint8_t>(size_t(size) * size * 4, 255)};
    if (material > GroundMaterial::Sand) {
        for (size_t i = 0; i < image.pixels.size(); i += 4) image.pixels[i] = image.pixels[i + 1] = image.pixels[i + 2] = 0;
        return std::move(image.pixels);
    }
    // u and v run from 0 to (size - 1) / size, so the pixel after the last would sit at 1, where
    // the next repeat begins. A size of 0 writes no pixels.
    const float inv = size > 0 ? 1.0f / float(size) : 0.0f;
    for (uint32_t y = 0; y < size; ++y) {
        for (uint32_t x = 0; x < size; ++x)
            image.setPixelLinear(x, y, materialColour(material, float(x) * inv, float(y) * inv));
    }
    return std::move(image.pixels);
}

// [SECTION] Grass variation

std::vector<uint8_t> generateGrassVariation() {
    const uint32_t n = kGrassVariationSize;
    std::vector<uint8_t> pixels(size_t(n) * n * 4, 255);
    for (uint32_t j = 0; j < n; ++j) {
        for (uint32_t k = 0; k < n; ++k) {
            // Samples pixel centres ((k + 0.5) / n), unlike the material textures, which sample
            // pixel corners.
            const glm::vec3 t = variationTint((float(k) + 0.5f) / float(n), (float(j) + 0.5f) / float(n));
            uint8_t* p = pixels.data() + (size_t(j) * n + k) * 4;
            // Half the tint, so that multipliers up to 2 fit a byte.
            for (int c = 0; c < 3; ++c) p[c] = uint8_t(std::clamp(t[c] * 0.5f, 0.0f, 1.0f) * 255.0f + 0.5f);
        }
    }
    return pixels;
}

// Maps world metres onto the unit square of one 1024 m repeat.
glm::vec3 grassTint(float x, float z) { return variationTint(x / kGrassVariationSpan, z / kGrassVariationSpan); }

// [SECTION] GPU textures

TerrainMaterialSet createMaterialTextures(rhi::Device& device, uint32_t size) {
    static const char* const kNames[4] = {"Terreno: hierba", "Terreno: tierra", "Terreno: roca", "Terreno: arena"};
    static const render::SurfaceMapParams kRelief[4] = {
        {1.6f, 0.85f, 1.0f, 2.0f}, // grass
        {2.0f, 0.75f, 0.95f, 1.8f}, // dirt
        {2.8f, 0.55f, 0.9f, 1.5f},  // rock
        {1.1f, 0.8f, 0.95f, 2.2f},  // sand
    };
    TerrainMaterialSet set;
    // All four materials share size, so they share one mip count.
    const uint32_t mips = fullMipCount(size);
    for (uint8_t m = 0; m < 4; ++m) {
        const std::vector<uint8_t> pixels = generateMaterialTexture(m, size);
        set.colour[m] = device.createTexture({.width = size, .height = size, .mipLevels = mips,
                                              .format = rhi::Format::RGBA8Srgb, .usage = rhi::TextureUsage::Sampled,
                                              .name = kNames[m]});
        device.uploadTexture(set.colour[m], pixels);

        // The relief map is derived from the same colour bytes that were just uploaded.
        const std::vector<uint8_t> relief = render::buildSurfaceMap(pixels, size, kRelief[m]);
        set.relief[m] = device.createTexture({.width = size, .height = size, .mipLevels = mips,
                                              .format = rhi::Format::RGBA8Unorm, .usage = rhi::TextureUsage::Sampled,
                                              .name = "Terreno: relieve"});
        device.uploadTexture(set.relief[m], relief);
    }
    set.grassVariation = device.createTexture({.width = kGrassVariationSize, .height = kGrassVariationSize,
                                               .mipLevels = fullMipCount(kGrassVariationSize),
                                               .format = rhi::Format::RGBA8Unorm,
                                               .usage = rhi::TextureUsage::Sampled,
                                               .name = "Terreno: variación del césped"});
    device.uploadTexture(set.grassVariation, generateGrassVariation());
    return set;
}

void destroyMaterialTextures(rhi::Device& device, TerrainMaterialSet& set) {
    for (Handle<rhi::TextureTag>& t : set.colour) {
        device.destroyTexture(t);
        // Resetting each handle after destroying it means a second call only passes null handles.
        t = {};
    }
    for (Handle<rhi::TextureTag>& t : set.relief) {
        device.destroyTexture(t);
        t = {};
    }
    device.destroyTexture(set.grassVariation);
    set.grassVariation = {};
}

} // namespace zlvr::terrain
