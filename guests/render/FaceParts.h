#pragma once
// Faces of the procedural people: eyes with irises and pupils, eyelids and
// ears, two eyebrow variants and four mouths (smile, neutral, frown, open).
//
// Built once on the CPU in standing body space, fitted to the head of
// buildStandingPerson (head centre (0, 1.6, 0.008)): every part is placed on
// the sculpted head surface through headSurfaceDepth. The standing figures
// pick the brows and the mouth per person by mood class; the seated riders
// take the same meshes moved into the seat frame.

#include <array>
#include <cstdint>

#include <glm/vec3.hpp>

#include "engine/render/MeshData.h"

namespace zlvr::guests {

enum FacePart : uint32_t {
    FaceEyeWhites = 0,
    FaceIrises = 1,
    FacePupils = 2,
    FaceEarsLids = 3,
    FaceBrows = 4,
    FaceWorriedBrows = 5,  // inner ends raised
    FaceSmile = 6,
    FaceNeutralMouth = 7,
    FaceFrown = 8,
    FaceOpenMouth = 9,     // riders' scream; no standing figure uses it
    FacePartCount = 10,
};

struct FaceMeshes {
    std::array<render::MeshData, FacePartCount> parts;

    render::MeshData& operator[](uint32_t i) { return parts[i]; }
    const render::MeshData& operator[](uint32_t i) const { return parts[i]; }
};

// Head centre of the standing person, body space.
inline constexpr glm::vec3 kFaceHeadCentre{0.0f, 1.6f, 0.008f};

// Appends one mouth (upper lip then lower lip, eight boxes each) following the
// head surface. A positive bend lifts the corners, a negative one lowers them;
// the lips thin towards the corners.
void addMouthCurve(glm::vec3 headCentre, render::MeshData& mesh, float baseY, float bend, float halfWidth,
                   float thickness);

FaceMeshes buildFaceParts();

} // namespace zlvr::guests
