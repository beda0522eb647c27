/*
 * Checks how the guest system carries guests through a ride (queueing, boarding, riding, leaving)
 * when the ride is stood in for by a RideRuntimeInfo that the test edits between ticks. RidePark
 * builds a closed park with a three-node straight path and one ride beside its middle node, ticks
 * once so the ride exists as destination 0, and queueUp puts guests straight into that queue.
 * Tests then flip fields such as operating, firstTrainState and firstTrainLaps and read the
 * destination's queue, boarding and riders lists and the system's ridesTaken counter. Slot
 * geometry, staged maze lines and exit effects are checked against worked numbers.
 */
#include "support/GuestPark.h"

#include "coasters/QueueLayout.h"

#include <gtest/gtest.h>

using namespace zlvr;
using zlvr::testing::GuestPark;

namespace {

// A closed park with one straight path and one ride beside it whose snapshot
// the test changes between ticks.
struct RidePark : GuestPark {
    // Path node ids in order; nodes[1] at x = 40 lies beside the ride at {40, 0, 60} and is where
    // queueUp spawns guests, and nodes[2] is the node the exit point {60, 0, 51} resolves to.
    std::vector<uint32_t> nodes;
    uint64_t ride = 0;
    // parkOpen = 0 keeps arrivals from adding unrelated guests while the ride is exercised.
    explicit RidePark(coasters::RideKind kind, guests::RideRuntimeInfo info) {
        population.parkOpen = 0;
        nodes = line({{20, 0, 50}, {40, 0, 50}, {60, 0, 50}});
        ride = addRide(kind, {40, 0, 60}, info);
        // This first update builds the destination list; placeInQueue(g, 0) in queueUp needs
        // destination 0 to exist already.
        system->update(1.0f / 60.0f);
    }
    // Returns the stored info by reference, so a change made here is what the next tick reads.
    guests::RideRuntimeInfo& info() { return infos[ride]; }
    // The ride is the only destination in this park, so it is always index 0.
    guests::Destination& dest() { return system->destinations[0]; }
    // Returns guest indices in the order they joined, so out[0] is the head of the queue and later
    // entries stand further back.
    std::vector<uint32_t> queueUp(int n) {
        std::vector<uint32_t> out;
        for (int i = 0; i < n; ++i) {
            const uint32_t g = guestAt(nodes[1]);
            population.guests[g].needs[guests::Boredom] = 0.0f;
            // EXPECT rather than ASSERT so a refused placement is reported but the loop still
            // returns every spawned guest.
            EXPECT_TRUE(system->placeInQueue(g, 0));
            out.push_back(g);
        }
        return out;
    }
    void tick() { system->update(1.0f / 60.0f); }
};

// Builds one boarding point and one waiting point per seat, 1 m apart along x from 38, with
// boarding at z = 62 and waiting one metre nearer at z = 61. capacity may exceed seats: with 3
// seats and capacity 6, three guests board at points and three more are taken from the queue at
// departure.
guests::RideRuntimeInfo seatedInfo(uint32_t seats, uint32_t capacity) {
    guests::RideRuntimeInfo info;
    info.operating = 1;
    info.capacity = capacity;
    for (uint32_t s = 0; s < seats; ++s) {
        info.boardingPoints.push_back({38.0f + float(s), 0.5f, 62});
        info.waitingPoints.push_back({38.0f + float(s), 0.5f, 61});
    }
    return info;
}

} // namespace

TEST(GuestRides, WaterSlideStartsOneGuestPerIntervalAndKeepsItForItsLength) {
    guests::RideRuntimeInfo info;
    info.operating = 1;
    info.trackLength = 90.0f;
    info.dispatchInterval = 3.5f;
    RidePark park(coasters::WaterSlide, info);
    park.dest().dispatchTimer = 0.0f;
    park.queueUp(3);
    park.run(3.4f);
    EXPECT_EQ(park.dest().riders.size(), 0u);
    park.run(0.2f);
    EXPECT_EQ(park.dest().riders.size(), 1u);
    park.run(3.5f);
    EXPECT_EQ(park.dest().riders.size(), 2u);
    EXPECT_EQ(park.system->ridesTaken, 0u);
    park.run(17.6f - 7.1f - 0.2f); // first rider: started at 3.5 s, rides 90 / 9 + 4 = 14 s
    EXPECT_EQ(park.system->ridesTaken, 0u);
    // The clock stood at 17.4 s before this run and 17.7 s after it, bracketing the first rider's
    // finish at 3.5 + 14 = 17.5 s.
    park.run(0.3f);
    EXPECT_EQ(park.system->ridesTaken, 1u);
}

// Eight queue for three seats and capacity six: three move to boarding at once and five stay;
// departure takes the three boarders plus three more from the queue, leaving two; the train's
// return counts six rides and the last two begin boarding.
TEST(GuestRides, TrainTakesItsBoardersAndFillsUpFromTheQueueAtDeparture) {
    RidePark park(coasters::FlatRide, seatedInfo(3, 6));
    const auto guestsInQueue = park.queueUp(8);
    park.tick();
    ASSERT_EQ(park.dest().boarding.size(), 3u);
    EXPECT_EQ(park.population.guests[guestsInQueue[0]].state, guests::Boarding);
    EXPECT_EQ(park.dest().queue.size(), 5u);

    park.info().firstTrainState = 1;
    park.tick();
    EXPECT_EQ(park.dest().riders.size(), 6u);
    EXPECT_TRUE(park.dest().boarding.empty());
    EXPECT_EQ(park.dest().queue.size(), 2u);
    EXPECT_EQ(park.population.guests[guestsInQueue[5]].state, guests::OnRide);
    // Seats are numbered in the order guests were taken: guests 0–2 held seats 0–2 as boarders and
    // guests 3–5 filled seats 3–5 at departure.
    const guests::RideSeat seat = park.system->findRideSeat(guestsInQueue[4]);
    EXPECT_TRUE(seat.found);
    EXPECT_EQ(seat.seat, 4u);
    EXPECT_FALSE(park.system->findRideSeat(guestsInQueue[7]).found) << "still queueing";

    // State back to 0 with a lap counted is read as the train coming home, which unloads and
    // credits the riders.
    park.info().firstTrainState = 0;
    park.info().firstTrainLaps = 1;
    park.tick();
    EXPECT_EQ(park.system->ridesTaken, 6u);
    EXPECT_TRUE(park.dest().riders.empty());
    EXPECT_EQ(park.dest().boarding.size(), 2u) << "the next load starts at once";
    const guests::Guest& rode = park.population.guests[guestsInQueue[0]];
    EXPECT_EQ(rode.lastRide, int32_t(park.ride));
    EXPECT_NE(rode.state, guests::OnRide);
}

// With no boarding points nobody is put in the boarding list; at departure four go straight from
// the six in the queue, leaving two.
TEST(GuestRides, RideWithoutSeatPointsLoadsStraightFromTheQueue) {
    guests::RideRuntimeInfo info;
    info.operating = 1;
    info.capacity = 4;
    RidePark park(coasters::FlatRide, info);
    park.queueUp(6);
    park.tick();
    EXPECT_TRUE(park.dest().boarding.empty());
    park.info().firstTrainState = 1;
    park.tick();
    EXPECT_EQ(park.dest().riders.size(), 4u);
    EXPECT_EQ(park.dest().queue.size(), 2u);
}

TEST(GuestRides, BreakdownUnloadsRidersAndSendsBoardersBack) {
    RidePark park(coasters::FlatRide, seatedInfo(2, 2));
    park.queueUp(5);
    park.tick();
    park.info().firstTrainState = 1;
    park.tick(); // two ride
    park.info().firstTrainState = 0;
    park.info().firstTrainLaps = 1;
    park.tick(); // they finish; two more board
    park.info().firstTrainState = 1;
    park.tick(); // those two ride
    park.info().firstTrainState = 0;
    park.tick(); // back: unloaded, last one boards
    ASSERT_EQ(park.dest().boarding.size(), 1u);
    const uint32_t boarder = park.dest().boarding[0];
    // Stands the remaining boarder on the boarding point of the second seat (x = 38 + 1), so the
    // breakdown finds it at the platform.
    park.population.guests[boarder].position = {39, 0.5f, 62};

    // With operating cleared the boarder is sent away walking with no destination, and ridesTaken
    // stays at 4 from the two completed loads of two.
    park.info().operating = 0;
    park.tick();
    EXPECT_TRUE(park.dest().boarding.empty());
    const guests::Guest& g = park.population.guests[boarder];
    EXPECT_EQ(g.state, guests::Walking);
    EXPECT_EQ(g.destination, -1);
    EXPECT_EQ(park.system->ridesTaken, 4u);
}

// Still queueing at 239 s but gone by 241 s, which puts the give-up limit between them at four
// minutes; leaving costs more than 9 happiness and sets the queue-too-long thought.
TEST(GuestRides, QueuersGiveUpAfterFourMinutes) {
    guests::RideRuntimeInfo info; // never operating
    RidePark park(coasters::FlatRide, info);
    const uint32_t g = park.queueUp(1)[0];
    park.run(239.0f);
    ASSERT_EQ(park.population.guests[g].state, guests::Queuing);
    const float happiness = park.population.guests[g].happiness;
    park.run(2.0f);
    const guests::Guest& guest = park.population.guests[g];
    EXPECT_NE(guest.state, guests::Queuing);
    EXPECT_TRUE(park.dest().queue.empty());
    EXPECT_EQ(guest.thought, guests::ThinkQueueTooLong);
    EXPECT_LT(guest.happiness, happiness - 9.0f);
}

// After 30 s the guest has climbed the stairs and sits at boarding step 3 within 0.06 m of the
// seat; 30 + 91 = 121 s passes the two-minute limit, so it gives up and leaves the boarding list.
TEST(GuestRides, BoardersWalkToTheirSeatsAndGiveUpAfterTwoMinutes) {
    guests::RideRuntimeInfo info = seatedInfo(1, 1);
    info.stairPoints = {{40, 0, 55}, {40, 0.5f, 58}};
    RidePark park(coasters::FlatRide, info);
    const uint32_t g = park.queueUp(1)[0];
    park.run(30.0f);
    const guests::Guest& guest = park.population.guests[g];
    ASSERT_EQ(guest.state, guests::Boarding);
    EXPECT_EQ(guest.boardingStep, 3);
    EXPECT_LT(glm::distance(guest.position, park.dest().seatPoints[0]), 0.06f);
    park.run(91.0f);
    EXPECT_NE(guest.state, guests::Boarding);
    EXPECT_TRUE(park.dest().boarding.empty());
}

// Without a line, slots form rows of eight 0.7 m apart across x from −2.45 to +2.45, rows 0.9 m
// apart starting 2.8 m from the access point; odd rows run back the other way, so slot 8 starts at
// +2.45 and slot 11 sits at 2.45 − 3 × 0.7 = 0.35.
TEST(GuestRides, QueueSlotsWithoutALineStandInMirroredRowsOfEight) {
    GuestPark park;
    guests::Destination d;
    d.accessPoint = {50, 0, 50};
    d.position = {50, 0, 60};
    const struct {
        uint64_t k;
        float x, z;
    } cases[] = {{0, 50 - 2.45f, 52.8f}, {7, 50 + 2.45f, 52.8f}, {8, 50 + 2.45f, 53.7f}, {11, 50 + 0.35f, 53.7f}};
    for (const auto& c : cases) {
        const glm::vec3 p = park.system->queueSlotPosition(d, c.k);
        EXPECT_NEAR(p.x, c.x, 1e-4f) << c.k;
        EXPECT_NEAR(p.z, c.z, 1e-4f) << c.k;
    }

    // With a line running away from the ride, the first two slots share the point 0.9 m along it
    // (z = 49.1) and stand 1.2 m apart side by side.
    d.queuePath = {{50, 0, 50}, {50, 0, 40}};
    const glm::vec3 first = park.system->queueSlotPosition(d, 0), second = park.system->queueSlotPosition(d, 1);
    EXPECT_NEAR(first.z, 49.1f, 1e-4f);
    EXPECT_NEAR(second.z, 49.1f, 1e-4f);
    EXPECT_NEAR(std::abs(first.x - second.x), 1.2f, 1e-4f) << "two files side by side";
}

TEST(GuestRides, GuestsMoveUpAStagedQueueFromItsTail) {
    guests::RideRuntimeInfo info;
    info.hasStation = 1;
    info.entrancePoint = {40, 0, 50};
    info.queuePolylines = {{{40, 0, 58}, {40, 0, 54}}};
    info.queueStageCapacities = {20};
    RidePark park(coasters::FlatRide, info);
    ASSERT_TRUE(park.dest().hasQueuePath);
    ASSERT_EQ(park.dest().queuePath.size(), 3u);
    const uint32_t g = park.queueUp(1)[0];
    park.tick();
    EXPECT_NEAR(park.population.guests[g].queueDistance, 8.0f, 0.05f) << "starts at the tail";
    park.run(20.0f);
    const guests::Guest& guest = park.population.guests[g];
    EXPECT_NEAR(guest.queueDistance, 0.9f, 0.03f);
    EXPECT_NEAR(guest.position.z, 57.1f, 0.03f);
}

// The maze is laid out twice: once at the origin to learn where its entrance falls, then shifted
// by the difference so the entrance lands exactly on the middle path node.
TEST(GuestRides, GuestsQueueAlongTheMazesLinesAndOpenItsStages) {
    // A maze whose queue entrance lands on the middle path node.
    coasters::QueueSettings q;
    q.capacity = 60;
    const glm::vec3 dir(0, 0, 1);
    const glm::vec3 shift = glm::vec3(40, 0, 50) - coasters::layoutQueue({0, 0, 0}, dir, q, nullptr).entrance;
    const coasters::QueueLayout maze = coasters::layoutQueue(shift, dir, q, nullptr);
    guests::RideRuntimeInfo info;
    info.hasStation = 1;
    info.entrancePoint = maze.entrance;
    info.queuePolylines = maze.stagePaths;
    info.queueStageCapacities = maze.stageCapacities;
    RidePark park(coasters::FlatRide, info);
    ASSERT_TRUE(park.dest().hasQueuePath);

    const std::vector<uint32_t> queued = park.queueUp(30);
    park.run(90.0f);
    // For 30 guests openQueueStage picks stage 1, and the destination must have switched to the
    // same stage, with its queue line being that stage's polyline followed by the access point.
    const uint64_t stage = coasters::openQueueStage(maze.stageCapacities, 0, 30);
    EXPECT_EQ(stage, 1u);
    EXPECT_EQ(park.dest().currentStage, stage);
    std::vector<glm::vec3> line = maze.stagePaths[stage];
    line.push_back(park.dest().accessPoint);
    ASSERT_EQ(park.dest().queuePath, line);
    for (uint32_t g : queued) {
        const glm::vec3 p = park.population.guests[g].position;
        float nearest = 1e9f;
        for (size_t k = 0; k + 1 < line.size(); ++k) {
            const glm::vec3 a = line[k], ab = line[k + 1] - a;
            const float t = glm::dot(ab, ab) > 0.0f ? std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f) : 0.0f;
            nearest = std::min(nearest, glm::distance(p, a + t * ab));
        }
        EXPECT_LT(nearest, 1e-3f) << "guest " << g;
    }
    // The head of the queue stands 0.9 m from the gate along the line (guests
    // stop within 0.02 m of their place).
    EXPECT_NEAR(glm::distance(park.population.guests[queued[0]].position,
                              coasters::pointAlongPolyline(line, 0.9f)), 0.0f, 0.021f);
}

// Zero seats with capacity two loads straight from the queue; the exit point at {60, 0, 51} must
// resolve to nodes[2], and a finished rider starts walking from that node.
TEST(GuestRides, FinishedRidersLeaveByTheExitWithTheRidesEffects) {
    guests::RideRuntimeInfo info = seatedInfo(0, 2);
    info.hasStation = 1;
    info.entrancePoint = {40, 0, 50};
    info.exitPoint = {60, 0, 51};
    info.excitement = 6.0f;
    info.intensity = 9.0f;
    info.nausea = 20.0f; // (20 - 5) x 0.08 > 1: always sick
    RidePark park(coasters::FlatRide, info);
    ASSERT_EQ(park.dest().exitNode, int32_t(park.nodes[2]));
    const uint32_t g = park.queueUp(1)[0];
    guests::Guest& guest = park.population.guests[g];
    guest.intensityPreference = 5.0f;
    guest.needs[guests::Boredom] = 90.0f;
    guest.happiness = 50.0f;
    park.info().firstTrainState = 1;
    park.tick();
    ASSERT_EQ(guest.state, guests::OnRide);
    park.info().firstTrainLaps = 1;
    park.tick();
    EXPECT_EQ(guest.fromNode, int32_t(park.nodes[2]));
    // Riding takes 80 off Boredom, so the 90 set above falls to 10.
    EXPECT_NEAR(guest.needs[guests::Boredom], 90.0f - 80.0f, 0.1f);
    EXPECT_NEAR(guest.happiness, 50.0f + 9.0f - 4.8f + 2.0f, 0.1f);
    EXPECT_GT(guest.vomitTimer, 3.0f);
    EXPECT_GT(park.system->thoughtCounts[guests::ThinkSick], 0.0f);
    EXPECT_EQ(guest.lastRide, int32_t(park.ride));
}
