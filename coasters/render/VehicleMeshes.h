#pragma once
// Meshes of the vehicles that run on the rides: the roller-coaster car, the
// river boat with its splash and the water-slide swimmer in a float ring.
//
// Pure builders without arguments: two calls give identical meshes, and every
// part they return has indices. The ride system builds each once at start-up
// and uploads the parts under the names noted beside the fields.
//
// Vehicle frame, metres: x to the vehicle's right, y up, z along it. The nose
// and the riders' faces look towards -z; backrests lie on the +z side of each
// seat. Placing that frame on the track belongs to the drawing.

#include <array>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/MeshData.h"

namespace zlvr::coasters {

struct CarMeshes {
    render::MeshData body;  // "Vagón"
    render::MeshData seats; // "Vagón: asientos"
    render::MeshData metal; // "Vagón: metal"
    render::MeshData trims; // "Vagón: remates"
    render::MeshData nose;  // "Vagón: morro"
};

struct BoatMeshes {
    render::MeshData hull;     // "Barca"
    render::MeshData wood;     // "Barca: madera"
    render::MeshData seats;    // "Barca: asientos"
    render::MeshData fittings; // "Barca: herrajes"
};

struct SwimmerMeshes {
    render::MeshData ring; // "Bañista: flotador"
    render::MeshData body; // "Bañista"
};

// Seat s (0-3) of a car or a boat sits around row s: two abreast in two rows,
// the front row at -z. The passenger placement and the on-ride camera use the
// same rows (the boat table on a boat river, the car table elsewhere).
inline constexpr std::array<glm::vec3, 4> carSeatAnchors = {
    glm::vec3(-0.25f, -0.12f, -0.40f), glm::vec3(0.25f, -0.12f, -0.40f),
    glm::vec3(-0.25f, -0.12f, 0.50f), glm::vec3(0.25f, -0.12f, 0.50f)};
inline constexpr std::array<glm::vec3, 4> boatSeatAnchors = {
    glm::vec3(-0.24f, -0.42f, -0.45f), glm::vec3(0.24f, -0.42f, -0.45f),
    glm::vec3(-0.24f, -0.42f, 0.55f), glm::vec3(0.24f, -0.42f, 0.55f)};

CarMeshes buildCarMeshes();

// One horizontal ring of the car body: 28 points of a rounded rectangle
// (half width 0.64 - inset along x, half depth 1.06 - inset along z, corner
// 0.34 - inset) at height y. Shaped rings are raised 0.34 over the front
// (z <= -0.2) and 0.10 over the rear (z >= 0.3), with a smooth step between.
std::vector<glm::vec3> carBodyProfile(float inset, float y, bool shaped);

BoatMeshes buildBoatMeshes();

// Relative half-width of the boat hull at lengthwise u in [-1, 1]: 1
// amidships, 0.08 at the ends.
float hullProfile(float u);

// "Barca: chapuzón": a crown-shaped sheet, every face in both windings.
render::MeshData buildSplashMesh();

SwimmerMeshes buildSwimmerMeshes();

} // namespace zlvr::coasters
