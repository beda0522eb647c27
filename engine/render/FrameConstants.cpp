#include "engine/render/FrameConstants.h"

#include "engine/platform/SmallMath.h"

#include <algorithm>
#include <cmath>

namespace zlvr::render {

namespace {


// World-space light view: rows s, u and -L with L pointing away from the
// light, no translation. Near-vertical light takes +z as its up vector.
glm::mat4 lightView(glm::vec3 d) {
    const glm::vec3 L = glm::normalize(-d);
    const glm::vec3 up = std::abs(d.y) > 0.99f ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::vec3 s = glm::normalize(glm::cross(L, up));
    const glm::vec3 u = glm::cross(s, L);
    glm::mat4 v(1.0f);
    v[0][0] = s.x;  v[1][0] = s.y;  v[2][0] = s.z;
    v[0][1] = u.x;  v[1][1] = u.y;  v[2][1] = u.z;
    v[0][2] = -L.x; v[1][2] = -L.y; v[2][2] = -L.z;
    return v;
}

} // namespace

LightTerms computeLightTerms(float azimuthDegrees, float elevationDegrees) {
    const float az = azimuthDegrees * kDegree;
    const float el = elevationDegrees * kDegree;
    LightTerms t;
    t.direction = glm::normalize(glm::vec3(std::sin(az) * std::cos(el), std::sin(el), -std::cos(az) * std::cos(el)));
    const float y = std::clamp(t.direction.y, 0.0f, 1.0f);
    t.dayFactor = smoothstep01(4.0f * y);
    t.colourBlend = smoothstep01(2.0f * y);
    return t;
}

ShadowCascades computeShadowCascades(const CameraView& camera, float aspect, glm::vec3 lightDirection,
                                     float shadowDistance, float splitLambda, uint32_t shadowMapSize,
                                     float casterMargin) {
    const float n = std::max(0.1f, camera.nearPlane);
    const float F = shadowDistance < n + 1.0f ? n + 1.0f : shadowDistance;
    float split[3];
    for (int i = 0; i < 3; ++i) {
        const float p = float(i + 1) / 3.0f;
        split[i] = splitLambda * n * std::pow(F / n, p) + (1.0f - splitLambda) * (n + (F - n) * p);
    }
    split[2] = F;

    // The view frame uses the world's up so the slices stay upright; looking
    // straight up or down leaves that undefined, and then the camera's own
    // frame (which has a fallback of its own) serves: the bounding spheres
    // do not depend on how the frame turns about the view direction.
    const ViewBasis basis = camera.viewBasis();
    const glm::vec3 f = basis.forward;
    glm::vec3 r = glm::cross(f, glm::vec3(0.0f, 1.0f, 0.0f));
    const float rLength = glm::length(r);
    r = rLength > 1e-6f ? r / rLength : basis.right;
    const glm::vec3 u = glm::cross(r, f);
    const float ty = std::tan(camera.fovY * 0.5f);
    const float tx = ty * aspect;

    const glm::mat4 V = lightView(lightDirection);
    const float texels = float(std::max(1u, shadowMapSize));

    ShadowCascades out;
    for (int i = 0; i < 3; ++i) {
        const float nearD = i == 0 ? n : split[i - 1];
        const float farD = split[i];
        glm::vec3 corners[8];
        int k = 0;
        for (float D : {nearD, farD}) {
            for (float a : {-1.0f, 1.0f}) {
                for (float b : {-1.0f, 1.0f}) corners[k++] = camera.eye + D * f + a * tx * D * r + b * ty * D * u;
            }
        }
        glm::vec3 c(0.0f);
        for (const glm::vec3& p : corners) c += p;
        c /= 8.0f;
        float radius = 0.0f;
        for (const glm::vec3& p : corners) radius = std::max(radius, glm::length(p - c));
        const float R = std::max(std::ceil(radius * 16.0f) / 16.0f, 1.0f / 16.0f);

        const float perMetre = texels / (2.0f * R);
        const glm::vec3 lc = glm::vec3(V * glm::vec4(c, 1.0f));
        const float cx = std::floor(lc.x * perMetre) / perMetre;
        const float cy = std::floor(lc.y * perMetre) / perMetre;
        const float cz = lc.z;
        const float depthRange = 2.0f * R + casterMargin;

        glm::mat4 P(0.0f);
        P[0][0] = 1.0f / R;
        P[1][1] = 1.0f / R;
        P[2][2] = 1.0f / depthRange;
        P[3] = glm::vec4(-cx / R, -cy / R, (R - cz) / depthRange, 1.0f);

        out.viewProj[i] = P * V;
        out.splitFar[i] = split[i];
        out.radius[i] = R;
    }
    return out;
}

} // namespace zlvr::render
