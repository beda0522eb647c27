/*
 * Tests LitterStore. It keeps an items vector with alive flags, a freeSlots stack for reuse, a
 * live count, and a map from cellKey(x, z) to the slots inside each cell. Every add and remove
 * must keep that map in step with the items, which expectCellsConsistent checks after each
 * sequence. The queries countInRadius and nearest read only the cells, so they see just what the
 * map files.
 */
#include "management/LitterStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace zlvr::management {
namespace {

// Every cell list holds exactly the live slots whose position lies in it.
void expectCellsConsistent(const LitterStore& s) {
    uint64_t filed = 0;
    for (const auto& [key, list] : s.cells) {
        EXPECT_FALSE(list.empty());
        for (uint32_t slot : list) {
            ASSERT_LT(slot, s.items.size());
            EXPECT_TRUE(s.items[slot].alive);
            EXPECT_EQ(LitterStore::cellKey(s.items[slot].x, s.items[slot].z), key);
        }
        filed += list.size();
    }
    // Listed slots summed over all cells must equal the live count.
    EXPECT_EQ(filed, s.count);
}

TEST(LitterStore, FreedSlotsAreReusedLastFreedFirst) {
    LitterStore s;
    // add takes position, kind, variant and rotation. A fresh store hands out slots 0, 1, 2, 3 in
    // order.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s.add({float(i), 0, 0}, Wrapper, 0, 0), uint32_t(i));
    // After removing 1 and then 2, the stack holds 1 below 2, so the next adds get 2, then 1, and
    // only then the new slot 4.
    s.remove(1);
    s.remove(2);
    EXPECT_EQ(s.count, 2u);
    EXPECT_EQ(s.add({40, 0, 40}, VomitStain, 9, 1), 2u);
    EXPECT_EQ(s.add({41, 0, 40}, Wrapper, 0, 0), 1u);
    EXPECT_EQ(s.add({42, 0, 40}, Wrapper, 0, 0), 4u);
    EXPECT_EQ(s.items[2].kind, VomitStain);
    EXPECT_EQ(s.items[2].variant, 9);
    EXPECT_EQ(s.count, 5u);
    expectCellsConsistent(s);
}

TEST(LitterStore, RemoveIgnoresDeadAndUnknownSlots) {
    LitterStore s;
    s.add({1, 0, 1}, Wrapper, 0, 0);
    s.add({2, 0, 1}, Wrapper, 0, 0);
    s.remove(0);
    // Removing an already dead slot, or one past the items, changes nothing, so slot 0 is on the
    // free stack once.
    s.remove(0);
    s.remove(99);
    EXPECT_EQ(s.count, 1u);
    EXPECT_EQ(s.freeSlots, std::vector<uint32_t>{0});
    s.remove(1);
    EXPECT_TRUE(s.cells.empty()); // an emptied cell is erased
    expectCellsConsistent(s);
}

TEST(LitterStore, CellBordersAndRadiusEdges) {
    LitterStore s;
    s.add({8.0f, 0, 0}, Wrapper, 0, 0);      // cell (1, 0)
    s.add({-0.5f, 0, -8.0f}, Wrapper, 0, 0); // cell (-1, -1)
    // Cells are 8 m squares by floor: 8.0 to 15.9 in x share a cell, 7.99 falls in the one below,
    // and -0.5 and -8.0 both fall in cell -1.
    EXPECT_EQ(LitterStore::cellKey(8.0f, 0.0f), LitterStore::cellKey(15.9f, 7.9f));
    EXPECT_NE(LitterStore::cellKey(8.0f, 0.0f), LitterStore::cellKey(7.99f, 0.0f));
    EXPECT_EQ(LitterStore::cellKey(-0.5f, -8.0f), LitterStore::cellKey(-8.0f, -0.1f));
    expectCellsConsistent(s);

    struct Case { glm::vec3 at; float radius; uint64_t want; };
    // Distance is measured in x and z only, and an item exactly at the radius counts: from (5, 0,
    // 0) the item at x = 8 is 3.0 away.
    const Case cases[] = {
        {{5, 0, 0}, 3.0f, 1},    // reaches exactly to x = 8
        {{5, 0, 0}, 2.99f, 0},
        {{5, 50, 0}, 3.0f, 1},   // height does not count
        {{-0.5f, 0, -5}, 3.0f, 1},
        {{4, 0, -4}, 20.0f, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(s.countInRadius(c.at, c.radius), c.want) << c.at.x << " r " << c.radius;
}

// nearest takes a position, a radius and a list of slots to skip, and returns kNoLitter when
// nothing qualifies.
TEST(LitterStore, NearestHonoursSkipAndTies) {
    LitterStore s;
    const uint32_t a = s.add({2, 0, 0}, Wrapper, 0, 0);
    const uint32_t b = s.add({-2, 0, 0}, Wrapper, 0, 0); // same distance, lower x cell
    const uint32_t far = s.add({0, 0, 6}, Wrapper, 0, 0);
    // Cells run by rising z, then rising x: (0,0) after (-1,0), so a wins the tie.
    EXPECT_EQ(s.nearest({0, 0, 0}, 5.0f, {}), a);
    EXPECT_EQ(s.nearest({0, 0, 0}, 5.0f, {a}), b);
    EXPECT_EQ(s.nearest({0, 0, 0}, 5.0f, {a, b}), kNoLitter);
    // far is exactly 6 from the origin, so it qualifies only once the radius reaches 6.
    EXPECT_EQ(s.nearest({0, 0, 0}, 6.0f, {a, b}), far);
    // Two items in one cell at the same distance: the later in the list wins.
    const uint32_t c = s.add({1, 0, 2}, Wrapper, 0, 0);
    const uint32_t d = s.add({1, 0, 6}, Wrapper, 0, 0);
    // c and d are both 2 from (1, 0, 4) and lie in cell (0, 0).
    EXPECT_EQ(s.nearest({1, 0, 4}, 5.0f, {}), d);
    s.remove(d);
    EXPECT_EQ(s.nearest({1, 0, 4}, 5.0f, {}), c);
}

// Cell keys must stay consistent even at the largest finite float coordinates, so the item can be
// filed, counted and unfiled again.
TEST(LitterStore, FarAwayPositionsStillGetACell) {
    LitterStore s;
    const float huge = std::numeric_limits<float>::max();
    const uint32_t slot = s.add({huge, 0, -huge}, Wrapper, 0, 0);
    expectCellsConsistent(s);
    EXPECT_EQ(s.countInRadius({huge, 0, -huge}, 1.0f), 1u);
    s.remove(slot);
    EXPECT_TRUE(s.cells.empty());
}

TEST(LitterStore, MoveAssignmentHandsOverTheLists) {
    LitterStore read;
    read.add({3, 0, 3}, Wrapper, 1, 0);
    read.add({30, 0, 3}, Wrapper, 2, 0);
    read.remove(0);
    LitterStore live;
    live.add({100, 0, 100}, VomitStain, 0, 0);
    // The moved-in store replaces live's items, free stack and cells together; live's old item at
    // (100, 0, 100) is no longer found.
    live = std::move(read);
    EXPECT_EQ(live.count, 1u);
    EXPECT_EQ(live.items.size(), 2u);
    EXPECT_EQ(live.freeSlots, std::vector<uint32_t>{0});
    EXPECT_EQ(live.countInRadius({100, 0, 100}, 5.0f), 0u);
    EXPECT_EQ(live.nearest({30, 0, 3}, 1.0f, {}), 1u);
}

} // namespace
} // namespace zlvr::management
