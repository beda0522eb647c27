/*
 * Implements the edits, queries and crossing test of the path network over two vectors that only
 * grow: an edit either appends a record or clears its alive flag, and then bumps revision. Queries
 * are linear scans that skip dead records and, where they read positions, segments whose ends lie
 * past the node list. findCrossings gathers a planned stretch's meetings with the network in two
 * passes, segments first and then nearby nodes. It then sorts them by position along the stretch
 * and drops near duplicates.
 */
#include "paths/PathNetwork.h"

// [SECTION] Edits
// [SECTION] Queries
// [SECTION] Crossings of a planned stretch

#include <algorithm>
#include <cmath>

namespace zlvr::paths {

const char* pathStyleName(uint8_t style) {
    switch (style) {
    case PathStone: return "Piedra";
    case PathAsphalt: return "Asfalto";
    default: return "Madera";
    }
}

float horizontalDistance(glm::vec3 a, glm::vec3 b) {
    const float dx = b.x - a.x, dz = b.z - a.z;
    return std::sqrt(dx * dx + dz * dz);
}

float slopeBetween(glm::vec3 a, glm::vec3 b) {
    const float d = horizontalDistance(a, b);
    // Guards the division, so nodes stacked within 0.1 mm in plan give 0 rather than infinity or
    // NaN. Example: (0,0,0) to (3,1,4) gives 1 / 5 = 0.2.
    if (d <= 1e-4f) return 0.0f;
    return std::abs(b.y - a.y) / d;
}

// [SECTION] Edits

uint32_t PathNetwork::addNode(glm::vec3 position) {
    PathNode node;
    node.position = position;
    nodes.push_back(node);
    ++revision;
    return uint32_t(nodes.size() - 1);
}

uint32_t PathNetwork::addSegment(uint32_t nodeA, uint32_t nodeB, float width, uint8_t style) {
    if (nodeA == nodeB || !findNode(nodeA) || !findNode(nodeB)) return kNoIndex;
    for (const PathSegment& s : segments) {
        if (!s.alive) continue;
        if ((s.nodeA == nodeA && s.nodeB == nodeB) || (s.nodeA == nodeB && s.nodeB == nodeA)) return kNoIndex;
    }
    PathSegment segment;
    segment.nodeA = nodeA;
    segment.nodeB = nodeB;
    segment.width = width;
    segment.style = style;
    segments.push_back(segment);
    ++revision;
    return uint32_t(segments.size() - 1);
}

uint32_t PathNetwork::splitSegment(uint32_t segment, glm::vec3 position) {
    if (segment >= segments.size() || !segments[segment].alive) return kNoIndex;
    // Copied by value because the addSegment calls below push onto segments, which may reallocate
    // and would leave a reference dangling.
    const PathSegment old = segments[segment];
    const uint32_t middle = addNode(position);
    segments[segment].alive = 0;
    addSegment(old.nodeA, middle, old.width, old.style);
    addSegment(middle, old.nodeB, old.width, old.style);
    ++revision;
    return middle;
}

void PathNetwork::removeSegment(uint32_t segment) {
    if (segment >= segments.size() || !segments[segment].alive) return;
    // Cleared before the end check below, so segmentsAtNode no longer counts this segment and an
    // end with no other segment is killed too.
    segments[segment].alive = 0;
    for (const uint32_t end : {segments[segment].nodeA, segments[segment].nodeB})
        if (end < nodes.size() && segmentsAtNode(end).empty()) nodes[end].alive = 0;
    ++revision;
}

void PathNetwork::restoreFrom(const PathNetwork& copy) {
    // Computed before the vectors are replaced and set one past both values, so the result differs
    // from the live and the copy's revision and any consumer holding either rebuilds.
    const uint64_t newRevision = std::max(revision, copy.revision) + 1;
    nodes = copy.nodes;
    segments = copy.segments;
    revision = newRevision;
}

// [SECTION] Queries

std::vector<uint32_t> PathNetwork::segmentsAtNode(uint32_t node) const {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < segments.size(); ++i) {
        const PathSegment& s = segments[i];
        if (s.alive && (s.nodeA == node || s.nodeB == node)) out.push_back(i);
    }
    return out;
}

uint32_t PathNetwork::otherEnd(uint32_t segment, uint32_t node) const {
    if (segment >= segments.size() || !segments[segment].alive) return kNoIndex;
    const PathSegment& s = segments[segment];
    return node == s.nodeA ? s.nodeB : s.nodeA;
}

uint64_t PathNetwork::liveNodeCount() const {
    return uint64_t(std::count_if(nodes.begin(), nodes.end(), [](const PathNode& n) { return n.alive != 0; }));
}

uint64_t PathNetwork::liveSegmentCount() const {
    return uint64_t(
        std::count_if(segments.begin(), segments.end(), [](const PathSegment& s) { return s.alive != 0; }));
}

const PathNode* PathNetwork::findNode(uint32_t node) const {
    return node < nodes.size() && nodes[node].alive ? &nodes[node] : nullptr;
}

PathNode* PathNetwork::findNode(uint32_t node) {
    return node < nodes.size() && nodes[node].alive ? &nodes[node] : nullptr;
}

std::optional<SegmentHit> PathNetwork::nearestSegment(glm::vec3 point, float margin) const {
    std::optional<SegmentHit> best;
    for (uint32_t i = 0; i < segments.size(); ++i) {
        const PathSegment& s = segments[i];
        // Ends past the node list only come from networks built by hand; the
        // park file rejects them.
        if (!s.alive || s.nodeA >= nodes.size() || s.nodeB >= nodes.size()) continue;
        const glm::vec3 a = nodes[s.nodeA].position;
        const glm::vec3 b = nodes[s.nodeB].position;
        const float ex = b.x - a.x, ez = b.z - a.z;
        // l2 is the squared plan length; a segment shorter than about 1 mm in plan keeps t = 0 and
        // is measured from nodeA.
        const float l2 = ex * ex + ez * ez;
        float t = 0.0f;
        // Projects the point onto the segment line and clamps to the ends. Example: a=(0,0,0),
        // b=(10,2,0) and a point at x=4, z=3 give t=0.4, closest (4, 0.8, 0) and d=3; with width 4
        // and margin 1 the limit is 3, so it is a hit.
        if (l2 > 1e-6f) t = std::clamp(((point.x - a.x) * ex + (point.z - a.z) * ez) / l2, 0.0f, 1.0f);
        const float cx = a.x + t * ex, cz = a.z + t * ez;
        const float d = std::sqrt((point.x - cx) * (point.x - cx) + (point.z - cz) * (point.z - cz));
        if (d > s.width * 0.5f + margin) continue;
        if (best && !(d < best->distance)) continue;
        best = SegmentHit{i, t, {cx, a.y + t * (b.y - a.y), cz}, d};
    }
    return best;
}

uint32_t PathNetwork::nearestNode(glm::vec3 point, float radius) const {
    uint32_t best = kNoIndex;
    float limit = radius;
    for (uint32_t i = 0; i < nodes.size(); ++i) {
        if (!nodes[i].alive) continue;
        const float d = horizontalDistance(point, nodes[i].position);
        if (d <= limit) {
            best = i;
            limit = d;
        }
    }
    return best;
}

// [SECTION] Crossings of a planned stretch

std::vector<PathCrossing> PathNetwork::findCrossings(glm::vec3 from, glm::vec3 to, float width, uint32_t skipNodeA,
                                                     uint32_t skipNodeB, uint32_t skipSegment,
                                                     float maxHeightGap) const {
    std::vector<PathCrossing> found;
    const float dx = to.x - from.x, dz = to.z - from.z;
    const float len = std::sqrt(dx * dx + dz * dz);
    if (len < 0.001f) return found;
    // 0.8 m as a fraction of the stretch: for len 8, tMin=0.1 and tMax=0.9; below 1.6 m tMin
    // reaches 0.5, the window is empty and nothing is found.
    const float tMin = 0.8f / len;
    const float tMax = 1.0f - tMin;
    const auto heightOnStretch = [&](float t) { return from.y * (1.0f - t) + to.y * t; };

    for (uint32_t i = 0; i < segments.size(); ++i) {
        const PathSegment& s = segments[i];
        if (!s.alive || i == skipSegment) continue;
        if (s.nodeA == skipNodeA || s.nodeB == skipNodeA || s.nodeA == skipNodeB || s.nodeB == skipNodeB) continue;
        if (s.nodeA >= nodes.size() || s.nodeB >= nodes.size()) continue;
        const glm::vec3 p = nodes[s.nodeA].position;
        const glm::vec3 q = nodes[s.nodeB].position;
        const float ex = q.x - p.x, ez = q.z - p.z;
        // det is the 2D cross product of the two directions; near zero means parallel or collinear
        // in plan, where there is no single crossing point.
        const float det = ez * dx - ex * dz;
        if (std::abs(det) < 1e-6f) continue;
        // u (along the stretch) and sp (along the segment) solve from + u·d = p + sp·e in x-z by
        // Cramer's rule.
        const float u = (ez * (p.x - from.x) - ex * (p.z - from.z)) / det;
        if (!(u > tMin && u < tMax)) continue;
        const float sp = (dz * (p.x - from.x) - dx * (p.z - from.z)) / det;
        if (sp < 0.0f || sp > 1.0f) continue;
        const glm::vec3 at = p + sp * (q - p);
        // Compares the segment's height at the crossing with the stretch's height at the same
        // place, interpolated between from.y and to.y.
        if (std::abs(at.y - heightOnStretch(u)) > maxHeightGap) continue;
        const float segLen = std::sqrt(ex * ex + ez * ez);
        PathCrossing c;
        c.t = u;
        // segLen·sp and segLen·(1−sp) are plan metres to nodeA and nodeB. Example: segLen 10 and
        // sp 0.05 give 0.5 m, so the crossing becomes nodeA at its exact position.
        if (segLen * sp < 1.0f) {
            c.node = int32_t(s.nodeA);
            c.point = p;
        } else if (segLen * (1.0f - sp) < 1.0f) {
            c.node = int32_t(s.nodeB);
            c.point = q;
        } else {
            c.segment = int32_t(i);
            c.point = at;
        }
        found.push_back(c);
    }

    const float len2 = len * len;
    for (uint32_t i = 0; i < nodes.size(); ++i) {
        if (!nodes[i].alive || i == skipNodeA || i == skipNodeB) continue;
        const glm::vec3 n = nodes[i].position;
        // c is the node's projection onto the stretch as a fraction of its length; d is its plan
        // distance from the stretch's centre line.
        const float c = ((n.x - from.x) * dx + (n.z - from.z) * dz) / len2;
        if (!(c > tMin && c < tMax)) continue;
        const float px = from.x + c * dx, pz = from.z + c * dz;
        const float d = std::sqrt((n.x - px) * (n.x - px) + (n.z - pz) * (n.z - pz));
        if (d > width * 0.5f || std::abs(n.y - heightOnStretch(c)) > maxHeightGap) continue;
        PathCrossing crossing;
        crossing.t = c;
        crossing.point = n;
        crossing.node = int32_t(i);
        found.push_back(crossing);
    }

    // stable_sort keeps segment-pass entries ahead of node-pass entries at equal t. A segment end
    // snapped to a node in the first pass and the same node found again here collapse to one entry
    // through the node test.
    std::stable_sort(found.begin(), found.end(), [](const PathCrossing& a, const PathCrossing& b) { return a.t < b.t; });
    std::vector<PathCrossing> kept;
    for (const PathCrossing& c : found) {
        const bool clash = std::any_of(kept.begin(), kept.end(), [&](const PathCrossing& k) {
            // |Δt|·len converts to metres: with len 20, t 0.30 and 0.32 are 0.4 m apart, so the
            // later entry is dropped.
            return (c.node != -1 && c.node == k.node) || std::abs(c.t - k.t) * len < 0.5f;
        });
        if (!clash) kept.push_back(c);
    }
    return kept;
}

} // namespace zlvr::paths
