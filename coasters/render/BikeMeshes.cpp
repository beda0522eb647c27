/*
 * Builds the motorbike's six mesh parts by appending boxes, plus one sphere, into each part's
 * MeshData. Boxes are given by centre and half extents, or by min and max corners, and some carry
 * explicit axes for tilted or radial pieces. Symmetric pieces come from loops over mirrored x
 * offsets or, for the wheel, over angles. Nothing depends on input, so each call rebuilds the same
 * geometry.
 */
#include "coasters/render/BikeMeshes.h"

#include <cmath>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "coasters/render/RideMeshParts.h"
#include "engine/render/MeshPrimitives.h"

namespace zlvr::coasters {

namespace {

} // namespace

MotorbikeMeshes buildMotorbikeMeshes() {
    MotorbikeMeshes bike;

    render::MeshData& c = bike.chassis;
    boxMinMax(c, {-0.09f, 0.42f, -0.55f}, {0.09f, 0.62f, 0.45f});
    boxMinMax(c, {-0.16f, 0.30f, -0.18f}, {0.16f, 0.58f, 0.28f});
    box(c, {0.0f, 0.44f, 0.55f}, {0.14f, 0.045f, 0.18f});
    for (float x : {-0.12f, 0.12f}) box(c, {x, 0.58f, -0.63f}, {0.035f, 0.26f, 0.035f});
    box(c, {0.0f, 1.015f, -0.47f}, {0.32f, 0.025f, 0.03f});
    for (float x : {-0.31f, 0.31f}) box(c, {x, 1.015f, -0.47f}, {0.05f, 0.045f, 0.05f});
    box(c, {0.0f, 0.39f, 0.14f}, {0.26f, 0.03f, 0.06f});
    // The exhaust: its long half extent lies along z.
    box(c, {0.17f, 0.60f, 0.32f}, {0.05f, 0.40f, 0.05f}, kX, kZ, kY);

    render::MeshData& b = bike.bodywork;
    box(b, {0.0f, 0.74f, -0.18f}, {0.15f, 0.12f, 0.18f});
    box(b, {0.0f, 0.82f, 0.21f}, {0.13f, 0.04f, 0.21f});
    boxMinMax(b, {-0.14f, 0.84f, -0.62f}, {0.14f, 0.92f, -0.44f});
    boxMinMax(b, {-0.17f, 0.72f, -0.06f}, {0.17f, 0.80f, 0.30f});
    // The fairing and rear panels each get a unit, perpendicular pair of axes in the y-z plane, so
    // they lie tilted instead of flat.
    box(b, {0.0f, 0.86f, -0.74f}, {0.15f, 0.025f, 0.22f}, kX, glm::normalize(glm::vec3(0.0f, 0.95f, 0.30f)),
        glm::normalize(glm::vec3(0.0f, -0.30f, 0.95f)));
    box(b, {0.0f, 0.90f, 0.55f}, {0.13f, 0.025f, 0.20f}, kX, glm::normalize(glm::vec3(0.0f, 0.97f, -0.25f)),
        glm::normalize(glm::vec3(0.0f, 0.25f, 0.97f)));

    // Fourteen tyre blocks and spokes round the hub.
    const float pi = glm::pi<float>();
    // The 14 spokes are spaced 2π/14 apart. Each block is oriented radial, tangent and axle (z) at
    // its angle.
    for (int j = 0; j < 14; ++j) {
        const float phi = 2.0f * pi * static_cast<float>(j) / 14.0f;
        const glm::vec3 radial(std::cos(phi), std::sin(phi), 0.0f);
        const glm::vec3 tangent(std::sin(phi), -std::cos(phi), 0.0f);
        box(bike.wheel, 0.315f * radial, {0.05f, 0.085f, 0.075f}, radial, tangent, kZ);
        // A spoke is centred 0.18 m out with a 0.18 m half length, so it spans the hub to 0.36 m,
        // reaching into the tyre blocks at 0.265–0.365 m.
        box(bike.wheel, 0.18f * radial, {0.18f, 0.012f, 0.012f}, radial, tangent, kZ);
    }
    box(bike.wheel, glm::vec3(0.0f), {0.06f, 0.06f, 0.05f});

    // The rider leans forward onto the grips; hands and neck share the skin part.
    box(bike.rider, {0.0f, 0.94f, 0.10f}, {0.16f, 0.08f, 0.16f});
    // The axis pair is unit and perpendicular (0.9326² + 0.3610² ≈ 1), tilting the torso about 21°
    // from vertical in the y-z plane.
    box(bike.rider, {0.0f, 1.24f, -0.06f}, {0.17f, 0.24f, 0.13f}, kX, {0.0f, 0.9326f, 0.3610f},
        {0.0f, -0.3610f, 0.9326f});
    for (float s : {-1.0f, 1.0f}) {
        box(bike.rider, {0.15f * s, 0.90f, -0.02f}, {0.075f, 0.075f, 0.20f}, kX, {0.0f, 0.4983f, -0.8670f},
            {0.0f, 0.8670f, 0.4983f});
        box(bike.rider, {0.18f * s, 0.62f, -0.15f}, {0.07f, 0.17f, 0.07f});
        box(bike.rider, {0.18f * s, 0.44f, -0.15f}, {0.07f, 0.04f, 0.09f});
        box(bike.rider, {0.24f * s, 1.18f, -0.24f}, {0.055f, 0.055f, 0.24f}, kX, {0.0f, 0.6222f, -0.7828f},
            {0.0f, 0.7828f, 0.6222f});
        box(bike.hands, {0.30f * s, 1.015f, -0.47f}, {0.05f, 0.045f, 0.05f});
    }
    // A neck block in the hands part, so it takes the skin material.
    box(bike.hands, {0.0f, 1.46f, 0.08f}, {0.07f, 0.04f, 0.06f});
    render::appendTransformed(bike.helmet, render::makeSphere(0.15f, 12, 8),
                              glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 1.57f, 0.02f)));
    // A visor block just in front of the helmet sphere, on the bike's front (-z) side.
    box(bike.helmet, {0.0f, 1.54f, -0.07f}, {0.13f, 0.04f, 0.09f});
    return bike;
}

} // namespace zlvr::coasters
