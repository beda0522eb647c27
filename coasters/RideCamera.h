#pragma once
// The first-person camera on a ride.
//
// Stand-in until the rides land: there is never a ride to sit on.

#include "coasters/RideSystem.h"
#include "engine/platform/InputState.h"

#include <string>

namespace zlvr::coasters {

class RideCamera {
public:
    RideCamera(RideSystem&, CoasterStore&) {}

    std::string enterRide(uint64_t ride) { return "Esta atracción todavía no se puede montar"; }
    void leave() { active = false; }
    bool update(float alpha, float dt) { return active; }
    void handleInput(const InputState&, bool uiWantsMouse, bool uiWantsKeyboard) {}
    void setViewMode(uint8_t mode) {}
    std::optional<SeatRecord> seat() const { return std::nullopt; }
    float currentSpeed() const { return 0.0f; }

    bool active = false;
    RideRef current;
    render::CameraView view;
};

} // namespace zlvr::coasters
