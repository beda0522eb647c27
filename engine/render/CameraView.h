#pragma once
// Picking ray shared by the camera and everything that picks the world.
// Stand-in until the camera view lands here: only the ray type is defined.

#include <glm/glm.hpp>

namespace zlvr::render {

// A ray in world space; `direction` is unit length when built from a screen
// position.
struct Ray {
    glm::vec3 origin{0.0f, 0.0f, 0.0f};
    glm::vec3 direction{0.0f, 0.0f, -1.0f};
};

} // namespace zlvr::render
