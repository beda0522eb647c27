/*
 * Checks the text and flags drawn over ride views: the view line for each ride kind and camera
 * mode, whether g-forces appear, the limits of the vertical g warning, and the motorbike status
 * line. The inputs are plain RideCameraInfo and BikeState values, set field by field.
 */
#include "frontend/RideOverlays.h"

#include <gtest/gtest.h>

namespace zlvr {
namespace {

TEST(RideOverlays, ViewLineNamesTheSeatForEachKindOfRide) {
    const struct {
        const char* what;
        uint8_t slide, flat, view;
        const char* seat;
        const char* line;
    } cases[] = {
        {"train front", 0, 0, 0, "", "Vista: primer vagón  |  1 delante  2 detrás   3 exterior"},
        {"train back", 0, 0, 1, "", "Vista: último vagón  |  1 delante  2 detrás   3 exterior"},
        {"train outside", 0, 0, 2, "", "Vista: cámara exterior  |  1 delante  2 detrás   3 exterior"},
        {"slide", 1, 0, 0, "", "Vista: sobre el flotador  |  1 delante  3 exterior"},
        {"slide outside", 1, 0, 2, "", "Vista: cámara exterior  |  1 delante  3 exterior"},
        {"flat ride", 0, 1, 0, "asiento 3 de 12", "Vista: asiento 3 de 12  |  1 delante  2 otro asiento   3 exterior"},
        {"flat ride view 1", 0, 1, 1, "asiento 4 de 12", "Vista: asiento 4 de 12  |  1 delante  2 otro asiento   3 exterior"},
    };
    for (const auto& c : cases) {
        coasters::RideCameraInfo info;
        info.onSlide = c.slide;
        info.onFlatRide = c.flat;
        info.viewMode = c.view;
        info.seatText = c.seat;
        // The slide line offers no '2' choice, and flat rides show seatText in place of a wagon
        // name, with '2 otro asiento'.
        EXPECT_EQ(povViewLine(info), c.line) << c.what;
        // G-forces are shown only for trains, that is, when the ride is neither a slide nor a flat
        // ride.
        EXPECT_EQ(povShowsGForces(info), !c.slide && !c.flat) << c.what;
    }
}

TEST(RideOverlays, VerticalGWarnsOnlyBeyondTheLimits) {
    // Both limits are inclusive: exactly 4.5 and exactly -1.0 give no warning, while anything
    // beyond them does.
    EXPECT_FALSE(verticalGWarning(4.5f));
    EXPECT_TRUE(verticalGWarning(4.51f));
    EXPECT_FALSE(verticalGWarning(-1.0f));
    EXPECT_TRUE(verticalGWarning(-1.01f));
    EXPECT_FALSE(verticalGWarning(1.0f));
}

TEST(RideOverlays, BikeLineFollowsTheBikeState) {
    coasters::BikeState bike;
    bike.laps = 3;
    bike.crashes = 1;
    BikeStatusLine line = bikeStatusLine(bike);
    EXPECT_EQ(line.text, "  Vueltas 3  |  Caídas 1");
    EXPECT_EQ(line.tone, BikeStatusLine::Normal);

    bike.mode = 1;
    bike.height = 2.26f;
    line = bikeStatusLine(bike);
    // Mode 1 prints the height to one decimal, so 2.26 becomes 2.3.
    EXPECT_EQ(line.text, "  ¡POR EL AIRE!  2.3 m  (W/S mueven el morro)");
    EXPECT_EQ(line.tone, BikeStatusLine::Airborne);

    bike.mode = 2;
    bike.crashes = 2;
    line = bikeStatusLine(bike);
    EXPECT_EQ(line.text, "  ¡Al suelo! Levantándose...");
    EXPECT_EQ(line.tone, BikeStatusLine::Fallen);

    // Up again: the fall is counted.
    bike.mode = 0;
    // The line reads the crash count straight from the state and does not count falls itself.
    EXPECT_EQ(bikeStatusLine(bike).text, "  Vueltas 3  |  Caídas 2");
}

} // namespace
} // namespace zlvr
