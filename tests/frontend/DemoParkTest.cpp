#include "frontend/DemoPark.h"

#include <gtest/gtest.h>

#include "coasters/CoasterStore.h"
#include "coasters/TrackPath.h"
#include "coasters/Train.h"
#include "management/ManagementState.h"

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
    const int32_t expected[] = {-1, 0, -1, 1, -1, 2, 3, -1};
    for (size_t i = 0; i < state.staff.size(); ++i) EXPECT_EQ(state.staff[i].sector, expected[i]) << i;
}

TEST(DemoPark, TheCoasterTrainGoesRoundWithoutStalling) {
    coasters::Coaster ride;
    ride.kind = coasters::RollerCoaster;
    ride.stationYaw = 1.5707964f;
    for (int i = 0; i < 5; ++i) ride.pieces.push_back({uint8_t(coasters::PieceType::Station), 0, {}});
    for (const DemoTrackPiece& p : demoCoasterPieces()) ride.pieces.push_back({p.type, p.chain, {}});
    ride.closed = 1;
    const coasters::TrackPath path = coasters::buildTrackPath(ride);
    ASSERT_EQ(path.closed, 1);

    std::vector<coasters::Train> trains(1);
    trains[0].reset(path, ride.carsPerTrain, -1.0f);
    float dispatchTimer = 0.0f;
    for (int i = 0; i < 60 * 180; ++i) {
        coasters::stepTrains(trains, path, dispatchTimer, 1.0f / 60.0f, true);
        ASSERT_NE(trains[0].state, coasters::Stalled) << "at " << trains[0].distance << " m of " << path.length();
    }
    EXPECT_GE(trains[0].lastLap.laps, 2u);
}
