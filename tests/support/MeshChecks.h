#pragma once
// Geometry checks shared by the mesh tests.

#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "engine/render/MeshData.h"

namespace zlvr::test {

// Positions welded at 1e-4 m: the mesh must be a closed surface in which every
// edge is crossed once in each direction by non-degenerate triangles (so all
// triangles wind the same way), and the enclosed signed volume must be
// positive (so that way is counter-clockwise from outside).
testing::AssertionResult isClosedAndOutward(const render::MeshData& mesh);

// Every non-degenerate triangle's winding normal points away from `centre`
// and agrees with the normals stored at its corners. For convex shapes.
testing::AssertionResult facesPointAwayFrom(const render::MeshData& mesh, glm::vec3 centre);

} // namespace zlvr::test
