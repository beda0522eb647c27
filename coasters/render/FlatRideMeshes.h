#pragma once
// Meshes of the seven flat-ride types, built once at start-up and shared by
// every ride of a type; the rides move only through the transforms of
// coasters/FlatRide.h, never by rebuilding.
//
// Each type is seven parts in three frames:
// - ride space (base, structure): metres, y up, origin at the placement point
//   on the ground; plinths reach below y = 0;
// - rotor frame (movingPart, details, bulbs): ride space times the rotor
//   transform of the type;
// - element frame (seat, seatDetails): one horse, cabin, cup, chair, tower
//   seat or car, drawn once per element with its element transform; -z is
//   the element's front.
// A part may stay empty (the pirate ship has no elements); an empty part gets
// no mesh. The builders only decide which shape goes into which part; the
// drawing gives each part its material.

#include <cstdint>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/render/MeshData.h"

namespace zlvr::coasters {

struct FlatRideMeshes {
    render::MeshData base;        // "base", ride space
    render::MeshData structure;   // "estructura", ride space
    render::MeshData movingPart;  // "parte móvil", rotor frame
    render::MeshData details;     // "detalles", rotor frame
    render::MeshData bulbs;       // "bombillas", rotor frame
    render::MeshData seat;        // "asiento", element frame
    render::MeshData seatDetails; // "asiento: detalles", element frame
};

// Mesh names of the seven parts in field order; uploaded as the ride's
// catalog name, ": " and the part name.
inline constexpr std::string_view kFlatRidePartNames[7] = {
    "base", "estructura", "parte móvil", "detalles", "bombillas", "asiento", "asiento: detalles"};

// The parts of flat-ride type 0..6; any other value gives seven empty parts.
FlatRideMeshes buildFlatRideMeshes(uint8_t type);

// The builders of the seven types, each appending to the parts it is given.
void buildCarouselMeshes(FlatRideMeshes& out);
void buildFerrisWheelMeshes(FlatRideMeshes& out);
void buildPirateShipMeshes(FlatRideMeshes& out);
void buildTeacupsMeshes(FlatRideMeshes& out);
void buildSwingRideMeshes(FlatRideMeshes& out);
void buildDropTowerMeshes(FlatRideMeshes& out);
void buildBumperCarsMeshes(FlatRideMeshes& out);

// Shape helpers shared by the builders; boxes carry a bevel of 0.02.

// Square beam from a to b, 2 x halfThickness across; nothing when the ends
// are closer than 1e-4.
void addBeam(render::MeshData& mesh, glm::vec3 a, glm::vec3 b, float halfThickness);
void addCube(render::MeshData& mesh, glm::vec3 centre, float half);
// Capped cylinder standing on `base`, up to base.y + height.
void addCylinderAt(render::MeshData& mesh, glm::vec3 base, float radius, float height, uint32_t segments);
// Capped cylinder along x, centred on `centre`.
void addAxleCylinder(render::MeshData& mesh, glm::vec3 centre, float radius, float length, uint32_t segments);
void addEllipsoid(render::MeshData& mesh, glm::vec3 centre, glm::vec3 radii);
// Flat-faced cone or frustum standing on baseCentre, with its bottom disc;
// a positive top radius leaves the top open. Nothing for 0 segments.
void addCone(render::MeshData& mesh, glm::vec3 baseCentre, float bottomRadius, float height, float topRadius,
             uint32_t segments);

// A low fence of posts and rails round the ride at radius R, with N divisions
// and the entrance gap (radians either side of +z) left open; into `mesh`.
void addRingFence(render::MeshData& mesh, float radius, uint32_t divisions, float gap, float y0, float y1);

} // namespace zlvr::coasters
