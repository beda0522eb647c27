#pragma once
// Motorbike-circuit geometry: a flat dirt band 6.8 m wide along the ride's
// centre line, short aprons down from both edges, berms on the outside of
// curves, and a chequered finish line with a gate 0.6 m from the start.
//
// Pure function of the path; nothing fails. Band, aprons and berms are built
// from segments two samples long (0.5 m), so with an even number of samples
// the last sample lies past the last segment. The bike physics use the same
// half width (kMotoTrackHalfWidth).

#include "coasters/TrackPath.h"
#include "engine/render/MeshData.h"

namespace zlvr::coasters {

inline constexpr float kMotoTrackHalfWidth = 3.4f;

struct MotoTrackMeshes {
    render::MeshData track;  // the band
    render::MeshData berms;  // edge aprons and curve berms
    render::MeshData finish; // chequered line, gate posts, banner
};

// Three empty meshes for a path of fewer than 3 samples.
MotoTrackMeshes buildMotoTrackMeshes(const TrackPath& path);

} // namespace zlvr::coasters
