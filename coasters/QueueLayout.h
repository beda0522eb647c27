#pragma once
// The queue maze of a ride: a serpentine of rows 1.3 m apart laid out from the
// ride's entrance gate, its settings and the terrain.
//
// Guests join at the queue entrance (the far end of a return lane running
// along one end of the rows), walk down the return lane to the last open row
// and snake back through the open rows to the gate. A stage is an even number
// of open rows; belts close off the rows beyond it. The layout is pure world
// geometry: walking lines and capacities for the guests, fences, belts,
// booths, floor, outline and awning for the meshes and drawing.
//
// Everything here is a pure function; nothing fails. Out-of-range settings
// are clamped (capacity 10..200, booths at most 4, quarter turns modulo 4,
// a custom maze centre at most kMaxQueueOffset from the gate, a coordinate
// that is not finite as 0), and points off the terrain keep the entrance
// height. Main thread or any thread: no shared state.

#include "coasters/CoasterStore.h"

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace zlvr::terrain { class TerrainGrid; }

namespace zlvr::coasters {

// The farthest a placed maze centre may lie from its entrance gate, along
// either axis of the gate's frame (metres). Park files holding more are
// refused; the layout clamps to it.
inline constexpr float kMaxQueueOffset = 4000.0f;

struct QueueSegment {
    glm::vec3 from{0.0f};
    glm::vec3 to{0.0f};
};

struct QueueBooth {
    glm::vec3 center{0.0f};  // on the ground
    glm::vec3 facing{0.0f};  // the entrance direction
};

struct QueueLayout {
    // One walking line per stage, from the ride gate to the queue entrance;
    // stage s has 2(s + 1) open rows.
    std::vector<std::vector<glm::vec3>> stagePaths;
    std::vector<int32_t> stageRows;         // 2, 4, ..., rows
    std::vector<uint64_t> stageCapacities;  // guests each stage holds, rising
    std::vector<glm::vec3> fullPath;        // the last stage's line (all rows open)
    float fullLength = 0.0f;
    uint64_t totalCapacity = 0;
    int32_t rows = 0;       // even, 2..24
    float rowSpan = 0.0f;   // row length plus one lane width
    glm::vec3 entrance{0.0f};                       // where guests join
    glm::vec3 entranceDirection{0.0f, 0.0f, 1.0f};  // out of the maze through the entrance
    std::vector<QueueSegment> fences;
    std::vector<QueueSegment> closingBelts;  // across the turn after each odd row
    std::vector<QueueSegment> sideBelts;     // between each odd row and the return lane
    std::vector<int32_t> sideBeltRows;       // the odd row of each side and closing belt
    std::vector<QueueBooth> booths;
    std::vector<glm::vec3> floorQuads;  // 4 corners per quad, in winding order
    std::vector<glm::vec3> outline;     // the maze floor rectangle
    std::vector<glm::vec3> awning;      // 4 corners, or empty
};

// Lays out the maze from the entrance gate's point and facing direction
// (only its horizontal part counts; a degenerate one faces +z). Reads the
// settings' capacity, waitingCabins, side, customPlacement, customX, customZ,
// quarterTurns and awning. `terrain` may be null.
QueueLayout layoutQueue(glm::vec3 entrance, glm::vec3 direction, const QueueSettings& settings,
                        const terrain::TerrainGrid* terrain);

// The belts to draw while `stage` is open: every odd row's side belt, except
// that the last open row is open towards the return lane and the turn into
// the first closed row is belted instead.
std::vector<QueueSegment> visibleBeltSegments(const QueueLayout& layout, uint64_t stage);

// The stage to open for `waiting` guests. The next stage opens once the
// waiting guests plus two exceed 85 % of the current stage; stages close
// while the queue is below 55 % of the stage under them, as far down as that
// holds in one call (an emptied queue falls straight back to stage 0).
uint64_t openQueueStage(const std::vector<uint64_t>& stageCapacities, uint64_t currentStage, uint64_t waiting);

// Sum of the 3D segment lengths; 0 for fewer than 2 points.
float polylineLength(const std::vector<glm::vec3>& points);

// The point `distance` metres from the first point, clamped to both ends;
// segments shorter than 1e-4 m are skipped. `direction`, when given, gets the
// unit direction of the segment holding the point, pointing back towards the
// first point (left untouched when no segment has length).
glm::vec3 pointAlongPolyline(const std::vector<glm::vec3>& points, float distance, glm::vec3* direction = nullptr);

} // namespace zlvr::coasters
