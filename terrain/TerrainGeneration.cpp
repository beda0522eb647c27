#include "terrain/TerrainGeneration.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/SmallMath.h"
#include "engine/render/TextureToolkit.h"

namespace zlvr::terrain {

namespace {

float noise(float x, float z, uint32_t seed, int32_t octaves) {
    return render::fractalNoise(x, z, seed, octaves, 2.0f, 0.5f);
}

// x^4 as two squarings and v^(1/4) as two square roots: both are exactly
// rounded operations, unlike a library power, so every machine agrees.
float fourth(float v) {
    const float sq = v * v;
    return sq * sq;
}

} // namespace

void generateTerrain(TerrainGrid& grid, const TerrainGenParams& params) {
    if (grid.size < 2) return;
    const int32_t n = int32_t(grid.size);
    const float half = float(n - 1) * grid.cellSize * 0.5f;
    const uint32_t seed = uint32_t(params.seed); // wrapping seed offsets below

    for (int32_t j = 0; j < n; ++j) {
        for (int32_t i = 0; i < n; ++i) {
            const float x = float(i) * grid.cellSize;
            const float z = float(j) * grid.cellSize;
            // Superellipse distance: 0 at the centre, 1 at the middle of each
            // edge, about 1.19 in the corners; keeps the ring square-ish.
            const float r = std::sqrt(std::sqrt(fourth(std::fabs(x - half) / half) + fourth(std::fabs(z - half) / half)));

            const float a = noise(x / 180.0f, z / 180.0f, seed, 4);
            const float b = noise(x / 260.0f, z / 260.0f, seed + 7u, 5);
            const float c = noise(x / 150.0f, z / 150.0f, seed + 13u, 5);

            const float hillBand = smoothstep(params.edgeStart, params.edgeStart + 0.35f, r);
            const float mountainBand = smoothstep(params.edgeStart + 0.25f, 1.0f, r);
            const float ridge = (1.0f - std::fabs(c)) * (1.0f - std::fabs(c)); // sharp crests where c crosses 0
            const float height = params.baseHeight + params.hillAmplitude * a + 18.0f * std::max(0.0f, b) * hillBand +
                                 params.mountainHeight * ridge * mountainBand;

            const float d = noise(x / 40.0f, z / 40.0f, seed + 21u, 4);
            const float f = noise(x / 90.0f, z / 90.0f, seed + 33u, 3);
            const float dirt = 0.8f * smoothstep(0.25f, 0.55f, d);
            const float sand = 0.9f * smoothstep(0.35f, 0.6f, f) * (1.0f - hillBand); // interior only
            const float grass = std::max(0.0f, 1.0f - dirt - sand);
            const float total = grass + dirt + sand;

            grid.setHeight(i, j, height);
            grid.setSplat(i, j, uint8_t(grass / total * 255.0f), uint8_t(dirt / total * 255.0f), 0,
                          uint8_t(sand / total * 255.0f));
        }
    }
}

} // namespace zlvr::terrain
