#include "paths/PathCurbs.h"

#include "engine/render/MeshPrimitives.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zlvr::paths {

namespace {

constexpr float kMaxCurbSamples = 1 << 20;
// A stone is a bevelled box (see render::addBox).
constexpr size_t kStoneVertices = 96;
constexpr size_t kStoneIndices = 132;

} // namespace

void addCurbBox(render::MeshData& mesh, glm::vec3 p1, glm::vec3 p2, glm::vec3 inward) {
    const glm::vec3 d = p2 - p1;
    const float len = glm::length(d);
    if (len < 0.05f) return;
    const glm::vec3 dir = d / len;
    const glm::vec3 n(inward.x, 0.0f, inward.z);
    glm::vec3 up = glm::cross(n, dir);
    const float upLength = glm::length(up);
    // Only an edge rising straight up (no run does) leaves no way to stand
    // the stone; a NaN box would poison the whole curb mesh.
    if (!(upLength > 1e-6f)) return;
    up /= upLength;
    if (up.y < 0.0f) up = -up;
    const glm::vec3 across = glm::normalize(glm::cross(dir, up));
    const glm::vec3 centre((p1.x + p2.x) * 0.5f + 0.09f * n.x, (p1.y + p2.y) * 0.5f + 0.13f,
                           (p1.z + p2.z) * 0.5f + 0.09f * n.z);
    render::addBox(mesh, centre, dir, up, across, glm::vec3(len * 0.5f + 0.02f, 0.07f, 0.09f), 0.5f, 0.02f);
}

void addCurbs(render::MeshData& mesh, std::span<const BorderRun> runs, const WalkSurface& surface) {
    // The stones are found first and the mesh grown once for all of them: a
    // big park has tens of thousands, and growing the vertex array stone by
    // stone copied it over and over.
    struct Stone {
        glm::vec3 p1, p2, inward;
    };
    std::vector<Stone> stones;
    for (const BorderRun& run : runs) {
        const glm::vec3 a = run.start, b = run.end, n = run.inward;
        const float planLength = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.z - a.z) * (b.z - a.z));
        // A run longer than any park (a far-off node from a damaged file)
        // keeps a bounded sample count instead of overflowing it.
        const float samples = std::ceil(2.0f * planLength);
        int32_t count = samples >= 2.0f ? int32_t(std::min(samples, kMaxCurbSamples)) : 1;
        const auto at = [&](float t) { return a + (b - a) * t; };
        int32_t start = -1;
        for (int32_t m = 0; m <= count; ++m) {
            if (m < count) {
                glm::vec3 sample = at((float(m) + 0.5f) / float(count));
                sample.x -= 0.2f * n.x;
                sample.z -= 0.2f * n.z;
                if (!surface.contains(sample, 0.8f)) {
                    if (start < 0) start = m;
                    continue;
                }
            }
            if (start >= 0) {
                stones.push_back({at(float(start) / float(count)), at(float(m) / float(count)), n});
                start = -1;
            }
        }
    }
    mesh.vertices.reserve(mesh.vertices.size() + stones.size() * kStoneVertices);
    mesh.indices.reserve(mesh.indices.size() + stones.size() * kStoneIndices);
    for (const Stone& stone : stones) addCurbBox(mesh, stone.p1, stone.p2, stone.inward);
}

} // namespace zlvr::paths
