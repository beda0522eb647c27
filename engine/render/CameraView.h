#pragma once
// Where the camera is, and the three conversions every caller needs from it.
//
// Each camera mode fills one CameraView per frame; the renderer turns it into
// its view and projection matrices and the editing tools turn mouse positions
// into picking rays through it. Right-handed, y up, the camera looks down its
// own -z axis. The projection has reversed depth and no far plane: depth is
// near / distance, 1 at the near plane falling towards 0 at infinity, so depth
// buffers clear to 0 and the test keeps the greater value.
//
// Matrices are glm's column-major 4 x 4, applied to column vectors.
// Degenerate views (up parallel to the view direction, eye on the target)
// still give finite matrices and rays: see viewBasis.

#include <glm/glm.hpp>

namespace zlvr::render {

struct Ray {
    glm::vec3 origin{0.0f, 0.0f, 0.0f};
    glm::vec3 direction{0.0f, 0.0f, -1.0f}; // unit length when built by screenRay
};

// Orthonormal camera frame: right, up and forward (towards the target).
struct ViewBasis {
    glm::vec3 right;
    glm::vec3 up;
    glm::vec3 forward;
};

struct CameraView {
    glm::vec3 eye{0.0f, 20.0f, 30.0f};
    glm::vec3 target{0.0f, 0.0f, 0.0f};
    glm::vec3 up{0.0f, 1.0f, 0.0f}; // approximate; need not be unit or orthogonal
    float fovY = 0.87266f;          // vertical field of view, radians (50 degrees)
    float nearPlane = 0.1f;         // metres

    // The frame the view and the ray are built from. When the eye sits on the
    // target the camera looks down -z; when `up` is (nearly) parallel to the
    // view direction, as when looking straight down, screen-up falls back to
    // -z (or +y when looking along z), so a top-down view has north at the top.
    ViewBasis viewBasis() const;

    // World to camera: right-handed look-at.
    glm::mat4 viewMatrix() const;

    // Camera to clip, reversed depth with an infinite far plane: x scale
    // g / aspect, y scale g (g = 1 / tan(fovY / 2), no y flip), clip z = near,
    // clip w = -z. `aspect` is width / height.
    glm::mat4 projectionMatrix(float aspect) const;

    // The ray from the eye through a pixel (origin top left, y down, no
    // half-pixel offset) of a viewport of the given size in pixels (each at
    // least 1). The centre of the viewport gives the view direction.
    Ray screenRay(glm::vec2 pixel, glm::vec2 viewport) const;
};

} // namespace zlvr::render
