/*
 * Holds the park heightfield and answers reads and writes on it. Heights and the four weight bytes
 * are stored row-major, so sample (i, j) sits at index j * size + i, with four weight bytes per
 * sample. Reads clamp their indices or positions so they never fail. heightAt is the one
 * interpolating read, and normalAt and raycast are built on it, while vertexNormal works on whole
 * samples. Every write path raises the shared revision counter.
 */
#include "terrain/TerrainGrid.h"

#include <algorithm>
#include <cmath>

#include "engine/render/CameraView.h"

namespace zlvr::terrain {

namespace {

// Float-to-index conversion that cannot overflow: the value is first held
// within [-1, limit], which keeps every clamped result unchanged (anything
// below 0 or above the last index clamps to the same edge anyway). NaN ends
// up at -1.
int32_t floorIndex(float v, int32_t limit) {
    v = std::fmin(std::fmax(v, -1.0f), float(limit));
    return int32_t(std::floor(v));
}

// Same clamp as floorIndex but rounds up, so the far edge of a range takes in a sample the range
// only partly reaches; for example, 3.2 gives 4.
int32_t ceilIndex(float v, int32_t limit) {
    v = std::fmin(std::fmax(v, -1.0f), float(limit));
    return int32_t(std::ceil(v));
}

} // namespace

// A requested size of 0 becomes 1, so the arrays hold at least one sample and the clamp ranges
// below (0 to size - 1) are never inverted.
TerrainGrid::TerrainGrid(uint32_t n, float cellSizeMetres)
    : size(std::max<uint32_t>(n, 1)), cellSize(cellSizeMetres) {
    const size_t count = size_t(size) * size;
    heights.assign(count, 0.0f);
    splat.assign(count * 4, 0);
    // Only the grass byte is set to 255; dirt, rock and sand keep the 0 from assign.
    for (size_t k = 0; k < count; ++k) splat[k * 4] = 255;
}

// Example with N = 1025: (i = -3, j = 2000) reads sample (0, 1024).
float TerrainGrid::sampleHeight(int32_t i, int32_t j) const {
    const int32_t last = int32_t(size) - 1;
    i = std::clamp(i, 0, last);
    j = std::clamp(j, 0, last);
    return heights[size_t(j) * size + size_t(i)];
}

std::array<uint8_t, 4> TerrainGrid::sampleSplat(int32_t i, int32_t j) const {
    const int32_t last = int32_t(size) - 1;
    i = std::clamp(i, 0, last);
    j = std::clamp(j, 0, last);
    const size_t k = (size_t(j) * size + size_t(i)) * 4;
    return {splat[k], splat[k + 1], splat[k + 2], splat[k + 3]};
}

float TerrainGrid::heightAt(float x, float z) const {
    const int32_t n = int32_t(size);
    // Divides by cellSize to get fractional sample coordinates, then holds them to [-1, n] so the
    // int32 floors below cannot overflow; for example, x = -50 gives fx = -1, and both ia and ib
    // become 0.
    const float fx = std::fmin(std::fmax(x / cellSize, -1.0f), float(n));
    const float fz = std::fmin(std::fmax(z / cellSize, -1.0f), float(n));
    const int32_t i0 = int32_t(std::floor(fx));
    const int32_t j0 = int32_t(std::floor(fz));
    // The fractions come from the unclamped floors: outside the grid both
    // indices of an axis clamp to the same sample and the fraction no longer
    // matters.
    const float tx = fx - float(i0);
    const float tz = fz - float(j0);
    const int32_t last = n - 1;
    const int32_t ia = std::clamp(i0, 0, last), ib = std::clamp(i0 + 1, 0, last);
    const int32_t ja = std::clamp(j0, 0, last), jb = std::clamp(j0 + 1, 0, last);
    const size_t rowA = size_t(ja) * size, rowB = size_t(jb) * size;
    const float h00 = heights[rowA + ia], h10 = heights[rowA + ib];
    const float h01 = heights[rowB + ia], h11 = heights[rowB + ib];
    // Interpolates along x on both rows, then along z. Example with cellSize 1 and x = 3.25: tx =
    // 0.25, so each row takes 0.75 of column 3 and 0.25 of column 4.
    return (1.0f - tz) * ((1.0f - tx) * h00 + tx * h10) + tz * ((1.0f - tx) * h01 + tx * h11);
}

glm::vec3 TerrainGrid::normalAt(float x, float z) const {
    const float c = cellSize;
    const float hL = heightAt(x - c, z), hR = heightAt(x + c, z);
    const float hD = heightAt(x, z - c), hU = heightAt(x, z + c);
    // (hL - hR, 2c, hD - hU) is the up-facing gradient normal scaled by 2c; for example, a slope
    // rising 1 m per metre along x with c = 1 gives (-2, 2, 0), which leans away from the rise.
    return glm::normalize(glm::vec3(hL - hR, 2.0f * c, hD - hU));
}

glm::vec3 TerrainGrid::vertexNormal(int32_t i, int32_t j) const {
    // At an edge the clamped neighbour equals the sample itself, so the difference there spans one
    // cell instead of two.
    const float dx = sampleHeight(i - 1, j) - sampleHeight(i + 1, j);
    const float dz = sampleHeight(i, j - 1) - sampleHeight(i, j + 1);
    return glm::normalize(glm::vec3(dx, 2.0f * cellSize, dz));
}

std::optional<glm::vec3> TerrainGrid::raycast(const render::Ray& ray, float maxDistance) const {
    const glm::vec3 o = ray.origin;
    const glm::vec3 d = ray.direction;
    const float e = extent();
    float tmin = 0.0f;
    float tmax = maxDistance;

    // Clip to the grid's square; height is not clipped.
    const float origins[2] = {o.x, o.z};
    const float dirs[2] = {d.x, d.z};
    // Slab clipping of the ray parameter t against 0..extent on x and z. Because tmin starts at 0,
    // points behind the origin are never reported.
    for (int axis = 0; axis < 2; ++axis) {
        // Along an axis the ray barely moves, it stays inside the slab only if its origin already
        // lies inside.
        if (std::fabs(dirs[axis]) < 1e-6f) {
            if (origins[axis] < 0.0f || origins[axis] > e) return std::nullopt;
            continue;
        }
        float t0 = (0.0f - origins[axis]) / dirs[axis];
        float t1 = (e - origins[axis]) / dirs[axis];
        if (t0 > t1) std::swap(t0, t1);
        tmin = std::max(tmin, t0);
        tmax = std::min(tmax, t1);
        if (tmin > tmax) return std::nullopt;
    }
    if (!(tmin <= tmax)) return std::nullopt; // a NaN distance

    auto above = [&](float t) {
        return o.y + d.y * t - heightAt(o.x + d.x * t, o.z + d.z * t);
    };
    if (o.y + d.y * tmin < heightAt(o.x + d.x * tmin, o.z + d.z * tmin)) return std::nullopt;

    // Marches in steps of half a cell until `above` stops being positive, so a crossing is found
    // within that step.
    const float s = cellSize * 0.5f;
    if (!(s > 0.0f)) return std::nullopt;
    float a = tmin;
    float t = tmin + s;
    // The extra s in the bound lets one last step clamp u to tmax, so the far end of the clipped
    // range is still tested.
    while (t <= tmax + s) {
        float u = std::min(t, tmax);
        if (above(u) <= 0.0f) {
            // Twelve halvings keep a above the surface and u at or below it, shrinking the bracket
            // 4096-fold; with cellSize 1 it ends at 0.5 / 4096 of t.
            for (int k = 0; k < 12; ++k) {
                const float m = (a + u) * 0.5f;
                if (above(m) > 0.0f) a = m;
                else u = m;
            }
            const float x = o.x + d.x * u;
            const float z = o.z + d.z * u;
            // Uses the surface height instead of the ray's y, so the point lies exactly on the
            // terrain.
            return glm::vec3(x, heightAt(x, z), z);
        }
        if (u >= tmax) return std::nullopt;
        a = u;
        const float next = t + s;
        if (next == t) return std::nullopt; // step lost in rounding at huge distances
        t = next;
    }
    return std::nullopt;
}

// Bounding square of the circle in samples: low ends are floored, high ends are ceiled, then both
// are clamped. Example with cellSize 1, cx = 10 and radius 2.5: columns 7 to 13. With cx = -20 and
// radius 5, x0 = 0 and x1 = -1, which gives an empty rect.
SampleRect TerrainGrid::sampleRectAround(float cx, float cz, float radius) const {
    const int32_t n = int32_t(size);
    SampleRect r;
    r.x0 = std::max(0, floorIndex((cx - radius) / cellSize, n));
    r.z0 = std::max(0, floorIndex((cz - radius) / cellSize, n));
    r.x1 = std::min(n - 1, ceilIndex((cx + radius) / cellSize, n));
    r.z1 = std::min(n - 1, ceilIndex((cz + radius) / cellSize, n));
    return r;
}

bool TerrainGrid::contains(float x, float z) const {
    const float e = extent();
    return x >= 0.0f && z >= 0.0f && x <= e && z <= e;
}

void TerrainGrid::setHeight(int32_t i, int32_t j, float height) {
    // Out-of-range indices are dropped, not clamped, unlike the reads.
    if (i < 0 || j < 0 || i >= int32_t(size) || j >= int32_t(size)) return;
    heights[size_t(j) * size + size_t(i)] = height;
    ++revision;
}

void TerrainGrid::setSplat(int32_t i, int32_t j, uint8_t grass, uint8_t dirt, uint8_t rock, uint8_t sand) {
    if (i < 0 || j < 0 || i >= int32_t(size) || j >= int32_t(size)) return;
    const size_t k = (size_t(j) * size + size_t(i)) * 4;
    splat[k] = grass;
    splat[k + 1] = dirt;
    splat[k + 2] = rock;
    splat[k + 3] = sand;
    ++revision;
}

std::vector<float>& TerrainGrid::heightsForWrite() {
    // The counter moves when the reference is taken, not per write, so writes made later through a
    // reference kept from an earlier call are not counted.
    ++revision;
    return heights;
}

std::vector<uint8_t>& TerrainGrid::splatForWrite() {
    ++revision;
    return splat;
}

void TerrainGrid::restoreRevision(uint64_t otherRevision) {
    // Example: with this grid at 5 and otherRevision 9, the counter becomes 10.
    revision = std::max(revision, otherRevision) + 1;
}

} // namespace zlvr::terrain
