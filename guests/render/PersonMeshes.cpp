/*
 * Builds the standing person's meshes procedurally. Small builders append to a MeshData,
 * offsetting their indices by the vertex count at entry: an ellipsoid from a scaled unit sphere, a
 * tapered five-ring tube closed by end spheres, and a lathe stack of superellipse rings with domed
 * caps. smoothNormals averages face normals over vertices that share a quantised position, within
 * the range a builder has just appended. headShape sculpts the head, and addHeadShell wraps it
 * with a region test, so hair, beard and cap are cut from the same surface at slightly larger
 * scales. buildStandingPerson fills each part with these builders.
 */
#include "guests/render/PersonMeshes.h"

// [SECTION] Primitives: ellipsoid, limb, lathe, smoothing
// [SECTION] Head surface and shells
// [SECTION] Hand
// [SECTION] Standing person

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/platform/SmallMath.h"
#include "engine/render/MeshPrimitives.h"

namespace zlvr::guests {

using render::MeshData;
using render::Vertex;

// [SECTION] Primitives: ellipsoid, limb, lathe, smoothing

void addEllipsoid(MeshData& mesh, glm::vec3 centre, glm::vec3 radii, int32_t segments, int32_t rings) {
    const MeshData sphere = render::makeSphere(1.0f, static_cast<uint32_t>(std::max(segments, 1)),
                                               static_cast<uint32_t>(std::max(rings, 1)));
    const glm::mat4 m = glm::scale(glm::translate(glm::mat4(1.0f), centre), radii);
    render::appendTransformed(mesh, sphere, m);
}

void addLimb(MeshData& mesh, glm::vec3 start, glm::vec3 end, float startRadius, float endRadius,
             int32_t segments) {
    const glm::vec3 axis = end - start;
    const float length = glm::length(axis);
    // The negated test also turns away a NaN length; a limb shorter than 0.1 mm adds nothing, not
    // even its end spheres.
    if (!(length >= 0.0001f)) return;
    const uint32_t S = static_cast<uint32_t>(std::max(segments, 1));
    const glm::vec3 d = axis / length;
    // The helper axis is kept away from d so the cross product cannot vanish: a nearly vertical
    // limb (|d.y| >= 0.9) uses x instead of y.
    const glm::vec3 r = std::abs(d.y) < 0.9f ? glm::vec3(0.0f, 1.0f, 0.0f) : glm::vec3(1.0f, 0.0f, 0.0f);
    const glm::vec3 U = glm::normalize(glm::cross(r, d));
    const glm::vec3 V = glm::cross(d, U);
    // Normals lean along the axis by the taper. The upper thigh, 0.072 to 0.069 over 0.15, gives
    // slope 0.02, tilting each normal slightly toward the narrower end.
    const float slope = (startRadius - endRadius) / length;
    const float twoPi = glm::two_pi<float>();

    const uint32_t base = static_cast<uint32_t>(mesh.vertices.size());
    // Five rings at t = 0, 0.25, 0.5, 0.75 and 1, each with S + 1 vertices because the last
    // repeats angle 2π, so the band loop below needs no wrap-around.
    for (int k = 0; k <= 4; ++k) {
        const float t = 0.25f * static_cast<float>(k);
        const float rt = (1.0f - t) * startRadius + t * endRadius;
        for (uint32_t j = 0; j <= S; ++j) {
            const float a = static_cast<float>(j) / static_cast<float>(S) * twoPi;
            const glm::vec3 radial = U * std::cos(a) + V * std::sin(a);
            mesh.vertices.push_back(
                {start + axis * t + radial * rt, glm::normalize(radial + d * slope), {0.0f, t}});
        }
    }
    for (uint32_t k = 0; k < 4; ++k) {
        for (uint32_t j = 0; j < S; ++j) {
            const uint32_t p = base + k * (S + 1) + j;
            const uint32_t q = p + S + 1;
            mesh.indices.insert(mesh.indices.end(), {p, p + 1, q, p + 1, q + 1, q});
        }
    }
    addEllipsoid(mesh, start, glm::vec3(startRadius), 14, 8);
    addEllipsoid(mesh, end, glm::vec3(endRadius), 14, 8);
}

namespace {

glm::vec3 latheRingPoint(const LatheRow& row, float a, float e) {
    const float c = std::cos(a);
    const float s = std::sin(a);
    // Superellipse: sign(c) * |c|^e with e = 2 / exponent. Exponent 2 gives e = 1, a plain ellipse
    // as for the neck; the torso's 2.6 gives about 0.77 and the backpack's 4 gives 0.5, which are
    // squarer sections.
    const float x = (c > 0.0f ? 1.0f : c < 0.0f ? -1.0f : 0.0f) * std::pow(std::abs(c), e) * row.xRadius;
    const float z = (s > 0.0f ? 1.0f : s < 0.0f ? -1.0f : 0.0f) * std::pow(std::abs(s), e) * row.zRadius +
                    row.zOffset;
    return {x, row.height, z};
}

} // namespace

void addLathe(MeshData& mesh, std::span<const LatheRow> rows, int32_t segments, float exponent) {
    if (rows.size() < 2) return;
    const uint32_t S = static_cast<uint32_t>(std::max(segments, 1));
    const float e = 2.0f / exponent;
    const float twoPi = glm::two_pi<float>();
    const uint64_t firstVertex = mesh.vertices.size();
    const uint64_t firstIndex = mesh.indices.size();
    const uint32_t base = static_cast<uint32_t>(firstVertex);

    for (const LatheRow& row : rows) {
        for (uint32_t i = 0; i <= S; ++i) {
            const float a = static_cast<float>(i) / static_cast<float>(S) * twoPi;
            mesh.vertices.push_back({latheRingPoint(row, a, e), {0.0f, 1.0f, 0.0f},
                                     {static_cast<float>(i) / static_cast<float>(S), row.height}});
        }
    }
    for (uint32_t k = 0; k + 1 < rows.size(); ++k) {
        for (uint32_t i = 0; i < S; ++i) {
            const uint32_t a = base + k * (S + 1) + i;
            const uint32_t b = a + 1;
            const uint32_t c = a + S + 1;
            const uint32_t d = c + 1;
            mesh.indices.insert(mesh.indices.end(), {a, c, b, b, c, d});
        }
    }
    // Smoothing covers only the side surface appended so far. The cap vertices come afterwards, so
    // they keep their flat normal even though each rim vertex shares its position with a side
    // vertex.
    smoothNormals(mesh, firstVertex, firstIndex);

    // Caps stay flat: the rim keeps a crease against the smooth side.
    for (int cap = 0; cap < 2; ++cap) {
        const float f = cap == 0 ? -1.0f : 1.0f;
        const LatheRow& row = cap == 0 ? rows.front() : rows.back();
        const glm::vec3 n(0.0f, f, 0.0f);
        const uint32_t c = static_cast<uint32_t>(mesh.vertices.size());
        // The cap centre sits 0.35 of the smaller radius beyond the row, making a shallow cone.
        // The torso's bottom row at 0.86, with radii 0.15 and 0.1, gets its centre at 0.825.
        mesh.vertices.push_back(
            {{0.0f, row.height + f * 0.35f * std::min(row.xRadius, row.zRadius), row.zOffset}, n, {0.5f, 0.5f}});
        for (uint32_t i = 0; i <= S; ++i) {
            const float a = static_cast<float>(i) / static_cast<float>(S) * twoPi;
            mesh.vertices.push_back({latheRingPoint(row, a, e), n, {0.5f, 0.5f}});
        }
        for (uint32_t i = 0; i < S; ++i) {
            if (cap == 0) {
                mesh.indices.insert(mesh.indices.end(), {c, c + i + 1, c + i + 2});
            } else {
                mesh.indices.insert(mesh.indices.end(), {c, c + i + 2, c + i + 1});
            }
        }
    }
}

namespace {

uint64_t positionKey(glm::vec3 p) {
    // Positions are rounded to a 0.05 mm grid (factor 20000) and the three integers are mixed by
    // multiply and xor, so duplicates such as the seam column or a sphere pole map to one key.
    const auto q = [](float v) { return static_cast<int64_t>(static_cast<int32_t>(std::lround(v * 20000.0f))); };
    return static_cast<uint64_t>(q(p.x) * 73856093) ^ static_cast<uint64_t>(q(p.y) * 19349663) ^
           static_cast<uint64_t>(q(p.z) * 83492791);
}

} // namespace

void smoothNormals(MeshData& mesh, uint64_t firstVertex, uint64_t firstIndex) {
    std::unordered_map<uint64_t, glm::vec3> sums;
    const size_t vertexCount = mesh.vertices.size();
    // Only triangles from firstIndex on are summed. The unnormalised cross product weights each
    // face by its area, and triangles naming a vertex past the end are skipped.
    for (size_t t = firstIndex; t + 2 < mesh.indices.size(); t += 3) {
        const uint32_t i0 = mesh.indices[t];
        const uint32_t i1 = mesh.indices[t + 1];
        const uint32_t i2 = mesh.indices[t + 2];
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount) continue;
        const glm::vec3 p0 = mesh.vertices[i0].position;
        const glm::vec3 p1 = mesh.vertices[i1].position;
        const glm::vec3 p2 = mesh.vertices[i2].position;
        const glm::vec3 n = glm::cross(p1 - p0, p2 - p0);
        for (const glm::vec3& p : {p0, p1, p2}) sums[positionKey(p)] += n;
    }
    for (size_t v = firstVertex; v < vertexCount; ++v) {
        const auto it = sums.find(positionKey(mesh.vertices[v].position));
        // A vertex touched by no summed triangle, or whose sum is near zero, keeps the normal it
        // already had.
        if (it == sums.end()) continue;
        const float len = glm::length(it->second);
        if (len > 1e-12f) mesh.vertices[v].normal = it->second / len;
    }
}

// [SECTION] Head surface and shells

namespace {


} // namespace

// Maps a unit direction to the sculpted head surface relative to its centre. The base is an
// ellipsoid of half-axes 0.088, 0.11 and 0.1, with the back lengthened by a tenth and x narrowed
// toward jaw and top. On the front half only, it then adds Gaussian hollows at x ±0.034, y 0.012,
// bumps at x ±0.05, y -0.014, and a ridge across the middle at y 0.034.
glm::vec3 headShape(glm::vec3 u, float scale) {
    const float x0 = 0.088f * u.x;
    const float y = 0.11f * u.y;
    float z = 0.1f * u.z;
    if (z < 0.0f) z *= 1.1f;
    const float front = std::max(u.z, 0.0f);

    // jaw is a weight from smoothstep01 of how far y lies below -0.015, in units of 0.095. It
    // thins the front depth by 0.1 * jaw and narrows x by 0.24 * jaw.
    const float jaw = smoothstep01((-0.015f - y) / 0.095f);
    if (z > 0.0f) z = (1.0f - 0.1f * jaw) * z + 0.012f * jaw * jaw * front;

    const float top = smoothstep01((y - 0.01f) / 0.05f);
    const float x = x0 * (1.0f - 0.24f * jaw) * (1.0f - 0.07f * front) * (1.0f - 0.04f * top);

    for (float s : {-1.0f, 1.0f}) {
        const float ex = x - 0.034f * s;
        const float ey = y - 0.012f;
        z -= 0.008f * front * std::exp(-(ex * ex + ey * ey) / 0.00022f);
        const float cx = x - 0.05f * s;
        const float cy = y + 0.014f;
        z += 0.005f * front * std::exp(-(cx * cx + cy * cy) / 0.0006f);
    }
    const float by = y - 0.034f;
    z += 0.0045f * front * std::exp(-x * x / 0.004f) * std::exp(-by * by / 0.00018f);
    return glm::vec3(x, y, z) * scale;
}

// Finds the front surface depth at head-local x, y with scale 1. Starting from the direction an
// ellipsoid would give, each of twelve fixed steps nudges the direction by the remaining x and y
// miss divided by the head's half-widths.
float headSurfaceDepth(float x, float y) {
    glm::vec3 dir = glm::normalize(glm::vec3(x / 0.082f, y / 0.112f, 0.8f));
    for (int i = 0; i < 12; ++i) {
        const glm::vec3 p = headShape(dir, 1.0f);
        dir.x += (x - p.x) / 0.082f;
        dir.y += (y - p.y) / 0.112f;
        dir = glm::normalize(dir);
    }
    return headShape(dir, 1.0f).z;
}

// Lays R + 1 rows by S + 1 columns of sphere directions and places each vertex at headShape. A
// quad is kept only when keep accepts its diagonal mid-direction and the sculpted point there;
// vertices of dropped quads are still appended.
void addHeadShell(MeshData& mesh, glm::vec3 centre, float scale, const RegionPredicate& keep, int32_t segments,
                  int32_t rings) {
    const uint32_t S = static_cast<uint32_t>(std::max(segments, 1));
    const uint32_t R = static_cast<uint32_t>(std::max(rings, 1));
    const float pi = glm::pi<float>();
    const uint64_t firstVertex = mesh.vertices.size();
    const uint64_t firstIndex = mesh.indices.size();
    const uint32_t base = static_cast<uint32_t>(firstVertex);

    const auto direction = [&](uint32_t i, uint32_t j) {
        const float theta = static_cast<float>(i) / static_cast<float>(R) * pi;
        const float phi = static_cast<float>(j) / static_cast<float>(S) * 2.0f * pi;
        return glm::vec3(std::sin(phi) * std::sin(theta), std::cos(theta), std::cos(phi) * std::sin(theta));
    };
    for (uint32_t i = 0; i <= R; ++i) {
        for (uint32_t j = 0; j <= S; ++j) {
            const glm::vec3 u = direction(i, j);
            mesh.vertices.push_back({headShape(u, scale) + centre, u,
                                     {static_cast<float>(j) / static_cast<float>(S),
                                      static_cast<float>(i) / static_cast<float>(R)}});
        }
    }
    for (uint32_t i = 0; i < R; ++i) {
        for (uint32_t j = 0; j < S; ++j) {
            const glm::vec3 sum = direction(i, j) + direction(i + 1, j + 1);
            const glm::vec3 dir = glm::normalize(sum);
            if (keep && !keep(dir, headShape(dir, scale))) continue;
            const uint32_t a = base + i * (S + 1) + j;
            const uint32_t b = a + 1;
            const uint32_t c = a + S + 1;
            const uint32_t d = c + 1;
            mesh.indices.insert(mesh.indices.end(), {a, c, b, b, c, d});
        }
    }
    smoothNormals(mesh, firstVertex, firstIndex);
}

// c is the cosine of the horizontal angle from the front, so the cut height runs from front (c =
// 1) through side (c = 0) to back (c = -1). With the short-hair values 0.052, 0.012 and -0.045, a
// point straight behind is kept above y -0.045. p is already scaled.
bool headRegionTest(glm::vec3 u, glm::vec3 p, float front, float side, float back) {
    const float h = std::sqrt(u.x * u.x + u.z * u.z);
    const float c = h > 0.0001f ? u.z / h : 0.0f;
    float boundary;
    if (c > 0.0f) {
        const float w = std::pow(c, 0.8f);
        boundary = (1.0f - w) * side + w * front;
    } else {
        boundary = (1.0f + c) * side - c * back;
    }
    if (std::abs(u.x) > 0.8f && p.y > -0.04f && p.y < 0.02f && c > -0.35f) return false;
    return p.y > boundary;
}

namespace {

bool beardRegion(glm::vec3 u, glm::vec3 p) {
    // Leaves an opening at the front middle between y -0.078 and -0.045. Otherwise it takes the
    // lower face except far back, plus side strips reaching up to y 0.01.
    if (std::abs(p.x) < 0.03f && p.y > -0.078f && p.y < -0.045f && u.z > 0.7f) return false;
    return (p.y < -0.04f && u.z > -0.25f) || (p.y < 0.01f && std::abs(u.x) > 0.75f && u.z > -0.1f && u.z < 0.45f);
}

} // namespace

// [SECTION] Hand

void addHand(MeshData& mesh, float side) {
    // A palm and a finger ellipsoid plus a short thumb limb. side only mirrors the thumb's x
    // offset, and this builder is called here with side 1.
    addEllipsoid(mesh, {0.0f, -0.29f, 0.008f}, {0.02f, 0.045f, 0.033f}, 12, 8);
    addEllipsoid(mesh, {0.0f, -0.345f, 0.01f}, {0.018f, 0.034f, 0.03f}, 12, 8);
    addLimb(mesh, {-0.004f * side, -0.27f, 0.032f}, {-0.002f * side, -0.31f, 0.045f}, 0.0095f, 0.008f, 8);
}

// [SECTION] Standing person

StandingPersonMeshes buildStandingPerson() {
    StandingPersonMeshes p;
    const auto always = [](glm::vec3, glm::vec3) { return true; };

    const LatheRow torso[] = {
        {0.86f, 0.15f, 0.1f, -0.005f},   {0.95f, 0.144f, 0.094f, -0.004f}, {1.03f, 0.136f, 0.09f, 0.0f},
        {1.12f, 0.146f, 0.097f, 0.004f}, {1.21f, 0.16f, 0.106f, 0.012f},   {1.29f, 0.17f, 0.106f, 0.01f},
        {1.35f, 0.172f, 0.097f, 0.004f}, {1.4f, 0.166f, 0.088f, 0.0f},     {1.432f, 0.142f, 0.074f, 0.0f},
        {1.458f, 0.092f, 0.064f, 0.0f},  {1.475f, 0.066f, 0.058f, 0.004f},
    };
    addLathe(p[PartTorso], torso, 28, 2.6f);

    const LatheRow hips[] = {
        {0.76f, 0.13f, 0.088f, 0.0f},
        {0.82f, 0.145f, 0.097f, -0.003f},
        {0.87f, 0.14f, 0.09f, -0.005f},
        {0.95f, 0.128f, 0.08f, -0.005f},
    };
    addLathe(p[PartHips], hips, 24, 2.4f);

    // Limb parts are given relative to their own joint at the origin, running down -y. Torso,
    // hips, head and hair use figure heights from 0.76 to 1.7.
    addLimb(p[PartUpperThigh], {0.0f, -0.09f, 0.004f}, {0.0f, -0.24f, 0.012f}, 0.072f, 0.069f, 14);
    addLimb(p[PartLowerThigh], {0.0f, -0.25f, 0.012f}, {0.0f, -0.42f, 0.012f}, 0.058f, 0.048f, 14);
    addLimb(p[PartLowerLeg], {0.0f, 0.0f, 0.012f}, {0.0f, -0.12f, 0.0f}, 0.045f, 0.049f, 14);
    addLimb(p[PartLowerLeg], {0.0f, -0.12f, 0.0f}, {0.0f, -0.37f, -0.004f}, 0.05f, 0.032f, 14);
    addEllipsoid(p[PartShoe], {0.0f, -0.405f, 0.03f}, {0.046f, 0.036f, 0.1f}, 16, 10);
    addEllipsoid(p[PartShoe], {0.0f, -0.39f, -0.02f}, {0.042f, 0.04f, 0.05f}, 12, 8);
    addEllipsoid(p[PartSole], {0.0f, -0.447f, 0.03f}, {0.05f, 0.013f, 0.108f}, 16, 6);

    addLimb(p[PartUpperArmTop], {0.0f, -0.035f, 0.0f}, {0.0f, -0.15f, -0.004f}, 0.052f, 0.05f, 14);
    addLimb(p[PartUpperArmLow], {0.0f, -0.1f, -0.002f}, {0.0f, -0.285f, -0.006f}, 0.043f, 0.036f, 14);
    addLimb(p[PartForearm], {0.0f, 0.0f, 0.0f}, {0.0f, -0.07f, 0.004f}, 0.033f, 0.037f, 14);
    addLimb(p[PartForearm], {0.0f, -0.07f, 0.004f}, {0.0f, -0.25f, 0.008f}, 0.038f, 0.025f, 14);
    addHand(p[PartHand], 1.0f);

    // Head, nose and neck. The nose is placed on the sculpted surface so it
    // neither floats nor sinks whatever the head shape does.
    MeshData& head = p[PartHead];
    addHeadShell(head, headCentre, 1.0f, always, 40, 30);
    // The nose runs from a bridge 4 mm inside the surface at head-local y 0.02 to a tip 17 mm
    // proud at y -0.025. Both depths come from headSurfaceDepth, shifted by headCentre.z.
    const float zTop = headSurfaceDepth(0.0f, 0.02f) - 0.004f + headCentre.z;
    const float zTip = headSurfaceDepth(0.0f, -0.025f) + 0.017f + headCentre.z;
    addLimb(head, {0.0f, 1.62f, zTop}, {0.0f, 1.575f, zTip}, 0.007f, 0.011f, 10);
    addEllipsoid(head, {0.0f, 1.569f, zTip - 0.006f}, {0.017f, 0.009f, 0.011f}, 12, 8);
    const LatheRow neck[] = {
        {1.42f, 0.062f, 0.058f, 0.0f},
        {1.47f, 0.057f, 0.054f, 0.004f},
        {1.53f, 0.054f, 0.05f, 0.012f},
    };
    addLathe(head, neck, 18, 2.0f);

    const auto shortHair = [](glm::vec3 u, glm::vec3 q) { return headRegionTest(u, q, 0.052f, 0.012f, -0.045f); };
    const auto longHair = [](glm::vec3 u, glm::vec3 q) { return headRegionTest(u, q, 0.05f, -0.02f, -0.2f); };
    const auto tiedHair = [](glm::vec3 u, glm::vec3 q) { return headRegionTest(u, q, 0.05f, 0.0f, -0.05f); };

    // Each hair, beard and cap shell shares headCentre but scales the surface by 1.035 to 1.12, so
    // it lies just outside the skin; the mask decides which quads remain.
    addHeadShell(p[PartHairShort], headCentre, 1.07f, shortHair, 40, 30);

    addHeadShell(p[PartHairLong], headCentre, 1.09f, longHair, 40, 30);
    const LatheRow longBack[] = {
        {1.41f, 0.07f, 0.035f, -0.075f},
        {1.48f, 0.085f, 0.05f, -0.065f},
        {1.58f, 0.092f, 0.065f, -0.05f},
    };
    addLathe(p[PartHairLong], longBack, 18, 2.0f);

    addHeadShell(p[PartPonytail], headCentre, 1.065f, tiedHair, 40, 30);
    addEllipsoid(p[PartPonytail], {0.0f, 1.63f, -0.104f}, {0.022f, 0.02f, 0.02f}, 10, 8);
    addLimb(p[PartPonytail], {0.0f, 1.62f, -0.117f}, {0.0f, 1.51f, -0.132f}, 0.028f, 0.018f, 10);
    addLimb(p[PartPonytail], {0.0f, 1.51f, -0.132f}, {0.0f, 1.43f, -0.117f}, 0.018f, 0.006f, 10);

    addHeadShell(p[PartBun], headCentre, 1.065f, tiedHair, 40, 30);
    addEllipsoid(p[PartBun], {0.0f, 1.7f, -0.062f}, {0.045f, 0.04f, 0.045f}, 14, 10);

    addHeadShell(p[PartBeard], headCentre, 1.035f, beardRegion, 40, 30);

    // The cap keeps only what lies above scaled y 0.035, and a flat ellipsoid in front at z 0.118
    // forms the brim.
    addHeadShell(p[PartCap], headCentre, 1.12f, [](glm::vec3, glm::vec3 q) { return q.y > 0.035f; }, 32, 24);
    addEllipsoid(p[PartCap], {0.0f, 1.645f, 0.118f}, {0.078f, 0.006f, 0.07f}, 16, 6);

    const LatheRow backpack[] = {
        {1.04f, 0.12f, 0.055f, -0.17f},
        {1.1f, 0.13f, 0.065f, -0.175f},
        {1.3f, 0.125f, 0.062f, -0.17f},
        {1.37f, 0.105f, 0.05f, -0.16f},
    };
    addLathe(p[PartBackpack], backpack, 16, 4.0f);

    // Both sides go into one mesh in figure coordinates with 8 segments, fewer than the 14 used by
    // the separate limb parts.
    for (float s : {-1.0f, 1.0f}) {
        addLimb(p[PartSimpleLegs], {0.088f * s, 0.88f, 0.0f}, {0.088f * s, 0.46f, 0.01f}, 0.07f, 0.05f, 8);
        addLimb(p[PartSimpleLegs], {0.088f * s, 0.46f, 0.01f}, {0.088f * s, 0.04f, 0.02f}, 0.05f, 0.04f, 8);
        addLimb(p[PartSimpleArms], {0.178f * s, 1.39f, 0.0f}, {0.228f * s, 0.855f, 0.01f}, 0.05f, 0.03f, 8);
    }
    return p;
}

} // namespace zlvr::guests
