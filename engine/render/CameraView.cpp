#include "engine/render/CameraView.h"

#include <cmath>

namespace zlvr::render {

namespace {

// Below this |forward x up| (relative to |up|) the right vector is too poorly
// defined to use: it would swing wildly or become NaN.
constexpr float kParallelLimit = 1e-6f;

} // namespace

ViewBasis CameraView::viewBasis() const {
    ViewBasis b;
    const glm::vec3 toTarget = target - eye;
    const float distance = glm::length(toTarget);
    b.forward = distance > 0.0f && std::isfinite(distance) ? toTarget / distance
                                                           : glm::vec3(0.0f, 0.0f, -1.0f);

    glm::vec3 side = glm::cross(b.forward, up);
    const float upLength = glm::length(up);
    if (!(glm::length(side) > kParallelLimit * upLength) || !(upLength > 0.0f)) {
        // Looking straight up or down (or no usable up at all): take -z as
        // screen-up, or +y when the view itself runs along z.
        const glm::vec3 fallback = std::abs(b.forward.z) < 0.9f ? glm::vec3(0.0f, 0.0f, -1.0f)
                                                                : glm::vec3(0.0f, 1.0f, 0.0f);
        side = glm::cross(b.forward, fallback);
    }
    b.right = glm::normalize(side);
    b.up = glm::cross(b.right, b.forward);
    return b;
}

glm::mat4 CameraView::viewMatrix() const {
    const ViewBasis b = viewBasis();
    glm::mat4 m(1.0f);
    // Rows of the rotation are right, up and -forward (glm indexes [column][row]).
    m[0][0] = b.right.x;    m[1][0] = b.right.y;    m[2][0] = b.right.z;
    m[0][1] = b.up.x;       m[1][1] = b.up.y;       m[2][1] = b.up.z;
    m[0][2] = -b.forward.x; m[1][2] = -b.forward.y; m[2][2] = -b.forward.z;
    m[3][0] = -glm::dot(b.right, eye);
    m[3][1] = -glm::dot(b.up, eye);
    m[3][2] = glm::dot(b.forward, eye);
    return m;
}

glm::mat4 CameraView::projectionMatrix(float aspect) const {
    const float g = 1.0f / std::tan(fovY * 0.5f);
    glm::mat4 p(0.0f);
    p[0][0] = g / aspect;
    p[1][1] = g;
    p[3][2] = nearPlane; // row 2, column 3: clip z = near for every point
    p[2][3] = -1.0f;     // row 3, column 2: clip w = -z
    return p;
}

Ray CameraView::screenRay(glm::vec2 pixel, glm::vec2 viewport) const {
    const ViewBasis b = viewBasis();
    const float t = std::tan(fovY * 0.5f);
    const float sx = (2.0f * pixel.x / viewport.x - 1.0f) * t * (viewport.x / viewport.y);
    const float sy = (1.0f - 2.0f * pixel.y / viewport.y) * t;
    Ray ray;
    ray.origin = eye;
    ray.direction = glm::normalize(b.forward + sx * b.right + sy * b.up);
    return ray;
}

} // namespace zlvr::render
