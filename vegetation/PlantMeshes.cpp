// Index
// [SECTION] Primitives
// [SECTION] Species
// [SECTION] Grass tufts and tints

#include "vegetation/PlantMeshes.h"

#include "engine/platform/SmallMath.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/TextureToolkit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace zlvr::vegetation {

namespace {

// Shorthand for the hash: i picks the item, k selects an independent draw for that item, and s is
// a per-builder seed. Results are used as fractions in 0..1.
float h(uint32_t i, uint32_t k, uint32_t s) { return render::hash2DUnit(i, k, s); }

// Every card of the plants uses the same three uvs.
void leafCard(render::MeshData& mesh, glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    // The base corners a and b get v = 0 and c gets (0.5, 1), so c is the tip of the card.
    appendLeafCard(mesh, a, b, c, {0.0f, 0.0f}, {1.0f, 0.0f}, {0.5f, 1.0f});
}

// Scales the normal by keep, adds 1 to y and renormalises. With keep 0.25, a sideways normal (1,
// 0, 0) becomes about (0.24, 0.97, 0), some 76 degrees towards up. The two faces of a two-sided
// card then shade almost alike.
void bendNormalsUp(render::MeshData& mesh, float keep) {
    for (render::Vertex& v : mesh.vertices)
        v.normal = glm::normalize(glm::vec3(keep * v.normal.x, keep * v.normal.y + 1.0f, keep * v.normal.z));
}

} // namespace

// [SECTION] Primitives

render::MeshData buildTaperedCylinder(glm::vec3 base, float baseRadius, float topRadius, float height,
                                      uint32_t sides) {
    render::MeshData mesh;
    // Zero sides also avoids the division by sides below.
    if (sides == 0) return mesh;
    mesh.vertices.reserve(size_t(sides) * 4);
    mesh.indices.reserve(size_t(sides) * 6);
    for (uint32_t i = 0; i < sides; ++i) {
        const float t0 = kTwoPi * float(i) / float(sides);
        const float t1 = kTwoPi * float(i + 1) / float(sides);
        const float c0 = std::cos(t0), s0 = std::sin(t0), c1 = std::cos(t1), s1 = std::sin(t1);
        const glm::vec3 p0 = base + glm::vec3(baseRadius * c0, 0.0f, baseRadius * s0);
        const glm::vec3 p1 = base + glm::vec3(baseRadius * c1, 0.0f, baseRadius * s1);
        const glm::vec3 q0 = base + glm::vec3(topRadius * c0, height, topRadius * s0);
        const glm::vec3 q1 = base + glm::vec3(topRadius * c1, height, topRadius * s1);
        // mid is the outward direction at the side's middle angle. It serves as the fallback
        // normal and decides which way the face normal must point.
        const glm::vec3 mid = glm::normalize(glm::vec3((c0 + c1) * 0.5f, 0.0f, (s0 + s1) * 0.5f));
        const glm::vec3 cross = glm::cross(p1 - p0, q0 - p0);
        const float len = glm::length(cross);
        // The cross product vanishes when the side has no area, for example when both radii are
        // zero.
        glm::vec3 n = len < 1e-8f ? mid : cross / len;
        const uint32_t first = uint32_t(mesh.vertices.size());
        // u is half the angle, so one full turn spans pi texture repeats, and v is the height in
        // metres.
        const glm::vec2 b0(t0 * 0.5f, 0.0f), b1(t1 * 0.5f, 0.0f), u0(t0 * 0.5f, height), u1(t1 * 0.5f, height);
        // If the face normal points inwards, it is flipped and the corners are listed in the other
        // order, so the normal and the winding both match the outside.
        if (glm::dot(n, mid) < 0.0f) {
            n = -n;
            mesh.vertices.insert(mesh.vertices.end(), {{p0, n, b0}, {q0, n, u0}, {q1, n, u1}, {p1, n, b1}});
        } else {
            mesh.vertices.insert(mesh.vertices.end(), {{p0, n, b0}, {p1, n, b1}, {q1, n, u1}, {q0, n, u0}});
        }
        // Each side has its own four vertices, so no normal is shared between sides and each side
        // is shaded flat.
        mesh.indices.insert(mesh.indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
    }
    return mesh;
}

render::MeshData buildCone(glm::vec3 base, float radius, float height, uint32_t sides) {
    render::MeshData mesh;
    const glm::vec3 apex = base + glm::vec3(0.0f, height, 0.0f);
    for (uint32_t i = 0; i < sides; ++i) {
        const float t0 = kTwoPi * float(i) / float(sides);
        const float t1 = kTwoPi * float(i + 1) / float(sides);
        const float tm = (t0 + t1) * 0.5f;
        const glm::vec3 p0 = base + glm::vec3(radius * std::cos(t0), 0.0f, radius * std::sin(t0));
        const glm::vec3 p1 = base + glm::vec3(radius * std::cos(t1), 0.0f, radius * std::sin(t1));
        // The slope normal of the ideal cone is perpendicular to the slant line and is
        // proportional to (cos, radius / height, sin). For radius 2.1 and height 2.8, its y is
        // 0.75 before normalising.
        const glm::vec3 hint = glm::normalize(glm::vec3(std::cos(tm), radius / height, std::sin(tm)));
        // u is the arc length along the base circle (angle times radius), and v is the height.
        render::addTriangle(mesh, p0, p1, apex, hint, {t0 * radius, 0.0f}, {t1 * radius, 0.0f}, {tm * radius, height});
        // Planar uvs on the base: a triangle whose three uvs coincide has zero
        // screen derivatives, which anisotropic sampling turns into NaN.
        render::addTriangle(mesh, base, p1, p0, {0.0f, -1.0f, 0.0f}, {0.0f, 0.0f}, {p1.x - base.x, p1.z - base.z},
                            {p0.x - base.x, p0.z - base.z});
    }
    return mesh;
}

render::MeshData buildFoliageBlob(glm::vec3 centre, glm::vec3 scale, uint32_t seed, int32_t segments, int32_t rings,
                                  float amplitude) {
    render::MeshData mesh =
        render::makeSphere(1.0f, uint32_t(std::max(segments, 1)), uint32_t(std::max(rings, 1)));
    const float fs = float(seed);
    for (render::Vertex& v : mesh.vertices) {
        const glm::vec3 u = v.position;
        // seed both shifts the noise input and seeds it, so blobs with different seeds differ even
        // at the same place.
        const float f =
            1.0f + amplitude * render::fractalNoise(3.1f * fs + 1.7f * u.x, 2.3f * u.y + 1.7f * u.z, seed, 3, 2.0f, 0.5f);
        // Displacement is applied along the unit direction first, and the per-axis scale
        // afterwards.
        v.position = centre + scale * u * f;
        // u is the longitude from atan2 and v is the unit height, each times 0.7 and the axis
        // scale, so texture density follows the blob's size.
        v.uv = {std::atan2(u.z, u.x) * scale.x * 0.7f, u.y * scale.y * 0.7f};
    }
    std::vector<glm::vec3> sums(mesh.vertices.size(), glm::vec3(0.0f));
    // The t + 2 bound ignores a trailing incomplete triangle.
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
        const glm::vec3 p0 = mesh.vertices[a].position;
        // The unnormalised cross product weights each face by its area when summed into its three
        // vertices.
        const glm::vec3 face = glm::cross(mesh.vertices[b].position - p0, mesh.vertices[c].position - p0);
        sums[a] += face;
        sums[b] += face;
        sums[c] += face;
    }
    for (size_t i = 0; i < sums.size(); ++i) {
        const float len = glm::length(sums[i]);
        // A vertex whose summed normal is near zero falls back to straight up.
        mesh.vertices[i].normal = len > 1e-6f ? sums[i] / len : glm::vec3(0.0f, 1.0f, 0.0f);
    }
    return mesh;
}

void appendLeafCard(render::MeshData& mesh, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec2 uvA, glm::vec2 uvB,
                    glm::vec2 uvC) {
    const glm::vec3 cross = glm::cross(b - a, c - a);
    const float len = glm::length(cross);
    // Collinear corners give no card; addTriangle would skip both halves anyway,
    // but the hint must not be formed from a zero vector.
    if (!(len >= 1e-8f)) return;
    const glm::vec3 n = cross / len;
    // The same corners go in twice with opposite normal hints, giving the two sides of the card.
    render::addTriangle(mesh, a, b, c, n, uvA, uvB, uvC);
    render::addTriangle(mesh, a, b, c, -n, uvA, uvB, uvC);
}

render::MeshData mergeParts(std::span<const render::MeshData> parts) {
    render::MeshData mesh;
    // The first pass totals the sizes so the merged buffers are reserved once before the parts are
    // appended with the identity transform.
    size_t vertices = 0, indices = 0;
    for (const render::MeshData& p : parts) {
        vertices += p.vertices.size();
        indices += p.indices.size();
    }
    mesh.vertices.reserve(vertices);
    mesh.indices.reserve(indices);
    for (const render::MeshData& p : parts) render::appendTransformed(mesh, p, glm::mat4(1.0f));
    return mesh;
}

glm::quat rotationFromTo(glm::vec3 from, glm::vec3 to) {
    const float d = glm::dot(from, to);
    // Nearly equal directions give the identity quaternion.
    if (d >= 0.9999999f) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    if (d < -0.9999999f) {
        // Any axis perpendicular to from works for the half turn. Crossing with z fails when from
        // lies along z, and the squared-length test then switches to x.
        glm::vec3 axis = glm::cross(glm::vec3(0.0f, 0.0f, 1.0f), from);
        if (glm::dot(axis, axis) < 1.0f / 8388608.0f) axis = glm::cross(glm::vec3(1.0f, 0.0f, 0.0f), from);
        axis = glm::normalize(axis);
        return glm::quat(0.0f, axis.x, axis.y, axis.z); // half turn: w = cos(pi / 2)
    }
    // s equals 2cos(theta/2), so w = cos(theta/2) and the vector part is sin(theta/2) times the
    // axis, with no trigonometric call. For from y and to x, d = 0, s is about 1.414, and the
    // result is w 0.707, z -0.707: a quarter turn about -z.
    const float s = std::sqrt(2.0f * (1.0f + d));
    const glm::vec3 c = glm::cross(from, to) / s;
    return glm::quat(s * 0.5f, c.x, c.y, c.z);
}

// [SECTION] Species

namespace {

// Arguments for one buildFoliageBlob call, in brace-initialisation order.
struct Blob {
    glm::vec3 centre, scale;
    uint32_t seed;
    int32_t segments, rings;
};

// Every blob in the list shares one amplitude, and all are merged into a single mesh.
render::MeshData blobs(std::initializer_list<Blob> list, float amplitude) {
    std::vector<render::MeshData> parts;
    parts.reserve(list.size());
    for (const Blob& b : list) parts.push_back(buildFoliageBlob(b.centre, b.scale, b.seed, b.segments, b.rings, amplitude));
    return mergeParts(parts);
}

// The fields are material, mesh and sway, in that order.
SpeciesPart part(uint8_t material, render::MeshData mesh, float sway) {
    return SpeciesPart{material, std::move(mesh), sway};
}

constexpr glm::vec3 kOrigin{0.0f, 0.0f, 0.0f};

// Near parts are an 8-sided trunk and four overlapping crown blobs. Far parts repeat the trunk
// with 5 sides and replace the crown with one larger, coarser 8 x 6 blob.
void buildOak(PlantSpecies& s) {
    s.nearParts.push_back(part(FoliageKind::Bark, buildTaperedCylinder(kOrigin, 0.32f, 0.2f, 3.6f, 8), 0.05f));
    s.nearParts.push_back(part(FoliageKind::Broadleaf,
                               blobs({{{0.0f, 4.6f, 0.0f}, {2.3f, 1.9f, 2.3f}, 1, 14, 10},
                                      {{1.3f, 3.9f, 0.6f}, {1.5f, 1.3f, 1.5f}, 2, 12, 8},
                                      {{-1.2f, 4.0f, -0.7f}, {1.6f, 1.3f, 1.5f}, 3, 12, 8},
                                      {{-0.3f, 5.6f, 0.8f}, {1.3f, 1.1f, 1.3f}, 4, 12, 8}},
                                     0.25f),
                               1.0f));
    s.farParts.push_back(part(FoliageKind::Bark, buildTaperedCylinder(kOrigin, 0.32f, 0.2f, 3.6f, 5), 0.05f));
    s.farParts.push_back(part(FoliageKind::Broadleaf,
                              buildFoliageBlob({0.0f, 4.6f, 0.0f}, {2.7f, 2.2f, 2.7f}, 1, 8, 6, 0.2f), 1.0f));
}

void buildPine(PlantSpecies& s) {
    s.nearParts.push_back(part(FoliageKind::Bark, buildTaperedCylinder(kOrigin, 0.25f, 0.08f, 7.5f, 7), 0.04f));
    // The tiers overlap: the first runs from 1.6 to 4.4 and the second starts at 3.0. The top tier
    // ends at 7.7, just above the 7.5 trunk. The far cone spans 1.6 to 7.8 in one piece.
    const std::array<render::MeshData, 4> tiers{
        buildCone({0.0f, 1.6f, 0.0f}, 2.1f, 2.8f, 12), buildCone({0.0f, 3.0f, 0.0f}, 1.7f, 2.6f, 12),
        buildCone({0.0f, 4.4f, 0.0f}, 1.3f, 2.3f, 10), buildCone({0.0f, 5.7f, 0.0f}, 0.85f, 2.0f, 8)};
    s.nearParts.push_back(part(FoliageKind::PineNeedles, mergeParts(tiers), 0.8f));
    s.farParts.push_back(part(FoliageKind::Bark, buildTaperedCylinder(kOrigin, 0.25f, 0.08f, 7.5f, 4), 0.04f));
    s.farParts.push_back(part(FoliageKind::PineNeedles, buildCone({0.0f, 1.6f, 0.0f}, 2.1f, 6.2f, 6), 0.8f));
}

void buildPalm(PlantSpecies& s) {
    // The trunk's centre line is x = 1.2t squared, y = 7t, so it leans more towards the top and
    // reaches (1.2, 7, 0), the crown point, at t = 1.
    const auto curve = [](float t) { return glm::vec3(1.2f * t * t, 7.0f * t, 0.0f); };
    render::MeshData trunk;
    constexpr int kSegments = 7;
    // Each of the seven pieces is built upright with the chord's length and taper 0.28 to 0.16. It
    // is rotated from +y onto the chord, and only then translated to curve(t0), because the
    // translation is the left factor.
    for (int i = 0; i < kSegments; ++i) {
        const float t0 = float(i) / float(kSegments);
        const float t1 = float(i + 1) / float(kSegments);
        const glm::vec3 step = curve(t1) - curve(t0);
        const float length = glm::length(step);
        const render::MeshData piece =
            buildTaperedCylinder(kOrigin, 0.28f * (1.0f - t0) + 0.16f * t0, 0.28f * (1.0f - t1) + 0.16f * t1, length, 7);
        const glm::mat4 transform = glm::translate(glm::mat4(1.0f), curve(t0)) *
                                    glm::mat4_cast(rotationFromTo({0.0f, 1.0f, 0.0f}, step / length));
        render::appendTransformed(trunk, piece, transform);
    }
    s.nearParts.push_back(part(FoliageKind::Bark, std::move(trunk), 0.15f));

    render::MeshData fronds;
    const glm::vec3 crown(1.2f, 7.0f, 0.0f);
    // Nine fronds are spaced evenly round the crown. Each centre line goes 3.2 outwards and rises
    // as 0.6v - 1.8v squared: it peaks at v = 1/6 and ends 1.2 below the crown.
    for (int j = 0; j < 9; ++j) {
        const float a = kTwoPi * float(j) / 9.0f;
        const float ca = std::cos(a), sa = std::sin(a);
        const glm::vec3 side(-sa, 0.0f, ca);
        const auto mid = [&](float v) { return crown + glm::vec3(3.2f * v * ca, 0.6f * v - 1.8f * v * v, 3.2f * v * sa); };
        const auto halfWidth = [](float v) { return 0.45f * std::sin(kPi * v); };
        // Each quarter strip is two cards. halfWidth(0) is exactly 0, so in the first strip l0
        // equals r0 and the first card is dropped as collinear.
        for (int k = 1; k <= 4; ++k) {
            const float q0 = float(k - 1) / 4.0f, q1 = float(k) / 4.0f;
            const glm::vec3 l0 = mid(q0) - halfWidth(q0) * side, r0 = mid(q0) + halfWidth(q0) * side;
            const glm::vec3 l1 = mid(q1) - halfWidth(q1) * side, r1 = mid(q1) + halfWidth(q1) * side;
            leafCard(fronds, l0, r0, r1);
            leafCard(fronds, l0, r1, l1);
        }
    }
    s.nearParts.push_back(part(FoliageKind::PalmFronds, std::move(fronds), 1.0f));
}

void buildBush(PlantSpecies& s) {
    s.nearParts.push_back(part(FoliageKind::Broadleaf,
                               blobs({{{0.0f, 0.6f, 0.0f}, {0.9f, 0.75f, 0.9f}, 11, 10, 7},
                                      {{0.55f, 0.45f, 0.3f}, {0.6f, 0.5f, 0.6f}, 12, 8, 6},
                                      {{-0.5f, 0.5f, -0.35f}, {0.65f, 0.55f, 0.6f}, 13, 8, 6}},
                                     0.3f),
                               0.6f));
}

void buildFlowers(PlantSpecies& s) {
    render::MeshData stems, petals;
    // Fourteen flowers are scattered within plus or minus 0.6 of the origin. Each stem is 0.03
    // wide at the ground and 0.25 to 0.5 tall.
    for (uint32_t i = 0; i < 14; ++i) {
        const float x = (h(i, 1, 77) - 0.5f) * 1.2f;
        const float z = (h(i, 2, 77) - 0.5f) * 1.2f;
        const float y = 0.25f + 0.25f * h(i, 3, 77);
        leafCard(stems, {x - 0.015f, 0.0f, z}, {x + 0.015f, 0.0f, z}, {x, y, z});
        const glm::vec3 head(x, y, z);
        const glm::vec3 lifted(x, y + 0.0225f, z);
        for (int j = 0; j < 4; ++j) {
            // The hash value itself is the starting angle in radians.
            const float f = h(i, 4, 77) + float(j) * kPi / 2.0f;
            const glm::vec3 d(std::cos(f), 0.0f, std::sin(f));
            const glm::vec3 q(std::sin(f), 0.0f, -std::cos(f));
            // Each petal runs from the head to two corners 0.09 out and 0.04 to either side,
            // raised 0.0225, so the four petals tilt slightly upwards at right angles to each
            // other.
            leafCard(petals, head, lifted + 0.09f * d - 0.04f * q, lifted + 0.09f * d + 0.04f * q);
        }
    }
    s.nearParts.push_back(part(FoliageKind::Stems, std::move(stems), 0.4f));
    s.nearParts.push_back(part(FoliageKind::Petals, std::move(petals), 0.5f));
}

void buildRock(PlantSpecies& s) {
    render::MeshData rock = buildFoliageBlob({0.0f, 0.35f, 0.0f}, {1.1f, 0.7f, 0.9f}, 21, 10, 7, 0.35f);
    // Flatten the underside so the rock sits in the ground; the normals stay
    // those of the round form, which reads as a smoother stone.
    for (render::Vertex& v : rock.vertices) {
        // The blob spans roughly -0.35 to 1.05 in y before noise, so its lowest part is cut flat
        // at -0.2.
        v.position.y = std::max(v.position.y, -0.2f);
        // This planar mapping from diagonal projections replaces the blob's longitude uvs, so
        // there is no atan2 jump in the rock's texture.
        v.uv = {(v.position.y + v.position.x) * 0.6f, (v.position.y + v.position.z) * 0.6f};
    }
    s.nearParts.push_back(part(FoliageKind::Rock, std::move(rock), 0.0f));
}

void buildGrassClump(PlantSpecies& s) {
    render::MeshData clump;
    for (uint32_t i = 0; i < 14; ++i) {
        // Fourteen blades are spaced evenly, each turned by up to one more radian of hashed
        // jitter.
        const float a = h(i, 5, 31) + kTwoPi * float(i) / 14.0f;
        const float o = 0.06f + 0.1f * h(i, 7, 31);
        const glm::vec3 radial(std::cos(a), 0.0f, std::sin(a));
        const glm::vec3 tangent(-std::sin(a), 0.0f, std::cos(a));
        const float y = 0.25f + 0.3f * h(i, 6, 31);
        // The root edge is 0.044 wide at radius o (0.06 to 0.16). The tip is at 2.6 times o
        // outwards and 0.25 to 0.55 up, so the blades splay out.
        leafCard(clump, o * radial - 0.022f * tangent, o * radial + 0.022f * tangent,
                 2.6f * o * radial + glm::vec3(0.0f, y, 0.0f));
    }
    bendNormalsUp(clump, 0.25f);
    s.nearParts.push_back(part(FoliageKind::GrassBlades, std::move(clump), 1.0f));
}

} // namespace

PlantSpecies buildSpecies(uint8_t species) {
    // The parameters come first. An unknown number returns them untouched, without meshes or
    // bounds.
    PlantSpecies s = speciesParameters(species);
    switch (species) {
    case 0: buildOak(s); break;
    case 1: buildPine(s); break;
    case 2: buildPalm(s); break;
    case 3: buildBush(s); break;
    case 4: buildFlowers(s); break;
    case 5: buildRock(s); break;
    case 6: buildGrassClump(s); break;
    default: return s;
    }
    bool any = false;
    glm::vec3 lo(0.0f), hi(0.0f);
    for (const SpeciesPart& p : s.nearParts) {
        if (p.mesh.vertices.empty()) continue;
        const glm::vec3 pl = p.mesh.boundsMin(), ph = p.mesh.boundsMax();
        // The any flag seeds lo and hi from the first non-empty part, so the box need not include
        // the origin. If no near part has vertices, both stay at zero. Far parts are not counted.
        lo = any ? glm::min(lo, pl) : pl;
        hi = any ? glm::max(hi, ph) : ph;
        any = true;
    }
    s.boundsMin = lo;
    s.boundsMax = hi;
    return s;
}

// [SECTION] Grass tufts and tints

render::MeshData buildGrassTuftMesh(int32_t blades, int32_t segments, float radius, float halfWidth, uint32_t seed) {
    render::MeshData mesh;
    // Non-positive counts give an empty mesh.
    if (blades <= 0 || segments <= 0) return mesh;
    mesh.vertices.reserve(size_t(blades) * size_t(segments) * 8);
    for (int32_t b = 0; b < blades; ++b) {
        const uint32_t i = uint32_t(b);
        const float a = kTwoPi * h(i, 1, seed);
        // Taking the square root of the hash spreads roots evenly over the disc's area, rather
        // than crowding them at the centre.
        const float dist = radius * std::sqrt(h(i, 2, seed));
        const glm::vec3 root = glm::vec3(std::cos(a), 0.0f, std::sin(a)) * dist;
        // m is the blade height, 0.08 to 0.22. d is the direction across the blade's width.
        const float m = 0.08f + 0.14f * h(i, 3, seed);
        const float bAngle = kTwoPi * h(i, 4, seed);
        const glm::vec3 d(std::cos(bAngle), 0.0f, std::sin(bAngle));
        const float c = kTwoPi * h(i, 5, seed);
        // The lean is 0.25 to 0.65 of the height, pointing in its own hashed direction.
        const glm::vec3 lean = glm::vec3(std::cos(c), 0.0f, std::sin(c)) * m * (0.25f + 0.4f * h(i, 6, seed));
        // Height grows linearly with w, but the lean grows with w squared, so the blade bends
        // further out near its tip.
        const auto at = [&](float w) { return root + glm::vec3(lean.x * w * w, m * w, lean.z * w * w); };
        for (int32_t k = 0; k < segments; ++k) {
            const float w0 = float(k) / float(segments);
            const float w1 = float(k + 1) / float(segments);
            // The face normal is perpendicular to both the width direction and the segment's run.
            // The run always rises by m / segments, so it is never parallel to the horizontal d.
            const glm::vec3 f = glm::normalize(glm::cross(d, at(w1) - at(w0)));
            const glm::vec3 lo0 = at(w0) - (1.0f - w0) * halfWidth * d;
            const glm::vec3 lo1 = at(w0) + (1.0f - w0) * halfWidth * d;
            // Width shrinks as 1 - w and reaches zero at w = 1, so the last segment ends in a tip
            // triangle rather than a quad.
            if (k + 1 < segments) {
                const glm::vec3 hi1 = at(w1) + (1.0f - w1) * halfWidth * d;
                const glm::vec3 hi0 = at(w1) - (1.0f - w1) * halfWidth * d;
                const glm::vec2 t0(0.0f, w0), t1(1.0f, w0), t2(1.0f, w1), t3(0.0f, w1);
                render::addQuad(mesh, lo0, lo1, hi1, hi0, f, t0, t1, t2, t3);
                render::addQuad(mesh, lo0, lo1, hi1, hi0, -f, t0, t1, t2, t3);
            } else {
                const glm::vec3 tip = at(1.0f);
                render::addTriangle(mesh, lo0, lo1, tip, f, {0.0f, w0}, {1.0f, w0}, {0.5f, 1.0f});
                render::addTriangle(mesh, lo0, lo1, tip, -f, {0.0f, w0}, {1.0f, w0}, {0.5f, 1.0f});
            }
        }
    }
    bendNormalsUp(mesh, 0.3f);
    return mesh;
}

glm::vec3 plantTint(uint8_t species, uint32_t seed) {
    // One hash of the seed drives every channel, so the three channels of a tint move together.
    const float c = h(seed, 17, 5);
    if (species == 4) {
        static constexpr std::array<glm::vec3, 5> kFlowers{{{0.9f, 0.1f, 0.1f},
                                                             {0.95f, 0.8f, 0.1f},
                                                             {0.6f, 0.2f, 0.8f},
                                                             {0.95f, 0.95f, 0.95f},
                                                             {0.95f, 0.4f, 0.6f}}};
        // Scaling by 4.999 keeps index 4 reachable while c stays below 1. For example, c = 0.5
        // picks index 2.
        return kFlowers[std::min<size_t>(size_t(4.999f * c), 4)];
    }
    if (species == 5) return glm::vec3(0.85f + 0.3f * c);
    // With c = 0.5 this gives (0.975, 1.0, 0.8).
    return {0.8f + 0.35f * c, 0.95f + 0.1f * c, 0.75f + 0.1f * c};
}

} // namespace zlvr::vegetation
