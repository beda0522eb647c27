/*
 * Draws the park's markers each frame: litter on the ground (wrappers and vomit stains), an icon
 * over each nearby staff member, a spinning, pulsing warning above each broken ride, and sector
 * outlines draped over the terrain, plus a preview of the rectangle being placed. The fixed meshes
 * are built once in the constructor and freed in the destructor. The instance lists are members
 * that are cleared and refilled on every draw. Stain shapes come from a small integer hash, so
 * each of the four stain variants looks the same every run. Sector outline meshes are cached and
 * rebuilt only when a hash of the sector list, or the sector count, changes; the preview keeps its
 * own hash.
 */
#include "guests/render/ParkMarkerRenderer.h"

// [SECTION] Stain shapes
// [SECTION] Sector outlines
// [SECTION] Marker meshes
// [SECTION] ParkMarkerRenderer

#include "coasters/CoasterStore.h"
#include "engine/platform/SmallMath.h"
#include "engine/render/CameraView.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/Renderer.h"
#include "management/ManagementState.h"
#include "terrain/TerrainGrid.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace zlvr {
namespace {

// Multipliers that spread the variant and salt numbers before stainHash; changing them reshapes
// every stain.
constexpr uint32_t K1 = 0x2c9277b5u;
constexpr uint32_t K2 = 0x53a9b4fbu;

constexpr glm::vec3 X{1.0f, 0.0f, 0.0f};
constexpr glm::vec3 Y{0.0f, 1.0f, 0.0f};
constexpr glm::vec3 Z{0.0f, 0.0f, 1.0f};

// Axis-aligned box; the overload below takes its own axes so a box can be tilted.
void box(render::MeshData& mesh, glm::vec3 centre, glm::vec3 half) {
    render::addBox(mesh, centre, X, Y, Z, half, 1.0f, 0.02f);
}

void box(render::MeshData& mesh, glm::vec3 centre, glm::vec3 half, glm::vec3 ax, glm::vec3 ay, glm::vec3 az) {
    render::addBox(mesh, centre, ax, ay, az, half, 1.0f, 0.02f);
}

glm::mat4 yawMatrix(float yaw) { return glm::rotate(glm::mat4(1.0f), yaw, Y); }

} // namespace

// [SECTION] Stain shapes

float stainHash(uint32_t x) {
    // Xor-shifts and a multiply mix the bits, then only the low 16 bits are kept and scaled, so
    // the result lies in [0, 1]: low bits 0 give 0, all set give exactly 1.
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    return float(x & 0xffffu) / 65535.0f;
}

void addStainBlob(render::MeshData& mesh, glm::vec2 centre, float radius, float raise, uint32_t v, uint32_t salt,
                  int32_t segments) {
    // Fewer than one segment would divide by zero below, so nothing is added.
    if (segments < 1) return;
    // Three phase angles of 0 to 6.28, taken from the variant and the salt, so blobs of one stain
    // with different salts get different outlines.
    const uint32_t base = v * K1 - salt * K2;
    const float g1 = 6.28f * stainHash(base + K1);
    const float g2 = 6.28f * stainHash(base + 0xd8e8c2bau);
    const float g3 = 6.28f * stainHash(base + 0x853f0dbfu);
    const uint32_t c = uint32_t(mesh.vertices.size());
    // The centre vertex is raised by `raise` while the rim stays at y 0, giving a shallow dome;
    // every normal still points straight up.
    mesh.vertices.push_back({{centre.x, raise, centre.y}, Y, {0.5f, 0.5f}});
    // There are segments + 1 rim vertices. The first and last share angles 0 and 2π, so the fan
    // closes without wrapping its indices.
    for (int32_t j = 0; j <= segments; ++j) {
        const float a = float(j) / float(segments) * kTwoPi;
        // The radius wobbles with three, five and nine lobes at hashed phases, by at most 0.28 +
        // 0.16 + 0.09 = 0.53 of itself, so the rim stays between 0.47 and 1.53 times the radius.
        const float r = radius * (1.0f + 0.28f * std::sin(3.0f * a + g1) + 0.16f * std::sin(5.0f * a + g2) +
                                  0.09f * std::sin(9.0f * a + g3));
        mesh.vertices.push_back({{centre.x + r * std::cos(a), 0.0f, centre.y + r * std::sin(a)},
                                 Y,
                                 {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)}});
    }
    // Each fan triangle is centre, next rim vertex, this rim vertex. With x = cos a and z = sin a,
    // this order gives a right-handed normal pointing up (+y), matching the stored normals.
    for (int32_t j = 0; j < segments; ++j) {
        mesh.indices.push_back(c);
        mesh.indices.push_back(c + uint32_t(j) + 2);
        mesh.indices.push_back(c + uint32_t(j) + 1);
    }
}

// A deterministic shape for each v. It has a 0.34 m main blob and a 0.2 m second blob offset
// 0.22–0.32 m in x and up to 0.08 m either way in z. It also has 4 to 8 droplets (8 only when the
// hash is exactly 1), each 0.03–0.08 m across in radius and 0.45–0.8 m from the centre.
render::MeshData buildVomitStainMesh(uint32_t v) {
    render::MeshData mesh;
    addStainBlob(mesh, {0.0f, 0.0f}, 0.34f, 0.018f, v, 10, 28);
    const glm::vec2 second{0.22f + 0.1f * stainHash(v * K1 + 0x319558c4u),
                           0.08f - 0.16f * stainHash(v * K1 + 0xddeba3c9u)};
    addStainBlob(mesh, second, 0.2f, 0.014f, v, 20, 20);
    const uint32_t n = 4 + uint32_t(4.0f * stainHash(v * K1 + 0x8a41eeceu));
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t b = v * K1 - i * K2 + K1;
        const float angle = 6.28f * stainHash(b + 0x321cca96u);
        const float distance = 0.45f + 0.35f * stainHash(b - 0x12844738u);
        const float radius = 0.03f + 0.05f * stainHash(b - 0x57255906u);
        // The droplet salts 60, 63, 66 and onward differ from the main blobs' 10 and 20, so their
        // wobble phases differ too.
        addStainBlob(mesh, {std::cos(angle) * distance, std::sin(angle) * distance}, radius, 0.006f, v,
                     (i + 20) * 3, 10);
    }
    return mesh;
}

// [SECTION] Sector outlines

uint64_t sectorListHash(const std::vector<management::Sector>& sectors) {
    // Xor-then-multiply, in list order, over each corner rounded to 0.1 m and then the colour. For
    // example, 12.34 enters the hash as 123, so corner moves of a few centimetres may leave the
    // hash unchanged, while reordering the sectors changes it.
    constexpr uint64_t kPrime = 0x100000001b3ull;
    uint64_t h = 0x14650fb0739d0383ull;
    for (const management::Sector& s : sectors) {
        for (float value : {s.minX, s.minZ, s.maxX, s.maxZ}) {
            // A non-finite or huge corner has no rounding; any fixed value
            // keeps the hash defined.
            const double scaled = double(value) * 10.0;
            const int64_t rounded = std::isfinite(scaled) && std::fabs(scaled) < 9.0e18 ? std::llround(scaled) : 0;
            h ^= uint64_t(rounded);
            h *= kPrime;
        }
        h ^= uint64_t(s.colour);
        h *= kPrime;
    }
    return h;
}

void buildSectorOutline(render::MeshData& out, const management::Sector& sector, const terrain::TerrainGrid& terrain,
                        float lift) {
    // Heights outside the terrain square [0, extent] read as 0, so off-map corners never query the
    // grid.
    const float extent = terrain.extent();
    const auto ground = [&](float x, float z) {
        return x >= 0.0f && x <= extent && z >= 0.0f && z <= extent ? terrain.heightAt(x, z) : 0.0f;
    };
    // The corner loop is closed by repeating the first corner, so edge e runs from corners[e] to
    // corners[e + 1].
    const std::array<glm::vec2, 5> corners = {glm::vec2(sector.minX, sector.minZ), glm::vec2(sector.maxX, sector.minZ),
                                              glm::vec2(sector.maxX, sector.maxZ), glm::vec2(sector.minX, sector.maxZ),
                                              glm::vec2(sector.minX, sector.minZ)};
    for (int e = 0; e < 4; ++e) {
        const glm::vec2 p = corners[e];
        const glm::vec2 q = corners[e + 1];
        const float length = glm::length(q - p);
        // A damaged park file may hold a finite but enormous rectangle; capping
        // the pieces keeps its outline a bounded mesh (any edge up to 5 km is
        // still cut every 2.5 m).
        const float pieces = length / 2.5f;
        // A 10 m edge gives 4 pieces of 2.5 m. A 1 m edge gives 0.4, truncated to 0 and raised to
        // 1. NaN or infinite lengths give a single piece.
        const int32_t n = std::isfinite(pieces) ? std::clamp(int32_t(std::min(pieces, 2048.0f)), 1, 2048) : 1;
        // A zero-length edge still gets a direction. o is the half-width offset, so the strip is 1
        // m wide and centred on the edge.
        const glm::vec2 d = length <= 0.001f ? glm::vec2(1.0f, 0.0f) : (q - p) / length;
        const glm::vec2 o = glm::vec2(-d.y, d.x) * 0.5f;
        const auto lifted = [&](glm::vec2 c) { return glm::vec3(c.x, ground(c.x, c.y) + lift, c.y); };
        for (int32_t k = 0; k < n; ++k) {
            // Each piece is a quad whose four corners sit on the ground plus lift, so the strip
            // follows the slope piece by piece.
            const glm::vec2 a = p + (q - p) * (float(k) / float(n));
            const glm::vec2 b = p + (q - p) * (float(k + 1) / float(n));
            const glm::vec3 c0 = lifted(a - o), c1 = lifted(b - o), c2 = lifted(b + o), c3 = lifted(a + o);
            const glm::vec3 cross = glm::cross(c1 - c0, c3 - c0);
            // The normal comes from two edges of the quad; a near-zero area falls back to straight
            // up.
            glm::vec3 normal = glm::length(cross) < 1e-8f ? Y : glm::normalize(cross);
            const uint32_t first = uint32_t(out.vertices.size());
            // When the cross product points down, the normal is negated and the corners are stored
            // in reverse order, so the stored normal and the triangle winding agree and both face
            // up.
            if (normal.y < 0.0f) {
                normal = -normal;
                out.vertices.push_back({c0, normal, {0.0f, 0.0f}});
                out.vertices.push_back({c3, normal, {0.0f, 1.0f}});
                out.vertices.push_back({c2, normal, {1.0f, 1.0f}});
                out.vertices.push_back({c1, normal, {1.0f, 0.0f}});
            } else {
                out.vertices.push_back({c0, normal, {0.0f, 0.0f}});
                out.vertices.push_back({c1, normal, {1.0f, 0.0f}});
                out.vertices.push_back({c2, normal, {1.0f, 1.0f}});
                out.vertices.push_back({c3, normal, {0.0f, 1.0f}});
            }
            // Two triangles per quad: 0-1-2 and 0-2-3.
            for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) out.indices.push_back(first + i);
        }
    }
    // A post 0.36 m square and 2 m tall stands at each corner, its base on the ground without the
    // lift.
    for (int c = 0; c < 4; ++c) {
        const glm::vec2 p = corners[c];
        box(out, {p.x, ground(p.x, p.y) + 1.0f, p.y}, {0.18f, 1.0f, 0.18f});
    }
}

// [SECTION] Marker meshes

namespace {

// Wrapper: a flat 0.28 by 0.18 m base with a smaller box on top whose x axis is tipped out of
// line.
render::MeshData wrapperShape() {
    render::MeshData m;
    box(m, {0.0f, 0.015f, 0.0f}, {0.14f, 0.015f, 0.09f});
    box(m, {0.03f, 0.04f, 0.02f}, {0.08f, 0.02f, 0.06f}, glm::normalize(glm::vec3(1.0f, 0.2f, 0.4f)), Y,
        glm::normalize(glm::vec3(-0.4f, 0.0f, 1.0f)));
    return m;
}

// Breakdown sign: a 1.6 m square, 0.24 m thick, turned 45° within its plane so it stands as a
// diamond.
render::MeshData warningShape() {
    render::MeshData m;
    box(m, {0.0f, 0.0f, 0.0f}, {0.8f, 0.8f, 0.12f}, glm::normalize(glm::vec3(1.0f, 1.0f, 0.0f)),
        glm::normalize(glm::vec3(-1.0f, 1.0f, 0.0f)), Z);
    return m;
}

// Icon background: a disc 0.6 m across and 0.05 m thick, scaled further per instance.
render::MeshData iconBackShape() {
    render::MeshData m = render::makeSphere(1.0f, 20, 8);
    for (render::Vertex& v : m.vertices) v.position *= glm::vec3(0.3f, 0.3f, 0.025f);
    return m;
}

// Wrench made of five boxes: handle, crossbar, two jaws and an end block, 0.6 m tall overall.
render::MeshData wrenchShape() {
    render::MeshData m;
    box(m, {0.0f, -0.08f, 0.0f}, {0.035f, 0.18f, 0.03f});
    box(m, {0.0f, 0.115f, 0.0f}, {0.12f, 0.035f, 0.03f});
    box(m, {-0.0875f, 0.21f, 0.0f}, {0.0325f, 0.06f, 0.03f});
    box(m, {0.0875f, 0.21f, 0.0f}, {0.0325f, 0.06f, 0.03f});
    box(m, {0.0f, -0.285f, 0.0f}, {0.065f, 0.045f, 0.03f});
    return m;
}

// Broom: a handle, a crossbar and seven bristles. Bristle k is centred 0.038k m to the side and
// leans by its own axes; dividing by sqrt((0.024k)² + 0.24²) makes those axes unit length, e.g. k
// = 3 gives 0.2506.
render::MeshData broomShape() {
    render::MeshData m;
    box(m, {0.0f, 0.15f, 0.0f}, {0.022f, 0.21f, 0.03f});
    box(m, {0.0f, -0.08f, 0.0f}, {0.1f, 0.03f, 0.03f});
    for (int k = -3; k <= 3; ++k) {
        const float fk = float(k);
        const float length = std::sqrt((0.024f * fk) * (0.024f * fk) + 0.24f * 0.24f);
        box(m, {0.038f * fk, -0.22f, 0.0f}, {0.013f, length / 2.0f, 0.03f},
            glm::vec3(0.24f, 0.024f * fk, 0.0f) / length, glm::vec3(-0.024f * fk, 0.24f, 0.0f) / length, Z);
    }
    return m;
}

// Sleep mark: a Z made of two 0.22 m bars and a diagonal turned 45°.
render::MeshData sleepShape() {
    render::MeshData m;
    box(m, {0.0f, 0.115f, 0.0f}, {0.11f, 0.025f, 0.03f});
    box(m, {0.0f, -0.115f, 0.0f}, {0.11f, 0.025f, 0.03f});
    box(m, {0.0f, 0.0f, 0.0f}, {0.15f, 0.025f, 0.03f}, glm::normalize(glm::vec3(1.0f, 1.0f, 0.0f)),
        glm::normalize(glm::vec3(-1.0f, 1.0f, 0.0f)), Z);
    return m;
}

// Wrapper colours, chosen by variant % 5.
constexpr std::array<glm::vec3, 5> kWrapperPalette = {
    glm::vec3(0.9f, 0.9f, 0.85f), glm::vec3(0.85f, 0.15f, 0.1f), glm::vec3(0.95f, 0.8f, 0.1f),
    glm::vec3(0.15f, 0.35f, 0.8f), glm::vec3(0.25f, 0.6f, 0.25f)};

render::Material plainMaterial(glm::vec4 colour, float roughness, glm::vec3 emissive = glm::vec3(0.0f)) {
    render::Material m;
    m.colour = colour;
    m.metallic = 0.0f;
    m.roughness = roughness;
    m.emissive = emissive;
    return m;
}

} // namespace

// [SECTION] ParkMarkerRenderer

ParkMarkerRenderer::ParkMarkerRenderer(render::Renderer& renderer) : renderer(renderer) {
    // All marker meshes are made once; stain variants 0 to 3 each get their own mesh.
    wrapperMesh = renderer.createMesh(wrapperShape(), "Basura: envoltorio");
    warningMesh = renderer.createMesh(warningShape(), "Aviso de avería");
    for (uint32_t v = 0; v < 4; ++v)
        stainMeshes[v] = renderer.createMesh(buildVomitStainMesh(v), "Basura: mancha de vómito");
    iconBackMesh = renderer.createMesh(iconBackShape(), "Icono: fondo");
    wrenchMesh = renderer.createMesh(wrenchShape(), "Icono: llave");
    broomMesh = renderer.createMesh(broomShape(), "Icono: escoba");
    sleepMesh = renderer.createMesh(sleepShape(), "Icono: zzz");
}

// Frees every fixed mesh, the preview and each cached sector outline.
ParkMarkerRenderer::~ParkMarkerRenderer() {
    for (render::MeshHandle mesh : {wrapperMesh, warningMesh, iconBackMesh, wrenchMesh, broomMesh, sleepMesh,
                                    previewMesh})
        renderer.destroyMesh(mesh);
    for (render::MeshHandle mesh : stainMeshes) renderer.destroyMesh(mesh);
    for (render::MeshHandle mesh : sectorMeshes) renderer.destroyMesh(mesh);
}

void ParkMarkerRenderer::draw(const render::CameraView& camera, const management::ManagementState& state,
                              const coasters::CoasterStore& rides, double time) {
    const glm::vec3 eye = camera.eye;

    // Litter.
    wrapperInstances.clear();
    // The instance lists are members, so each frame clears them instead of reallocating.
    for (auto& list : stainInstances) list.clear();
    for (const management::LitterItem& item : state.litter.items) {
        if (!item.alive) continue;
        const glm::vec3 p(item.x, item.y, item.z);
        const glm::vec3 d = p - eye;
        // Litter farther than 220 m (48400 = 220²) is not drawn.
        if (glm::dot(d, d) > 48400.0f) continue;
        const uint32_t variant = item.variant;
        if (item.kind == management::Wrapper) {
            render::InstanceData inst;
            // Wrappers lie 0.07 m above the litter point, turned by its rotation and coloured from
            // the palette.
            inst.model = glm::translate(glm::mat4(1.0f), {p.x, p.y + 0.07f, p.z}) * yawMatrix(item.rotation);
            inst.params = glm::vec4(kWrapperPalette[variant % 5], 1.0f);
            wrapperInstances.push_back(inst);
        } else {
            // A stain's variant sets its spread, lift, shade and mesh. Variant 10 gives scale 3 ·
            // 0.08 + 0.85 = 1.09 in x and z, a 0.05 m lift, shade (10 >> 3) % 4 = 1, i.e. +0.05 on
            // red and green, and mesh 10 % 4 = 2.
            const float s = float(variant % 7) * 0.08f + 0.85f;
            const float lift = float(variant % 5) * 0.003f + 0.05f;
            const float shade = 0.05f * float((variant >> 3) % 4);
            render::InstanceData inst;
            inst.model = glm::translate(glm::mat4(1.0f), {p.x, p.y + lift, p.z}) * yawMatrix(item.rotation) *
                         glm::scale(glm::mat4(1.0f), {s, 1.0f, s});
            inst.params = {0.9f + shade, 0.9f + shade, 0.9f, 1.0f};
            stainInstances[variant % 4].push_back(inst);
        }
    }
    renderer.drawInstanced(wrapperMesh, wrapperInstances, plainMaterial({1.0f, 1.0f, 1.0f, 1.0f}, 0.6f), false);
    // All four stain meshes share one material.
    const render::Material stainMaterial = plainMaterial({0.52f, 0.5f, 0.2f, 1.0f}, 0.2f);
    for (uint32_t v = 0; v < 4; ++v) renderer.drawInstanced(stainMeshes[v], stainInstances[v], stainMaterial, false);

    // Staff icons.
    iconBackInstances.clear();
    wrenchInstances.clear();
    broomInstances.clear();
    sleepInstances.clear();
    const float clock = float(std::fmod(time, 3600.0));
    for (const management::StaffMember& member : state.staff) {
        if (!member.alive) continue;
        const glm::vec3 p = member.position;
        const glm::vec3 toMember = p - eye;
        const float d2 = glm::dot(toMember, toMember);
        // Icons are drawn only within 160 m (25600 = 160²).
        if (d2 > 25600.0f) continue;
        // Icon size grows with distance: 1 up to 30 m, 2 at 60 m, and capped at 3 from 90 m.
        const float size = std::clamp(std::sqrt(d2) / 30.0f, 1.0f, 3.0f);
        // The yaw turns the icon's local +z towards the camera in the horizontal plane.
        const float yaw = std::atan2(eye.x - p.x, eye.z - p.z);
        const glm::mat4 facing = yawMatrix(yaw);
        // Base height is 2.05 m above the member plus 0.3 m per size unit. ph is a per-member
        // phase of 0 to 6.22 from the seed.
        const float y0 = p.y + 2.05f + 0.3f * size;
        const float ph = float(member.seed % 100) * 0.0628f;
        // Same idle test as the staff figures: three Z marks replace the icon. Each mark's
        // fraction f cycles from 0 to 1 at 0.45 per second, the marks a third apart. As f grows, a
        // mark drifts sideways from 0.1 to 0.7 size units, rises from -0.2 to 0.9 and grows from
        // 0.35 to 1.1 times the size, then starts over.
        if (member.phase == management::Patrolling && member.idleTime >= 12.0f) {
            const glm::vec3 right(facing[0]);
            for (int i = 0; i < 3; ++i) {
                const float f = std::fmod(float(i) / 3.0f + clock * 0.45f + ph, 1.0f);
                const glm::vec3 at = glm::vec3(p.x, y0, p.z) + right * (size * (0.6f * f + 0.1f)) +
                                     glm::vec3(0.0f, size * (1.1f * f - 0.2f), 0.0f);
                render::InstanceData inst;
                // Each mark is tilted 0.25 rad within the facing plane.
                inst.model = glm::translate(glm::mat4(1.0f), at) * facing *
                             glm::rotate(glm::mat4(1.0f), 0.25f, Z) *
                             glm::scale(glm::mat4(1.0f), glm::vec3(size * (0.75f * f + 0.35f)));
                inst.params = {0.75f, 0.88f, 1.0f, 1.0f};
                sleepInstances.push_back(inst);
            }
            continue;
        }
        // Active icons bob ±0.06 m at 2.5 rad/s, phase-shifted per member.
        const float y = y0 + 0.06f * std::sin(clock * 2.5f + ph * 10.0f);
        const glm::mat4 m = glm::translate(glm::mat4(1.0f), {p.x, y, p.z}) * facing *
                            glm::scale(glm::mat4(1.0f), glm::vec3(size));
        const bool mechanic = member.kind == management::Mechanic;
        render::InstanceData back;
        back.model = m;
        // Mechanics get an orange disc and the wrench; all other staff get green and the broom.
        back.params = mechanic ? glm::vec4(0.95f, 0.45f, 0.05f, 1.0f) : glm::vec4(0.15f, 0.6f, 0.2f, 1.0f);
        iconBackInstances.push_back(back);
        render::InstanceData tool;
        // The tool sits 0.045 units in front of the disc centre before scaling, which clears the
        // disc's 0.025 half-thickness, and is tilted by -0.7 or 0.5 rad.
        tool.model = m * glm::translate(glm::mat4(1.0f), {0.0f, 0.0f, 0.045f}) *
                     glm::rotate(glm::mat4(1.0f), mechanic ? -0.7f : 0.5f, Z);
        (mechanic ? wrenchInstances : broomInstances).push_back(tool);
    }
    const render::Material iconMaterial = plainMaterial({1.0f, 1.0f, 1.0f, 1.0f}, 0.6f, glm::vec3(0.35f));
    renderer.drawInstanced(iconBackMesh, iconBackInstances, iconMaterial, false);
    renderer.drawInstanced(wrenchMesh, wrenchInstances, iconMaterial, false);
    renderer.drawInstanced(broomMesh, broomInstances, iconMaterial, false);
    renderer.drawInstanced(sleepMesh, sleepInstances, iconMaterial, false);

    // Breakdown warnings.
    const float pulse = float(0.5 * std::sin(6.0 * time) + 0.5);
    const render::Material warning =
        plainMaterial({0.95f, 0.1f, 0.05f, 1.0f}, 0.4f, (pulse + 0.5f) * glm::vec3(3.0f, 0.3f, 0.2f));
    // Spin of 2 rad/s, wrapped to one turn in double before narrowing to float.
    const float spin = float(std::fmod(2.0 * time, double(kTwoPi)));
    // Only indices present in both the upkeep list and the ride list are read.
    const size_t count = std::min(state.upkeep.size(), rides.coasters.size());
    for (size_t u = 0; u < count; ++u) {
        const coasters::Coaster& ride = rides.coasters[u];
        if (!ride.exists || !state.upkeep[u].broken) continue;
        // Flat rides place the sign 2.5 m above their listed height and other rides at 6 m, both
        // measured from the station.
        const float height =
            ride.kind == coasters::FlatRide ? coasters::flatRideInfo(ride.flatType).height + 2.5f : 6.0f;
        const glm::mat4 m =
            glm::translate(glm::mat4(1.0f), ride.station + glm::vec3(0.0f, height + 0.4f * pulse, 0.0f)) *
            yawMatrix(spin);
        renderer.drawMesh(warningMesh, m, warning);
    }
}

void ParkMarkerRenderer::drawSectors(const std::vector<management::Sector>& sectors,
                                     const terrain::TerrainGrid& terrain, std::optional<uint32_t> highlighted,
                                     std::optional<glm::vec4> pending) {
    const uint64_t h = sectorListHash(sectors);
    // Every outline is rebuilt when the hash or the sector count differs; otherwise the cached
    // meshes are reused.
    if (h != sectorHash || sectorMeshes.size() != sectors.size()) {
        sectorHash = h;
        for (render::MeshHandle mesh : sectorMeshes) renderer.destroyMesh(mesh);
        sectorMeshes.clear();
        for (const management::Sector& sector : sectors) {
            render::MeshData mesh;
            buildSectorOutline(mesh, sector, terrain, 0.08f);
            // A sector with no vertices keeps an empty handle, so mesh indices still line up with
            // sector indices.
            sectorMeshes.push_back(mesh.vertices.empty() ? render::MeshHandle{}
                                                         : renderer.createMesh(mesh, "Sector: borde"));
        }
    }
    for (size_t i = 0; i < sectorMeshes.size(); ++i) {
        if (!sectorMeshes[i]) continue;
        // The colour comes from the six-entry palette by colour % 6. The highlighted sector glows
        // at 1.8 times its colour, the others at 0.55.
        const glm::vec3 colour = management::sectorPalette[sectors[i].colour % 6];
        const bool lit = highlighted && *highlighted == i;
        renderer.drawMesh(sectorMeshes[i], glm::mat4(1.0f),
                          plainMaterial(glm::vec4(colour, 1.0f), 0.5f, colour * (lit ? 1.8f : 0.55f)));
    }
    if (!pending) return;

    // pending holds two corners as (x, z, x, z): the x and z components are the two x values, and
    // y and w the two z values. Sorting them here lets any drag direction make a valid rectangle.
    management::Sector rect;
    rect.minX = std::min(pending->x, pending->z);
    rect.maxX = std::max(pending->x, pending->z);
    rect.minZ = std::min(pending->y, pending->w);
    rect.maxZ = std::max(pending->y, pending->w);
    // The preview has its own hash, so it is rebuilt only when its rounded corners change. Its
    // lift of 0.1 keeps it above the sector outlines' 0.08.
    const uint64_t hp = sectorListHash({rect});
    if (hp != previewHash) {
        previewHash = hp;
        renderer.destroyMesh(previewMesh);
        previewMesh = {};
        render::MeshData mesh;
        buildSectorOutline(mesh, rect, terrain, 0.1f);
        if (!mesh.vertices.empty()) previewMesh = renderer.createMesh(mesh, "Sector: vista previa");
    }
    if (previewMesh)
        renderer.drawMesh(previewMesh, glm::mat4(1.0f),
                          plainMaterial({0.95f, 0.92f, 0.35f, 1.0f}, 0.7f, {0.9f, 0.85f, 0.25f}));
}

} // namespace zlvr
