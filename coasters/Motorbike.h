#pragma once
// The motorbike of a motorbike circuit: a point on the circuit's track path
// with a sideways offset, a height above the course, lean and pitch.
//
// `BikeState::step` advances it by one step of at most 0.05 s (a longer step
// is cut to 0.05 s, not split), integrating the speed first and then the
// distance. The bike rides the course (mode 0), flies after a crest or a jump
// (mode 1) or lies on the ground after a crash (mode 2) until `crashTime` has
// passed, then stands up near the centre line. Controls outside -1..1 are
// clamped; a path of fewer than 2 samples or a step of 0 s or less changes
// nothing. Main thread only.

#include "coasters/TrackPath.h"

#include <cstdint>

#include <glm/glm.hpp>

namespace zlvr::coasters {

// One step's controls.
struct BikeInput {
    float throttle = 0.0f;  // -1..1: positive accelerates, negative brakes and reverses
    float steer = 0.0f;     // -1..1: positive pushes towards the track's right
    float nosePitch = 0.0f; // -1..1: turns the nose while airborne
    uint8_t jump = 0;       // jump when the suspension is loaded
};

struct BikeState {
    enum Mode : uint8_t { Riding = 0, Airborne = 1, Crashed = 2 };

    uint8_t mode = Riding;
    float distance = 0.0f;      // along the path, m
    float speed = 0.0f;         // along the path, m/s
    float sideOffset = 0.0f;    // along the track's right vector, m
    float sideSpeed = 0.0f;     // m/s
    float lean = 0.0f;          // roll about the forward axis, rad
    float pitch = 0.0f;         // nose angle, rad, positive lifts the nose
    float height = 0.0f;        // above the course while airborne, m
    float verticalSpeed = 0.0f; // along the track's up vector, m/s
    float compression = 0.0f;   // suspension, m
    float crashTimer = 0.0f;    // seconds left lying after a crash
    float odometer = 0.0f;      // metres driven
    uint32_t crashes = 0;
    uint32_t laps = 0;

    // Tuning.
    float halfWidth = 3.4f;            // half width of the course, m
    float throttleAccel = 11.0f;       // m/s² at full throttle
    float brakeAccel = 16.0f;          // m/s² at full negative throttle
    float topSpeed = 26.0f;            // m/s
    float dragQuadratic = 0.018f;      // per speed², 1/m
    float dragConstant = 1.1f;         // m/s²
    float steerAccel = 11.0f;          // sideways m/s² at full steer
    float sideDamping = 6.5f;          // 1/s
    float edgePush = 26.0f;            // m/s² back from the edge
    float edgeZone = 0.7f;             // band inside halfWidth where the push acts, m
    float crashSideSpeed = 4.2f;       // outward speed at the edge that crashes, m/s
    float maxCompression = 0.22f;      // m
    float suspensionStiffness = 42.0f; // m/s² per metre of compression
    float suspensionRate = 7.5f;       // 1/s
    float jumpSpeed = 4.2f;            // extra take-off speed at full compression, m/s
    float maxLandingPitch = 1.15f;     // rad
    float maxLandingSinkSpeed = 15.0f; // m/s
    float airPitchRate = 2.6f;         // rad/s per unit nosePitch
    float airPitchDamping = 2.2f;      // 1/s
    float crashTime = 2.4f;            // s

    // Standing at `distance` on the course; the crash and lap counts and the
    // tuning stay.
    void reset(float distance);
    void step(const TrackPath& path, const BikeInput& input, float dt);
    // Frame position + right x sideOffset + up x (height - compression).
    glm::vec3 position(const TrackPath& path) const;
    // Model matrix: x right, y up, z minus forward (models face local -Z),
    // pitched and leaned (lying on its side while crashed).
    glm::mat4 transform(const TrackPath& path) const;

private:
    void stepCrashed(const TrackPath& path, float h);
    void stepAirborne(const TrackPath& path, const TrackFrame& F, glm::vec3 K, const BikeInput& in, float h);
    void stepRiding(const TrackPath& path, const TrackFrame& F, glm::vec3 K, const BikeInput& in, float h);
    void crash(float leanSide);
};

} // namespace zlvr::coasters
