#pragma once
// Which patches of ground a walker cannot pass: a bitmap of 0.25 m cells over
// the park, starting at the world origin.
//
// Callers mark rectangles, discs and lines (building parts at body height,
// trees, ride footprints) and ask whether any marked cell lies within a radius
// of a point; the grid does not know what blocked a cell. Cell (c, r) covers x
// from c / 4 to (c + 1) / 4 and z from r / 4 to (r + 1) / 4. Shapes reaching
// outside the grid mark only their cells inside it; queries outside see free
// ground.
//
// `version` rises by one for every mark call and every clear, whether or not
// a cell changed, so readers notice a refill. Main thread only.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace zlvr {

class OccupancyGrid {
public:
    int32_t side = 0;              // cells per side
    std::vector<uint64_t> words;   // bit k % 64 of word k / 64, k = r * side + c
    uint64_t markedCount = 0;      // cells set since the last clear
    uint64_t version = 0;

    // A grid of `sizeMetres` on a side: ceil(size * 4) cells, all free.
    explicit OccupancyGrid(float sizeMetres);

    void clear();

    // Rotated rectangle: the cells whose centres lie within the half extents
    // (x, z) after rotating by -yaw about the centre.
    void markRect(glm::vec2 centre, glm::vec2 halfExtents, float yaw);
    // The cells whose centres lie within `radius` of the centre.
    void markDisc(glm::vec2 centre, float radius);
    // The cells under a segment, sampled eight times per metre.
    void markLine(glm::vec2 start, glm::vec2 end);

    // True when a marked cell's square comes within `radius` of the point.
    // Answers at once on an empty grid.
    bool isBlocked(glm::vec2 point, float radius) const;

    bool cellMarked(int32_t c, int32_t r) const;

private:
    void markCell(int32_t c, int32_t r);
    int32_t cellIndex(float coordinate) const;
};

} // namespace zlvr
