#pragma once
// Trains of roller coasters and boat groups of boat rivers.
//
// A train is a point mass at its head car's path distance with its cars
// trailing at `carSpacing`. Gravity acts along the mean slope of its cars;
// the track zones under any car (station, chain or belt, brakes, booster,
// closing section) and, on boat rivers, the water current add their pushes.
// Speed is integrated first, then distance with the new speed. When a train
// comes back into the station its lap statistics become ratings (0..10).

#include "coasters/TrackPath.h"

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace zlvr::coasters {

struct TrainPhysics {
    float gravity = 9.81f;
    float rollingResistance = 0.015f; // times gravity
    float airDrag = 0.0009f;          // times speed^2
    float chainSpeed = 4.5f;
    float chainAccel = 3.0f;
    float boosterSpeed = 24.0f;
    float boosterAccel = 9.0f;
    float brakeSpeed = 3.0f;
    float brakeDecel = 7.0f;
    float stationSpeed = 2.5f;
    float stationDecel = 4.0f;
    float dwellSeconds = 4.0f;
    float carSpacing = 2.4f;
    float currentSpeed = 0.0f; // water current, 0 = none
    float currentCoupling = 1.2f;
    float currentSlopeGain = 10.0f;
    float currentQuadCoupling = 0.06f;

    static TrainPhysics rollerCoaster() { return {}; }
    static TrainPhysics boatRiver();
};

struct LapStats {
    float maxSpeed = 0.0f;
    float maxVerticalG = 1.0f;
    float minVerticalG = 1.0f;
    float maxLateralG = 0.0f;
    float airtimeSeconds = 0.0f;
    float lapSeconds = 0.0f;
    uint32_t inversions = 0;
    uint32_t laps = 0; // completed laps since the train was placed
    float heightRange = 0.0f;
    float excitement = 0.0f, intensity = 0.0f, nausea = 0.0f;
};

enum TrainState : uint8_t { Loading = 0, Running = 1, Stalled = 2 };

// Visual sway of one car (boat rivers).
struct CarSway {
    float swing = 0.0f, swingRate = 0.0f; // roll about the car's length, +-0.25
    float pitch = 0.0f, pitchRate = 0.0f; // +-0.06
    float heave = 0.0f, heaveRate = 0.0f; // metres, -0.08..0.1

    void step(const TrackFrame& frame, glm::vec3 curvature, float speed, float alongAccel, float dt);
};

struct Train : TrainPhysics {
    uint32_t cars = 1;
    float distance = 0.0f; // head car
    float speed = 0.0f;    // negative = rolling back
    float odometer = 0.0f;
    uint8_t state = Loading;
    float dwellTimer = 0.0f;
    float stallTimer = 0.0f;
    // Ground gained since the train last got a metre further, and how long
    // that has taken: a train pumped to and fro at the top of a lift that is
    // too short never stands still, yet never gets round.
    float headway = 0.0f;
    float headwayTimer = 0.0f;
    float verticalG = 1.0f, lateralG = 0.0f, longitudinalG = 0.0f;
    LapStats current;
    LapStats lastLap;
    float lapTimer = 0.0f;
    uint8_t inverted = 0;
    float maxHeight = -1e9f, minHeight = 1e9f;
    uint8_t lapArmed = 0;
    float gapLimit = -1.0f; // free distance ahead; negative = unlimited
    uint8_t dispatchAllowed = 1;
    uint8_t gapHeld = 0;
    float restartTimer = 0.0f;
    float previousDistance = 0.0f;
    std::vector<CarSway> sway;
    float previousSpeed = 0.0f;
    float dropWindow = 0.0f;

    // A negative startDistance waits in the station; otherwise the train runs
    // from there.
    void reset(const TrackPath& path, uint32_t cars, float startDistance);
    void step(const TrackPath& path, float dt);
    float lastCarDistance() const { return distance - float(cars - 1) * carSpacing; }

private:
    void endLap();
};

// Spacing, dispatch and the steps of one ride's trains (train i follows i-1,
// train 0 follows the last).
void stepTrains(std::vector<Train>& trains, const TrackPath& path, float& dispatchTimer, float dt, bool allowed);

glm::mat4 carSwayRotation(const CarSway& sway);
// World matrix of car `carIndex` with the head at `headDistance`.
glm::mat4 carTransform(const TrackPath& path, float carSpacing, const Train& train, uint32_t carIndex,
                       float headDistance);

} // namespace zlvr::coasters
