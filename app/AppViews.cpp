// Which camera the frame is drawn with, and the modes that move it: riding a
// ride, the motorbike, walking and following a guest.
//
// Walking, the motorbike and guest following are not built yet: their entry
// points say so on the status line and leave the orbit camera in charge.

#include "app/App.h"

#include "coasters/RideCamera.h"
#include "game/Tool.h"
#include "guests/GuestSystem.h"

namespace zlvr {

render::CameraView App::activeView() const {
    if (inspectionViewActive) return inspectionView;
    if (rideCamera && rideCamera->active) return rideCamera->view;
    if (onBike) return bikeView;
    if (walker.active) return walker.view;
    if (following && followViewValid) return followView;
    return orbitCamera.view();
}

void App::enterRideView(uint64_t ride) {
    const std::string refusal = rideCamera->enterRide(ride);
    if (!refusal.empty()) {
        setStatus(refusal, true);
        return;
    }
    setActiveTool(nullptr);
}

void App::startWalking() { setStatus("El paseo a pie todavía no está disponible", true); }

void App::stopWalking() { walker.active = 0; }

void App::resumeWalking() { boardedOnFoot = 0; }

void App::startMotorbike(uint64_t ride) {
    const std::string refusal = rideSystem->startBikeRide(ride);
    if (!refusal.empty()) setStatus(refusal, true);
}

void App::leaveMotorbike() {
    if (onBike) rideSystem->stopBikeRide(bikeRide);
    onBike = 0;
}

void App::updateMotorbike(float dt, bool uiWantsKeyboard) {}

void App::followGuest(bool announce) {
    if (announce) setStatus("No hay visitantes a los que seguir", true);
}

void App::stopFollowing() {
    following = 0;
    followViewValid = 0;
}

bool App::updateFollowCamera(float alpha) { return false; }

void App::boardRide(const NearbyRide& ride) { enterRideView(ride.ride); }

std::vector<NearbyRide> App::ridesNear(glm::vec3 position) const { return {}; }

void App::updateWalkObstacles() {}

} // namespace zlvr
