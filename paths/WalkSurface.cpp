/*
 * Bins walkable path triangles by plan position and answers whether one lies under a point.
 * buildWalkSurface keeps mesh triangles whose normals are within 60 degrees of vertical and hands
 * each to addTriangle. addTriangle stores a copy and lists its index in every 2 m cell its
 * bounding box touches, or in wideTriangles when that box spans too many cells. contains tests the
 * wide triangles and then the single cell under the point, with a barycentric test and a height
 * check.
 */
#include "paths/WalkSurface.h"

#include <algorithm>
#include <cmath>

namespace zlvr::paths {

namespace {

// Clamped so that far-off or non-finite points stay in range of the cast.
int32_t cellOf(float v) {
    // Example: v = -0.5 gives cell -1 and v = 5.9 gives cell 2; NaN fails the first test and takes
    // the lowest cell.
    const float c = std::floor(v / kWalkCellSize);
    if (!(c > -2.0e9f)) return -2'000'000'000;
    return c < 2.0e9f ? int32_t(c) : 2'000'000'000;
}

bool overTriangle(const std::array<glm::vec3, 3>& t, glm::vec3 p, float verticalTolerance) {
    const glm::vec3 &p0 = t[0], &p1 = t[1], &p2 = t[2];
    const float den = (p2.z - p0.z) * (p1.x - p0.x) - (p1.z - p0.z) * (p2.x - p0.x);
    const float w0 = ((p2.z - p.z) * (p1.x - p.x) - (p1.z - p.z) * (p2.x - p.x)) / den;
    const float w1 = ((p0.z - p.z) * (p2.x - p.x) - (p2.z - p.z) * (p0.x - p.x)) / den;
    const float w2 = 1.0f - w0 - w1;
    // A zero den (only from triangles added by hand) gives NaN weights, which
    // fail these tests.
    if (!(w0 >= -1e-4f && w1 >= -1e-4f && w2 >= -1e-4f)) return false;
    // Height of the triangle's plane at the point, interpolated from the corner heights with the
    // same weights.
    const float h = w0 * p0.y + w1 * p1.y + w2 * p2.y;
    return std::abs(h - p.y) <= verticalTolerance;
}

} // namespace

void WalkSurface::addTriangle(glm::vec3 p0, glm::vec3 p1, glm::vec3 p2) {
    // Taken before the push, so the index names the triangle about to be appended.
    const uint32_t index = uint32_t(triangles.size());
    triangles.push_back({p0, p1, p2});
    const int32_t x0 = cellOf(std::min({p0.x, p1.x, p2.x})), x1 = cellOf(std::max({p0.x, p1.x, p2.x}));
    const int32_t z0 = cellOf(std::min({p0.z, p1.z, p2.z})), z1 = cellOf(std::max({p0.z, p1.z, p2.z}));
    // Counted in double because two clamped cells can lie 4e9 apart, beyond int32; a triangle from
    // x 0.5 to 5.5 spans cells 0 to 2, three columns.
    if ((double(x1) - double(x0) + 1.0) * (double(z1) - double(z0) + 1.0) > kMaxTriangleCells) {
        wideTriangles.push_back(index);
        return;
    }
    for (int32_t cz = z0; cz <= z1; ++cz)
        for (int32_t cx = x0; cx <= x1; ++cx) cells[cellKey(cx, cz)].push_back(index);
}

bool WalkSurface::contains(glm::vec3 p, float verticalTolerance) const {
    for (const uint32_t index : wideTriangles)
        if (overTriangle(triangles[index], p, verticalTolerance)) return true;
    // Every non-wide triangle is listed in each cell its box touches, so the one cell under the
    // point holds all that can lie over it.
    const auto cell = cells.find(cellKey(cellOf(p.x), cellOf(p.z)));
    if (cell == cells.end()) return false;
    for (const uint32_t index : cell->second)
        if (overTriangle(triangles[index], p, verticalTolerance)) return true;
    return false;
}

WalkSurface buildWalkSurface(const PathMeshes& meshes) {
    WalkSurface surface;
    for (const render::MeshData& mesh : meshes.surfaces) {
        for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
            const glm::vec3 p0 = mesh.vertices[mesh.indices[i]].position;
            const glm::vec3 p1 = mesh.vertices[mesh.indices[i + 1]].position;
            const glm::vec3 p2 = mesh.vertices[mesh.indices[i + 2]].position;
            const glm::vec3 n = glm::cross(p1 - p0, p2 - p0);
            const float ny = std::abs(n.y);
            if (ny < 0.5f * glm::length(n) || ny < 1e-8f) continue;
            surface.addTriangle(p0, p1, p2);
        }
    }
    return surface;
}

} // namespace zlvr::paths
