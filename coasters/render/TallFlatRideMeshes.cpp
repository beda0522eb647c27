// Builders of the four tall flat rides: the wheel, the swinging ship, the
// drop tower and the swing ride. Conventions as in FlatRideMeshes.h.

#include <cmath>

#include <glm/gtc/constants.hpp>

#include "coasters/render/FlatRideMeshes.h"
#include "coasters/render/RideMeshParts.h"
#include "engine/platform/SmallMath.h"
#include "engine/render/MeshPrimitives.h"

// Index
// [SECTION] Noria
// [SECTION] Barco pirata
// [SECTION] Torre de caída
// [SECTION] Sillas voladoras

namespace zlvr::coasters {

namespace {

glm::vec3 onCircle(float radius, float angle, float y) {
    return {radius * std::cos(angle), y, radius * std::sin(angle)};
}

} // namespace

// [SECTION] Noria

void buildFerrisWheelMeshes(FlatRideMeshes& out) {
    box(out.base, {0.0f, -0.625f, 0.0f}, {3.2f, 0.875f, 6.5f});
    box(out.base, {0.0f, 0.325f, 0.0f}, {1.2f, 0.075f, 1.6f});
    for (float b : {-1.0f, 1.0f}) {
        addBeam(out.structure, {2.9f * b, 0.25f, -5.8f}, {1.9f * b, 12.0f, 0.0f}, 0.22f);
        addBeam(out.structure, {2.9f * b, 0.25f, 5.8f}, {1.9f * b, 12.0f, 0.0f}, 0.22f);
        addBeam(out.structure, {2.6f * b, 4.5f, -3.95f}, {2.6f * b, 4.5f, 3.95f}, 0.12f);
        addBeam(out.structure, {2.2f * b, 9.0f, -1.6f}, {2.2f * b, 9.0f, 1.6f}, 0.12f);
    }
    addAxleCylinder(out.structure, {0.0f, 12.0f, 0.0f}, 0.28f, 4.0f, 16);
    addAxleCylinder(out.movingPart, {0.0f, 0.0f, 0.0f}, 0.8f, 2.8f, 20);

    // Two rim planes; the wheel lies in the y-z plane around the hub.
    for (float f : {-1.3f, 1.3f}) {
        auto at = [f](float r, float angle) { return glm::vec3(f, r * std::sin(angle), r * std::cos(angle)); };
        for (int g = 0; g < 48; ++g) {
            const float a0 = 2.0f * kPi * static_cast<float>(g) / 48.0f;
            const float a1 = 2.0f * kPi * static_cast<float>(g + 1) / 48.0f;
            addBeam(out.movingPart, at(9.35f, a0), at(9.35f, a1), 0.13f);
            addBeam(out.details, at(8.1f, a0), at(8.1f, a1), 0.08f);
            if (g % 2 == 0) addBeam(out.details, at(8.1f, a0), at(9.35f, a1), 0.05f);
            addCube(out.bulbs, at(9.55f, a0), 0.1f);
        }
        for (int j = 0; j < 12; ++j) {
            const float phi = (static_cast<float>(j) + 0.5f) * 2.0f * kPi / 12.0f;
            addBeam(out.details, {0.7f * f, 0.6f * std::sin(phi), 0.6f * std::cos(phi)}, at(9.3f, phi), 0.07f);
            addCube(out.bulbs, at(5.4f, phi), 0.08f);
        }
    }
    for (int i = 0; i < 12; ++i) {
        const float b = 2.0f * kPi * static_cast<float>(i) / 12.0f;
        addAxleCylinder(out.details, {0.0f, 9.0f * std::sin(b), 9.0f * std::cos(b)}, 0.1f, 2.8f, 8);
    }

    // The cabin hangs below its pin and stays upright.
    box(out.seat, {0.0f, -0.75f, 0.0f}, {0.85f, 0.10f, 0.85f});
    box(out.seat, {0.0f, -2.275f, 0.0f}, {0.80f, 0.075f, 0.80f});
    for (float z : {-0.8f, 0.8f}) box(out.seat, {0.0f, -1.9f, z}, {0.80f, 0.30f, 0.05f});
    box(out.seatDetails, {0.0f, -0.325f, 0.0f}, {0.05f, 0.325f, 0.05f});
    for (float x : {-0.78f, 0.78f}) {
        for (float z : {-0.78f, 0.78f}) box(out.seatDetails, {x, -1.525f, z}, {0.04f, 0.675f, 0.04f});
        box(out.seatDetails, {x, -1.59f, 0.0f}, {0.02f, 0.03f, 0.80f});
    }
    for (float z : {-0.5f, 0.5f}) box(out.seatDetails, {0.0f, -2.0f, z}, {0.60f, 0.20f, 0.22f});
}

// [SECTION] Barco pirata

void buildPirateShipMeshes(FlatRideMeshes& out) {
    render::addBoxMinMax(out.base, {-5.5f, -1.5f, -5.0f}, {5.5f, 0.3f, 5.0f}, 1.0f, kBevel);
    for (float b : {-1.0f, 1.0f}) {
        box(out.base, {3.75f * b, 1.4f, 0.0f}, {1.05f, 1.10f, 4.2f});
        box(out.base, {5.1f * b, 0.85f, 3.1f}, {0.30f, 0.55f, 1.1f});
    }
    for (float b : {-1.0f, 1.0f}) {
        addBeam(out.structure, {3.7f * b, 0.3f, -6.0f}, {3.1f * b, 11.5f, 0.0f}, 0.25f);
        addBeam(out.structure, {3.7f * b, 0.3f, 6.0f}, {3.1f * b, 11.5f, 0.0f}, 0.25f);
        addBeam(out.structure, {3.45f * b, 5.0f, -3.3f}, {3.45f * b, 5.0f, 3.3f}, 0.14f);
    }
    addAxleCylinder(out.structure, {0.0f, 11.5f, 0.0f}, 0.35f, 6.6f, 16);

    // The hull hangs below the pivot, bow at -z. The ends keep a floor of
    // 0.05 under the root so that they stay trapezoids, not lines.
    struct Station {
        float z, w, yg, yb;
    };
    Station st[17];
    for (int i = 0; i <= 16; ++i) {
        const float z = -6.8f + 0.85f * static_cast<float>(i);
        const float u = z / 6.8f;
        const float u2 = u * u;
        st[i] = {z, 2.2f * std::sqrt(std::max(0.05f, 1.0f - u2 * u2)), 1.8f * u2 * u2 - 7.1f, 1.1f * u2 - 9.4f};
    }
    const glm::vec2 t00(0.0f, 0.0f), t01(0.0f, 1.0f), t11(1.0f, 1.0f), t10(1.0f, 0.0f);
    for (int i = 0; i < 16; ++i) {
        const Station& s0 = st[i];
        const Station& s1 = st[i + 1];
        for (float F : {-1.0f, 1.0f}) {
            const glm::vec3 g0(F * s0.w, s0.yg, s0.z), g1(F * s1.w, s1.yg, s1.z);
            const glm::vec3 k0(0.55f * F * s0.w, s0.yb, s0.z), k1(0.55f * F * s1.w, s1.yb, s1.z);
            // Once facing out and once facing in: the wall is seen from both sides.
            render::addQuad(out.movingPart, g0, k0, k1, g1, {F, -0.3f, 0.0f}, t00, t01, t11, t10);
            render::addQuad(out.movingPart, g0, k0, k1, g1, {-F, 0.3f, 0.0f}, t00, t01, t11, t10);
            const glm::vec3 along = g1 - g0;
            render::addBox(out.details, (g0 + g1) * 0.5f + glm::vec3(0.0f, 0.06f, 0.0f), {1.0f, 0.0f, 0.0f},
                           {0.0f, 1.0f, 0.0f}, glm::normalize(along),
                           {0.12f, 0.08f, 0.5f * glm::length(along) + 0.02f}, 1.0f, kBevel);
            addCube(out.bulbs, g0 + glm::vec3(0.1f * F, 0.1f, 0.0f), 0.08f);
        }
        render::addQuad(out.movingPart, {-0.55f * s0.w, s0.yb, s0.z}, {0.55f * s0.w, s0.yb, s0.z},
                        {0.55f * s1.w, s1.yb, s1.z}, {-0.55f * s1.w, s1.yb, s1.z}, {0.0f, -1.0f, 0.0f}, t00, t10,
                        t11, t01);
    }
    const float endW = 2.2f * std::sqrt(0.05f);
    for (float e : {-1.0f, 1.0f}) {
        const float z = 6.8f * e;
        render::addQuad(out.movingPart, {-endW, -5.3f, z}, {endW, -5.3f, z}, {0.55f * endW, -8.3f, z},
                        {-0.55f * endW, -8.3f, z}, {0.0f, 0.0f, e}, t00, t10, t11, t01);
    }

    box(out.details, {0.0f, -8.04f, 0.0f}, {1.8f, 0.06f, 5.8f});
    for (float o : {-4.6f, -2.3f, 0.0f, 2.3f, 4.6f}) {
        box(out.details, {0.0f, -7.775f, o}, {1.75f, 0.225f, 0.30f});
        box(out.details, {0.0f, -7.275f, o + 0.3f}, {1.75f, 0.275f, 0.05f});
        box(out.movingPart, {0.0f, -7.215f, o - 0.715f}, {1.70f, 0.035f, 0.035f});
    }
    for (float x : {-2.1f, 2.1f}) {
        addBeam(out.details, {x, 0.0f, 0.0f}, {0.95f * x, -7.1f, -3.2f}, 0.16f);
        addBeam(out.details, {x, 0.0f, 0.0f}, {0.95f * x, -7.1f, 3.2f}, 0.16f);
        addBeam(out.details, {x, 0.0f, 0.0f}, {0.95f * x, -7.1f, 0.0f}, 0.13f);
    }
    addEllipsoid(out.details, {0.0f, -5.5f, -7.15f}, {0.3f, 0.4f, 0.45f});
    addBeam(out.details, {0.0f, -5.3f, 6.6f}, {0.0f, -3.1f, 6.6f}, 0.05f);
    box(out.movingPart, {0.0f, -3.525f, 7.15f}, {0.02f, 0.375f, 0.55f});
}

// [SECTION] Torre de caída

void buildDropTowerMeshes(FlatRideMeshes& out) {
    addCylinderAt(out.base, {0.0f, -1.2f, 0.0f}, 7.2f, 1.5f, 32);
    addRingFence(out.structure, 6.9f, 32, 0.35f, 0.3f, 1.25f);
    glm::vec3 column[3];
    for (int j = 0; j < 3; ++j) {
        column[j] = onCircle(1.35f, 2.0f * kPi * static_cast<float>(j) / 3.0f, 0.3f);
        addCylinderAt(out.structure, column[j], 0.28f, 29.6f, 12);
    }
    // The level accumulates in float; the bound sits between 28.0 and the
    // next step so that a sum landing slightly off 28.0 still counts.
    for (float y = 1.6f; y < 28.6f; y += 2.4f) {
        for (int j = 0; j < 3; ++j) {
            const int n = (j + 1) % 3;
            const glm::vec3 a(column[j].x, y, column[j].z);
            addBeam(out.structure, a, {column[n].x, y, column[n].z}, 0.09f);
            addBeam(out.structure, a, {column[n].x, y + 2.4f, column[n].z}, 0.07f);
        }
    }
    addCone(out.structure, {0.0f, 29.6f, 0.0f}, 1.6f, 2.2f, 0.4f, 16);
    // The cap lamps belong to the standing tower: in the carriage's frame
    // they would ride up and down with it, far above the cap.
    for (int j = 0; j < 10; ++j)
        addCube(out.structure, onCircle(1.5f, 2.0f * kPi * static_cast<float>(j) / 10.0f, 29.8f), 0.1f);

    addCylinderAt(out.movingPart, {0.0f, -0.35f, 0.0f}, 3.05f, 0.35f, 28);
    addCylinderAt(out.movingPart, {0.0f, 2.25f, 0.0f}, 2.85f, 0.3f, 28);
    for (int j = 0; j < 12; ++j) {
        const float phi = 2.0f * kPi * static_cast<float>(j) / 12.0f + kPi / 12.0f;
        addBeam(out.details, onCircle(2.8f, phi, 0.0f), onCircle(2.8f, phi, 2.25f), 0.06f);
    }
    addCylinderAt(out.details, {0.0f, -0.1f, 0.0f}, 1.25f, 2.3f, 16);

    // The seat, front towards -z (turned outward by its element transform).
    box(out.seat, {0.0f, 0.08f, 0.07f}, {0.42f, 0.08f, 0.35f});
    box(out.seat, {0.0f, 0.83f, 0.35f}, {0.42f, 0.67f, 0.07f});
    for (float x : {-0.31f, 0.31f}) box(out.seatDetails, {x, 1.025f, -0.02f}, {0.15f, 0.325f, 0.32f});
    box(out.seatDetails, {0.0f, 0.68f, -0.34f}, {0.46f, 0.06f, 0.06f});
    for (float x : {-0.3f, 0.3f}) box(out.seat, {x, -0.25f, 0.075f}, {0.09f, 0.25f, 0.175f});
}

// [SECTION] Sillas voladoras

void buildSwingRideMeshes(FlatRideMeshes& out) {
    addCylinderAt(out.base, {0.0f, -1.2f, 0.0f}, 9.0f, 1.4f, 40);
    addCylinderAt(out.base, {0.0f, 0.2f, 0.0f}, 3.2f, 0.25f, 28);
    addRingFence(out.structure, 8.7f, 40, 0.32f, 0.2f, 1.15f);
    addCylinderAt(out.structure, {0.0f, 0.2f, 0.0f}, 0.85f, 11.8f, 20);
    for (float y : {3.0f, 6.0f, 9.0f}) addCylinderAt(out.structure, {0.0f, y, 0.0f}, 1.0f, 0.18f, 20);
    addCone(out.structure, {0.0f, 11.8f, 0.0f}, 0.6f, 1.6f, 0.0f, 16);

    addCylinderAt(out.movingPart, {0.0f, 9.2f, 0.0f}, 4.4f, 0.3f, 32);
    addCone(out.movingPart, {0.0f, 9.5f, 0.0f}, 4.7f, 1.9f, 0.5f, 32);
    addCylinderAt(out.details, {0.0f, 11.4f, 0.0f}, 0.55f, 0.35f, 16);
    for (int j = 0; j < 24; ++j)
        addCube(out.bulbs, onCircle(4.65f, 2.0f * kPi * static_cast<float>(j) / 24.0f, 9.35f), 0.09f);
    for (int j = 0; j < 24; ++j) {
        const float phi = 2.0f * kPi * static_cast<float>(j) / 24.0f;
        addBeam(out.details, onCircle(1.2f, phi, 9.55f), onCircle(3.9f, phi, 9.25f), 0.05f);
    }

    // The chair, 4.8 m below its pivot; x points outward. The rider faces -z
    // (the direction of travel), so the backrest goes on the +z side and the
    // front bar on the -z side.
    addBeam(out.seatDetails, {-0.42f, 0.35f, 0.0f}, {-0.231f, 4.8f, 0.0f}, 0.035f);
    addBeam(out.seatDetails, {0.42f, 0.35f, 0.0f}, {0.231f, 4.8f, 0.0f}, 0.035f);
    box(out.seat, {0.0f, 0.06f, 0.0f}, {0.42f, 0.06f, 0.40f});
    box(out.seat, {0.0f, 0.535f, 0.44f}, {0.42f, 0.415f, 0.06f});
    box(out.seatDetails, {0.0f, 0.615f, -0.38f}, {0.50f, 0.065f, 0.06f});
    for (float x : {-0.46f, 0.46f}) box(out.seatDetails, {x, 0.37f, -0.02f}, {0.05f, 0.25f, 0.40f});
}

} // namespace zlvr::coasters
