#pragma once
// Low curb stones along the open edges of the path surface: the last step of
// buildPathMeshes. An edge is open where no path surface continues beyond it,
// so where two paths abut or overlap no curb separates them.

#include "engine/render/MeshData.h"
#include "paths/PathMeshes.h"
#include "paths/WalkSurface.h"

#include <span>

#include <glm/glm.hpp>

namespace zlvr::paths {

// One stone from p1 to p2 (network heights) along an edge with the given unit
// plan inward direction: 0.18 m wide on the inner side of the edge line,
// standing from 0.06 to 0.20 m above it, tilting with the edge and reaching
// 0.02 m past each end. Nothing when the ends are less than 0.05 m apart.
void addCurbBox(render::MeshData& mesh, glm::vec3 p1, glm::vec3 p2, glm::vec3 inward);

// Samples every run about twice per metre, 0.2 m outside the edge; each
// stretch of samples with no path surface under them (within 0.8 m of
// height) becomes one stone.
void addCurbs(render::MeshData& mesh, std::span<const BorderRun> runs, const WalkSurface& surface);

} // namespace zlvr::paths
