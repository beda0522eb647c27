#pragma once
// The basic primitives every procedural mesh is built from.
//
// Contract relied on by many callers (building pieces, paths, rides, people,
// plants, water): the order in which faces and vertices are appended, which
// vertex gets which texture coordinate, how normals are formed and which way
// triangles wind. Change none of it without checking every caller.
//
// - Right-handed, y up, metres. Triangles are counter-clockwise seen from the
//   side their normal points to (from outside a closed shape).
// - Appending primitives never share vertices with earlier geometry, never
//   touch what the target already holds, and offset their indices by the
//   target's vertex count before the call.
// - Nothing here fails: a degenerate quad takes the hint as its normal, a
//   degenerate triangle is skipped.

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/render/MeshData.h"

namespace zlvr::render {

// Four corners going round a quad, one face normal. The normal is
// normalize((p1 - p0) x (p3 - p0)), or the hint unnormalised when that cross
// product is shorter than 1e-8. When it points away from the hint, p1 and p3
// (with their texture coordinates) trade places and the normal flips, so the
// quad always faces the hint. Appends 4 vertices and indices
// base, base+1, base+2, base, base+2, base+3.
void addQuad(MeshData& mesh, glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec3 p3,
             glm::vec3 normalHint, glm::vec2 t0, glm::vec2 t1, glm::vec2 t2, glm::vec2 t3);

// One flat triangle turned to face the hint (p1 and p2 trade places when it
// does not). Collinear corners (cross product shorter than 1e-8) add nothing.
void addTriangle(MeshData& mesh, glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec3 normalHint,
                 glm::vec2 t0, glm::vec2 t1, glm::vec2 t2);

// A box centred on `centre` whose faces lie at +-halfExtents along the three
// given axes (normally unit and orthogonal; longer axes scale the box).
// Faces in the order +X, -X, +Y, -Y, +Z, -Z; texture coordinates run from 0 to
// the face's edge lengths times `textureScale` (texture units per metre).
// The bevel is clamped to [0, 0.2 * smallest half extent]; at 1e-5 or less the
// box is six flat quads (24 vertices, 36 indices), otherwise the faces are
// inset and joined by 12 flat 45-degree edge strips and 8 corner triangles
// (96 vertices, 132 indices). The outer extents are the same in both forms.
void addBox(MeshData& mesh, glm::vec3 centre, glm::vec3 axisX, glm::vec3 axisY, glm::vec3 axisZ,
            glm::vec3 halfExtents, float textureScale, float bevel);

// addBox between two corners with the world axes.
void addBoxMinMax(MeshData& mesh, glm::vec3 minCorner, glm::vec3 maxCorner, float textureScale,
                  float bevel);

// Appends `source` transformed by `transform`: positions as points (no
// division by w), normals by the inverse transpose of the upper 3 x 3 and
// renormalised, texture coordinates copied. Winding is copied as it is, so a
// mirroring transform turns the copy inside out.
void appendTransformed(MeshData& mesh, const MeshData& source, const glm::mat4& transform);

// Latitude-longitude sphere centred at the origin: (rings + 1) x (segments + 1)
// vertices, ring 0 the north pole (y = +radius), the seam column repeated with
// u = 1; radial normals, texture coordinate (segment / segments, ring / rings);
// 6 x rings x segments indices, the collapsed pole triangles included.
// Both counts must be at least 1.
MeshData makeSphere(float radius, uint32_t segments, uint32_t rings);

// Capped cylinder standing on the origin along +y (y from 0 to height): side
// with smooth radial normals (bottom vertex v = 1, top v = 0), then the bottom
// cap and the top cap, each a centre and a rim; 4 segments + 6 vertices and
// 12 segments indices. Segments must be at least 1.
MeshData makeCylinder(float radius, float height, uint32_t segments);

} // namespace zlvr::render
