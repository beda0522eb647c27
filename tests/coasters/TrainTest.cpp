/*
 * Tests the Train simulation on hand-made flagged straights and on paths built from piece lists.
 * It covers station dwell and dispatch, per-zone acceleration, braking into the station, lap
 * statistics and ratings, inversion counting, stalls, and two trains sharing a circuit through
 * stepTrains. Boat splashes and sway are run through tickTrains. A Train is set up with
 * reset(path, cars, distance) and may be given TrainPhysics by assigning to its base. It is then
 * advanced only through step(path, dt) or the multi-train helpers, and checked through its state,
 * speed, distance, lap records and g values.
 */
#include "coasters/RideSystem.h"
#include "coasters/Train.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zlvr::coasters {
namespace {

// A level straight along -Z with the given flags per metre range.
struct Zone {
    float from, to;
    uint8_t flags;
};
// Samples every 0.25 m along -Z. Each sample ORs in the flags of every zone whose half-open range
// [from, to) holds its distance, so overlapping zones combine.
TrackPath levelPathInTrain(float length, std::initializer_list<Zone> zones = {}, bool closed = false) {
    TrackPath path;
    path.closed = closed;
    for (int i = 0; i <= int(length * 4); ++i) {
        TrackSample s;
        s.distance = float(i) * 0.25f;
        s.position = {0, 0, -s.distance};
        for (const Zone& z : zones)
            if (s.distance >= z.from && s.distance < z.to) s.flags |= z.flags;
        path.samples.push_back(s);
    }
    return path;
}

// Resets a train at the given head distance, clears restartTimer and sets the speed; the tests use
// this as a train already under way.
Train runningTrain(const TrackPath& path, float distance, float speed, uint32_t cars = 1) {
    Train t;
    t.reset(path, cars, distance);
    t.restartTimer = 0.0f;
    t.speed = speed;
    return t;
}

// chained lists the piece indices that get a chain lift.
Coaster rideOfInTrain(std::initializer_list<uint8_t> types, std::initializer_list<uint8_t> chained = {}) {
    Coaster ride;
    for (uint8_t t : types) ride.pieces.push_back({t, 0, {}});
    for (uint8_t i : chained) ride.pieces[i].chainLift = 1;
    return ride;
}

TEST(Train, LeavesTheStationAfterItsDwellOnlyWithPermission) {
    const TrackPath path = levelPathInTrain(100, {{0, 20, kFlagStation}});
    // Each physics preset is paired with its own dwell: 4 s for the roller coaster, 5 s for boats.
    for (const auto& [physics, dwell] : {std::pair{TrainPhysics::rollerCoaster(), 4.0f},
                                         std::pair{TrainPhysics::boatRiver(), 5.0f}}) {
        Train t;
        static_cast<TrainPhysics&>(t) = physics;
        t.reset(path, 3, -1.0f);
        // A distance of -1 lets reset place the head so the whole train fits: two spacings for the
        // cars behind, plus 1 m.
        EXPECT_FLOAT_EQ(t.distance, 2.0f * physics.carSpacing + 1.0f);
        t.dispatchAllowed = 0;
        // With dispatchAllowed at 0 the train stays loading and still through 100 s of steps.
        for (int i = 0; i < 400; ++i) t.step(path, 0.25f);
        EXPECT_EQ(t.state, Loading);
        EXPECT_EQ(t.speed, 0.0f);

        t.reset(path, 3, -1.0f);
        // Dwell divided by the 0.25 s step. One step short of the dwell the train is still
        // loading, and the step that reaches it starts it running.
        const int steps = int(dwell / 0.25f);
        for (int i = 0; i < steps - 1; ++i) t.step(path, 0.25f);
        EXPECT_EQ(t.state, Loading);
        t.step(path, 0.25f);
        EXPECT_EQ(t.state, Running);
    }
}

TEST(Train, ZonesShapeTheAcceleration) {
    struct Case {
        const char* what;
        uint8_t flags;
        float speed, gapLimit, dt, expectedSpeed;
    };
    // Speed after 0.01 s at 10 m/s with no zone. The loss is 0.015 × 9.81 + 0.0009 × 10², about
    // 0.237 m/s².
    const float natural10 = 10.0f - (0.015f * 9.81f + 0.0009f * 100.0f) * 0.01f;
    // The chain pushes a 2 m/s train at 3 m/s² (2.3 m/s after 0.1 s), caps a 4.4 m/s train at 4.5
    // m/s, and leaves a 6 m/s train to natural losses. Brakes remove a further 7 m/s², and
    // boosters add 9 m/s². A 3.8 m gap caps speed at sqrt(3.5 × 7) ≈ 4.95 m/s, and a 0.3 m gap
    // holds the train at zero.
    const Case cases[] = {
        {"rolling and air drag", 0, 10.0f, -1, 0.01f, natural10},
        {"chain lifts a slow train", kFlagChain, 2.0f, -1, 0.1f, 2.3f},
        {"chain stops at its speed", kFlagChain, 4.4f, -1, 0.1f, 4.5f},
        {"chain leaves a fast train alone", kFlagChain, 6.0f, -1, 0.01f,
         6.0f - (0.015f * 9.81f + 0.0009f * 36.0f) * 0.01f},
        {"brakes", kFlagBrakes, 10.0f, -1, 0.01f, natural10 - 0.07f},
        {"booster", kFlagBooster, 10.0f, -1, 0.01f, natural10 + 0.09f},
        {"gap caps the speed", 0, 10.0f, 3.8f, 0.01f, std::sqrt(3.5f * 7.0f)},
        {"gap holds the train", 0, 1.0f, 0.3f, 0.01f, 0.0f},
    };
    for (const Case& c : cases) {
        const TrackPath path = levelPathInTrain(200, {{0, 200, c.flags}});
        Train t = runningTrain(path, 50, c.speed);
        t.gapLimit = c.gapLimit;
        t.step(path, c.dt);
        EXPECT_NEAR(t.speed, c.expectedSpeed, 1e-4f) << c.what;
        // gapHeld is expected only when a gap limit is set (not -1) and is at most 0.3 m.
        EXPECT_EQ(t.gapHeld, c.gapLimit >= 0 && c.gapLimit <= 0.3f ? 1 : 0) << c.what;
    }
}

TEST(Train, StationBrakesAndEndsTheLapNearItsEnd) {
    const TrackPath path = levelPathInTrain(200, {{100, 160, kFlagStation}});
    Train t = runningTrain(path, 90, 20.0f);
    float previous = t.speed;
    int steps = 0;
    while (t.state != Loading && steps++ < 5000) {
        t.step(path, 1.0f / 60.0f);
        // Once the train is inside the station and faster than 2.6 m/s, it must lose at least 4
        // m/s² every step.
        if (t.state != Loading && t.distance > 100.5f && previous > 2.6f) {
            EXPECT_LE((t.speed - previous) * 60.0f, -4.0f + 1e-3f);
        }
        previous = t.speed;
    }
    ASSERT_EQ(t.state, Loading);
    EXPECT_EQ(t.speed, 0.0f);
    // The train stops within the last 1.6 m of the 60 m station. The lap's figures move into
    // lastLap, and current starts over.
    EXPECT_GT(t.distance, 158.4f);
    EXPECT_LE(t.distance, 160.0f);
    EXPECT_EQ(t.lastLap.laps, 1u);
    EXPECT_NEAR(t.lastLap.maxSpeed, 20.0f, 0.1f);
    EXPECT_EQ(t.current.maxSpeed, 0.0f);
    EXPECT_GT(t.lastLap.lapSeconds, 0.0f);
}

TEST(Train, LapRatingsFollowTheStatistics) {
    // The head stands at the station's end: the next step closes the lap.
    const TrackPath path = levelPathInTrain(40, {{0, 10, kFlagStation}});
    struct Case {
        float maxSpeed, airtime, height, maxG, minG, lateral;
        uint32_t inversions;
        float excitement, intensity, nausea;
    };
    // The extreme third case pins every rating at 10, so ratings are expected to top out there.
    const Case cases[] = {
        {25, 1.5f, 30, 1, 1, 0, 2, 7.6f, 2.25f, 0.0f},
        {10, 0, 2, 3.5f, 0.5f, 0.4f, 0, 1.54f, 6.1f, 2.1f},
        {90, 20, 400, 9, -3, 3, 9, 10, 10, 10},
    };
    for (const Case& c : cases) {
        Train t = runningTrain(path, 9.0f, 0.0f);
        t.lapArmed = 1;
        // laps starts at 4, so a count of 5 shows the finished lap is added to the earlier ones.
        t.lastLap.laps = 4;
        t.current.maxSpeed = c.maxSpeed;
        t.current.airtimeSeconds = c.airtime;
        t.current.inversions = c.inversions;
        t.current.maxVerticalG = c.maxG;
        t.current.minVerticalG = c.minG;
        t.current.maxLateralG = c.lateral;
        t.maxHeight = c.height;
        t.minHeight = 0.0f;
        t.step(path, 0.01f);
        ASSERT_EQ(t.state, Loading);
        EXPECT_NEAR(t.lastLap.excitement, c.excitement, 1e-4f);
        EXPECT_NEAR(t.lastLap.intensity, c.intensity, 1e-4f);
        EXPECT_NEAR(t.lastLap.nausea, c.nausea, 1e-4f);
        EXPECT_EQ(t.lastLap.laps, 5u);
        EXPECT_EQ(t.current.maxSpeed, 0.0f);
        // Closing a lap resets maxHeight to -1e9, ready for the next lap's samples.
        EXPECT_EQ(t.maxHeight, -1e9f);
    }
}

TEST(Train, InversionsAreCountedOncePerElement) {
    struct Case {
        const char* what;
        uint8_t element;
        uint32_t inversions;
    };
    for (const Case& c : {Case{"loop", 14, 1}, Case{"corkscrew", 15, 1}, Case{"half corkscrew", 22, 1}}) {
        const TrackPath path = buildTrackPath(rideOfInTrain({1, c.element, 1, 1, 1}));
        Train t = runningTrain(path, 2.0f, 32.0f);
        // Run until 4 m past the element: 8 m of straight before it, plus the element's length,
        // plus 4 m more.
        const float end = 8.0f + pieceInfo(c.element).length + 4.0f;
        for (int i = 0; i < 3000 && t.distance < end; ++i) t.step(path, 1.0f / 60.0f);
        EXPECT_GE(t.distance, end) << c.what;
        EXPECT_EQ(t.current.inversions, c.inversions) << c.what;
        // Each inversion must also have produced a vertical g below 1.
        EXPECT_LT(t.current.minVerticalG, 1.0f) << c.what;
    }
}

TEST(Train, StandingStillOutsideZonesStallsUnlessHeld) {
    const TrackPath path = levelPathInTrain(100);
    Train free = runningTrain(path, 50, 0.0f);
    Train held = runningTrain(path, 50, 0.0f);
    // Six seconds and five ticks at a standstill. The free train ends Stalled, but the one with a
    // zero gap limit counts as held and stays Running.
    for (int i = 0; i < 6 * 60 + 5; ++i) {
        free.step(path, 1.0f / 60.0f);
        held.gapLimit = 0.0f;
        held.step(path, 1.0f / 60.0f);
    }
    EXPECT_EQ(free.state, Stalled);
    EXPECT_EQ(held.state, Running);
    // Level and still: the riders feel one g straight down.
    EXPECT_NEAR(free.verticalG, 1.0f, 1e-6f);
    EXPECT_NEAR(free.lateralG, 0.0f, 1e-6f);
}

TEST(Train, ALiftThatEndsBeforeTheCrestStallsTheTrainThatRocksThere) {
    // The chain stops where the climb levels out: the train is pushed up to
    // the chain's end, rolls back onto it and is pushed up again, never still.
    Coaster ride = rideOfInTrain({0, 1, 10, 10, 13, 1, 1, 1}, {2, 3});
    const TrackPath path = buildTrackPath(ride);
    Train t;
    t.reset(path, 5, -1.0f);
    float farthest = 0.0f;
    bool rocked = false;
    // The loop stops as soon as the train stalls; 90 s is only an upper bound.
    for (int i = 0; i < 60 * 90 && t.state != Stalled; ++i) {
        t.step(path, 1.0f / 60.0f);
        farthest = std::max(farthest, t.distance);
        // A speed below -0.1 m/s means the train rolled backwards.
        rocked = rocked || t.speed < -0.1f;
    }
    EXPECT_TRUE(rocked);
    EXPECT_LT(farthest, path.length() - 10.0f) << "the train never got over the top";
    EXPECT_EQ(t.state, Stalled);
    // No lap is counted for a train that never gets round.
    EXPECT_EQ(t.current.laps, 0u);
}

TEST(Train, EmptyStepChangesNothing) {
    const TrackPath path = levelPathInTrain(100);
    Train t = runningTrain(path, 50, 5.0f);
    t.step(path, 0.0f);
    EXPECT_EQ(t.speed, 5.0f);
    EXPECT_EQ(t.distance, 50.0f);
    // A step with zero dt leaves speed, distance and the 1 g default untouched, and a step on an
    // empty path does not move the train.
    EXPECT_EQ(t.verticalG, 1.0f);
    t.step(TrackPath{}, 0.1f);
    EXPECT_EQ(t.distance, 50.0f);
}

// Station, chain lift, drop, two half turns back and a closing stretch.
Coaster circuit() {
    Coaster ride = rideOfInTrain({0, 2, 9, 13, 11, 13, 18, 1, 1, 18}, {1, 2, 3});
    ride.closed = 1;
    return ride;
}

TEST(Train, TwoTrainsShareACircuitWithoutTouching) {
    const TrackPath path = buildTrackPath(circuit());
    ASSERT_EQ(path.closed, 1);
    std::vector<Train> trains(2);
    trains[0].reset(path, 3, -1.0f);
    // The second train starts 40 m before the path's start, which wraps to length - 40 on the
    // circuit.
    trains[1].reset(path, 3, path.wrapDistance(-40.0f));
    float timer = 0.0f;
    float minGap = 1e9f;
    for (int i = 0; i < 60 * 400; ++i) {
        stepTrains(trains, path, timer, 1.0f / 60.0f, true);
        for (size_t k = 0; k < 2; ++k) {
            const Train& a = trains[(k + 1) % 2];
            // Distance from train k's head forward to the other train's last car, wrapped so it is
            // always measured ahead.
            minGap = std::min(minGap, path.wrapDistance(a.lastCarDistance() - trains[k].distance));
        }
    }
    EXPECT_GT(minGap, 0.5f);
    EXPECT_GE(trains[0].lastLap.laps, 2u);
    EXPECT_GE(trains[1].lastLap.laps, 2u);
    for (const Train& t : trains) {
        EXPECT_NE(t.state, Stalled);
        EXPECT_GE(t.lastLap.excitement, 0.0f);
        EXPECT_LE(t.lastLap.excitement, 10.0f);
    }
}

TEST(Train, BoatsSplashAfterADropAndSway) {
    Coaster ride = rideOfInTrain({0, 1, 12, 13, 1, 1, 1});
    CoasterRuntime rt;
    rt.kind = BoatRiver;
    rt.physics = TrainPhysics::boatRiver();
    rt.path = buildTrackPath(ride);
    Train t;
    // Copies only the boat physics into the Train base; every other member keeps its default.
    static_cast<TrainPhysics&>(t) = rt.physics;
    // Two cars, 10 m along, still on the straight before the drop piece.
    t.reset(rt.path, 2, 10.0f);
    rt.trains.assign(1, t);
    uint64_t splashes = 0;
    float strongest = 0.0f;
    for (int i = 0; i < 60 * 20; ++i) {
        // tickTrains steps the runtime's trains and adds any splashes to the counter passed in;
        // the strongest splashStrength seen is kept.
        tickTrains(rt, 1.0f / 60.0f, true, splashes);
        strongest = std::max(strongest, rt.splashStrength);
        for (const CarSway& s : rt.trains[0].sway) {
            ASSERT_LE(std::fabs(s.swing), 0.25f);
            ASSERT_LE(std::fabs(s.pitch), 0.06f);
            ASSERT_GE(s.heave, -0.08f);
            ASSERT_LE(s.heave, 0.1f);
        }
    }
    // The single drop gives exactly one splash, with a strength between 6.5/12 and 1.5.
    EXPECT_EQ(splashes, 1u);
    EXPECT_GT(strongest, 6.5f / 12.0f);
    EXPECT_LE(strongest, 1.5f);
    // One sway record per car.
    EXPECT_EQ(rt.trains[0].sway.size(), 2u);
}

TEST(Train, CarTransformFollowsTheTrack) {
    const TrackPath path = levelPathInTrain(50);
    Train t = runningTrain(path, 20, 0);
    // Car 2 of a train whose head is at 20 m is expected about 4.8 m behind it (z ≈ -15.2), with
    // its local Z axis along +Z.
    const glm::mat4 m = carTransform(path, t.carSpacing, t, 2, 20.0f);
    EXPECT_NEAR(glm::distance(glm::vec3(m[3]), glm::vec3(0, 0, -15.2f)), 0.0f, 0.03f);
    EXPECT_NEAR(glm::dot(glm::vec3(m[2]), glm::vec3(0, 0, 1)), 1.0f, 1e-3f);
    CarSway still;
    // A fresh CarSway stepped with a zero vector input keeps swing and heave at zero.
    still.step(path.frameAt(10), glm::vec3(0), 5.0f, 0.0f, 0.1f);
    EXPECT_EQ(still.swing, 0.0f);
    EXPECT_EQ(still.heave, 0.0f);
}

} // namespace
} // namespace zlvr::coasters
