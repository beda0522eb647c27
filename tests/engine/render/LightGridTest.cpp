// Binning point lights into the camera-centred grid and the buffer image.
#include "engine/render/LightGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace zlvr::render {
namespace {

// Indices of the cells (96 z + x) that list light j.
std::set<uint32_t> cellsListing(const LightGrid& g, uint32_t j) {
    std::set<uint32_t> cells;
    // The data holds recordCount light records first, then one header per cell (x = where the
    // cell's entries start, y = how many there are). Each entry's x is a light index; a cell is
    // collected when one of its entries names light j.
    for (uint32_t i = 0; i < kGridCellCount; ++i) {
        const glm::vec4 h = g.data[g.recordCount + i];
        for (uint32_t e = 0; e < uint32_t(h.y); ++e) {
            if (g.data[size_t(h.x) + e].x == float(j)) cells.insert(i);
        }
    }
    return cells;
}

uint32_t cellAt(const LightGrid& g, float x, float z) {
    // The cast floors non-negative offsets, so this is only valid for points inside the grid.
    return uint32_t((z - g.originZ) / kGridCellSize) * kGridCells + uint32_t((x - g.originX) / kGridCellSize);
}

TEST(LightGrid, CellsReachedFollowPositionAndRange) {
    const glm::vec3 eye(5.0f, 30.0f, 5.0f);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        glm::vec3 position;
        float range;
        size_t cells;
    };
    const std::vector<Case> cases{
        {{18.0f, 2.0f, 6.0f}, 1.0f, 1},     // centre of the cell east of the camera's
        {{18.0f, 2.0f, 6.0f}, 12.0f, 9},    // the 3 x 3 block around it
        {{700.0f, 2.0f, 0.0f}, 5.0f, 0},    // outside the grid
        {{-560.0f, 0.0f, 0.0f}, 30.0f, 24}, // clipped at the west edge: 4 columns, 6 rows
        {{nan, 0.0f, 0.0f}, 5.0f, 0},
        {{0.0f, 0.0f, inf}, 5.0f, 0},
        {{0.0f, 0.0f, 0.0f}, inf, 0},
        {{0.0f, 0.0f, 0.0f}, nan, 0},
        {{3e12f, 0.0f, 0.0f}, 1e13f, 0},     // bounds beyond any integer cell
    };
    // In the west-edge case the origin is -576. The light covers x -590..-530, clipped to -576 and
    // giving columns 0..3, and z -30..30, giving rows 45..50. That is 4 x 6 = 24 cells.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position.x);
        std::vector<PointLight> lights{PointLight{.position = c.position, .range = c.range}};
        LightGrid g;
        g.build(lights, eye);
        EXPECT_EQ(g.lightCount, 1u);
        // Non-finite or unbinnable lights still count and keep their two record vec4s; they are
        // just listed in no cell.
        EXPECT_EQ(g.recordCount, 2u);
        const std::set<uint32_t> cells = cellsListing(g, 0);
        EXPECT_EQ(cells.size(), c.cells);
        if (c.cells == 1) {
            EXPECT_EQ(*cells.begin(), cellAt(g, 18.0f, 6.0f));
        }
        // The data holds two record vec4s, one header per cell and one entry per cell that lists
        // the light.
        EXPECT_EQ(g.data.size(), 2u + kGridCellCount + c.cells);
    }
}

TEST(LightGrid, OriginMovesOnlyWhenTheCameraChangesCell) {
    std::vector<PointLight> none;
    LightGrid g;
    g.build(none, glm::vec3(0.5f, 0.0f, 11.5f));
    // Cells are 12 m and the grid spans 96 of them. The origin is the eye's cell corner minus 576:
    // x 0.5 and z 11.5 both fall in cell 0, giving -576.
    EXPECT_EQ(g.originX, -576.0f);
    EXPECT_EQ(g.originZ, -576.0f);
    g.build(none, glm::vec3(11.9f, 40.0f, 0.1f));
    EXPECT_EQ(g.originX, -576.0f);
    // x 12.1 moves into cell 1, giving -564. z -0.1 moves into cell -1, giving -588.
    g.build(none, glm::vec3(12.1f, 0.0f, -0.1f));
    EXPECT_EQ(g.originX, -564.0f);
    EXPECT_EQ(g.originZ, -588.0f);
    EXPECT_EQ(g.lightCount, 0u);
    EXPECT_EQ(g.recordCount, 0u);
    // With no lights, data holds only the cell headers.
    EXPECT_EQ(g.data.size(), size_t(kGridCellCount));
}

TEST(LightGrid, CrowdedCellListsTheFirstTwentyFour) {
    std::vector<PointLight> lights;
    for (int i = 0; i < 30; ++i) {
        lights.push_back(PointLight{.position = glm::vec3(6.0f, 0.0f, 6.0f), .range = 1.0f, .intensity = float(i)});
    }
    // A light elsewhere, listed after the crowd, keeps its own cell.
    lights.push_back(PointLight{.position = glm::vec3(-30.0f, 0.0f, 6.0f), .range = 1.0f});
    LightGrid g;
    g.build(lights, glm::vec3(0.0f));
    const glm::vec4 h = g.data[g.recordCount + cellAt(g, 6.0f, 6.0f)];
    // The cell keeps at most 24 entries, taken in list order, so lights 0..23 are listed and
    // 24..29 are dropped from it.
    ASSERT_EQ(h.y, 24.0f);
    for (int e = 0; e < 24; ++e) EXPECT_EQ(g.data[size_t(h.x) + e].x, float(e));
    EXPECT_EQ(g.lightCount, 31u);
    EXPECT_EQ(cellsListing(g, 30).size(), 1u);
    // All 31 lights keep records (62 vec4s). Entries are 24 for the crowded cell plus 1 for the
    // lone light.
    EXPECT_EQ(g.data.size(), 62u + kGridCellCount + 25u);
    // Records in list order: position and range, then colour and intensity.
    EXPECT_EQ(g.data[2 * 29 + 1].w, 29.0f);
    EXPECT_EQ(g.data[2 * 30], glm::vec4(-30.0f, 0.0f, 6.0f, 1.0f));
}

TEST(LightGrid, KeepsTheNearestWhenOverTheLimit) {
    const glm::vec3 eye(100.0f, 5.0f, -40.0f);
    std::vector<PointLight> lights;
    for (uint32_t i = 0; i < kMaxLights + 1; ++i) {
        const float angle = float(i) * 0.37f;
        // Each light's intensity is set to its distance from the eye, so the survivors can be
        // checked after the cut.
        const float distance = 1.0f + float((i * 7919u) % (kMaxLights + 1));
        lights.push_back(PointLight{.position = eye + distance * glm::vec3(std::cos(angle), 0.0f, std::sin(angle)),
                                    .intensity = distance});
    }
    LightGrid g;
    g.build(lights, eye);
    // build shrinks the caller's vector in place down to kMaxLights, dropping the farthest.
    ASSERT_EQ(lights.size(), size_t(kMaxLights));
    EXPECT_EQ(g.lightCount, kMaxLights);
    float farthest = 0.0f;
    for (const PointLight& l : lights) farthest = std::max(farthest, l.intensity);
    EXPECT_EQ(farthest, float(kMaxLights)); // the one at 2049 m is gone
}

} // namespace
} // namespace zlvr::render
