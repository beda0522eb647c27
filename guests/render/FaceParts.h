#pragma once
// The parts of a face that shows mood: eye whites, irises, pupils, eyelids
// and ears, two eyebrow variants and four mouths.
//
// Built once on the CPU in standing body space (metres, y up, face towards
// +z), fitted to the head of the standing person (centre headCentre), each
// part sitting on the sculpted head surface. Mirror pairs lie in the same
// mesh and are exact mirrors in x. Pure and deterministic.

#include <array>
#include <cstdint>

#include <glm/glm.hpp>

#include "engine/render/MeshData.h"

namespace zlvr::guests {

enum FacePart : uint32_t {
    FaceEyes = 0,          // eye whites
    FaceIris = 1,
    FacePupils = 2,
    FaceEarsLids = 3,      // ears and eyelids, in the skin colour
    FaceBrows = 4,
    FaceWorriedBrows = 5,  // inner ends raised
    FaceSmile = 6,
    FaceNeutralMouth = 7,
    FaceFrown = 8,
    FaceScream = 9,        // open mouth, for excited riders
    FacePartCount = 10,
};

struct FaceMeshes {
    std::array<render::MeshData, FacePartCount> parts;

    render::MeshData& operator[](uint32_t i) { return parts[i]; }
    const render::MeshData& operator[](uint32_t i) const { return parts[i]; }
};

FaceMeshes buildFaceParts();

// Appends a mouth of two lips (eight boxes each) on the head round
// `headCentre`: `baseY` is the mouth's height relative to the centre, a
// positive `bend` lifts the corners, a negative one lowers them.
void addMouthCurve(glm::vec3 headCentre, render::MeshData& mesh, float baseY, float bend, float halfWidth,
                   float thickness);

// The same ten parts moved into the seat frame of the seated passenger.
FaceMeshes buildPassengerFace();

} // namespace zlvr::guests
