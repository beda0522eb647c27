/*
 * Checks the plain data store behind park management. It covers the defaults of a new park and a
 * new staff member, per-ride upkeep records that are created only on request, and sector lookup by
 * point. It also covers counting of live staff, the price, wage, name and research tables with
 * what they return for out-of-range input, and which build pieces research unlocks.
 */
#include "management/ManagementState.h"

#include <gtest/gtest.h>

namespace zlvr::management {
namespace {

TEST(ManagementState, NewParkDefaults) {
    const ManagementState s;
    EXPECT_EQ(s.researchBudget, 50.0f);
    // A new park starts with LargeBins as its current research item.
    EXPECT_EQ(s.currentResearch, LargeBins);
    for (uint32_t i = 0; i < kResearchItemCount; ++i) {
        EXPECT_EQ(s.researchProgress[i], 0.0f);
        EXPECT_EQ(s.researchDone[i], 0);
    }
    EXPECT_EQ(s.litter.count, 0u);
    EXPECT_TRUE(s.staff.empty() && s.sectors.empty() && s.upkeep.empty() && s.binFill.empty());
    EXPECT_EQ(s.lastMinuteExpenses, 0.0f);

    const StaffMember m;
    EXPECT_EQ(m.sector, -1);
    EXPECT_EQ(m.target, -1);
    EXPECT_EQ(m.lastNode, -1);
    EXPECT_EQ(m.alive, 1);
    EXPECT_EQ(m.phase, Patrolling);
}

TEST(ManagementState, UpkeepGrowsOnlyWhenAskedFor) {
    ManagementState s;
    // Asking about a ride that has no record reports it as not broken and creates no record.
    EXPECT_FALSE(s.isRideBroken(5));
    EXPECT_TRUE(s.upkeep.empty());
    // Index 5 is below the ride count of 8, so the records grow to index + 1 = 6, and every new
    // record starts at full reliability.
    s.rideUpkeep(5, 8)->broken = 1;
    ASSERT_EQ(s.upkeep.size(), 6u);
    for (const RideUpkeep& u : s.upkeep) EXPECT_EQ(u.reliability, 1.0f);
    EXPECT_TRUE(s.isRideBroken(5));
    EXPECT_FALSE(s.isRideBroken(4));
    // Index 2 already has a record, so nothing grows and the existing record is returned.
    s.rideUpkeep(2, 8)->breakdowns = 3;
    EXPECT_EQ(s.upkeep.size(), 6u);
    EXPECT_EQ(s.upkeep[2].breakdowns, 3u);
}

// "No ride" (all bits set) once wrapped the growth to zero records and read
// far past them; an index past the store's rides is refused the same way.
TEST(ManagementState, UpkeepRefusesAnIndexThatNamesNoRide) {
    ManagementState s;
    s.upkeep.resize(2);
    // With 3 rides, each of these indices is at or past the count, so the call returns null and
    // creates no record.
    for (const size_t ride : {~size_t(0), size_t(3), size_t(100000)}) {
        EXPECT_EQ(s.rideUpkeep(ride, 3), nullptr) << ride;
        EXPECT_FALSE(s.isRideBroken(ride)) << ride;
    }
    EXPECT_EQ(s.upkeep.size(), 2u);
    // Index 2 is below the count of 3, so the store grows from 2 to 3 records and the pointer is
    // to the new last one.
    const RideUpkeep* last = s.rideUpkeep(2, 3);
    ASSERT_EQ(s.upkeep.size(), 3u);
    EXPECT_EQ(last, &s.upkeep[2]);
}

TEST(ManagementState, SectorAtPrefersTheLowestIndexAndIncludesBorders) {
    ManagementState s;
    s.sectors.push_back({"Norte", 0, 0, 10, 10, 0});
    s.sectors.push_back({"Centro", 5, 5, 20, 20, 1});
    struct Case { float x, z; uint32_t want; };
    // The two sectors overlap, so (7,7) lies in both and gets 0. (10,0) and (20,20) lie on edges
    // and still count, while (20.01,20) and (-1,3) find no sector (~0u).
    const Case cases[] = {{7, 7, 0}, {15, 15, 1}, {10, 0, 0}, {20, 20, 1}, {20.01f, 20, ~0u}, {-1, 3, ~0u}};
    for (const Case& c : cases) EXPECT_EQ(s.sectorAt(c.x, c.z), c.want) << c.x << ", " << c.z;
}

TEST(ManagementState, CountStaffCountsLiveMembersOfAKind) {
    ManagementState s;
    // Default members are living Cleaners. Member 2 is a Cleaner too, but dead, so the count is 1
    // Cleaner (member 0) and 2 Mechanics.
    s.staff.resize(4);
    s.staff[1].kind = Mechanic;
    s.staff[2].alive = 0;
    s.staff[3].kind = Mechanic;
    EXPECT_EQ(s.countStaff(Cleaner), 1u);
    EXPECT_EQ(s.countStaff(Mechanic), 2u);
}

TEST(ManagementState, TablesAndTheirEnds) {
    EXPECT_EQ(staffHirePrice(Cleaner), 100.0f);
    EXPECT_EQ(staffHirePrice(Mechanic), 150.0f);
    // Out-of-range kinds and items do not fail. A hire price of 100, a wage of 8, a research cost
    // of 1 and empty names come back instead.
    EXPECT_EQ(staffHirePrice(2), 100.0f);
    EXPECT_EQ(staffWagePerMinute(Mechanic), 12.0f);
    EXPECT_EQ(staffWagePerMinute(7), 8.0f);
    EXPECT_EQ(staffKindName(Mechanic), "Mecánico");
    EXPECT_EQ(staffKindName(2), "");
    EXPECT_EQ(researchCost(BetterMaintenance), 800.0f);
    EXPECT_EQ(researchCost(7), 1.0f);
    EXPECT_EQ(researchItemName(Advertising), "Campaña de publicidad");
    EXPECT_EQ(researchItemName(7), "");
    EXPECT_EQ(researchDescription(7), "");
}

TEST(ManagementState, ResearchUnlocksTheIceCreamStandAndTheSouvenirShop) {
    ManagementState s;
    EXPECT_EQ(researchForPiece(16), IceCreamStand);
    EXPECT_EQ(researchForPiece(17), SouvenirShop);
    // Piece 11 needs no research, so a fresh park already has it unlocked.
    EXPECT_FALSE(researchForPiece(11).has_value());
    EXPECT_FALSE(isPieceUnlocked(s, 16));
    EXPECT_FALSE(isPieceUnlocked(s, 17));
    EXPECT_TRUE(isPieceUnlocked(s, 11));
    // Finishing one item unlocks only its own piece.
    s.researchDone[IceCreamStand] = 1;
    EXPECT_TRUE(isPieceUnlocked(s, 16));
    EXPECT_FALSE(isPieceUnlocked(s, 17));
}

} // namespace
} // namespace zlvr::management
