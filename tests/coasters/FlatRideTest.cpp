/*
 * Drives FlatRideState through its wait and run phases at a 60 Hz tick, and checks the poses it
 * produces and the matrices built from them. reset picks the ride type. advance moves phaseTime,
 * the pose and the running flag, and leaves the wait only when told it may start. The free
 * functions turn a FlatRidePose into rotor, element, seat and base transforms. Tests read points
 * from the translation column and directions from the basis columns, taking forward as minus the
 * third column.
 */
#include "coasters/FlatRide.h"

#include "engine/platform/SmallMath.h"

#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace zlvr::coasters {
namespace {

constexpr float kDt = 1.0f / 60.0f;

glm::vec3 origin(const glm::mat4& m) { return glm::vec3(m[3]); }

void expectNear(glm::vec3 a, glm::vec3 b, float eps) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// The wait lasts about 8 s: after 8 × 60 − 2 ticks the ride is still stopped, and three more ticks
// are enough to start it.
TEST(FlatRide, CarouselCycleTurnsWithASmoothStartAndStop) {
    FlatRideState st;
    st.reset(FlatRideType::Carousel);
    for (int i = 0; i < 8 * 60 - 2; ++i) st.advance(kDt, true);
    EXPECT_EQ(st.running, 0);
    st.advance(kDt, true);
    st.advance(kDt, true);
    st.advance(kDt, true);
    ASSERT_EQ(st.running, 1);
    EXPECT_LT(st.pose.angle, 1e-4f); // at most the first tick of the ramp

    float fullSpeedSteps = 0.0f;
    while (st.running) {
        const float before = st.pose.angle;
        st.advance(kDt, true);
        // The window leaves out both speed ramps. The tick that ends the run is skipped because
        // running is then 0.
        if (st.running && st.phaseTime > 7.1f && st.phaseTime < 28.9f) {
            EXPECT_NEAR((st.pose.angle - before) / kDt, 0.65f, 1e-3f);
            fullSpeedSteps += 1.0f;
        }
    }
    EXPECT_GT(fullSpeedSteps, 21.0f * 60.0f);
    EXPECT_EQ(st.cycles, 1u);
    EXPECT_NEAR(st.pose.angle, 0.65f * 29.0f, 0.02f);
    EXPECT_NEAR(st.previousPose.angle, st.pose.angle, 1e-3f); // stopped smoothly
}

// Without permission the wheel finishes its 10 s wait and holds there, with phaseTime clamped to
// 10, while pose.clock keeps counting all 30 s. The first permitted tick starts the run and
// reports exactly 60 s remaining, so that tick's time is not charged to the new phase.
TEST(FlatRide, WaitsReadyWithoutPermission) {
    FlatRideState st;
    st.reset(FlatRideType::FerrisWheel);
    for (int i = 0; i < 60 * 30; ++i) st.advance(kDt, false);
    EXPECT_EQ(st.running, 0);
    EXPECT_EQ(st.phaseTime, 10.0f);
    EXPECT_EQ(st.phaseRemaining(), 0.0f);
    EXPECT_EQ(st.phaseProgress(), 1.0f);
    EXPECT_NEAR(st.pose.clock, 30.0f, 1e-3f);
    st.advance(kDt, true);
    EXPECT_EQ(st.running, 1);
    EXPECT_EQ(st.phaseRemaining(), 60.0f);
}

// Setting running skips the wait. The swing starts from zero, ends at exactly zero, and peaks
// above 1.1 without passing 1.134464.
TEST(FlatRide, PirateShipSwingStaysWithinItsAmplitude) {
    FlatRideState st;
    st.reset(FlatRideType::PirateShip);
    st.running = 1;
    float largest = 0.0f;
    float first = -1.0f;
    while (st.running) {
        st.advance(kDt, true);
        if (first < 0.0f) first = std::fabs(st.pose.swing);
        largest = std::max(largest, std::fabs(st.pose.swing));
    }
    EXPECT_LT(first, 1e-3f);
    EXPECT_EQ(st.pose.swing, 0.0f);
    EXPECT_LE(largest, 1.134464f);
    EXPECT_GT(largest, 1.1f);
}

TEST(FlatRide, DropTowerMakesThreeDrops) {
    struct Case {
        float time, height;
    };
    for (const Case c : {Case{7.15f, 24.0f}, Case{10.66f, 0.0f}, Case{13.0f + 7.15f, 24.0f}, Case{26.0f + 9.0f, 24.0f},
                         Case{3.0f, 9.13f}}) {
        FlatRideState st;
        st.reset(FlatRideType::DropTower);
        st.running = 1;
        // Setting phaseTime 1 ms short and then advancing 1 ms gives the pose at exactly c.time
        // without replaying the run. The rotor's origin must sit 1.6 above the secondary height.
        st.phaseTime = c.time - 0.001f;
        st.advance(0.001f, true);
        EXPECT_NEAR(st.pose.secondary, c.height, 0.02f) << c.time;
        EXPECT_NEAR(origin(flatRideRotorTransform(FlatRideType::DropTower, st.pose)).y, c.height + 1.6f, 0.02f);
    }
}

TEST(FlatRide, SeatCountsAndUnknownTypes) {
    const uint32_t counts[] = {16, 24, 20, 24, 24, 12, 12, 0};
    for (uint8_t t = 0; t < 8; ++t) EXPECT_EQ(flatRideSeatCount(FlatRideType(t)), counts[t]) << int(t);
    // The pose fields in order are angle, secondary, swing and clock, as the blending check below
    // shows.
    FlatRidePose pose{1.0f, 2.0f, 0.5f, 3.0f};
    // Bumper cars get an identity rotor. The unknown type 9 falls back to identity matrices and a
    // seat at the origin looking along −z with +y up.
    EXPECT_EQ(flatRideRotorTransform(FlatRideType::BumperCars, pose), glm::mat4(1.0f));
    EXPECT_EQ(flatRideElementTransform(FlatRideType(9), pose, 0), glm::mat4(1.0f));
    const SeatPoint none = flatRideSeatPoint(FlatRideType(9), pose, 3);
    EXPECT_EQ(none.point, glm::vec3(0));
    EXPECT_EQ(none.facing, glm::vec3(0, 0, -1));
    EXPECT_EQ(none.up, glm::vec3(0, 1, 0));
}

TEST(FlatRide, WheelSeatsFaceEachOtherInTheirCabin) {
    FlatRidePose pose{0.7f, 0, 0, 2.0f};
    const glm::mat4 cabin = flatRideElementTransform(FlatRideType::FerrisWheel, pose, 2);
    // Seats 4 and 5 share cabin 2. They sit 1.8 below its origin and 0.5 to either side along its
    // z axis, and seat 5's z axis is the cabin's reversed.
    const glm::mat4 seat = flatRideSeatTransform(FlatRideType::FerrisWheel, pose, 5);
    expectNear(origin(seat), glm::vec3(cabin * glm::vec4(0, -1.8f, -0.5f, 1)), 1e-4f);
    expectNear(glm::vec3(seat[2]), -glm::vec3(cabin[2]), 1e-5f);
    const glm::mat4 partner = flatRideSeatTransform(FlatRideType::FerrisWheel, pose, 4);
    expectNear(origin(partner), glm::vec3(cabin * glm::vec4(0, -1.8f, 0.5f, 1)), 1e-4f);
    // Cabins hang on a 9 m circle around the hub and stay nearly upright.
    EXPECT_NEAR(glm::distance(origin(cabin), glm::vec3(0, 12, 0)), 9.0f, 1e-4f);
    EXPECT_GT(cabin[1].y, 0.99f);
}

TEST(FlatRide, MovingElementsKeepTheirPlaces) {
    FlatRidePose pose{0.4f, 1.1f, 0.95f, 0.0f};
    for (uint32_t i = 0; i < 16; ++i) {
        const glm::mat4 horse = flatRideElementTransform(FlatRideType::Carousel, pose, i);
        const glm::vec3 p = origin(horse);
        EXPECT_NEAR(glm::length(glm::vec2(p.x, p.z)), i % 2 == 0 ? 5.2f : 3.6f, 1e-4f);
        // Facing along the circle: forward is square to the radius.
        EXPECT_NEAR(glm::dot(-glm::vec3(horse[2]), glm::normalize(glm::vec3(p.x, 0, p.z))), 0.0f, 1e-4f);
    }
    const glm::vec3 chair = origin(flatRideElementTransform(FlatRideType::SwingRide, pose, 0));
    EXPECT_GT(glm::length(glm::vec2(chair.x, chair.z)), 3.9f + 3.0f); // swung out
    // Teacup 3 sits at (−4.8, 0.45, 0) in the rotor's frame, and every bumper car stays level at
    // height 0.42.
    EXPECT_NEAR(glm::distance(origin(flatRideElementTransform(FlatRideType::Teacups, pose, 3)),
                glm::vec3(origin(flatRideRotorTransform(FlatRideType::Teacups, pose) *
                                 glm::translate(glm::mat4(1.0f), glm::vec3(-4.8f, 0.45f, 0.0f))))),
                0.0f, 1e-4f);
    for (uint32_t i = 0; i < 12; ++i) {
        const glm::mat4 car = flatRideElementTransform(FlatRideType::BumperCars, pose, i);
        EXPECT_NEAR(car[3].y, 0.42f, 1e-6f);
        EXPECT_NEAR(car[1].y, 1.0f, 1e-5f);
    }
}

TEST(FlatRide, SeatPointsLookOutOfTheirSeats) {
    FlatRidePose pose{0.3f, 0.8f, 0.4f, 1.0f};
    // Every seat of types 0 to 6 must have unit facing and up vectors and lie above the ground.
    for (uint8_t t = 0; t < 7; ++t) {
        for (uint32_t s = 0; s < flatRideSeatCount(FlatRideType(t)); ++s) {
            const SeatPoint p = flatRideSeatPoint(FlatRideType(t), pose, s);
            EXPECT_NEAR(glm::length(p.facing), 1.0f, 1e-5f);
            EXPECT_NEAR(glm::length(p.up), 1.0f, 1e-5f);
            EXPECT_GT(p.point.y, 0.0f) << int(t) << " seat " << s;
        }
    }
    const SeatPoint ship = flatRideSeatPoint(FlatRideType::PirateShip, pose, 1);
    expectNear(ship.up, glm::vec3(0, std::cos(0.4f), std::sin(0.4f)), 1e-5f);
}

TEST(FlatRide, HelpersAndBlending) {
    // The direction (0, 0, 5) is normalised, so forward is +z. The up hint is kept, and the first
    // argument becomes the translation.
    const glm::mat4 b = basisFromDirection({1, 2, 3}, {0, 0, 5}, {0, 1, 0});
    expectNear(-glm::vec3(b[2]), {0, 0, 1}, 1e-6f);
    expectNear(glm::vec3(b[1]), {0, 1, 0}, 1e-6f);
    EXPECT_EQ(origin(b), glm::vec3(1, 2, 3));
    const glm::mat4 base = flatRideBaseTransform({5, 0, 5}, kPi / 2);
    expectNear(glm::vec3(base * glm::vec4(1, 0, 0, 1)), {5, 0, 4}, 1e-5f);
    expectNear(transformDirection(glm::scale(glm::mat4(1.0f), glm::vec3(3)), {0, 2, 0}), {0, 1, 0}, 1e-6f);
    // Blending is componentwise, each field moving a quarter of the way: for swing, 4 + 0.25 × (8
    // − 4) = 5.
    const FlatRidePose mid = lerpFlatRidePose({0, 2, 4, 6}, {2, 4, 8, 10}, 0.25f);
    EXPECT_EQ(mid.angle, 0.5f);
    EXPECT_EQ(mid.secondary, 2.5f);
    EXPECT_EQ(mid.swing, 5.0f);
    EXPECT_EQ(mid.clock, 7.0f);
}

} // namespace
} // namespace zlvr::coasters
