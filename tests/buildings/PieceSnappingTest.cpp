/*
 * Tests piece snapping and structure height lookup. snapToWall takes a store of placed pieces, a
 * catalogue, the piece being placed, its yaw and a cursor point, and returns an optional snap with
 * a target index and position. structureTopAt returns the highest structural top near a ground
 * point. Most tests overwrite the catalogue boxes of the pieces they join, so expected positions
 * follow from round sizes. The last test keeps the built-in boxes and expects the same joins.
 */
#include "buildings/PieceSnapping.h"

#include "PlacedObjectFixture.h"
#include "engine/platform/SmallMath.h"

#include <gtest/gtest.h>

#include <limits>

namespace zlvr::buildings {
namespace {

// Ids of built-in pieces. kFloorPiece and kStairsPiece come from the snapping header.
constexpr PieceId kWall = 0;
constexpr PieceId kBench = 9;
constexpr PieceId kTower = 20;
constexpr PieceId kFlatRoof = 4;

// The built-in catalog with the boxes of the pieces these tests join.
PieceCatalog catalog() {
    PieceCatalog c;
    // The catalogue is indexed by id, so every built-in id is pushed in order before c[id] is
    // written.
    for (PieceId id = 0; id < kBuiltInPieceCount; ++id) c.pieces.push_back(buildPiece(id));
    const auto box = [&](PieceId id, glm::vec3 lo, glm::vec3 hi) {
        c[id].boundsMin = lo;
        c[id].boundsMax = hi;
    };
    // The wall is 4 long, 3 tall and 0.29 thick. These sizes give the 4 m steps and the 0.29
    // face-to-face offset below.
    box(kWall, {-2, 0, -0.145f}, {2, 3, 0.145f});
    box(kFloorPiece, {-2, 0, -2}, {2, 0.2f, 2});
    box(kStairsPiece, {-1, 0, -2}, {1, 3, 2});
    box(kBench, {-0.9f, 0, -0.255f}, {0.9f, 0.9f, 0.255f});
    box(kTower, {-2.3f, 0, -2.3f}, {2.3f, 9.2f, 2.3f});
    box(kFlatRoof, {-2.2f, 0, -2.2f}, {2.2f, 0.4f, 2.2f});
    return c;
}

void expectNear(glm::vec3 a, glm::vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST(PieceSnapping, QuarterTurnsWithinOneDegree) {
    const std::pair<float, int32_t> cases[] = {
        {0.5f, 0}, {1.5f, -1}, {-90.0f, 3}, {450.0f, 1}, {-0.4f, 0}, {180.0f, 2}, {-270.5f, 1}, {45.0f, -1},
    };
    // A turn index from 0 to 3 is returned only within one degree of a multiple of 90, and angles
    // wrap. So 450 gives 1, -90 gives 3, -270.5 gives 1, while 1.5 and 45 give -1.
    for (const auto& [degrees, turn] : cases) EXPECT_EQ(quarterTurnIndex(degrees * kDegree), turn) << degrees;
    // Non-finite angles are refused rather than wrapped.
    EXPECT_EQ(quarterTurnIndex(std::numeric_limits<float>::quiet_NaN()), -1);
    EXPECT_EQ(quarterTurnIndex(std::numeric_limits<float>::infinity()), -1);
}

TEST(PieceSnapping, WallsJoinEndToEndOrIntoACorner) {
    const PieceCatalog c = catalog();
    PlacedObjectStore store;
    store.add(placedAt(kWall, {0, 1, 0}));

    // The cursor lies past the +x end, so the new wall's centre lands one wall length along at x
    // 4. Its height 1 comes from the target, not the cursor.
    auto snap = snapToWall(store, c, kWall, 0.0f, {3, 0, 0.05f});
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->target, 0u);
    expectNear(snap->position, {4, 1, 0});

    // A quarter-turned wall makes a corner. It is centred at the target's end x 2 and moved half
    // its length, 2, towards the cursor's side of z.
    snap = snapToWall(store, c, kWall, 90.0f * kDegree, {3, 0, 0.5f});
    ASSERT_TRUE(snap);
    expectNear(snap->position, {2, 1, 2}); // L corner on the cursor's side
    snap = snapToWall(store, c, kWall, -90.0f * kDegree, {-3, 0, -0.5f});
    ASSERT_TRUE(snap);
    expectNear(snap->position, {-2, 1, -2});

    // The same join for a wall turned and moved in the world.
    PlacedObjectStore turned;
    turned.add(placedAt(kWall, {10, 1, 5}, 90.0f * kDegree));
    // The target runs along z from 3 to 7. The cursor sits below its lower end, so the new wall
    // centres at 5 - 4 = 1.
    snap = snapToWall(turned, c, kWall, 90.0f * kDegree, {10.05f, 0, 2});
    ASSERT_TRUE(snap);
    expectNear(snap->position, {10, 1, 1});

    // Face to face: a wall beside a wall along its thin side.
    snap = snapToWall(store, c, kWall, 0.0f, {0.5f, 0, 1.0f});
    ASSERT_TRUE(snap);
    expectNear(snap->position, {0, 1, 0.29f});
}

TEST(PieceSnapping, OnlyWallLikePiecesAtQuarterTurnsWithinReachSnap) {
    const PieceCatalog c = catalog();
    PlacedObjectStore store;
    EXPECT_FALSE(snapToWall(store, c, kWall, 0.0f, {0, 0, 0})); // empty store
    store.add(placedAt(kWall, {0, 0, 0}));
    EXPECT_FALSE(snapToWall(store, c, kWall, 45.0f * kDegree, {3, 0, 0}));
    EXPECT_FALSE(snapToWall(store, c, kBench, 0.0f, {3, 0, 0}));
    // Piece 500 is outside the catalogue.
    EXPECT_FALSE(snapToWall(store, c, 500, 0.0f, {3, 0, 0}));
    EXPECT_FALSE(snapToWall(store, c, kWall, 0.0f, {4.8f, 0, 0})); // 2.8 m from the end, reach 2.75
    EXPECT_TRUE(snapToWall(store, c, kWall, 0.0f, {4.7f, 0, 0}));

    PlacedObjectStore benches;
    benches.add(placedAt(kBench, {0, 0, 0}));
    // Benches are never snap targets, even within reach.
    EXPECT_FALSE(snapToWall(benches, c, kWall, 0.0f, {1.5f, 0, 0}));
    // A removed wall no longer counts as a target.
    store.removeAt(0);
    EXPECT_FALSE(snapToWall(store, c, kWall, 0.0f, {3, 0, 0}));
}

TEST(PieceSnapping, NearestTargetWinsAndTheFirstOfEquals) {
    const PieceCatalog c = catalog();
    PlacedObjectStore store;
    store.add(placedAt(kWall, {0, 0, 0}));
    store.add(placedAt(kWall, {0, 0, 2}));
    store.add(placedAt(kWall, {0, 0, 1.2f}));
    // Wall 0 at z 0 and wall 2 at z 1.2 are both 0.6 away. In the second call wall 1 at z 2 is 0.3
    // away against 0.5 for wall 2.
    auto snap = snapToWall(store, c, kWall, 0.0f, {0, 0, 0.6f}); // as near to wall 0 as to wall 2
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->target, 0u);
    snap = snapToWall(store, c, kWall, 0.0f, {0, 0, 1.7f});
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->target, 1u);
}

TEST(PieceSnapping, FloorsAndStairsTakeTheirJoinHeight) {
    const PieceCatalog c = catalog();
    const float y = 5.0f;
    PlacedObjectStore floor;
    floor.add(placedAt(kFloorPiece, {0, y, 0}));
    PlacedObjectStore stairs;
    stairs.add(placedAt(kStairsPiece, {0, y, 0}));
    struct Case {
        const char* what;
        const PlacedObjectStore* store;
        PieceId piece;
        float yaw;
        glm::vec3 cursor;
        float height;
    };
    // Stairs are 3 tall and floors 0.2 thick. Stairs whose top meets a floor sit at y - 2.8, so
    // their top is y + 0.2, the floor's top. A floor at the stairs' top sits at y + 2.8, so its
    // top is y + 3.
    const Case cases[] = {
        {"floor beside floor", &floor, kFloorPiece, 0.0f, {3, 0, 0}, y},
        {"stairs, top towards the floor", &floor, kStairsPiece, 0.0f, {0, 0, -4}, y - 2.8f},
        {"stairs turned, top towards the floor", &floor, kStairsPiece, 180.0f * kDegree, {0, 0, 4}, y - 2.8f},
        {"stairs, foot towards the floor", &floor, kStairsPiece, 0.0f, {0, 0, 4}, y + 0.2f},
        {"stairs side-on to the floor", &floor, kStairsPiece, 0.0f, {4, 0, 0}, y},
        {"floor at the top of the stairs", &stairs, kFloorPiece, 0.0f, {0, 0, 4}, y + 2.8f},
        {"floor at the foot of the stairs", &stairs, kFloorPiece, 0.0f, {0, 0, -4}, y - 0.2f},
        {"floor beside the stairs", &stairs, kFloorPiece, 0.0f, {3, 0, 0}, y},
        {"wall beside a floor", &floor, kWall, 0.0f, {3, 0, 0}, y},
    };
    for (const Case& k : cases) {
        const auto snap = snapToWall(*k.store, c, k.piece, k.yaw, k.cursor);
        ASSERT_TRUE(snap) << k.what;
        EXPECT_NEAR(snap->position.y, k.height, 1e-4f) << k.what;
    }
}

TEST(PieceSnapping, StructureTopUnderTheRoof) {
    const PieceCatalog c = catalog();
    PlacedObjectStore store;
    // An empty store has no top anywhere.
    EXPECT_FALSE(structureTopAt(store, c, {0, 0}, 1.0f));
    store.add(placedAt(kWall, {0, 1, 0}));            // top at 4
    store.add(placedAt(kTower, {1, 0, 0}));           // top at 9.2, overlapping
    store.add(placedAt(kFlatRoof, {0, 20, 0}));       // roofs do not count
    store.add(placedAt(kBench, {0, 30, 0}));          // nor decoration
    // Wall top is 1 + 3 = 4 and tower top is 9.2. The higher one wins, while the roof and bench
    // above them are skipped.
    auto top = structureTopAt(store, c, {0, 0}, 0.5f);
    ASSERT_TRUE(top);
    EXPECT_FLOAT_EQ(*top, 9.2f);
    // The wall's half-length 2 plus margin 0.5 makes -2.5 inclusive. The tower starts at 1 - 2.3 =
    // -1.3, so only the wall counts there.
    top = structureTopAt(store, c, {-2.5f, 0}, 0.5f); // exactly at the wall's edge plus margin
    ASSERT_TRUE(top);
    EXPECT_FLOAT_EQ(*top, 4.0f);
    EXPECT_FALSE(structureTopAt(store, c, {-2.6f, 0}, 0.5f));
    EXPECT_FALSE(structureTopAt(store, c, {0, 40}, 0.5f));
}

} // namespace
} // namespace zlvr::buildings

namespace zlvr::buildings {
namespace {

// The same joins with the built-in pieces' own boxes.
TEST(PieceSnapping, BuiltInWallsFloorsAndStairsJoin) {
    // No boxes are overwritten here. The expected positions match the hand-set tests, so the
    // built-in boxes share those join sizes.
    PieceCatalog c;
    for (PieceId id = 0; id < kBuiltInPieceCount; ++id) c.pieces.push_back(buildPiece(id));
    PlacedObjectStore walls;
    walls.add(placedAt(kWall, {0, 0, 0}));
    auto snap = snapToWall(walls, c, kWall, 0.0f, {3, 0, 0.05f});
    ASSERT_TRUE(snap);
    expectNear(snap->position, {4, 0, 0});
    snap = snapToWall(walls, c, kWall, 90.0f * kDegree, {3, 0, 0.5f});
    ASSERT_TRUE(snap);
    expectNear(snap->position, {2, 0, 2});

    PlacedObjectStore floor;
    floor.add(placedAt(kFloorPiece, {0, 5, 0}));
    snap = snapToWall(floor, c, kStairsPiece, 0.0f, {0, 0, -4});
    ASSERT_TRUE(snap);
    EXPECT_NEAR(snap->position.y, 5.0f - 2.8f, 1e-4f);
    snap = snapToWall(floor, c, kStairsPiece, 0.0f, {0, 0, 4});
    ASSERT_TRUE(snap);
    EXPECT_NEAR(snap->position.y, 5.2f, 1e-4f);
}

} // namespace
} // namespace zlvr::buildings
