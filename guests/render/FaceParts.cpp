#include "guests/render/FaceParts.h"

#include <cmath>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/MeshPrimitives.h"
#include "guests/render/PersonMeshes.h"
#include "guests/render/SeatedPassenger.h"

namespace zlvr::guests {

namespace {

// Face boxes are tiny; the primitive limits this bevel to a fifth of the
// smallest half extent anyway.
constexpr float kBevel = 0.02f;

// Head-local point of an eyebrow at L in 0..1 from its inner to its outer end.
glm::vec3 browPoint(float s, float L, bool worried) {
    const float x = s * (0.017f + 0.036f * L);
    float y = 0.033f + 0.004f * std::sin(glm::pi<float>() * L) - 0.002f * L;
    if (worried) y += 0.006f * (1.0f - L);
    return {x, y, headSurfaceDepth(x, y) + 0.0015f};
}

void addBrow(render::MeshData& mesh, glm::vec3 C, float s, bool worried) {
    for (int j = 0; j < 5; ++j) {
        const float L = float(j) / 5.0f;
        const glm::vec3 P = browPoint(s, L, worried), Q = browPoint(s, float(j + 1) / 5.0f, worried);
        const glm::vec3 a1 = glm::normalize(Q - P);
        // The second axis follows the side so that both brows are mirror images.
        const glm::vec3 a2 = glm::normalize(s * glm::vec3(-a1.y, a1.x, 0.0f));
        const glm::vec3 a3 = glm::normalize(glm::cross(a1, a2));
        const glm::vec3 half(glm::length(Q - P) / 2.0f + 0.001f, 0.0028f - 0.0008f * L, 0.0025f);
        render::addBox(mesh, C + (P + Q) / 2.0f, a1, a2, a3, half, 1.0f, kBevel);
    }
}

glm::vec3 lipPoint(float g, float offset, float baseY, float bend, float halfWidth) {
    const float x = halfWidth * g;
    const float y = (1.0f - 0.8f * g * g) * offset + baseY + bend * g * g;
    return {x, y, headSurfaceDepth(x, y) + 0.0012f};
}

} // namespace

void addMouthCurve(glm::vec3 C, render::MeshData& mesh, float baseY, float bend, float halfWidth, float thickness) {
    struct Lip {
        float offset, thickness;
    };
    const Lip lips[2] = {{0.0032f, 0.8f * thickness}, {-0.0035f, thickness}};
    for (const Lip& lip : lips) {
        for (int j = 0; j < 8; ++j) {
            const float g = float(j) / 4.0f - 1.0f, g1 = float(j + 1) / 4.0f - 1.0f;
            const glm::vec3 P = lipPoint(g, lip.offset, baseY, bend, halfWidth);
            const glm::vec3 Q = lipPoint(g1, lip.offset, baseY, bend, halfWidth);
            const glm::vec3 a1 = glm::normalize(Q - P);
            const glm::vec3 a2 = glm::normalize(glm::vec3(-a1.y, a1.x, 0.0f));
            // Lips thin towards the corners.
            const float h = (1.0f - 0.55f * std::abs((g + g1) / 2.0f)) * lip.thickness;
            const glm::vec3 half(glm::length(Q - P) / 2.0f + 0.0008f, h, 0.0035f);
            render::addBox(mesh, C + (P + Q) / 2.0f, a1, a2, {0.0f, 0.0f, 1.0f}, half, 1.0f, kBevel);
        }
    }
}

FaceMeshes buildFaceParts() {
    FaceMeshes f;
    const glm::vec3 C = headCentre;
    for (float s : {-1.0f, 1.0f}) {
        const float ex = 0.034f * s;
        const float d = headSurfaceDepth(ex, 0.012f);
        // The eye whites sit just behind the skin so only their front shows.
        addEllipsoid(f[FaceEyes], C + glm::vec3(ex, 0.012f, d - 0.004f), {0.0125f, 0.0085f, 0.0075f}, 14, 10);
        addEllipsoid(f[FaceIris], C + glm::vec3(ex, 0.0115f, d + 0.0026f), {0.0064f, 0.0064f, 0.0022f}, 14, 8);
        addEllipsoid(f[FacePupils], C + glm::vec3(ex, 0.0115f, d + 0.0043f), {0.0029f, 0.0029f, 0.0012f}, 10, 6);
        addEllipsoid(f[FaceEarsLids], C + glm::vec3(ex, 0.0188f, d - 0.0015f), {0.0145f, 0.0042f, 0.0075f}, 14, 6);
        addEllipsoid(f[FaceEarsLids], C + glm::vec3(ex, 0.0038f, d - 0.003f), {0.013f, 0.0028f, 0.006f}, 12, 6);

        const glm::mat4 ear = glm::rotate(glm::translate(glm::mat4(1.0f), {0.08f * s, 1.596f, 0.0f}), -0.25f * s,
                                          glm::vec3(0.0f, 1.0f, 0.0f));
        render::appendTransformed(f[FaceEarsLids], render::makeSphere(1.0f, 12, 10),
                                  glm::scale(ear, {0.011f, 0.03f, 0.02f}));
        render::appendTransformed(
            f[FaceEarsLids], render::makeSphere(1.0f, 10, 8),
            glm::scale(glm::translate(ear, {0.0f, -0.024f, 0.004f}), {0.008f, 0.011f, 0.011f}));

        addBrow(f[FaceBrows], C, s, false);
        addBrow(f[FaceWorriedBrows], C, s, true);
    }
    addMouthCurve(C, f[FaceSmile], -0.058f, 0.006f, 0.024f, 0.0026f);
    addMouthCurve(C, f[FaceNeutralMouth], -0.058f, 0.0f, 0.021f, 0.0026f);
    addMouthCurve(C, f[FaceFrown], -0.056f, -0.005f, 0.02f, 0.0024f);
    addEllipsoid(f[FaceScream], C + glm::vec3(0.0f, -0.064f, headSurfaceDepth(0.0f, -0.064f) - 0.002f),
                 {0.017f, 0.015f, 0.007f}, 14, 8);
    return f;
}

FaceMeshes buildPassengerFace() {
    const FaceMeshes standing = buildFaceParts();
    const glm::mat4 S = passengerSeatTransform();
    FaceMeshes seated;
    for (uint32_t k = 0; k < FacePartCount; ++k) render::appendTransformed(seated[k], standing[k], S);
    return seated;
}

} // namespace zlvr::guests
