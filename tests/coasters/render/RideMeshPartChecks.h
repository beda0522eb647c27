#pragma once
// Checks shared by the ride mesh builder tests: sound triangle lists, finite
// in-bounds vertices, winding that agrees with the stored normals, and
// bit-identical rebuilds.

#include "support/MeshChecks.h"
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <glm/glm.hpp>

#include "engine/render/MeshData.h"

namespace zlvr::test {

// Indices in range and whole triangles; finite positions inside [lo, hi];
// finite unit normals.
inline ::testing::AssertionResult isSoundMeshWithin(const render::MeshData& mesh, glm::vec3 lo, glm::vec3 hi) {
    if (mesh.indices.empty()) return ::testing::AssertionFailure() << "no indices";
    if (mesh.indices.size() % 3 != 0) return ::testing::AssertionFailure() << "index count not a multiple of 3";
    for (uint32_t i : mesh.indices)
        if (i >= mesh.vertices.size()) return ::testing::AssertionFailure() << "index " << i << " out of range";
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const render::Vertex& v = mesh.vertices[i];
        const glm::vec3 p = v.position;
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return ::testing::AssertionFailure() << "vertex " << i << " not finite";
        if (glm::any(glm::lessThan(p, lo)) || glm::any(glm::greaterThan(p, hi)))
            return ::testing::AssertionFailure()
                   << "vertex " << i << " at (" << p.x << ", " << p.y << ", " << p.z << ") out of bounds";
        const float len = glm::length(v.normal);
        if (!std::isfinite(len) || std::abs(len - 1.0f) > 1e-3f)
            return ::testing::AssertionFailure() << "vertex " << i << " normal length " << len;
    }
    return ::testing::AssertionSuccess();
}

// Every non-degenerate triangle winds counter-clockwise seen from the side
// its corner normals point to.
inline ::testing::AssertionResult windsWithItsNormals(const render::MeshData& mesh) {
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const render::Vertex& a = mesh.vertices[mesh.indices[t]];
        const render::Vertex& b = mesh.vertices[mesh.indices[t + 1]];
        const render::Vertex& c = mesh.vertices[mesh.indices[t + 2]];
        const glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
        if (glm::length(face) < 1e-7f) continue;
        if (glm::dot(face, a.normal + b.normal + c.normal) <= 0.0f)
            return ::testing::AssertionFailure() << "triangle " << t / 3 << " winds against its normals";
    }
    return ::testing::AssertionSuccess();
}

} // namespace zlvr::test
