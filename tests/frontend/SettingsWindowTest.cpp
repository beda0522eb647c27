/*
 * Checks the settings window's helper values: the near radius for each quality, the vegetation
 * scale, the profiler line format and the range of the frame-rate cap.
 */
#include "frontend/SettingsWindow.h"

#include <gtest/gtest.h>

namespace zlvr {
namespace {

TEST(SettingsWindow, QualityChoiceSetsPeopleDetailAndPlantDistance) {
    const struct {
        render::Quality quality;
        float nearRadius;
    } cases[] = {
        {render::Quality::Low, 0.0f},
        {render::Quality::Medium, 0.0f},
        {render::Quality::High, 11.0f},
        {render::Quality::Maximum, 16.0f},
    };
    // Low and Medium give a near radius of zero; only High (11) and Maximum (16) use one.
    for (const auto& c : cases) EXPECT_EQ(nearRadiusForQuality(c.quality), c.nearRadius) << int(c.quality);
    EXPECT_FLOAT_EQ(vegetationScaleForDetail(900.0f), 1.0f);
    // The scale is the detail divided by 900, so 280 gives about 0.311.
    EXPECT_FLOAT_EQ(vegetationScaleForDetail(280.0f), 280.0f / 900.0f);
}

TEST(SettingsWindow, ProfilerLinePadsTheNameAndShowsThePeak) {
    ProfileSection section;
    section.name = "Entrada";
    section.averageMs = 1.234;
    section.shownPeakMs = 7.89;
    // The average prints with two decimals (1.234 -> 1.23) and the peak with one (7.89 -> 7.9).
    EXPECT_EQ(profilerLine(section), "Entrada                    1.23  (pico 7.9)");
    section.name = "%s%n";  // a section name is never read as a format
    EXPECT_EQ(profilerLine(section).substr(0, 4), "%s%n");
}

TEST(SettingsWindow, FrameRateCapStaysBetween30And360) {
    // Both ends are inclusive: 30 and 360 pass through unchanged.
    EXPECT_EQ(clampFpsCap(10), 30);
    EXPECT_EQ(clampFpsCap(30), 30);
    EXPECT_EQ(clampFpsCap(144), 144);
    EXPECT_EQ(clampFpsCap(360), 360);
    EXPECT_EQ(clampFpsCap(1000), 360);
}

} // namespace
} // namespace zlvr
