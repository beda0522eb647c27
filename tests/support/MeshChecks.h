#pragma once
// Geometry checks shared by the mesh tests.

#include <gtest/gtest.h>

#include <cstring>

#include <glm/glm.hpp>

#include "engine/render/MeshData.h"

namespace zlvr::test {

// The vertices of one box with bevelled edges (render::addBox with a bevel).
inline constexpr size_t kBevelledBoxVertices = 96;

// Box b of a mesh made only of bevelled boxes, and its centre.
inline render::MeshData bevelledBox(const render::MeshData& mesh, size_t b) {
    render::MeshData one;
    one.vertices.assign(mesh.vertices.begin() + b * kBevelledBoxVertices,
                        mesh.vertices.begin() + (b + 1) * kBevelledBoxVertices);
    return one;
}
inline glm::vec3 bevelledBoxCentre(const render::MeshData& mesh, size_t b) {
    glm::vec3 sum(0.0f);
    for (size_t i = 0; i < kBevelledBoxVertices; ++i) sum += mesh.vertices[b * kBevelledBoxVertices + i].position;
    return sum / float(kBevelledBoxVertices);
}

// Positions welded at 1e-4 m: the mesh must be a closed surface in which every
// edge is crossed once in each direction by non-degenerate triangles (so all
// triangles wind the same way), and the enclosed signed volume must be
// positive (so that way is counter-clockwise from outside).
::testing::AssertionResult isClosedAndOutward(const render::MeshData& mesh);

// Every non-degenerate triangle's winding normal points away from `centre`
// and agrees with the normals stored at its corners. For convex shapes.
::testing::AssertionResult facesPointAwayFrom(const render::MeshData& mesh, glm::vec3 centre);

// Bit-for-bit equality of two meshes (empty meshes included).
inline bool sameBits(const render::MeshData& a, const render::MeshData& b) {
    return a.vertices.size() == b.vertices.size() && a.indices == b.indices &&
           (a.vertices.empty() ||
            std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(render::Vertex)) == 0);
}

} // namespace zlvr::test
