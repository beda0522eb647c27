#pragma once
// Reshapes the ground under a new pool or river.
//
// A pool gets a flat-bottomed basin dug 0.4 m below its floor, a level rim
// strip 0.1 m above the water around it and a smooth apron back to the
// surrounding ground; a river gets a rounded bed and soft banks that follow its
// water level and never rise above the existing ground.
//
// Only heights change, never the material weights. Every sample of the zone is
// written through TerrainGrid::setHeight (so the grid's revision rises once per
// sample, also where the height stays the same); samples outside it are left
// alone. The result is always exactly poolTerrainRect / riverTerrainRect of the
// same feature, the rectangle the caller records for undo beforehand and hands
// to the terrain renderer afterwards. Alive flags are not looked at; nothing
// fails. Main thread only.

#include "terrain/TerrainGrid.h"
#include "water/WaterParkStore.h"

namespace zlvr::water {

terrain::SampleRect carvePool(terrain::TerrainGrid& grid, const Pool& pool);

// A river with fewer than two points writes nothing and returns the empty rectangle.
terrain::SampleRect carveRiver(terrain::TerrainGrid& grid, const River& river);

} // namespace zlvr::water
