/*
 * Exercises BikeState, a motorbike placed on a TrackPath by distance along it and offset across
 * it, which switches between Riding, Airborne and Crashed. step, given a path, controls and a time
 * step, is what advances it. reset places it at a distance, and transform and position read it
 * back against the same path. Most tests ride a straight level course, so expected values can be
 * worked by hand from the drag, edge, crash and landing figures the tests spell out. sameState
 * compares every moving field, so two runs must agree bit for bit.
 */
#include "coasters/Motorbike.h"

#include "support/TrackFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

namespace zlvr::coasters {
namespace {

constexpr float kTick = 1.0f / 60.0f;

// Level, straight, along -Z: no curvature, no camber, right = +X.
TrackPath levelCourse(float metres = 400.0f, bool closed = false) {
    TrackPath path = test::straightPath(size_t(metres * 4.0f) + 1);
    path.closed = closed;
    return path;
}

BikeInput controls(float throttle, float steer = 0.0f, float nose = 0.0f, bool jump = false) {
    BikeInput in;
    in.throttle = throttle;
    in.steer = steer;
    in.nosePitch = nose;
    in.jump = jump;
    return in;
}

// std::tie makes a tuple of references, so == compares each listed field exactly, and nothing else
// of the state takes part.
auto motion(const BikeState& b) {
    return std::tie(b.mode, b.distance, b.speed, b.sideOffset, b.sideSpeed, b.lean, b.pitch, b.height,
                    b.verticalSpeed, b.compression, b.crashTimer, b.odometer, b.crashes, b.laps);
}
bool sameState(const BikeState& a, const BikeState& b) { return motion(a) == motion(b); }

void drive(BikeState& bike, const TrackPath& path, const BikeInput& in, int steps) {
    for (int i = 0; i < steps; ++i) bike.step(path, in, kTick);
}

// After 1 s of riding, one 0.2 s step must equal one 0.05 s step. A long step is cut to 0.05 s and
// run once, not split into several.
TEST(Motorbike, LongStepsAreCutToOneStepOf50msAndBadInputIsTamed) {
    const TrackPath path = levelCourse();
    BikeState moving;
    moving.reset(10.0f);
    drive(moving, path, controls(1.0f, 0.4f), 60);

    BikeState a = moving, b = moving;
    a.step(path, controls(1.0f, 0.4f), 0.2f);
    b.step(path, controls(1.0f, 0.4f), 0.05f);
    EXPECT_TRUE(sameState(a, b));

    // Controls beyond full are full.
    BikeState wild = moving, full = moving;
    wild.step(path, controls(7.0f, -3.0f, 9.0f), kTick);
    full.step(path, controls(1.0f, -1.0f, 1.0f), kTick);
    EXPECT_TRUE(sameState(wild, full));

    // No time, negative time or no course: nothing moves.
    for (float dt : {0.0f, -0.1f, std::nanf("")}) {
        BikeState c = moving;
        c.step(path, controls(1.0f, 1.0f), dt);
        EXPECT_TRUE(sameState(c, moving)) << dt;
    }
    BikeState c = moving;
    c.step(test::straightPath(1), controls(1.0f), kTick);
    EXPECT_TRUE(sameState(c, moving));
}

TEST(Motorbike, ThrottleSettlesAtTheDragLimitReverseIsCappedAndRestIsExact) {
    const TrackPath path = levelCourse(2000.0f);
    BikeState bike;
    drive(bike, path, controls(1.0f), 60 * 40);
    // Drag acts on the speed after the throttle's push, so the kept speed
    // settles one push below the limit.
    EXPECT_NEAR(bike.speed + 11.0f * kTick, std::sqrt((11.0f - 1.1f) / 0.018f), 0.01f);
    EXPECT_LT(bike.speed, bike.topSpeed);
    EXPECT_EQ(bike.mode, BikeState::Riding);

    BikeState back;
    back.reset(1000.0f);
    drive(back, path, controls(-1.0f), 60 * 5);
    EXPECT_EQ(back.speed, -4.0f);
    EXPECT_LT(back.distance, 1000.0f);

    BikeState still;
    still.reset(50.0f);
    // With no throttle from rest, speed and distance stay exactly put for 10 s, so no drift creeps
    // in.
    drive(still, path, controls(0.0f), 600);
    EXPECT_EQ(still.speed, 0.0f);
    EXPECT_EQ(still.distance, 50.0f);
}

TEST(Motorbike, TheEdgePushesBackBouncesSlowSideHitsAndCrashesFastOnes) {
    const TrackPath path = levelCourse();
    auto at = [](float offset, float sideSpeed) {
        BikeState b;
        b.reset(100.0f);
        b.speed = 10.0f;
        b.sideOffset = offset;
        b.sideSpeed = sideSpeed;
        return b;
    };
    const float damping = std::exp(-6.5f * kTick);

    // Inside the edge band the push grows with the depth into it.
    BikeState inBand = at(3.0f, 0.0f);
    inBand.step(path, controls(0.0f), kTick);
    // The band begins 0.7 inside the 3.4 edge, at 2.7, so an offset of 3.0 is 0.3 deep. That gives
    // −26 × 0.3 / 0.7 / 60 ≈ −0.186, and times the damping of 0.897 about −0.167. An offset of 2.6
    // is outside the band and gets no push.
    EXPECT_NEAR(inBand.sideSpeed, -kTick * 26.0f * (0.3f / 0.7f) * damping, 1e-5f);
    BikeState inside = at(2.6f, 0.0f);
    inside.step(path, controls(0.0f), kTick);
    EXPECT_EQ(inside.sideSpeed, 0.0f);

    // A step of the push and damping comes first: 5 m/s outward at 3.6 m is
    // down to about 4 m/s at the edge, under the crash limit; from about
    // 5.24 m/s on, the bike crashes.
    BikeState free = at(0.0f, 0.0f);
    // A bike in the middle gives the speed that one coasting tick leaves; a bounce must scale that
    // speed by 0.93.
    free.step(path, controls(0.0f), kTick);
    struct Case {
        float offset, sideSpeed;
        bool crashes;
    };
    for (const Case& c : {Case{3.6f, 3.0f, false}, Case{3.6f, 5.0f, false}, Case{3.6f, 5.2f, false},
                          Case{3.6f, 5.3f, true}, Case{-3.6f, -5.5f, true}, Case{-3.6f, -5.0f, false}}) {
        SCOPED_TRACE(::testing::Message() << c.offset << " at " << c.sideSpeed);
        BikeState b = at(c.offset, c.sideSpeed);
        const float side = c.offset > 0.0f ? 1.0f : -1.0f;
        const float push = -side * 26.0f * (0.9f / 0.7f);
        const float atEdge = (c.sideSpeed + kTick * push) * damping;
        b.step(path, controls(0.0f), kTick);
        // Either way the bike is held at the edge, ±3.4.
        EXPECT_EQ(b.sideOffset, side * 3.4f);
        if (c.crashes) {
            EXPECT_EQ(b.mode, BikeState::Crashed);
            EXPECT_EQ(b.crashes, 1u);
            EXPECT_EQ(b.crashTimer, 2.4f);
            EXPECT_EQ(b.lean, side * 1.4f);
        } else {
            EXPECT_EQ(b.mode, BikeState::Riding);
            EXPECT_EQ(b.crashes, 0u);
            EXPECT_FLOAT_EQ(b.speed, 0.93f * free.speed);
            // A bounce reverses the side speed the bike had on reaching the edge and keeps a
            // quarter of it. For 5 m/s that is about −0.25 × 3.99 ≈ −1.0.
            EXPECT_NEAR(b.sideSpeed, -0.25f * atEdge, 1e-5f);
        }
    }
}

TEST(Motorbike, ACrashLiesForItsTimeThenStandsNearTheCentre) {
    const TrackPath path = levelCourse();
    BikeState bike;
    bike.reset(100.0f);
    bike.speed = 15.0f;
    // Moving 25 m/s sideways at 3.3 is far past the crash limit, so the first step crashes.
    bike.sideOffset = 3.3f;
    bike.sideSpeed = 25.0f;
    bike.step(path, controls(1.0f), kTick);
    ASSERT_EQ(bike.mode, BikeState::Crashed);
    // Lying on its side, whatever the lean was.
    EXPECT_NEAR(glm::vec3(bike.transform(path)[1]).y, std::cos(1.4f), 1e-4f);

    int steps = 0;
    float widest = 0.0f;
    while (bike.mode == BikeState::Crashed && steps < 1000) {
        bike.step(path, controls(1.0f, 1.0f), kTick);
        widest = std::max(widest, std::abs(bike.sideOffset));
        ++steps;
    }
    // The crash lasts 2.4 s to within 1.5 ticks. While down, the bike slides past the 3.4 edge but
    // stays under 1.6 × 3.4 = 5.44.
    EXPECT_NEAR(steps * kTick, 2.4f, 1.5f * kTick);
    EXPECT_GT(widest, 3.4f) << "slides off the course while down";
    EXPECT_LE(widest, 1.6f * 3.4f);
    EXPECT_EQ(bike.mode, BikeState::Riding);
    // It stands at rest and upright, no more than 0.8 × 3.4 = 2.72 from the centre.
    EXPECT_EQ(bike.speed, 0.0f);
    EXPECT_LE(std::abs(bike.sideOffset), 2.72f + 1e-5f);
    EXPECT_EQ(bike.lean, 0.0f);
    EXPECT_EQ(bike.crashes, 1u);
}

TEST(Motorbike, LapsCountForwardPassesOverTheStartOfClosedCoursesOnly) {
    const TrackPath loop = levelCourse(50.0f, true);
    BikeState bike;
    drive(bike, loop, controls(1.0f), 60 * 20);
    // Laps are whole forward passes: the odometer over the course length, rounded down.
    EXPECT_EQ(bike.laps, uint32_t(bike.odometer / loop.length()));
    EXPECT_GE(bike.laps, 3u);

    BikeState reverse;
    reverse.reset(2.0f);
    drive(reverse, loop, controls(-1.0f), 60 * 30);
    // Backing over the start of a closed course wraps the distance but never adds to laps.
    EXPECT_LT(reverse.odometer, -loop.length()) << "wrapped backwards over the start";
    EXPECT_EQ(reverse.laps, 0u);

    const TrackPath open = levelCourse(50.0f, false);
    BikeState end;
    drive(end, open, controls(1.0f), 60 * 20);
    EXPECT_EQ(end.distance, open.length());
    EXPECT_EQ(end.laps, 0u);
}

// Each case drops an airborne bike 0.01 above the ground at the given sink speed and pitch, so one
// tick lands it. A sink of 14.5 lands and 15.5 crashes; a pitch of 1.0 lands and ±1.3 crashes.
TEST(Motorbike, LandingsAreSoftUpToTheSinkAndPitchLimits) {
    const TrackPath path = levelCourse();
    struct Case {
        float sink, pitch;
        bool crashes;
    };
    for (const Case& c : {Case{14.5f, 0.0f, false}, Case{15.5f, 0.0f, true}, Case{4.0f, 1.0f, false},
                          Case{4.0f, 1.3f, true}, Case{4.0f, -1.3f, true}}) {
        SCOPED_TRACE(::testing::Message() << "sink " << c.sink << " pitch " << c.pitch);
        BikeState b;
        b.reset(100.0f);
        b.mode = BikeState::Airborne;
        b.speed = 20.0f;
        b.height = 0.01f;
        b.verticalSpeed = -c.sink;
        b.pitch = c.pitch;
        b.step(path, controls(0.0f), kTick);
        EXPECT_EQ(b.height, 0.0f);
        EXPECT_EQ(b.verticalSpeed, 0.0f);
        if (c.crashes) {
            EXPECT_EQ(b.mode, BikeState::Crashed);
            EXPECT_EQ(b.crashes, 1u);
            continue;
        }
        EXPECT_EQ(b.mode, BikeState::Riding);
        // A soft landing zeroes height, vertical speed and pitch, and loads the suspension no
        // further than maxCompression. A level landing keeps the speed, while a pitched one loses
        // more than 0.3 × pitch of it, ending under 14 for pitch 1.
        EXPECT_EQ(b.pitch, 0.0f);
        EXPECT_GT(b.compression, 0.0f);
        EXPECT_LE(b.compression, b.maxCompression);
        if (c.pitch == 0.0f) EXPECT_EQ(b.speed, 20.0f) << "a level landing keeps the speed";
        else EXPECT_LT(b.speed, 20.0f * (1.0f - 0.3f * c.pitch));
    }
}

TEST(Motorbike, AJumpNeedsALoadedSuspension) {
    const TrackPath path = levelCourse();
    BikeState fresh;
    fresh.reset(10.0f);
    fresh.step(path, controls(0.0f, 0.0f, 0.0f, true), kTick);
    EXPECT_EQ(fresh.mode, BikeState::Riding) << "the suspension has not settled yet";

    BikeState settled;
    settled.reset(10.0f);
    // A second of half throttle loads the suspension. A jump then leaves the ground faster than
    // 1.2 upward with the suspension unloaded, and stays up more than 10 ticks before landing.
    drive(settled, path, controls(0.5f), 60);
    settled.step(path, controls(0.5f, 0.0f, 0.0f, true), kTick);
    EXPECT_EQ(settled.mode, BikeState::Airborne);
    EXPECT_GT(settled.verticalSpeed, 1.2f);
    EXPECT_EQ(settled.compression, 0.0f);
    int steps = 0;
    while (settled.mode == BikeState::Airborne && steps < 600) {
        settled.step(path, controls(0.5f), kTick);
        ++steps;
    }
    EXPECT_EQ(settled.mode, BikeState::Riding) << "a level jump lands softly";
    EXPECT_GT(steps, 10);
}

TEST(Motorbike, TransformPitchesTheNoseUpAndLeansRightForPositiveAngles) {
    const TrackPath path = levelCourse();
    BikeState bike;
    bike.reset(20.0f);
    bike.sideOffset = 1.0f;
    bike.compression = 0.2f;
    bike.pitch = 0.3f;
    bike.lean = 0.2f;
    // Pitch 0.3 raises forward to (0, sin 0.3, −cos 0.3), and lean 0.2 tips up towards +x, the
    // right.
    const glm::mat4 M = bike.transform(path);
    const glm::vec3 forward = -glm::vec3(M[2]), up(M[1]), right(M[0]);
    EXPECT_NEAR(forward.y, std::sin(0.3f), 1e-5f);
    EXPECT_NEAR(forward.z, -std::cos(0.3f), 1e-5f);
    EXPECT_GT(up.x, 0.19f);
    EXPECT_NEAR(glm::dot(right, up), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::dot(right, forward), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::length(right), 1.0f, 1e-5f);
    EXPECT_EQ(glm::vec3(M[3]), bike.position(path));
    // The bike sits 1 across, 20 along −z, and 0.2 down by its compression.
    EXPECT_NEAR(glm::distance(bike.position(path), glm::vec3(1.0f, -0.2f, -20.0f)), 0.0f, 1e-5f);
}

// Straights, gentle climbs and descents joined by levelling pieces and
// medium curves, closed back to the start.
TrackPath jumpCircuit() {
    using P = PieceType;
    // The circuit goes through buildTrackPath as a closed coaster of motorbike kind, so its slopes
    // and curves come from the piece tables.
    Coaster ride;
    ride.kind = MotorbikeCircuit;
    ride.station = {100.0f, 10.0f, 100.0f};
    ride.closed = 1;
    for (P t : {P::Station, P::Straight, P::GentleUp, P::Level, P::GentleDown, P::Level, P::RightMedium,
                P::Straight, P::RightMedium, P::Straight, P::GentleUp, P::Level, P::GentleDown, P::Level,
                P::RightMedium, P::Straight, P::RightMedium})
        ride.pieces.push_back({uint8_t(t), 0, {}});
    return buildTrackPath(ride);
}

TEST(Motorbike, FullThrottleRoundAJumpCircuitIsFastAndFliesOverTheCrests) {
    const TrackPath path = jumpCircuit();
    ASSERT_TRUE(path.closed);
    BikeState bike;
    bike.reset(0.5f);
    float fastest = 0.0f;
    int airborneSteps = 0;
    // 1500 ticks are 25 s at full throttle. The state must stay finite on every tick, pass 12 m/s,
    // leave the ground at least once and cover over 150 m.
    for (int i = 0; i < 1500; ++i) {
        bike.step(path, controls(1.0f), kTick);
        fastest = std::max(fastest, bike.speed);
        airborneSteps += bike.mode == BikeState::Airborne;
        ASSERT_TRUE(std::isfinite(bike.speed) && std::isfinite(bike.height) && std::isfinite(bike.sideOffset));
    }
    EXPECT_GT(fastest, 12.0f);
    EXPECT_GT(airborneSteps, 0);
    EXPECT_GT(bike.odometer, 150.0f);
}

} // namespace
} // namespace zlvr::coasters
