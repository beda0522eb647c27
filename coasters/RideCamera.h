#pragma once
// The first-person camera on a ride.
//
// Stand-in until the rides land: there is never a ride to sit on.

#include "coasters/RideSystem.h"
#include "engine/platform/InputState.h"

#include <array>
#include <string>

namespace zlvr::coasters {

// What the riding overlay shows of the ride being ridden.
struct RideCameraInfo {
    std::string rideName;
    std::string status;
    float speedKmh = 0.0f;
    float verticalG = 1.0f, lateralG = 0.0f, longitudinalG = 0.0f;
    uint8_t onSlide = 0;
    uint8_t onFlatRide = 0;
    std::string seatText;  // flat rides: which seat the camera sits on
    uint8_t viewMode = 0;  // 0 front, 1 back, 2 outside
};

class RideCamera {
public:
    RideCamera(RideSystem&, CoasterStore&) {}

    // The seat the camera takes among a car's or boat's four seat points in
    // vehicle space (-z forward): the frontmost left one, or the rearmost
    // left one when `rear` is set.
    static uint32_t pickSeatSlot(const std::array<glm::vec3, 4>& points, bool rear) {
        uint32_t best = 0;
        for (uint32_t i = 1; i < 4; ++i) {
            if (!(points[i].x < 0.0f)) continue;
            const glm::vec3& b = points[best];
            const bool further = points[i].z != b.z && (rear ? points[i].z > b.z : points[i].z < b.z);
            if (b.x >= 0.0f || further) best = i;
        }
        return best;
    }

    std::string enterRide(uint64_t ride) { return "Esta atracción todavía no se puede montar"; }
    void leave() { active = false; }
    bool update(float alpha, float dt) { return active; }
    void handleInput(const InputState&, bool uiWantsMouse, bool uiWantsKeyboard) {}
    void setViewMode(uint8_t mode) {}
    std::optional<SeatRecord> seat() const { return std::nullopt; }
    float currentSpeed() const { return 0.0f; }
    RideCameraInfo hudInfo() const { return {}; }

    bool active = false;
    RideRef current;
    render::CameraView view;
};

} // namespace zlvr::coasters
