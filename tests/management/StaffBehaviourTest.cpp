/*
 * Steps individual staff members through ManagementSystem and checks what they do. Cleaners choose
 * litter to sweep or bins to empty, and sectors limit both where work is taken and where patrols
 * go. It also checks patrol turns at junctions, mechanics repairing and inspecting rides, idling,
 * and walkers whose paths change underneath them. The fixture wires only the open/close callback
 * into a map, and hire moves a new member to a chosen spot after hireStaff has placed it. Some
 * tests call patrol, walkStaff or updateStaff directly to inspect a single step.
 */
#include "management/ManagementSystem.h"

#include "support/GuestPark.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace zlvr::management {
namespace {

constexpr float kDtStaffBehaviour = 1.0f / 60.0f;

struct StaffPark : testing::GuestPark {
    std::map<size_t, bool> open;
    std::unique_ptr<ManagementSystem> mgmt;

    StaffPark() {
        mgmt = std::make_unique<ManagementSystem>(
            management, population, paths, *system, rides,
            ManagementSystem::Callbacks{{}, [this](size_t ride, bool o) { open[ride] = o; }});
    }

    void tick(float seconds) {
        const int steps = int(std::lround(seconds / kDtStaffBehaviour));
        for (int i = 0; i < steps; ++i) mgmt->update(kDtStaffBehaviour);
    }

    StaffMember& hire(StaffKind kind, glm::vec3 at) {
        // The index is used unchecked, so every test that hires builds a path first.
        const int32_t index = mgmt->hireStaff(kind);
        StaffMember& m = management.staff[size_t(index)];
        m.position = at;
        return m;
    }

    size_t rideAt(uint32_t node) {
        coasters::Coaster c;
        c.name = "Noria";
        const size_t ride = rides.add(c);
        guests::Destination d;
        d.kind = 1;
        d.rideIndex = ride;
        // The ride's access point is exactly the node's position.
        d.position = d.accessPoint = paths.nodes[node].position;
        d.nodeA = int32_t(node);
        system->destinations.push_back(d);
        return ride;
    }
};

TEST(StaffBehaviourTest, CleanerWalksAlongThePathsAndSweeps) {
    StaffPark park;
    park.line({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}});
    const uint32_t slot = park.management.litter.add({10, 0, 9}, 0, 0, 0.0f);
    StaffMember& cleaner = park.hire(Cleaner, {0, 0, 0});
    // A single update is enough for the cleaner to pick up the task.
    park.tick(kDtStaffBehaviour);
    EXPECT_EQ(cleaner.task, SweepLitter);
    EXPECT_EQ(cleaner.target, int32_t(slot));
    EXPECT_EQ(park.mgmt->staffActivityText(cleaner), "Va a barrer basura");
    // Along the corner at (10, 0, 0), never across the grass.
    park.tick(8.0f);
    // After 8 s the cleaner is at the corner's x of 10, still walking, having stayed on the path.
    EXPECT_NEAR(cleaner.position.x, 10.0f, 1e-3f);
    EXPECT_EQ(cleaner.phase, WalkingToTask);
    park.tick(4.0f); // 21 m: past the corner node and back to the item
    EXPECT_EQ(park.mgmt->staffActivityText(cleaner), "Barriendo");
    // 1.6 s more covers the sweep, after which the cleaner returns to patrolling.
    park.tick(1.6f);
    EXPECT_EQ(park.management.litter.count, 0u);
    EXPECT_EQ(park.management.litterSwept, 1u);
    EXPECT_EQ(cleaner.jobsDone, 1u);
    EXPECT_EQ(cleaner.phase, Patrolling);
}

TEST(StaffBehaviourTest, SecondCleanerLeavesATakenItemAlone) {
    StaffPark park;
    park.line({{0, 0, 0}, {10, 0, 0}});
    park.management.litter.add({5, 0, 0}, 0, 0, 0.0f);
    park.hire(Cleaner, {0, 0, 0});
    park.hire(Cleaner, {0, 0, 0});
    const StaffMember& a = park.management.staff[0];
    const StaffMember& b = park.management.staff[1];
    park.tick(kDtStaffBehaviour);
    EXPECT_EQ(a.task, SweepLitter);
    // The only item is already claimed by the first cleaner, so the second takes no task.
    EXPECT_EQ(b.task, NoTask);
    EXPECT_EQ(park.mgmt->staffActivityText(b), "Patrullando");
}

TEST(StaffBehaviourTest, BinsAreEmptiedFromSixtyPercentOfCapacity) {
    StaffPark park;
    park.line({{0, 0, 0}, {10, 0, 0}});
    park.system->bins.push_back({4, {6, 0, 0}});
    // Base capacity is 12, and 60% of that is 7.2. So 7 leaves the bin alone, while 8 below
    // triggers emptying.
    park.management.binFill[4] = 7.0f;
    StaffMember& cleaner = park.hire(Cleaner, {0, 0, 0});
    park.tick(kDtStaffBehaviour);
    EXPECT_EQ(cleaner.task, NoTask);

    park.management.binFill[4] = 8.0f;
    // The timer and position are cleared before each single-step check, so the next update
    // searches for work again from the start.
    cleaner.timer = 0.0f;
    cleaner.position = {0, 0, 0};
    park.tick(kDtStaffBehaviour);
    EXPECT_EQ(cleaner.task, EmptyBin);
    // 12 s covers the 6 m walk plus the emptying.
    park.tick(12.0f);
    EXPECT_EQ(park.management.binFill[4], 0.0f);
    EXPECT_EQ(park.management.binsEmptied, 1u);

    // Doubled capacity is 24, and 60% of that is 14.4, so 14 no longer qualifies.
    park.management.researchDone[LargeBins] = 1; // capacity 24: 14 is not enough
    park.management.binFill[4] = 14.0f;
    cleaner.timer = 0.0f;
    park.tick(kDtStaffBehaviour);
    EXPECT_EQ(cleaner.task, NoTask);
}

TEST(StaffBehaviourTest, SectorCleanerIgnoresWorkOutsideItsRectangle) {
    StaffPark park;
    park.line({{0, 0, 0}, {10, 0, 0}, {40, 0, 0}});
    // The sector spans x 8..40, so the bin at x 2 and the litter at x 1.0..2.4 lie outside it.
    park.mgmt->addSector({8, -5}, {40, 5}, "");
    park.system->bins.push_back({1, {2, 0, 0}});
    park.management.binFill[1] = 12.0f;
    // From x 10, these eight items are 7.6 to 9 m away, against 20 m for the item at x 30.
    for (int i = 0; i < 8; ++i) park.management.litter.add({1.0f + 0.2f * float(i), 0, 0}, 0, 0, 0.0f);
    const uint32_t inside = park.management.litter.add({30, 0, 0}, 0, 0, 0.0f);
    StaffMember& cleaner = park.hire(Cleaner, {10, 0, 0});
    cleaner.sector = 0;
    park.tick(kDtStaffBehaviour);
    EXPECT_EQ(cleaner.task, NoTask) << "eight nearer items outside use up the searches";

    // Seven outside items remain, which leaves room for the inside item among the candidates
    // searched.
    park.management.litter.remove(0);
    cleaner.timer = 0.0f;
    park.tick(kDtStaffBehaviour);
    EXPECT_EQ(cleaner.task, SweepLitter);
    EXPECT_EQ(cleaner.target, int32_t(inside));
}

TEST(StaffBehaviourTest, SectorCleanerWalksBackInAndPatrolsInside) {
    StaffPark park;
    const auto nodes = park.line({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}});
    park.line({{20, 0, 0}, {20, 0, 10}});
    // The sector covers the nodes at x 20 and 30 and the whole branch, but not the nodes at x 0 or
    // 10.
    park.mgmt->addSector({15, -5}, {35, 15}, "");
    StaffMember& cleaner = park.hire(Cleaner, {0, 0, 0});
    cleaner.sector = 0;
    park.tick(kDtStaffBehaviour);
    // Starting outside its sector, the cleaner walks in without any task.
    EXPECT_EQ(cleaner.phase, WalkingToTask);
    EXPECT_EQ(cleaner.task, NoTask);
    park.tick(20.0f);
    EXPECT_GE(cleaner.position.x, 15.0f);
    // 60 s in 0.1 s slices: the cleaner must never leave x >= 15, and while patrolling it never
    // arrives from the node at x 10.
    for (int i = 0; i < 600; ++i) {
        park.tick(0.1f);
        ASSERT_GE(cleaner.position.x, 15.0f - 1e-3f);
        if (cleaner.phase == Patrolling) EXPECT_NE(cleaner.lastNode, int32_t(nodes[1]));
    }
}

TEST(StaffBehaviourTest, PatrolNeverTurnsBackExceptAtADeadEnd) {
    StaffPark park;
    // A T junction at node 1, approached from node 0.
    const auto main = park.line({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    const auto side = park.line({{10, 0, 0}, {10, 0, 10}});
    StaffMember& m = park.hire(Cleaner, {10, 0, 0});
    // Repeated so that, whichever branch is chosen, the next node is never the one just left.
    for (int trial = 0; trial < 20; ++trial) {
        m.position = park.paths.nodes[main[1]].position;
        m.lastNode = int32_t(main[0]);
        park.mgmt->patrol(m);
        // The path holds the current node followed by the next one.
        ASSERT_EQ(m.path.size(), 2u);
        EXPECT_NE(m.path[1], main[0]);
    }
    // At the dead end of the side branch, going back is the only way on.
    m.position = park.paths.nodes[side[1]].position;
    m.lastNode = int32_t(main[1]);
    park.mgmt->patrol(m);
    EXPECT_EQ(m.path[1], main[1]);
}

TEST(StaffBehaviourTest, MechanicRepairsBrokenRideAndReopensIt) {
    StaffPark park;
    const auto nodes = park.line({{0, 0, 0}, {10, 0, 0}});
    const size_t ride = park.rideAt(nodes[1]);
    // The breakdown closes the ride through the callback before any mechanic exists.
    park.mgmt->breakDown(ride);
    EXPECT_FALSE(park.open[ride]);
    StaffMember& mech = park.hire(Mechanic, {0, 0, 0});
    park.tick(kDtStaffBehaviour);
    EXPECT_EQ(mech.task, RepairRide);
    EXPECT_EQ(park.mgmt->staffActivityText(mech), "Va a reparar Noria");
    // 7 s covers the 10 m walk and the start of the repair, and 8 s more finishes it and reopens
    // the ride.
    park.tick(7.0f);
    EXPECT_EQ(park.mgmt->staffActivityText(mech), "Reparando Noria");
    park.tick(8.0f);
    EXPECT_FALSE(park.management.isRideBroken(ride));
    EXPECT_TRUE(park.open[ride]);
    EXPECT_EQ(park.management.repairs, 1u);
    EXPECT_EQ(park.management.messages.back(), "Noria ya está reparada.");
}

TEST(StaffBehaviourTest, MechanicTurnsBackAfterAnUrgentRepair) {
    StaffPark park;
    // The 40 m walk keeps the mechanic en route after 1 s.
    const auto nodes = park.line({{0, 0, 0}, {40, 0, 0}});
    const size_t ride = park.rideAt(nodes[1]);
    park.mgmt->breakDown(ride);
    StaffMember& mech = park.hire(Mechanic, {0, 0, 0});
    park.tick(1.0f);
    ASSERT_EQ(mech.phase, WalkingToTask);
    park.mgmt->repairRideNow(ride);
    park.tick(kDtStaffBehaviour);
    EXPECT_EQ(mech.phase, Patrolling);
    EXPECT_EQ(mech.task, NoTask);
    // Only the urgent repair counts, and the mechanic drops the job without adding one.
    EXPECT_EQ(park.management.repairs, 1u);
}

TEST(StaffBehaviourTest, MechanicInspectsOnlyWornRides) {
    struct Case {
        float reliability, runningTime;
        StaffTask expected;
    };
    // The cases straddle reliability 0.74/0.76 and running time 80/91 s, and inspection needs both
    // the low reliability and the longer running time.
    for (const Case c : {Case{0.74f, 91.0f, InspectRide}, Case{0.76f, 91.0f, NoTask}, Case{0.5f, 80.0f, NoTask}}) {
        StaffPark park;
        const auto nodes = park.line({{0, 0, 0}, {10, 0, 0}});
        const size_t ride = park.rideAt(nodes[1]);
        *park.management.rideUpkeep(ride, park.rides.coasters.size()) = {c.reliability, 0, 0.0f, c.runningTime, 0};
        StaffMember& mech = park.hire(Mechanic, {0, 0, 0});
        park.tick(kDtStaffBehaviour);
        EXPECT_EQ(mech.task, c.expected) << c.reliability << " " << c.runningTime;
        if (c.expected == InspectRide) {
            park.tick(15.0f);
            // Within 15 s the inspection restores full reliability and counts as one job.
            EXPECT_EQ(park.management.upkeep[ride].reliability, 1.0f);
            EXPECT_EQ(mech.jobsDone, 1u);
        }
    }
}

TEST(StaffBehaviourTest, IdleStaffStopAndWakeForWork) {
    StaffPark park;
    park.line({{0, 0, 0}, {10, 0, 0}});
    StaffMember& cleaner = park.hire(Cleaner, {0, 0, 0});
    // After 12.5 s with no work, the cleaner is shown as idle and stops moving.
    park.tick(12.5f);
    EXPECT_EQ(park.mgmt->staffActivityText(cleaner), "Sin nada que hacer (zzz)");
    const glm::vec3 standing = cleaner.position;
    park.tick(1.0f);
    EXPECT_EQ(cleaner.position, standing);
    park.management.litter.add({5, 0, 0}, 0, 0, 0.0f);
    // New litter wakes the idle cleaner within 3 s and resets its idle time.
    park.tick(3.0f);
    EXPECT_EQ(cleaner.task, SweepLitter);
    EXPECT_EQ(cleaner.idleTime, 0.0f);
}

TEST(StaffBehaviourTest, BrokenPathClearsTheWalk) {
    StaffPark park;
    park.line({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    park.management.litter.add({20, 0, 0}, 0, 0, 0.0f);
    StaffMember& cleaner = park.hire(Cleaner, {0, 0, 0});
    park.tick(kDtStaffBehaviour);
    ASSERT_EQ(cleaner.task, SweepLitter);
    ASSERT_EQ(cleaner.path.size(), 3u);
    park.paths.removeSegment(1); // node 2 dies
    cleaner.position = {10, 0, 0};
    // The cleaner is placed as if it were on the way to node 2, its last path entry.
    cleaner.pathIndex = 2;
    // The walk fails, the path is cleared, and the cleaner stays where it stood.
    EXPECT_FALSE(park.mgmt->walkStaff(cleaner, kDtStaffBehaviour));
    EXPECT_TRUE(cleaner.path.empty());
    EXPECT_EQ(cleaner.position, glm::vec3(10, 0, 0));
    // The next update drops the task and target and returns the cleaner to patrolling.
    park.mgmt->updateStaff(cleaner, kDtStaffBehaviour);
    EXPECT_EQ(cleaner.phase, Patrolling);
    EXPECT_EQ(cleaner.task, NoTask);
    EXPECT_EQ(cleaner.target, -1);
}

TEST(StaffBehaviourTest, StaffStayPutWhenThePathsAreGone) {
    StaffPark park;
    park.line({{0, 0, 0}, {10, 0, 0}});
    park.management.litter.add({5, 0, 0}, 0, 0, 0.0f);
    StaffMember& cleaner = park.hire(Cleaner, {3, 0, 0});
    // Removing the only segment leaves no path, so for 5 s the cleaner neither moves nor sweeps.
    park.paths.removeSegment(0);
    park.tick(5.0f);
    EXPECT_EQ(cleaner.position, glm::vec3(3, 0, 0));
    EXPECT_EQ(cleaner.task, NoTask);
    EXPECT_EQ(park.management.litter.count, 1u);
}

} // namespace
} // namespace zlvr::management
