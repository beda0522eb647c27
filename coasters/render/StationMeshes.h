#pragma once
// The boarding side of a roller-coaster station: a grate at the platform edge
// for every seat row of a standing train, railings dividing the platform into
// one lane per row, a stair flight down towards the ride's entrance, and the
// points that guide guests from the stairs to their seats.
//
// Pure function of its inputs; nothing fails. The deck itself (platforms,
// roof) belongs to the track meshes (TrackMeshes.h).

#include "coasters/TrackPath.h"
#include "engine/render/MeshData.h"

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace zlvr::terrain { class TerrainGrid; }

namespace zlvr::coasters {

struct StationMeshes {
    render::MeshData stairs; // steps, handrails and their posts
    render::MeshData grates; // one grate per seat row, lane dividers and posts
    // Per seat row, front row of the first car first, two points each: the
    // one behind along the track (-0.32 m), then the one ahead (+0.32 m).
    // Spot 2k and 2k + 1 of both lists belong to row k: a boarding guest
    // walks to its approach spot (3.1 m out from the centre line), then to
    // the boarding spot of the same index (2.25 m out).
    std::vector<glm::vec3> boardingSpots;
    std::vector<glm::vec3> approachSpots;
    std::vector<glm::vec3> stairPoints; // the stair foot, then the stair top
};

// The train stands with its head 1 m past (cars - 1) x carLength along the
// path. Everything lies on the side of the track that `sideHint` points to;
// only the height of `entrance` is used (the stair foot never lies above it).
// The stair foot stands on the terrain when it lies over the grid, else 2 m
// below the track centre. Empty for a path of 1 sample or fewer, or 0 cars.
StationMeshes buildStationMeshes(const TrackPath& path, uint32_t carsPerTrain, float carLength, glm::vec3 sideHint,
                                 glm::vec3 entrance, const terrain::TerrainGrid* terrain);

} // namespace zlvr::coasters
