#pragma once
// The litter lying on the ground: wrappers and vomit stains in reusable
// slots, filed in 8 m cells for the nearby-litter queries of guests, cleaners
// and the marker drawing.
//
// A dead slot stays in `items` and goes onto `freeSlots`; the next add takes
// the most recently freed slot. A cell's list holds exactly the live slots in
// it, in the order they were added, and a cell whose list empties is erased.
// Queries measure horizontal distance only (x and z). Main thread only.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

namespace zlvr::management {

inline constexpr uint32_t kNoLitter = ~uint32_t(0);
inline constexpr float kLitterCellSize = 8.0f;

enum LitterKind : uint8_t { Wrapper = 0, VomitStain = 1 };

struct LitterItem {
    float x = 0.0f, y = 0.0f, z = 0.0f; // on the ground, metres
    uint8_t kind = Wrapper;             // LitterKind
    uint8_t variant = 0;                // the producer's pick for visual variety
    float rotation = 0.0f;              // about the vertical axis, radians
    uint8_t alive = 0;
};

struct LitterStore {
    std::vector<LitterItem> items;
    std::vector<uint32_t> freeSlots; // dead slots, last freed last
    // Key: (floor(x / 8), floor(z / 8)) as two i32, z in the high half.
    std::unordered_map<uint64_t, std::vector<uint32_t>> cells;
    uint64_t count = 0; // live items

    static uint64_t cellKey(float x, float z);

    // Files a live item and returns its slot.
    uint32_t add(glm::vec3 position, uint8_t kind, uint8_t variant, float rotation);
    // Nothing for a slot out of range or already dead.
    void remove(uint32_t slot);
    // Live items at most `radius` away.
    uint64_t countInRadius(glm::vec3 point, float radius) const;
    // The live item nearest within `radius` that is not in `skip`; of two at
    // the same distance the one met later in the cell walk (cells by rising z
    // row, then rising x; slots in list order). kNoLitter when there is none.
    uint32_t nearest(glm::vec3 point, float radius, const std::vector<uint32_t>& skip) const;
};

} // namespace zlvr::management
