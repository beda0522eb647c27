/*
 * Tests the day cycle: the sun, moon, sky, exposure and lamp factors from lightingForHour, and
 * skyColoursForElevation's blending between keyframe rows. It also covers Lighting::applyTo, clock
 * text, TimeOfDay::advance, and the write/read round trip of the saved time section with its
 * clamps and rejections. enviPayload builds read's input field by field in the order write uses,
 * so single fields can be made out of range, non-finite or short.
 */
#include "environment/TimeOfDay.h"

#include "support/ThrowsMessage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zlvr::environment {
namespace {

// The fields and widths are u32 version, float hour, u8 running flag and float minutes per day, 4
// + 4 + 1 + 4 = 13 bytes, the same size write produces.
std::vector<uint8_t> enviPayload(uint32_t version, float hour, uint8_t running, float minutes) {
    std::vector<uint8_t> out;
    appendU32(out, version);
    appendFloat(out, hour);
    appendU8(out, running);
    appendFloat(out, minutes);
    return out;
}

// Drops the final byte, so the last float is cut short.
std::vector<uint8_t> shortened(std::vector<uint8_t> bytes) {
    bytes.pop_back();
    return bytes;
}

TEST(TimeOfDay, SunAndMoonThroughTheDay) {
    const Lighting dawn = lightingForHour(6.5f);
    // At 6.5 h the sun sits on the horizon at azimuth 70, and with moonLight 0 the directional
    // light follows the sun.
    EXPECT_NEAR(dawn.sunAzimuth, 70.0f, 1e-4f);
    EXPECT_NEAR(dawn.sunElevation, 0.0f, 1e-4f);
    EXPECT_EQ(dawn.moonLight, 0);
    EXPECT_NEAR(dawn.lightElevation, 0.0f, 1e-4f);

    const Lighting noon = lightingForHour(13.0f);
    EXPECT_GT(noon.sunElevation, 50.0f);
    EXPECT_LT(noon.lightsFactor, 0.01f);
    EXPECT_EQ(noon.starsFactor, 0.0f);
    EXPECT_EQ(noon.lightIntensity, 3.0f);

    const Lighting night = lightingForHour(1.0f);
    EXPECT_GT(night.lightsFactor, 0.99f);
    EXPECT_EQ(night.moonLight, 1);
    EXPECT_GT(night.starsFactor, 0.9f);
    EXPECT_NEAR(night.exposure, 2.2f, 1e-5f);
    EXPECT_GT(night.exposure, noon.exposure);
    EXPECT_NEAR(noon.exposure, 0.75f, 1e-5f);

    // 1.5 h is the sun's lowest point, -40°; the directional light then comes from the moon at
    // azimuth 180 and elevation 50, with intensity 0.3.
    const Lighting deepest = lightingForHour(1.5f);
    EXPECT_NEAR(deepest.sunElevation, -40.0f, 1e-3f);
    EXPECT_NEAR(deepest.lightAzimuth, 180.0f, 1e-3f);
    EXPECT_EQ(deepest.lightElevation, 50.0f);
    EXPECT_NEAR(deepest.lightIntensity, 0.3f, 1e-6f);

    // Negative hours wrap to the evening.
    EXPECT_EQ(lightingForHour(-1.0f).sunElevation, lightingForHour(23.0f).sunElevation);
}

TEST(TimeOfDay, MoonRisesFromZeroAtThreeDegreesBelow) {
    // Find the hour after sunset where the sun reaches -3 degrees and check
    // the light on both sides of it.
    float before = 20.5f, after = 21.5f;
    // This bisects: 60 halvings leave before and after on either side of the -3° crossing,
    // provided the sun falls through -3° between 20.5 h and 21.5 h.
    for (int i = 0; i < 60; ++i) {
        const float mid = 0.5f * (before + after);
        (lightingForHour(mid).sunElevation > -3.0f ? before : after) = mid;
    }
    EXPECT_EQ(lightingForHour(before).moonLight, 0);
    const Lighting moon = lightingForHour(after);
    EXPECT_EQ(moon.moonLight, 1);
    // Just past the crossing the moon becomes the light, but its intensity starts from 0, so the
    // switch does not jump.
    EXPECT_NEAR(moon.lightIntensity, 0.0f, 1e-4f);
}

TEST(TimeOfDay, SkyKeyframesAtAndBetweenRows) {
    const SkyKeyframe low = skyColoursForElevation(-18.0f);
    EXPECT_EQ(low.zenithColour, skyKeyframes[0].zenithColour);
    EXPECT_EQ(low.exposure, skyKeyframes[0].exposure);
    const SkyKeyframe high = skyColoursForElevation(20.0f);
    EXPECT_EQ(high.horizonColour, skyKeyframes[4].horizonColour);
    EXPECT_EQ(high.skyScalar, skyKeyframes[4].skyScalar);
    EXPECT_EQ(skyColoursForElevation(75.0f).groundColour, skyKeyframes[4].groundColour);
    // Elevations beyond the table take the end rows' colours, while the returned elevation field
    // keeps the value asked for.
    EXPECT_EQ(skyColoursForElevation(-90.0f).elevation, -90.0f);

    // Halfway between -8 and -2 the smoothstep is exactly 0.5.
    const SkyKeyframe mid = skyColoursForElevation(-5.0f);
    EXPECT_NEAR(mid.exposure, 0.5f * (1.7f + 1.3f), 1e-6f);
    EXPECT_NEAR(mid.horizonColour.x, 0.5f * (0.08f + 0.55f), 1e-6f);
    // At a row's own elevation the row itself comes out.
    EXPECT_NEAR(skyColoursForElevation(6.0f).exposure, 0.95f, 1e-6f);
}

TEST(TimeOfDay, ApplyToWritesTheLightingFieldsOnly) {
    struct Settings {
        float lightAzimuth = 0, lightElevation = 0, lightIntensity = 0;
        glm::vec3 lightColour{0};
        float skyScalar = 0;
        glm::vec3 zenithColour{0}, horizonColour{0}, groundColour{0};
        float exposure = 0;
        float bloomStrength = 7; // an effect setting in between
        float lightsFactor = 0, starsFactor = 0;
    } settings;
    const Lighting l = lightingForHour(1.5f);
    // bloomStrength must keep its 7, showing the call writes the lighting fields and leaves the
    // one between them alone.
    l.applyTo(settings);
    EXPECT_EQ(settings.lightAzimuth, l.lightAzimuth);
    EXPECT_EQ(settings.lightColour, l.lightColour);
    EXPECT_EQ(settings.groundColour, l.groundColour);
    EXPECT_EQ(settings.exposure, l.exposure);
    EXPECT_EQ(settings.starsFactor, l.starsFactor);
    EXPECT_EQ(settings.bloomStrength, 7);
}

TEST(TimeOfDay, ClockText) {
    // Hours wrap into 0..24 and minutes are truncated: 23.999 h is 23:59.94 and shows 23:59, -1
    // shows 23:00 and 24 shows 00:00.
    const struct { float hour; const char* text; } cases[] = {
        {-1.0f, "23:00"}, {24.0f, "00:00"}, {23.999f, "23:59"}, {9.5f, "09:30"}, {0.0f, "00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatClock(c.hour), c.text) << c.hour;
}

TEST(TimeOfDay, AdvanceMovesOneGameMinutePerRealSecond) {
    TimeOfDay t;
    t.hour = 10.0f;
    // 1/60 s of real time advances 1/3600 h, one game second, so 3600 such steps make one game
    // hour.
    EXPECT_NEAR(t.advance(1.0f / 60.0f) - 10.0f, 1.0f / 3600.0f, 1e-5f);
    for (int i = 1; i < 3600; ++i) t.advance(1.0f / 60.0f);
    EXPECT_NEAR(t.hour, 11.0f, 2e-3f);

    // From 23.99 h, 60 real seconds add one hour and wrap past midnight to about 0.99 h.
    t.hour = 23.99f;
    for (int i = 0; i < 60; ++i) t.advance(1.0f);
    EXPECT_LT(t.hour, 1.0f);

    TimeOfDay stopped;
    stopped.running = 0;
    // When stopped, or with minutesPerDay 0, advance leaves the default hour of 11 unchanged and
    // returns it.
    EXPECT_EQ(stopped.advance(100.0f), 11.0f);
    TimeOfDay noDay;
    noDay.minutesPerDay = 0.0f;
    EXPECT_EQ(noDay.advance(100.0f), 11.0f);
}

TEST(TimeOfDay, EnviSection) {
    TimeOfDay t;
    t.hour = 19.25f;
    t.running = 0;
    t.minutesPerDay = 48.0f;
    std::vector<uint8_t> bytes;
    t.write(bytes);
    ASSERT_EQ(bytes.size(), 13u);
    ByteReader r(bytes);
    const TimeOfDay back = TimeOfDay::read(r);
    EXPECT_EQ(back.hour, 19.25f);
    EXPECT_EQ(back.running, 0);
    EXPECT_EQ(back.minutesPerDay, 48.0f);

    // Hours outside 0..24 wrap (30 → 6, -2 → 22), and minutes per day clamp to 1..240 (0.5 → 1,
    // 1000 → 240).
    const struct { float hour, minutes; float wantHour, wantMinutes; } clamps[] = {
        {30.0f, 0.5f, 6.0f, 1.0f}, {-2.0f, 1000.0f, 22.0f, 240.0f},
    };
    for (const auto& c : clamps) {
        auto payload = enviPayload(1, c.hour, 7, c.minutes);
        ByteReader cr(payload);
        const TimeOfDay read = TimeOfDay::read(cr);
        EXPECT_EQ(read.hour, c.wantHour);
        EXPECT_EQ(read.minutesPerDay, c.wantMinutes);
        EXPECT_EQ(read.running, 7); // flag stored as read
    }
}

TEST(TimeOfDay, EnviDamage) {
    // Version 2, payloads shorter than the 13-byte layout, and a non-finite hour or minutes value
    // each throw with their own message.
    const struct { std::vector<uint8_t> payload; const char* message; } cases[] = {
        {enviPayload(2, 12.0f, 1, 24.0f), "Versión de ambiente no soportada"},
        {std::vector<uint8_t>(3, 1), "Datos incompletos"},
        {shortened(enviPayload(1, 12.0f, 1, 24.0f)), "Datos incompletos"},
        {enviPayload(1, NAN, 1, 24.0f), "Ambiente dañado"},
        {enviPayload(1, INFINITY, 1, 24.0f), "Ambiente dañado"},
        {enviPayload(1, 12.0f, 1, NAN), "Ambiente dañado"},
    };
    for (const auto& c : cases) {
        ByteReader r(c.payload);
        EXPECT_THROW_MESSAGE(TimeOfDay::read(r), c.message);
    }
}

} // namespace
} // namespace zlvr::environment
