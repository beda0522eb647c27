#pragma once
// Does a path surface lie under a point, at about its height? The walkable
// top triangles of the path meshes (planes at most 60 degrees from level, so
// skirts and curbs drop out), binned in 2 m cells of the plan so that a query
// costs one hash lookup and a few triangles.
//
// Built with the path meshes and shared with them (paths/PathGeometry.h)
// whenever the path network changes. The surface owns copies of the triangles and
// keeps no pointer to the meshes. Queries never fail.

#include "paths/PathMeshes.h"

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

namespace zlvr::paths {

inline constexpr float kWalkCellSize = 2.0f;

struct WalkSurface {
    // Positions as they are in the meshes (with the surface lift).
    std::vector<std::array<glm::vec3, 3>> triangles;
    // Cell key (cellKey) -> indices of the triangles whose plan bounding box
    // touches the cell, ascending.
    std::unordered_map<uint64_t, std::vector<uint32_t>> cells;
    // Triangles whose box spans more than kMaxTriangleCells cells (only from
    // absurd node positions, such as a damaged park file) are tested by every
    // query instead of filling millions of cells.
    std::vector<uint32_t> wideTriangles;
    static constexpr double kMaxTriangleCells = double(1 << 18);

    // Signed cell x in the upper 32 bits, signed cell z (two's complement) in
    // the lower.
    static uint64_t cellKey(int32_t cellX, int32_t cellZ) {
        return (uint64_t(uint32_t(cellX)) << 32) | uint64_t(uint32_t(cellZ));
    }

    // Appends a triangle and lists it in every cell its plan bounding box
    // touches. No walkability test here: buildWalkSurface makes that.
    void addTriangle(glm::vec3 p0, glm::vec3 p1, glm::vec3 p2);

    // True when the point lies over a triangle in plan (barycentric margin
    // 1e-4) and the triangle's height there is within `verticalTolerance` of
    // the point's y. Pass a huge tolerance to test the plan position only.
    bool contains(glm::vec3 p, float verticalTolerance) const;
};

// From surfaces 0, 1 and 2, in that order; the curb mesh is not used.
WalkSurface buildWalkSurface(const PathMeshes& meshes);

} // namespace zlvr::paths
