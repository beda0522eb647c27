#pragma once
// Stand-in until path meshes land: no surfaces, so nothing is stamped into
// the terrain.

#include "terrain/TerrainGrid.h"

namespace zlvr::paths {

struct PathNetwork;

struct PathMeshes {};

inline PathMeshes buildPathMeshes(const PathNetwork&) { return {}; }
inline terrain::SampleRect sinkTerrainUnderPaths(terrain::TerrainGrid&, const PathMeshes&) { return {}; }

} // namespace zlvr::paths
