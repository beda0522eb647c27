#pragma once
// What blocks walking: the occupancy grid filled from the placed objects,
// the plants and the rides.
//
// The fill is a full rebuild (clear, then mark everything), so callers run it
// only when its change key differs: the objects' and plants' revisions, the
// ride system's rebuild counter and rideRecordsHash over the ride records.
// Main thread only.

#include <array>
#include <cstdint>
#include <functional>

namespace zlvr {

class OccupancyGrid;
namespace terrain { class TerrainGrid; }
namespace buildings { struct PlacedObjectStore; struct PieceCatalog; }
namespace vegetation { class PlantStore; }
namespace coasters { struct CoasterStore; struct CoasterRuntime; }

// 64-bit FNV-prime fold of each ride record's exists flag plus its version,
// in record order (wrapping arithmetic); changes with any ride edit.
uint64_t rideRecordsHash(const coasters::CoasterStore& rides);

// Body height band above the ground in which a thing blocks a walker.
inline constexpr float kBlockBandLow = 0.4f;
inline constexpr float kBlockBandHigh = 1.8f;

// Clears the grid and marks:
// - every alive object of a catalog piece whose box reaches into the band
//   0.4..1.8 m above the ground under it (and, untilted, is at least 0.3 m
//   tall): its x-z box turned with the object's yaw, or for a tilted object
//   the axis-aligned x-z extent of its world box;
// - trees (species 0, 1, 2) as discs of 0.3 x scale, rocks (species 5) of
//   0.6 x scale; other plants do not block;
// - flat rides as a disc of 0.9 x the footprint radius at the station, other
//   rides with a runtime along the segments of their ground edges.
// `runtime` gives a ride's run-time state or null.
void fillWalkObstacles(OccupancyGrid& grid, const terrain::TerrainGrid& terrain,
                       const buildings::PlacedObjectStore& objects, const buildings::PieceCatalog& catalog,
                       const vegetation::PlantStore& plants, const coasters::CoasterStore& rides,
                       const std::function<const coasters::CoasterRuntime*(uint64_t)>& runtime);

} // namespace zlvr
