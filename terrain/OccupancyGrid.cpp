/*
 * Keeps a bitmap of 0.25 m cells, one bit per cell in 64-bit words, with a running count of set
 * bits and a version counter. The mark calls turn a shape into the cells it covers. Each scans a
 * square of cells bounded through cellIndex and clamped to the grid, then sets bits through
 * markCell, which keeps the count. isBlocked uses the count to answer an empty grid at once, and
 * otherwise checks each marked cell near the point for distance. Every mark and clear raises
 * version.
 */
#include "terrain/OccupancyGrid.h"

#include <algorithm>
#include <cmath>

namespace zlvr {

namespace {

constexpr float kCellsPerMetre = 4.0f;
constexpr float kCell = 0.25f;

// Longest segment walk: far more samples than any segment across the grid
// needs, and a bound that keeps a bad length from running away.
constexpr double kMaxLineSamples = double(1 << 24);

} // namespace

// Example: 300.1 m gives 1201 cells per side and (1201 * 1201 + 63) / 64 = 22538 words; a negative
// or NaN size fails cells > 0 and leaves an empty grid, and the side is capped at 65536.
OccupancyGrid::OccupancyGrid(float sizeMetres) {
    const float cells = std::ceil(sizeMetres * kCellsPerMetre);
    side = cells > 0.0f ? int32_t(std::fmin(cells, 65536.0f)) : 0;
    words.assign((size_t(side) * size_t(side) + 63) / 64, 0);
}

// Resets the count along with the bits, so isBlocked's early exit holds again.
void OccupancyGrid::clear() {
    std::fill(words.begin(), words.end(), 0);
    markedCount = 0;
    ++version;
}

// A coordinate's cell column or row. Floor rather than truncation, so that a
// point a little below zero falls in the missing cell -1 and is left out
// instead of landing in cell 0. Held within [-1, side] before the conversion,
// which keeps every answer and rules out overflow (NaN goes to -1).
int32_t OccupancyGrid::cellIndex(float coordinate) const {
    const float v = std::fmin(std::fmax(std::floor(coordinate * kCellsPerMetre), -1.0f), float(side));
    return int32_t(v);
}

bool OccupancyGrid::cellMarked(int32_t c, int32_t r) const {
    if (c < 0 || r < 0 || c >= side || r >= side) return false;
    const size_t k = size_t(r) * size_t(side) + size_t(c);
    return (words[k >> 6] >> (k & 63)) & 1u;
}

// The count rises only when a bit goes from clear to set, so marking a cell twice counts it once.
void OccupancyGrid::markCell(int32_t c, int32_t r) {
    if (c < 0 || r < 0 || c >= side || r >= side) return;
    const size_t k = size_t(r) * size_t(side) + size_t(c);
    const uint64_t bit = uint64_t(1) << (k & 63);
    uint64_t& word = words[k >> 6];
    if (!(word & bit)) {
        word |= bit;
        ++markedCount;
    }
}

void OccupancyGrid::markRect(glm::vec2 centre, glm::vec2 halfExtents, float yaw) {
    const float c = std::cos(yaw), s = std::sin(yaw);
    const float hx = halfExtents.x, hz = halfExtents.y;
    const float d = std::sqrt(hx * hx + hz * hz);
    // Half the diagonal bounds the rectangle at any yaw, so the scanned square always holds it;
    // the clamps to [0, side - 1] keep the scan inside the grid.
    const int32_t c0 = std::max(0, cellIndex(centre.x - d)), c1 = std::min(side - 1, cellIndex(centre.x + d));
    const int32_t r0 = std::max(0, cellIndex(centre.y - d)), r1 = std::min(side - 1, cellIndex(centre.y + d));
    for (int32_t r = r0; r <= r1; ++r) {
        const float dz = (float(r) + 0.5f) * kCell - centre.y;
        for (int32_t col = c0; col <= c1; ++col) {
            const float dx = (float(col) + 0.5f) * kCell - centre.x;
            // The cell centre's offset, rotated by -yaw into the rectangle's own axes, is compared
            // with the half extents.
            const float u = c * dx - s * dz;
            const float w = s * dx + c * dz;
            if (std::fabs(u) <= hx && std::fabs(w) <= hz) markCell(col, r);
        }
    }
    ++version;
}

void OccupancyGrid::markDisc(glm::vec2 centre, float radius) {
    const int32_t c0 = std::max(0, cellIndex(centre.x - radius)), c1 = std::min(side - 1, cellIndex(centre.x + radius));
    const int32_t r0 = std::max(0, cellIndex(centre.y - radius)), r1 = std::min(side - 1, cellIndex(centre.y + radius));
    const float r2 = radius * radius;
    for (int32_t r = r0; r <= r1; ++r) {
        const float dz = (float(r) + 0.5f) * kCell - centre.y;
        for (int32_t col = c0; col <= c1; ++col) {
            const float dx = (float(col) + 0.5f) * kCell - centre.x;
            if (dx * dx + dz * dz <= r2) markCell(col, r);
        }
    }
    ++version;
}

void OccupancyGrid::markLine(glm::vec2 start, glm::vec2 end) {
    const float lx = end.x - start.x, lz = end.y - start.y;
    const float length = std::sqrt(lx * lx + lz * lz);
    // Eight samples per metre keep them at most 0.125 m apart, half a cell; a zero or NaN length
    // still takes one step of two samples, and the cap bounds a huge length.
    const double samples = std::fmin(std::fmax(std::ceil(double(length) * 8.0), 1.0), kMaxLineSamples);
    const int32_t n = int32_t(samples);
    for (int32_t k = 0; k <= n; ++k) {
        const float t = float(k) / float(n);
        const float x = start.x * (1.0f - t) + end.x * t;
        const float z = start.y * (1.0f - t) + end.y * t;
        markCell(cellIndex(x), cellIndex(z));
    }
    ++version;
}

bool OccupancyGrid::isBlocked(glm::vec2 point, float radius) const {
    if (markedCount == 0) return false;
    const int32_t c0 = std::max(0, cellIndex(point.x - radius)), c1 = std::min(side - 1, cellIndex(point.x + radius));
    const int32_t r0 = std::max(0, cellIndex(point.y - radius)), r1 = std::min(side - 1, cellIndex(point.y + radius));
    const float r2 = radius * radius;
    for (int32_t r = r0; r <= r1; ++r) {
        const float lo = float(r) * kCell;
        // dz and dx are the distances from the point to the cell's square, zero inside it.
        // Example: point (1.1, 0.1), radius 0.2 and marked cell (5, 0) over x 1.25 to 1.5 give dx
        // = 0.15 and dz = 0, and 0.0225 <= 0.04 means blocked.
        const float dz = std::clamp(point.y, lo, lo + kCell) - point.y;
        for (int32_t col = c0; col <= c1; ++col) {
            if (!cellMarked(col, r)) continue;
            const float left = float(col) * kCell;
            const float dx = std::clamp(point.x, left, left + kCell) - point.x;
            if (dx * dx + dz * dz <= r2) return true;
        }
    }
    return false;
}

} // namespace zlvr
