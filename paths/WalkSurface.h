#pragma once
// Stand-in until the walk surface lands: the walkable path triangles as a
// plain list, searched one by one. Users build their own copy from the path
// meshes and replace it when the network's revision changes; with no path
// meshes yet the surface is always empty.

#include "paths/PathMeshes.h"

#include <array>
#include <cmath>
#include <vector>

#include <glm/glm.hpp>

namespace zlvr::paths {

struct WalkSurface {
    std::vector<std::array<glm::vec3, 3>> triangles;

    // The point lies over a triangle in plan (barycentric tolerance 1e-4) and
    // the surface there is within `verticalTolerance` of its height.
    bool contains(glm::vec3 p, float verticalTolerance) const {
        for (const auto& t : triangles) {
            const glm::vec3 &p0 = t[0], &p1 = t[1], &p2 = t[2];
            const float den = (p2.z - p0.z) * (p1.x - p0.x) - (p1.z - p0.z) * (p2.x - p0.x);
            if (den == 0.0f) continue;
            const float w0 = ((p2.z - p.z) * (p1.x - p.x) - (p1.z - p.z) * (p2.x - p.x)) / den;
            const float w1 = ((p0.z - p.z) * (p2.x - p.x) - (p2.z - p.z) * (p0.x - p.x)) / den;
            const float w2 = 1.0f - w0 - w1;
            if (w0 < -1e-4f || w1 < -1e-4f || w2 < -1e-4f) continue;
            if (std::abs(w0 * p0.y + w1 * p1.y + w2 * p2.y - p.y) <= verticalTolerance) return true;
        }
        return false;
    }
};

inline WalkSurface buildWalkSurface(const PathMeshes&) { return {}; }

} // namespace zlvr::paths
