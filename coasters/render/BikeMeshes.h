#pragma once
// Meshes of the motorbike of the motorbike circuit and of its rider, built
// from bevelled boxes and one sphere. A pure builder without arguments: two
// calls give identical meshes and all six parts have indices.
//
// Frame as for the other vehicles: metres, x right, y up, the bike's front
// towards -z, the ground at y = 0 under the wheels. The wheel part is built
// once in its own frame (in the x-y plane, axle along z, centre at the
// origin) and drawn once per wheel, spun and placed by the drawing.

#include "engine/render/MeshData.h"

namespace zlvr::coasters {

struct MotorbikeMeshes {
    render::MeshData bodywork; // "Moto: carrocería"
    render::MeshData chassis;  // "Moto: chasis"
    render::MeshData wheel;    // "Moto: rueda"
    render::MeshData rider;    // "Moto: motorista"
    render::MeshData hands;    // "Moto: manos"
    render::MeshData helmet;   // "Moto: casco"
};

MotorbikeMeshes buildMotorbikeMeshes();

} // namespace zlvr::coasters
