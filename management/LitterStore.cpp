/*
 * Files litter slots in a hash of 8 m grid cells keyed by packed cell coordinates. add reuses a
 * freed slot or appends a new one, then lists it in its cell. remove unlists the slot and frees
 * it. Both queries walk every cell overlapping the square of side 2·radius around the point, then
 * test true horizontal distance, so the grid only narrows the search.
 */
#include "management/LitterStore.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zlvr::management {

namespace {

// floor(v / 8) held to the i32 range, so a far-off (but finite) position still
// gets a cell instead of an undefined conversion.
int64_t cellCoord(float v) {
    // Example: x = -0.5 gives floor(-0.0625) = -1, so a point just west of the origin lands in
    // cell -1, not 0.
    const double c = std::floor(double(v) / double(kLitterCellSize));
    constexpr double lo = double(std::numeric_limits<int32_t>::min());
    constexpr double hi = double(std::numeric_limits<int32_t>::max());
    if (!(c >= lo)) return std::numeric_limits<int32_t>::min(); // also NaN
    if (c > hi) return std::numeric_limits<int32_t>::max();
    return static_cast<int64_t>(c);
}

uint64_t packKey(int64_t cx, int64_t cz) {
    // Going through int32 to uint32 keeps the two's-complement bits, so negative cells fill their
    // half with distinct values and never collide with positive ones.
    return (uint64_t(uint32_t(int32_t(cz))) << 32) | uint64_t(uint32_t(int32_t(cx)));
}

// Visits the live slots of every cell the square around `point` touches, in
// the fixed walk order.
template <class Visit>
void walkCells(const LitterStore& store, glm::vec3 point, float radius, Visit&& visit) {
    if (store.cells.empty()) return;
    const int64_t x0 = cellCoord(point.x - radius), x1 = cellCoord(point.x + radius);
    const int64_t z0 = cellCoord(point.z - radius), z1 = cellCoord(point.z + radius);
    // The counters are int64, so the loop ends even when a bound is the clamped int32 maximum.
    for (int64_t cz = z0; cz <= z1; ++cz)
        for (int64_t cx = x0; cx <= x1; ++cx) {
            const auto it = store.cells.find(packKey(cx, cz));
            if (it == store.cells.end()) continue;
            for (uint32_t slot : it->second) visit(slot, store.items[slot]);
        }
}

float horizontalDistanceSq(const LitterItem& item, glm::vec3 point) {
    const float dx = item.x - point.x, dz = item.z - point.z;
    return dx * dx + dz * dz;
}

} // namespace

uint64_t LitterStore::cellKey(float x, float z) { return packKey(cellCoord(x), cellCoord(z)); }

uint32_t LitterStore::add(glm::vec3 position, uint8_t kind, uint8_t variant, float rotation) {
    uint32_t slot;
    if (!freeSlots.empty()) {
        slot = freeSlots.back();
        freeSlots.pop_back();
    } else {
        slot = static_cast<uint32_t>(items.size());
        items.emplace_back();
    }
    items[slot] = LitterItem{position.x, position.y, position.z, kind, variant, rotation, 1};
    cells[cellKey(position.x, position.z)].push_back(slot);
    ++count;
    return slot;
}

void LitterStore::remove(uint32_t slot) {
    if (slot >= items.size() || !items[slot].alive) return;
    LitterItem& item = items[slot];
    // The key is recomputed from the stored x and z, the same values add filed the slot under.
    const auto it = cells.find(cellKey(item.x, item.z));
    if (it != cells.end()) {
        std::vector<uint32_t>& list = it->second;
        list.erase(std::remove(list.begin(), list.end(), slot), list.end());
        if (list.empty()) cells.erase(it);
    }
    item.alive = 0;
    freeSlots.push_back(slot);
    --count;
}

uint64_t LitterStore::countInRadius(glm::vec3 point, float radius) const {
    const float r2 = radius * radius;
    uint64_t n = 0;
    walkCells(*this, point, radius, [&](uint32_t, const LitterItem& item) {
        if (item.alive && horizontalDistanceSq(item, point) <= r2) ++n;
    });
    return n;
}

uint32_t LitterStore::nearest(glm::vec3 point, float radius, const std::vector<uint32_t>& skip) const {
    float best = radius * radius;
    uint32_t found = kNoLitter;
    walkCells(*this, point, radius, [&](uint32_t slot, const LitterItem& item) {
        if (!item.alive) return;
        const float d = horizontalDistanceSq(item, point);
        // An equal distance passes this test and replaces the previous pick, which is why ties go
        // to the later slot. skip is searched linearly for each candidate.
        if (d > best || std::find(skip.begin(), skip.end(), slot) != skip.end()) return;
        best = d;
        found = slot;
    });
    return found;
}

} // namespace zlvr::management
