/*
 * Tests for buildStationMeshes, which takes a track path, a car count, a per-car length, a side
 * direction, an entrance point and an optional terrain grid. From these it builds stair and grate
 * meshes plus boarding, approach and stair points. The cases pin down the empty result, the row
 * and spot layout for one and five cars, the stair flight's step count and ends over different
 * ground, and the mirroring to whichever side the direction points at. Layouts are checked through
 * the centres and bounds of single bevelled boxes picked out by index, so the order of boxes
 * inside each mesh is part of what is tested.
 */
#include "coasters/render/StationMeshes.h"

#include <gtest/gtest.h>

#include "support/MeshChecks.h"
#include "support/TrackFixtures.h"
#include "terrain/TerrainGrid.h"

namespace zlvr::coasters {
namespace {

using test::bevelledBox;
using test::bevelledBoxCentre;
using test::kBevelledBoxVertices;
using test::straightPath;

const glm::vec3 kStart(20, 5, 60); // level station along -z, right = +x

// Compares points by distance with a 1e-4 tolerance, and on failure prints the actual point after
// the label.
void expectNear(glm::vec3 a, glm::vec3 b, const char* what) {
    EXPECT_NEAR(glm::distance(a, b), 0.0f, 1e-4f) << what << " (" << a.x << ", " << a.y << ", " << a.z << ")";
}

TEST(StationMeshes, NothingWithoutATrackOrCars) {
    struct Case { size_t samples; uint32_t cars; };
    // Zero or one sample, or zero cars, must leave every output empty.
    for (const Case c : {Case{0, 3}, Case{1, 3}, Case{40, 0}}) {
        const StationMeshes m = buildStationMeshes(straightPath(c.samples, kStart), c.cars, 2.4f, {1, 0, 0}, kStart, nullptr);
        EXPECT_TRUE(m.stairs.vertices.empty() && m.grates.vertices.empty() && m.boardingSpots.empty() &&
                    m.approachSpots.empty() && m.stairPoints.empty())
            << c.samples << " samples, " << c.cars << " cars";
    }
}

TEST(StationMeshes, OneCarRowsLanesAndSpots) {
    const StationMeshes m = buildStationMeshes(straightPath(81, kStart), 1, 2.4f, {1, 0, 0}, {0, -50, 0}, nullptr);
    // Rows at 1.4 m and 0.5 m; the platform level is 0.25 m below the track.
    ASSERT_EQ(m.boardingSpots.size(), 4u);
    ASSERT_EQ(m.approachSpots.size(), 4u);
    // 5 − 0.25: the platform level under a track at height 5.
    const float level = 4.75f;
    // Row 0 lies 1.4 m along −z from the start. Its two spots sit 0.32 m behind and ahead of the
    // row, 2.25 m to the +x side of the track at x 20.
    expectNear(m.boardingSpots[0], {22.25f, level, 60 - 1.4f + 0.32f}, "row 0 behind");
    expectNear(m.boardingSpots[1], {22.25f, level, 60 - 1.4f - 0.32f}, "row 0 ahead");
    expectNear(m.boardingSpots[3], {22.25f, level, 60 - 0.5f - 0.32f}, "row 1 ahead");
    // Approach spots follow the same order and z offsets as the boarding spots, but sit further
    // out at x 23.1.
    expectNear(m.approachSpots[2], {23.1f, level, 60 - 0.5f + 0.32f}, "row 1 approach behind");
    // Per row a grate (5 bars, a top rail) and a divider ahead (a rail, two
    // posts); the last row also one behind.
    ASSERT_EQ(m.grates.vertices.size(), (2 * 6 + 3 * 3) * kBevelledBoxVertices);
    EXPECT_TRUE(test::boxesClosedAndOutward(m.grates));
    EXPECT_TRUE(test::isWellFormed(m.grates));
    // Divider boxes are centred 1 m above the platform at x 22.5, 0.62 m from their row.
    expectNear(bevelledBoxCentre(m.grates, 6), {22.5f, level + 1, 60 - 1.4f - 0.62f}, "row 0 divider");
    expectNear(bevelledBoxCentre(m.grates, 6 + 3 + 6), {22.5f, level + 1, 60 - 0.5f - 0.62f}, "row 1 divider ahead");
    expectNear(bevelledBoxCentre(m.grates, 6 + 3 + 6 + 3), {22.5f, level + 1, 60 - 0.5f + 0.62f}, "row 1 divider behind");
    // Box 5, the last of row 0's six grate boxes, spans 0.1 m across the track and 1.2 m along it.
    const render::MeshData grate = bevelledBox(m.grates, 5);
    EXPECT_NEAR(grate.boundsMax().x - grate.boundsMin().x, 0.1f, 1e-4f);
    EXPECT_NEAR(grate.boundsMax().z - grate.boundsMin().z, 1.2f, 1e-4f);
}

TEST(StationMeshes, FiveCarsGiveTenRowsAndTheStairsAtTheMiddleRow) {
    const StationMeshes m = buildStationMeshes(straightPath(81, kStart), 5, 2.4f, {1, 0, 0}, {0, -50, 0}, nullptr);
    EXPECT_EQ(m.boardingSpots.size(), 20u);
    EXPECT_EQ(m.approachSpots.size(), 20u);
    // Head at 4 x 2.4 + 1 = 10.6 m; row 5 is car 2's back row at 10.6 - 4.8 - 0.5.
    ASSERT_EQ(m.stairPoints.size(), 2u);
    // The second stair point is the platform end. With ten rows it lands on row 5, 5.3 m along.
    EXPECT_NEAR(m.stairPoints[1].z, 60 - 5.3f, 1e-4f);
    // The front row is at 10.6 + 0.4 = 11.0 m with its first spot 0.32 m behind it. Rows run front
    // to back, so spot 19 is the last row's ahead spot.
    EXPECT_NEAR(m.boardingSpots[0].z, 60 - 11.0f + 0.32f, 1e-4f);
    EXPECT_NEAR(m.boardingSpots[19].z, 60 - 0.5f - 0.32f, 1e-4f); // 10.6 - 4 x 2.4 - 0.5
}

TEST(StationMeshes, StairFlightFromTheFootToThePlatform) {
    // Flat ground at the given height, the entrance on the ground unless said.
    struct Case { const char* what; float ground; float entrance; bool grid; int steps; float foot; };
    // Each case gives ground height, entrance height, whether a grid is passed, the expected step
    // count and the foot height. Ground 1.71 means a 3.04 m rise to the 4.75 m platform in 16
    // steps. Ground 0 still gives 16. Ground 5, above the platform, gives one step. With no grid
    // the foot is 3.0 and takes 9 steps. An entrance at 1, below ground 2, sets the foot to 1.
    const Case cases[] = {
        {"3.04 m rise", 1.71f, 1.71f, true, 16, 1.71f},
        {"higher stays at 16", 0.0f, 0.0f, true, 16, 0.0f},
        {"platform below the foot", 5.0f, 5.0f, true, 1, 5.0f},
        {"no grid: 2 m below the track", 0.0f, 10.0f, false, 9, 3.0f},
        {"lower entrance lowers the foot", 2.0f, 1.0f, true, 16, 1.0f},
    };
    for (const Case& c : cases) {
        terrain::TerrainGrid terrain(129, 1.0f);
        // The grid is flat everywhere at the case's ground height.
        std::fill(terrain.heightsForWrite().begin(), terrain.heightsForWrite().end(), c.ground);
        const StationMeshes m = buildStationMeshes(straightPath(81, kStart), 1, 2.4f, {1, 0, 0},
                                                   {0, c.entrance, 0}, c.grid ? &terrain : nullptr);
        const int steps = c.steps;
        // The stairs mesh holds the steps plus eight more boxes, so the step count is read from
        // the vertex count. Boxes 0 and steps − 1 are the bottom and top steps.
        ASSERT_EQ(m.stairs.vertices.size(), size_t(steps + 8) * kBevelledBoxVertices) << c.what;
        EXPECT_TRUE(test::boxesClosedAndOutward(m.stairs)) << c.what;
        EXPECT_TRUE(test::isWellFormed(m.stairs)) << c.what;
        ASSERT_EQ(m.stairPoints.size(), 2u);
        // The foot is at x 26.7 and the top at x 23.4, both on row 1's line at z 59.5.
        expectNear(m.stairPoints[0], {26.7f, c.foot, 60 - 0.5f}, c.what);
        expectNear(m.stairPoints[1], {23.4f, 4.75f, 60 - 0.5f}, c.what);
        const render::MeshData bottom = bevelledBox(m.stairs, 0);
        const render::MeshData top = bevelledBox(m.stairs, size_t(steps - 1));
        EXPECT_NEAR(bottom.boundsMin().y, c.foot - 0.3f, 1e-4f)
            << c.what;
        // When the foot is above the platform, the top step ends at the foot height rather than at
        // 4.75.
        EXPECT_NEAR(top.boundsMax().y, std::max(4.75f, c.foot), 1e-4f) << c.what;
        EXPECT_NEAR(bottom.boundsMax().x, 26.6f, 1e-4f) << c.what;
        EXPECT_NEAR(top.boundsMin().x, 24.0f, 1e-4f) << c.what;
        EXPECT_NEAR(bottom.boundsMax().z - bottom.boundsMin().z, 2.2f, 1e-4f) << c.what;
    }
}

TEST(StationMeshes, SideFollowsTheEntrance) {
    const TrackPath path = straightPath(81, kStart);
    // The entrance directions are mirror images in x; the small z component must not change which
    // side is chosen.
    const StationMeshes right = buildStationMeshes(path, 2, 2.4f, {0.9f, 0, 0.1f}, {0, 0, 0}, nullptr);
    const StationMeshes left = buildStationMeshes(path, 2, 2.4f, {-0.9f, 0, 0.1f}, {0, 0, 0}, nullptr);
    EXPECT_GT(right.grates.boundsMin().x, 20.0f);
    EXPECT_GT(right.stairs.boundsMin().x, 20.0f);
    EXPECT_LT(left.grates.boundsMax().x, 20.0f);
    EXPECT_LT(left.stairs.boundsMax().x, 20.0f);
    ASSERT_EQ(left.boardingSpots.size(), right.boardingSpots.size());
    for (size_t k = 0; k < left.boardingSpots.size(); ++k) {
        // Mirror images across the track, in the same order.
        EXPECT_NEAR(left.boardingSpots[k].x, 40.0f - right.boardingSpots[k].x, 1e-4f);
        EXPECT_NEAR(left.boardingSpots[k].z, right.boardingSpots[k].z, 1e-4f);
    }
    // Building again from the same inputs must give bit-identical stairs and grates.
    const StationMeshes again = buildStationMeshes(path, 2, 2.4f, {-0.9f, 0, 0.1f}, {0, 0, 0}, nullptr);
    EXPECT_TRUE(test::sameBits(left.stairs, again.stairs) && test::sameBits(left.grates, again.grates));
}

} // namespace
} // namespace zlvr::coasters
