/*
 * Moves a motorbike along a track path, one capped step at a time. step clamps the controls, reads
 * the path frame and curvature once at the current distance, and hands both to one of three mode
 * steppers. The riding stepper integrates speed before distance, then the sideways motion with an
 * edge bounce or crash, then lean, suspension and take-off. The airborne stepper integrates height
 * and decides between landing and crashing at touchdown. The crashed stepper slows everything down
 * until the timer runs out, while position and transform turn the state into a placement for
 * drawing.
 */
#include "coasters/Motorbike.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace zlvr::coasters {

namespace {

constexpr float kGravity = 9.81f;
constexpr float kMaxStep = 0.05f;
// The roll a crashed bike is drawn with, lying on one side.
constexpr float kFallenRoll = 1.4f;

// A control that is not finite counts as 0; for example, a NaN steer gives no steering.
float clampUnit(float v) { return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f; }

glm::vec3 rotateAbout(glm::vec3 v, glm::vec3 axis, float angle) {
    // w = 0 makes the rotation act on a direction, so the matrix's translation never applies.
    return glm::vec3(glm::rotate(glm::mat4(1.0f), angle, axis) * glm::vec4(v, 0.0f));
}

} // namespace

void BikeState::reset(float at) {
    mode = Riding;
    distance = at;
    speed = sideOffset = sideSpeed = lean = pitch = height = verticalSpeed = compression = crashTimer = odometer =
        0.0f;
}

glm::vec3 BikeState::position(const TrackPath& path) const {
    const TrackFrame F = path.frameAt(distance);
    return F.position + F.right * sideOffset + F.up * (height - compression);
}

glm::mat4 BikeState::transform(const TrackPath& path) const {
    const TrackFrame F = path.frameAt(distance);
    glm::vec3 forward = F.forward, up = F.up;
    if (std::abs(pitch) > 1e-4f) {
        const glm::vec3 side = glm::normalize(glm::cross(F.forward, F.up));
        // A positive turn about the right-hand side lifts the nose.
        forward = glm::normalize(rotateAbout(forward, side, pitch));
        up = glm::normalize(rotateAbout(up, side, pitch));
    }
    // A crashed bike is always drawn fully on its side, whatever its lean; only the sign of lean
    // picks which side.
    const float roll = mode == Crashed ? (lean >= 0.0f ? kFallenRoll : -kFallenRoll) : lean;
    if (std::abs(roll) > 1e-4f) up = glm::normalize(rotateAbout(up, forward, roll));
    // right is rebuilt from the pitched and rolled axes so the three basis columns stay
    // orthogonal.
    const glm::vec3 right = glm::normalize(glm::cross(forward, up));
    return glm::mat4(glm::vec4(right, 0.0f), glm::vec4(up, 0.0f), glm::vec4(-forward, 0.0f),
                     glm::vec4(position(path), 1.0f));
}

void BikeState::crash(float leanSide) {
    mode = Crashed;
    crashTimer = crashTime;
    crashes += 1;
    lean = leanSide >= 0.0f ? kFallenRoll : -kFallenRoll;
}

void BikeState::step(const TrackPath& path, const BikeInput& input, float dt) {
    if (path.samples.size() < 2 || !(dt > 0.0f)) return;
    // A longer step is cut rather than split; for example, dt = 0.2 runs as a single 0.05 s step.
    const float h = std::min(dt, kMaxStep);
    BikeInput in = input;
    in.throttle = clampUnit(in.throttle);
    in.steer = clampUnit(in.steer);
    in.nosePitch = clampUnit(in.nosePitch);
    const TrackFrame F = path.frameAt(distance);
    const glm::vec3 K = path.curvatureAt(distance);
    switch (mode) {
    case Crashed: stepCrashed(path, h); break;
    case Airborne: stepAirborne(path, F, K, in, h); break;
    default: stepRiding(path, F, K, in, h); break;
    }
}

void BikeState::stepCrashed(const TrackPath& path, float h) {
    crashTimer -= h;
    // e is the fraction of speed lost this step; at h = 0.05, e is about 0.26.
    const float e = 1.0f - std::exp(-6.0f * h);
    speed -= speed * e;
    distance = path.wrapDistance(distance + speed * h);
    sideSpeed -= sideSpeed * e;
    sideOffset = std::clamp(sideOffset + sideSpeed * h, -1.6f * halfWidth, 1.6f * halfWidth);
    height *= std::exp(-12.0f * h);
    pitch *= std::exp(-5.0f * h);
    // On standing up the bike is at rest and pulled back to within 0.8 halfWidth, although while
    // lying it may slide out to 1.6 halfWidth.
    if (crashTimer <= 0.0f) {
        mode = Riding;
        speed = 0.0f;
        sideOffset = std::clamp(sideOffset, -0.8f * halfWidth, 0.8f * halfWidth);
        sideSpeed = lean = pitch = height = 0.0f;
    }
}

void BikeState::stepAirborne(const TrackPath& path, const TrackFrame& F, glm::vec3 K, const BikeInput& in, float h) {
    // The acceleration pressing into the course: gravity along up plus the curvature term, which
    // turns negative over a crest.
    const float normal = kGravity * F.up.y + speed * speed * glm::dot(K, F.up);
    verticalSpeed -= h * normal;
    height = std::min(40.0f, height + h * verticalSpeed);

    distance = path.wrapDistance(distance + speed * h);
    sideOffset = std::clamp(sideOffset + h * sideSpeed, -halfWidth, halfWidth);
    odometer += speed * h;

    pitch = (pitch + h * airPitchRate * in.nosePitch) * std::exp(-airPitchDamping * h);
    pitch = std::clamp(pitch, -1.4f, 1.4f);
    lean += (1.0f - std::exp(-3.0f * h)) * (0.35f * in.steer - lean);
    compression *= std::exp(-10.0f * h);

    if (height > 0.0f) return;
    // sink is the downward speed at touchdown.
    const float sink = -verticalSpeed;
    height = 0.0f;
    verticalSpeed = 0.0f;
    // For example, a landing pitch of 1.2 rad or a sink of 16 m/s crashes.
    if (std::abs(pitch) > maxLandingPitch || sink > maxLandingSinkSpeed) {
        crash(lean);
        return;
    }
    mode = Riding;
    // A sink of 10 m/s gives 0.2 m of compression.
    compression = std::min(0.02f * sink, maxCompression);
    // At a pitch of 1.0 the bike keeps 65 % of its speed.
    speed *= std::max(0.55f, 1.0f - 0.35f * std::abs(pitch));
    pitch = 0.0f;
}

void BikeState::stepRiding(const TrackPath& path, const TrackFrame& F, glm::vec3 K, const BikeInput& in, float h) {
    // Along the course.
    speed += h * in.throttle * (in.throttle >= 0.0f ? throttleAccel : brakeAccel) - h * kGravity * F.forward.y;
    const float s = speed > 0.0f ? 1.0f : -1.0f;
    speed -= h * s * (dragQuadratic * speed * speed + dragConstant);
    // Reversing is capped at 4 m/s.
    speed = std::clamp(speed, -4.0f, topSpeed);
    // One step of rolling drag never reaches the snap, so a bike at rest
    // stays at exactly 0.
    if (std::abs(speed) < 0.05f && std::abs(in.throttle) < 0.01f) speed = 0.0f;

    const float before = distance;
    distance = path.wrapDistance(distance + speed * h);
    // A lap counts only when a closed path wraps while the bike moves forward.
    if (path.closed && speed > 0.0f && distance < before) laps += 1;
    odometer += speed * h;

    // Sideways: the curve throws the bike outward, camber pulls it down, the
    // rider steers and the edge pushes back.
    const float steering = steerAccel * in.steer * std::clamp(std::abs(speed) / 8.0f, 0.0f, 1.0f);
    const float centrifugal = -speed * speed * glm::dot(K, F.right);
    const float inner = halfWidth - edgeZone;
    float push = 0.0f;
    if (std::abs(sideOffset) > inner) {
        // depth goes from 0 at the inner band edge to 1 at halfWidth. For example, an offset of
        // 3.05 gives depth 0.5 and a push of 13 m/s².
        const float depth = std::min(1.5f, (std::abs(sideOffset) - inner) / std::max(0.01f, edgeZone));
        push = -(sideOffset > 0.0f ? 1.0f : -1.0f) * edgePush * depth;
    }
    const float accel = centrifugal - kGravity * F.right.y + steering + push;
    sideSpeed = (sideSpeed + h * accel) * std::exp(-sideDamping * h);
    sideOffset += sideSpeed * h;

    // Past the edge the bike is pinned to it. An outward sideSpeed above crashSideSpeed crashes; a
    // slower one bounces back at a quarter of that speed and loses 7 % of the forward speed.
    if (std::abs(sideOffset) > halfWidth) {
        const bool outward = sideOffset * sideSpeed > 0.0f;
        const float side = sideOffset > 0.0f ? 1.0f : -1.0f;
        sideOffset = side * halfWidth;
        if (outward && std::abs(sideSpeed) > crashSideSpeed) {
            crash(side);
            return;
        }
        if (outward) {
            speed *= 0.93f;
            sideSpeed = -0.25f * sideSpeed;
        }
    }

    // Leaning into what the rider and the curve ask for, at the speed left
    // after any bounce.
    const float steered = steerAccel * in.steer * std::clamp(std::abs(speed) / 8.0f, 0.0f, 1.0f);
    const float thrown = -speed * speed * glm::dot(K, F.right);
    // A lateral demand of 9.81 m/s² gives a target lean of atan2(9.81, 9.81) ≈ 0.785 rad.
    const float target = std::clamp(std::atan2(0.5f * steered + thrown, kGravity), -0.95f, 0.95f);
    lean += (1.0f - std::exp(-7.0f * h)) * (target - lean);
    pitch *= std::exp(-8.0f * h);

    // Suspension, with the speed after any bounce.
    const float normal = speed * speed * glm::dot(K, F.up) + kGravity * F.up.y;
    // On level ground, 9.81 / 42 ≈ 0.234 m, which is clamped to 0.22.
    const float wanted = std::clamp(std::max(0.0f, normal) / suspensionStiffness, 0.0f, maxCompression);
    compression += (1.0f - std::exp(-suspensionRate * h)) * (wanted - compression);

    // Take-off: the course drops away faster than gravity, or the rider jumps
    // off a loaded suspension.
    bool takeOff = false;
    if (normal < 0.0f) {
        // Stored compression becomes the lift-off speed; 0.22 m gives 1.76 m/s.
        verticalSpeed = 8.0f * compression;
        takeOff = true;
    } else if (in.jump && compression > 0.25f * maxCompression) {
        // Full compression gives 4.2 + 1.2 = 5.4 m/s; the jump needs more than 0.055 m of
        // compression.
        verticalSpeed = compression / maxCompression * jumpSpeed + 1.2f;
        takeOff = true;
    }
    if (takeOff) {
        mode = Airborne;
        compression = 0.0f;
        // A small positive height marks the bike as off the course when the airborne stepper runs.
        height = 0.001f;
    }
}

} // namespace zlvr::coasters
