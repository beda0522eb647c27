#pragma once
// Swimmers on a water slide: launched from the top one after another, they
// slide down the open path under gravity, friction and drag, lean into the
// curves and leave at the end. Holds the slide's statistics since the last
// reset. Distances are not wrapped: slides are open.

#include "coasters/TrackPath.h"

#include <cstdint>
#include <vector>

namespace zlvr::coasters {

struct Slider {
    float distance = 0.0f;
    float speed = 0.0f;     // never negative
    float lean = 0.0f;      // radians, -1.2..1.2
    uint32_t id = 0;        // unique per slide, kept across resets
    float slowTimer = 0.0f; // seconds below 0.05 m/s outside the station
    float previousDistance = 0.0f;
};

struct SlideState {
    float friction = 0.04f; // times 9.81
    float drag = 0.0025f;   // times speed^2
    float pushSpeed = 1.8f;
    float spawnInterval = 3.5f;
    float minGap = 12.0f;
    std::vector<Slider> sliders;
    std::vector<float> rideTimes; // one per swimmer, same order
    float maxSpeed = 0.0f;
    float lastRideSeconds = 0.0f;
    float maxLateralG = 0.0f;
    float maxVerticalG = 1.0f;
    float maxLeanDegrees = 0.0f;
    uint32_t finishedCount = 0;
    uint8_t riderStuck = 0;
    float spawnTimer = 0.0f;
    uint32_t nextId = 1;

    // Removes every swimmer and the statistics; the next tick launches one.
    void reset();
    void tick(const TrackPath& path, float dt);
};

} // namespace zlvr::coasters
