#pragma once
// Boat-river geometry: a square trough with ribs along the ride's centre
// line, the water surface in it, conveyor plates on the lift sections and a
// covered station.
//
// Pure function of the path; nothing fails. The trough and the water are
// built from segments two samples long (0.5 m), so with an even number of
// samples the last sample lies past the last segment. The water sinks and
// narrows on descents, where the stream runs faster, and its texture v
// advances more slowly there, so that a texture scrolled at a fixed rate
// appears to rush downhill. Supports are built separately (TrackSupports.h).

#include "coasters/TrackPath.h"
#include "engine/render/MeshData.h"

namespace zlvr::coasters {

struct BoatChannelMeshes {
    render::MeshData channel; // trough and ribs
    render::MeshData water;   // water surface
    render::MeshData belt;    // conveyor plates of the lift sections
    render::MeshData station; // platforms, railings, posts, roof
};

// Four empty meshes for a path of fewer than 2 samples.
BoatChannelMeshes buildBoatChannelMeshes(const TrackPath& path);

} // namespace zlvr::coasters
