/*
 * Builds the static geometry of flat rides from a few shape helpers (beams, cubes, cylinders,
 * cones, ellipsoids, ring fences) that append triangles to a MeshData. buildFlatRideMeshes turns a
 * type byte into a FlatRideMeshes set and hands it to one builder, which fills the parts base,
 * structure, movingPart, details, bulbs, seat and seatDetails. In the builders shown, seat and
 * seatDetails hold one car, horse or cup modelled at the origin, while the other parts are
 * modelled in the ride's own frame. Type bytes with no case leave every part empty.
 */
#include "coasters/render/FlatRideMeshes.h"

#include <cmath>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "coasters/render/RideMeshParts.h"
#include "engine/platform/SmallMath.h"
#include "engine/render/MeshPrimitives.h"

// Index
// [SECTION] Shape helpers
// [SECTION] Dispatcher
// [SECTION] Coches de choque
// [SECTION] Carrusel
// [SECTION] Tazas giratorias

namespace zlvr::coasters {

namespace {

// A box whose y axis is tilted in the y-z plane; z completes a right-handed set.
void tiltedBox(render::MeshData& mesh, glm::vec3 centre, glm::vec3 half, glm::vec3 up) {
    // x stays fixed and z = x × up, so up must be a unit vector in the y-z plane for the three
    // axes to be perpendicular. Every caller passes one; for up = +y, z is +z.
    const glm::vec3 x(1.0f, 0.0f, 0.0f);
    render::addBox(mesh, centre, x, up, glm::cross(x, up), half, 1.0f, kBevel);
}

// Angle 0 lies on +x and π/2 on +z.
glm::vec3 onCircle(float radius, float angle, float y) {
    return {radius * std::cos(angle), y, radius * std::sin(angle)};
}

} // namespace

// [SECTION] Shape helpers

void addBeam(render::MeshData& mesh, glm::vec3 a, glm::vec3 b, float halfThickness) {
    const glm::vec3 d = b - a;
    const float length = glm::length(d);
    // A beam shorter than 1e-4 has no usable direction and adds nothing.
    if (length < 1e-4f) return;
    const glm::vec3 dir = d / length;
    // The cross product with a reference nearly parallel to dir would be tiny, so near-vertical
    // beams (|dir.y| ≥ 0.9) switch to the x axis.
    const glm::vec3 reference = std::abs(dir.y) < 0.9f ? glm::vec3(0.0f, 1.0f, 0.0f) : glm::vec3(1.0f, 0.0f, 0.0f);
    const glm::vec3 s = glm::normalize(glm::cross(reference, dir));
    // s and dir are perpendicular unit vectors, so u is unit too and the box axes are
    // perpendicular.
    const glm::vec3 u = glm::cross(s, dir);
    render::addBox(mesh, (a + b) * 0.5f, s, dir, u, {halfThickness, 0.5f * length, halfThickness}, 1.0f, kBevel);
}

void addCube(render::MeshData& mesh, glm::vec3 centre, float half) { box(mesh, centre, glm::vec3(half)); }

void addCylinderAt(render::MeshData& mesh, glm::vec3 base, float radius, float height, uint32_t segments) {
    const glm::mat4 place = glm::scale(glm::translate(glm::mat4(1.0f), base), glm::vec3(radius, height, radius));
    render::appendTransformed(mesh, render::makeCylinder(1.0f, 1.0f, segments), place);
}

void addAxleCylinder(render::MeshData& mesh, glm::vec3 centre, float radius, float length, uint32_t segments) {
    glm::mat4 place = glm::translate(glm::mat4(1.0f), centre);
    // The transforms apply to the mesh from the bottom up: a half-unit shift down in y, the scale,
    // then a -π/2 turn about z that carries +y onto +x, so the axle lies along x.
    place = glm::rotate(place, -0.5f * kPi, glm::vec3(0.0f, 0.0f, 1.0f));
    place = glm::scale(place, glm::vec3(radius, length, radius));
    place = glm::translate(place, glm::vec3(0.0f, -0.5f, 0.0f));
    render::appendTransformed(mesh, render::makeCylinder(1.0f, 1.0f, segments), place);
}

void addEllipsoid(render::MeshData& mesh, glm::vec3 centre, glm::vec3 radii) {
    const glm::mat4 place = glm::scale(glm::translate(glm::mat4(1.0f), centre), radii);
    render::appendTransformed(mesh, render::makeSphere(1.0f, 16, 10), place);
}

// Side faces run from the bottom ring at baseCentre up by height. Each segment also gets a bottom
// cap triangle, but no top cap is added, so a frustum stays open at its upper rim. Zero segments
// adds nothing.
void addCone(render::MeshData& mesh, glm::vec3 baseCentre, float bottomRadius, float height, float topRadius,
             uint32_t segments) {
    if (segments == 0) return;
    const float n = static_cast<float>(segments);
    const glm::vec2 zero(0.0f);
    for (uint32_t i = 0; i < segments; ++i) {
        const float t0 = 2.0f * kPi * static_cast<float>(i) / n;
        const float t1 = 2.0f * kPi * static_cast<float>(i + 1) / n;
        const glm::vec3 b0 = baseCentre + glm::vec3(bottomRadius * std::cos(t0), 0.0f, bottomRadius * std::sin(t0));
        const glm::vec3 b1 = baseCentre + glm::vec3(bottomRadius * std::cos(t1), 0.0f, bottomRadius * std::sin(t1));
        // The outward side normal for the segment's middle angle. Its y part, bottom minus top
        // radius, tilts it up on a narrowing cone and down on a widening one, such as the teapot's
        // 1.3 to 1.5. With equal radii it is horizontal.
        const glm::vec3 slant = glm::normalize(glm::vec3(height * (std::cos(t0) + std::cos(t1)),
                                                         bottomRadius - topRadius,
                                                         height * (std::sin(t0) + std::sin(t1))));
        // A non-positive top radius closes the side into one triangle per segment, meeting at the
        // apex height above the centre.
        if (topRadius <= 0.0f) {
            render::addTriangle(mesh, b0, b1, baseCentre + glm::vec3(0.0f, height, 0.0f), slant, {0.0f, 0.0f},
                                {1.0f, 0.0f}, {0.5f, 1.0f});
        } else {
            const glm::vec3 top0 =
                baseCentre + glm::vec3(topRadius * std::cos(t0), height, topRadius * std::sin(t0));
            const glm::vec3 top1 =
                baseCentre + glm::vec3(topRadius * std::cos(t1), height, topRadius * std::sin(t1));
            // Degenerate faces fall back to the slant, which is already unit.
            render::addQuad(mesh, b0, b1, top1, top0, slant, {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f},
                            {0.0f, 1.0f});
        }
        render::addTriangle(mesh, b0, b1, baseCentre, {0.0f, -1.0f, 0.0f}, zero, zero, zero);
    }
}

// Each kept division adds a post from y0 to y1 and a rail at y1 to the next division. Divisions
// within gap radians of π/2, the +z side, are skipped, which leaves an opening. With 40 divisions
// and gap 0.3, k = 9, 10 and 11 are dropped, so the rails break between k = 9 and k = 12, about
// 3.8 m of arc at radius 8.15.
void addRingFence(render::MeshData& mesh, float radius, uint32_t divisions, float gap, float y0, float y1) {
    const float n = static_cast<float>(divisions);
    for (uint32_t k = 0; k < divisions; ++k) {
        const float theta = 2.0f * kPi * static_cast<float>(k) / n;
        if (std::abs(theta - 0.5f * kPi) < gap) continue;
        const float next = 2.0f * kPi * static_cast<float>(k + 1) / n;
        addBeam(mesh, onCircle(radius, theta, y0), onCircle(radius, theta, y1), 0.05f);
        addBeam(mesh, onCircle(radius, theta, y1), onCircle(radius, next, y1), 0.05f);
    }
}

// [SECTION] Dispatcher

FlatRideMeshes buildFlatRideMeshes(uint8_t type) {
    FlatRideMeshes out;
    switch (type) {
    case 0: buildCarouselMeshes(out); break;
    case 1: buildFerrisWheelMeshes(out); break;
    case 2: buildPirateShipMeshes(out); break;
    case 3: buildTeacupsMeshes(out); break;
    case 4: buildSwingRideMeshes(out); break;
    case 5: buildDropTowerMeshes(out); break;
    case 6: buildBumperCarsMeshes(out); break;
    // Types with no builder return all parts empty.
    default: break;
    }
    return out;
}

// [SECTION] Coches de choque

void buildBumperCarsMeshes(FlatRideMeshes& out) {
    box(out.base, {0.0f, -0.5f, 0.0f}, {7.7f, 0.7f, 6.2f});
    box(out.movingPart, {0.0f, 0.36f, 0.0f}, {6.5f, 0.06f, 5.0f});
    // Seven strips, 10/7 ≈ 1.43 m apart, spanning z = ±4.29.
    for (int i = -3; i <= 3; ++i)
        box(out.details, {0.0f, 0.43f, 10.0f * static_cast<float>(i) / 7.0f}, {6.2f, 0.01f, 0.06f});

    // Barrier round the floor with a 3.2 m entrance on the +z side.
    const float y = 0.3f;
    addBeam(out.structure, {-6.5f, y, 5.0f}, {-1.6f, y, 5.0f}, 0.375f);
    addBeam(out.structure, {1.6f, y, 5.0f}, {6.5f, y, 5.0f}, 0.375f);
    addBeam(out.structure, {6.5f, y, -5.0f}, {6.5f, y, 5.0f}, 0.375f);
    addBeam(out.structure, {-6.5f, y, -5.0f}, {6.5f, y, -5.0f}, 0.375f);
    addBeam(out.structure, {-6.5f, y, -5.0f}, {-6.5f, y, 5.0f}, 0.375f);
    for (float x : {-6.5f, 6.5f})
        for (float z : {-5.0f, 0.0f, 5.0f}) addCylinderAt(out.structure, {x, 0.3f, z}, 0.2f, 4.6f, 12);
    box(out.base, {0.0f, 4.775f, 0.0f}, {7.5f, 0.175f, 6.0f});
    for (int i = 0; i < 12; ++i) {
        // Twelve bulbs per long side, 13/11 ≈ 1.18 m apart, from x = -6.5 to 6.5.
        const float x = -6.5f + 13.0f * static_cast<float>(i) / 11.0f;
        addCube(out.bulbs, {x, 4.5f, -5.9f}, 0.12f);
        addCube(out.bulbs, {x, 4.5f, 5.9f}, 0.12f);
    }

    // The car, front towards -z.
    addCone(out.seatDetails, {0.0f, 0.0f, 0.0f}, 1.05f, 0.34f, 1.05f, 20);
    addCone(out.seat, {0.0f, 0.3f, 0.0f}, 0.78f, 0.45f, 0.62f, 20);
    box(out.seat, {0.0f, 0.98f, 0.23f}, {0.34f, 0.26f, 0.13f});
    box(out.seatDetails, {0.0f, 0.71f, -0.26f}, {0.30f, 0.05f, 0.16f});
    addCylinderAt(out.seatDetails, {0.0f, 0.74f, -0.26f}, 0.2f, 0.06f, 14);
    addCylinderAt(out.seatDetails, {0.0f, 1.24f, 0.24f}, 0.06f, 2.9f, 8);
    // The contact shoe tops the pole of every car. As a bulb it would be drawn
    // once, in the ride frame, hanging loose under the middle of the roof.
    addCube(out.seatDetails, {0.0f, 4.15f, 0.24f}, 0.12f);
}

// [SECTION] Carrusel

void buildCarouselMeshes(FlatRideMeshes& out) {
    addCylinderAt(out.base, {0.0f, -1.5f, 0.0f}, 7.6f, 1.65f, 40);
    addCylinderAt(out.base, {0.0f, 0.15f, 0.0f}, 7.1f, 0.3f, 40);
    addCylinderAt(out.movingPart, {0.0f, 0.4f, 0.0f}, 6.6f, 0.2f, 40);
    addCylinderAt(out.details, {0.0f, 0.6f, 0.0f}, 1.0f, 5.0f, 20);
    addCylinderAt(out.movingPart, {0.0f, 1.2f, 0.0f}, 1.05f, 3.6f, 20);
    // The canopy cone peaks at y 7.8, just below the ball centred at 7.95.
    addCone(out.movingPart, {0.0f, 5.6f, 0.0f}, 7.4f, 2.2f, 0.0f, 32);
    addCylinderAt(out.details, {0.0f, 5.45f, 0.0f}, 7.45f, 0.18f, 40);
    addEllipsoid(out.details, {0.0f, 7.95f, 0.0f}, glm::vec3(0.3f));
    addCylinderAt(out.details, {0.0f, 8.1f, 0.0f}, 0.05f, 0.9f, 6);

    // Scalloped valance, seen from both sides, with the canopy bulbs.
    for (int d = 0; d < 32; ++d) {
        const float t0 = 2.0f * kPi * static_cast<float>(d) / 32.0f;
        const float t1 = 2.0f * kPi * static_cast<float>(d + 1) / 32.0f;
        const glm::vec2 p0(7.4f * std::cos(t0), 7.4f * std::sin(t0));
        const glm::vec2 p1(7.4f * std::cos(t1), 7.4f * std::sin(t1));
        // Outward normal through the middle of the panel's chord.
        const glm::vec2 out2 = glm::normalize(p0 + p1);
        const glm::vec3 n(out2.x, 0.0f, out2.y);
        const bool even = d % 2 == 0;
        const float bottom = even ? 4.70f : 4.90f;
        render::MeshData& panel = even ? out.movingPart : out.details;
        const glm::vec3 a(p0.x, 5.45f, p0.y), b(p1.x, 5.45f, p1.y), c(p1.x, bottom, p1.y), e(p0.x, bottom, p0.y);
        // One quad with each hint, so the panel shows from outside and from under the canopy.
        for (const glm::vec3& hint : {n, -n})
            render::addQuad(panel, a, b, c, e, hint, {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f});
        addCube(out.bulbs, onCircle(7.4f * 1.005f, t0, 5.35f), 0.09f);
        // The inner ring, at 0.72 × 7.4 ≈ 5.33 and y 6.236, sits just outside the roof cone, whose
        // radius at that height is about 5.26.
        addCube(out.bulbs, onCircle(7.4f * 0.72f, t0, 6.236f), 0.08f);
    }

    for (uint32_t i = 0; i < 16; ++i) {
        // i >> 1 picks one of 8 angles 45° apart. Odd i adds π/8 and stands at radius 3.6, even i
        // at 5.2; i = 3 gives 3π/8 at 3.6.
        const float a = static_cast<float>(i >> 1) * 2.0f * kPi / 8.0f + ((i & 1) ? kPi / 8.0f : 0.0f);
        const float r = (i & 1) ? 3.6f : 5.2f;
        addCylinderAt(out.details, {r * std::cos(a), 0.6f, r * std::sin(a)}, 0.045f, 5.0f, 8);
    }

    // The horse, head towards -z.
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    // The horse's body is level. Neck and head lean towards -z through normalised up vectors, and
    // the front and back leg pairs splay in opposite directions.
    tiltedBox(out.seat, {0.0f, -0.125f, -0.025f}, {0.17f, 0.175f, 0.525f}, up);
    tiltedBox(out.seat, {0.0f, 0.20f, -0.72f}, {0.11f, 0.32f, 0.14f}, glm::normalize(glm::vec3(0.0f, 1.0f, -0.6f)));
    tiltedBox(out.seat, {0.0f, 0.50f, -0.95f}, {0.10f, 0.26f, 0.12f}, glm::normalize(glm::vec3(0.0f, 0.4f, -1.0f)));
    for (float x : {-0.1f, 0.1f}) {
        tiltedBox(out.seat, {x, -0.52f, -0.50f}, {0.05f, 0.30f, 0.05f}, glm::normalize(glm::vec3(0.0f, 1.0f, 0.5f)));
        tiltedBox(out.seat, {x, -0.55f, 0.42f}, {0.05f, 0.30f, 0.05f},
                  glm::normalize(glm::vec3(0.0f, 1.0f, -0.35f)));
    }
    // Details on the same horse frame, drawn with the seat-detail material.
    tiltedBox(out.seatDetails, {0.0f, 0.085f, 0.01f}, {0.19f, 0.035f, 0.21f}, up);
    tiltedBox(out.seatDetails, {0.0f, 0.41f, -0.65f}, {0.04f, 0.21f, 0.10f}, up);
    tiltedBox(out.seatDetails, {0.0f, -0.15f, 0.62f}, {0.04f, 0.28f, 0.06f},
              glm::normalize(glm::vec3(0.0f, -1.0f, 0.4f)));
}

// [SECTION] Tazas giratorias

void buildTeacupsMeshes(FlatRideMeshes& out) {
    addCylinderAt(out.base, {0.0f, -1.5f, 0.0f}, 8.4f, 1.8f, 40);
    // Fence at 8.15 with the opening towards +z worked through at addRingFence.
    addRingFence(out.structure, 8.15f, 40, 0.3f, 0.3f, 1.2f);
    addCylinderAt(out.movingPart, {0.0f, 0.3f, 0.0f}, 7.2f, 0.12f, 40);

    // Six pie slices painted flat on the turntable.
    const glm::vec2 zero(0.0f);
    // Even j paints every other twelfth of the circle, six slices, each fanned into four triangles
    // for a rounder edge. They lie at y 0.43, just above the turntable top at 0.42.
    for (int j = 0; j < 12; j += 2) {
        const float a = 2.0f * kPi * static_cast<float>(j) / 12.0f;
        const float b = 2.0f * kPi * static_cast<float>(j + 1) / 12.0f;
        for (int k = 0; k < 4; ++k) {
            const float p0 = a + (b - a) * static_cast<float>(k) / 4.0f;
            const float p1 = a + (b - a) * static_cast<float>(k + 1) / 4.0f;
            render::addTriangle(out.details, {0.0f, 0.43f, 0.0f}, onCircle(7.1f, p0, 0.43f),
                                onCircle(7.1f, p1, 0.43f), {0.0f, 1.0f, 0.0f}, zero, zero, zero);
        }
    }
    for (int j = 0; j < 36; ++j)
        addCube(out.bulbs, onCircle(7.15f, 2.0f * kPi * static_cast<float>(j) / 36.0f, 0.45f), 0.07f);

    // The teapot in the middle.
    addCone(out.movingPart, {0.0f, 0.42f, 0.0f}, 1.3f, 1.6f, 1.5f, 24);
    addEllipsoid(out.movingPart, {0.0f, 2.0f, 0.0f}, {1.5f, 0.6f, 1.5f});
    addEllipsoid(out.details, {0.0f, 2.55f, 0.0f}, glm::vec3(0.35f));
    // The spout is a single thick beam on +x; the handle is two thin beams on -x.
    addBeam(out.details, {1.3f, 1.2f, 0.0f}, {2.3f, 2.4f, 0.0f}, 0.18f);
    addBeam(out.details, {-1.4f, 1.9f, 0.0f}, {-2.0f, 1.5f, 0.0f}, 0.1f);
    addBeam(out.details, {-2.0f, 1.5f, 0.0f}, {-1.4f, 0.9f, 0.0f}, 0.1f);

    // The cup, standing on its foot.
    addCylinderAt(out.seatDetails, {0.0f, 0.0f, 0.0f}, 1.4f, 0.08f, 24);
    // Two stacked frusta widen from 0.75 through 1.0 to 1.2 between y 0.08 and 1.08.
    addCone(out.seat, {0.0f, 0.08f, 0.0f}, 0.75f, 0.35f, 1.0f, 24);
    addCone(out.seat, {0.0f, 0.43f, 0.0f}, 1.0f, 0.65f, 1.2f, 24);
    addCylinderAt(out.seatDetails, {0.0f, 1.0f, 0.0f}, 1.08f, 0.02f, 24);
    // The rim ring's 24 beams lie at radius 1.2 and y 1.08, exactly the top edge of the upper
    // frustum.
    for (int j = 0; j < 24; ++j)
        addBeam(out.seat, onCircle(1.2f, 2.0f * kPi * static_cast<float>(j) / 24.0f, 1.08f),
                onCircle(1.2f, 2.0f * kPi * static_cast<float>(j + 1) / 24.0f, 1.08f), 0.06f);
    // A thicker ring of 16 beams sits inside the rim at radius 0.9, 0.2 m higher.
    for (int j = 0; j < 16; ++j)
        addBeam(out.seatDetails, onCircle(0.9f, 2.0f * kPi * static_cast<float>(j) / 16.0f, 1.28f),
                onCircle(0.9f, 2.0f * kPi * static_cast<float>(j + 1) / 16.0f, 1.28f), 0.16f);
    // Two beams forming the cup's handle on its -x side.
    addBeam(out.seat, {-1.15f, 0.95f, 0.0f}, {-1.55f, 0.85f, 0.0f}, 0.07f);
    addBeam(out.seat, {-1.55f, 0.85f, 0.0f}, {-1.3f, 0.5f, 0.0f}, 0.07f);
    // A central column from the floor disc at y 1.0, capped by a disc at 1.45.
    addCylinderAt(out.seatDetails, {0.0f, 1.0f, 0.0f}, 0.12f, 0.45f, 8);
    addCylinderAt(out.seatDetails, {0.0f, 1.45f, 0.0f}, 0.38f, 0.06f, 16);
}

} // namespace zlvr::coasters
