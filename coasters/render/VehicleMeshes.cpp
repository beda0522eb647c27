/*
 * Builds the fixed meshes of ride vehicles: a coaster car, a boat, a splash crown and a swimmer
 * with a float ring. The four builders take no input and return fresh meshes split by material, so
 * repeated calls give the same geometry. The car is lofted through rounded-rectangle rings from
 * carBodyProfile at different insets and heights. The boat is swept from sections given by
 * hullPoint along u (length) and theta (round the section), with hullProfile setting the width.
 * Seats repeat at the seat anchor lists, with seat backs on the +z side.
 */
#include "coasters/render/VehicleMeshes.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "coasters/render/RideMeshParts.h"
#include "engine/platform/SmallMath.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/ShapedMeshes.h"

// Index
// [SECTION] Shared helpers
// [SECTION] Car
// [SECTION] Boat
// [SECTION] Splash
// [SECTION] Swimmer

namespace zlvr::coasters {

// [SECTION] Shared helpers

namespace {

} // namespace

// [SECTION] Car

std::vector<glm::vec3> carBodyProfile(float inset, float y, bool shaped) {
    // Profile point p becomes (p.x, height, p.y), so the profile's second axis runs along the
    // car's length.
    const std::vector<glm::vec2> profile =
        render::roundedRectProfile(0.64f - inset, 1.06f - inset, 0.34f - inset, 6);
    std::vector<glm::vec3> ring;
    ring.reserve(profile.size());
    for (const glm::vec2& p : profile) {
        float height = y;
        // e goes from 0 at p.y = −0.2 to 1 at p.y = 0.3, so the shaped edge stands 0.34 above y
        // towards −z and 0.10 above it towards +z.
        if (shaped) {
            const float e = smoothstep01(2.0f * (p.y + 0.2f));
            height = y + 0.34f * (1.0f - e) + 0.10f * e;
        }
        ring.push_back({p.x, height, p.y});
    }
    return ring;
}

CarMeshes buildCarMeshes() {
    CarMeshes car;

    // Body shell: up the outer wall, over the rim and down into the tub.
    struct BodyRing {
        float inset, y;
        bool shaped;
    };
    // The rings run from the underside (inset 0.24, y −0.66) out to full width at y −0.20, then
    // over the shaped rim, which peaks at inset 0.05, y 0. They then go inside at inset 0.12 down
    // to the tub floor at y −0.42, which the second cap closes.
    constexpr BodyRing kBody[13] = {
        {0.24f, -0.66f, false}, {0.20f, -0.63f, false}, {0.19f, -0.50f, false},
        {0.18f, -0.34f, false}, {0.06f, -0.26f, false}, {0.0f, -0.20f, false},
        {0.0f, -0.07f, true},   {0.015f, -0.025f, true}, {0.05f, 0.0f, true},
        {0.09f, -0.012f, true}, {0.115f, -0.05f, true}, {0.12f, -0.10f, true},
        {0.12f, -0.42f, false}};
    std::vector<render::Ring> rings;
    for (const BodyRing& r : kBody) rings.push_back(carBodyProfile(r.inset, r.y, r.shaped));
    render::addLoft(car.body, rings, 3);
    render::addPolygonCap(car.body, rings.front(), {0.0f, -1.0f, 0.0f});
    render::addPolygonCap(car.body, rings.back(), {0.0f, 1.0f, 0.0f});

    // Side stripe standing just proud of the wall.
    rings.clear();
    // Negative insets push the stripe 0.004 to 0.012 m outside the wall, between y −0.24 and
    // −0.10.
    for (glm::vec2 r : {glm::vec2(-0.004f, -0.24f), glm::vec2(-0.012f, -0.225f),
                        glm::vec2(-0.012f, -0.115f), glm::vec2(-0.004f, -0.10f)})
        rings.push_back(carBodyProfile(r.x, r.y, false));
    render::addLoft(car.trims, rings, 1);

    // Rolled rim: a closed tube around the top edge.
    rings.clear();
    const float pi = glm::pi<float>();
    // Nine rings trace an ellipse in (inset, y) with half axes 0.065 and 0.05, centred on inset
    // 0.06 and y 0.005. k = 8 repeats k = 0, which closes the tube.
    for (int k = 0; k <= 8; ++k) {
        const float a = 2.0f * pi * static_cast<float>(k) / 8.0f;
        rings.push_back(carBodyProfile(0.06f - 0.065f * std::cos(a), 0.005f + 0.05f * std::sin(a), true));
    }
    render::addLoft(car.trims, rings, 0);

    // Each seat gets a cushion, a backrest on the +z side and a headrest, then a lap bar 0.35 m
    // towards −z on two posts.
    for (const glm::vec3& s : carSeatAnchors) {
        render::addRoundedBox(car.seats, {s.x - 0.21f, s.y - 0.20f, s.z - 0.24f},
                              {s.x + 0.21f, s.y, s.z + 0.20f}, 0.07f);
        render::addRoundedBox(car.seats, {s.x - 0.21f, s.y - 0.05f, s.z + 0.15f},
                              {s.x + 0.21f, s.y + 0.55f, s.z + 0.30f}, 0.07f);
        render::addRoundedBox(car.seats, {s.x - 0.13f, s.y + 0.55f, s.z + 0.17f},
                              {s.x + 0.13f, s.y + 0.82f, s.z + 0.30f}, 0.06f);
        render::addRoundedBox(car.metal, {s.x - 0.19f, s.y + 0.30f, s.z - 0.35f},
                              {s.x + 0.19f, s.y + 0.36f, s.z - 0.29f}, 0.03f);
        for (float px : {s.x - 0.17f, s.x + 0.17f})
            render::addRoundedBox(car.metal, {px - 0.025f, s.y + 0.06f, s.z - 0.345f},
                                  {px + 0.025f, s.y + 0.34f, s.z - 0.295f}, 0.02f);
    }
    render::addRoundedBox(car.seats, {-0.035f, -0.40f, -0.70f}, {0.035f, 0.10f, 0.85f}, 0.03f);

    // Bogies: running wheels above and below the rail, guide wheels beside it.
    const render::MeshData runningWheel = render::makeCylinder(0.11f, 0.09f, 12);
    const render::MeshData guideWheel = render::makeCylinder(0.055f, 0.08f, 10);
    const glm::mat4 identity(1.0f);
    // Moves the wheel by −0.045 along y, half its second makeCylinder argument, then turns its y
    // axis onto +x.
    const glm::mat4 axleAlongX = glm::rotate(identity, -0.5f * pi, kZ) *
                                 glm::translate(identity, glm::vec3(0.0f, -0.045f, 0.0f));
    // Builds two bogies at z = ±0.72. Running wheels sit at y −0.265 and −0.635, 0.185 either side
    // of y −0.45 (kRailDrop in the track). That offset is 0.11 + 0.075, the wheel's first argument
    // plus the rail tube radius. Guide wheels at x 0.42 are 0.13 = 0.055 + 0.075 inside the rail
    // at x 0.55.
    for (float za : {-0.72f, 0.72f}) {
        box(car.metal, {0.0f, -0.56f, za}, {0.42f, 0.06f, 0.20f});
        for (float s : {-1.0f, 1.0f}) {
            box(car.metal, {0.475f * s, -0.54f, za}, {0.075f, 0.04f, 0.07f});
            box(car.metal, {0.55f * s, -0.46f, za}, {0.05f, 0.16f, 0.07f});
            for (float dz : {-0.15f, 0.15f}) {
                for (float y : {-0.265f, -0.635f})
                    render::appendTransformed(
                        car.metal, runningWheel,
                        glm::translate(identity, glm::vec3(0.55f * s, y, za + dz)) * axleAlongX);
                render::appendTransformed(car.metal, guideWheel,
                                          glm::translate(identity, glm::vec3(0.42f * s, -0.49f, za + dz)));
            }
        }
    }

    // Nose: vertical rounded rings tapering forward, closed at the tip.
    rings.clear();
    // t runs from 0 to 1 over eight rings from z −0.80 to −1.75, and f = sqrt(1 − t²) shrinks the
    // section along a quarter ellipse. At t = 0 the ring spans y −0.60 to 0.30. At t = 1, f = 0
    // leaves w = 0.04 and y from −0.37 to −0.27 (h = 0.05), which the cap closes.
    for (int k = 0; k <= 7; ++k) {
        const float t = static_cast<float>(k) / 7.0f;
        const float f = std::sqrt(std::max(0.0f, 1.0f - t * t));
        const float z = -0.80f - 0.95f * t;
        const float w = 0.58f * f + 0.04f;
        const float yt = 0.30f * f - 0.27f * (1.0f - f);
        const float yb = -0.60f * f - 0.37f * (1.0f - f);
        const float h = std::max(0.02f, (yt - yb) * 0.5f);
        const float yc = (yt + yb) * 0.5f;
        render::Ring ring;
        for (const glm::vec2& p : render::roundedRectProfile(w, h, 0.85f * std::min(w, h), 6))
            ring.push_back({p.x, yc + p.y, z});
        rings.push_back(std::move(ring));
    }
    render::addLoft(car.nose, rings, 1);
    render::addPolygonCap(car.nose, rings.back(), {0.0f, 0.0f, -1.0f});

    render::addRoundedBox(car.trims, {-0.30f, -0.50f, -1.66f}, {0.30f, -0.40f, -1.50f}, 0.04f);
    return car;
}

// [SECTION] Boat

float hullProfile(float u) {
    // Gives 1 amidships, falling to 0.08 at |u| = 1. The sixth power keeps the width near full for
    // most of the length: u = 0.5 gives about 0.993.
    const float a = std::abs(u);
    return 0.92f * std::sqrt(std::max(0.0f, 1.0f - a * a * a * a * a * a)) + 0.08f;
}

namespace {

constexpr int kHullBands = 22;
constexpr int kHullSteps = 12;

// Maps band 0..22 to u −1..1, while hullTheta maps step 0..12 to −π/2..π/2. At ±π/2, cos = 0, so
// the point is on the gunwale at y = sheer. At 0 it is on the keel at sheer − depth.
float hullU(int i) { return 2.0f * static_cast<float>(i) / static_cast<float>(kHullBands) - 1.0f; }
float hullTheta(int j) {
    return -0.5f * glm::pi<float>() + glm::pi<float>() * static_cast<float>(j) / static_cast<float>(kHullSteps);
}
float sheer(float u) {
    const float a = std::abs(u);
    return 0.26f * a * a * a - 0.15f;
}
// A point of a hull section of the given half-width factor and depth.
glm::vec3 hullPoint(float u, float theta, float halfWidth, float depth) {
    return {halfWidth * hullProfile(u) * std::sin(theta), sheer(u) - depth * std::cos(theta), 1.85f * u};
}
// Takes the normal of an elliptic section with half axes 0.62·hullProfile(u) and 0.8, ignoring the
// slope along z.
glm::vec3 hullNormal(float u, float theta) {
    return glm::normalize(glm::vec3(std::sin(theta) / std::max(0.001f, 0.62f * hullProfile(u)),
                                    -std::cos(theta) / 0.8f, 0.0f));
}

} // namespace

BoatMeshes buildBoatMeshes() {
    BoatMeshes boat;
    const glm::vec2 t00(0.0f, 0.0f), t10(1.0f, 0.0f), t11(1.0f, 1.0f), t01(0.0f, 1.0f);

    // Outer and inner hull skins. Going forward along z and then round towards
    // +x winds a quad against the outward normals, so each quad is walked the
    // other way round: round first, then forward. The inner skin faces into
    // the boat and winds the opposite way.
    for (int i = 0; i < kHullBands; ++i) {
        const float u0 = hullU(i), u1 = hullU(i + 1);
        for (int j = 0; j < kHullSteps; ++j) {
            const float a0 = hullTheta(j), a1 = hullTheta(j + 1);
            const glm::vec3 n00 = hullNormal(u0, a0), n10 = hullNormal(u1, a0);
            const glm::vec3 n11 = hullNormal(u1, a1), n01 = hullNormal(u0, a1);
            // The inner skin uses factors 0.53 and 0.71, leaving a wall 0.09·hullProfile thick at
            // the sides and 0.09 at the keel. Its normals are the outer ones negated.
            render::addSmoothQuad(boat.hull, hullPoint(u0, a0, 0.62f, 0.80f), hullPoint(u0, a1, 0.62f, 0.80f),
                                  hullPoint(u1, a1, 0.62f, 0.80f), hullPoint(u1, a0, 0.62f, 0.80f), n00, n01,
                                  n11, n10, t00, t01, t11, t10);
            render::addSmoothQuad(boat.wood, hullPoint(u0, a1, 0.53f, 0.71f), hullPoint(u0, a0, 0.53f, 0.71f),
                                  hullPoint(u1, a0, 0.53f, 0.71f), hullPoint(u1, a1, 0.53f, 0.71f), -n01,
                                  -n00, -n10, -n11, t00, t01, t11, t10);
        }
    }

    // Gunwale: the flat top joining the outer and the inner skin.
    for (int i = 0; i < kHullBands; ++i) {
        const float u0 = hullU(i), u1 = hullU(i + 1);
        for (float side : {-1.0f, 1.0f}) {
            const float a = side * 0.5f * glm::pi<float>();
            // At theta ±π/2 both skins are at y = sheer(u), so this strip spans x between them,
            // with its normal taken as straight up.
            render::addQuad(boat.wood, hullPoint(u0, a, 0.62f, 0.80f), hullPoint(u0, a, 0.53f, 0.71f),
                            hullPoint(u1, a, 0.53f, 0.71f), hullPoint(u1, a, 0.62f, 0.80f), kY, t00, t10,
                            t11, t01);
        }
    }

    // End walls between the two skins at bow and stern.
    for (float u : {-1.0f, 1.0f}) {
        for (int j = 0; j < kHullSteps; ++j) {
            const float a0 = hullTheta(j), a1 = hullTheta(j + 1);
            // At |u| = 1 the width factor is 0.08, so these walls are narrow. The normal (0, 0, u)
            // points out of each end.
            render::addQuad(boat.hull, hullPoint(u, a0, 0.62f, 0.80f), hullPoint(u, a1, 0.62f, 0.80f),
                            hullPoint(u, a1, 0.53f, 0.71f), hullPoint(u, a0, 0.53f, 0.71f), {0.0f, 0.0f, u},
                            t00, t10, t11, t01);
        }
    }

    for (int k = 0; k < 9; ++k) {
        // Nine slats cover z −1.34 to 1.34, each about 0.298 long less a 0.025 gap. The width
        // follows the hull at the slat's centre, using u = z / 1.85. For k = 0 the centre is about
        // z −1.20, so u ≈ −0.65 and the half width ≈ 0.48.
        const float z0 = -1.34f + 2.68f * static_cast<float>(k) / 9.0f;
        const float z1 = z0 + 2.68f / 9.0f - 0.025f;
        const float w = 0.5f * hullProfile((z0 + z1) * 0.5f / 1.85f);
        boxMinMax(boat.wood, {-w, -0.58f, z0}, {w, -0.525f, z1});
    }
    for (float x : {-0.30f, 0.30f}) box(boat.wood, {x, -0.615f, 0.0f}, {0.04f, 0.035f, 1.30f});

    // Straps hugging the outer hull, lifted off it so they do not flicker.
    for (float u : {-0.5f, 0.5f}) {
        const float z = 1.85f * u;
        const glm::vec3 centre(0.0f, sheer(u), z);
        for (int m = 0; m < kHullSteps; ++m) {
            const glm::vec3 pa = hullPoint(u, hullTheta(m), 0.62f, 0.80f);
            const glm::vec3 pb = hullPoint(u, hullTheta(m + 1), 0.62f, 0.80f);
            const glm::vec3 out = glm::normalize(pa - centre);
            const glm::vec3 lift = 0.025f * out;
            glm::vec3 c[4] = {pa + lift + glm::vec3(0, 0, -0.045f), pb + lift + glm::vec3(0, 0, -0.045f),
                              pb + lift + glm::vec3(0, 0, 0.045f), pa + lift + glm::vec3(0, 0, 0.045f)};
            glm::vec2 t[4] = {t00, t10, t11, t01};
            const glm::vec3 face = glm::cross(c[1] - c[0], c[3] - c[0]);
            const float len = glm::length(face);
            glm::vec3 n = len < 1e-8f ? out : face / len;
            // The face normal is checked against the outward direction, and the winding is flipped
            // if it points inward. A degenerate face falls back to out.
            if (glm::dot(n, out) < 0.0f) {
                std::swap(c[1], c[3]);
                std::swap(t[1], t[3]);
                n = -n;
            }
            const uint32_t base = static_cast<uint32_t>(boat.fittings.vertices.size());
            for (int q = 0; q < 4; ++q) boat.fittings.vertices.push_back({c[q], n, t[q]});
            boat.fittings.indices.insert(boat.fittings.indices.end(),
                                         {base, base + 1, base + 2, base, base + 2, base + 3});
        }
    }

    // Each seat gets a wooden base, a cushion, a backrest with its cushion on the +z side, and a
    // grab bar 0.34 m towards −z on two posts.
    for (const glm::vec3& s : boatSeatAnchors) {
        boxMinMax(boat.wood, {s.x - 0.22f, s.y - 0.16f, s.z - 0.22f}, {s.x + 0.22f, s.y - 0.04f, s.z + 0.22f});
        boxMinMax(boat.seats, {s.x - 0.20f, s.y - 0.04f, s.z - 0.20f}, {s.x + 0.20f, s.y + 0.03f, s.z + 0.20f});
        boxMinMax(boat.wood, {s.x - 0.22f, s.y - 0.04f, s.z + 0.20f}, {s.x + 0.22f, s.y + 0.38f, s.z + 0.28f});
        boxMinMax(boat.seats, {s.x - 0.19f, s.y + 0.03f, s.z + 0.17f}, {s.x + 0.19f, s.y + 0.34f, s.z + 0.21f});
        const float zb = s.z - 0.34f;
        boxMinMax(boat.fittings, {s.x - 0.24f, s.y + 0.26f, zb - 0.035f}, {s.x + 0.24f, s.y + 0.32f, zb + 0.035f});
        for (float px : {s.x - 0.24f, s.x + 0.24f})
            boxMinMax(boat.fittings, {px - 0.035f, s.y - 0.04f, zb - 0.035f},
                      {px + 0.035f, s.y + 0.32f, zb + 0.035f});
    }
    return boat;
}

// [SECTION] Splash

render::MeshData buildSplashMesh() {
    render::MeshData mesh;
    const float pi = glm::pi<float>();
    // Builds eleven rings of 21 vertices, with j = 20 repeating j = 0 at u = 1. The radius grows
    // from 0.35 to 1.0 as sqrt(a). The height follows sin(0.85πa), peaking near a = 0.59 and
    // ending near 0.45 at the rim, with a five-lobed ripple that grows with a. The normals are a
    // fixed outward tilt.
    for (int i = 0; i <= 10; ++i) {
        const float a = static_cast<float>(i) / 10.0f;
        const float r = 0.65f * std::sqrt(a) + 0.35f;
        for (int j = 0; j <= 20; ++j) {
            const float d = static_cast<float>(j) / 20.0f;
            const float phi = 2.0f * pi * d;
            const glm::vec3 p(r * std::cos(phi), std::sin(0.85f * pi * a) * (1.0f + 0.25f * a * std::sin(5.0f * phi)),
                              r * std::sin(phi));
            mesh.vertices.push_back({p, glm::normalize(glm::vec3(std::cos(phi), 0.4f, std::sin(phi))), {d, a}});
        }
    }
    for (uint32_t i = 0; i < 10; ++i) {
        for (uint32_t j = 0; j < 20; ++j) {
            const uint32_t b = 21 * i + j;
            // Each quad is emitted twice with opposite winding, so the crown shows from both
            // sides.
            mesh.indices.insert(mesh.indices.end(),
                                {b, b + 21, b + 1, b + 1, b + 21, b + 22, b, b + 1, b + 21, b + 1, b + 22, b + 21});
        }
    }
    return mesh;
}

// [SECTION] Swimmer

SwimmerMeshes buildSwimmerMeshes() {
    SwimmerMeshes swimmer;
    const float pi = glm::pi<float>();
    // Places twelve boxes round a 0.45 radius, each with x tangent, y up and z radial. Their 12 ×
    // 0.26 m of width exceeds the 2.83 m circumference, so neighbouring boxes overlap.
    for (int k = 0; k < 12; ++k) {
        const float phi = 2.0f * pi * static_cast<float>(k) / 12.0f;
        const glm::vec3 radial(std::cos(phi), 0.0f, std::sin(phi));
        render::addBox(swimmer.ring, glm::vec3(0.45f * radial.x, 0.12f, 0.45f * radial.z),
                       {std::sin(phi), 0.0f, -std::cos(phi)}, kY, radial, {0.13f, 0.12f, 0.14f}, 1.0f, kBevel);
    }
    box(swimmer.body, {0.0f, 0.25f, 0.025f}, {0.20f, 0.10f, 0.225f});
    box(swimmer.body, {0.0f, 0.26f, -0.475f}, {0.18f, 0.06f, 0.275f});
    box(swimmer.body, {0.0f, 0.60f, 0.125f}, {0.20f, 0.25f, 0.125f});
    render::appendTransformed(swimmer.body, render::makeSphere(0.14f, 10, 7),
                              glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 1.00f, 0.15f)));
    return swimmer;
}

} // namespace zlvr::coasters
