/*
 * Tests PlantStore: plants kept by index with an alive flag, a live count, a revision counter and
 * a square grid of 32 m cells listing the alive indices by position. expectGridConsistent is the
 * invariant run after changes: each alive index listed once in its clamped cell, and dead ones
 * listed nowhere. The tests cover adding, removing and restoring, radius and free-area queries
 * against species footprints, assign, and the byte format produced by write and parsed by read,
 * including the message read throws for each kind of damage.
 */
#include "vegetation/PlantStore.h"

#include "support/ThrowsMessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace zlvr::vegetation {
namespace {

// Builds a plant at height 1 with seed 42; species 3 and scale 1 are the defaults.
PlantInstance plant(float x, float z, uint8_t species = 3, float scale = 1.0f) {
    PlantInstance p;
    p.species = species;
    p.x = x;
    p.y = 1.0f;
    p.z = z;
    p.scale = scale;
    p.seed = 42;
    return p;
}

std::vector<uint32_t> sorted(std::vector<uint32_t> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Every alive index sits once in the cell of its position; dead ones nowhere.
void expectGridConsistent(const PlantStore& s) {
    size_t listed = 0;
    for (size_t c = 0; c < s.grid.size(); ++c) {
        for (uint32_t i : s.grid[c]) {
            ASSERT_LT(i, s.plants.size());
            EXPECT_TRUE(s.plants[i].alive);
            // Positions outside the world clamp to the edge cells, so x = -5 falls in column 0 and
            // x = 2000 in the last column.
            const auto cx = std::clamp<int32_t>(int32_t(s.plants[i].x / 32), 0, s.cellsPerSide - 1);
            const auto cz = std::clamp<int32_t>(int32_t(s.plants[i].z / 32), 0, s.cellsPerSide - 1);
            EXPECT_EQ(c, size_t(cz) * s.cellsPerSide + cx);
            ++listed;
        }
    }
    // The number of grid entries and the number of alive flags must both equal liveCount.
    EXPECT_EQ(listed, s.liveCount);
    EXPECT_EQ(s.liveCount, size_t(std::count_if(s.plants.begin(), s.plants.end(),
                                                [](const PlantInstance& p) { return p.alive; })));
}

TEST(PlantStore, GridSizeFollowsWorldSize) {
    // Both sizes fit rounding size / 32 up and adding one: 1024 gives 32 + 1 = 33, and 100 gives 4
    // + 1 = 5.
    EXPECT_EQ(PlantStore(1024).cellsPerSide, 33);
    EXPECT_EQ(PlantStore(1024).grid.size(), 33u * 33u);
    EXPECT_EQ(PlantStore(100).cellsPerSide, 5);
}

TEST(PlantStore, AddRemoveRestoreKeepIndicesAndGrid) {
    PlantStore s;
    EXPECT_EQ(s.add(plant(10, 10)), 0u);
    EXPECT_EQ(s.liveCount, 1u);
    // The first add brings the revision to 2.
    EXPECT_EQ(s.revision, 2u);
    s.add(plant(40, 10));
    s.add(plant(100, 200));

    s.remove(1);
    const uint64_t afterRemove = s.revision;
    // Removing an already-dead index or one past the end changes nothing, revision included.
    s.remove(1);
    s.remove(99);
    EXPECT_EQ(s.revision, afterRemove);
    EXPECT_EQ(s.liveCount, 2u);
    expectGridConsistent(s);

    // Restoring past the end grows the list, and the gap slots 3 to 9 are filled with dead plants.
    s.restoreAt(10, plant(500, 500));
    ASSERT_EQ(s.plants.size(), 11u);
    for (uint32_t i = 3; i < 10; ++i) EXPECT_EQ(s.plants[i].alive, 0);
    EXPECT_EQ(s.plants[10].alive, 1);
    EXPECT_EQ(s.liveCount, 3u);

    // Restoring over an alive plant moves it between cells.
    const uint64_t before = s.revision;
    s.restoreAt(0, plant(300, 40));
    EXPECT_EQ(s.liveCount, 3u);
    // Replacing an alive plant keeps liveCount and raises the revision by exactly one.
    EXPECT_EQ(s.revision, before + 1);
    EXPECT_TRUE(s.queryRadius({10, 10}, 1).empty());
    EXPECT_EQ(s.queryRadius({300, 40}, 0.5f), std::vector<uint32_t>{0});
    expectGridConsistent(s);
}

TEST(PlantStore, RadiusQueries) {
    PlantStore s;
    s.add(plant(100, 100));
    s.add(plant(103, 104));   // exactly 5 m away
    s.add(plant(-5, 50));     // left of the world: column 0
    s.add(plant(2000, 2000)); // beyond the far corner: last cell
    s.add(plant(95, 100));
    // A radius of 0 still finds a plant at exactly that position.
    EXPECT_EQ(s.queryRadius({100, 100}, 0), std::vector<uint32_t>{0});
    // The boundary is inclusive: (103, 104) is a 3-4-5 triangle away, exactly 5 m, and (95, 100)
    // is also 5 m away.
    EXPECT_EQ(sorted(s.queryRadius({100, 100}, 5)), (std::vector<uint32_t>{0, 1, 4}));
    EXPECT_EQ(s.queryRadius({-5, 50}, 1), std::vector<uint32_t>{2});
    EXPECT_EQ(s.queryRadius({2000, 2000}, 1), std::vector<uint32_t>{3});
    s.remove(4);
    EXPECT_EQ(sorted(s.queryRadius({100, 100}, 5)), (std::vector<uint32_t>{0, 1}));
}

TEST(PlantStore, FreeAreaUsesFootprintsWithinSearchRange) {
    const auto species = speciesParameterTable();
    // Oak footprint 2.5 at scale 1.2 claims 3 m; with a query radius of 1 a plant blocks closer
    // than 4 m, so 3.9 m is taken and 4.1 m is free.
    ASSERT_EQ(species[0].footprintRadius, 2.5f);
    const struct { float distance; bool free; } cases[] = {{3.9f, false}, {4.1f, true}};
    for (const auto& c : cases) {
        PlantStore s;
        s.add(plant(100 + c.distance, 100, 0, 1.2f)); // "Roble" at scale 1.2 claims 3 m
        EXPECT_EQ(s.isAreaFree({100, 100}, 1.0f, species), c.free) << c.distance;
    }
    // A big claim standing beyond radius + 3 does not block.
    PlantStore far;
    // 2.5 × 3.2 = 8 m would overlap, but it stands 4.5 m away, beyond the search range of 1 + 3 =
    // 4 m.
    far.add(plant(104.5f, 100, 0, 3.2f)); // claims 8 m
    EXPECT_TRUE(far.isAreaFree({100, 100}, 1.0f, species));
}

TEST(PlantStore, AssignRaisesRevisionAboveBoth) {
    PlantStore live;
    for (int i = 0; i < 5; ++i) live.add(plant(float(i), 0));
    PlantStore read;
    read.add(plant(7, 7));
    live.assign(read);
    // After five adds live is at revision 6 and read at 2; assign gives the larger plus one, 7.
    EXPECT_EQ(live.revision, 7u);
    EXPECT_EQ(live.liveCount, 1u);
    expectGridConsistent(live);
    live.assign(live);
    // Self-assignment is allowed and still raises the revision, from 7 to 8.
    EXPECT_EQ(live.revision, 8u);
    EXPECT_EQ(live.liveCount, 1u);
}

TEST(PlantStore, VegeRoundTripCompactsIndices) {
    PlantStore s;
    for (int i = 0; i < 5; ++i) s.add(plant(float(10 * i), 5, uint8_t(i), 1.0f + i));
    s.remove(1);
    s.remove(3);
    std::vector<uint8_t> bytes;
    s.write(bytes);
    // A 4-byte count followed by one 25-byte record for each of the three alive plants: a species
    // byte, five floats and a 32-bit seed.
    EXPECT_EQ(bytes.size(), 4u + 25u * 3u);
    ByteReader r(bytes);
    // Reading compacts the indices: the alive 0, 2 and 4 come back as 0, 1 and 2.
    const PlantStore back = PlantStore::read(r, 1024);
    ASSERT_EQ(back.plants.size(), 3u);
    EXPECT_EQ(back.plants[1].x, 20.0f);
    EXPECT_EQ(back.plants[1].species, 2);
    EXPECT_EQ(back.plants[2].scale, 5.0f);
    EXPECT_EQ(back.plants[2].seed, 42u);
    EXPECT_EQ(back.liveCount, 3u);
    // A fresh store at revision 1 after three adds.
    EXPECT_EQ(back.revision, 4u);
    expectGridConsistent(back);

    std::vector<uint8_t> none;
    appendU32(none, 0);
    ByteReader empty(none);
    // A count of zero gives an empty store at revision 1.
    EXPECT_EQ(PlantStore::read(empty, 1024).revision, 1u);
}

TEST(PlantStore, VegeDamage) {
    auto record = [](std::vector<uint8_t>& out, uint8_t species, float x) {
        appendU8(out, species);
        for (float v : {x, 0.0f, 1.0f, 0.0f, 1.0f}) appendFloat(out, v);
        appendU32(out, 1);
    };
    std::vector<uint8_t> tooMany;
    // 20000001 is over the accepted limit, while 20000000 further down is accepted and fails only
    // for lack of data.
    appendU32(tooMany, 20000001);
    std::vector<uint8_t> unknownLast;
    appendU32(unknownLast, 2);
    record(unknownLast, 1, 0);
    // The species byte is judged before the rest of the record is read, so an unknown species is
    // reported ahead of the truncation.
    appendU8(unknownLast, 7); // the rest of the record is missing
    std::vector<uint8_t> shortRecord;
    appendU32(shortRecord, 1);
    record(shortRecord, 1, 0);
    // Drops the last byte of the seed.
    shortRecord.pop_back();
    std::vector<uint8_t> notANumber;
    appendU32(notANumber, 1);
    record(notANumber, 1, NAN);
    std::vector<uint8_t> hugeCount; // accepted count, nothing behind it
    appendU32(hugeCount, 20000000);

    const struct { const std::vector<uint8_t>* bytes; const char* message; } cases[] = {
        {&tooMany, "Vegetación dañada"},
        {&unknownLast, "Planta de especie desconocida"},
        {&shortRecord, "Datos incompletos"},
        {&notANumber, "Vegetación dañada"},
        {&hugeCount, "Datos incompletos"},
    };
    // Each damaged buffer must make read throw with its own message.
    for (const auto& c : cases) {
        ByteReader r(*c.bytes);
        EXPECT_THROW_MESSAGE(PlantStore::read(r, 1024), c.message);
    }
}

} // namespace
} // namespace zlvr::vegetation
