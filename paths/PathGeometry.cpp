#include "paths/PathGeometry.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace zlvr::paths {

namespace {

// Field by field, floats bit for bit (a NaN position equals itself, -0 does not
// equal +0): the same bits always give the same meshes.
bool sameNodes(const std::vector<PathNode>& a, const std::vector<PathNode>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i].position, &b[i].position, sizeof(glm::vec3)) != 0 || a[i].alive != b[i].alive ||
            a[i].reserved != b[i].reserved)
            return false;
    return true;
}

bool sameSegments(const std::vector<PathSegment>& a, const std::vector<PathSegment>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].nodeA != b[i].nodeA || a[i].nodeB != b[i].nodeB ||
            std::memcmp(&a[i].width, &b[i].width, sizeof(float)) != 0 || a[i].style != b[i].style ||
            a[i].alive != b[i].alive)
            return false;
    return true;
}

struct Kept {
    std::mutex lock;
    std::vector<PathNode> nodes;
    std::vector<PathSegment> segments;
    PathGeometry geometry;
};

Kept& kept() {
    static Kept k;
    return k;
}

} // namespace

PathGeometry buildPathGeometry(const PathNetwork& network) {
    auto surface = std::make_shared<WalkSurface>();
    // Not const itself: sharedPathGeometry may rebuild it in place later.
    auto meshes = std::make_shared<PathMeshes>(buildPathMeshes(network, *surface));
    return {std::move(meshes), std::move(surface)};
}

PathGeometry sharedPathGeometry(const PathNetwork& network) {
    Kept& k = kept();
    const std::lock_guard<std::mutex> guard(k.lock);
    if (k.geometry.meshes && sameNodes(k.nodes, network.nodes) && sameSegments(k.segments, network.segments))
        return k.geometry;
    // The kept meshes are rebuilt in place when nobody holds them any more
    // (the drawing uploads them and the stamping is done with them by now).
    if (k.geometry.meshes && k.geometry.meshes.use_count() == 1) {
        auto meshes = std::const_pointer_cast<PathMeshes>(std::move(k.geometry.meshes));
        auto surface = std::make_shared<WalkSurface>();
        k.geometry = {};
        rebuildPathMeshes(network, *meshes, *surface);
        k.geometry = {std::move(meshes), std::move(surface)};
    } else {
        k.geometry = buildPathGeometry(network);
    }
    k.nodes = network.nodes;
    k.segments = network.segments;
    return k.geometry;
}

} // namespace zlvr::paths
