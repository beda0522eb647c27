/*
 * Reshapes terrain heights under a pool or river. Each function takes its sample rectangle from
 * the matching terrain-rect helper and measures each sample's horizontal distance to the feature:
 * a signed rectangle distance for a pool, or the nearest point on the smoothed centre line for a
 * river. It then maps that distance through fixed bands to a height that is written with
 * setHeight.
 */
#include "water/WaterCarving.h"

#include "engine/platform/SmallMath.h"

#include <algorithm>
#include <cmath>

namespace zlvr::water {

namespace {


} // namespace

terrain::SampleRect carvePool(terrain::TerrainGrid& grid, const Pool& pool) {
    const terrain::SampleRect rect = poolTerrainRect(grid, pool);
    const float hw = pool.width * 0.5f;
    const float hl = pool.length * 0.5f;
    const float c = std::cos(pool.yaw);
    const float s = std::sin(pool.yaw);
    const float floorHeight = (pool.rimHeight - pool.depth) - 0.4f;
    const float stripHeight = (pool.rimHeight + 0.12f) - 0.02f;

    for (int32_t j = rect.z0; j <= rect.z1; ++j) {
        for (int32_t i = rect.x0; i <= rect.x1; ++i) {
            const float dx = float(i) * grid.cellSize - pool.centreX;
            const float dz = float(j) * grid.cellSize - pool.centreZ;
            // This turns the offset into the pool's own axes, using the same convention as poolAt,
            // and subtracts the half sizes, so qu and qv are positive only outside the pool along
            // that axis.
            const float qu = std::fabs(dx * c - dz * s) - hw;
            const float qv = std::fabs(dx * s + dz * c) - hl;
            // Signed distance from the pool's rectangle in its own axes.
            const float ou = std::max(qu, 0.0f);
            const float ov = std::max(qv, 0.0f);
            const float S = std::sqrt(ou * ou + ov * ov) + std::min(std::max(qu, qv), 0.0f);
            // Samples 4.8 m or more outside keep their height. Below 0.6 m, which covers the whole
            // inside and a 0.6 m lip, the ground is dug to the floor and never raised. From 0.6 to
            // 1.8 it is levelled to the strip. From 1.8 to 4.8 it blends back, with t going from 0
            // at 1.8 to 1 at 4.8.
            if (S >= 4.8f) continue;
            const float H = grid.sampleHeight(i, j);
            float height;
            if (S < 0.6f) {
                height = std::min(floorHeight, H);
            } else if (S < 1.8f) {
                height = stripHeight;
            } else {
                const float t = std::clamp((S - 0.6f - 1.2f) / 3.0f, 0.0f, 1.0f);
                const float w = smoothstep01(t);
                height = w * H + (1.0f - w) * stripHeight;
            }
            grid.setHeight(i, j, height);
        }
    }
    return rect;
}

terrain::SampleRect carveRiver(terrain::TerrainGrid& grid, const River& river) {
    const std::vector<glm::vec3> line = smoothRiverPath(river);
    const terrain::SampleRect rect = riverTerrainRect(grid, river);
    const float hw = river.width * 0.5f;

    for (int32_t j = rect.z0; j <= rect.z1; ++j) {
        for (int32_t i = rect.x0; i <= rect.x1; ++i) {
            float d = 0.0f;
            float h = 0.0f;
            if (!nearestOnPolyline(line, {float(i) * grid.cellSize, float(j) * grid.cellSize}, d, h)) continue;
            if (d >= hw + 4.0f) continue;
            const float H = grid.sampleHeight(i, j);
            float height;
            if (d < hw) {
                // Parabolic bed: depth + 0.25 below the water on the centre line,
                // 0.25 below it at the water's edge.
                const float r = d / hw;
                // For r = 0.5 and depth 2 the bed is h - 0.25 - 0.75 * 2 = h - 1.75, and the min
                // keeps any ground that is already lower.
                height = std::min(h - 0.25f - (1.0f - r * r) * river.depth, H);
            } else {
                const float t = std::clamp((d - hw) * 0.25f, 0.0f, 1.0f);
                const float w = smoothstep01(t);
                // Across the 4 m bank, t runs from 0 to 1, blending from 0.25 m below the water to
                // at least 0.3 m above it; the outer min never raises the ground.
                height = std::min((1.0f - w) * (h - 0.25f) + w * std::max(h + 0.3f, H), H);
            }
            grid.setHeight(i, j, height);
        }
    }
    return rect;
}

} // namespace zlvr::water
