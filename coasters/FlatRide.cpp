// [SECTION] Cycle
// [SECTION] Rotor and elements
// [SECTION] Seats

#include "coasters/FlatRide.h"

#include "engine/platform/SmallMath.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace zlvr::coasters {

namespace {

constexpr float kGolden = 2.3999631f;

glm::mat4 T(float x, float y, float z) { return glm::translate(glm::mat4(1.0f), glm::vec3(x, y, z)); }
glm::mat4 R(float angle, glm::vec3 axis) { return glm::rotate(glm::mat4(1.0f), angle, axis); }
const glm::vec3 kX(1, 0, 0), kY(0, 1, 0), kZ(0, 0, 1);

glm::vec3 apply(const glm::mat4& m, glm::vec3 p) { return glm::vec3(m * glm::vec4(p, 1.0f)); }

} // namespace

// [SECTION] Cycle

void FlatRideState::reset(FlatRideType t) {
    type = uint8_t(t);
    running = 0;
    phaseTime = 0.0f;
    cycles = 0;
    pose = FlatRidePose{};
    previousPose = FlatRidePose{};
}

void FlatRideState::advance(float dt, bool allowed) {
    const FlatRideInfo& row = flatRideInfo(type);
    previousPose = pose;
    pose.clock += dt;
    phaseTime += dt;
    if (!running) {
        if (!allowed) {
            phaseTime = std::min(phaseTime, row.loadingSeconds);
        } else if (phaseTime >= row.loadingSeconds) {
            running = 1;
            phaseTime = 0.0f;
        }
        return;
    }
    const float rs = row.rideSeconds;
    const float d = std::min(phaseTime, rs);
    const float ramp = std::min(0.22f * rs, 7.0f);
    const float e = std::clamp(std::min(rs - d, d) / ramp, 0.0f, 1.0f);
    const float g = e * e * (3.0f - 2.0f * e);
    switch (std::min<uint8_t>(type, 6)) {
    case 0: pose.angle += 0.65f * g * dt; break;
    case 1: pose.angle += 0.12f * g * dt; break;
    case 2: pose.swing = std::sin(kTwoPi * d / 5.6f) * 1.134464f * g; break;
    case 3:
        pose.secondary += 1.9f * g * dt;
        pose.angle += 0.5f * g * dt;
        break;
    case 4:
        pose.swing = 0.95f * g;
        pose.angle += 0.95f * g * dt;
        break;
    case 5: {
        const float drop = rs / 3.0f;
        const float u = std::fmod(std::max(d, 0.0f), drop) / drop;
        if (u < 0.55f) {
            const float v = u / 0.55f;
            pose.secondary = 24.0f * v * v * (3.0f - 2.0f * v);
        } else if (u < 0.7f) {
            pose.secondary = 24.0f;
        } else if (u < 0.82f) {
            const float w = (u - 0.7f) / 0.12f;
            pose.secondary = 24.0f * std::max(1.0f - w * w, 0.0f);
        } else {
            const float w = (u - 0.82f) / 0.18f;
            pose.secondary = 0.35f * std::sin(9.0f * w) * std::max(1.0f - w, 0.0f);
        }
        break;
    }
    default: pose.angle += g * dt; break;
    }
    if (phaseTime >= rs) {
        running = 0;
        cycles += 1;
        pose.swing = 0.0f;
        phaseTime = 0.0f;
    }
}

float FlatRideState::phaseProgress() const {
    const FlatRideInfo& row = flatRideInfo(type);
    const float duration = running ? row.rideSeconds : row.loadingSeconds;
    return std::clamp(phaseTime / duration, 0.0f, 1.0f);
}

float FlatRideState::phaseRemaining() const {
    const FlatRideInfo& row = flatRideInfo(type);
    const float duration = running ? row.rideSeconds : row.loadingSeconds;
    return std::max(duration - phaseTime, 0.0f);
}

FlatRidePose lerpFlatRidePose(const FlatRidePose& a, const FlatRidePose& b, float t) {
    const float s = 1.0f - t;
    return {s * a.angle + t * b.angle, s * a.secondary + t * b.secondary, s * a.swing + t * b.swing,
            s * a.clock + t * b.clock};
}

glm::mat4 flatRideBaseTransform(glm::vec3 position, float yaw) {
    return glm::rotate(glm::translate(glm::mat4(1.0f), position), yaw, kY);
}

glm::mat4 basisFromDirection(glm::vec3 position, glm::vec3 direction, glm::vec3 upHint) {
    const glm::vec3 d = glm::normalize(direction);
    const glm::vec3 x = glm::normalize(glm::cross(d, upHint));
    const glm::vec3 y = glm::cross(x, d);
    return glm::mat4(glm::vec4(x, 0.0f), glm::vec4(y, 0.0f), glm::vec4(-d, 0.0f), glm::vec4(position, 1.0f));
}

glm::vec3 transformDirection(const glm::mat4& m, glm::vec3 v) { return glm::normalize(glm::mat3(m) * v); }

// [SECTION] Rotor and elements

glm::mat4 flatRideRotorTransform(FlatRideType type, const FlatRidePose& p) {
    switch (uint8_t(type)) {
    case 0:
    case 3:
    case 4: return R(p.angle, kY);
    case 1: return T(0, 12, 0) * R(p.angle, kX);
    case 2: return T(0, 11.5f, 0) * R(p.swing, kX);
    case 5: return T(0, p.secondary + 1.6f, 0);
    default: return glm::mat4(1.0f);
    }
}

glm::mat4 flatRideElementTransform(FlatRideType type, const FlatRidePose& p, uint32_t i) {
    const glm::mat4 rotor = flatRideRotorTransform(type, p);
    const float fi = float(i);
    switch (uint8_t(type)) {
    case 0: {
        float a = float(i / 2) * kTwoPi / 8.0f;
        if (i % 2 == 1) a += kPi / 8.0f;
        const float r = i % 2 == 0 ? 5.2f : 3.6f;
        const float h = 1.65f + 0.22f * std::sin(1.7f * fi + 5.0f * p.angle);
        const glm::vec3 position = apply(rotor, glm::vec3(r * std::cos(a), h, r * std::sin(a)));
        const glm::vec3 direction = glm::mat3(rotor) * glm::vec3(r * std::sin(a), 0.0f, -r * std::cos(a));
        return basisFromDirection(position, direction, kY);
    }
    case 1: {
        const float b = kTwoPi * fi / 12.0f;
        return T(0, 12.0f + 9.0f * std::sin(b - p.angle), 9.0f * std::cos(b - p.angle)) *
               R(0.04f * std::sin(1.3f * p.clock + fi), kX);
    }
    case 3: {
        const float b = kTwoPi * fi / 6.0f;
        return rotor * T(4.8f * std::cos(b), 0.45f, 4.8f * std::sin(b)) *
               R(b + p.secondary * (i % 2 == 0 ? 1.0f : -1.3f), kY);
    }
    case 4:
        return R(p.angle, kY) * R(-kTwoPi * fi / 24.0f, kY) * T(3.9f, 9.2f, 0) * R(p.swing, kZ) * T(0, -4.8f, 0);
    case 5: return rotor * R(-kTwoPi * fi / 12.0f, kY) * T(2.3f, 0, 0) * R(-kPi / 2.0f, kY);
    case 6: {
        const float phi = 0.75f * p.angle + kGolden * fi;
        const glm::vec3 position(4.5f * std::sin(0.9f * phi), 0.42f, 3.0f * std::sin(1.27f * phi + kGolden * fi));
        glm::vec3 direction(4.05f * std::cos(0.9f * phi), 0.0f, 3.81f * std::cos(1.27f * phi + kGolden * fi));
        direction = glm::length(direction) < 0.001f ? glm::vec3(0, 0, 1) : glm::normalize(direction);
        return basisFromDirection(position, direction, kY);
    }
    default: return glm::mat4(1.0f);
    }
}

// [SECTION] Seats

uint32_t flatRideSeatCount(FlatRideType type) {
    return uint8_t(type) < kFlatRideTypeCount ? flatRideInfo(type).riders : 0;
}

glm::mat4 flatRideSeatTransform(FlatRideType type, const FlatRidePose& p, uint32_t s) {
    auto element = [&](uint32_t i) { return flatRideElementTransform(type, p, i); };
    switch (uint8_t(type)) {
    case 0: return element(s % 16) * T(0, 0.12f, 0.05f);
    case 1: {
        const bool odd = s % 2 == 1;
        glm::mat4 m = element((s / 2) % 12) * T(0, -1.8f, odd ? -0.5f : 0.5f);
        return odd ? m * R(kPi, kY) : m;
    }
    case 2: {
        static constexpr float xs[4] = {-1.35f, -0.45f, 0.45f, 1.35f};
        static constexpr float zs[5] = {-4.6f, -2.3f, 0.0f, 2.3f, 4.6f};
        return flatRideRotorTransform(type, p) * T(xs[s % 4], -7.55f, zs[(s / 4) % 5] - 0.05f);
    }
    case 3: return element((s / 4) % 6) * R(float(s % 4) * kPi / 2.0f, kY) * T(0, 1.36f, 0.78f);
    case 4: return element(s % 24) * T(0, 0.2f, 0);
    case 5: return element(s % 12) * T(0, 0.45f, 0.1f);
    case 6: return element(s % 12) * T(0, 0.42f, 0);
    default: return glm::mat4(1.0f);
    }
}

SeatPoint flatRideSeatPoint(FlatRideType type, const FlatRidePose& p, uint32_t s) {
    SeatPoint out;
    glm::mat4 M(1.0f);
    glm::vec3 local, facing;
    switch (uint8_t(type)) {
    case 0: M = flatRideElementTransform(type, p, s % 16); local = {0, 0.95f, 0.1f}; facing = {0, -0.08f, -1}; break;
    case 1: M = flatRideElementTransform(type, p, s % 12); local = {-0.3f, -1.35f, 0}; facing = {1, -0.2f, 0}; break;
    case 2:
        M = flatRideRotorTransform(type, p);
        local = s % 2 == 1 ? glm::vec3(0, -6.25f, 0.15f) : glm::vec3(0, -6.25f, 4.75f);
        facing = {0, -0.05f, -1};
        out.up = transformDirection(M, kY);
        break;
    case 3: M = flatRideElementTransform(type, p, s % 6); local = {0.6f, 1.6f, 0}; facing = {1, -0.12f, 0}; break;
    case 4:
        M = flatRideElementTransform(type, p, s % 24);
        local = {0, 1.05f, 0.1f};
        facing = {0, -0.1f, -1};
        out.up = transformDirection(M, kY);
        break;
    case 5: M = flatRideElementTransform(type, p, s % 12); local = {0, 1.15f, 0.15f}; facing = {0, -0.25f, -1}; break;
    case 6: M = flatRideElementTransform(type, p, s % 12); local = {0, 1, 0.05f}; facing = {0, -0.05f, -1}; break;
    default: return out;
    }
    out.point = apply(M, local);
    out.facing = transformDirection(M, facing);
    return out;
}

} // namespace zlvr::coasters
