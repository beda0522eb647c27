/*
 * Steps a ride's trains one fixed tick; on boat rivers it also turns braking after a drop into a
 * splash and steps each car's sway, and it gives car matrices using the ride's car spacing.
 */
#include "coasters/RideSystem.h"

#include <algorithm>
#include <cmath>

namespace zlvr::coasters {

void tickTrains(CoasterRuntime& R, float dt, bool allowed, uint64_t& splashCounter) {
    // A zero or NaN step would divide by zero in the along-track acceleration below, so nothing
    // moves.
    if (!(dt > 0.0f)) return;
    std::vector<float> speedBefore(R.trains.size());
    for (size_t i = 0; i < R.trains.size(); ++i) {
        speedBefore[i] = std::fabs(R.trains[i].speed);
        R.trains[i].previousDistance = R.trains[i].distance;
    }
    stepTrains(R.trains, R.path, R.dispatchTimer, dt, allowed);
    if (R.kind != BoatRiver) return;

    for (size_t j = 0; j < R.trains.size(); ++j) {
        Train& T = R.trains[j];
        // Counted down once per tick, on the first boat group only, so several groups do not speed
        // it up.
        if (j == 0) R.splashTimer = std::max(R.splashTimer - dt, 0.0f);
        const TrackFrame F = R.path.frameAt(T.distance);
        T.dropWindow = F.forward.y < -0.3f ? 2.0f : std::max(T.dropWindow - dt, 0.0f);
        const float before = speedBefore[j];
        // The boat has levelled out and is braking in the water after a drop.
        if (T.dropWindow > 0.0f && before > 6.5f && std::fabs(T.speed) < before - 0.05f && F.forward.y > -0.2f) {
            T.dropWindow = 0.0f;
            R.splashTimer = 1.4f;
            // Example: 9 m/s before the step gives strength 0.75; 18 m/s or more caps it at 1.5.
            R.splashStrength = std::min(1.5f, before / 12.0f);
            R.splashPosition = F.position - 0.85f * F.up;
            R.splashDirection = F.forward;
            splashCounter += 1;
        }
        // previousSpeed is only refreshed here, so it holds the boat's speed from the last tick.
        const float alongAccel = (T.speed - T.previousSpeed) / dt;
        T.previousSpeed = T.speed;
        T.sway.resize(T.cars);
        for (uint32_t k = 0; k < T.cars; ++k) {
            const float d = T.distance - float(k) * T.carSpacing;
            T.sway[k].step(R.path.frameAt(d), R.path.curvatureAt(d), T.speed, alongAccel, dt);
        }
    }
}

glm::mat4 carTransform(const CoasterRuntime& R, const Train& train, uint32_t carIndex, float headDistance) {
    return carTransform(R.path, R.physics.carSpacing, train, carIndex, headDistance);
}

} // namespace zlvr::coasters
