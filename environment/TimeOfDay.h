#pragma once
// The park's day clock and the sun, moon and sky it gives for an hour.
//
// TimeOfDay is saved with the park as the "ENVI" section. The fixed tick calls
// advance(1/60) once per tick; the frame entry turns the hour into a Lighting
// with lightingForHour and hands it to the renderer's settings with applyTo.
// Hours are 0 <= hour < 24, angles here are degrees, colours linear RGB.
// Main thread only. Only TimeOfDay::read throws (std::runtime_error).

#include "app/ByteReader.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

namespace zlvr::environment {

struct TimeOfDay {
    float hour = 11.0f;
    uint8_t running = 1;
    float minutesPerDay = 24.0f; // real minutes per game day; 1..240 once loaded

    // Moves the clock on by `dt` real seconds when it runs and the day length
    // is positive; wraps at 24. Returns the new hour.
    float advance(float dt);

    // The "ENVI" payload: u32 version 1, f32 hour, u8 running, f32 minutes per
    // day. Throws "Datos incompletos", "Versión de ambiente no soportada", or
    // "Ambiente dañado" for an hour or day length that is not a finite number.
    static TimeOfDay read(ByteReader& reader);
    void write(std::vector<uint8_t>& out) const;
};

struct SkyKeyframe {
    float elevation = 0.0f;
    glm::vec3 zenithColour{0.0f};
    glm::vec3 horizonColour{0.0f};
    glm::vec3 groundColour{0.0f};
    float skyScalar = 0.0f;
    float exposure = 0.0f;
};

// Five rows sorted by sun elevation, from deep night to full day.
extern const std::array<SkyKeyframe, 5> skyKeyframes;

struct Lighting {
    float sunAzimuth = 0.0f;
    float sunElevation = 0.0f;
    float lightAzimuth = 0.0f;
    float lightElevation = 0.0f;
    float lightIntensity = 0.0f;
    glm::vec3 lightColour{0.0f};
    float skyScalar = 0.0f;
    glm::vec3 zenithColour{0.0f};
    glm::vec3 horizonColour{0.0f};
    glm::vec3 groundColour{0.0f};
    float exposure = 0.0f;
    float lightsFactor = 0.0f; // 0..1, how far the park's lamps are on
    float starsFactor = 0.0f;  // 0..1, how far the stars show
    uint8_t moonLight = 0;     // 1 when the directional light is the moon

    // Writes the lighting fields of the renderer's settings, which bear the
    // same names; the effect settings and the sun's own position stay alone.
    template <class Settings>
    void applyTo(Settings& settings) const {
        settings.lightAzimuth = lightAzimuth;
        settings.lightElevation = lightElevation;
        settings.lightIntensity = lightIntensity;
        settings.lightColour = lightColour;
        settings.skyScalar = skyScalar;
        settings.zenithColour = zenithColour;
        settings.horizonColour = horizonColour;
        settings.groundColour = groundColour;
        settings.exposure = exposure;
        settings.lightsFactor = lightsFactor;
        settings.starsFactor = starsFactor;
    }
};

Lighting lightingForHour(float hour);

// The sky row for a sun elevation, eased between the two keyframes around it;
// the result's elevation is the one asked for.
SkyKeyframe skyColoursForElevation(float elevation);

// "HH:MM" of an hour; any hour is wrapped into 0..24 first.
std::string formatClock(float hour);

} // namespace zlvr::environment
