/*
 * Builds the small static face pieces, each appended into its FaceMeshes slot: eye whites, irises,
 * pupils, lids and ears, plain and worried brows, three lip shapes and an open mouth. Placement is
 * head-local around kFaceHeadCentre, with headSurfaceDepth putting each piece on or just in front
 * of the head surface. Brows and lips are chains of thin boxes following a curve, while the ears
 * are unit spheres under a fixed transform outside the head centre.
 */
#include "guests/render/FaceParts.h"

#include "engine/platform/SmallMath.h"
#include "engine/render/MeshPrimitives.h"
#include "guests/render/PersonMeshes.h"

#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace zlvr::guests {

namespace {

// A head-local point on the skin, lifted by `lift` in front of the surface.
glm::vec3 onSkin(float x, float y, float lift) { return {x, y, headSurfaceDepth(x, y) + lift}; }

// `s` is -1 or 1 and mirrors the brow. L runs from the inner end (0) outward; the worried brow
// raises the inner end by up to 0.006.
void addEyebrow(render::MeshData& mesh, float s, bool worried) {
    const glm::vec3 C = kFaceHeadCentre;
    auto point = [&](float L) {
        float y = 0.033f + 0.004f * std::sin(kPi * L) - 0.002f * L;
        if (worried) y += 0.006f * (1.0f - L);
        return onSkin(s * (0.017f + 0.036f * L), y, 0.0015f);
    };
    for (int j = 0; j < 5; ++j) {
        const float L = float(j) / 5.0f;
        const glm::vec3 P = point(L);
        const glm::vec3 Q = point(float(j + 1) / 5.0f);
        const glm::vec3 a1 = glm::normalize(Q - P);
        // a2 is a1 turned a quarter in the xy plane, flipped by `s` on the mirrored side; a3
        // completes the frame.
        const glm::vec3 a2 = glm::normalize(s * glm::vec3(-a1.y, a1.x, 0.0f));
        const glm::vec3 a3 = glm::normalize(glm::cross(a1, a2));
        // The extra 0.001 on the half-length makes neighbouring boxes overlap. Thickness tapers
        // from 0.0028 at the inner box to 0.00216 at the last.
        render::addBox(mesh, C + (P + Q) * 0.5f, a1, a2, a3,
                       {glm::length(Q - P) * 0.5f + 0.001f, 0.0028f - 0.0008f * L, 0.0025f}, 1.0f, 0.02f);
    }
}

} // namespace

void addMouthCurve(glm::vec3 headCentre, render::MeshData& mesh, float baseY, float bend, float halfWidth,
                   float thickness) {
    struct Lip {
        float offset, thickness;
    };
    // Upper lip above the line and 0.8 as thick, lower lip below it.
    const Lip lips[2] = {{0.0032f, 0.8f * thickness}, {-0.0035f, thickness}};
    for (const Lip& lip : lips) {
        auto point = [&](float g) {
            const float x = halfWidth * g;
            // g runs -1..1 over eight segments. At the corners (g = ±1) the lip offset shrinks to
            // a fifth and `bend` is added in full, so positive bend lifts the corners.
            const float y = (1.0f - 0.8f * g * g) * lip.offset + baseY + bend * g * g;
            return onSkin(x, y, 0.0012f);
        };
        for (int j = 0; j < 8; ++j) {
            const float g = float(j) / 4.0f - 1.0f;
            const float g2 = float(j + 1) / 4.0f - 1.0f;
            const glm::vec3 P = point(g);
            const glm::vec3 Q = point(g2);
            const glm::vec3 a1 = glm::normalize(Q - P);
            const glm::vec3 a2 = glm::normalize(glm::vec3(-a1.y, a1.x, 0.0f));
            // The half-thickness narrows toward the corners: the end segments, centred at g =
            // ±0.875, keep about 0.52 of it.
            const float half = (1.0f - 0.55f * std::abs((g + g2) * 0.5f)) * lip.thickness;
            render::addBox(mesh, headCentre + (P + Q) * 0.5f, a1, a2, {0.0f, 0.0f, 1.0f},
                           {glm::length(Q - P) * 0.5f + 0.0008f, half, 0.0035f}, 1.0f, 0.02f);
        }
    }
}

FaceMeshes buildFaceParts() {
    FaceMeshes m;
    const glm::vec3 C = kFaceHeadCentre;
    // The unit spheres are built once and scaled for both ears.
    const render::MeshData unitEar = render::makeSphere(1.0f, 12, 10);
    const render::MeshData unitLobe = render::makeSphere(1.0f, 10, 8);
    for (float s : {-1.0f, 1.0f}) {
        const float x = 0.034f * s;
        const float d = headSurfaceDepth(x, 0.012f);
        // Layered along depth: whites 0.004 behind the surface, irises 0.0026 in front and pupils
        // 0.0043 in front, so each covers the one behind.
        addEllipsoid(m[FaceEyeWhites], C + glm::vec3(x, 0.012f, d - 0.004f), {0.0125f, 0.0085f, 0.0075f}, 14, 10);
        addEllipsoid(m[FaceIrises], C + glm::vec3(x, 0.0115f, d + 0.0026f), {0.0064f, 0.0064f, 0.0022f}, 14, 8);
        addEllipsoid(m[FacePupils], C + glm::vec3(x, 0.0115f, d + 0.0043f), {0.0029f, 0.0029f, 0.0012f}, 10, 6);
        addEllipsoid(m[FaceEarsLids], C + glm::vec3(x, 0.0188f, d - 0.0015f), {0.0145f, 0.0042f, 0.0075f}, 14, 6);
        addEllipsoid(m[FaceEarsLids], C + glm::vec3(x, 0.0038f, d - 0.003f), {0.013f, 0.0028f, 0.006f}, 12, 6);

        // The ear frame sits at a fixed side and height and is turned -0.25·s rad about y, so both
        // ears yaw symmetrically; the lobe hangs 0.024 below it.
        const glm::mat4 E = glm::rotate(glm::translate(glm::mat4(1.0f), {0.08f * s, 1.596f, 0.0f}), -0.25f * s,
                                        glm::vec3(0.0f, 1.0f, 0.0f));
        render::appendTransformed(m[FaceEarsLids], unitEar, glm::scale(E, {0.011f, 0.03f, 0.02f}));
        render::appendTransformed(
            m[FaceEarsLids], unitLobe,
            glm::scale(glm::translate(E, {0.0f, -0.024f, 0.004f}), {0.008f, 0.011f, 0.011f}));

        addEyebrow(m[FaceBrows], s, false);
        addEyebrow(m[FaceWorriedBrows], s, true);
    }
    // The three mouths differ in bend: +0.006 lifts the corners, 0 is flat and slightly narrower,
    // and -0.005 drops them from a baseline 0.002 higher.
    addMouthCurve(C, m[FaceSmile], -0.058f, 0.006f, 0.024f, 0.0026f);
    addMouthCurve(C, m[FaceNeutralMouth], -0.058f, 0.0f, 0.021f, 0.0026f);
    addMouthCurve(C, m[FaceFrown], -0.056f, -0.005f, 0.02f, 0.0024f);
    addEllipsoid(m[FaceOpenMouth], C + glm::vec3(0.0f, -0.064f, headSurfaceDepth(0.0f, -0.064f) - 0.002f),
                 {0.017f, 0.015f, 0.007f}, 14, 8);
    return m;
}

} // namespace zlvr::guests
