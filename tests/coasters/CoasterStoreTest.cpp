/*
 * Checks the ride store's indexing and version stamping, copies of a coaster, and the fixed ride
 * tables. add returns the new ride's index, and every stamp comes from one shared change counter,
 * so versions in a store run 1, 2, 3 in the order of the calls. The table tests look up single
 * rows, or feed raw bytes through case lists into the allowed-piece and bank rules. Each test
 * builds its own store or ride.
 */
#include "coasters/CoasterStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zlvr::coasters {
namespace {

// add returns the index, while the version is the counter after its increment: index 0 gets
// version 1 and index 1 gets version 2. find takes an index and gives null past the end or once
// exists is cleared.
TEST(CoasterStore, AddStampsIncreasingVersionsAndFindSkipsDeletedRides) {
    CoasterStore store;
    EXPECT_EQ(store.add(Coaster{}), 0u);
    EXPECT_EQ(store.add(Coaster{}), 1u);
    EXPECT_EQ(store.coasters[0].version, 1u);
    EXPECT_EQ(store.coasters[1].version, 2u);

    EXPECT_NE(store.find(1), nullptr);
    EXPECT_EQ(store.find(2), nullptr);
    store.coasters[1].exists = 0;
    EXPECT_EQ(store.find(1), nullptr);

    store.markChanged(2); // past the end: nothing moves
    EXPECT_EQ(store.changeCounter, 2u);
    store.markChanged(1);
    EXPECT_EQ(store.changeCounter, 3u);
    EXPECT_EQ(store.coasters[1].version, 3u);
}

// assignFrom restamps every ride, even when given the store's own vector. With the counter at 2
// the rides get 3 and 4, and an equal copy then gives 5 and 6.
TEST(CoasterStore, AssignFromRestampsEvenAnUnchangedSnapshot) {
    CoasterStore store;
    store.add(Coaster{});
    store.add(Coaster{});
    store.assignFrom(store.coasters); // its own vector
    ASSERT_EQ(store.coasters.size(), 2u);
    EXPECT_EQ(store.coasters[0].version, 3u);
    EXPECT_EQ(store.coasters[1].version, 4u);

    const std::vector<Coaster> snapshot = store.coasters;
    store.assignFrom(snapshot);
    EXPECT_EQ(store.coasters[0].version, 5u);
    EXPECT_EQ(store.coasters[1].version, 6u);
}

TEST(CoasterStore, CopiesCarryNameAndPieces) {
    Coaster a;
    a.name = "Dragón";
    a.pieces.push_back({1, 1, {0, 2, 0}});
    Coaster b;
    b = a;
    const Coaster c(a);
    EXPECT_EQ(b.name, "Dragón");
    ASSERT_EQ(c.pieces.size(), 1u);
    EXPECT_EQ(c.pieces[0].offset.y, 2.0f);
}

TEST(RideTables, RowsAndLookups) {
    EXPECT_EQ(pieceInfo(PieceType::Station).name, "Estación");
    EXPECT_EQ(pieceInfo(PieceType::AscendingRight90).pitchWhileTurning, 20.0f);
    EXPECT_EQ(pieceInfo(PieceType::LeftTight).length, 14.137167f);
    EXPECT_EQ(pieceInfo(PieceType::Loop).pitchTurn, 360.0f);
    EXPECT_EQ(pieceInfo(PieceType::Brakes).flags, kFlagBrakes);
    EXPECT_EQ(flatRideInfo(uint8_t(9)).name, "Coches de choque");
    EXPECT_EQ(flatRideInfo(FlatRideType::FerrisWheel).riders, 24u);
    EXPECT_EQ(flatRideInfo(FlatRideType::DropTower).rideSeconds, 39.0f);
}

// Raw kind and piece numbers are cast straight into the enums, so each row pins one pair of
// numbers.
TEST(RideTables, PiecesAllowedForEachKind) {
    struct Case {
        uint8_t kind, piece;
        bool allowed;
    };
    const Case cases[] = {
        {0, 14, true}, {2, 0, false}, {1, 9, false}, {1, 12, true}, {1, 18, true}, {1, 28, false},
        {3, 18, true}, {4, 14, false}, {3, 21, false}, {3, 28, true}, {7, 12, true}, {7, 10, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pieceAllowedForKind(RideKind(c.kind), PieceType(c.piece)), c.allowed)
            << "kind " << int(c.kind) << " piece " << int(c.piece);
}

TEST(RideTables, BankContinuesOnlyBetweenMatchingCurves) {
    struct Case {
        uint8_t a, b;
        bool continues;
    };
    const Case cases[] = {{3, 4, true}, {3, 6, false}, {24, 25, true}, {24, 28, false},
                          {3, 25, false}, {1, 1, false}, {6, 19, true}, {18, 5, true}};
    for (const Case& c : cases)
        EXPECT_EQ(bankContinues(c.a, c.b), c.continues) << int(c.a) << " -> " << int(c.b);
}

// The first piece, type 0, has a raised offset that does not count, so the ride reports none. A
// NaN component in the second piece's offset does count.
TEST(Coaster, PieceOffsetsIgnoreStationsAndCountNaN) {
    Coaster ride;
    ride.pieces = {{0, 0, {0, 5, 0}}, {1, 0, {0, 0, 0}}};
    EXPECT_FALSE(ride.hasPieceOffsets());
    ride.pieces[1].offset.z = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(ride.hasPieceOffsets());
}

} // namespace
} // namespace zlvr::coasters
