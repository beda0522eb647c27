// Guests and a roller coaster's queue maze, with the real ride system (on the
// recording fake device) telling the guest system about the ride the way the
// App does.
#include "app/App.h"
#include "buildings/PieceCatalog.h"
#include "buildings/PlacedObjectStore.h"
#include "coasters/QueueLayout.h"
#include "coasters/RideSystem.h"
#include "guests/GuestSystem.h"
#include "paths/PathNetwork.h"
#include "support/RendererFixture.h"
#include "support/RideRecords.h"
#include "terrain/TerrainGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace zlvr::guests {
namespace {

constexpr float kTick = 1.0f / 60.0f;

// A coaster whose train laps (station, lift, drop, turns back), a straight
// path to its entrance arch and one from its exit, and a guest system.
struct MazePark {
    test::RendererOnFake gpu;
    terrain::TerrainGrid terrain{129, 1.0f};
    coasters::CoasterStore store;
    coasters::RideSystem rides{*gpu.renderer, store, terrain};
    GuestPopulation population;
    paths::PathNetwork paths;
    buildings::PlacedObjectStore objects;
    buildings::PieceCatalog catalog;
    std::unique_ptr<GuestSystem> system;
    uint64_t ride = 0;
    coasters::RideGates gates;
    uint32_t farNode = 0; // where the guests start, 30 m out from the arch

    MazePark() {
        system = std::make_unique<GuestSystem>(population, paths, objects, catalog, store, terrain,
                                               [this](uint64_t i) { return rideSnapshot(rides.runtime(i), false); });
        population.parkOpen = 0;
        coasters::Coaster record = test::rideOf({0, 0, 2, 9, 13, 11, 13, 18, 1, 1, 18}, {20.0f, 0.5f, 60.0f});
        for (size_t i : {2, 3, 4}) record.pieces[i].chainLift = 1;
        ride = store.add(std::move(record));
        rides.tick(kTick);
        rides.setRunning(ride, true);
        gates = rides.rideGates(ride);
        farNode = paths.addNode(gates.entrance + 30.0f * gates.entranceDir);
        paths.addSegment(farNode, paths.addNode(gates.entrance), 3.0f, 0);
        paths.addSegment(paths.addNode(gates.exit), paths.addNode(gates.exit + 20.0f * gates.exitDir), 3.0f, 0);
    }

    void tickMaze() {
        store.coasters[ride].queue.mazeEnabled = 1;
        store.markChanged(ride);
        rides.tick(kTick);
    }

    void run(float seconds) {
        for (int i = 0; i < int(seconds / kTick + 0.5f); ++i) {
            rides.tick(kTick);
            system->update(kTick);
        }
    }

    const Destination& destination() const {
        for (const Destination& d : system->destinations)
            if (d.kind == 1 && d.rideIndex == ride) return d;
        ADD_FAILURE() << "no destination for the ride";
        return system->destinations.front();
    }

    // Guests standing on the far node, all heading for the ride.
    void sendGuests(int count) {
        run(kTick);
        const uint32_t index = uint32_t(&destination() - system->destinations.data());
        for (int k = 0; k < count; ++k) {
            Guest g;
            g.position = g.waypoint = paths.nodes[farNode].position;
            g.fromNode = g.toNode = int32_t(farNode);
            g.seed = 77u + uint32_t(k) * 13u;
            g.money = 100.0f;
            population.guests.push_back(g);
            ASSERT_TRUE(system->headTo(uint32_t(population.guests.size() - 1), index));
        }
    }
};

float distanceToLine(glm::vec3 p, const std::vector<glm::vec3>& line) {
    float best = std::numeric_limits<float>::max();
    for (size_t k = 0; k + 1 < line.size(); ++k) {
        const glm::vec2 a(line[k].x, line[k].z), b(line[k + 1].x, line[k + 1].z), q(p.x, p.z);
        const glm::vec2 ab = b - a;
        const float t = glm::dot(ab, ab) > 0.0f ? std::clamp(glm::dot(q - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f) : 0.0f;
        best = std::min(best, glm::distance(q, a + t * ab));
    }
    return best;
}

// Ticking the maze moves the green arch to the maze's far end, off the path
// that led to the station's arch. Until the player joins a path to it the
// nearest path serves, and the guests waiting there still board, whether
// they were on their way before the maze was ticked or set out after.
TEST(GuestQueueMaze, TheRideKeepsBoardingUntilAPathReachesTheMazesArch) {
    for (const bool guestsFirst : {false, true}) {
        SCOPED_TRACE(guestsFirst ? "maze ticked while guests are on their way" : "maze ticked first");
        MazePark park;
        if (guestsFirst) {
            park.sendGuests(40);
            park.run(20.0f);
            park.tickMaze();
        } else {
            park.tickMaze();
            park.sendGuests(40);
        }
        ASSERT_TRUE(park.rides.runtime(park.ride)->queue);
        park.run(180.0f);
        const Destination& d = park.destination();
        EXPECT_FALSE(d.hasQueueLine) << "the maze's arch is not on a path";
        EXPECT_GE(park.system->ridesTaken, 36u);
    }
}

// With a path to the maze's arch the guests queue along the maze's line
// and board from its head.
TEST(GuestQueueMaze, APathToTheMazesArchLeadsTheQueueThroughTheMaze) {
    MazePark park;
    park.tickMaze();
    const coasters::QueueLayout& maze = *park.rides.runtime(park.ride)->queue;
    park.paths.addSegment(park.farNode, park.paths.addNode(maze.entrance + 0.8f * maze.entranceDirection), 3.0f, 0);
    park.rides.setRunning(park.ride, false);
    park.sendGuests(40);
    park.run(90.0f);
    const Destination& d = park.destination();
    ASSERT_TRUE(d.hasQueuePath);
    ASSERT_EQ(d.queue.size(), 40u);
    for (uint32_t g : d.queue) EXPECT_LT(distanceToLine(park.population.guests[g].position, maze.fullPath), 0.15f);

    park.rides.setRunning(park.ride, true);
    park.run(180.0f);
    EXPECT_GE(park.system->ridesTaken, 36u);
}

} // namespace
} // namespace zlvr::guests
