/*
 * Drives ManagementSystem forward in fixed 1/60 s updates on a GuestPark fixture and checks the
 * results. It covers wages and research charged per minute, research completion, ride wear and
 * breakdowns, urgent repairs, hiring and firing, and sector bookkeeping. The fixture hands the
 * system two callbacks, one reporting whether a ride is running and one opening or closing it.
 * Both are backed by a map, so tests can both read and set a ride's state. Time advances only
 * through tick.
 */
#include "management/ManagementSystem.h"

#include "support/GuestPark.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace zlvr::management {
namespace {

// One fixed step is 1/60 s, so each simulated second is 60 update calls.
constexpr float kDt = 1.0f / 60.0f;

struct ManagedPark : testing::GuestPark {
    // operator[] inserts false, so a ride the test never set reads as not running.
    std::map<size_t, bool> operating; // rides reported running
    // Logs every open/close request in order, so a test can also check that none was made.
    std::vector<std::pair<size_t, bool>> opens;
    std::unique_ptr<ManagementSystem> mgmt;

    ManagedPark() {
        ManagementSystem::Callbacks callbacks{
            [this](size_t ride) { return operating[ride]; },
            [this](size_t ride, bool open) {
                opens.emplace_back(ride, open);
                operating[ride] = open;
            }};
        mgmt = std::make_unique<ManagementSystem>(management, population, paths, *system, rides, std::move(callbacks));
    }

    void tick(float seconds) {
        // The step count is rounded, so 60.1 s gives 3606 updates and a single kDt gives exactly
        // one.
        const int steps = int(std::lround(seconds / kDt));
        for (int i = 0; i < steps; ++i) mgmt->update(kDt);
    }

    // A ride whose guest destination is reached from `node` at `access`.
    size_t rideAt(uint32_t node, glm::vec3 access, const char* name = "Noria") {
        coasters::Coaster c;
        c.name = name;
        // The ride gets a coaster entry for its name and a destination for its position and path
        // node; tests rely on both.
        const size_t ride = rides.add(c);
        guests::Destination d;
        d.kind = 1;
        d.rideIndex = ride;
        d.position = access;
        d.accessPoint = access;
        d.nodeA = int32_t(node);
        system->destinations.push_back(d);
        return ride;
    }
};

// [SECTION] Money and research

TEST(ManagementSystemTest, WagesAndResearchAreChargedInWholeDollarsPerMinute) {
    ManagedPark park;
    // Hiring requires a path to place staff on, so a line is built first.
    park.line({{0, 0, 0}, {10, 0, 0}});
    ASSERT_EQ(park.mgmt->hireStaff(Cleaner), 0);
    ASSERT_EQ(park.mgmt->hireStaff(Mechanic), 1);
    // Hire prices are 100 for the Cleaner and 150 for the Mechanic, so 250 comes off the starting
    // 50000.
    EXPECT_FLOAT_EQ(park.population.money, 50000.0f - 250.0f);

    park.population.money = 1000.0f;
    park.management.researchBudget = 0.0f;
    park.tick(60.1f); // the minute closes once its 60 s have fully passed
    // The Mechanic's wage is 12 a minute, so the Cleaner accounts for the other 8 of the 20.
    EXPECT_NEAR(park.management.lastMinuteExpenses, 20.0f, 0.01f);
    const float fraction = park.population.money - std::floor(park.population.money);
    EXPECT_EQ(fraction, 0.0f) << "money leaves whole dollars at a time";
    EXPECT_NEAR(park.population.money, 980.0f, 1.0f);
    EXPECT_EQ(park.management.researchProgress[0], 0.0f) << "a zero budget researches nothing";

    park.management.researchBudget = 50.0f;
    park.tick(60.0f);
    // This gives 20 in wages plus the 50 research budget, and the whole budget lands on item 0.
    EXPECT_NEAR(park.management.lastMinuteExpenses, 70.0f, 0.1f);
    EXPECT_NEAR(park.management.researchProgress[0], 50.0f, 0.1f);
}

TEST(ManagementSystemTest, ResearchFinishesUnlocksAndMovesOn) {
    ManagedPark park;
    // A budget of 600 per minute is 10 per second, so a 300 item needs 30 s; 30.5 s gets safely
    // past it.
    park.management.researchBudget = 600.0f; // 300 $ item in 30 s
    park.tick(30.5f);
    EXPECT_EQ(park.management.researchDone[LargeBins], 1);
    // Progress stops at the item's cost rather than overshooting it.
    EXPECT_FLOAT_EQ(park.management.researchProgress[LargeBins], 300.0f);
    ASSERT_FALSE(park.management.messages.empty());
    EXPECT_EQ(park.management.messages.back(),
              "Investigación terminada: Papeleras grandes. Las papeleras caben el doble de basura.");
    // The current item moves on to the next unfinished one within the following second of updates.
    park.tick(1.0f);
    EXPECT_EQ(park.management.currentResearch, IceCreamStand);
    EXPECT_FALSE(isPieceUnlocked(park.management, 16));
    // At 10 per second, 41 s is enough to finish the ice-cream stand and unlock piece 16.
    park.tick(41.0f);
    EXPECT_TRUE(isPieceUnlocked(park.management, 16));

    // There are no staff here, so with no open item nothing at all is charged.
    park.management.researchDone.fill(1);
    const float money = park.population.money;
    park.tick(5.0f);
    EXPECT_EQ(park.population.money, money) << "nothing is spent once all research is done";
}

TEST(ManagementSystemTest, ResearchItemPastTheTableFallsBackToTheFirstOpenOne) {
    ManagedPark park;
    // Item 9 is past the table, and LargeBins is already done, so the first open item is
    // IceCreamStand, which starts receiving money.
    park.management.currentResearch = 9;
    park.management.researchDone[LargeBins] = 1;
    park.tick(1.0f);
    EXPECT_EQ(park.management.currentResearch, IceCreamStand);
    EXPECT_GT(park.management.researchProgress[IceCreamStand], 0.0f);

    park.management.currentResearch = 200;
    park.management.researchDone.fill(1);
    // With nothing left to research and no staff, the running expenses for the minute must not
    // change.
    const float spent = park.mgmt->minuteExpenses;
    park.tick(1.0f);
    EXPECT_EQ(park.mgmt->minuteExpenses, spent);
}

// [SECTION] Breakdowns

TEST(ManagementSystemTest, RidesWearOnlyWhileOperatingAndBreakDownThroughTheCallback) {
    ManagedPark park;
    // Both rides share node 0, and only one is reported running.
    const size_t open = park.rideAt(0, {}), closed = park.rideAt(0, {});
    park.operating[open] = true;
    park.tick(60.0f);
    // One minute of operation costs 0.04 reliability. The closed ride keeps full reliability, but
    // its runningTime still counts the full 60 s.
    EXPECT_NEAR(park.management.upkeep[open].reliability, 0.96f, 1e-3f);
    EXPECT_EQ(park.management.upkeep[closed].reliability, 1.0f);
    EXPECT_NEAR(park.management.upkeep[closed].runningTime, 60.0f, 0.01f);

    // A breakdown marks the ride broken, closes it through the callback and posts a message with
    // the coaster's name.
    park.mgmt->breakDown(open);
    EXPECT_TRUE(park.management.isRideBroken(open));
    EXPECT_FALSE(park.operating[open]);
    EXPECT_EQ(park.management.messages.back(), "¡Avería en Noria! Necesita un mecánico.");
    const size_t queued = park.management.messages.size();
    // Breaking an already broken ride adds no message and no second count.
    park.mgmt->breakDown(open);
    EXPECT_EQ(park.management.messages.size(), queued);
    EXPECT_EQ(park.management.upkeep[open].breakdowns, 1u);

    park.operating[open] = true; // someone restarts it: closed again while broken
    // A broken ride that gets reopened is closed again by the next updates, and its downtime keeps
    // accumulating.
    park.tick(1.0f);
    EXPECT_FALSE(park.operating[open]);
    EXPECT_NEAR(park.management.upkeep[open].downtime, 1.0f, 0.02f);
}

TEST(ManagementSystemTest, WornRidesEventuallyBreakDown) {
    ManagedPark park;
    const size_t ride = park.rideAt(0, {});
    park.operating[ride] = true;
    // At 0.24 a minute, 30 minutes gives about 7.2 expected breakdowns, so at least one is all but
    // certain.
    park.management.rideUpkeep(ride, park.rides.coasters.size())->reliability = 0.0f; // 0.24 breakdowns a minute
    park.tick(30.0f * 60.0f);
    EXPECT_TRUE(park.management.isRideBroken(ride));
}

TEST(ManagementSystemTest, UrgentRepairReopensAndCharges) {
    ManagedPark park;
    const size_t ride = park.rideAt(0, {});
    const float money = park.population.money;
    // Repairing a ride that is not broken is refused and costs nothing.
    EXPECT_FALSE(park.mgmt->repairRideNow(ride));
    EXPECT_EQ(park.population.money, money);
    park.mgmt->breakDown(ride);
    EXPECT_TRUE(park.mgmt->repairRideNow(ride));
    // An urgent repair costs 300, counts as a repair and reopens the ride through the callback.
    EXPECT_EQ(park.population.money, money - 300.0f);
    EXPECT_EQ(park.management.repairs, 1u);
    EXPECT_TRUE(park.operating[ride]);
}

// A caller whose ride was never made holds "no ride": nothing breaks, nothing
// is charged, no record is made and the callbacks never hear of it.
TEST(ManagementSystemTest, BreakdownAndRepairOfNoRideDoNothing) {
    ManagedPark park;
    park.rideAt(0, {});
    const float money = park.population.money;
    // Only ride 0 exists, so neither all bits set nor index 1 names a ride.
    for (const size_t ride : {~size_t(0), size_t(1)}) {
        park.mgmt->breakDown(ride);
        EXPECT_FALSE(park.mgmt->repairRideNow(ride));
    }
    EXPECT_TRUE(park.management.upkeep.empty());
    EXPECT_TRUE(park.management.messages.empty());
    EXPECT_TRUE(park.opens.empty());
    EXPECT_EQ(park.population.money, money);
}

// [SECTION] Staff and sectors

TEST(ManagementSystemTest, HiringNeedsAPathAndReusesFiredSlots) {
    ManagedPark park;
    const float money = park.population.money;
    // Without any path there is nowhere to place staff, so hiring returns -1 and charges nothing.
    EXPECT_EQ(park.mgmt->hireStaff(Cleaner), -1);
    EXPECT_EQ(park.population.money, money);

    park.line({{5, 0, 5}, {1, 0, 1}, {-3, 0, 0}});
    EXPECT_EQ(park.mgmt->hireStaff(Cleaner), 0);
    // (1,0,1) is about 1.4 from the origin, against 3 for (-3,0,0) and about 7.1 for (5,0,5).
    EXPECT_EQ(park.management.staff[0].position, glm::vec3(1, 0, 1)) << "nearest node to the origin";
    EXPECT_EQ(park.mgmt->hireStaff(Mechanic), 1);
    park.mgmt->fireStaff(0);
    // Index 99 names no member, so firing it is ignored.
    park.mgmt->fireStaff(99);
    EXPECT_EQ(park.management.countStaff(Cleaner), 0u);
    // The slot freed at index 0 is reused before the list grows.
    EXPECT_EQ(park.mgmt->hireStaff(Mechanic), 0);
    EXPECT_EQ(park.management.countStaff(Mechanic), 2u);

    // A valid gate node overrides the nearest-to-origin choice.
    park.population.defaultGateNode = 0;
    const int32_t atGate = park.mgmt->hireStaff(Cleaner);
    EXPECT_EQ(park.management.staff[size_t(atGate)].position, glm::vec3(5, 0, 5));
    park.population.defaultGateNode = 42; // no such node: back to the one nearest the origin
    const int32_t fallback = park.mgmt->hireStaff(Cleaner);
    EXPECT_EQ(park.management.staff[size_t(fallback)].position, glm::vec3(1, 0, 1));
    // Each hire gets its own seed, even after the same slots are reused.
    EXPECT_NE(park.management.staff[size_t(atGate)].seed, park.management.staff[size_t(fallback)].seed);
}

TEST(ManagementSystemTest, SectorsAreAddedNamedAndRemoved) {
    ManagedPark park;
    // A rectangle only 3 wide is refused with ~0.
    EXPECT_EQ(park.mgmt->addSector({0, 0}, {3, 10}, ""), ~uint32_t(0));
    // The corners may come in any order: a 4 by 4 square is accepted and stored as min/max.
    EXPECT_EQ(park.mgmt->addSector({4, 4}, {0, 0}, "Norte"), 0u);
    const Sector& first = park.management.sectors[0];
    EXPECT_EQ(first.minX, 0.0f);
    EXPECT_EQ(first.maxZ, 4.0f);
    EXPECT_EQ(park.mgmt->addSector({10, 0}, {20, 10}, ""), 1u);
    EXPECT_EQ(park.mgmt->addSector({30, 0}, {40, 10}, ""), 2u);
    // An empty name becomes "Zona" followed by index + 1, and at index 2 the colour is 2.
    EXPECT_EQ(park.management.sectors[2].name, "Zona 3");
    EXPECT_EQ(park.management.sectors[2].colour, 2);

    park.line({{0, 0, 0}, {5, 0, 0}});
    park.mgmt->hireStaff(Cleaner);
    park.mgmt->hireStaff(Cleaner);
    park.management.staff[0].sector = 1;
    park.management.staff[1].sector = 2;
    // Removing sector 1 unassigns its staff (-1) and shifts later sectors down, so 2 becomes 1.
    // Index 7 does not exist and is ignored.
    park.mgmt->removeSector(1);
    park.mgmt->removeSector(7);
    EXPECT_EQ(park.management.sectors.size(), 2u);
    EXPECT_EQ(park.management.staff[0].sector, -1);
    EXPECT_EQ(park.management.staff[1].sector, 1);
}

TEST(ManagementSystemTest, SectorStatsCountWhatStandsInside) {
    ManagedPark park;
    park.mgmt->addSector({0, 0}, {10, 10}, "");
    park.mgmt->addSector({5, 5}, {20, 20}, "");
    const auto nodes = park.line({{2, 0, 2}, {15, 0, 15}});
    park.population.guests[park.guestAt(nodes[0])].happiness = 30.0f;
    park.population.guests[park.guestAt(nodes[1])].happiness = 90.0f;
    // Litter at (6,0,6) lies in both rectangles and counts only toward sector 0.
    park.management.litter.add({6, 0, 6}, 0, 0, 0.0f); // in both: the first counts
    park.rideAt(nodes[1], {15, 0, 15});
    park.system->destinations.back().income = 40.0f;
    park.mgmt->hireStaff(Cleaner);
    park.management.staff[0].sector = 1;
    park.tick(1.1f);
    ASSERT_EQ(park.mgmt->sectorStats.size(), 2u);
    const SectorStats& a = park.mgmt->sectorStats[0];
    const SectorStats& b = park.mgmt->sectorStats[1];
    EXPECT_EQ(a.visitors, 1u);
    // The guest at (2,0,2) stands only in sector 0, and a happiness of 30 counts as unhappy.
    EXPECT_EQ(a.unhappy, 1u);
    EXPECT_EQ(a.litter, 1u);
    EXPECT_EQ(b.litter, 0u);
    EXPECT_FLOAT_EQ(b.averageHappiness, 90.0f);
    EXPECT_EQ(b.rides, 1u);
    EXPECT_EQ(b.income, 40.0f);
    // staffCount goes by the member's sector field: the cleaner stands at (2,0,2), inside sector
    // 0, yet counts for sector 1.
    EXPECT_EQ(b.staffCount, 1u);
}

} // namespace
} // namespace zlvr::management
