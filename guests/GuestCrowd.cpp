// [SECTION] Crowd grid: filling and the proximity queries
// [SECTION] Steering: neighbours, obstacles, side choice and jams
// [SECTION] Traffic per segment and crowded spots

#include "guests/GuestSystem.h"

#include "paths/PathNetwork.h"
#include "terrain/OccupancyGrid.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>

// SSE2 is part of every x86-64 processor.
#include <emmintrin.h>

namespace zlvr::guests {

namespace {

int32_t cellCoord(float v) { return std::clamp(int32_t(v * 0.5f), 0, kCrowdGridSide - 1); }

// True when every point a cell can hold lies farther than the steering
// reach (1.8 m) from (x, z). The border cells also hold everything beyond
// the grid, so they reach out without end. Rounding is monotonic, so an
// entry's distance computed the steering's way is never below this one:
// skipping the cell skips only entries the steering would pass over.
bool cellOutOfReach(int32_t row, int32_t column, float x, float z) {
    const auto gap = [](int32_t cell, float v) {
        const float lo = float(2 * cell), hi = float(2 * cell + 2);
        if (cell > 0 && v < lo) return lo - v;
        if (cell < kCrowdGridSide - 1 && v > hi) return v - hi;
        return 0.0f;
    };
    const float gx = gap(column, x), gz = gap(row, z);
    return gx * gx + gz * gz > 3.24f;
}

__m128 select(__m128 mask, __m128 yes, __m128 no) { return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no)); }

} // namespace

// [SECTION] Crowd grid

void GuestSystem::updateCrowd(float dt) {
    ++tickCount;
    if (tickCount % 30 == 0) updateTraffic();
    if (tickCount % 120 == 0) updateCrowdSpots();

    if (crowdCells.empty()) crowdCells.assign(size_t(kCrowdGridSide) * kCrowdGridSide, -1);
    for (uint32_t c : touchedCells) crowdCells[c] = -1;
    touchedCells.clear();
    crowdEntries.clear();

    auto push = [&](CrowdEntry e) {
        const uint32_t cell = uint32_t(cellCoord(e.z) * kCrowdGridSide + cellCoord(e.x));
        if (crowdCells[cell] < 0) touchedCells.push_back(cell);
        e.next = crowdCells[cell];
        crowdCells[cell] = int32_t(crowdEntries.size());
        crowdEntries.push_back(e);
    };
    const std::vector<Guest>& guests = population->guests;
    for (uint32_t i = 0; i < guests.size(); ++i) {
        const Guest& g = guests[i];
        if (!g.alive || (g.state != Walking && g.state != Queuing && g.state != Leaving)) continue;
        const glm::vec3 p = displayPosition(g);
        CrowdEntry e;
        e.guest = int32_t(i);
        e.x = p.x;
        e.z = p.z;
        if (g.state != Queuing) {
            const bool known = i < headingTurns.size() && std::bit_cast<uint32_t>(headingTurns[i].yaw) ==
                                                              std::bit_cast<uint32_t>(g.yaw);
            e.dirX = known ? headingTurns[i].sin : std::sin(g.yaw);
            e.dirZ = known ? headingTurns[i].cos : std::cos(g.yaw);
            e.walking = 1;
        }
        push(e);
    }
    if (walker.present) {
        CrowdEntry e;
        e.x = walker.position.x;
        e.z = walker.position.z;
        if (walker.moving) {
            e.dirX = std::sin(walker.yaw);
            e.dirZ = std::cos(walker.yaw);
        }
        push(e);
    }
    if (crowdCellRange.empty()) crowdCellRange.resize(size_t(kCrowdGridSide) * kCrowdGridSide);
    std::sort(touchedCells.begin(), touchedCells.end());
    CrowdColumns& columns = crowdByCell;
    const size_t padded = crowdEntries.size() + 3;
    for (auto* column : {&columns.x, &columns.z, &columns.dirX, &columns.dirZ}) column->assign(padded, 0.0f);
    columns.guest.assign(padded, -1);
    columns.entry.resize(crowdEntries.size());
    uint32_t filled = 0;
    for (const uint32_t cell : touchedCells) {
        const uint32_t begin = filled;
        for (int32_t e = crowdCells[cell]; e >= 0; e = crowdEntries[size_t(e)].next, ++filled) {
            const CrowdEntry& en = crowdEntries[size_t(e)];
            columns.entry[filled] = uint32_t(e);
            columns.x[filled] = en.x;
            columns.z[filled] = en.z;
            columns.guest[filled] = en.guest;
            if (en.walking) {
                columns.dirX[filled] = en.dirX;
                columns.dirZ[filled] = en.dirZ;
            }
        }
        crowdCellRange[cell] = {begin, filled};
    }

    // The neighbours' pushes first, cell by cell: guests of one cell share
    // their neighbour cells, which then stay in cache. The rest of the
    // steering draws random numbers, so it keeps the order of the guests.
    crowdPushes.resize(crowdEntries.size());
    uint32_t four[4];
    int waiting = 0;
    const auto pushFour = [&] {
        CrowdPush pushes[4];
        neighbourPushes(four, waiting, pushes);
        for (int j = 0; j < waiting; ++j) crowdPushes[four[j]] = pushes[j];
        waiting = 0;
    };
    for (uint32_t f = 0; f < filled; ++f) {
        const uint32_t k = columns.entry[f];
        if (!crowdEntries[k].walking) continue;
        four[waiting++] = k;
        if (waiting == 4) pushFour();
    }
    if (waiting > 0) pushFour();
    for (uint32_t k = 0; k < crowdEntries.size(); ++k)
        if (crowdEntries[k].walking) steer(k, dt);
}

bool GuestSystem::anyGuestNear(float x, float z, float radius) const {
    if (crowdCells.empty()) return false;
    const int32_t cx = cellCoord(x), cz = cellCoord(z);
    for (int32_t r = std::max(0, cz - 1); r <= std::min(kCrowdGridSide - 1, cz + 1); ++r)
        for (int32_t c = std::max(0, cx - 1); c <= std::min(kCrowdGridSide - 1, cx + 1); ++c)
            for (int32_t e = crowdCells[size_t(r * kCrowdGridSide + c)]; e >= 0; e = crowdEntries[size_t(e)].next) {
                const CrowdEntry& en = crowdEntries[size_t(e)];
                if (en.guest < 0) continue;
                const float dx = en.x - x, dz = en.z - z;
                if (dx * dx + dz * dz < radius * radius) return true;
            }
    return false;
}

float GuestSystem::countGuestsNear(glm::vec3 point, float radius) const {
    if (crowdCells.empty()) return 0.0f;
    const int32_t reach = std::max(1, int32_t(radius * 0.5f));
    const int32_t cx = cellCoord(point.x), cz = cellCoord(point.z);
    float count = 0.0f;
    for (int32_t r = std::max(0, cz - reach); r <= std::min(kCrowdGridSide - 1, cz + reach); ++r)
        for (int32_t c = std::max(0, cx - reach); c <= std::min(kCrowdGridSide - 1, cx + reach); ++c)
            for (int32_t e = crowdCells[size_t(r * kCrowdGridSide + c)]; e >= 0; e = crowdEntries[size_t(e)].next) {
                const CrowdEntry& en = crowdEntries[size_t(e)];
                const float dx = en.x - point.x, dz = en.z - point.z;
                if (dx * dx + dz * dz < radius * radius) count += 1.0f;
            }
    return count;
}

// [SECTION] Steering

// Neighbours within 1.8 m push a walking guest sideways and slow it: the
// first ten found in the 3x3 cells around it, row by row, each cell in the
// order of its list. Distances are tested four at a time into a bit mask;
// the pushes are then worked out for four guests side by side, neighbour by
// neighbour, so each guest's pushes are summed in the order its neighbours
// were found, as one by one. Rounding makes that order part of the result.
int GuestSystem::findNeighbours(const CrowdEntry& self, uint32_t* found) const {
    constexpr int kTaken = 10;
    const CrowdColumns& col = crowdByCell;
    const int32_t cx = cellCoord(self.x), cz = cellCoord(self.z);
    const __m128 sx = _mm_set1_ps(self.x), sz = _mm_set1_ps(self.z);
    const __m128i selfGuest = _mm_set1_epi32(self.guest);
    int taken = 0;
    for (int32_t r = std::max(0, cz - 1); r <= std::min(kCrowdGridSide - 1, cz + 1) && taken < kTaken; ++r) {
        // The row's cells within reach lie side by side, and so do their runs
        // (cells are stored in grid order): one range holds them all, in the
        // order they are searched.
        uint32_t begin = 0, end = 0;
        for (int32_t c = std::max(0, cx - 1); c <= std::min(kCrowdGridSide - 1, cx + 1); ++c) {
            const size_t cell = size_t(r * kCrowdGridSide + c);
            if (crowdCells[cell] < 0 || cellOutOfReach(r, c, self.x, self.z)) continue;
            if (begin == end) begin = crowdCellRange[cell][0];
            end = crowdCellRange[cell][1];
        }
        // Up to 64 entries at a time: which lie within reach, as bits in
        // list order, then the first of them in order.
        for (uint32_t chunk = begin; chunk < end && taken < kTaken; chunk += 64) {
            const uint32_t count = std::min(end - chunk, 64u);
            uint64_t near = 0;
            for (uint32_t k = 0; k < count; k += 4) {
                const uint32_t e = chunk + k;
                const __m128 ox = _mm_sub_ps(_mm_loadu_ps(&col.x[e]), sx);
                const __m128 oz = _mm_sub_ps(_mm_loadu_ps(&col.z[e]), sz);
                const __m128 b2 = _mm_add_ps(_mm_mul_ps(ox, ox), _mm_mul_ps(oz, oz));
                // "Not below" and "not above" keep a NaN distance in, as the
                // plain comparisons do.
                const __m128 within =
                    _mm_and_ps(_mm_cmpnlt_ps(b2, _mm_set1_ps(1e-8f)), _mm_cmpngt_ps(b2, _mm_set1_ps(3.24f)));
                const __m128i same =
                    _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&col.guest[e])), selfGuest);
                near |= uint64_t(_mm_movemask_ps(_mm_andnot_ps(_mm_castsi128_ps(same), within))) << k;
            }
            if (count < 64) near &= (uint64_t(1) << count) - 1u;
            for (; near != 0 && taken < kTaken; near &= near - 1u)
                found[taken++] = chunk + uint32_t(std::countr_zero(near));
        }
    }
    return taken;
}

void GuestSystem::neighbourPushes(const uint32_t* entries, int count, CrowdPush* pushes) const {
    constexpr int kTaken = 10;
    const CrowdColumns& col = crowdByCell;
    uint32_t found[4][kTaken];
    int foundCount[4] = {0, 0, 0, 0};
    alignas(16) float selfX[4] = {}, selfZ[4] = {}, selfDX[4] = {}, selfDZ[4] = {};
    int most = 0;
    for (int j = 0; j < count; ++j) {
        const CrowdEntry& self = crowdEntries[entries[j]];
        foundCount[j] = findNeighbours(self, found[j]);
        most = std::max(most, foundCount[j]);
        selfX[j] = self.x;
        selfZ[j] = self.z;
        selfDX[j] = self.dirX;
        selfDZ[j] = self.dirZ;
    }
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), minusOne = _mm_set1_ps(-1.0f);
    const __m128 sx = _mm_load_ps(selfX), sz = _mm_load_ps(selfZ);
    const __m128 vdx = _mm_load_ps(selfDX), vdz = _mm_load_ps(selfDZ);
    __m128 H = one, I = zero;
    for (int k = 0; k < most; ++k) {
        // Lane j holds guest j's k-th neighbour; a guest with fewer reads
        // any entry and adds nothing for it.
        const uint32_t f0 = k < foundCount[0] ? found[0][k] : 0, f1 = k < foundCount[1] ? found[1][k] : 0;
        const uint32_t f2 = k < foundCount[2] ? found[2][k] : 0, f3 = k < foundCount[3] ? found[3][k] : 0;
        const __m128 counts = _mm_castsi128_ps(
            _mm_cmpgt_epi32(_mm_setr_epi32(foundCount[0], foundCount[1], foundCount[2], foundCount[3]), _mm_set1_epi32(k)));
        const __m128 ox = _mm_sub_ps(_mm_setr_ps(col.x[f0], col.x[f1], col.x[f2], col.x[f3]), sx);
        const __m128 oz = _mm_sub_ps(_mm_setr_ps(col.z[f0], col.z[f1], col.z[f2], col.z[f3]), sz);
        const __m128 b = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(ox, ox), _mm_mul_ps(oz, oz)));
        const __m128 along = _mm_add_ps(_mm_mul_ps(vdx, ox), _mm_mul_ps(vdz, oz));
        const __m128 lateral = _mm_sub_ps(_mm_mul_ps(vdz, ox), _mm_mul_ps(vdx, oz));
        const __m128 side = select(_mm_cmpge_ps(lateral, zero), minusOne, one);
        const __m128 heading =
            _mm_add_ps(_mm_mul_ps(vdx, _mm_setr_ps(col.dirX[f0], col.dirX[f1], col.dirX[f2], col.dirX[f3])),
                       _mm_mul_ps(vdz, _mm_setr_ps(col.dirZ[f0], col.dirZ[f1], col.dirZ[f2], col.dirZ[f3])));
        const __m128 absLateral = _mm_andnot_ps(_mm_set1_ps(-0.0f), lateral);
        const __m128 ahead = _mm_and_ps(counts, _mm_and_ps(_mm_cmpgt_ps(along, _mm_set1_ps(-0.2f)),
                                                           _mm_cmplt_ps(absLateral, _mm_set1_ps(0.68f))));
        const __m128 closeness =
            _mm_sub_ps(one, _mm_max_ps(_mm_min_ps(_mm_div_ps(along, _mm_set1_ps(1.8f)), one), zero));
        const __m128 overlap = _mm_sub_ps(_mm_set1_ps(0.68f), absLateral);
        const __m128 following = _mm_cmpgt_ps(heading, _mm_set1_ps(0.5f));
        const __m128 forwardOfUs = _mm_cmpgt_ps(along, zero);
        const __m128 followPush = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(side, overlap), _mm_set1_ps(0.8f)), closeness);
        const __m128 meetSide = select(_mm_cmplt_ps(heading, _mm_set1_ps(-0.3f)), minusOne, side);
        const __m128 meetPush = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(meetSide, overlap), _mm_set1_ps(1.6f)), closeness);
        const __m128 followSlow =
            _mm_max_ps(_mm_min_ps(_mm_div_ps(_mm_sub_ps(along, _mm_set1_ps(0.58f)), _mm_set1_ps(0.9f)), one),
                       _mm_set1_ps(0.25f));
        const __m128 meetSlow =
            select(_mm_and_ps(_mm_cmplt_ps(b, _mm_set1_ps(0.73f)), forwardOfUs), _mm_set1_ps(0.4f), one);
        const __m128 slow = select(ahead, select(following, select(forwardOfUs, followSlow, one), meetSlow), one);
        const __m128 close = _mm_and_ps(counts, _mm_cmplt_ps(b, _mm_set1_ps(0.58f)));
        // A push that does not apply is +0, which leaves a sum as it is: it
        // starts at +0 and a sum never turns into -0. The slow-down is the
        // least one, which does not depend on order.
        H = _mm_min_ps(slow, H);
        I = _mm_add_ps(I, _mm_and_ps(ahead, select(following, followPush, meetPush)));
        I = _mm_add_ps(I, _mm_and_ps(close, _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(_mm_set1_ps(0.58f), b), side),
                                                       _mm_set1_ps(6.0f))));
    }
    alignas(16) float slowest[4], sideways[4];
    _mm_store_ps(slowest, H);
    _mm_store_ps(sideways, I);
    for (int j = 0; j < count; ++j) pushes[j] = {slowest[j], sideways[j]};
}

void GuestSystem::steer(uint32_t index, float dt) {
    const CrowdEntry self = crowdEntries[index];
    Guest& g = population->guests[size_t(self.guest)];
    const float dx = self.dirX, dz = self.dirZ;
    const glm::vec3 sideAxis(dz, 0.0f, -dx);
    float H = crowdPushes[index].slow, I = crowdPushes[index].sideways;

    const bool obstacles = occupancy && occupancy->markedCount > 0;
    if (obstacles && (tickCount + uint32_t(self.guest)) % 4 == 0) {
        g.obstacleSteer = 0.0f;
        g.obstacleSpeed = 1.0f;
        for (float ahead : {0.3f, 0.9f, 1.8f}) {
            const glm::vec2 p(self.x + dx * ahead, self.z + dz * ahead);
            if (!occupancy->isBlocked(p, 0.4f)) continue;
            const bool plus = occupancy->isBlocked(p + 0.8f * glm::vec2(sideAxis.x, sideAxis.z), 0.35f);
            const bool minus = occupancy->isBlocked(p - 0.8f * glm::vec2(sideAxis.x, sideAxis.z), 0.35f);
            const float Z = ahead < 0.5f ? 4.0f : ahead < 1.0f ? 2.5f : 1.2f;
            if (plus && minus) g.obstacleSpeed = 0.5f;
            else if (plus) g.obstacleSteer = -Z;
            else if (minus) g.obstacleSteer = Z;
            else g.obstacleSteer = g.lateralOffset >= 0.0f ? Z : -Z;
            break;
        }
    }
    I += g.obstacleSteer;
    H = std::min(H, g.obstacleSpeed);

    float halfWidth = 1.6f;
    if (g.fromNode >= 0 && g.toNode >= 0) {
        const auto w = edgeWidths.find(edgeKey(uint32_t(g.fromNode), uint32_t(g.toNode)));
        if (w != edgeWidths.end()) halfWidth = w->second * 0.5f;
    }
    const float W = std::max(0.3f, halfWidth - 0.35f);

    // Asked only when a side is chosen or the path's edge is reached.
    const auto onCurve = [&] {
        glm::vec3 point;
        float angle = 0.0f;
        return cornerPoint(g, point, angle);
    };
    const bool surface = !walkSurface->triangles.empty();
    const glm::vec3 base = g.position + glm::vec3(0.0f, 0.06f, 0.0f);
    const glm::vec3 forward(dx, 0.0f, dz);
    auto freeAt = [&](float sideways) {
        for (float a : {-3.0f, 0.0f, 3.0f})
            if (!walkSurface->contains(base + sideAxis * sideways + forward * a, 1.0f)) return false;
        return true;
    };

    g.sideTimer -= dt;
    if (g.sideTimer <= 0.0f) {
        g.sideTimer = 3.0f + 5.0f * random01();
        int plusFree = 0, minusFree = 0;
        if (surface && !onCurve()) {
            for (int m = 1; m <= 10 && freeAt(float(m) + 0.35f); ++m) plusFree = m;
            for (int m = 1; m <= 10 && freeAt(-(float(m) + 0.35f)); ++m) minusFree = m;
        }
        if (float(plusFree + minusFree) > 2.0f * W + 1.0f) {
            const float u2 = random01();
            g.lateralTarget = (1.0f - u2) * -float(minusFree) + u2 * float(plusFree);
        } else {
            g.lateralTarget = std::clamp(g.lateralOffset, -W, W);
        }
    }
    if (std::abs(g.lateralTarget) > W) I += std::clamp(0.25f * (g.lateralTarget - g.lateralOffset), -0.35f, 0.35f);

    float offset = g.lateralOffset + std::clamp(I, -1.0f, 1.0f) * 1.2f * dt;
    if (std::abs(offset) > W) {
        const float Z = offset > 0.0f ? 1.0f : -1.0f;
        if (!(surface && !onCurve() && freeAt(offset + 0.35f * Z))) {
            if (std::abs(g.lateralOffset) > W)
                offset = g.lateralOffset - std::min(2.5f * dt, std::abs(g.lateralOffset) - W) * Z;
            else
                offset = std::clamp(offset, -W, W);
            g.lateralTarget = std::clamp(g.lateralTarget, -W, W);
        }
    }
    if (obstacles) {
        const glm::vec3 p = g.position + offset * sideAxis;
        if (occupancy->isBlocked({p.x, p.z}, 0.3f)) offset = g.lateralOffset;
    }
    g.lateralOffset = offset;
    g.crowdFactor += (H - g.crowdFactor) * std::min(8.0f * dt, 1.0f);

    if (g.crowdFactor < 0.55f) {
        g.jamTimer += dt;
        if (g.jamTimer > 25.0f) {
            g.jamTimer = 0.0f;
            think(g, ThinkCrowded);
            g.happiness = std::max(0.0f, g.happiness - 5.0f);
        }
    } else {
        g.jamTimer = std::max(0.0f, g.jamTimer - dt);
    }
}

// [SECTION] Traffic and crowded spots

void GuestSystem::updateTraffic() {
    edgeTraffic.clear();
    for (const Guest& g : population->guests) {
        if (!g.alive || (g.state != Walking && g.state != Leaving)) continue;
        if (g.fromNode < 0 || g.toNode < 0 || g.fromNode == g.toNode) continue;
        edgeTraffic[edgeKey(uint32_t(g.fromNode), uint32_t(g.toNode))] += 1.0f;
    }
    for (auto& [key, value] : edgeTraffic) {
        const uint32_t a = uint32_t(key >> 32), b = uint32_t(key & 0xFFFFFFFFu);
        const auto w = edgeWidths.find(key);
        const float width = w == edgeWidths.end() ? 4.0f : w->second;
        const float length = a < paths->nodes.size() && b < paths->nodes.size()
                                 ? glm::distance(paths->nodes[a].position, paths->nodes[b].position)
                                 : 0.0f;
        value = value / (std::max(1.0f, width) * std::max(1.0f, length));
    }
}

void GuestSystem::updateCrowdSpots() {
    struct Bin {
        glm::dvec3 sum{0.0};
        uint32_t count = 0;
    };
    std::map<std::pair<int64_t, int64_t>, Bin> cells;
    for (const Guest& g : population->guests) {
        if (!g.alive || (g.state != Walking && g.state != Leaving)) continue;
        Bin& b = cells[{int64_t(std::floor(g.position.x / 6.0f)), int64_t(std::floor(g.position.z / 6.0f))}];
        b.sum += glm::dvec3(g.position);
        ++b.count;
    }
    crowdSpots.clear();
    for (const auto& [key, b] : cells)
        if (b.count >= 30) crowdSpots.push_back({glm::vec3(b.sum / double(b.count)), b.count});
    std::stable_sort(crowdSpots.begin(), crowdSpots.end(),
                     [](const CrowdSpot& a, const CrowdSpot& b) { return a.count > b.count; });
    if (crowdSpots.size() > 3) crowdSpots.resize(3);
}

} // namespace zlvr::guests
