#include "terrain/OccupancyGrid.h"

#include <set>
#include <utility>

#include <gtest/gtest.h>

using zlvr::OccupancyGrid;

namespace {

using Cells = std::set<std::pair<int, int>>;

Cells markedCells(const OccupancyGrid& g) {
    Cells cells;
    for (int r = 0; r < g.side; ++r)
        for (int c = 0; c < g.side; ++c)
            if (g.cellMarked(c, r)) cells.insert({c, r});
    return cells;
}

} // namespace

TEST(OccupancyGrid, FreshGridIsFreeEverywhere) {
    const OccupancyGrid park(1024.0f);
    EXPECT_EQ(park.side, 4096);
    EXPECT_EQ(park.words.size(), 262144u);
    EXPECT_EQ(park.version, 0u);
    EXPECT_FALSE(park.isBlocked({512.0f, 512.0f}, 1000.0f));
    EXPECT_EQ(OccupancyGrid(2.1f).side, 9);
}

TEST(OccupancyGrid, DiscMarksCellCentresWithinTheRadius) {
    OccupancyGrid g(4.0f);
    g.markDisc({1.0f, 1.0f}, 0.3f);
    // Centres 0.875 and 1.125 on both axes: cells 3 and 4.
    EXPECT_EQ(markedCells(g), (Cells{{3, 3}, {4, 3}, {3, 4}, {4, 4}}));
    EXPECT_EQ(g.markedCount, 4u);
    EXPECT_EQ(g.version, 1u);
    g.markDisc({1.0f, 1.0f}, 0.3f);
    EXPECT_EQ(g.markedCount, 4u) << "marking a set cell again does not count it twice";
    EXPECT_EQ(g.version, 2u);

    // The test reaches a cell as soon as its circle touches the square:
    // cell 4 spans 1.0..1.25 in x, 0.25 m from the query point.
    EXPECT_TRUE(g.isBlocked({1.5f, 1.0f}, 0.26f));
    EXPECT_FALSE(g.isBlocked({1.5f, 1.0f}, 0.24f));
    EXPECT_TRUE(g.isBlocked({1.1f, 1.1f}, 0.0f));
    EXPECT_FALSE(g.isBlocked({-3.0f, -3.0f}, 1.0f));
}

TEST(OccupancyGrid, RectMarksRotatedFootprints) {
    OccupancyGrid g(8.0f);
    // Axis-aligned: half extents 0.5 x 0.25 around (2, 2) cover centres
    // 1.625..2.375 in x and 1.875..2.125 in z.
    g.markRect({2.0f, 2.0f}, {0.5f, 0.25f}, 0.0f);
    Cells expected;
    for (int c = 6; c <= 9; ++c)
        for (int r = 7; r <= 8; ++r) expected.insert({c, r});
    EXPECT_EQ(markedCells(g), expected);
    EXPECT_EQ(g.version, 1u);

    // A quarter turn swaps the extents.
    OccupancyGrid turned(8.0f);
    turned.markRect({2.0f, 2.0f}, {0.5f, 0.25f}, 1.5707964f);
    Cells swapped;
    for (const auto& [c, r] : expected) swapped.insert({r, c});
    EXPECT_EQ(markedCells(turned), swapped);

    // A long thin bar at 45 degrees marks the diagonal, not the corners of
    // its bounding square.
    OccupancyGrid diagonal(8.0f);
    diagonal.markRect({4.0f, 4.0f}, {1.5f, 0.1f}, 0.7853982f);
    for (auto [c, r] : {std::pair{15, 16}, {16, 15}, {12, 19}, {19, 12}})
        EXPECT_TRUE(diagonal.cellMarked(c, r)) << c << ", " << r;
    for (auto [c, r] : {std::pair{15, 15}, {12, 12}, {19, 19}})
        EXPECT_FALSE(diagonal.cellMarked(c, r)) << c << ", " << r;
}

TEST(OccupancyGrid, LineMarksTheCellsAlongTheSegment) {
    OccupancyGrid g(8.0f);
    g.markLine({2.0f, 2.0f}, {2.0f, 2.0f});
    EXPECT_EQ(markedCells(g), (Cells{{8, 8}}));

    OccupancyGrid row(8.0f);
    row.markLine({0.1f, 1.1f}, {2.1f, 1.1f});
    Cells expected;
    for (int c = 0; c <= 8; ++c) expected.insert({c, 4});
    EXPECT_EQ(markedCells(row), expected) << "no gaps between samples";

    // A segment running off the grid marks only the cells inside it; points
    // just below zero stay outside rather than landing in cell 0.
    OccupancyGrid edge(8.0f);
    edge.markLine({-0.2f, 1.1f}, {-0.2f, 3.0f});
    edge.markLine({7.9f, 0.1f}, {9.0f, 0.1f});
    EXPECT_EQ(markedCells(edge), (Cells{{31, 0}}));
    EXPECT_EQ(edge.version, 2u);
}

TEST(OccupancyGrid, OutsideShapesAndClear) {
    OccupancyGrid g(8.0f);
    g.markDisc({-5.0f, -5.0f}, 2.0f);
    g.markRect({100.0f, 3.0f}, {2.0f, 2.0f}, 0.3f);
    EXPECT_EQ(g.markedCount, 0u);
    EXPECT_EQ(g.version, 2u) << "every mark call counts, even when it marks nothing";

    g.markDisc({4.0f, 4.0f}, 1.0f);
    EXPECT_TRUE(g.isBlocked({4.0f, 4.0f}, 0.1f));
    g.clear();
    EXPECT_EQ(g.markedCount, 0u);
    EXPECT_EQ(g.version, 4u);
    EXPECT_FALSE(g.isBlocked({4.0f, 4.0f}, 2.0f));
    EXPECT_TRUE(markedCells(g).empty());
}
