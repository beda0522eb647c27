#pragma once
// Water-slide geometry: a round-bottomed trough along the ride's centre line,
// a thin water sheet in its bottom and a start tower with zigzag stairs at
// the first sample.
//
// Pure functions of their inputs; nothing fails. The trough is an arc of the
// channel radius spanning 100 degrees either side of straight down, a second
// arc 0.07 m further out, and flat lips joining them along the top edges.
// Supports are built separately (TrackSupports.h).

#include "coasters/TrackPath.h"
#include "engine/render/MeshData.h"

#include <cstdint>
#include <vector>

namespace zlvr::terrain { class TerrainGrid; }

namespace zlvr::coasters {

struct SlideMeshes {
    render::MeshData channel; // inner and outer trough surfaces and the two lips
    render::MeshData water;   // the water sheet
    render::MeshData tower;   // platform, legs, railing, stairs
};

// Three empty meshes for a path of fewer than 2 samples. Without a terrain
// grid the tower stands on ground 10 m below its base point.
SlideMeshes buildSlideMeshes(const TrackPath& path, const terrain::TerrainGrid* terrain, float channelRadius);

// One arc surface swept through the listed samples: steps + 1 vertices per
// ring from -halfAngle to +halfAngle about straight down (-up), texture
// (uScale x i / steps, the sample's distance). Turned inwards, it faces the
// arc's centre line. Fewer than 2 samples add the vertices only; 0 steps add
// nothing; indices past the samples are ignored.
void sweepChannelArc(const std::vector<uint32_t>& sampleIndices, const std::vector<TrackSample>& samples,
                     render::MeshData& mesh, float radius, float halfAngle, uint32_t steps, bool inwards,
                     float uScale);

} // namespace zlvr::coasters
