/*
 * Checks the fitting rules of the track builder. It covers which piece types a TrackCursor accepts
 * at a given pitch and roll, how a Coaster reports its first unfit piece, and how
 * insertLevelPieces tries to repair the ride. It also tests how start cursors, lengths, path
 * sections and closure plans are derived from the piece list. Several tests build the same ride
 * twice, once in full with buildTrackPath and once partially, and require the two results to
 * agree.
 */
#include "coasters/TrackFitting.h"

#include "engine/platform/SmallMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zlvr::coasters {
namespace {

// Builds a ride from raw piece type numbers with no chain lift and no offset; the kind defaults to
// a roller coaster.
Coaster rideOf(std::initializer_list<uint8_t> types, RideKind kind = RollerCoaster) {
    Coaster ride;
    ride.kind = kind;
    for (uint8_t t : types) ride.pieces.push_back({t, 0, {}});
    return ride;
}

TEST(TrackFitting, CursorOrientationDecidesWhichPiecesFit) {
    struct Case {
        const char* what;
        float pitch, roll;
        uint8_t piece;
        bool accepted;
    };
    // Each case gives a cursor pitch and roll, a piece type and whether acceptsPiece should take
    // it. Only 2° of pitch is tolerated for a curve, and only pieces 15, 22 and 20 are accepted
    // while upside down.
    const Case cases[] = {
        {"slightly pitched curve", 2 * kDegree, 0, 3, true},
        {"pitched curve", 4 * kDegree, 0, 3, false},
        {"inverted corkscrew", 0, kPi, 15, true},
        {"inverted half corkscrew", 0, kPi, 22, true},
        {"inverted vertical curve", 0, kPi, 20, true},
        {"inverted loop", 0, kPi, 14, false},
        {"inverted slope", 0, kPi, 9, false},
        {"inverted level piece", 0, kPi, 13, false},
        {"inverted curve", 0, kPi, 3, false},
        {"vertical level piece", kPi / 2, 0, 13, true},
        {"vertical curve piece", kPi / 2, 0, 3, false},
        {"vertical straight", kPi / 2, 0, 1, true},
        {"corkscrew when banked", 0, 0.5f, 15, false},
    };
    for (const Case& c : cases) {
        TrackCursor cursor;
        cursor.pitch = c.pitch;
        cursor.roll = c.roll;
        EXPECT_EQ(cursor.acceptsPiece(PieceType(c.piece)), c.accepted) << c.what;
    }
    TrackCursor turned;
    // Adding a full turn to pitch and subtracting one from roll must not matter: with 2° of pitch
    // left over, the cursor still counts as level.
    turned.pitch = 2 * kPi + 2 * kDegree;
    turned.roll = -2 * kPi;
    EXPECT_TRUE(turned.isLevel());
}

TEST(TrackFitting, PieceNotAllowedForTheKindIsUnfitAndCannotBeLevelled) {
    Coaster slide = rideOf({0, 1, 11, 13, 9}, WaterSlide);
    int32_t bad = -1;
    // findUnfitPiece returns false and writes the index of the first unfit piece into bad. Here
    // that is index 4, which the water-slide kind rejects.
    EXPECT_FALSE(slide.findUnfitPiece(bad, 0, nullptr));
    EXPECT_EQ(bad, 4);
    Coaster copy = slide;
    // Level pieces cannot make a forbidden piece type legal, so the repair reports failure.
    EXPECT_FALSE(copy.insertLevelPieces(nullptr, 0, nullptr));
    // The station piece fits every kind, even a flat ride.
    Coaster flat = rideOf({0}, FlatRide);
    EXPECT_TRUE(flat.findUnfitPiece(bad, 0, nullptr));
}

TEST(TrackFitting, LevelPieceIsInsertedBeforeACurveAfterADrop) {
    Coaster ride = rideOf({0, 12, 3, 1});
    int32_t bad = -1;
    // After the drop the cursor is not level, so the curve at index 2 is the first piece that does
    // not fit.
    EXPECT_FALSE(ride.findUnfitPiece(bad, 0, nullptr));
    EXPECT_EQ(bad, 2);
    ride.pieces[2].chainLift = 1;
    std::vector<int32_t> before;
    // before receives one entry per original piece: the number of level pieces inserted ahead of
    // it. Here one goes in ahead of the curve at old index 2.
    ASSERT_TRUE(ride.insertLevelPieces(&before, 0, nullptr));
    ASSERT_EQ(ride.pieces.size(), 5u);
    EXPECT_EQ(ride.pieces[2].type, 13);
    EXPECT_EQ(ride.pieces[2].chainLift, 1); // the chain runs on through the new piece
    EXPECT_EQ(before, (std::vector<int32_t>{0, 0, 1, 0}));
    EXPECT_TRUE(ride.findUnfitPiece(bad, 0, nullptr));
}

TEST(TrackFitting, LevellingGivesUpWhenALevelPieceCannotHelp) {
    // Upside down after a half corkscrew: no "Nivelar" fits there.
    Coaster ride = rideOf({0, 22, 3});
    EXPECT_FALSE(ride.insertLevelPieces(nullptr, 0, nullptr));
    EXPECT_GT(ride.pieces.size(), 3u); // what it tried stays: callers work on a copy
}

TEST(TrackFitting, BankedJointsAreTestedUnbanked) {
    // Two left curves in a row share their bank through the joint.
    Coaster ride = rideOf({0, 3, 4, 1});
    int32_t bad = -1;
    // The joint between the two curves is checked as if unbanked, so the second curve still fits.
    EXPECT_TRUE(ride.findUnfitPiece(bad, 0, nullptr));
}

TEST(TrackFitting, StartCursorsAndSectionsFollowTheFullPath) {
    Coaster ride = rideOf({0, 1, 3});
    // The station is lifted 1 m; every start cursor is placed relative to it.
    ride.station = {5, 1, 5};
    const std::vector<TrackCursor> cursors = pieceStartCursors(ride);
    // One cursor per piece start plus one for the end of the last piece, which is why an empty
    // ride still yields a single cursor.
    ASSERT_EQ(cursors.size(), 4u);
    EXPECT_EQ(cursors[0].position, ride.station);
    EXPECT_EQ(cursors[2].position, ride.station + glm::vec3(0, 0, -12));
    EXPECT_EQ(pieceStartCursors(rideOf({})).size(), 1u);
    // piecesLength(ride, n) sums the first n pieces. Station plus straight make 12 m, and the
    // curve adds a quarter circle of radius 9 m, 4.5π ≈ 14.137 m. A count past the list is
    // clamped, and a count of 0 gives 0.
    EXPECT_FLOAT_EQ(piecesLength(ride, 2), 12.0f);
    EXPECT_FLOAT_EQ(piecesLength(ride, 99), 12.0f + 14.137167f);
    EXPECT_EQ(piecesLength(ride, 0), 0.0f);

    // A sideways offset on the curve means the comparison below only passes if both builds apply
    // offsets the same way.
    ride.pieces[2].offset = {1, 0, 0};
    const TrackPath full = buildTrackPath(ride);
    const TrackPath section = buildPathSection(ride, 2, 2, nullptr);
    size_t start = 0;
    while (full.samples[start].piece != 2) ++start;
    // The section begins one sample before piece 2 in the full path, so it has one extra sample
    // and its sample i matches full sample start - 1 + i.
    ASSERT_EQ(section.samples.size(), full.samples.size() - start + 1);
    for (size_t i = 0; i < section.samples.size(); ++i) {
        const glm::vec3 d = section.samples[i].position - full.samples[start - 1 + i].position;
        EXPECT_LT(glm::length(d), 1e-4f) << i;
    }
    // A first piece past the list gives an empty section; a last piece past it stops at the final
    // piece.
    EXPECT_TRUE(buildPathSection(ride, 3, 5, nullptr).samples.empty());
    EXPECT_EQ(buildPathSection(ride, 1, 9, nullptr).samples.back().piece, 2);
}

TEST(TrackFitting, OffsetsFromANominalStartMatchTheFullPath) {
    Coaster ride = rideOf({0, 1, 1, 1});
    ride.pieces[2].offset = {0, 3, 0};
    const std::vector<TrackCursor> cursors = pieceStartCursors(ride);
    TrackCursor cursor = cursors[2];
    TrackPath preview;
    // Traces piece 2 alone from its nominal start cursor, then passes that preview to
    // applyOffsetsFrom with the distance at which piece 2 starts. The rebuilt section must then
    // match the preview's heights sample for sample.
    tracePiece(&preview, cursor, ride.pieces[2], 2, ride.bankDegrees, false, false);
    ride.applyOffsetsFrom(preview, piecesLength(ride, 2));
    const TrackPath section = buildPathSection(ride, 2, 2, nullptr);
    ASSERT_EQ(preview.samples.size(), section.samples.size());
    for (size_t i = 0; i < preview.samples.size(); ++i)
        EXPECT_NEAR(preview.samples[i].position.y, section.samples[i].position.y, 1e-4f);
}

TEST(TrackFitting, ClosurePlanMeasuresTheGapToTheStation) {
    // This circuit already ends on the station, so the plan has no samples, counts as smooth and
    // has full alignment.
    const ClosurePreview home = planClosure(rideOf({0, 1, 18, 1, 2, 18}));
    EXPECT_TRUE(home.samples.empty());
    EXPECT_EQ(home.smooth, 1);
    EXPECT_EQ(home.alignment, 1.0f);

    // The half turn leaves the end facing against the station's heading, so alignment comes out
    // near -1. The closing samples run from distance 0 to exactly the station, and length equals
    // the last sample's distance.
    Coaster away = rideOf({0, 1, 18, 9});
    away.station = {0, 2, 0};
    const ClosurePreview plan = planClosure(away);
    ASSERT_GE(plan.samples.size(), 3u);
    EXPECT_EQ(plan.samples.front().distance, 0.0f);
    EXPECT_EQ(plan.samples.back().position, away.station);
    EXPECT_EQ(plan.length, plan.samples.back().distance);
    EXPECT_NEAR(plan.alignment, -1.0f, 1e-4f);
    EXPECT_GT(plan.heightDifference, 3.0f);

    // With no pieces there is nothing to align, and alignment is 0.
    EXPECT_EQ(planClosure(rideOf({})).alignment, 0.0f);
}

} // namespace
} // namespace zlvr::coasters
