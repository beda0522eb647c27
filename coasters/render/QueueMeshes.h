#pragma once
// The meshes of a queue maze, built in world space from its layout (they are
// drawn with the identity matrix), and the two shared meshes of the
// retractable belts.
//
// Pure functions; nothing fails. A layout without floor, fences, booths or
// awning still gets its entrance arch; a part left without geometry is an
// empty mesh the caller does not upload. Fence styles above 2 draw as style 2,
// fence segments whose ends are not finite are left out, and a segment never
// gets more than kMaxFenceBays bays, so a damaged layout cannot grow the
// meshes without bound.

#include "coasters/QueueLayout.h"
#include "engine/render/MeshData.h"

#include <cstdint>

namespace zlvr::coasters {

// Fence styles of QueueSettings::fenceStyle.
enum QueueFenceStyle : uint8_t { FenceMetal = 0, FenceWood = 1, FenceCord = 2 };

// Bays of one fence segment at most (about 6.5 km of fence).
inline constexpr uint32_t kMaxFenceBays = 4096;

struct QueueMeshes {
    render::MeshData floorMesh;     // floor slabs with skirts
    render::MeshData postsMesh;     // fence posts (with caps and bases for cords)
    render::MeshData fencesMesh;    // rails or cords between the posts
    render::MeshData boothsMesh;    // waiting booths
    render::MeshData glassMesh;     // booth windows
    render::MeshData awningMesh;    // awning poles and roof
    render::MeshData entranceMesh;  // arch over the queue entrance
};

QueueMeshes buildQueueMeshes(const QueueLayout& layout, uint8_t fenceStyle);

// A belt strip 1 m long along +x from x = 0 to 1, its top at 0.93 m; the
// drawing stretches x over each belt segment.
render::MeshData buildBeltMesh();
// Post, base plate and cap of a belt post; the origin is the post's foot.
render::MeshData buildBeltPostMesh();

} // namespace zlvr::coasters
