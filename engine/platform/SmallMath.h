#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zlvr {

// The circle's constants as floats, shared so that every turn and arc in the
// game uses the very same values.
inline constexpr float kPi = std::numbers::pi_v<float>;
inline constexpr float kTwoPi = 2.0f * kPi;
inline constexpr float kDegree = kPi / 180.0f;

inline float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// A figure kept between 0 and 100, such as a need or a rating.
inline float clamp100(float v) { return std::clamp(v, 0.0f, 100.0f); }

// 0 below 0, 1 above 1, a smooth S between.
inline float smoothstep01(float x) {
    const float t = std::clamp(x, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// 0 below `a`, 1 above `b`, a smooth S between.
inline float smoothstep(float a, float b, float v) { return smoothstep01((v - a) / (b - a)); }

// An angle brought into -pi..pi.
inline float wrapAngle(float a) { return std::atan2(std::sin(a), std::cos(a)); }

} // namespace zlvr
