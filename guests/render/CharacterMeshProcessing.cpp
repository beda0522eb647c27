// [SECTION] Names
// [SECTION] Occlusion
// [SECTION] Far variant
// [SECTION] Near variant and skin merging

#include "guests/render/CharacterMeshProcessing.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>

#include <glm/glm.hpp>

namespace zlvr::guests {

// [SECTION] Names

bool containsIgnoreCase(std::string_view text, std::string_view word) {
    // Only `text` is lowered; `word` is compared as given, so it must already be lower case to
    // ever match letters that differ in case.
    std::string lower(text);
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower.find(word) != std::string::npos;
}

// [SECTION] Occlusion

std::vector<float> bakeVertexOcclusion(const render::MeshData& mesh) {
    // Every vertex starts fully open at 1; with no vertex or fewer than three indices nothing is
    // marched and the all-ones list is returned.
    std::vector<float> result(mesh.vertices.size(), 1.0f);
    if (mesh.vertices.empty() || mesh.indices.size() < 3) return result;

    const glm::vec3 lo = mesh.boundsMin();
    const glm::vec3 extent = mesh.boundsMax() - lo;
    // The cell is the longest bounding-box side over 44. A 1.6 m tall mesh gives cells of about
    // 0.036 m and 45 cells along its height; the +1 keeps points on the upper bound inside, since
    // floor(extent / cell) reaches 44 there.
    const float cell = std::max({extent.x, extent.y, extent.z, 0.001f}) / 44.0f;
    const glm::ivec3 size = glm::max(glm::ivec3(1), glm::ivec3(glm::ceil(extent / cell)) + 1);
    // One byte per cell, set to 1 where some triangle sample lands; cells are indexed z-major, (z
    // * size.y + y) * size.x + x.
    std::vector<uint8_t> grid(size_t(size.x) * size.y * size.z, 0);
    auto cellOf = [&](glm::vec3 p, size_t& index) {
        const glm::ivec3 c(glm::floor((p - lo) / cell));
        // A point outside the grid yields false, which the ray march below treats as open space.
        if (c.x < 0 || c.y < 0 || c.z < 0 || c.x >= size.x || c.y >= size.y || c.z >= size.z) return false;
        index = (size_t(c.z) * size.y + c.y) * size.x + c.x;
        return true;
    };

    const size_t vertexCount = mesh.vertices.size();
    // Each triangle is rasterised by sampling a barycentric lattice of n steps per edge, about two
    // samples per cell of its longest edge. A 0.05 m edge with 0.036 m cells gives n = 4 and 15
    // samples. n is capped at 24, and triangles with an index past the vertex list are skipped.
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const uint32_t i0 = mesh.indices[t], i1 = mesh.indices[t + 1], i2 = mesh.indices[t + 2];
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount) continue;
        const glm::vec3 A = mesh.vertices[i0].position, B = mesh.vertices[i1].position, C = mesh.vertices[i2].position;
        const float longest = std::max({glm::length(B - A), glm::length(C - B), glm::length(A - C)});
        const int n = std::clamp(2 * int(std::ceil(longest / cell)), 1, 24);
        for (int i = 0; i <= n; ++i) {
            for (int j = 0; j <= n - i; ++j) {
                size_t index;
                if (cellOf(A + (B - A) * (float(i) / n) + (C - A) * (float(j) / n), index)) grid[index] = 1;
            }
        }
    }

    for (size_t v = 0; v < vertexCount; ++v) {
        const glm::vec3 P = mesh.vertices[v].position;
        glm::vec3 N = mesh.vertices[v].normal;
        // A zero-length normal falls back to +y so the basis below is still defined.
        N = glm::length(N) > 0.000001f ? glm::normalize(N) : glm::vec3(0.0f, 1.0f, 0.0f);
        // The helper axis is switched to x when the normal is nearly vertical, so the cross
        // product never vanishes; t1, t2 and N then form an orthonormal frame.
        const glm::vec3 ref = std::abs(N.y) >= 0.95f ? glm::vec3(1.0f, 0.0f, 0.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
        const glm::vec3 t1 = glm::normalize(glm::cross(ref, N));
        const glm::vec3 t2 = glm::cross(N, t1);
        float sum = 0.0f;
        for (int k = 0; k < 14; ++k) {
            // Fourteen directions on a golden-angle spiral (2.39996 rad per step): a disk point of
            // radius r is lifted by h = sqrt(1 - r²) onto the unit hemisphere around N.
            const float r = std::sqrt((k + 0.5f) / 14.0f);
            const float h = std::sqrt(std::max(0.0f, 1.0f - (k + 0.5f) / 14.0f));
            const float angle = 2.39996f * float(k);
            const glm::vec3 dir = glm::normalize(t1 * (r * std::cos(angle)) + t2 * (r * std::sin(angle)) + N * h);
            // Rays start 0.8 cells out along the normal, away from the cell the vertex's own
            // surface marked.
            const glm::vec3 start = P + N * (0.8f * cell);
            // Up to seven steps of 1.15 cells. Leaving the grid ends the ray as open. The first
            // filled cell adds 1 - (s - 1) / 7, so a hit at step 1 counts 1 and one at step 7
            // counts 1/7.
            for (int s = 1; s <= 7; ++s) {
                size_t index;
                if (!cellOf(start + dir * (1.15f * cell * float(s)), index)) break;
                if (grid[index]) {
                    sum += 1.0f - float(s - 1) / 7.0f;
                    break;
                }
            }
        }
        // The mean hit value darkens by at most 0.85, then clamps to 0.35..1. Half the rays
        // hitting at step 1 give 1 - 0.5 × 0.85 = 0.575. All fourteen hitting at step 1 give 0.15,
        // raised to 0.35.
        result[v] = std::clamp(1.0f - (sum / 14.0f) * 0.85f, 0.35f, 1.0f);
    }
    return result;
}

// [SECTION] Far variant

render::MeshData buildFarCharacterMesh(const render::MeshData& mesh, std::span<const CharacterSkinVertex> skin,
                                       float cell) {
    render::MeshData out;
    // The vertex list is copied whole, so vertex indices and the full skin records still match;
    // only indices and representative normals change.
    out.vertices = mesh.vertices;
    const size_t n = mesh.vertices.size();
    using Key = std::array<int64_t, 6>;
    std::map<Key, uint32_t> firstOfKey;
    std::vector<uint32_t> rep(n);
    std::vector<glm::vec3> normalSum(n, glm::vec3(0.0f));
    const float c = std::max(cell, 1e-6f);
    for (size_t v = 0; v < n; ++v) {
        // Vertices past the end of `skin` cluster as white with tint 0.
        const glm::vec4 ct = v < skin.size() ? skin[v].colourTint : glm::vec4(1.0f, 1.0f, 1.0f, 0.0f);
        const glm::vec3 p = mesh.vertices[v].position;
        // Green and blue share one coarse entry and red another, truncated. For example, g = 0.5
        // and b = 0.25 give 4 + 16 = 20, and r = 0.9 gives 7. The tint and the integer cell
        // coordinates follow.
        const Key key{int64_t(8.0f * ct.g + 64.0f * ct.b), int64_t(8.0f * ct.r), int64_t(ct.a),
                      int64_t(std::floor(p.z / c)), int64_t(std::floor(p.y / c)), int64_t(std::floor(p.x / c))};
        // The first vertex seen with a key represents the whole cluster, so a representative is
        // always the lowest index of its cluster.
        rep[v] = firstOfKey.emplace(key, uint32_t(v)).first->second;
        // The cluster's normals are summed on the representative and normalised below; a near-zero
        // sum keeps the representative's own normal.
        normalSum[rep[v]] += mesh.vertices[v].normal;
    }
    for (size_t v = 0; v < n; ++v) {
        if (rep[v] == v && glm::length(normalSum[v]) > 0.0001f) out.vertices[v].normal = glm::normalize(normalSum[v]);
    }
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], cc = mesh.indices[t + 2];
        if (a >= n || b >= n || cc >= n) continue;
        const uint32_t ra = rep[a], rb = rep[b], rc = rep[cc];
        // Triangles with two corners in one cluster collapse and are dropped. Non-representative
        // vertices stay in the list but no index refers to them.
        if (ra == rb || rb == rc || ra == rc) continue;
        out.indices.insert(out.indices.end(), {ra, rb, rc});
    }
    return out;
}

// [SECTION] Near variant and skin merging

CharacterSkinVertex mergeSkin(const CharacterSkinVertex& a, const CharacterSkinVertex& b) {
    // Half of each record's weights summed per joint. Scanning the distinct
    // joints in ascending order is the same as scanning a slot per joint,
    // without a cap on the joint number.
    std::array<std::pair<uint32_t, float>, 8> slots{};
    // At most eight distinct joints, four from each record.
    int used = 0;
    for (const CharacterSkinVertex* r : {&a, &b}) {
        for (int k = 0; k < 4; ++k) {
            const float w = r->weights[k] * 0.5f;
            // Joint floats round to the nearest integer; negative or NaN values map to joint 0.
            const float jf = r->joints[k] + 0.5f;
            const uint32_t j = jf > 0.0f ? uint32_t(jf) : 0u;
            int found = -1;
            for (int s = 0; s < used; ++s)
                if (slots[s].first == j) found = s;
            // A joint not seen yet opens a new slot at weight 0 before its half-weight is added.
            if (found < 0) slots[found = used++] = {j, 0.0f};
            slots[found].second += w;
        }
    }
    // Sorting by joint number makes ties deterministic. The selection below replaces only on a
    // strictly greater weight, so among equal weights the lower joint number is kept.
    std::sort(slots.begin(), slots.begin() + used, [](const auto& x, const auto& y) { return x.first < y.first; });

    std::array<uint32_t, 4> keptJoint{};
    std::array<float, 4> keptValue{};
    for (int s = 0; s < used; ++s) {
        const float value = slots[s].second;
        // Zero, negative and NaN sums are never kept.
        if (!(value > 0.0f)) continue;
        // The four strongest survive by replacing the first smallest kept value. If a has joint 2
        // at weight 1 and b has joint 5 at 0.6 and joint 7 at 0.4, the result is 2: 0.5, 5: 0.3,
        // 7: 0.2.
        int smallest = 0;
        for (int k = 1; k < 4; ++k)
            if (keptValue[k] < keptValue[smallest]) smallest = k;
        if (value > keptValue[smallest]) {
            keptValue[smallest] = value;
            keptJoint[smallest] = slots[s].first;
        }
    }
    float sum = keptValue[0] + keptValue[1] + keptValue[2] + keptValue[3];
    // When nothing was kept, the divisor stays 1, leaving all weights 0 on joint 0.
    if (!(sum > 0.000001f)) sum = 1.0f;

    CharacterSkinVertex out;
    for (int k = 0; k < 4; ++k) {
        out.joints[k] = float(keptJoint[k]);
        out.weights[k] = keptValue[k] / sum;
    }
    out.colourTint = a.colourTint;
    // Occlusion, head weight and head pivot are averaged between both records.
    out.shading = (a.shading + b.shading) * 0.5f;
    out.ones = glm::vec4(1.0f);
    return out;
}

NearCharacterMesh buildNearCharacterMesh(const render::MeshData& mesh, std::span<const CharacterSkinVertex> skin,
                                         float smoothing) {
    NearCharacterMesh out;
    const float m = std::clamp(smoothing, 0.0f, 1.0f);
    const size_t n = mesh.vertices.size();
    // Vertices past the end of `skin` get the default record.
    auto skinOf = [&](size_t v) { return v < skin.size() ? skin[v] : CharacterSkinVertex{}; };

    // Weld by position, material colour and tint.
    using Key = std::array<int64_t, 7>;
    std::map<Key, uint32_t> weldOf;
    std::vector<uint32_t> welded(n);
    std::vector<glm::vec3> P;
    std::vector<CharacterSkinVertex> S;
    for (size_t v = 0; v < n; ++v) {
        const CharacterSkinVertex sv = skinOf(v);
        const glm::vec3 p = mesh.vertices[v].position;
        // Vertices split only by normal or uv seams merge when their position matches to 1/4096 m
        // and their colour to 1/255 and their tint is equal. The first vertex's skin is kept for
        // the welded vertex.
        const Key key{std::lround(sv.colourTint.a),        std::lround(255.0f * sv.colourTint.b),
                      std::lround(255.0f * sv.colourTint.g), std::lround(255.0f * sv.colourTint.r),
                      std::llround(4096.0 * p.z),            std::llround(4096.0 * p.y),
                      std::llround(4096.0 * p.x)};
        const auto [it, added] = weldOf.emplace(key, uint32_t(P.size()));
        if (added) {
            P.push_back(p);
            S.push_back(sv);
        }
        welded[v] = it->second;
    }

    std::vector<std::array<uint32_t, 3>> tris;
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        if (mesh.indices[t] >= n || mesh.indices[t + 1] >= n || mesh.indices[t + 2] >= n) continue;
        const uint32_t a = welded[mesh.indices[t]], b = welded[mesh.indices[t + 1]], c = welded[mesh.indices[t + 2]];
        // Triangles referring past the vertex list are skipped, and those degenerate after welding
        // are dropped; with none left both outputs stay empty.
        if (a == b || b == c || a == c) continue;
        tris.push_back({a, b, c});
    }
    if (tris.empty()) return out;

    // Topology: neighbour sets and the opposite corners of every edge.
    const size_t w = P.size();
    std::vector<std::set<uint32_t>> neighbours(w);
    // For each undirected edge, the third corner of every triangle using it. One corner marks a
    // border edge, two an interior one; more than two can occur.
    std::map<std::pair<uint32_t, uint32_t>, std::vector<uint32_t>> opposite;
    for (const auto& t : tris) {
        for (int e = 0; e < 3; ++e) {
            const uint32_t u = t[e], v = t[(e + 1) % 3], o = t[(e + 2) % 3];
            neighbours[u].insert(v);
            neighbours[v].insert(u);
            opposite[{std::min(u, v), std::max(u, v)}].push_back(o);
        }
    }

    // Welded vertices keep indices 0..w-1 and edge points are appended after them, so `out.skin`
    // stays aligned with the output positions.
    std::vector<glm::vec3> outPos(P);
    out.skin = S;
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> edgePoint;
    for (const auto& [edge, corners] : opposite) {
        const auto [u, v] = edge;
        glm::vec3 p = (P[u] + P[v]) * 0.5f;
        // Loop's edge rule: 3/8 of each endpoint plus 1/8 of each of the first two opposite
        // corners. Border edges take the plain midpoint.
        if (corners.size() >= 2) p = 0.375f * (P[u] + P[v]) + 0.125f * (P[corners[0]] + P[corners[1]]);
        edgePoint[edge] = uint32_t(outPos.size());
        outPos.push_back(p);
        // The edge point's skin merges both endpoints, with the colour and tint of u, the lower
        // index.
        out.skin.push_back(mergeSkin(S[u], S[v]));
    }
    for (size_t v = 0; v < w; ++v) {
        const size_t count = neighbours[v].size();
        // Vertices with two or fewer neighbours stay put. For the others, valence 3 uses beta =
        // 3/16 and higher valences use 3/(8n). At valence 6, beta = 1/16 and the vertex keeps
        // 10/16 of itself. With smoothing 0.5 the vertex moves half-way to that point.
        if (count <= 2) continue;
        const float beta = count == 3 ? 3.0f / 16.0f : 3.0f / (8.0f * float(count));
        glm::vec3 sum(0.0f);
        for (uint32_t q : neighbours[v]) sum += P[q];
        const glm::vec3 smoothed = (1.0f - float(count) * beta) * P[v] + beta * sum;
        outPos[v] = m * smoothed + (1.0f - m) * P[v];
    }

    // `at` always finds the edge, because every triangle edge was registered in `opposite` above.
    auto ep = [&](uint32_t u, uint32_t v) { return edgePoint.at({std::min(u, v), std::max(u, v)}); };
    out.mesh.indices.reserve(tris.size() * 12);
    for (const auto& t : tris) {
        const uint32_t a = t[0], b = t[1], c = t[2];
        const uint32_t ab = ep(a, b), bc = ep(b, c), ca = ep(c, a);
        // Each triangle becomes three corner triangles and a centre one, all keeping the original
        // winding.
        out.mesh.indices.insert(out.mesh.indices.end(), {a, ab, ca, ab, b, bc, ca, bc, c, ab, bc, ca});
    }
    // Normals are area-weighted sums of face cross products; a vertex with a zero sum gets +y.
    std::vector<glm::vec3> normals(outPos.size(), glm::vec3(0.0f));
    for (size_t i = 0; i + 2 < out.mesh.indices.size(); i += 3) {
        const uint32_t i0 = out.mesh.indices[i], i1 = out.mesh.indices[i + 1], i2 = out.mesh.indices[i + 2];
        const glm::vec3 nrm = glm::cross(outPos[i1] - outPos[i0], outPos[i2] - outPos[i0]);
        normals[i0] += nrm;
        normals[i1] += nrm;
        normals[i2] += nrm;
    }
    out.mesh.vertices.resize(outPos.size());
    for (size_t v = 0; v < outPos.size(); ++v) {
        render::Vertex& vert = out.mesh.vertices[v];
        vert.position = outPos[v];
        vert.normal = glm::length(normals[v]) > 1e-8f ? glm::normalize(normals[v]) : glm::vec3(0.0f, 1.0f, 0.0f);
        // The near mesh carries no texture coordinates.
        vert.uv = glm::vec2(0.0f);
    }
    return out;
}

} // namespace zlvr::guests
