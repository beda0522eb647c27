#pragma once
// Paths and the landscape kept in step by writing terrain heights.
//
// Every write goes through TerrainGrid::setHeight, one sample at a time, so
// the grid's revision rises once per sample written. Rectangles are inclusive
// sample indices clipped to the grid; the empty rectangle is (0, 0, -1, -1).
// Callers mark the returned rectangle for the terrain drawing.

#include "paths/PathMeshes.h"
#include "terrain/TerrainGrid.h"

#include <glm/glm.hpp>

namespace zlvr::paths {

// The samples levelTerrainUnderSegment may touch: the union of the sample
// rectangles around both ends with radius width / 2 + 0.75 + falloff.
terrain::SampleRect segmentTerrainRect(const terrain::TerrainGrid& grid, glm::vec3 a, glm::vec3 b, float width,
                                       float falloff);

// Flattens the ground along a planned stretch to 2 cm under the straight line
// between its end heights: fully within width / 2 + 0.75 m of the centre line,
// then easing back to the old ground over `falloff` metres. Raises ground as
// well as lowering it. Returns segmentTerrainRect of the same arguments.
terrain::SampleRect levelTerrainUnderSegment(terrain::TerrainGrid& grid, glm::vec3 a, glm::vec3 b, float width,
                                             float falloff);

// Pushes every sample that pokes up through a walkable path triangle (or up
// to a small margin beyond one) down to 0.1 m under the path surface; lower
// ground is left alone. Returns the smallest rectangle holding every sample
// lowered, empty when none was. Running it twice changes nothing the second
// time.
terrain::SampleRect sinkTerrainUnderPaths(terrain::TerrainGrid& grid, const PathMeshes& meshes);

} // namespace zlvr::paths
