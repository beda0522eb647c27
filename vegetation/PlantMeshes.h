#pragma once
// The seven plant species built in code: their near and far meshes, planting
// and drawing parameters and bounds; the two grass tufts that carpet the
// ground; the per-plant tint; and the shape primitives they are made of.
//
// Everything is a pure function of its arguments: all variation comes from
// render::hash2DUnit and the toolkit noises, so the same species, tufts and
// tints come out on every run and machine. Meshes are in the plant's own
// frame: origin at the base, y up, metres at scale 1; uvs count texture
// repeats. Nothing here fails; degenerate cards and triangles are skipped.
// Safe to call from any thread.

#include "engine/render/MeshData.h"
#include "vegetation/PlantKinds.h"

#include <cstdint>
#include <span>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace zlvr::vegetation {

// Foliage texture kinds, also the `material` of a species part.
struct FoliageKind {
    enum : uint8_t { Bark = 0, Broadleaf = 1, PineNeedles = 2, PalmFronds = 3, Petals = 4, Stems = 5, Rock = 6,
                     GrassBlades = 7 };
};
inline constexpr uint8_t kFoliageKindCount = 8;

// [Species] ---------------------------------------------------------------

// The descriptor of species 0..6 with its meshes and bounds (over the near
// parts). Numbers above 6 give the default descriptor: no parts, no name.
PlantSpecies buildSpecies(uint8_t species);

// A tuft of `blades` curved, tapering blades of `segments` segments each,
// rooted within `radius` of the origin, each blade `halfWidth` wide at its
// root and seen from both sides. Normals lean upwards so tufts shade softly.
render::MeshData buildGrassTuftMesh(int32_t blades, int32_t segments, float radius, float halfWidth, uint32_t seed);

// Colour multiplier of one plant: one of five flower colours for "Flores",
// a grey in 0.85..1.15 for "Roca", a slight warm-green shift otherwise.
glm::vec3 plantTint(uint8_t species, uint32_t seed);

// [Primitives] ------------------------------------------------------------

// Open flat-shaded tube standing on `base` (no caps): 4 vertices and 6
// indices per side, normals outwards, uv (angle / 2, 0 or height).
render::MeshData buildTaperedCylinder(glm::vec3 base, float baseRadius, float topRadius, float height,
                                      uint32_t sides);

// Cone standing on `base`: `sides` flat side triangles, then `sides` base
// triangles facing down.
render::MeshData buildCone(glm::vec3 base, float radius, float height, uint32_t sides);

// A lumpy ellipsoid: a sphere of `segments` x `rings` pushed in and out by
// `amplitude` x fractal noise, scaled per axis and centred on `centre`, with
// smooth normals recomputed from the displaced faces (seams keep their own).
render::MeshData buildFoliageBlob(glm::vec3 centre, glm::vec3 scale, uint32_t seed, int32_t segments, int32_t rings,
                                  float amplitude);

// Two triangles a, b, c, one facing each way; nothing when the corners are
// collinear.
void appendLeafCard(render::MeshData& mesh, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec2 uvA, glm::vec2 uvB,
                    glm::vec2 uvC);

// The meshes one after another in one mesh.
render::MeshData mergeParts(std::span<const render::MeshData> parts);

// Shortest rotation taking unit vector `from` to unit vector `to`; a half
// turn about an axis perpendicular to `from` when they are opposite.
glm::quat rotationFromTo(glm::vec3 from, glm::vec3 to);

} // namespace zlvr::vegetation
