#pragma once
// Roller-coaster track geometry built from a ride's sampled centre line:
// two running rails and a spine tube, cross ties, the lift chain with brake
// and booster fins, and the station deck.
//
// Pure functions of the path: the same path always gives the same meshes,
// nothing is uploaded here and nothing fails. Everything hangs below the
// centre line the train rides on, placed in the frame (position, forward,
// up, right) of the samples. Supports are built separately for all rides at
// once (TrackSupports.h).

#include "coasters/TrackPath.h"
#include "engine/render/MeshData.h"

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace zlvr::coasters {

struct TrackMeshes {
    render::MeshData rails;       // left rail, right rail, spine tube
    render::MeshData ties;        // two bars per tie, about 1.25 m apart
    render::MeshData chain;       // chain-lift strips, brake and booster fins
    render::MeshData stationDeck; // platforms, railings, posts, roof
};

// Four empty meshes for a path of fewer than 2 samples. The tubes of a
// closed circuit end on their first ring, so they are seamless.
TrackMeshes buildTrackMeshes(const TrackPath& path);

// One tube through the ring centres: sides + 1 vertices per ring (the last
// repeating the first with u = 1), texture v = 0.25 per ring, faces outwards.
// The three lists are used up to the shortest; fewer than 2 rings or no sides
// add nothing.
void sweepRailTube(render::MeshData& mesh, const std::vector<glm::vec3>& centres,
                   const std::vector<glm::vec3>& ups, const std::vector<glm::vec3>& rights, float radius,
                   uint32_t sides);

} // namespace zlvr::coasters
