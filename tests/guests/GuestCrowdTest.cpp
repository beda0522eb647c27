/*
 * Checks how guests on one path react to each other and to the ground: giving way to oncoming
 * walkers, slowing behind a leader, steering round blocked cells, the grid behind proximity
 * queries, and the traffic and crowd-spot figures. Each case builds an Avenue, places walkers by
 * hand and calls updateCrowd, updateCrowdSpots or updateTraffic directly, so only the crowd step
 * acts. The last case instead floods a small lattice with guests and pins their saved records and
 * drawn poses to a fixed hash.
 */
#include "support/GuestPark.h"

#include "guests/GuestsSection.h"
#include "terrain/OccupancyGrid.h"

#include <fmt/format.h>

#include <gtest/gtest.h>

using namespace zlvr;
using zlvr::testing::GuestPark;

namespace {

// Heading of +x: headingOf is atan2(x, z), so east is π/2.
constexpr float kEast = 1.5707964f;

// A closed park with one 6 m wide path along x at z = 50.
struct Avenue : GuestPark {
    // Node ids: nodes[0] at x = 20, nodes[1] at x = 80.
    std::vector<uint32_t> nodes;
    Avenue() {
        population.parkOpen = 0;
        nodes = line({{20, 0, 50}, {80, 0, 50}}, 6.0f);
        system->refreshWorldCache();
    }
    // Places a guest at x heading for nodes[1]; its side timer of 100 s outlasts every crowd run
    // below, the longest of which is 30 s.
    uint32_t walker(float x, float yaw) {
        const uint32_t g = guestAt(nodes[0]);
        guests::Guest& guest = population.guests[g];
        guest.position = {x, 0, 50};
        guest.toNode = int32_t(nodes[1]);
        guest.yaw = yaw;
        guest.sideTimer = 100.0f;
        return g;
    }
};

} // namespace

TEST(GuestCrowd, OncomingGuestsBothGiveWayToTheirOwnSide) {
    Avenue park;
    const uint32_t a = park.walker(48.0f, kEast);
    // Two guests 1 m apart, facing each other.
    const uint32_t b = park.walker(49.0f, -kEast);
    park.system->updateCrowd(0.1f);
    // Both offsets are negative because each is measured against the guest's own heading.
    EXPECT_LT(park.population.guests[a].lateralOffset, 0.0f);
    EXPECT_LT(park.population.guests[b].lateralOffset, 0.0f);
    // Opposite side axes: they move apart in the world.
    const glm::vec3 pa = park.system->displayPosition(park.population.guests[a]);
    const glm::vec3 pb = park.system->displayPosition(park.population.guests[b]);
    EXPECT_GT(pa.z, 50.0f);
    EXPECT_LT(pb.z, 50.0f);
}

TEST(GuestCrowd, FollowerSlowsBehindAWalkerAndJamsGetAThought) {
    Avenue park;
    const uint32_t behind = park.walker(48.0f, kEast);
    const uint32_t ahead = park.walker(49.0f, kEast);
    // Same lane, 1 m apart, both heading east.
    park.population.guests[behind].lateralOffset = park.population.guests[ahead].lateralOffset = 0.5f;
    for (int i = 0; i < 100; ++i) park.system->updateCrowd(0.1f);
    // About 0.467 after 10 s of following; the leader walks unslowed at 1.
    EXPECT_NEAR(park.population.guests[behind].crowdFactor, (1.0f - 0.58f) / 0.9f, 0.02f);
    EXPECT_FLOAT_EQ(park.population.guests[ahead].crowdFactor, 1.0f);

    // Another 20 s stuck behind the leader is long enough for the jam thought to show.
    for (int i = 0; i < 200; ++i) park.system->updateCrowd(0.1f);
    EXPECT_GT(park.system->thoughtCounts[guests::ThinkCrowded], 0.0f);
    EXPECT_LT(park.population.guests[behind].happiness, 80.0f);
}

TEST(GuestCrowd, ProximityQueriesReadTheLastGrid) {
    Avenue park;
    park.walker(50.0f, kEast);
    EXPECT_FALSE(park.system->anyGuestNear(50.2f, 50.0f, 0.55f)) << "no grid yet";
    // A player walker at x = 60, held apart from the guest list.
    park.system->walker = {{60, 0, 50}, 1, 0.0f, 0};
    park.system->updateCrowd(1.0f / 60.0f);
    // The guest at 50 is 0.2 from the probe, inside 0.55; the probe at 50.7 is 0.7 away, outside.
    EXPECT_TRUE(park.system->anyGuestNear(50.2f, 50.0f, 0.55f));
    EXPECT_FALSE(park.system->anyGuestNear(50.7f, 50.0f, 0.55f));
    EXPECT_FALSE(park.system->anyGuestNear(60.0f, 50.0f, 0.55f)) << "the player is no guest";
    // The guest at x = 50 and the player at x = 60 both lie 5 m from (55, 50), inside 6.
    EXPECT_FLOAT_EQ(park.system->countGuestsNear({55, 0, 50}, 6.0f), 2.0f) << "the player counts here";
}

TEST(GuestCrowd, BlockedGroundAheadSteersOnlyWhenSomethingIsBlocked) {
    Avenue park;
    const uint32_t g = park.walker(50.0f, kEast);
    // An empty grid 256 m across; updateCrowd reads it through the occupancy pointer, so the grid
    // must outlive these calls.
    OccupancyGrid grid(256.0f);
    park.system->occupancy = &grid;
    for (int i = 0; i < 4; ++i) park.system->updateCrowd(0.05f);
    EXPECT_FLOAT_EQ(park.population.guests[g].obstacleSteer, 0.0f);

    // A blocked disc 0.9 m ahead of the eastbound guest.
    grid.markDisc({50.9f, 50.0f}, 0.2f);
    for (int i = 0; i < 4; ++i) park.system->updateCrowd(0.05f);
    EXPECT_GT(park.population.guests[g].obstacleSteer, 0.0f) << "keeps to its (zero, so plus) side";
    EXPECT_GT(park.population.guests[g].lateralOffset, 0.0f);
}

TEST(GuestCrowd, TrafficAndCrowdSpots) {
    // 29 and 30 walkers sit on either side of the crowd-spot threshold.
    for (const uint32_t count : {29u, 30u}) {
        Avenue park;
        for (uint32_t i = 0; i < count; ++i) park.walker(50.0f + 0.1f * float(i % 10), kEast);
        park.system->updateCrowdSpots();
        EXPECT_EQ(park.system->crowdSpots.size(), count >= 30 ? 1u : 0u) << count;
        park.system->updateTraffic();
        const float traffic = park.system->edgeTraffic[guests::GuestSystem::edgeKey(park.nodes[0], park.nodes[1])];
        // Traffic is the walker count over the segment's area, 6 m wide by 60 m long: 30 / 360 ≈
        // 0.083.
        EXPECT_NEAR(traffic, float(count) / (6.0f * 60.0f), 1e-5f);
    }
}

// A dense crowd pouring through the gate of a small lattice with corners,
// shops and bins: the guests it gives are fixed, so a faster crowd tick must
// give the very same ones, bit for bit.
TEST(GuestCrowd, DenseCrowdGivesTheSameGuests) {
    GuestPark park;
    std::vector<uint32_t> at;
    const int side = 5;
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x) at.push_back(park.paths.addNode({30.0f + 24.0f * x, 0.0f, 30.0f + 24.0f * z}));
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x) {
            if (x + 1 < side) park.paths.addSegment(at[z * side + x], at[z * side + x + 1], 4.0f, 0);
            // Column x = 2 gets no north–south links, so guests must go round it to change rows.
            if (z + 1 < side && x != 2) park.paths.addSegment(at[z * side + x], at[(z + 1) * side + x], 4.0f, 0);
        }
    for (int k = 0; k < 12; ++k)
        park.place(uint16_t(k % 4 == 3 ? 11 : 13 + k % 3), {42.0f + 24.0f * float(k % 4), 0.0f, 33.0f + 24.0f * float(k / 4)});
    park.population.defaultGateNode = int32_t(at[0]);
    park.population.maxGuests = 700;
    // All 700 guests are spawned at once at the gate instead of arriving over time.
    for (int i = 0; i < 700; ++i) park.system->spawnGuest();
    park.run(8.0f);

    std::vector<uint8_t> bytes;
    // The hashed bytes are the saved guest section followed by each guest's drawn position, yaw
    // and crowd factor as raw float bytes.
    guests::writeGuestsSection(park.population, bytes);
    for (const guests::Guest& g : park.population.guests) {
        const float drawn[] = {g.drawnPosition.x, g.drawnPosition.y, g.drawnPosition.z, g.drawnYaw, g.crowdFactor};
        const auto* p = reinterpret_cast<const uint8_t*>(drawn);
        bytes.insert(bytes.end(), p, p + sizeof(drawn));
    }
    uint64_t h = 1469598103934665603ull;
    // FNV-1a 64-bit over every byte; one fixed value pins the whole result, so any change in what
    // these guests end up as breaks it.
    for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    EXPECT_EQ(fmt::format("{:016x}", h), "5562e04fd2d96492");
    EXPECT_GT(park.system->guestsInPark, 600u);
}
