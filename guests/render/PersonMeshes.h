#pragma once
// Procedural people: the mesh primitives they are built from and the standing
// person made of 22 parts.
//
// Everything is built once on the CPU in body space: metres, y up, soles at
// y = 0, the body centred on x = 0 and the face towards +z. Mirror pairs use a
// side sign of -1 or +1 on x. The posed limbs (parts 2 to 10) are in limb
// space instead: their joint is the origin, the limb hangs along -y, +z is the
// front. Joints (before the figure's width scale): hips (s 0.088, 0.88, 0),
// knee (0, -0.42, 0.012) in thigh space, shoulders (s 0.178, 1.39, 0), elbow
// (0, -0.285, 0) in upper-arm space.
//
// All primitives append to a mesh: they never touch what it already holds and
// offset their indices by its vertex count at the start. Closed primitives
// wind counter-clockwise seen from outside.

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include <glm/glm.hpp>

#include "engine/render/MeshData.h"

namespace zlvr::guests {

// The figures' up axis, which joints turn about for a heading.
inline const glm::vec3 yAxis(0.0f, 1.0f, 0.0f);

// Part indices of StandingPersonMeshes.
enum StandingPart : uint32_t {
    PartTorso = 0,
    PartHips = 1,
    PartUpperThigh = 2,   // always trousers
    PartLowerThigh = 3,   // trousers or bare
    PartLowerLeg = 4,
    PartShoe = 5,
    PartSole = 6,
    PartUpperArmTop = 7,  // always sleeve
    PartUpperArmLow = 8,  // sleeve or bare
    PartForearm = 9,
    PartHand = 10,
    PartHead = 11,        // with nose and neck
    PartHairShort = 12,
    PartHairLong = 13,
    PartPonytail = 14,
    PartBun = 15,
    PartUnused = 16,      // never filled, never uploaded
    PartBeard = 17,
    PartCap = 18,
    PartBackpack = 19,
    PartSimpleLegs = 20,  // both legs of far figures, body space
    PartSimpleArms = 21,  // both arms of far figures, body space
    StandingPartCount = 22,
};

inline const glm::vec3 hipJoint{0.088f, 0.88f, 0.0f};        // x times the side
inline const glm::vec3 kneeInThigh{0.0f, -0.42f, 0.012f};
inline const glm::vec3 shoulderJoint{0.178f, 1.39f, 0.0f};   // x times the side
inline const glm::vec3 elbowInUpperArm{0.0f, -0.285f, 0.0f};
inline const glm::vec3 headCentre{0.0f, 1.6f, 0.008f};

struct StandingPersonMeshes {
    std::array<render::MeshData, StandingPartCount> parts;

    render::MeshData& operator[](uint32_t i) { return parts[i]; }
    const render::MeshData& operator[](uint32_t i) const { return parts[i]; }
};

// One profile row of a lathe: height, the two radii and a shift of the
// row's centre along z.
struct LatheRow {
    float height = 0.0f;
    float xRadius = 0.0f;
    float zRadius = 0.0f;
    float zOffset = 0.0f;
};

// Decides from a quad's unit direction and its shaped point (head-local,
// without the centre) whether a quad of a head shell is kept.
using RegionPredicate = std::function<bool(glm::vec3 direction, glm::vec3 shapedPoint)>;

// Unit sphere (segments around, rings) scaled by the radii and moved to the
// centre. Counts below 1 count as 1.
void addEllipsoid(render::MeshData& mesh, glm::vec3 centre, glm::vec3 radii, int32_t segments,
                  int32_t rings);

// Tapered tube of five rings from start to end with ellipsoid caps of the end
// radii. Ends closer than 0.0001 add nothing at all.
void addLimb(render::MeshData& mesh, glm::vec3 start, glm::vec3 end, float startRadius,
             float endRadius, int32_t segments);

// Superellipse rings through rows listed bottom to top, smooth side normals,
// then flat domed caps at the bottom and the top. Fewer than two rows add
// nothing.
void addLathe(render::MeshData& mesh, std::span<const LatheRow> rows, int32_t segments,
              float exponent);

// Point of the sculpted head surface (head-local, metres) in a unit direction.
glm::vec3 headShape(glm::vec3 direction, float scale);

// Depth (z) of the unscaled head surface in front of the head-local point
// (x, y); face parts use it to sit on the skin.
float headSurfaceDepth(float x, float y);

// Shaped sphere round `centre`; quads for which `keep` is false are left out
// (their vertices stay). Normals smoothed over the shell.
void addHeadShell(render::MeshData& mesh, glm::vec3 centre, float scale, const RegionPredicate& keep,
                  int32_t segments, int32_t rings);

// Hair boundary shared by the hair styles: true above a height that blends
// from `front` over `side` to `back` round the head; the ears stay free.
bool headRegionTest(glm::vec3 direction, glm::vec3 shapedPoint, float front, float side, float back);

// Palm, fingers and thumb in elbow space; the thumb lies towards -side.
void addHand(render::MeshData& mesh, float side);

// Area-weighted normals shared by all vertices at one position (welded at
// 1/20000 m) over the triangles from firstIndex on, written to the vertices
// from firstVertex on.
void smoothNormals(render::MeshData& mesh, uint64_t firstVertex, uint64_t firstIndex);

// All parts but 16, which stays empty and is never uploaded. Pure and
// deterministic; the users build it once and keep or upload the result.
StandingPersonMeshes buildStandingPerson();

} // namespace zlvr::guests
