#pragma once
// Smooth, rounded solids for vehicles and seats: rounded-rectangle outlines,
// lofts through stacks of rings, fan caps, quads with per-corner normals and
// rounded boxes built from them.
//
// The conventions of MeshPrimitives.h hold: y up, right-handed,
// counter-clockwise front faces, indices offset by the target's previous
// vertex count, nothing already in the target touched. Nothing here fails:
// degenerate cap triangles are skipped and a loft normal that cannot be
// formed becomes (0, 1, 0).

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/MeshData.h"

namespace zlvr::render {

// A closed loop of points; point j of one ring of a stack corresponds to
// point j of the next.
using Ring = std::vector<glm::vec3>;

// Closed rounded rectangle centred at the origin, counter-clockwise from +x
// towards +y: 4 (k + 1) points, corner i sweeping from i x 90 to (i + 1) x 90
// degrees; the straight sides are the gaps between corners. The radius is
// clamped to [0.005, min(halfWidth, halfDepth)]. The point order is the same
// for every call, so rings made from different sizes line up point by point.
// A negative k gives an empty profile.
std::vector<glm::vec2> roundedRectProfile(float halfWidth, float halfDepth, float cornerRadius,
                                          int32_t stepsPerCorner);

// Unoriented unit normal of a ring stack at (ring i, point j): along-ring
// tangent (wrapping) crossed with the across-ring tangent (clamped at the
// first and last ring); (0, 1, 0) when it cannot be formed.
glm::vec3 ringGridNormal(const std::vector<Ring>& rings, size_t ring, size_t point);

// Skins a stack of rings: one vertex per ring point with smooth normals
// turned away from the centroid of rings[referenceRing] (judged at its first
// point), texture coordinate (point / count, 0.1 x ring); a quad strip between
// consecutive rings, each quad wound to agree with its normals, so rings of
// either direction give front faces outside. The last ring is not joined to
// the first. m rings of n points give m n vertices and 6 n (m - 1) indices.
// Adds nothing when the stack is empty, a ring differs in size from the first,
// the first has fewer than 3 points or the reference ring does not exist.
void addLoft(MeshData& mesh, const std::vector<Ring>& rings, uint64_t referenceRing);

// Triangle fan from the ring's centroid, each triangle turned to face the
// hint (addTriangle); collinear triangles are skipped, an empty ring adds nothing.
void addPolygonCap(MeshData& mesh, const Ring& ring, glm::vec3 normalHint);

// A quad with the given per-corner normals (normalised) in the caller's order:
// no face normal is computed and nothing is reordered, so the caller's corner
// order sets the winding. 4 vertices, indices base, base+1, base+2, base, base+2, base+3.
void addSmoothQuad(MeshData& mesh, glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec3 p3,
                   glm::vec3 n0, glm::vec3 n1, glm::vec3 n2, glm::vec3 n3, glm::vec2 t0,
                   glm::vec2 t1, glm::vec2 t2, glm::vec2 t3);

// The box between two corners with rounded edges: eight rounded-rectangle
// rings of 16 points lofted (128 vertices, 672 indices), then a cap on the
// lowest-inset ring facing -y and one on the top ring facing +y. The radius
// is reduced to the smallest half extent. The top edge is a convex quarter
// round; the bottom band flares outwards and downwards from a raised bottom cap.
void addRoundedBox(MeshData& mesh, glm::vec3 lo, glm::vec3 hi, float radius);

} // namespace zlvr::render
