#pragma once
// The walker and its camera for walking through the park on foot.
//
// Stand-in until walking lands: the walker never becomes active.

#include "engine/render/CameraView.h"

#include <cstdint>

#include <glm/vec3.hpp>

namespace zlvr {

class WalkController {
public:
    uint8_t active = 0;
    glm::vec3 feet{0.0f};
    float bodyYaw = 0.0f;
    float walkPhase = 0.0f;
    uint8_t moving = 0;
    uint8_t running = 0;
    render::CameraView view;
};

} // namespace zlvr
