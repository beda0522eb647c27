// [SECTION] Frames: entrance frame, maze frame, to world
// [SECTION] Layout: rows, stage lines, fences, belts, booths, floor
// [SECTION] Belts and stages
// [SECTION] Polylines

#include "coasters/QueueLayout.h"

#include "terrain/TerrainGrid.h"

#include <algorithm>
#include <cmath>

namespace zlvr::coasters {

namespace {

constexpr float kLane = 1.3f;
constexpr float kHalfLane = 0.65f;

float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

// [SECTION] Frames

// The entrance frame: origin the gate, `f` its facing, `r` across it. Maze
// coordinates (a along the rows, b across them) pass through the maze frame
// (origin O, axes U and V, given in the entrance frame) first.
struct Frames {
    glm::vec3 E{0.0f};
    glm::vec3 f{0.0f, 0.0f, 1.0f};
    glm::vec3 r{-1.0f, 0.0f, 0.0f};
    glm::vec2 O{0.0f}, U{1.0f, 0.0f}, V{0.0f, 1.0f};
    const terrain::TerrainGrid* terrain = nullptr;

    glm::vec3 world(glm::vec2 p) const {
        glm::vec3 w = E + r * p.x + f * p.y;
        w.y = E.y;
        if (terrain && terrain->contains(w.x, w.z)) w.y = terrain->heightAt(w.x, w.z);
        return w;
    }
    glm::vec2 maze(float a, float b) const { return O + a * U + b * V; }
    glm::vec3 mazeWorld(float a, float b) const { return world(maze(a, b)); }
};

} // namespace

// [SECTION] Layout

QueueLayout layoutQueue(glm::vec3 entrance, glm::vec3 direction, const QueueSettings& settings,
                        const terrain::TerrainGrid* terrain) {
    QueueLayout out;
    Frames F;
    F.terrain = terrain;
    F.E = {finiteOr(entrance.x, 0.0f), finiteOr(entrance.y, 0.0f), finiteOr(entrance.z, 0.0f)};
    const glm::vec2 h(direction.x, direction.z);
    const float hl = std::sqrt(h.x * h.x + h.y * h.y);
    if (std::isfinite(hl) && hl > 1e-4f) F.f = glm::vec3(h.x / hl, 0.0f, h.y / hl);
    F.r = glm::vec3(-F.f.z, 0.0f, F.f.x);

    // Rows and their length from the walk the capacity needs (0.75 m a guest).
    const int cabins = std::min<int>(settings.waitingCabins, 4);
    const int capacity = std::clamp<int>(settings.capacity, 10, 200);
    const float Q = 0.75f * float(capacity) + 1.0f;
    const float L0 = std::clamp(std::sqrt(kLane * Q), 3.0f, 22.0f);
    int n = int(std::ceil(Q / (L0 + kLane)));
    if (n % 2 == 1) ++n;
    n = std::clamp(n, 2, 24);
    const float L = std::clamp(Q / float(n) - kLane, 2.5f, 22.0f);
    out.rows = n;
    out.rowSpan = L + kLane;
    const float S = 1.2f + 3.2f * float(cabins);
    const float W = kLane * float(n);

    if (settings.customPlacement) {
        // (cos, sin) of the quarter turns, exact so a turned maze stays square to the gate.
        static constexpr glm::vec2 kTurns[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        F.U = kTurns[settings.quarterTurns & 3];
        F.V = glm::vec2(-F.U.y, F.U.x);
        const glm::vec2 centre(std::clamp(finiteOr(settings.customX, 0.0f), -kMaxQueueOffset, kMaxQueueOffset),
                               std::clamp(finiteOr(settings.customZ, 0.0f), -kMaxQueueOffset, kMaxQueueOffset));
        F.O = centre - F.U * ((L - kLane) / 2.0f) - F.V * (W / 2.0f);
    } else {
        F.U = glm::vec2(settings.side < 0 ? -1.0f : 1.0f, 0.0f);
        F.V = glm::vec2(0.0f, 1.0f);
        F.O = glm::vec2(0.0f, S + 0.6f);
    }

    const glm::vec2 laneEnd(0.0f, S);
    const glm::vec2 M = F.maze(0.0f, -0.6f);
    const bool bent = glm::length(M - laneEnd) > 0.05f;
    out.entrance = F.mazeWorld(-kLane, W + 1.2f);
    out.entranceDirection = glm::normalize(F.r * F.V.x + F.f * F.V.y);

    // Stage lines, head (the gate) first.
    for (int m = 2; m <= n; m += 2) {
        std::vector<glm::vec3> line;
        line.reserve(size_t(2 * m + 5));
        line.push_back(F.world({0.0f, 0.0f}));
        line.push_back(F.world(laneEnd));
        if (bent) line.push_back(F.world(M));
        for (int i = 0; i < m; ++i) {
            const float b = (float(i) + 0.5f) * kLane;
            const float a0 = (i % 2 == 0) ? 0.0f : L, a1 = (i % 2 == 0) ? L : 0.0f;
            line.push_back(F.mazeWorld(a0, b));
            line.push_back(F.mazeWorld(a1, b));
        }
        line.push_back(F.mazeWorld(-kLane, (float(m) - 0.5f) * kLane));
        line.push_back(out.entrance);
        const float length = polylineLength(line);
        out.stageRows.push_back(m);
        out.stageCapacities.push_back(std::min<uint64_t>(200, uint64_t(std::max(0.0f, length - 1.0f) / 0.75f)));
        out.stagePaths.push_back(std::move(line));
    }
    out.fullPath = out.stagePaths.back();
    out.fullLength = polylineLength(out.fullPath);
    out.totalCapacity = out.stageCapacities.back();

    // Fences in maze coordinates; ones without length are left out.
    auto fence = [&](float a0, float b0, float a1, float b1) {
        if (std::abs(a1 - a0) + std::abs(b1 - b0) > 0.05f)
            out.fences.push_back({F.mazeWorld(a0, b0), F.mazeWorld(a1, b1)});
    };
    fence(kHalfLane, 0.0f, L + kHalfLane, 0.0f);  // the access lane enters the first row through the gap
    fence(-1.95f, 0.0f, -kHalfLane, 0.0f);
    for (int j = 1; j < n; ++j) {
        const float b = kLane * float(j);
        if (j % 2 == 1) fence(-kHalfLane, b, L - kHalfLane, b);  // turn at the far end
        else fence(kHalfLane, b, L + kHalfLane, b);              // turn at the near end
    }
    fence(-kHalfLane, W, L + kHalfLane, W);
    fence(L + kHalfLane, 0.0f, L + kHalfLane, W);
    fence(-1.95f, 0.0f, -1.95f, W + 1.2f);

    // The return-lane side of the rows: fixed for even rows, belted for odd
    // ones so that any pair of rows can be opened to the return lane.
    float p = 0.0f;
    for (int e = 1; e < n; e += 2) {
        fence(-kHalfLane, p, -kHalfLane, kLane * float(e));
        out.sideBeltRows.push_back(e);
        out.sideBelts.push_back({F.mazeWorld(-kHalfLane, kLane * float(e)), F.mazeWorld(-kHalfLane, kLane * float(e + 1))});
        out.closingBelts.push_back(
            {F.mazeWorld(-kHalfLane, kLane * float(e + 1)), F.mazeWorld(kHalfLane, kLane * float(e + 1))});
        p = kLane * float(e + 1);
    }
    fence(-kHalfLane, p, -kHalfLane, W);

    // Walls of the access lane, in the entrance frame.
    auto laneWalls = [&](glm::vec2 A, glm::vec2 B) {
        const float len = glm::length(B - A);
        if (len < 0.1f) return;
        const glm::vec2 d = (B - A) / len;
        for (float t : {-kHalfLane, kHalfLane}) {
            const glm::vec2 o = t * glm::vec2(-d.y, d.x);
            out.fences.push_back({F.world(A + o), F.world(B + o)});
        }
    };
    laneWalls({0.0f, 0.6f}, {0.0f, 1.2f});
    laneWalls(laneEnd, M);

    for (int j = 0; j < cabins; ++j)
        out.booths.push_back({F.world({0.0f, 1.2f + (float(j) + 0.5f) * 3.2f}), F.f});

    // Floor: the maze, the return lane's end beyond it and the access strips.
    auto mazeQuad = [&](float a0, float a1, float b0, float b1) {
        for (glm::vec3 c : {F.mazeWorld(a0, b0), F.mazeWorld(a1, b0), F.mazeWorld(a1, b1), F.mazeWorld(a0, b1)})
            out.floorQuads.push_back(c);
    };
    mazeQuad(-2.15f, L + 0.85f, -0.2f, W + 0.2f);
    mazeQuad(-2.15f, -0.45f, W + 0.2f, W + 1.4f);
    auto strip = [&](glm::vec2 A, glm::vec2 B) {
        const float len = glm::length(B - A);
        if (len < 0.05f) return;
        const glm::vec2 d = (B - A) / len;
        const glm::vec2 o = 0.8f * glm::vec2(-d.y, d.x);
        for (glm::vec2 c : {A - o, A + o, B + o, B - o}) out.floorQuads.push_back(F.world(c));
    };
    strip({0.0f, 0.3f}, laneEnd);
    strip(laneEnd, M);
    out.outline.assign(out.floorQuads.begin(), out.floorQuads.begin() + 4);

    if (settings.awning)
        out.awning = {F.mazeWorld(-2.25f, -0.3f), F.mazeWorld(L + 0.95f, -0.3f), F.mazeWorld(L + 0.95f, W + 0.3f),
                      F.mazeWorld(-2.25f, W + 0.3f)};
    return out;
}

// [SECTION] Belts and stages

std::vector<QueueSegment> visibleBeltSegments(const QueueLayout& layout, uint64_t stage) {
    std::vector<QueueSegment> out;
    if (layout.stageRows.empty() || layout.sideBeltRows.empty()) return out;
    const int32_t m = layout.stageRows[std::min<uint64_t>(stage, layout.stageRows.size() - 1)];
    for (size_t i = 0; i < layout.sideBeltRows.size(); ++i) {
        if (layout.sideBeltRows[i] + 1 == m) {
            // The far fence closes the full maze; a shorter stage is belted
            // across the turn into its first closed row.
            if (m < layout.rows && i < layout.closingBelts.size()) out.push_back(layout.closingBelts[i]);
        } else if (i < layout.sideBelts.size()) {
            out.push_back(layout.sideBelts[i]);
        }
    }
    return out;
}

uint64_t openQueueStage(const std::vector<uint64_t>& c, uint64_t currentStage, uint64_t waiting) {
    if (c.empty()) return 0;
    uint64_t i = std::min<uint64_t>(currentStage, c.size() - 1);
    const float w = float(waiting);
    while (i + 1 < c.size() && w + 2.0f > 0.85f * float(c[i])) ++i;
    while (i > 0 && w < 0.55f * float(c[i - 1])) --i;
    return i;
}

// [SECTION] Polylines

float polylineLength(const std::vector<glm::vec3>& points) {
    float sum = 0.0f;
    for (size_t k = 1; k < points.size(); ++k) sum += glm::distance(points[k - 1], points[k]);
    return sum;
}

glm::vec3 pointAlongPolyline(const std::vector<glm::vec3>& points, float distance, glm::vec3* direction) {
    if (points.empty()) return glm::vec3(0.0f);
    // A NaN distance counts as 0: max() keeps its first argument then.
    float a = std::max(0.0f, distance);
    int64_t last = -1;
    for (size_t k = 0; k + 1 < points.size(); ++k) {
        const glm::vec3 from = points[k], to = points[k + 1];
        const float h = glm::distance(from, to);
        if (!(h >= 1e-4f)) continue;
        last = int64_t(k);
        if (h >= a) {
            if (direction) *direction = (from - to) / h;
            return from + (to - from) * (std::min(a, h) / h);
        }
        a -= h;
    }
    if (last < 0) return points.front();
    const glm::vec3 from = points[size_t(last)], to = points[size_t(last) + 1];
    if (direction) *direction = (from - to) / glm::distance(from, to);
    return to;
}

} // namespace zlvr::coasters
