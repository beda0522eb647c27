#pragma once
// The shape operations the built-in building pieces are made of, and the
// builder that collects their geometry by material.
//
// Piece frame: metres, right-handed, y up; the origin is the centre of the
// piece's footprint at ground level, x runs along the piece, +z is its front.
// Every box is bevelled by 0.02 m (the box primitive limits that to 0.2 x its
// smallest half extent) and textured once per metre unless a scale is given.
// All operations append to `builder.meshFor(material)` and never fail; they
// are pure: the same arguments always append the same vertices in the same
// order.

#include <cstdint>
#include <map>

#include <glm/glm.hpp>

#include "engine/render/MeshData.h"

namespace zlvr::buildings {

inline constexpr float kPieceBevel = 0.02f;

// Working state while one piece is generated: one mesh per material, walked
// in ascending material order when the piece is finished.
struct PieceBuilder {
    std::map<uint8_t, render::MeshData> meshes;

    // The mesh of that material, created empty the first time it is asked for.
    render::MeshData& meshFor(uint8_t material) { return meshes[material]; }
};

// [SECTION] Generic shapes

// Axis-aligned box between two corners.
void addPieceBox(PieceBuilder& builder, uint8_t material, glm::vec3 min, glm::vec3 max, float uvScale = 1.0f);

// Box turned by `angle` radians about z: a positive angle turns its x axis
// towards +y. `half` are the half extents along the turned axes.
void addRolledBox(PieceBuilder& builder, uint8_t material, glm::vec3 centre, float angle, glm::vec3 half);

// Box turned by `angle` radians about y: a positive angle turns its x axis
// from +x towards -z.
void addYawedBox(PieceBuilder& builder, uint8_t material, glm::vec3 centre, float angle, glm::vec3 half);

// Upright capped cylinder with its bottom disc centred on `base`; texture
// coordinates are those of the unit cylinder, not metres.
void addCylinder(PieceBuilder& builder, uint8_t material, glm::vec3 base, float radius, float height,
                 uint32_t segments);

// The 16 x 10 unit sphere scaled by `radii` and moved to `centre`.
void addEllipsoid(PieceBuilder& builder, uint8_t material, glm::vec3 centre, glm::vec3 radii);

// Upright cone with a base disc: `segments` flat side triangles meeting at
// base + (0, height, 0) and as many base triangles facing -y.
void addCone(PieceBuilder& builder, uint8_t material, glm::vec3 base, float radius, float height,
             uint32_t segments);

// [SECTION] Wall pieces

// Wooden frame round a wall opening from x0 to x1 and y0 to y1: two jambs and
// a head 0.08 m wide and 0.33 m deep, and with `withSill` a 0.43 m deep sill
// under the opening. Material 1.
void addOpeningFrame(PieceBuilder& builder, float x0, float x1, float y0, float y1, bool withSill);

// Base strip (y 0..0.25) and cornice (y 2.85..3) of a 4 m wall, 0.29 m deep,
// material 1; with `doorGap` the base strip leaves x -0.6..0.6 open.
void addWallTrims(PieceBuilder& builder, bool doorGap);

// Gable roof with its ridge along x at z 0, rising `rise` above `baseY` over
// walls at x +-halfLength and z +-halfSpan; the roof planes run on past the
// walls by `overhang` (and drop below baseY doing so). Faces in material 2,
// underside and fascias in 1, the two gable triangles in 0. Single-sided
// quads 0.12 m apart, not a closed solid.
void addGableRoof(PieceBuilder& builder, float halfLength, float halfSpan, float rise, float overhang,
                  float baseY);

// Wall band of the given thickness on the circular arc through
// (-halfChord, 0), (0, sagitta) and (halfChord, 0) in x-z, from y0 to y1:
// smooth curved faces, flat top, bottom and end faces; a closed solid.
// Needs sagitta > 0.
void addCurvedWall(PieceBuilder& builder, uint8_t material, float halfChord, float sagitta, float y0, float y1,
                   float thickness, uint32_t segments);

// Framed glass panel along x from -halfWidth to halfWidth: a pane in
// material 3 and stiles, rails and a mid transom in material 4, the frame
// `frameWidth` wide and 2 x halfThickness deep.
void addGlazedPanel(PieceBuilder& builder, float halfWidth, float y0, float y1, float halfThickness,
                    float frameWidth);

} // namespace zlvr::buildings
