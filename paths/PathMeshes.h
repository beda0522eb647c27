#pragma once
// The path network as geometry: one surface mesh per path style and one curb
// mesh, in memory and not uploaded.
//
// Segments become straight strips, two-segment nodes with a gentle bend
// become rounded curves, other nodes become junction pads shaped from the
// strips that meet there, and free ends get semicircular caps. Every outer
// edge of the surface has a skirt hanging 0.6 m below it so no gap shows
// against the terrain, and open edges are lined with curb stones
// (paths/PathCurbs.h). All surfaces lie 0.06 m above the network's heights;
// top surfaces take their plan position / 3 as texture coordinates, so the
// textures repeat every 3 m whatever the strip's direction.
//
// The consumers (drawing, terrain stamping, vegetation, guests) share one
// build per network (paths/PathGeometry.h). Deterministic: the same
// network gives the same meshes. Never fails; an empty network gives four
// empty meshes. Main thread or any thread, no shared state.

#include "engine/render/MeshData.h"
#include "paths/PathNetwork.h"

#include <array>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace zlvr::paths {

// Height of every visible path surface above the network's heights.
inline constexpr float kPathLift = 0.06f;
// How far a skirt hangs below a lifted surface edge.
inline constexpr float kSkirtDepth = 0.6f;

struct PathMeshes {
    std::array<render::MeshData, kPathStyleCount> surfaces; // index = PathStyle
    render::MeshData curbs;
};

// An outer edge of the surface, at the network's heights (without the lift),
// with the unit plan direction that points from the edge into the surface.
struct BorderRun {
    glm::vec3 start{0.0f};
    glm::vec3 end{0.0f};
    glm::vec3 inward{0.0f}; // y = 0
};

struct WalkSurface;

PathMeshes buildPathMeshes(const PathNetwork& network);
// The same, also handing out the walk surface of the finished surfaces (the
// curbs need it anyway), equal to buildWalkSurface(result).
PathMeshes buildPathMeshes(const PathNetwork& network, WalkSurface& walkSurface);
// The same into `meshes`, whose contents are replaced but whose memory is
// used again: a big park's meshes are tens of megabytes, and fresh memory
// costs far more to fill than memory already in use.
void rebuildPathMeshes(const PathNetwork& network, PathMeshes& meshes, WalkSurface& walkSurface);

// One value per node: how far from the node a rounded bend's curve starts on
// both segments, 0 at every other node. Taken before the trims are limited to
// the segments' lengths, so on very short segments the drawn curve may start
// nearer the node than this says.
std::vector<float> computeCornerCuts(const PathNetwork& network);

// One straight piece of path from `from` to `to` (at least 0.01 m apart in
// plan): a lifted top quad and a skirt under each long side.
void addPathQuad(render::MeshData& mesh, glm::vec3 from, glm::vec3 to, float width);

// Ear clipping of a plan polygon given as (x, z) pairs in either winding; the
// result is index triples into `points`, counter-clockwise in (x, z). Flat
// ears are dropped; a polygon on which a scan finds no ear gives nothing.
std::vector<uint32_t> triangulatePolygon(const std::vector<glm::vec2>& points);

} // namespace zlvr::paths
