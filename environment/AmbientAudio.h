#pragma once
// Stand-in until the ambient sound lands: no audio stream, no levels.

#include <glm/vec3.hpp>

namespace zlvr { struct ParkState; }
namespace zlvr::coasters { class RideSystem; }

namespace zlvr::environment {

class AmbientAudio {
public:
    explicit AmbientAudio(bool soundEnabled) {}

    void update(float dt, const ParkState&, const coasters::RideSystem&, glm::vec3 listener, float heightAboveGround,
                float nightFactor) {}

    bool muted = false;
    float onRideSpeed = 0.0f;
    bool hasStream = false;
};

} // namespace zlvr::environment
