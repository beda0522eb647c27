/*
 * Checks the ParkState a new park starts with and how replaceWith loads a separately read park
 * into a live one. The two replaceWith tests cover different rules: every per-part revision ends
 * up above both inputs, and contents are moved into the live park's existing member objects, so
 * addresses held elsewhere stay valid.
 */
#include "app/ParkState.h"

#include <gtest/gtest.h>

namespace zlvr {
namespace {

// Pins the default-constructed values: a 1025-sample terrain at 1 m spacing, 33 plant cells per
// side, and both revisions starting at 1.
TEST(ParkState, NewParkDefaults) {
    const ParkState park;
    EXPECT_EQ(park.terrain.size, 1025u);
    EXPECT_EQ(park.terrain.cellSize, 1.0f);
    EXPECT_EQ(park.terrain.revision, 1u);
    EXPECT_EQ(park.plants.cellsPerSide, 33);
    EXPECT_EQ(park.water.revision, 1u);
    EXPECT_EQ(park.guests.money, 50000.0f);
    EXPECT_EQ(park.guests.souvenirPrice, 12.0f);
    EXPECT_EQ(park.guests.maxGuests, 1500u);
    EXPECT_EQ(park.time.hour, 11.0f);
    EXPECT_EQ(park.modelBaseId, 0u);
}

TEST(ParkState, ReplaceWithRaisesEveryRevisionAboveBoth) {
    // Each row gives the live revision, the read revision and the expected result, which is one
    // more than the larger of the two: live 7 and read 1 give 8; live 1 and read 9 give 10. The
    // result never falls back, whichever side was higher.
    const struct { uint64_t live, read, want; } cases[] = {{7, 1, 8}, {1, 9, 10}};
    for (const auto& c : cases) {
        ParkState live(3, 1.0f), read(3, 1.0f);
        live.paths.revision = live.objects.revision = live.plants.revision = live.water.revision = c.live;
        live.terrain.revision = c.live;
        read.paths.revision = read.objects.revision = read.plants.revision = read.water.revision = c.read;
        read.terrain.revision = c.read;
        live.replaceWith(read);
        EXPECT_EQ(live.paths.revision, c.want);
        EXPECT_EQ(live.objects.revision, c.want);
        EXPECT_EQ(live.plants.revision, c.want);
        EXPECT_EQ(live.water.revision, c.want);
        EXPECT_EQ(live.terrain.revision, c.want);
    }
}

TEST(ParkState, ReplaceWithMovesContentsIntoTheSameObjects) {
    ParkState live(3, 1.0f);
    // The live coaster counter starts at 40, so the two moved coasters should get versions 41 and
    // 42, and the counter should end at 42.
    live.coasters.changeCounter = 40;
    const terrain::TerrainGrid* terrainAddress = &live.terrain;

    ParkState read(5, 2.0f);
    read.terrain.setHeight(1, 1, 4.5f);
    read.coasters.coasters.resize(2);
    read.paths.nodes.resize(3);
    read.objects.objects.resize(2);
    read.objects.liveCount = 2;
    read.guests.gates.push_back({7});
    read.guests.money = 12.5f;
    read.time.hour = 3.0f;
    read.management.messages = {"hola"};
    read.modelBaseId = 50;
    read.modelFiles = {"a.glb"};
    read.water.addPool(water::Pool{});
    read.plants.add(vegetation::PlantInstance{});

    live.replaceWith(read);
    // Same address after the call: replaceWith overwrites the member in place instead of swapping
    // in a new object.
    EXPECT_EQ(&live.terrain, terrainAddress);
    EXPECT_EQ(live.terrain.size, 5u);
    EXPECT_EQ(live.terrain.cellSize, 2.0f);
    EXPECT_EQ(live.terrain.sampleHeight(1, 1), 4.5f);
    ASSERT_EQ(live.coasters.coasters.size(), 2u);
    // Coasters coming from the read park are restamped from the live counter and do not keep their
    // own versions.
    EXPECT_EQ(live.coasters.coasters[0].version, 41u);
    EXPECT_EQ(live.coasters.coasters[1].version, 42u);
    EXPECT_EQ(live.coasters.changeCounter, 42u);
    EXPECT_EQ(live.paths.nodes.size(), 3u);
    EXPECT_EQ(live.objects.liveCount, 2u);
    ASSERT_EQ(live.guests.gates.size(), 1u);
    EXPECT_EQ(live.guests.money, 12.5f);
    EXPECT_EQ(live.time.hour, 3.0f);
    EXPECT_EQ(live.management.messages.size(), 1u);
    EXPECT_EQ(live.modelBaseId, 50u);
    EXPECT_EQ(live.modelFiles, std::vector<std::string>{"a.glb"});
    EXPECT_EQ(live.water.pools.size(), 1u);
    EXPECT_EQ(live.plants.liveCount, 1u);
}

} // namespace
} // namespace zlvr
