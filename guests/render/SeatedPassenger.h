#pragma once
// Seated riders for coaster cars, boats and flat-ride seats, built from the
// standing person's parts: the body moved into the seat frame, legs bent at
// hip and knee, arms in a resting and a raised pose.
//
// Seat frame: metres, y up, the passenger faces -z, the hips rest at
// (0, 0.08, 0.1). Built once by the ride system; each rider is drawn with the
// colours of makeAppearance for its person id.

#include <array>
#include <cstdint>

#include <glm/glm.hpp>

#include "engine/render/MeshData.h"
#include "engine/render/RenderTypes.h"
#include "guests/render/FaceParts.h"

namespace zlvr::render { class Renderer; }

namespace zlvr::guests {

enum SeatedPart : uint32_t {
    SeatedTorso = 0,          // "Pasajero: torso"
    SeatedLegs = 1,           // hips and both legs, "Pasajero: piernas"
    SeatedArms = 2,           // sleeve tops, resting, "Pasajero: brazos"
    SeatedArmsRaised = 3,     // "Pasajero: brazos arriba"
    SeatedArmsSkin = 4,       // lower arms and hands, resting, "Pasajero: brazos (piel)"
    SeatedArmsSkinRaised = 5, // "Pasajero: brazos arriba (piel)"
    SeatedHead = 6,           // with nose and neck, "Pasajero: cabeza"
    SeatedHair = 7,           // short hair, "Pasajero: pelo"
    SeatedPartCount = 8,
};

struct SeatedPassengerMeshes {
    std::array<render::MeshData, SeatedPartCount> parts;

    render::MeshData& operator[](uint32_t i) { return parts[i]; }
    const render::MeshData& operator[](uint32_t i) const { return parts[i]; }
};

// Standing body space to the seat frame: hips to the origin, upper body
// leaning back by 0.1 rad, turned to face -z, lifted 0.08 and moved 0.1
// towards +z.
glm::mat4 passengerSeatTransform();

// Limb frames of one seated side (s = -1 or +1), all in the seat frame.
// Thigh and knee take the standing parts 2-3 and 4-6; the upper-arm frames
// parts 7 and 8, the forearm frames part 9 and a hand built for that side.
struct PassengerLimbFrames {
    glm::mat4 thigh{1.0f};
    glm::mat4 knee{1.0f};
    glm::mat4 upperArm{1.0f};        // resting
    glm::mat4 forearm{1.0f};         // resting
    glm::mat4 upperArmRaised{1.0f};
    glm::mat4 forearmRaised{1.0f};
};
PassengerLimbFrames passengerLimbFrames(float side);

SeatedPassengerMeshes buildSeatedPassenger();

// The standing face parts moved into the seat frame.
FaceMeshes buildPassengerFace();

// The ride drawing's 15 passenger meshes, uploaded in its order: torso, legs,
// arms, raised arms, head, hair, eyes, pupils, ears and eyelids, brows,
// smile, scream, iris, arm skin, raised-arm skin. The caller owns them.
std::array<render::MeshHandle, 15> uploadPassengerMeshes(render::Renderer& renderer);

} // namespace zlvr::guests
