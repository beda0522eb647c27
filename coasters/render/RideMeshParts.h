#pragma once

#include "engine/render/MeshPrimitives.h"

#include <glm/vec3.hpp>

namespace zlvr::coasters {

// Every box of a ride's meshes has the same small bevel on its edges.
inline constexpr float kBevel = 0.02f;
inline constexpr glm::vec3 kX{1.0f, 0.0f, 0.0f};
inline constexpr glm::vec3 kY{0.0f, 1.0f, 0.0f};
inline constexpr glm::vec3 kZ{0.0f, 0.0f, 1.0f};

// A bevelled box around `centre`, `half` its extent along each axis (the
// world's unless given).
inline void box(render::MeshData& mesh, glm::vec3 centre, glm::vec3 half, glm::vec3 ax = kX, glm::vec3 ay = kY,
                glm::vec3 az = kZ) {
    render::addBox(mesh, centre, ax, ay, az, half, 1.0f, kBevel);
}

inline void boxMinMax(render::MeshData& mesh, glm::vec3 lo, glm::vec3 hi) {
    render::addBoxMinMax(mesh, lo, hi, 1.0f, kBevel);
}

} // namespace zlvr::coasters
