/*
 * Moves water-slide swimmers one step at a time. It launches a new swimmer at the top when the
 * interval has passed and the newest swimmer is far enough down, integrates each swimmer's speed
 * and distance, and eases its lean toward the felt force. It then updates the statistics and drops
 * swimmers that reached the end or stalled too long, keeping sliders and rideTimes index-aligned.
 */
#include "coasters/SlideState.h"

#include <algorithm>
#include <cmath>

namespace zlvr::coasters {

void SlideState::reset() {
    sliders.clear();
    rideTimes.clear();
    maxSpeed = 0.0f;
    maxLateralG = 0.0f;
    maxVerticalG = 1.0f;
    maxLeanDegrees = 0.0f;
    finishedCount = 0;
    riderStuck = 0;
    // Set to the full interval so the next tick launches at once; nextId is not reset, so ids stay
    // unique.
    spawnTimer = spawnInterval;
}

void SlideState::tick(const TrackPath& path, float dt) {
    // A zero step would divide by zero in the felt forces.
    if (path.samples.size() < 2 || !(dt > 0.0f)) return;
    const float L = path.length();

    spawnTimer += dt;
    // The timer keeps counting while the gap blocks, so a swimmer starts as soon as the newest one
    // is past minGap.
    if (spawnTimer >= spawnInterval && (sliders.empty() || sliders.back().distance > minGap)) {
        spawnTimer = 0.0f;
        Slider s;
        s.distance = 0.5f;
        s.speed = pushSpeed;
        s.id = nextId++;
        s.previousDistance = 0.5f;
        sliders.push_back(s);
        rideTimes.push_back(0.0f);
    }

    riderStuck = 0;
    for (size_t i = 0; i < sliders.size(); ++i) {
        Slider& s = sliders[i];
        s.previousDistance = s.distance;
        rideTimes[i] += dt;
        const TrackFrame F = path.frameAt(s.distance);
        const bool onStation = (F.flags & kFlagStation) != 0;
        // Flat at 2 m/s: a = -0.39 - 0.01 = -0.40 m/s², so in the station the push raises it to 1
        // m/s² while below pushSpeed.
        float a = -9.81f * F.forward.y - friction * 9.81f - drag * s.speed * s.speed;
        if (onStation && s.speed < pushSpeed) a = std::max(1.0f, a);
        const float oldSpeed = s.speed;
        s.speed = std::max(0.0f, s.speed + a * dt);
        s.distance += s.speed * dt;

        const glm::vec3 k = path.curvatureAt(s.distance);
        const float along = (s.speed - oldSpeed) / dt;
        const glm::vec3 G = (s.speed * s.speed * k + along * F.forward + glm::vec3(0.0f, 9.81f, 0.0f)) / 9.81f;
        const float lateral = glm::dot(F.right, G);
        const float vertical = glm::dot(F.up, G);
        // Vertical g is floored at 0.05 so weightless or negative g does not flip the lean.
        const float target = std::clamp(std::atan2(lateral, std::max(0.05f, vertical)), -1.2f, 1.2f);
        const float b = std::min(6.0f * dt, 1.0f);
        s.lean = (1.0f - b) * s.lean + b * target;

        maxSpeed = std::max(maxSpeed, s.speed);
        maxLateralG = std::max(maxLateralG, std::fabs(lateral));
        maxVerticalG = std::max(maxVerticalG, vertical);
        maxLeanDegrees = std::max(maxLeanDegrees, std::fabs(s.lean) * 57.2958f);

        if (s.speed < 0.05f && !onStation) {
            s.slowTimer += dt;
            if (s.slowTimer > 3.0f) riderStuck = 1;
        } else {
            s.slowTimer = 0.0f;
        }
    }

    size_t keep = 0;
    for (size_t i = 0; i < sliders.size(); ++i) {
        const Slider& s = sliders[i];
        if (s.distance >= L - 0.5f) {
            finishedCount += 1;
            lastRideSeconds = rideTimes[i];
            continue;
        }
        // Stalled for over 8 s: removed without counting as finished.
        if (s.slowTimer > 8.0f) continue;
        sliders[keep] = s;
        rideTimes[keep] = rideTimes[i];
        ++keep;
    }
    sliders.resize(keep);
    rideTimes.resize(keep);
}

} // namespace zlvr::coasters
