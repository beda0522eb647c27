/*
 * Builds smooth rounded solids by appending indexed vertices to a MeshData. roundedRectProfile
 * produces a 2D outline whose point order never depends on its size. addRoundedBox lifts eight
 * such outlines to rings at different heights, and addLoft skins consecutive rings with a quad
 * strip whose normals come from ringGridNormal. addPolygonCap then closes the bottom and top rings
 * with fans. addLoft and addSmoothQuad offset their indices by the vertex count at entry, so
 * whatever the mesh already holds keeps its indices.
 */
#include "engine/render/ShapedMeshes.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/render/MeshPrimitives.h"

// Index
// [SECTION] Profiles
// [SECTION] Lofts and caps
// [SECTION] Rounded box

namespace zlvr::render {

// [SECTION] Profiles

std::vector<glm::vec2> roundedRectProfile(float halfWidth, float halfDepth, float cornerRadius,
                                          int32_t stepsPerCorner) {
    std::vector<glm::vec2> points;
    if (stepsPerCorner < 0) return points;
    const float a = halfWidth;
    const float b = halfDepth;
    // The lower bound is applied first and the upper bound second, so a rectangle thinner than
    // 0.005 still gets a valid radius: with a = 0.003 the radius becomes 0.003, not 0.005.
    const float r = std::min(std::max(cornerRadius, 0.005f), std::min(a, b));
    // Centre i sits in quadrant i, which matches the angle range of corner i. The straight sides
    // are what lies between the last point of one corner and the first point of the next.
    const glm::vec2 centres[4] = {{a - r, b - r}, {-(a - r), b - r}, {-(a - r), -(b - r)}, {a - r, -(b - r)}};
    const int32_t k = stepsPerCorner;
    const float pi = glm::pi<float>();
    points.reserve(4 * (static_cast<size_t>(k) + 1));
    for (int i = 0; i < 4; ++i) {
        for (int32_t j = 0; j <= k; ++j) {
            // With no steps each corner is the single point at its start angle.
            const float along = k > 0 ? static_cast<float>(j) / static_cast<float>(k) : 0.0f;
            // With k = 3, corner 1 at step 2 has along = 2/3, so the angle is (5/3) x 90 = 150
            // degrees.
            const float angle = (along + static_cast<float>(i)) * 0.5f * pi;
            points.push_back(centres[i] + r * glm::vec2(std::cos(angle), std::sin(angle)));
        }
    }
    return points;
}

// [SECTION] Lofts and caps

glm::vec3 ringGridNormal(const std::vector<Ring>& rings, size_t ring, size_t point) {
    const size_t m = rings.size();
    const size_t n = rings[ring].size();
    // A central difference across the wrap: point 0 uses points 1 and n - 1. Every ring must have
    // more than `point` entries.
    const glm::vec3 along = rings[ring][(point + 1) % n] - rings[ring][(point + n - 1) % n];
    const size_t next = std::min(ring + 1, m - 1);
    const size_t prev = ring > 0 ? ring - 1 : 0;
    // At the first and last ring this becomes a one-sided difference. A stack of one ring has a
    // zero across vector and falls back to (0, 1, 0).
    const glm::vec3 across = rings[next][point] - rings[prev][point];
    const glm::vec3 normal = glm::cross(along, across);
    const float len = glm::length(normal);
    // The threshold applies to the unnormalised cross product, so very small geometry can also
    // fall back.
    return len > 1e-9f ? normal / len : glm::vec3(0.0f, 1.0f, 0.0f);
}

void addLoft(MeshData& mesh, const std::vector<Ring>& rings, uint64_t referenceRing) {
    if (rings.empty() || referenceRing >= rings.size()) return;
    const size_t n = rings[0].size();
    if (n < 3) return;
    for (const Ring& r : rings)
        if (r.size() != n) return;
    const size_t m = rings.size();
    const uint32_t base = static_cast<uint32_t>(mesh.vertices.size());

    const Ring& ref = rings[referenceRing];
    glm::vec3 centroid(0.0f);
    for (const glm::vec3& p : ref) centroid += p;
    centroid /= static_cast<float>(n);
    // Judging the orientation on the geometry, not on the ring direction,
    // lets callers build rings either way round.
    const float sigma =
        glm::dot(ref[0] - centroid, ringGridNormal(rings, referenceRing, 0)) < 0.0f ? -1.0f : 1.0f;

    mesh.vertices.reserve(mesh.vertices.size() + m * n);
    for (size_t i = 0; i < m; ++i) {
        for (size_t j = 0; j < n; ++j) {
            // No seam vertex is duplicated, so the last quad of each band runs u from (n - 1) / n
            // back to 0.
            const glm::vec2 uv(static_cast<float>(j) / static_cast<float>(n), 0.1f * static_cast<float>(i));
            mesh.vertices.push_back({rings[i][j], sigma * ringGridNormal(rings, i, j), uv});
        }
    }

    mesh.indices.reserve(mesh.indices.size() + 6 * n * (m - 1));
    for (size_t e = 0; e + 1 < m; ++e) {
        for (size_t j = 0; j < n; ++j) {
            const uint32_t a = base + static_cast<uint32_t>(n * e + j);
            const uint32_t a1 = base + static_cast<uint32_t>(n * e + (j + 1) % n);
            const uint32_t b0 = base + static_cast<uint32_t>(n * (e + 1) + j);
            const uint32_t b1 = base + static_cast<uint32_t>(n * (e + 1) + (j + 1) % n);
            const glm::vec3 pa = mesh.vertices[a].position;
            const glm::vec3 pa1 = mesh.vertices[a1].position;
            const glm::vec3 pb0 = mesh.vertices[b0].position;
            const glm::vec3 pb1 = mesh.vertices[b1].position;
            // Sum of the two triangles' cross products in the a, a1, b1, b0 winding: an
            // area-weighted face normal for that quad.
            const glm::vec3 F = glm::cross(pa1 - pa, pb1 - pa) + glm::cross(pb1 - pa, pb0 - pa);
            const glm::vec3 N = mesh.vertices[a].normal + mesh.vertices[a1].normal +
                                mesh.vertices[b0].normal + mesh.vertices[b1].normal;
            // The winding is chosen per quad, so a quad whose geometry opposes its smoothed vertex
            // normals gets reversed rather than showing its back face.
            if (glm::dot(N, F) >= 0.0f)
                mesh.indices.insert(mesh.indices.end(), {a, a1, b1, a, b1, b0});
            else
                mesh.indices.insert(mesh.indices.end(), {a, b0, b1, a, b1, a1});
        }
    }
}

void addPolygonCap(MeshData& mesh, const Ring& ring, glm::vec3 normalHint) {
    const size_t n = ring.size();
    if (n == 0) return;
    glm::vec3 centroid(0.0f);
    for (const glm::vec3& p : ring) centroid += p;
    centroid /= static_cast<float>(n);
    const glm::vec2 zero(0.0f);
    // All texture coordinates of the fan are zero.
    for (size_t i = 0; i < n; ++i)
        addTriangle(mesh, centroid, ring[i], ring[(i + 1) % n], normalHint, zero, zero, zero);
}

void addSmoothQuad(MeshData& mesh, glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec3 p3,
                   glm::vec3 n0, glm::vec3 n1, glm::vec3 n2, glm::vec3 n3, glm::vec2 t0,
                   glm::vec2 t1, glm::vec2 t2, glm::vec2 t3) {
    const uint32_t base = static_cast<uint32_t>(mesh.vertices.size());
    mesh.vertices.push_back({p0, glm::normalize(n0), t0});
    mesh.vertices.push_back({p1, glm::normalize(n1), t1});
    mesh.vertices.push_back({p2, glm::normalize(n2), t2});
    mesh.vertices.push_back({p3, glm::normalize(n3), t3});
    mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// [SECTION] Rounded box

void addRoundedBox(MeshData& mesh, glm::vec3 lo, glm::vec3 hi, float radius) {
    const glm::vec3 m = (lo + hi) * 0.5f;
    const glm::vec3 h = (hi - lo) * 0.5f;
    // Example: a 2 x 1 x 4 box with radius 0.8 gives rho = 0.5.
    const float rho = std::min({radius, h.x, h.y, h.z});
    const float pi = glm::pi<float>();

    auto ringAt = [&](float inset, float y) {
        // Shrinking the half extents and the radius by the same inset keeps every corner centre at
        // (h.x - rho, h.z - rho). The clamp in roundedRectProfile only moves them once rho - inset
        // drops below 0.005.
        const std::vector<glm::vec2> profile = roundedRectProfile(h.x - inset, h.z - inset, rho - inset, 3);
        Ring ring;
        ring.reserve(profile.size());
        for (const glm::vec2& p : profile) ring.push_back({m.x + p.x, y, m.z + p.y});
        return ring;
    };

    std::vector<Ring> rings;
    rings.reserve(8);
    for (int i = 0; i < 4; ++i) {
        const float theta = (static_cast<float>(i) / 3.0f) * 0.5f * pi;
        // Theta runs over 0, 30, 60 and 90 degrees. Ring 0 is inset by about rho at height lo.y +
        // rho, and ring 3 has full width at lo.y. The 0.999 factor keeps the half width positive
        // when rho equals a half extent.
        rings.push_back(ringAt(0.999f * rho * std::cos(theta), lo.y + rho * (1.0f - std::sin(theta))));
    }
    for (int i = 0; i < 4; ++i) {
        const float theta = (static_cast<float>(i) / 3.0f) * 0.5f * pi;
        // Ring 4 has full width at hi.y - rho, so rings 3 and 4 form the straight sides. Ring 7 is
        // inset by about rho at hi.y.
        rings.push_back(ringAt(0.999f * rho * (1.0f - std::cos(theta)), hi.y - rho + rho * std::sin(theta)));
    }
    // Ring 3 is the full-size ring at lo.y. Its centroid lies on the box axis, which makes the
    // normals point outwards.
    addLoft(mesh, rings, 3);
    addPolygonCap(mesh, rings[0], {0.0f, -1.0f, 0.0f});
    addPolygonCap(mesh, rings[7], {0.0f, 1.0f, 0.0f});
}

} // namespace zlvr::render
