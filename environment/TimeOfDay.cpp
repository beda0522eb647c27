/*
 * Turns the park's day clock into the sun, the sky and the directional light, and saves and loads
 * the clock. lightingForHour places the sun from the hour. It then asks skyColoursForElevation for
 * colours eased between rows of skyKeyframes, derives the lamp and star factors, and picks the sun
 * or the moon as the light. read takes the fields in the order write emits them.
 */
#include "environment/TimeOfDay.h"

#include "engine/platform/SmallMath.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace zlvr::environment {

namespace {

// std::fmod keeps the sign of its first argument, so a negative remainder is moved up by one day:
// -1 becomes 23, and 25 becomes 1.
float wrapHour(float h) {
    h = std::fmod(h, 24.0f);
    return h < 0.0f ? h + 24.0f : h;
}


glm::vec3 mixColour(const glm::vec3& a, const glm::vec3& b, float s) { return a * (1.0f - s) + b * s; }

} // namespace

// Columns follow SkyKeyframe: elevation in degrees, then zenith, horizon and ground colours, sky
// scalar and exposure. skyColoursForElevation scans the rows in order, so the elevations must stay
// ascending.
const std::array<SkyKeyframe, 5> skyKeyframes{{
    {-18.0f, {0.004f, 0.007f, 0.02f}, {0.015f, 0.025f, 0.055f}, {0.01f, 0.012f, 0.018f}, 0.9f, 2.2f},
    {-8.0f, {0.01f, 0.018f, 0.06f}, {0.08f, 0.07f, 0.12f}, {0.02f, 0.02f, 0.03f}, 0.7f, 1.7f},
    {-2.0f, {0.05f, 0.08f, 0.22f}, {0.55f, 0.3f, 0.25f}, {0.06f, 0.05f, 0.05f}, 0.55f, 1.3f},
    {6.0f, {0.18f, 0.3f, 0.6f}, {0.95f, 0.6f, 0.35f}, {0.18f, 0.15f, 0.12f}, 0.35f, 0.95f},
    {20.0f, {0.16f, 0.36f, 0.82f}, {0.62f, 0.76f, 0.92f}, {0.25f, 0.22f, 0.18f}, 0.35f, 0.75f},
}};

float TimeOfDay::advance(float dt) {
    if (running == 0 || minutesPerDay <= 0.0f) return hour;
    // One tick of 1/60 s at the default 24 minutes per day adds (1/60) / 1440 x 24 = 1/3600 h, so
    // sixty ticks make one game minute.
    hour = wrapHour(hour + dt / (minutesPerDay * 60.0f) * 24.0f);
    return hour;
}

TimeOfDay TimeOfDay::read(ByteReader& reader) {
    if (reader.readU32() != 1) throw std::runtime_error("Versión de ambiente no soportada");
    TimeOfDay time;
    const float hour = reader.readFloat();
    time.running = reader.readU8();
    const float minutes = reader.readFloat();
    // NaN would pass any clamp and stop the clock and the sky for good.
    if (!std::isfinite(hour) || !std::isfinite(minutes)) throw std::runtime_error("Ambiente dañado");
    time.hour = wrapHour(hour);
    time.minutesPerDay = std::clamp(minutes, 1.0f, 240.0f);
    return time;
}

void TimeOfDay::write(std::vector<uint8_t>& out) const {
    appendU32(out, 1);
    appendFloat(out, hour);
    appendU8(out, running);
    appendFloat(out, minutesPerDay);
}

SkyKeyframe skyColoursForElevation(float e) {
    SkyKeyframe out;
    if (e <= skyKeyframes.front().elevation) {
        out = skyKeyframes.front();
    } else if (e > skyKeyframes.back().elevation) {
        out = skyKeyframes.back();
    } else {
        size_t k = 1;
        while (k + 1 < skyKeyframes.size() && e > skyKeyframes[k].elevation) ++k;
        const SkyKeyframe& a = skyKeyframes[k - 1];
        const SkyKeyframe& b = skyKeyframes[k];
        const float s = smoothstep01((e - a.elevation) / (b.elevation - a.elevation));
        out.zenithColour = mixColour(a.zenithColour, b.zenithColour, s);
        out.horizonColour = mixColour(a.horizonColour, b.horizonColour, s);
        out.groundColour = mixColour(a.groundColour, b.groundColour, s);
        out.skyScalar = (1.0f - s) * a.skyScalar + s * b.skyScalar;
        out.exposure = (1.0f - s) * a.exposure + s * b.exposure;
    }
    out.elevation = e;
    return out;
}

Lighting lightingForHour(float hour) {
    Lighting l;
    const float h = wrapHour(hour);
    const float a = wrapHour(h - 6.5f); // hours since sunrise at 06:30
    if (a <= 14.0f) {
        // The day arc lasts 14 hours, 06:30 to 20:30. Elevation peaks at 62 degrees at a = 7
        // (13:30), while the azimuth sweeps from 70 to 290.
        l.sunElevation = 62.0f * std::sin(kPi * a / 14.0f);
        l.sunAzimuth = 70.0f + 220.0f * a / 14.0f;
    } else {
        // At night d runs 0..1 over ten hours. The sun bottoms out at -40 degrees at d = 0.5
        // (01:30), and its azimuth goes on from 290 to 430 without wrapping.
        const float d = (a - 14.0f) / 10.0f;
        l.sunElevation = -40.0f * std::sin(kPi * d);
        l.sunAzimuth = 290.0f + 140.0f * d;
    }

    const SkyKeyframe sky = skyColoursForElevation(l.sunElevation);
    l.zenithColour = sky.zenithColour;
    l.horizonColour = sky.horizonColour;
    l.groundColour = sky.groundColour;
    l.skyScalar = sky.skyScalar;
    l.exposure = sky.exposure;

    const float e = l.sunElevation;
    // The ramp argument is 0 at -4 degrees and 1 at 8, so the lamps fade out as the sun climbs
    // through that band; the stars do the same between -14 and -3 degrees.
    l.lightsFactor = 1.0f - smoothstep01((e + 4.0f) / 12.0f);
    l.starsFactor = 1.0f - smoothstep01((e + 14.0f) / 11.0f);

    if (e > -3.0f) {
        l.lightAzimuth = l.sunAzimuth;
        l.lightElevation = e;
        l.lightIntensity = 3.0f;
        l.lightColour = {1.0f, 0.93f, 0.82f};
        l.moonLight = 0;
    } else {
        l.moonLight = 1;
        l.lightAzimuth = std::fmod(l.sunAzimuth + 180.0f, 360.0f);
        // The moon sits opposite the sun and stands higher as the sun sinks: e = -10 gives 28
        // degrees, and the result is capped at 50. Its intensity rises from 0 at -3 degrees to 0.3
        // at -10, so the hand-over at -3 brings no jump.
        l.lightElevation = std::clamp(20.0f - 0.8f * e, 20.0f, 50.0f);
        l.lightIntensity = 0.3f * smoothstep01((e + 3.0f) / -7.0f);
        l.lightColour = {0.55f, 0.68f, 1.0f};
    }
    return l;
}

std::string formatClock(float hour) {
    const float h = wrapHour(hour);
    const int minutes = static_cast<int>(h * 60.0f);
    return fmt::format("{:02}:{:02}", (minutes / 60) % 24, minutes % 60);
}

} // namespace zlvr::environment
