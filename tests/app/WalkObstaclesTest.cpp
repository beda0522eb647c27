/*
 * Checks that fillWalkObstacles marks an occupancy grid only where placed objects, certain plants
 * and live rides block walking, and that rideRecordsHash changes with ride records. The Park
 * fixture builds flat ground at height 2, a four-shape piece catalog and empty stores; each test
 * places things, calls fill(), then probes grid points with a tiny radius. fill() hands the filler
 * a lookup from ride index to runtime that yields null past the end of runtimes, so rides without
 * a runtime add nothing. Later tests show that a fill discards marks made before it and that every
 * kind of record change alters the hash.
 */
#include "app/WalkObstacles.h"

#include "buildings/PieceCatalog.h"
#include "buildings/PlacedObjectStore.h"
#include "coasters/RideSystem.h"
#include "engine/platform/SmallMath.h"
#include "terrain/OccupancyGrid.h"
#include "terrain/TerrainGrid.h"
#include "vegetation/PlantStore.h"

#include <gtest/gtest.h>

using namespace zlvr;

namespace {

// A flat park at height 2 with a few piece shapes.
struct Park {
    // The height loop in the constructor walks indices 0..128 on both axes, matching the 129 given
    // here.
    terrain::TerrainGrid terrain{129, 1.0f};
    buildings::PieceCatalog catalog;
    buildings::PlacedObjectStore objects;
    vegetation::PlantStore plants{128.0f};
    coasters::CoasterStore rides;
    std::vector<coasters::CoasterRuntime> runtimes;
    OccupancyGrid grid{128.0f};

    // Enumerator order matches the order pieces are pushed below, so each Piece value doubles as
    // the PieceId it is stored with.
    enum Piece { Wall, Roof, Tile, Post };

    Park() {
        for (int j = 0; j < 129; ++j)
            for (int i = 0; i < 129; ++i) terrain.setHeight(i, j, 2.0f);
        auto piece = [&](glm::vec3 lo, glm::vec3 hi) {
            buildings::PieceInfo p;
            // The id is the catalog size before the push, so Wall gets 0, Roof 1, Tile 2 and Post
            // 3.
            p.id = buildings::PieceId(catalog.pieces.size());
            p.boundsMin = lo;
            p.boundsMax = hi;
            catalog.pieces.push_back(p);
        };
        // The box runs from local x 0 to 4 rather than being centred, so a wall at x 10 with no
        // yaw covers x 10..14 and the probe at x 9 stays free.
        piece({0.0f, 0.0f, -0.2f}, {4.0f, 2.5f, 0.2f});     // Wall: 4 m along local x, off-centre
        // Its lowest point is 2 m above its origin, so at ground level it leaves the space beneath
        // it open.
        piece({-2.0f, 2.0f, -2.0f}, {2.0f, 2.3f, 2.0f});    // Roof: floats from 2 m up
        piece({-1.0f, 0.0f, -1.0f}, {1.0f, 0.1f, 1.0f});    // Tile: 0.1 m thick
        piece({-0.1f, 0.0f, -0.1f}, {0.1f, 1.0f, 0.1f});    // Post
    }
    // The default y of 2 equals the terrain height, so pieces stand on the ground unless y says
    // otherwise; a Post at y 5 stands 3 m up.
    void place(Piece piece, float x, float z, float yaw = 0.0f, float tiltX = 0.0f, float y = 2.0f) {
        buildings::PlacedObject o;
        o.piece = piece;
        o.x = x;
        o.y = y;
        o.z = z;
        o.yaw = yaw;
        o.tiltX = tiltX;
        objects.objects.push_back(o);
    }
    void fill() {
        // Index 0 maps to runtimes[0]; any index at or past runtimes.size() yields nullptr, which
        // is what an empty runtimes gives every ride.
        fillWalkObstacles(grid, terrain, objects, catalog, plants, rides, [this](uint64_t ride) {
            return ride < runtimes.size() ? &runtimes[ride] : nullptr;
        });
    }
    // A probe radius of 0.05 m tests close to a single point, so a cell 2 m off a marked edge
    // reads free.
    bool blocked(float x, float z) const { return grid.isBlocked({x, z}, 0.05f); }
};

} // namespace

TEST(WalkObstacles, ObjectsBlockOnlyAtBodyHeight) {
    Park p;
    p.place(Park::Wall, 10, 10);             // spans x 10..14 at z 10
    p.place(Park::Wall, 30, 10, kPi / 2);    // turned: spans z 10..6 at x 30
    p.place(Park::Roof, 50, 50);
    p.place(Park::Tile, 60, 60);
    p.place(Park::Post, 70, 70, 0.0f, 0.0f, 5.0f);   // stands on a ledge 3 m up
    p.place(Park::Wall, 80, 80, 0.0f, 0.3f);         // leaning: its top reaches out to z 80.9
    p.place(Park::Wall, 80, 100, 0.0f, kPi / 2);     // fallen flat: below knee height
    p.place(Park::Post, 90, 90);
    // A dead object must be skipped even though its piece exists.
    p.objects.objects.back().alive = 0;
    p.place(Park::Post, 100, 100);
    // An id with no catalog entry must be skipped rather than looked up.
    p.objects.objects.back().piece = 999;          // not in the catalog
    p.fill();

    struct Case { float x, z; bool blocked; const char* what; };
    const Case cases[] = {
        {12, 10, true, "wall"},          {9, 10, false, "before the wall's start"},
        {12, 11, false, "beside the wall"},
        {30, 8, true, "turned wall"},    {32, 10, false, "where the unturned wall would be"},
        {50, 50, false, "roof"},         {60, 60, false, "paving tile"},
        {70, 70, false, "post on a ledge above head height"},
        {82, 80.8f, true, "leaning wall"}, {82, 101, false, "fallen wall"},
        {90, 90, false, "dead object"},
        {100, 100, false, "unknown piece"},
    };
    // The label names the failing case, since every probe shares one assertion.
    for (const Case& c : cases) EXPECT_EQ(p.blocked(c.x, c.z), c.blocked) << c.what;
}

TEST(WalkObstacles, TreesAndRocksBlockOtherPlantsDoNot) {
    Park p;
    for (uint8_t species = 0; species < 7; ++species) {
        vegetation::PlantInstance plant;
        plant.species = species;
        plant.x = 10.0f + 10.0f * species;
        plant.z = 10.0f;
        plant.scale = 2.0f;
        p.plants.add(plant);
    }
    p.fill();
    for (uint8_t species = 0; species < 7; ++species) {
        const float x = 10.0f + 10.0f * species;
        // Species 0 to 2 and 5 block at the trunk; the second check separates them, e.g. scale 2
        // gives a tree 0.6 m and a rock 1.2 m, so only the rock covers a point 0.9 m off centre.
        const bool blocks = species <= 2 || species == 5;
        EXPECT_EQ(p.blocked(x, 10.0f), blocks) << int(species);
        // Trees claim 0.3 x scale, rocks 0.6 x scale.
        EXPECT_EQ(p.blocked(x + 0.9f, 10.0f), species == 5) << int(species);
    }

    // A removed tree frees its ground at the next fill.
    p.plants.remove(0);
    // A fresh fill rebuilds from the stores, so the removed plant's cell reads free.
    p.fill();
    EXPECT_FALSE(p.blocked(10.0f, 10.0f));
}

TEST(WalkObstacles, RidesBlockAlongTheirGroundEdges) {
    Park p;
    p.rides.coasters.resize(2);
    p.runtimes.resize(2);
    // Edges are given as two ground points: (10,10) to (20,10) covers the probe at (15,10), while
    // (15,12) lies 2 m off and stays free.
    p.runtimes[0].trackGroundEdges = {{10, 10, 20, 10}};
    p.runtimes[0].stationGroundEdges = {{20, 10, 20, 20}};
    p.runtimes[1].supportGroundEdges = {{40, 40, 50, 50}};
    // With exists cleared, ride 1's support edge through (45,45) must leave no mark even though
    // its runtime is still returned.
    p.rides.coasters[1].exists = 0;  // deleted ride: its leftover runtime is ignored
    p.fill();
    EXPECT_TRUE(p.blocked(15, 10));
    EXPECT_TRUE(p.blocked(20, 15));
    EXPECT_FALSE(p.blocked(15, 12));
    EXPECT_FALSE(p.blocked(45, 45));
}

TEST(WalkObstacles, FillReplacesWhatWasMarkedBefore) {
    Park p;
    // The disc is marked before any fill; an empty park then has to leave the grid with zero
    // marks.
    p.grid.markDisc({5, 5}, 1.0f);
    p.fill();
    EXPECT_FALSE(p.blocked(5, 5));
    EXPECT_EQ(p.grid.markedCount, 0u);
}

TEST(WalkObstacles, RideHashFollowsEveryRecordChange) {
    coasters::CoasterStore rides;
    rides.coasters.resize(3);
    // Hashing the same records twice must agree, so the hash depends only on the records.
    const uint64_t base = rideRecordsHash(rides);
    EXPECT_EQ(rideRecordsHash(rides), base);

    coasters::CoasterStore edited = rides;
    edited.coasters[1].version = 7;
    coasters::CoasterStore deleted = rides;
    deleted.coasters[2].exists = 0;
    coasters::CoasterStore added = rides;
    added.coasters.emplace_back();
    for (const auto* changed : {&edited, &deleted, &added}) EXPECT_NE(rideRecordsHash(*changed), base);
    // An empty store hashes to zero.
    EXPECT_EQ(rideRecordsHash(coasters::CoasterStore{}), 0u);
}
