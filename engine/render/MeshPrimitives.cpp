/*
 * Builds procedural meshes on the CPU by appending to a MeshData. addQuad and addTriangle each add
 * one flat face, and the box builders are built from them, placing box-local points through
 * BoxFrame. appendTransformed copies a finished mesh into another, while makeSphere and
 * makeCylinder return new smooth meshes. Each appending function reads the target's vertex count
 * first and adds it to every new index, so earlier geometry is never referenced or changed.
 */
#include "engine/render/MeshPrimitives.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <glm/gtc/constants.hpp>

// Index
// [SECTION] Quad and triangle
// [SECTION] Box
// [SECTION] Transformed copy
// [SECTION] Sphere and cylinder

namespace zlvr::render {

namespace {

uint32_t vertexCount(const MeshData& mesh) { return static_cast<uint32_t>(mesh.vertices.size()); }

} // namespace

// [SECTION] Quad and triangle

void addQuad(MeshData& mesh, glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec3 p3,
             glm::vec3 normalHint, glm::vec2 t0, glm::vec2 t1, glm::vec2 t2, glm::vec2 t3) {
    // Only the two edges leaving p0 are used, so p2 does not affect the normal; a non-planar quad
    // gets the normal of its corner at p0.
    const glm::vec3 cross = glm::cross(p1 - p0, p3 - p0);
    const float len = glm::length(cross);
    glm::vec3 n = len < 1e-8f ? normalHint : cross / len;
    // A NaN hint (a zero-size box face) compares false here and keeps the
    // caller's order; flat panels rely on that.
    if (glm::dot(n, normalHint) < 0.0f) {
        // Swapping p1 and p3 reverses the order round the quad while p0 and p2 stay put, so both
        // triangles still share the diagonal p0-p2 and each texture coordinate stays with its
        // corner.
        std::swap(p1, p3);
        std::swap(t1, t3);
        n = -n;
    }
    const uint32_t base = vertexCount(mesh);
    mesh.vertices.push_back({p0, n, t0});
    mesh.vertices.push_back({p1, n, t1});
    mesh.vertices.push_back({p2, n, t2});
    mesh.vertices.push_back({p3, n, t3});
    mesh.indices.insert(mesh.indices.end(),
                        {base, base + 1, base + 2, base, base + 2, base + 3});
}

void addTriangle(MeshData& mesh, glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec3 normalHint,
                 glm::vec2 t0, glm::vec2 t1, glm::vec2 t2) {
    const glm::vec3 cross = glm::cross(p1 - p0, p2 - p0);
    const float len = glm::length(cross);
    // The test is written as a negated >= so that a NaN length, which fails every comparison, also
    // skips the triangle. Unlike addQuad, the hint here only chooses the winding and is never used
    // as the normal.
    if (!(len >= 1e-8f)) return;
    glm::vec3 n = cross / len;
    if (glm::dot(n, normalHint) < 0.0f) {
        std::swap(p1, p2);
        std::swap(t1, t2);
        n = -n;
    }
    const uint32_t base = vertexCount(mesh);
    mesh.vertices.push_back({p0, n, t0});
    mesh.vertices.push_back({p1, n, t1});
    mesh.vertices.push_back({p2, n, t2});
    mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2});
}

// [SECTION] Box

namespace {

// A box-local point q maps to centre plus q's components times the three axes, so non-unit axes
// stretch the box.
struct BoxFrame {
    glm::vec3 centre;
    glm::vec3 axis[3];

    glm::vec3 place(glm::vec3 q) const {
        return centre + q.x * axis[0] + q.y * axis[1] + q.z * axis[2];
    }
};

// Normal axis, first and second tangent axis of the faces +X/-X, +Y/-Y, +Z/-Z.
constexpr int kFaceAxes[3][3] = {{0, 2, 1}, {1, 0, 2}, {2, 0, 1}};

// Face f takes row f / 2 of kFaceAxes (normal axis k, tangents a and b) and its side from f's
// parity. Example: f = 3 uses row {1, 0, 2} with sigma -1, which is the -Y face spanned by the X
// and Z axes. Texture coordinates run from 0 to s times the full edge length 2 * h.
void addFlatBox(MeshData& mesh, const BoxFrame& box, const float h[3], float s) {
    for (int f = 0; f < 6; ++f) {
        const int k = kFaceAxes[f / 2][0];
        const int a = kFaceAxes[f / 2][1];
        const int b = kFaceAxes[f / 2][2];
        const float sigma = (f % 2 == 0) ? 1.0f : -1.0f;
        const glm::vec3 N = sigma * box.axis[k] * h[k];
        const glm::vec3 U = box.axis[a] * h[a];
        const glm::vec3 V = box.axis[b] * h[b];
        const float A = 2.0f * h[a];
        const float B = 2.0f * h[b];
        const glm::vec3 F = box.centre + N;
        addQuad(mesh, F - U - V, F + U - V, F + U + V, F - U + V, N / glm::length(N),
                {0.0f, 0.0f}, {s * A, 0.0f}, {s * A, s * B}, {0.0f, s * B});
    }
}

// The geometry is 6 inset faces (24 vertices, 36 indices), 12 edge strips (48, 72) and 8 corner
// triangles (24, 24). addBox caps r at a fifth of the smallest half extent, so every inset half
// width h - r stays at least 0.8 h.
void addChamferedBox(MeshData& mesh, const BoxFrame& box, const float h[3], float s, float r) {
    // Faces, inset by the bevel on both tangent axes but textured over the
    // full face size so that flat and chamfered boxes look alike.
    for (int f = 0; f < 6; ++f) {
        const int k = kFaceAxes[f / 2][0];
        const int a = kFaceAxes[f / 2][1];
        const int b = kFaceAxes[f / 2][2];
        const float sigma = (f % 2 == 0) ? 1.0f : -1.0f;
        const float ia = h[a] - r;
        const float ib = h[b] - r;
        glm::vec3 q[4];
        const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int c = 0; c < 4; ++c) {
            q[c][k] = sigma * h[k];
            q[c][a] = signs[c][0] * ia;
            q[c][b] = signs[c][1] * ib;
        }
        const float A = 2.0f * h[a] * s;
        const float B = 2.0f * h[b] * s;
        // Example: h = (1, 0.5, 2), r = 0.1, face +X: the corners sit at x = 1 with z in +-1.9 and
        // y in +-0.4, but the texture still spans 4 s along z and s along y.
        addQuad(mesh, box.place(q[0]), box.place(q[1]), box.place(q[2]), box.place(q[3]),
                sigma * box.axis[k], {0.0f, 0.0f}, {A, 0.0f}, {A, B}, {0.0f, B});
    }

    // Edge strips between each pair of neighbouring faces.
    const int pairs[3][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}};
    // Each row names the two axes e and j whose faces meet at an edge, and the axis t the edge
    // runs along; three rows times four sign pairs give 12 edges.
    for (const auto& pair : pairs) {
        const int e = pair[0];
        const int j = pair[1];
        const int t = pair[2];
        for (float sE : {-1.0f, 1.0f}) {
            for (float sJ : {-1.0f, 1.0f}) {
                glm::vec3 c[4];
                // c[0] and c[1] lie on the inset edge of face e (full h[e], j pulled in by r), and
                // c[2] and c[3] lie on face j's edge. All four stop at +-(h[t] - r) along t, where
                // the corner triangles take over.
                c[0][e] = sE * h[e];        c[0][j] = sJ * (h[j] - r); c[0][t] = -(h[t] - r);
                c[1][e] = sE * h[e];        c[1][j] = sJ * (h[j] - r); c[1][t] = +(h[t] - r);
                c[2][e] = sE * (h[e] - r);  c[2][j] = sJ * h[j];       c[2][t] = +(h[t] - r);
                c[3][e] = sE * (h[e] - r);  c[3][j] = sJ * h[j];       c[3][t] = -(h[t] - r);
                const float L = 2.0f * (h[t] - r) * s;
                const float W = r * s;
                const glm::vec3 hint = glm::normalize(sE * box.axis[e] + sJ * box.axis[j]);
                addQuad(mesh, box.place(c[0]), box.place(c[1]), box.place(c[2]), box.place(c[3]),
                        hint, {0.0f, 0.0f}, {L, 0.0f}, {L, W}, {0.0f, W});
            }
        }
    }

    // Corner triangles closing the three strips that meet at each corner.
    for (float sX : {-1.0f, 1.0f}) {
        for (float sY : {-1.0f, 1.0f}) {
            for (float sZ : {-1.0f, 1.0f}) {
                // onX, onY and onZ are the corners of the X, Y and Z faces' inset rectangles
                // nearest this box corner, which are also the ends of the three strips meeting
                // there.
                const glm::vec3 onX(sX * h[0], sY * (h[1] - r), sZ * (h[2] - r));
                const glm::vec3 onY(sX * (h[0] - r), sY * h[1], sZ * (h[2] - r));
                const glm::vec3 onZ(sX * (h[0] - r), sY * (h[1] - r), sZ * h[2]);
                const glm::vec3 hint =
                    glm::normalize(sX * box.axis[0] + sY * box.axis[1] + sZ * box.axis[2]);
                addTriangle(mesh, box.place(onX), box.place(onY), box.place(onZ), hint,
                            {0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f});
            }
        }
    }
}

} // namespace

void addBox(MeshData& mesh, glm::vec3 centre, glm::vec3 axisX, glm::vec3 axisY, glm::vec3 axisZ,
            glm::vec3 halfExtents, float textureScale, float bevel) {
    const BoxFrame box{centre, {axisX, axisY, axisZ}};
    const float h[3] = {halfExtents.x, halfExtents.y, halfExtents.z};
    // Example: a bevel of 0.5 with half extents (1, 0.5, 2) gives r = 0.2 * 0.5 = 0.1, and a
    // negative bevel gives 0. A smallest half extent of zero or less makes the cap non-positive,
    // so such a box is always flat.
    const float r =
        std::min(std::max(bevel, 0.0f), 0.2f * std::min({halfExtents.x, halfExtents.y, halfExtents.z}));
    if (r <= 1e-5f)
        addFlatBox(mesh, box, h, textureScale);
    else
        addChamferedBox(mesh, box, h, textureScale, r);
}

void addBoxMinMax(MeshData& mesh, glm::vec3 minCorner, glm::vec3 maxCorner, float textureScale,
                  float bevel) {
    addBox(mesh, (minCorner + maxCorner) * 0.5f, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f},
           {0.0f, 0.0f, 1.0f}, (maxCorner - minCorner) * 0.5f, textureScale, bevel);
}

// [SECTION] Transformed copy

void appendTransformed(MeshData& mesh, const MeshData& source, const glm::mat4& transform) {
    const uint32_t base = vertexCount(mesh);
    // The inverse transpose keeps normals perpendicular to their surfaces under non-uniform scale.
    // Taking the upper 3 x 3 first drops the translation, which must not move a direction.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(transform)));
    mesh.vertices.reserve(mesh.vertices.size() + source.vertices.size());
    for (const Vertex& v : source.vertices) {
        Vertex out;
        out.position = glm::vec3(transform * glm::vec4(v.position, 1.0f));
        const glm::vec3 n = normalMatrix * v.normal;
        const float len = glm::length(n);
        out.normal = len > 0.0f ? n / len : n;
        out.uv = v.uv;
        mesh.vertices.push_back(out);
    }
    mesh.indices.reserve(mesh.indices.size() + source.indices.size());
    for (uint32_t i : source.indices) mesh.indices.push_back(i + base);
}

// [SECTION] Sphere and cylinder

MeshData makeSphere(float radius, uint32_t segments, uint32_t rings) {
    MeshData mesh;
    const uint32_t S = std::max<uint32_t>(segments, 1);
    const uint32_t G = std::max<uint32_t>(rings, 1);
    const float pi = glm::pi<float>();
    // The extra column repeats column 0 with u = 1, so no triangle wraps from u near 1 back to 0.
    // Example: segments 4 and rings 2 give 3 x 5 = 15 vertices and 6 x 2 x 4 = 48 indices.
    mesh.vertices.reserve(static_cast<size_t>(G + 1) * (S + 1));
    for (uint32_t i = 0; i <= G; ++i) {
        const float v = static_cast<float>(i) / static_cast<float>(G);
        const float theta = v * pi;
        for (uint32_t j = 0; j <= S; ++j) {
            const float u = static_cast<float>(j) / static_cast<float>(S);
            const float phi = 2.0f * pi * u;
            // theta runs from 0 at the north pole to pi, and phi from 0 to 2 pi; at u = 0 the
            // direction is +x, and at u = 0.25 it is -z. The unit direction is the normal and,
            // scaled by radius, the position.
            const glm::vec3 n(std::cos(phi) * std::sin(theta), std::cos(theta),
                              -std::sin(phi) * std::sin(theta));
            mesh.vertices.push_back({radius * n, n, {u, v}});
        }
    }
    mesh.indices.reserve(static_cast<size_t>(6) * G * S);
    for (uint32_t i = 0; i < G; ++i) {
        for (uint32_t j = 0; j < S; ++j) {
            // a is column j of ring i, and b is the same column one ring further south. At ring 0
            // every a is the pole, so (a, b, a + 1) has zero area; likewise (a + 1, b, b + 1) has
            // zero area at the last ring.
            const uint32_t a = (S + 1) * i + j;
            const uint32_t b = (S + 1) * (i + 1) + j;
            mesh.indices.insert(mesh.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    }
    return mesh;
}

MeshData makeCylinder(float radius, float height, uint32_t segments) {
    MeshData mesh;
    const uint32_t S = std::max<uint32_t>(segments, 1);
    const float pi = glm::pi<float>();
    // The side has 2 (S + 1) vertices, and each cap adds a centre and S + 1 rim vertices, giving 4
    // S + 6. The side's 6 S indices plus 3 S per cap give 12 S.
    mesh.vertices.reserve(4 * static_cast<size_t>(S) + 6);
    mesh.indices.reserve(12 * static_cast<size_t>(S));

    for (uint32_t i = 0; i <= S; ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(S);
        const float phi = 2.0f * pi * u;
        const glm::vec3 n(std::cos(phi), 0.0f, -std::sin(phi));
        mesh.vertices.push_back({{radius * n.x, 0.0f, radius * n.z}, n, {u, 1.0f}});
        mesh.vertices.push_back({{radius * n.x, height, radius * n.z}, n, {u, 0.0f}});
    }
    for (uint32_t j = 0; j < S; ++j) {
        const uint32_t d = 2 * j;
        // Bottom and top vertices alternate, so column j has bottom 2 j and top 2 j + 1. The quad
        // is (bottom j, bottom j + 1, top j) and (top j, bottom j + 1, top j + 1).
        mesh.indices.insert(mesh.indices.end(), {d, d + 2, d + 1, d + 1, d + 2, d + 3});
    }

    for (int cap = 0; cap < 2; ++cap) {
        const bool top = cap == 1;
        const float y = top ? height : 0.0f;
        const glm::vec3 n(0.0f, top ? 1.0f : -1.0f, 0.0f);
        const uint32_t c = vertexCount(mesh);
        mesh.vertices.push_back({{0.0f, y, 0.0f}, n, {0.5f, 0.5f}});
        for (uint32_t j = 0; j <= S; ++j) {
            const float phi = 2.0f * pi * static_cast<float>(j) / static_cast<float>(S);
            const float cs = std::cos(phi);
            const float sn = std::sin(phi);
            mesh.vertices.push_back(
                {{radius * cs, y, -radius * sn}, n, {0.5f + 0.5f * cs, 0.5f + 0.5f * sn}});
        }
        for (uint32_t j = 0; j < S; ++j) {
            // The bottom cap reverses the fan's order so that it winds counter-clockwise seen from
            // below, its normal side.
            if (top)
                mesh.indices.insert(mesh.indices.end(), {c, c + j + 1, c + j + 2});
            else
                mesh.indices.insert(mesh.indices.end(), {c, c + j + 2, c + j + 1});
        }
    }
    return mesh;
}

} // namespace zlvr::render
