#pragma once
// Flat-ride cycles (loading, then running with a smooth start and stop) and
// the pure functions that turn a pose into ride-space transforms of the
// rotor, the moving elements and the rider seats. Ride space has Y up and
// the ride centre at the origin; drawing multiplies the transforms onto
// flatRideBaseTransform(station, stationYaw).

#include "coasters/CoasterStore.h"

#include <cstdint>

#include <glm/glm.hpp>

namespace zlvr::coasters {

struct FlatRidePose {
    float angle = 0.0f;     // main rotation, accumulating
    float secondary = 0.0f; // cup spin (teacups) or carriage height (drop tower)
    float swing = 0.0f;     // ship swing or chair swing-out
    float clock = 0.0f;     // seconds since reset
};

struct FlatRideState {
    uint8_t type = 0;    // FlatRideType
    uint8_t running = 0; // 0 loading, 1 running
    float phaseTime = 0.0f;
    uint32_t cycles = 0;
    FlatRidePose pose;
    FlatRidePose previousPose;

    void reset(FlatRideType type);
    // Without permission a ride waits ready at the end of its loading phase.
    void advance(float dt, bool allowed);
    float phaseProgress() const;
    float phaseRemaining() const;
};

struct SeatPoint {
    glm::vec3 point{0.0f};
    glm::vec3 facing{0.0f, 0.0f, -1.0f};
    glm::vec3 up{0.0f, 1.0f, 0.0f};
};

FlatRidePose lerpFlatRidePose(const FlatRidePose& a, const FlatRidePose& b, float t);
glm::mat4 flatRideBaseTransform(glm::vec3 position, float yaw);
glm::mat4 flatRideRotorTransform(FlatRideType type, const FlatRidePose& pose);
glm::mat4 flatRideElementTransform(FlatRideType type, const FlatRidePose& pose, uint32_t element);
uint32_t flatRideSeatCount(FlatRideType type);
glm::mat4 flatRideSeatTransform(FlatRideType type, const FlatRidePose& pose, uint32_t seat);
SeatPoint flatRideSeatPoint(FlatRideType type, const FlatRidePose& pose, uint32_t seat);

// Local -Z looks along the direction.
glm::mat4 basisFromDirection(glm::vec3 position, glm::vec3 direction, glm::vec3 upHint);
glm::vec3 transformDirection(const glm::mat4& m, glm::vec3 v);

} // namespace zlvr::coasters
