/*
 * Runs one brush step over the terrain grid and predicts which samples that step touches.
 * brushRect gives the covered rectangle, grown one ring for Smooth, so callers can capture it
 * before editing. applyBrush uses a radius of at least one cell. It gives each sample a smoothstep
 * weight from its distance to the centre, or to the anchor-centre segment for Ramp. Smooth
 * averages a snapshot taken before writing, so visiting order does not matter. Flatten and Ramp
 * blend toward the snapped anchor and centre heights; Paint reblends the four splat weights.
 */
#include "terrain/TerrainBrush.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zlvr::terrain {

// In BrushMode value order, with the tool's names and help texts.
const std::array<BrushModeInfo, 6> kBrushModes = {{
    {BrushMode::Raise, "Subir", "Eleva el terreno bajo el pincel."},
    {BrushMode::Lower, "Bajar", "Hunde el terreno (lagos, fosos...)."},
    {BrushMode::Smooth, "Suavizar", "Redondea bordes y quita picos."},
    {BrushMode::Flatten, "Aplanar", "Iguala a la altura donde empezaste el trazo. Ideal para edificios."},
    {BrushMode::Ramp, "Rampa", "Pendiente recta desde donde pulsas hasta el cursor."},
    {BrushMode::Paint, "Pintar", "Pinta hierba, tierra, roca o arena."},
}};

// Defaults: a 10 m brush at half strength, painting material 1, with snapping off and a 0.25 m
// step.
BrushSettings::BrushSettings()
    : radius(10.0f), strength(0.5f), hardness(0.35f), paintMaterial(1), snapHeights(0), snapStep(0.25f) {}

namespace {

// Union of two rectangles where an empty one counts for nothing.
SampleRect unite(SampleRect a, SampleRect b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.x0, b.x0), std::min(a.z0, b.z0), std::max(a.x1, b.x1), std::max(a.z1, b.z1)};
}

// The rectangle a step covers for a given radius: around the centre, and for
// a ramp also around the anchor, since the ramp edits the whole band between.
SampleRect coveredRect(const TerrainGrid& grid, BrushMode mode, float radius, glm::vec3 centre,
                       const BrushAnchor& anchor) {
    SampleRect rect = grid.sampleRectAround(centre.x, centre.z, radius);
    if (mode == BrushMode::Ramp) rect = unite(rect, grid.sampleRectAround(anchor.point.x, anchor.point.z, radius));
    return rect;
}

// One extra ring clipped to the grid: the neighbours that Smooth's 3 by 3 average reads.
SampleRect grownRect(const TerrainGrid& grid, SampleRect r) {
    const int32_t last = int32_t(grid.size) - 1;
    return {std::max(0, r.x0 - 1), std::max(0, r.z0 - 1), std::min(last, r.x1 + 1), std::min(last, r.z1 + 1)};
}

float snapHeight(float h, const BrushSettings& s) {
    if (!s.snapHeights || !(s.snapStep > 0.0f)) return h;
    return std::round(h / s.snapStep) * s.snapStep; // halves away from zero
}

// The step must cover at least one cell, or a small brush on a coarse grid
// would fall between samples.
float effectiveRadius(const TerrainGrid& grid, const BrushSettings& s) {
    return std::max(s.radius, grid.cellSize);
}

} // namespace

SampleRect brushRect(const TerrainGrid& grid, BrushMode mode, const BrushSettings& settings, glm::vec3 centre,
                     const BrushAnchor& anchor) {
    // The nominal radius is enough even below one cell: the step only writes
    // samples closer than one cell, and those lie within this rectangle.
    SampleRect rect = coveredRect(grid, mode, settings.radius, centre, anchor);
    // Growing is skipped on an empty rectangle, which would otherwise become (0, 0, 0, 0).
    if (mode == BrushMode::Smooth && !rect.empty()) rect = grownRect(grid, rect);
    return rect;
}

SampleRect applyBrush(TerrainGrid& grid, BrushMode mode, const BrushSettings& settings, glm::vec3 centre,
                      const BrushAnchor& anchor, float dt) {
    const float radius = effectiveRadius(grid, settings);
    const SampleRect rect = coveredRect(grid, mode, radius, centre, anchor);
    if (rect.empty()) return rect;
    // Mode values beyond Paint write nothing but still report the covered rectangle.
    if (uint8_t(mode) > uint8_t(BrushMode::Paint)) return rect;

    // Smoothing reads the heights from before the step, so that the result
    // does not depend on the order the samples are visited in.
    SampleRect src{};
    std::vector<float> scratch;
    if (mode == BrushMode::Smooth) {
        src = grownRect(grid, rect);
        const int32_t w = src.x1 - src.x0 + 1;
        scratch.resize(size_t(w) * size_t(src.z1 - src.z0 + 1));
        for (int32_t j = src.z0; j <= src.z1; ++j)
            for (int32_t i = src.x0; i <= src.x1; ++i)
                scratch[size_t(j - src.z0) * w + size_t(i - src.x0)] = grid.sampleHeight(i, j);
    }
    const int32_t last = int32_t(grid.size) - 1;
    // Clamping repeats the edge sample for neighbours off the grid; the clamped indices stay
    // within src, since src is the rectangle grown by one and clipped to the same bounds.
    auto scratchHeight = [&](int32_t i, int32_t j) {
        i = std::clamp(i, 0, last);
        j = std::clamp(j, 0, last);
        return scratch[size_t(j - src.z0) * size_t(src.x1 - src.x0 + 1) + size_t(i - src.x0)];
    };

    // Read before any sample of this step is written; with snapping on, Flatten and Ramp aim at
    // multiples of snapStep.
    const float centreHeight = snapHeight(grid.heightAt(centre.x, centre.z), settings);
    const float anchorHeight = snapHeight(anchor.height, settings);

    const float k = std::clamp(settings.strength, 0.0f, 1.0f);
    float rate = 0.0f;
    switch (mode) {
    case BrushMode::Raise:
    // Example: strength 0.5 and a 1/60 s tick raise a full-weight sample by 12 * 0.5 / 60 = 0.1 m.
    case BrushMode::Lower: rate = 12.0f * k; break;
    case BrushMode::Smooth:
    case BrushMode::Flatten:
    case BrushMode::Ramp: rate = 10.0f * k; break;
    case BrushMode::Paint: rate = 4.0f * k; break;
    }
    const float hardness = std::clamp(settings.hardness, 0.0f, 0.99f);
    const glm::vec2 c2(centre.x, centre.z);
    const glm::vec2 a2(anchor.point.x, anchor.point.z);
    const glm::vec2 seg = c2 - a2;
    const float segLen2 = glm::dot(seg, seg);
    // Capped at 3 so weights[material] stays within the four channels.
    const int material = std::min<int>(settings.paintMaterial, 3);

    for (int32_t j = rect.z0; j <= rect.z1; ++j) {
        for (int32_t i = rect.x0; i <= rect.x1; ++i) {
            const glm::vec2 p(float(i) * grid.cellSize, float(j) * grid.cellSize);
            float s = 0.0f;
            float d;
            if (mode == BrushMode::Ramp) {
                // Ramp measures distance to the anchor-centre segment, so it edits a capsule, and
                // s is the share along it; other modes leave s at 0.
                if (segLen2 > 1e-6f) s = std::clamp(glm::dot(p - a2, seg) / segLen2, 0.0f, 1.0f);
                d = glm::length(p - (a2 + s * seg));
            } else {
                d = glm::length(p - c2);
            }
            const float q = d / radius;
            // Negated so a NaN ratio is skipped too.
            if (!(q < 1.0f)) continue;
            // Full effect out to hardness * radius, then a smoothstep to zero at the rim. Example:
            // radius 10 and hardness 0.35: d = 3.5 gives w = 1, and d = 6.75 gives t = 0.5 and w =
            // 0.5.
            const float t = std::clamp((q - hardness) / (1.0f - hardness), 0.0f, 1.0f);
            const float w = 1.0f - t * t * (3.0f - 2.0f * t);
            if (w <= 0.0f) continue;

            const float h = grid.sampleHeight(i, j);
            // Blend share for the modes that move toward a target, capped at 1 so a long dt cannot
            // overshoot; Raise and Lower use the uncapped amount.
            const float a = std::min(1.0f, rate * w * dt);
            switch (mode) {
            case BrushMode::Raise: grid.setHeight(i, j, h + rate * w * dt); break;
            case BrushMode::Lower: grid.setHeight(i, j, h - rate * w * dt); break;
            case BrushMode::Smooth: {
                float sum = 0.0f;
                for (int32_t dj = -1; dj <= 1; ++dj)
                    for (int32_t di = -1; di <= 1; ++di) sum += scratchHeight(i + di, j + dj);
                grid.setHeight(i, j, (1.0f - a) * h + a * (sum / 9.0f));
                break;
            }
            case BrushMode::Flatten:
                // Past 0.98 the sample takes the target exactly instead of creeping toward it.
                grid.setHeight(i, j, a > 0.98f ? anchorHeight : (1.0f - a) * h + a * anchorHeight);
                break;
            case BrushMode::Ramp: {
                // Straight slope in plan: s = 0 at the anchor gives anchorHeight, s = 1 at the
                // centre gives centreHeight.
                const float target = (1.0f - s) * anchorHeight + s * centreHeight;
                grid.setHeight(i, j, (1.0f - a) * h + a * target);
                break;
            }
            case BrushMode::Paint: {
                const std::array<uint8_t, 4> old = grid.sampleSplat(i, j);
                float weights[4];
                float sum = 0.0f;
                // Example: old (255, 0, 0, 0), a = 0.25, material 1 give weights (0.75, 0.25, 0,
                // 0) with sum 1, written as bytes (191, 64, 0, 0).
                for (int c = 0; c < 4; ++c) weights[c] = float(old[c]) / 255.0f * (1.0f - a);
                weights[material] += a;
                for (float v : weights) sum += v;
                uint8_t bytes[4] = {old[0], old[1], old[2], old[3]};
                if (sum > 0.0f) // all weights zero and no blend: keep what is there
                    for (int c = 0; c < 4; ++c)
                        bytes[c] = uint8_t(std::clamp(std::round(weights[c] / sum * 255.0f), 0.0f, 255.0f));
                grid.setSplat(i, j, bytes[0], bytes[1], bytes[2], bytes[3]);
                break;
            }
            }
        }
    }
    return rect;
}

} // namespace zlvr::terrain
