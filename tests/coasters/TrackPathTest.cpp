/*
 * Tests buildTrackPath and the TrackPath queries on rides built from raw piece numbers. It covers
 * sample spacing and positions, the cursor state after curves, loops and corkscrews, closing
 * sections on circuits, per-piece offsets, and distance wrapping, frame lookup and curvature. Some
 * tests call tracePiece directly to advance a single TrackCursor through pieces without building a
 * path.
 */
#include "coasters/TrackPath.h"

#include "engine/platform/SmallMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zlvr::coasters {
namespace {

// Ride from raw piece types, all with no chain and no offset, starting at the given station
// position.
Coaster rideOfInTrackPath(std::initializer_list<uint8_t> types, glm::vec3 station = {0, 0, 0}) {
    Coaster ride;
    ride.station = station;
    for (uint8_t t : types) ride.pieces.push_back({t, 0, {}});
    return ride;
}

// Checks each component separately so a failure names the axis that drifted.
void expectNearInTrackPath(glm::vec3 a, glm::vec3 b, float eps) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(TrackPath, RideWithoutPiecesIsEmpty) {
    Coaster ride = rideOfInTrackPath({}, {3, 4, 5});
    ride.stationYaw = 0.7f;
    ride.closed = 1;
    const TrackPath path = buildTrackPath(ride);
    EXPECT_TRUE(path.samples.empty());
    EXPECT_EQ(path.closed, 0);
    // Without samples the end cursor is just the station position and yaw, and closed stays 0 even
    // though the ride asked for a circuit.
    EXPECT_EQ(path.endCursor.position, glm::vec3(3, 4, 5));
    EXPECT_EQ(path.endCursor.yaw, 0.7f);
    EXPECT_EQ(path.length(), 0.0f);
    // Any query on an empty path returns a default frame at the origin, facing -Z with +Y up and
    // no flags.
    const TrackFrame f = path.frameAt(12.0f);
    EXPECT_EQ(f.position, glm::vec3(0));
    EXPECT_EQ(f.forward, glm::vec3(0, 0, -1));
    EXPECT_EQ(f.up, glm::vec3(0, 1, 0));
    EXPECT_EQ(f.flags, 0);
}

TEST(TrackPath, StraightIsSampledFourTimesPerMetre) {
    const glm::vec3 s(10, 2, 30);
    const TrackPath path = buildTrackPath(rideOfInTrackPath({1}, s));
    // An 8 m straight at four samples per metre has 32 intervals, so 33 samples with both ends
    // included. Positions run exactly along -Z from the station, and the end cursor lands 8 m
    // ahead.
    ASSERT_EQ(path.samples.size(), 33u);
    for (size_t i = 0; i < 33; ++i) {
        EXPECT_EQ(path.samples[i].distance, 0.25f * float(i));
        EXPECT_EQ(path.samples[i].position, s + glm::vec3(0, 0, -0.25f * float(i)));
        EXPECT_EQ(path.samples[i].piece, 0);
    }
    EXPECT_EQ(path.length(), 8.0f);
    EXPECT_EQ(path.endCursor.position, s + glm::vec3(0, 0, -8));
}

TEST(TrackPath, TightLeftCurveTurnsAQuarterAndBanksInTheMiddle) {
    const TrackPath path = buildTrackPath(rideOfInTrackPath({3}));
    // The left curve ends turned +π/2 in yaw with roll back at zero. Its end 9 m left and 9 m
    // ahead shows a 9 m radius.
    EXPECT_FLOAT_EQ(path.endCursor.yaw, kPi / 2);
    EXPECT_EQ(path.endCursor.roll, 0.0f);
    expectNearInTrackPath(path.endCursor.position, {-9, 0, -9}, 0.01f);
    // The middle sample is where the bank peaks; the test expects a 40° bank there, so right.y =
    // sin 40° ≈ 0.643.
    const TrackSample& mid = path.samples[path.samples.size() / 2];
    // A left curve rolls to -bank: the right rail rises.
    EXPECT_NEAR(mid.right.y, std::sin(40.0f * kPi / 180.0f), 1e-4f);
    EXPECT_NEAR(path.samples.back().up.y, 1.0f, 1e-6f);
}

TEST(TrackPath, LoopEndsLevelShiftedToTheRight) {
    const TrackPath path = buildTrackPath(rideOfInTrackPath({14}));
    // Pitch may end at a multiple of 2π, so it is compared by remainder. The loop ends 3.5 m to
    // the right at its starting height.
    EXPECT_NEAR(std::remainder(path.endCursor.pitch, 2 * kPi), 0.0f, 1e-5f);
    EXPECT_NEAR(path.endCursor.position.x, 3.5f, 1e-3f);
    EXPECT_NEAR(path.endCursor.position.y, 0.0f, 0.05f);
    bool upsideDown = false;
    // At least one sample must be upside down, with up pointing nearly straight down.
    for (const TrackSample& s : path.samples) upsideDown |= s.up.y < -0.9f;
    EXPECT_TRUE(upsideDown);
}

TEST(TrackPath, HalfCorkscrewsLeaveTheCursorInvertedThenUpright) {
    TrackCursor cursor;
    // A null path only advances the cursor; 40 is the bank in degrees.
    tracePiece(nullptr, cursor, {22, 0, {}}, 0, 40, false, false);
    EXPECT_FLOAT_EQ(cursor.roll, kPi); // not normalised: pitch is level
    EXPECT_EQ(cursor.yaw, 0.0f);
    // Checked through the rotated up vector, so the result does not depend on how the angles are
    // split between pitch, yaw and roll.
    EXPECT_NEAR((cursor.orientation() * glm::vec3(0, 1, 0)).y, -1.0f, 1e-6f);
    // A second half corkscrew brings up back to +Y.
    tracePiece(nullptr, cursor, {22, 0, {}}, 1, 40, false, false);
    EXPECT_NEAR((cursor.orientation() * glm::vec3(0, 1, 0)).y, 1.0f, 1e-6f);
}

TEST(TrackPath, UpsideDownHalfTurnIsExpressedUpright) {
    // Four vertical quarter climbs pitch the cursor by pi; a half corkscrew
    // then rolls it by pi: the same orientation as upright and turned round.
    TrackCursor cursor;
    // Piece indices 0 to 4 are passed in order, as for a ride built piece by piece.
    for (int i = 0; i < 4; ++i) tracePiece(nullptr, cursor, {20, 0, {}}, uint16_t(i), 40, false, false);
    tracePiece(nullptr, cursor, {22, 0, {}}, 4, 40, false, false);
    EXPECT_NEAR(std::remainder(cursor.pitch, 2 * kPi), 0.0f, 1e-4f);
    EXPECT_NEAR(std::remainder(cursor.roll, 2 * kPi), 0.0f, 1e-4f);
    // The combined pose must come out renormalised: zero pitch and roll, with yaw turned by π.
    EXPECT_NEAR(std::remainder(cursor.yaw - kPi, 2 * kPi), 0.0f, 1e-4f);
    EXPECT_TRUE(cursor.isLevel());
}

// Station and 8 m straight, half turn, 12 m back, half turn: ends on the start.
Coaster ovalRide() { return rideOfInTrackPath({0, 1, 18, 1, 2, 18}); }

// A closed ride that already returns to its start gets no kFlagClosing samples and counts as
// smooth. minClosingRadius stays at its 1e9 default because no closing curve was built.
TEST(TrackPath, CircuitEndingOnItsStartNeedsNoClosingSection) {
    Coaster ride = ovalRide();
    ride.closed = 1;
    const TrackPath path = buildTrackPath(ride);
    EXPECT_EQ(path.closed, 1);
    EXPECT_LT(glm::distance(path.samples.back().position, path.samples.front().position), 0.05f);
    for (const TrackSample& s : path.samples) EXPECT_EQ(s.flags & kFlagClosing, 0);
    EXPECT_EQ(path.smoothClosure, 1);
    EXPECT_EQ(path.minClosingRadius, 1e9f);
}

TEST(TrackPath, OpenEndIsJoinedByAClosingSection) {
    Coaster ride = ovalRide();
    ride.pieces.pop_back();
    ride.pieces.push_back({4, 0, {}}); // a quarter turn short of home
    ride.closed = 1;
    const TrackPath path = buildTrackPath(ride);
    ASSERT_EQ(path.closed, 1);
    // Find the first closing sample. Every sample from there on carries only kFlagClosing and
    // piece index 6, one past the six real pieces, and distances never go backwards.
    size_t firstClosing = 0;
    while (!(path.samples[firstClosing].flags & kFlagClosing)) ++firstClosing;
    for (size_t i = firstClosing; i < path.samples.size(); ++i) {
        EXPECT_EQ(path.samples[i].flags, kFlagClosing);
        EXPECT_EQ(path.samples[i].piece, 6);
        EXPECT_GE(path.samples[i].distance, path.samples[i - 1].distance);
    }
    // The closing section ends exactly on the first sample, in position and in direction.
    expectNearInTrackPath(path.samples.back().position, path.samples.front().position, 1e-4f);
    EXPECT_EQ(path.samples.back().forward, path.samples.front().forward);
    EXPECT_LT(path.minClosingRadius, 1e9f);
    // smoothClosure is expected only when the tightest closing radius exceeds 5 m.
    EXPECT_EQ(path.smoothClosure, path.minClosingRadius > 5.0f ? 1 : 0);
    // Wrapping: the far end of the circuit is its start.
    EXPECT_EQ(path.wrapDistance(path.length()), 0.0f);
    // A distance past the length lands at the same point as its remainder: length + 2 m gives the
    // frame at 2 m.
    expectNearInTrackPath(path.frameAt(path.length() + 2.0f).position, path.frameAt(2.0f).position, 1e-4f);
}

TEST(TrackPath, OffsetsMoveTheirPieceButNeverTheStation) {
    Coaster ride = rideOfInTrackPath({0, 1, 1, 1});
    ride.pieces[1].offset = {0, 2, 0};
    ride.pieces[0].offset = {0, 50, 0}; // ignored on stations
    // offsetAt takes a distance along the unshifted track, where the station covers 0–4 m and
    // piece 1 covers 4–12 m. So 4 m still reads zero, and 10 m reads the full 2 m rise.
    EXPECT_EQ(ride.offsetAt(4.0f), glm::vec3(0));
    EXPECT_EQ(ride.offsetAt(10.0f), glm::vec3(0, 2, 0));
    const float fade = ride.offsetAt(12.0f + 8.0f).y; // 8 m past its piece
    // Beyond its piece the offset fades gradually rather than dropping away, so 8 m later it lies
    // strictly between 0 and 2.
    EXPECT_GT(fade, 0.0f);
    EXPECT_LT(fade, 2.0f);

    const TrackPath path = buildTrackPath(ride);
    for (const TrackSample& s : path.samples)
        if (s.piece == 0) {
            EXPECT_EQ(s.position.y, 0.0f);
        }
    // Sample 40 sits at 10 m, inside piece 1, and is fully raised.
    EXPECT_NEAR(path.samples[4 * 10].position.y, 2.0f, 1e-5f);
    // The end cursor carries the offset at the nominal end, 28 m (4 m of station plus three 8 m
    // straights).
    EXPECT_NEAR(path.endCursor.position.y, ride.offsetAt(28.0f).y, 1e-6f);
    // The frame tilts with the ramp and distances follow the moved points.
    EXPECT_GT(path.samples[4 * 7].forward.y, 0.0f);
    EXPECT_GT(path.length(), 28.0f);
}

// Straight -Z test path with 0.25 m spacing; its first 8 samples (0 to 1.75 m) are station
// samples.
TrackPath straightPathInTrackPath(float length, bool closed) {
    TrackPath path;
    path.closed = closed;
    for (int i = 0; i <= int(length * 4); ++i) {
        TrackSample s;
        s.distance = float(i) * 0.25f;
        s.position = {0, 0, -s.distance};
        s.flags = i < 8 ? kFlagStation : 0;
        path.samples.push_back(s);
    }
    return path;
}

TEST(TrackPath, WrapAndFrameQueries) {
    const TrackPath closed = straightPathInTrackPath(100, true);
    const TrackPath open = straightPathInTrackPath(100, false);
    // On a closed path distances wrap modulo the 100 m length: -1 becomes 99 and 250 becomes 50.
    EXPECT_FLOAT_EQ(closed.wrapDistance(-1.0f), 99.0f);
    EXPECT_FLOAT_EQ(closed.wrapDistance(250.0f), 50.0f);
    // A hair below zero rounds to the length itself, which is the start again.
    EXPECT_EQ(closed.wrapDistance(-1e-6f), 0.0f);
    // On an open path they are clamped to [0, length], and an empty path answers 0 for any
    // distance.
    EXPECT_EQ(open.wrapDistance(-1.0f), 0.0f);
    EXPECT_EQ(open.wrapDistance(130.0f), 100.0f);
    EXPECT_EQ(TrackPath{}.wrapDistance(5.0f), 0.0f);

    // Positions are interpolated between samples, while flags come from the nearest sample.
    EXPECT_EQ(open.frameAt(10.1f).position, glm::vec3(0, 0, -10.1f));
    EXPECT_EQ(open.frameAt(1.8f).flags, kFlagStation); // nearer sample 1.75
    EXPECT_EQ(open.frameAt(1.9f).flags, 0);            // nearer sample 2.0
    // A negative distance on a closed path is wrapped before the lookup, so -0.5 m reads the point
    // at 99.5 m.
    EXPECT_EQ(closed.frameAt(-0.5f).position, glm::vec3(0, 0, -99.5f));
}

TEST(TrackPath, CurvatureOfACurveIsOneOverItsRadius) {
    const TrackPath path = buildTrackPath(rideOfInTrackPath({4})); // radius 15 m
    // curvatureAt returns a vector whose length is 1/radius and which points toward the centre of
    // the turn; on a straight it is zero.
    const glm::vec3 k = path.curvatureAt(path.length() / 2);
    EXPECT_NEAR(glm::length(k), 1.0f / 15.0f, 1e-3f);
    EXPECT_LT(k.x, 0.0f); // pointing into the left turn
    EXPECT_EQ(buildTrackPath(rideOfInTrackPath({1})).curvatureAt(4.0f), glm::vec3(0));
}

} // namespace
} // namespace zlvr::coasters
