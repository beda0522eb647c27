/*
 * Builds the left, right, bottom and top culling planes from a combined view-projection matrix and
 * tests axis-aligned boxes against them. Callers compute the plane array once per matrix with
 * frustumSidePlanes and then pass it to boxInFrustum for each box.
 */
#include "engine/render/Frustum.h"

namespace zlvr::render {

namespace {

// glm matrices are column-major, so m[c][i] is column c of row i; this gathers row i across the
// four columns.
glm::vec4 row(const glm::mat4& m, int i) { return {m[0][i], m[1][i], m[2][i], m[3][i]}; }

glm::vec4 normalisedPlane(glm::vec4 p) {
    const float length = glm::length(glm::vec3(p));
    // A zero-length normal is returned unscaled instead of being divided by zero.
    return length > 0.0f ? p / length : p;
}

} // namespace

FrustumPlanes frustumSidePlanes(const glm::mat4& viewProj) {
    const glm::vec4 m0 = row(viewProj, 0), m1 = row(viewProj, 1), m3 = row(viewProj, 3);
    return {normalisedPlane(m3 + m0), normalisedPlane(m3 - m0), normalisedPlane(m3 + m1),
            normalisedPlane(m3 - m1)};
}

bool boxInFrustum(const FrustumPlanes& planes, glm::vec3 boxMin, glm::vec3 boxMax) {
    for (const glm::vec4& p : planes) {
        const glm::vec3 corner(p.x >= 0.0f ? boxMax.x : boxMin.x, p.y >= 0.0f ? boxMax.y : boxMin.y,
                               p.z >= 0.0f ? boxMax.z : boxMin.z);
        if (p.x * corner.x + p.y * corner.y + p.z * corner.z + p.w < 0.0f) return false;
    }
    return true;
}

} // namespace zlvr::render
