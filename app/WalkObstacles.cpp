/*
 * Builds the walking occupancy grid. fillWalkObstacles clears the grid and then marks placed
 * objects, plants and rides. markObject measures each object's height band from the ground sampled
 * at the object's origin and chooses between a yawed box and an axis-aligned box. rideRecordsHash
 * is one part of the key callers compare before asking for a rebuild.
 */
#include "app/WalkObstacles.h"

#include "buildings/PieceCatalog.h"
#include "buildings/PlacedObjectStore.h"
#include "coasters/RideSystem.h"
#include "terrain/OccupancyGrid.h"
#include "terrain/TerrainGrid.h"
#include "vegetation/PlantStore.h"

#include <algorithm>
#include <cmath>

namespace zlvr {

namespace {

// Outside the terrain the fallback, the object's own y, becomes the ground.
float groundUnder(const terrain::TerrainGrid& terrain, float x, float z, float fallback) {
    const float extent = terrain.extent();
    const bool inside = x >= 0.0f && z >= 0.0f && x <= extent && z <= extent;
    return inside ? terrain.heightAt(x, z) : fallback;
}

void markObject(OccupancyGrid& grid, const terrain::TerrainGrid& terrain, const buildings::PlacedObject& o,
                const buildings::PieceInfo& piece) {
    // The ground is sampled only at the object's origin, so on a slope the band is measured from
    // that one point.
    const float u = groundUnder(terrain, o.x, o.z, o.y);
    if (o.tiltX != 0.0f || o.tiltZ != 0.0f) {
        glm::vec3 lo, hi;
        o.worldBounds(piece.boundsMin, piece.boundsMax, lo, hi);
        // A tilted object is marked with rotation 0 over its world box, so it covers the whole
        // turned footprint, and the 0.3 m minimum height does not apply to it.
        if (hi.y < u + kBlockBandLow || lo.y > u + kBlockBandHigh) return;
        grid.markRect({0.5f * (lo.x + hi.x), 0.5f * (lo.z + hi.z)}, {0.5f * (hi.x - lo.x), 0.5f * (hi.z - lo.z)},
                      0.0f);
        return;
    }
    const float top = piece.boundsMax.y + o.y, bottom = piece.boundsMin.y + o.y;
    // Example: with ground at 10 and piece bounds y 0..0.3 placed at y 10, the top is 10.3, below
    // 10.4, so a low piece like this does not block.
    if (top < u + kBlockBandLow || bottom > u + kBlockBandHigh || piece.boundsMax.y - piece.boundsMin.y < 0.3f) return;
    // The box centre turned with the object's yaw (the same turn as the
    // building renderer's model matrix).
    const glm::vec3 local = 0.5f * (piece.boundsMin + piece.boundsMax);
    const float c = std::cos(o.yaw), s = std::sin(o.yaw);
    // Example: at yaw π/2, a local centre offset of (1, 0) lands at (x + 0, z - 1).
    const glm::vec2 centre{o.x + local.x * c + local.z * s, o.z - local.x * s + local.z * c};
    grid.markRect(centre, {0.5f * (piece.boundsMax.x - piece.boundsMin.x), 0.5f * (piece.boundsMax.z - piece.boundsMin.z)}, o.yaw);
}

void markEdges(OccupancyGrid& grid, const std::vector<coasters::GroundEdge>& edges) {
    for (const coasters::GroundEdge& e : edges) grid.markLine({e.x0, e.z0}, {e.x1, e.z1});
}

} // namespace

uint64_t rideRecordsHash(const coasters::CoasterStore& rides) {
    uint64_t h = 0;
    // The fold starts at 0 and adds 1 for an existing ride on top of its version before the next
    // multiply.
    for (const coasters::Coaster& c : rides.coasters) h = h * 1099511628211ull + (c.exists ? 1u : 0u) + c.version;
    return h;
}

void fillWalkObstacles(OccupancyGrid& grid, const terrain::TerrainGrid& terrain,
                       const buildings::PlacedObjectStore& objects, const buildings::PieceCatalog& catalog,
                       const vegetation::PlantStore& plants, const coasters::CoasterStore& rides,
                       const std::function<const coasters::CoasterRuntime*(uint64_t)>& runtime) {
    grid.clear();

    for (const buildings::PlacedObject& o : objects.objects) {
        // Dead objects and pieces with no catalog entry are skipped.
        if (!o.alive || o.piece >= catalog.pieces.size()) continue;
        markObject(grid, terrain, o, catalog.pieces[o.piece]);
    }

    for (const vegetation::PlantInstance& p : plants.plants) {
        if (!p.alive) continue;
        if (p.species <= 2) grid.markDisc({p.x, p.z}, p.scale * 0.3f);
        else if (p.species == 5) grid.markDisc({p.x, p.z}, p.scale * 0.6f);
    }

    // The record index is the id passed to runtime.
    for (uint64_t i = 0; i < rides.coasters.size(); ++i) {
        const coasters::Coaster& ride = rides.coasters[i];
        if (!ride.exists) continue;
        // Flat rides are marked from the record alone and need no runtime.
        if (ride.kind == coasters::FlatRide) {
            const coasters::FlatRideInfo& info = coasters::flatRideInfo(ride.flatType);
            grid.markDisc({ride.station.x, ride.station.z}, 0.9f * info.radius);
            continue;
        }
        const coasters::CoasterRuntime* rt = runtime ? runtime(i) : nullptr;
        // A coaster whose runtime is missing, or when no runtime function is given, leaves no
        // mark.
        if (!rt) continue;
        markEdges(grid, rt->trackGroundEdges);
        markEdges(grid, rt->supportGroundEdges);
        markEdges(grid, rt->stationGroundEdges);
    }
}

} // namespace zlvr
