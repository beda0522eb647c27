#include "frontend/DemoPark.h"

#include <gtest/gtest.h>

#include "management/ManagementState.h"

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
