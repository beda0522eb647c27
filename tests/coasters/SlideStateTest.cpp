/*
 * Exercises SlideState, which launches swimmers onto a TrackPath tick by tick, slows them on level
 * track, pushes them along station samples, flags riders that sit still, and removes them at the
 * path's end or after they have stood still too long. Each test calls reset() first, then drives
 * the state only through tick(path, dt), and reads back the sliders vector and the counters.
 */
#include "coasters/SlideState.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zlvr::coasters {
namespace {

// Sixty ticks per second; the expected decelerations below divide a one-tick speed change by this
// step.
constexpr float kDtSlideState = 1.0f / 60.0f;

// Flat straight along -Z, sampled every 0.25 m (length 200 gives 801 samples). Samples before
// stationEnd carry the station flag, so a stationEnd of 0 gives no station at all.
TrackPath levelPath(float length, float stationEnd) {
    TrackPath path;
    for (int i = 0; i <= int(length * 4); ++i) {
        TrackSample s;
        s.distance = float(i) * 0.25f;
        s.position = {0, 0, -s.distance};
        s.flags = s.distance < stationEnd ? kFlagStation : 0;
        path.samples.push_back(s);
    }
    return path;
}

TEST(SlideState, LaunchesOneSwimmerThenWaitsForTimeAndGap) {
    const TrackPath path = levelPath(200, 0);
    SlideState slide;
    slide.reset();
    slide.tick(path, kDtSlideState);
    ASSERT_EQ(slide.sliders.size(), 1u);
    EXPECT_EQ(slide.sliders[0].id, 1u);
    // A swimmer is launched 0.5 m along the path and has already moved past that point by the end
    // of its first tick.
    EXPECT_EQ(slide.sliders[0].previousDistance, 0.5f);
    EXPECT_GT(slide.sliders[0].distance, 0.5f);
    EXPECT_LT(slide.sliders[0].speed, 1.8f); // slowed within its first tick
    // On the level it never gets 12 m away: nobody else is launched.
    for (int i = 0; i < 60 * 10; ++i) slide.tick(path, kDtSlideState);
    EXPECT_EQ(slide.sliders.size(), 1u);
    // Once the gap is free the waiting launch happens at once.
    slide.sliders[0].distance = 12.5f;
    slide.sliders[0].speed = 1.0f;
    slide.tick(path, kDtSlideState);
    ASSERT_EQ(slide.sliders.size(), 2u);
    EXPECT_EQ(slide.sliders[1].id, 2u);
}

TEST(SlideState, SwimmerOnTheLevelSlowsStopsAndIsRemovedUncounted) {
    const TrackPath path = levelPath(200, 0);
    SlideState slide;
    slide.reset();
    // Both the interval and the running timer are pushed out of reach, so the first swimmer is
    // timed alone.
    slide.spawnInterval = 1e9f; // one swimmer only
    slide.spawnTimer = 1e9f;
    slide.tick(path, kDtSlideState);
    Slider& s = slide.sliders[0];
    s.speed = 10.0f;
    slide.tick(path, kDtSlideState);
    // Level deceleration at 10 m/s is a constant 0.04 g plus 0.0025 times speed squared: 0.3924 +
    // 0.25 = 0.6424 m/s².
    EXPECT_NEAR((10.0f - slide.sliders[0].speed) / kDtSlideState, 0.04f * 9.81f + 0.0025f * 100.0f, 1e-3f);

    float stillFor = 0.0f;
    bool sawStuck = false;
    int ticks = 0;
    while (!slide.sliders.empty() && ticks++ < 60 * 60) {
        slide.tick(path, kDtSlideState);
        if (slide.sliders.empty()) break;
        stillFor = slide.sliders[0].slowTimer;
        // riderStuck must be set once the swimmer has been slow for more than 3 s (with one tick
        // of slack) and clear before that.
        if (stillFor > 3.0f + kDtSlideState) {
            EXPECT_EQ(slide.riderStuck, 1);
        }
        if (stillFor < 3.0f) {
            EXPECT_EQ(slide.riderStuck, 0);
        }
        sawStuck |= slide.riderStuck != 0;
    }
    EXPECT_TRUE(slide.sliders.empty());
    EXPECT_TRUE(sawStuck);
    // The last slowTimer seen before removal is over 7.9 s, so a still swimmer is removed only
    // after roughly 8 s.
    EXPECT_GT(stillFor, 7.9f);
    // Removal for standing still counts neither as a finish nor as a ride time.
    EXPECT_EQ(slide.finishedCount, 0u);
    EXPECT_EQ(slide.rideTimes.size(), 0u);
}

TEST(SlideState, StationPushesSlowSwimmers) {
    const TrackPath path = levelPath(200, 100);
    SlideState slide;
    slide.reset();
    slide.tick(path, kDtSlideState);
    slide.sliders[0].speed = 0.5f;
    slide.tick(path, kDtSlideState);
    // On station samples a 0.5 m/s swimmer gains speed at 1 m/s² instead of slowing.
    EXPECT_NEAR((slide.sliders[0].speed - 0.5f) / kDtSlideState, 1.0f, 1e-3f);
    for (int i = 0; i < 600; ++i) slide.tick(path, kDtSlideState);
    for (const Slider& s : slide.sliders) EXPECT_GT(s.speed, 1.7f);
    EXPECT_EQ(slide.riderStuck, 0);
}

TEST(SlideState, SwimmersFinishAtTheEndAndIdsKeepRising) {
    Coaster ride;
    ride.kind = WaterSlide;
    // Raw piece type numbers; buildTrackPath turns them into the sampled path the swimmers ride.
    for (uint8_t t : {0, 11, 11, 13, 3, 2}) ride.pieces.push_back({t, 0, {}});
    const TrackPath path = buildTrackPath(ride);
    SlideState slide;
    slide.reset();
    float time = 0.0f;
    while (slide.finishedCount == 0 && time < 120.0f) {
        slide.tick(path, kDtSlideState);
        time += kDtSlideState;
    }
    ASSERT_EQ(slide.finishedCount, 1u);
    // The first finisher was launched on the loop's first tick, so its ride time matches the
    // elapsed time within two ticks.
    EXPECT_NEAR(slide.lastRideSeconds, time, 2 * kDtSlideState); // the first swimmer rode all along
    EXPECT_GT(slide.maxSpeed, 5.0f);
    EXPECT_GT(slide.maxLeanDegrees, 1.0f);
    EXPECT_GT(slide.maxLateralG, 0.05f);
    // Once the finisher is gone, rideTimes is expected to have one entry per swimmer still on the
    // slide.
    EXPECT_EQ(slide.sliders.size(), slide.rideTimes.size());
    for (const Slider& s : slide.sliders) EXPECT_LT(s.distance, path.length() - 0.5f);

    // reset() clears the swimmers and the statistics but keeps nextId, so ids keep rising across
    // resets.
    const uint32_t next = slide.nextId;
    slide.reset();
    EXPECT_TRUE(slide.sliders.empty());
    EXPECT_EQ(slide.finishedCount, 0u);
    EXPECT_EQ(slide.maxVerticalG, 1.0f);
    slide.tick(path, kDtSlideState);
    EXPECT_EQ(slide.sliders.at(0).id, next);
}

} // namespace
} // namespace zlvr::coasters
