#pragma once
// The two overlays that replace the top bar while the player is on a ride:
// "POV" for the first-person ride view and "Moto" for the motorbike circuit.
// App::drawRidePovOverlay and App::drawMotorbikeHud (RideOverlays.cpp) draw
// them; their texts and colours are decided here.

#include "coasters/RideCamera.h"
#include "coasters/RideSystem.h"

#include <string>

namespace zlvr {

// A G line is shown for trains only: not on water slides or flat rides.
bool povShowsGForces(const coasters::RideCameraInfo& info);

// Vertical G above 4.5 or below -1 is drawn in the warning colour.
bool verticalGWarning(float verticalG);

// "Vista: {view}  |  1 delante{middle}  3 exterior".
std::string povViewLine(const coasters::RideCameraInfo& info);

// The motorbike's state line beside its speed.
struct BikeStatusLine {
    enum Tone : uint8_t { Airborne, Fallen, Normal };
    std::string text;
    Tone tone = Normal;
};
BikeStatusLine bikeStatusLine(const coasters::BikeState& bike);

} // namespace zlvr
