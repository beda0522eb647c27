/*
 * Gtest assertions on meshes that name the first failing edge or triangle. One welds positions,
 * counts directed edges and sums signed volume; the other checks each triangle's winding against a
 * centre and its corner normals.
 */
#include "MeshChecks.h"

#include <cmath>
#include <map>
#include <tuple>
#include <vector>

namespace zlvr::test {

namespace {

using Key = std::tuple<long long, long long, long long>;

// Rounds to a 1e-4 grid: 0.12344 becomes 1234 and 0.12346 becomes 1235, so nearby positions
// straddling a rounding boundary stay apart.
Key weldKey(glm::vec3 p) {
    return {std::llround(p.x * 1e4), std::llround(p.y * 1e4), std::llround(p.z * 1e4)};
}

} // namespace

::testing::AssertionResult isClosedAndOutward(const render::MeshData& mesh) {
    if (mesh.indices.size() % 3 != 0) return ::testing::AssertionFailure() << "index count not a multiple of 3";
    std::map<Key, int> ids;
    std::vector<int> welded(mesh.vertices.size());
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        // ids.size() is read before the insert, so a new position gets the next id in first-seen
        // order and a repeated one keeps its old id.
        auto [it, added] = ids.emplace(weldKey(mesh.vertices[i].position), static_cast<int>(ids.size()));
        welded[i] = it->second;
    }
    std::map<std::pair<int, int>, int> edges;
    double volume = 0.0;
    for (size_t t = 0; t < mesh.indices.size(); t += 3) {
        const int a = welded[mesh.indices[t]], b = welded[mesh.indices[t + 1]], c = welded[mesh.indices[t + 2]];
        if (a == b || b == c || a == c) continue; // collapsed (sphere poles)
        // Edges are directed, so in a consistent closed mesh a shared edge appears once as a->b
        // and once as b->a.
        ++edges[{a, b}];
        ++edges[{b, c}];
        ++edges[{c, a}];
        const glm::dvec3 p0 = mesh.vertices[mesh.indices[t]].position;
        const glm::dvec3 p1 = mesh.vertices[mesh.indices[t + 1]].position;
        const glm::dvec3 p2 = mesh.vertices[mesh.indices[t + 2]].position;
        // Signed tetrahedron volume against the origin, in double, from the unwelded positions;
        // over a closed outward mesh the sum is the enclosed volume, for example +1 for a unit
        // cube.
        volume += glm::dot(p0, glm::cross(p1, p2)) / 6.0;
    }
    for (const auto& [edge, count] : edges) {
        auto back = edges.find({edge.second, edge.first});
        if (count != 1 || back == edges.end() || back->second != 1)
            return ::testing::AssertionFailure()
                   << "edge " << edge.first << "->" << edge.second << " used " << count
                   << " times, reverse " << (back == edges.end() ? 0 : back->second) << " times";
    }
    // Written as a negation so a NaN volume fails too.
    if (!(volume > 0.0)) return ::testing::AssertionFailure() << "signed volume " << volume;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult facesPointAwayFrom(const render::MeshData& mesh, glm::vec3 centre) {
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const render::Vertex& v0 = mesh.vertices[mesh.indices[t]];
        const render::Vertex& v1 = mesh.vertices[mesh.indices[t + 1]];
        const render::Vertex& v2 = mesh.vertices[mesh.indices[t + 2]];
        const glm::vec3 n = glm::cross(v1.position - v0.position, v2.position - v0.position);
        const bool collapsed = glm::distance(v0.position, v1.position) < 1e-5f ||
                               glm::distance(v1.position, v2.position) < 1e-5f ||
                               glm::distance(v0.position, v2.position) < 1e-5f;
        if (collapsed || glm::length(n) < 1e-9f) continue;
        const glm::vec3 mid = (v0.position + v1.position + v2.position) / 3.0f;
        // A triangle whose plane contains the centre gives zero here and fails as well.
        if (glm::dot(n, mid - centre) <= 0.0f)
            return ::testing::AssertionFailure() << "triangle " << t / 3 << " faces inwards";
        for (const render::Vertex* v : {&v0, &v1, &v2})
            if (glm::dot(n, v->normal) <= 0.0f)
                return ::testing::AssertionFailure() << "triangle " << t / 3 << " winds against its normals";
    }
    return ::testing::AssertionSuccess();
}

} // namespace zlvr::test
