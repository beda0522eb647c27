#include "paths/PathNetwork.h"

#include <algorithm>
#include <cmath>

namespace zlvr::paths {

uint64_t PathNetwork::liveSegmentCount() const {
    return static_cast<uint64_t>(
        std::count_if(segments.begin(), segments.end(), [](const PathSegment& s) { return s.alive != 0; }));
}

int32_t PathNetwork::nearestNode(glm::vec3 point, float radius) const {
    int32_t best = -1;
    float limit = radius;
    for (uint32_t i = 0; i < nodes.size(); ++i) {
        const PathNode& n = nodes[i];
        if (!(n.flags & 1)) continue;
        const float d = std::sqrt((n.x - point.x) * (n.x - point.x) + (n.z - point.z) * (n.z - point.z));
        if (d <= limit) {
            best = int32_t(i);
            limit = d;
        }
    }
    return best;
}

std::optional<SegmentHit> PathNetwork::nearestSegment(glm::vec3 point, float margin) const {
    std::optional<SegmentHit> best;
    for (uint32_t i = 0; i < segments.size(); ++i) {
        const PathSegment& s = segments[i];
        if (!s.alive || s.a >= nodes.size() || s.b >= nodes.size()) continue;
        const PathNode& a = nodes[s.a];
        const PathNode& b = nodes[s.b];
        const float ex = b.x - a.x, ez = b.z - a.z;
        const float l2 = ex * ex + ez * ez;
        float t = 0.0f;
        if (l2 > 1e-6f) t = std::clamp(((point.x - a.x) * ex + (point.z - a.z) * ez) / l2, 0.0f, 1.0f);
        const float cx = a.x + t * ex, cz = a.z + t * ez;
        const float d = std::sqrt((point.x - cx) * (point.x - cx) + (point.z - cz) * (point.z - cz));
        if (d > s.width * 0.5f + margin) continue;
        if (best && !(d < best->distance)) continue;
        best = SegmentHit{i, t, {cx, a.y + t * (b.y - a.y), cz}, d};
    }
    return best;
}

void PathNetwork::writeSection(std::vector<uint8_t>&) const {}

PathNetwork readPathSection(ByteReader&) { return PathNetwork{}; }

} // namespace zlvr::paths
