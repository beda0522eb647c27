/*
 * Tests parts of the demo park's setup. assignCleanersToSectors must hand sectors to live
 * cleaners. The demo coaster pieces must form a closed track that a train laps without stalling.
 * The demo slide, built through RideSystem over flat ground, must stay over the ground and end
 * just above it.
 */
#include "frontend/DemoPark.h"

#include <gtest/gtest.h>

#include "coasters/CoasterStore.h"
#include "coasters/RideSystem.h"
#include "coasters/TrackPath.h"
#include "coasters/Train.h"
#include "management/ManagementState.h"
#include "support/RendererFixture.h"
#include "terrain/TerrainGrid.h"

#include <algorithm>
#include <numbers>
#include <vector>

using namespace zlvr;

TEST(DemoPark, CleanersTakeTheSectorsInStaffOrder) {
    management::ManagementState state;
    state.sectors.resize(4);
    const management::StaffKind kinds[] = {management::Mechanic, management::Cleaner, management::Cleaner,
                                           management::Cleaner, management::Mechanic, management::Cleaner,
                                           management::Cleaner, management::Cleaner};
    for (management::StaffKind kind : kinds) {
        management::StaffMember m;
        m.kind = kind;
        state.staff.push_back(m);
    }
    state.staff[2].alive = 0; // a fired cleaner's slot takes no sector

    assignCleanersToSectors(state);
    // Live cleaners at 1, 3, 5 and 6 take sectors 0 to 3 in staff order. The fifth live cleaner,
    // at 7, finds no sector left, and mechanics and the fired cleaner get -1.
    const int32_t expected[] = {-1, 0, -1, 1, -1, 2, 3, -1};
    for (size_t i = 0; i < state.staff.size(); ++i) EXPECT_EQ(state.staff[i].sector, expected[i]) << i;
}

TEST(DemoPark, TheCoasterTrainGoesRoundWithoutStalling) {
    coasters::Coaster ride;
    ride.kind = coasters::RollerCoaster;
    ride.stationYaw = 1.5707964f;
    // Five station pieces lead the demo pieces, and closed = 1 asks buildTrackPath for a loop,
    // which the next assertion checks.
    for (int i = 0; i < 5; ++i) ride.pieces.push_back({uint8_t(coasters::PieceType::Station), 0, {}});
    for (const DemoTrackPiece& p : demoCoasterPieces()) ride.pieces.push_back({p.type, p.chain, {}});
    ride.closed = 1;
    const coasters::TrackPath path = coasters::buildTrackPath(ride);
    ASSERT_EQ(path.closed, 1);

    std::vector<coasters::Train> trains(1);
    trains[0].reset(path, ride.carsPerTrain, -1.0f);
    float dispatchTimer = 0.0f;
    // 180 s of 1/60 s steps; the assertion stops at the first stall and reports where along the
    // track it happened, and the train must finish at least two laps.
    for (int i = 0; i < 60 * 180; ++i) {
        coasters::stepTrains(trains, path, dispatchTimer, 1.0f / 60.0f, true);
        ASSERT_NE(trains[0].state, coasters::Stalled) << "at " << trains[0].distance << " m of " << path.length();
    }
    EXPECT_GE(trains[0].lastLap.laps, 2u);
}

// The water slide on level ground, as round the demo's plaza, through the ride
// system's own check for track under the ground: it starts as high up as in
// the demo and comes down to just above the ground, where its pool goes.
TEST(DemoPark, TheSlideEndsJustAboveTheGroundAndNeverRunsBelowIt) {
    test::RendererOnFake gpu;
    terrain::TerrainGrid ground(385, 1.0f);
    // Every height is set to 3, so the ground is level at 3 and the station stands
    // kDemoSlideHeight above it.
    std::ranges::fill(ground.heightsForWrite(), 3.0f);
    coasters::CoasterStore store;
    coasters::RideSystem rides(*gpu.renderer, store, ground);

    coasters::Coaster slide;
    slide.kind = coasters::WaterSlide;
    slide.station = {192.0f, 3.0f + kDemoSlideHeight, 192.0f};
    slide.stationYaw = std::numbers::pi_v<float>;
    slide.pieces.push_back({uint8_t(coasters::PieceType::Station), 0, {}});
    for (uint8_t type : demoSlidePieces()) slide.pieces.push_back({type, 0, {}});
    const uint64_t i = store.add(slide);
    // The slide's runtime, path and belowTerrain flag are read only after one tick of the ride
    // system.
    rides.tick(1.0f / 60.0f);
    const coasters::CoasterRuntime& R = *rides.runtime(i);

    ASSERT_GT(R.path.samples.size(), 2u);
    for (const coasters::TrackSample& s : R.path.samples)
        ASSERT_TRUE(ground.contains(s.position.x, s.position.z)) << "at " << s.distance << " m";
    EXPECT_EQ(R.belowTerrain, 0);
    const glm::vec3 end = R.path.samples.back().position;
    // The end of the slide must sit between 0 and 1.25 m above the ground.
    const float above = end.y - 3.0f;
    EXPECT_GE(above, 0.0f);
    EXPECT_LE(above, 1.25f);
}
