// Ground material textures: determinism, tiling, the grass look, the large
// tint and the nine GPU textures made from them.
#include "engine/render/TextureToolkit.h"
#include "support/FakeDevice.h"
#include "terrain/TerrainMaterials.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace zlvr::terrain {
namespace {

// Mean absolute byte difference between two columns (or rows) of an RGB image.
double lineDifference(const std::vector<uint8_t>& px, uint32_t n, uint32_t a, uint32_t b, bool columns) {
    // Each of the n pixels adds the absolute differences of its three colour bytes and skips
    // alpha. With columns set, pixel k of line a is at row k, column a; otherwise it is at row a,
    // column k.
    double sum = 0.0;
    for (uint32_t k = 0; k < n; ++k) {
        // Four bytes per pixel, row-major. For example, with n = 128, k = 2 and column a = 5, ia =
        // (2 * 128 + 5) * 4 = 1044.
        const size_t ia = columns ? (size_t(k) * n + a) * 4 : (size_t(a) * n + k) * 4;
        const size_t ib = columns ? (size_t(k) * n + b) * 4 : (size_t(b) * n + k) * 4;
        for (int c = 0; c < 3; ++c) sum += std::abs(int(px[ia + c]) - int(px[ib + c]));
    }
    // Dividing by 3n averages over n pixels times three channels, so the result is in byte units
    // from 0 to 255.
    return sum / (3.0 * n);
}

TEST(TerrainMaterials, ColoursAreRepeatableAndTileAcrossBothEdges) {
    const uint32_t n = 128;
    // Materials 0 to 3 are the four valid ones; 4 is used below as the unknown case.
    for (uint8_t m = 0; m < 4; ++m) {
        SCOPED_TRACE(int(m));
        const std::vector<uint8_t> px = generateMaterialTexture(m, n);
        // RGBA: four bytes per texel.
        ASSERT_EQ(px.size(), size_t(n) * n * 4);
        // A second call with the same arguments must give the same bytes, so no state carries over
        // between calls.
        EXPECT_EQ(px, generateMaterialTexture(m, n));
        // Every fourth byte, starting at offset 3, is alpha and must be fully opaque.
        for (size_t i = 3; i < px.size(); i += 4) ASSERT_EQ(px[i], 255);
        // The seam between the last and the first column (row) is no sharper
        // than the texture's ordinary neighbour steps.
        double interiorColumns = 0.0, interiorRows = 0.0;
        // Writing k + 1 < n instead of k < n - 1 stays correct at n = 0 without unsigned wrap; the
        // loop sums the n - 1 neighbouring pairs.
        for (uint32_t k = 0; k + 1 < n; ++k) {
            interiorColumns += lineDifference(px, n, k, k + 1, true);
            interiorRows += lineDifference(px, n, k, k + 1, false);
        }
        interiorColumns /= n - 1;
        interiorRows /= n - 1;
        // The extra 1.0 lets a nearly flat texture pass with a small seam. For example, an
        // interior mean of 3.0 allows a seam of up to 7.0, and an interior mean of 0 still allows
        // 1.0.
        EXPECT_LE(lineDifference(px, n, n - 1, 0, true), 2.0 * interiorColumns + 1.0);
        EXPECT_LE(lineDifference(px, n, n - 1, 0, false), 2.0 * interiorRows + 1.0);
    }
}

TEST(TerrainMaterials, UnknownMaterialIsOpaqueBlackAndGrassIsGreen) {
    // A small 8 x 8 texture is enough to check the fallback for index 4.
    const std::vector<uint8_t> black = generateMaterialTexture(4, 8);
    ASSERT_EQ(black.size(), 8u * 8u * 4u);
    for (size_t i = 0; i < black.size(); i += 4) {
        // The OR of the three colour bytes is zero only when all three are zero.
        EXPECT_EQ(black[i] | black[i + 1] | black[i + 2], 0);
        EXPECT_EQ(black[i + 3], 255);
    }
    const std::vector<uint8_t> grass = generateMaterialTexture(0, 256);
    // Green must be strictly above red in every grass pixel, not just on average.
    for (size_t i = 0; i < grass.size(); i += 4) ASSERT_GT(grass[i + 1], grass[i]) << "píxel " << i / 4;
    // Materials are told apart by colour: mean red over green rises from grass to dirt.
    auto meanRatio = [](const std::vector<uint8_t>& px) {
        double r = 0, g = 0;
        for (size_t i = 0; i < px.size(); i += 4) r += px[i], g += px[i + 1];
        // A ratio of sums, not a mean of per-pixel ratios, so a pixel with zero green cannot
        // divide by zero.
        return r / g;
    };
    // A mean does not depend on texture size, so grass at 256 can be compared with dirt at 64.
    EXPECT_LT(meanRatio(grass), meanRatio(generateMaterialTexture(1, 64)));
}

TEST(TerrainMaterials, GrassTintRepeatsEvery1024MetresAndIsTwiceTheStoredTexel) {
    for (glm::vec2 p : {glm::vec2(0.0f), glm::vec2(13.5f, 700.25f), glm::vec2(1000.0f, 3.0f)}) {
        // Equal up to the last bits the noise's lattice offsets round differently.
        const glm::vec3 t = grassTint(p.x, p.y);
        for (glm::vec3 shifted : {grassTint(p.x + 1024.0f, p.y), grassTint(p.x, p.y + 1024.0f)})
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(shifted[c], t[c], 1e-5f);
    }
    const std::vector<uint8_t> texels = generateGrassVariation();
    ASSERT_EQ(texels.size(), 256u * 256u * 4u);
    // Strides of 17 and 13 spread the checks sparsely: rows 0, 17, ..., 255 and columns 0, 13,
    // ..., 247.
    for (uint32_t j = 0; j < 256; j += 17) {
        for (uint32_t k = 0; k < 256; k += 13) {
            // The centre of texel k lies at (k + 0.5) * 4 metres, so the 256 texels span the 1024
            // m period. For example, k = 13 gives 54 m.
            const glm::vec3 t = grassTint((float(k) + 0.5f) * 4.0f, (float(j) + 0.5f) * 4.0f);
            const uint8_t* p = texels.data() + (size_t(j) * 256 + k) * 4;
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(p[c], uint8_t(std::clamp(t[c] * 0.5f, 0.0f, 1.0f) * 255.0f + 0.5f));
            ASSERT_EQ(p[3], 255);
        }
    }
}

TEST(TerrainMaterials, SetIsNineMipmappedTexturesAndDestroysToNull) {
    rhi::FakeDevice device;
    // Counting from this baseline isolates the objects that the set creates.
    const uint64_t before = device.liveObjects();
    TerrainMaterialSet set = createMaterialTextures(device, 64);
    // Nine objects: four colour textures, four relief textures and the grass tint.
    EXPECT_EQ(device.liveObjects(), before + 9);

    const char* names[4] = {"Terreno: hierba", "Terreno: tierra", "Terreno: roca", "Terreno: arena"};
    for (uint8_t m = 0; m < 4; ++m) {
        const auto* colour = device.texture(set.colour[m]);
        const auto* relief = device.texture(set.relief[m]);
        ASSERT_TRUE(colour && relief);
        EXPECT_EQ(colour->name, names[m]);
        EXPECT_EQ(colour->desc.format, rhi::Format::RGBA8Srgb);
        EXPECT_EQ(colour->desc.width, 64u);
        // A width of 64 gives seven mip levels: 64, 32, 16, 8, 4, 2 and 1.
        EXPECT_EQ(colour->desc.mipLevels, 7u);
        // The uploaded top level must equal the CPU generator's output for the same material and
        // size.
        EXPECT_EQ(colour->contents, generateMaterialTexture(m, 64));
        // All four reliefs share this one debug name.
        EXPECT_EQ(relief->name, "Terreno: relieve");
        EXPECT_EQ(relief->desc.format, rhi::Format::RGBA8Unorm);
        EXPECT_EQ(relief->desc.mipLevels, 7u);
    }
    // The relief of rock is derived with rock's own strengths.
    EXPECT_EQ(device.texture(set.relief[2])->contents,
              render::buildSurfaceMap(generateMaterialTexture(2, 64), 64, {2.8f, 0.55f, 0.9f, 1.5f}));
    const auto* variation = device.texture(set.grassVariation);
    ASSERT_TRUE(variation);
    EXPECT_EQ(variation->name, "Terreno: variación del césped");
    EXPECT_EQ(variation->desc.width, 256u);
    // A width of 256 gives log2(256) + 1 = 9 levels.
    EXPECT_EQ(variation->desc.mipLevels, 9u);
    EXPECT_EQ(variation->desc.format, rhi::Format::RGBA8Unorm);

    // The copy keeps the original handles, because destroying the set nulls the handles held in
    // set itself.
    const TerrainMaterialSet copy = set;
    destroyMaterialTextures(device, set);
    EXPECT_EQ(device.liveObjects(), before);
    for (size_t m = 0; m < 4; ++m) {
        EXPECT_TRUE(set.colour[m].isNull());
        EXPECT_TRUE(set.relief[m].isNull());
    }
    EXPECT_TRUE(set.grassVariation.isNull());
    // Colours first, then reliefs, then the tint.
    ASSERT_EQ(device.destroyedTextures.size(), 9u);
    // Indices 0, 4 and 8 are the first colour, the first relief after the four colours, and the
    // tint, which comes last.
    EXPECT_EQ(device.destroyedTextures[0], copy.colour[0]);
    EXPECT_EQ(device.destroyedTextures[4], copy.relief[0]);
    EXPECT_EQ(device.destroyedTextures[8], copy.grassVariation);
}

} // namespace
} // namespace zlvr::terrain
