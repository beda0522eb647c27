// Shortest walks over the path network: A* with the straight 3D distance to
// the goal as estimate, which never overestimates, so the first time the goal
// is popped its path is a shortest one.
//
// The open set is ordered by estimate and then by node index, and neighbours
// are relaxed in segment order, so among equal shortest paths the same one is
// found on every call (the guest system orders its own searches the same way).
// There is no closed set: an outdated heap entry is simply expanded again and
// finds nothing better.

#include "paths/PathNetwork.h"

#include <algorithm>
#include <limits>
#include <queue>
#include <utility>

#include <glm/geometric.hpp>

namespace zlvr::paths {

std::vector<uint32_t> PathNetwork::shortestPath(uint32_t start, uint32_t goal) const {
    if (!findNode(start) || !findNode(goal)) return {};
    const size_t n = nodes.size();

    std::vector<std::vector<uint32_t>> adjacency(n);
    for (const PathSegment& s : segments) {
        if (!s.alive || s.nodeA >= n || s.nodeB >= n) continue;
        adjacency[s.nodeA].push_back(s.nodeB);
        adjacency[s.nodeB].push_back(s.nodeA);
    }
    std::vector<float> g(n, std::numeric_limits<float>::max());
    std::vector<int32_t> cameFrom(n, -1);
    const auto distance = [&](uint32_t a, uint32_t b) { return glm::distance(nodes[a].position, nodes[b].position); };

    using Entry = std::pair<float, uint32_t>; // estimate, node: smallest first, then smallest index
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    g[start] = 0.0f;
    open.push({distance(start, goal), start});
    while (!open.empty()) {
        const uint32_t at = open.top().second;
        open.pop();
        if (at == goal) break;
        for (const uint32_t next : adjacency[at]) {
            const float cost = g[at] + distance(at, next);
            if (cost < g[next]) {
                g[next] = cost;
                cameFrom[next] = int32_t(at);
                open.push({cost + distance(next, goal), next});
            }
        }
    }

    if (start != goal && cameFrom[goal] == -1) return {};
    std::vector<uint32_t> path;
    int32_t walk = int32_t(goal);
    while (walk != -1 && path.size() < n) {
        path.push_back(uint32_t(walk));
        if (uint32_t(walk) == start) break;
        walk = cameFrom[size_t(walk)];
    }
    std::reverse(path.begin(), path.end());
    return path;
}

} // namespace zlvr::paths
