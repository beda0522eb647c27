// [SECTION] Fence styles
// [SECTION] Floor, fences, booths, awning, entrance arch
// [SECTION] Belts

#include "coasters/render/QueueMeshes.h"

#include "coasters/render/RideMeshParts.h"
#include "engine/render/MeshPrimitives.h"

#include <algorithm>
#include <cmath>

namespace zlvr::coasters {

namespace {

// [SECTION] Fence styles

struct Rail {
    // Height above the ground line between posts, half the rail's thickness, and the drop at
    // mid-bay (non-zero only for cords).
    float height, halfThickness, sag;
};

struct FenceStyleRow {
    float postHalfWidth, postHeight;
    Rail rails[2];
    uint32_t railCount;
    uint32_t piecesPerBay;  // a sagging cord is drawn as straight pieces
    bool capAndBase;
};

// Rows follow QueueFenceStyle: metal, wood, cord. The cord row uses one rail (its second is zero
// and unused), draws each bay as four straight pieces to show the sag, and is the only row that
// adds post caps and base plates.
constexpr FenceStyleRow kFenceStyles[3] = {
    {0.04f, 1.05f, {{1.0f, 0.025f, 0.0f}, {0.55f, 0.02f, 0.0f}}, 2, 1, false},
    {0.07f, 1.05f, {{0.95f, 0.05f, 0.0f}, {0.5f, 0.045f, 0.0f}}, 2, 1, false},
    {0.04f, 0.95f, {{0.85f, 0.022f, 0.12f}, {0.0f, 0.0f, 0.0f}}, 1, 4, true},
};

bool finite(glm::vec3 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

void boxOnAxes(render::MeshData& mesh, glm::vec3 centre, glm::vec3 x, glm::vec3 y, glm::vec3 z, glm::vec3 half) {
    render::addBox(mesh, centre, x, y, z, half, 1.0f, kBevel);
}

// [SECTION] Floor, fences, booths, awning, entrance arch

void addFloor(render::MeshData& mesh, const std::vector<glm::vec3>& quads) {
    // Slab tops sit 0.06 m above the given corners and skirts reach 0.3 m below them; corners come
    // in groups of four, and a trailing group of fewer is ignored.
    const glm::vec3 top(0.0f, 0.06f, 0.0f), down(0.0f, 0.3f, 0.0f);
    for (size_t q = 0; q + 4 <= quads.size(); q += 4) {
        const glm::vec3* p = &quads[q];
        render::addQuad(mesh, p[0] + top, p[1] + top, p[2] + top, p[3] + top, kY, {0, 0}, {1, 0}, {1, 1}, {0, 1});
        // Skirts reach into the ground to hide uneven terrain. Each faces away
        // from the quad's centre: the corner order alone does not tell out
        // from in, as mirrored mazes and access strips wind the other way.
        const glm::vec3 centre = (p[0] + p[1] + p[2] + p[3]) * 0.25f;
        for (int j = 0; j < 4; ++j) {
            const glm::vec3 a = p[j], b = p[(j + 1) % 4];
            render::addQuad(mesh, a - down, b - down, b + top, a + top, (a + b) * 0.5f - centre, {0, 0}, {1, 0},
                            {1, 1}, {0, 1});
        }
    }
}

void addFence(QueueMeshes& out, const FenceStyleRow& style, glm::vec3 A, glm::vec3 B) {
    if (!finite(A) || !finite(B)) return;
    const glm::vec3 d = B - A;
    const float l = std::sqrt(d.x * d.x + d.z * d.z);
    // Written as !(l >= 0.05) so that a NaN length is also rejected.
    if (!(l >= 0.05f)) return;
    const glm::vec3 along(d.x / l, 0.0f, d.z / l), across(-along.z, 0.0f, along.x);
    // One bay per started 1.6 m, clamped before the conversion: l = 5 gives ceil(3.125) = 4 bays
    // and 5 posts 1.25 m apart.
    const uint32_t m = uint32_t(std::clamp(std::ceil(l / 1.6f), 1.0f, float(kMaxFenceBays)));
    const float w = style.postHalfWidth, H = style.postHeight;
    for (uint32_t i = 0; i <= m; ++i) {
        // Posts are spaced along the full segment, height included, so they follow a sloping
        // ground line.
        const glm::vec3 P = A + d * (float(i) / float(m));
        boxOnAxes(out.postsMesh, P + glm::vec3(0.0f, H / 2.0f, 0.0f), along, kY, across, {w, H / 2.0f, w});
        if (style.capAndBase) {
            boxOnAxes(out.postsMesh, P + glm::vec3(0.0f, H + 0.03f, 0.0f), kX, kY, kZ, {0.09f, 0.03f, 0.09f});
            boxOnAxes(out.postsMesh, P + glm::vec3(0.0f, 0.025f, 0.0f), kX, kY, kZ, {0.16f, 0.025f, 0.16f});
        }
    }
    const uint32_t q = style.piecesPerBay;
    for (uint32_t k = 0; k < style.railCount; ++k) {
        const Rail& rail = style.rails[k];
        // Heights follow the ground line between the end posts; a cord sags by
        // `sag` at the middle of each bay.
        auto at = [&](uint32_t bay, float t) {
            // u is the position within the bay, 0 at one post and 1 at the next; 4u(1 − u) peaks
            // at 1 for u = 0.5, so a cord hangs by exactly sag (0.12 m) at mid-bay and meets the
            // posts at full height.
            const float u = float(m) * t - float(bay);
            glm::vec3 p = A + d * t;
            p.y = A.y + d.y * t + rail.height - rail.sag * 4.0f * u * (1.0f - u);
            return p;
        };
        for (uint32_t i = 0; i < m; ++i) {
            for (uint32_t j = 0; j < q; ++j) {
                // For m = 2 bays and q = 4 pieces, piece 2 of bay 1 runs from t = 0.75 to t =
                // 0.875.
                const float t0 = (float(i) + float(j) / float(q)) / float(m);
                const float t1 = (float(i) + float(j + 1) / float(q)) / float(m);
                const glm::vec3 p0 = at(i, t0), p1 = at(i, t1);
                const float c = glm::distance(p0, p1);
                if (c < 0.001f) continue;
                const glm::vec3 X = (p1 - p0) / c;
                // Each piece is a box along its own chord, so rails tilt with the slope and the
                // sag; its height axis is perpendicular to both the chord and the fence's
                // horizontal normal.
                boxOnAxes(out.fencesMesh, (p0 + p1) * 0.5f, X, glm::normalize(glm::cross(across, X)), across,
                    {c / 2.0f, rail.halfThickness, rail.halfThickness});
            }
        }
    }
}

// A waiting booth 1.8 m by 3.1 m around its centre, turned to its facing: a floor slab, four 2.6 m
// corner posts, low side rails and glass panes on both long sides, a roof at 2.65 m and a sign
// board at the facing end.
void addBooth(QueueMeshes& out, const QueueBooth& booth) {
    const glm::vec3 C = booth.center, F = booth.facing, S(-F.z, 0.0f, F.x);
    boxOnAxes(out.boothsMesh, C + glm::vec3(0.0f, 0.08f, 0.0f), S, kY, F, {0.9f, 0.08f, 1.55f});
    for (float p : {-0.8f, 0.8f}) {
        for (float e : {-1.55f, 1.55f})
            boxOnAxes(out.boothsMesh, C + S * p + F * e + glm::vec3(0.0f, 1.3f, 0.0f), S, kY, F, {0.06f, 1.3f, 0.06f});
        boxOnAxes(out.boothsMesh, C + S * p + glm::vec3(0.0f, 0.35f, 0.0f), S, kY, F, {0.04f, 0.2f, 1.55f});
        boxOnAxes(out.glassMesh, C + S * p + glm::vec3(0.0f, 1.4f, 0.0f), S, kY, F, {0.02f, 0.85f, 1.49f});
    }
    boxOnAxes(out.boothsMesh, C + glm::vec3(0.0f, 2.65f, 0.0f), S, kY, F, {1.05f, 0.08f, 1.7f});
    boxOnAxes(out.boothsMesh, C + F * 1.55f + glm::vec3(0.0f, 2.35f, 0.0f), S, kY, F, {0.8f, 0.22f, 0.04f});
}

void addAwning(render::MeshData& mesh, const std::vector<glm::vec3>& corners) {
    if (corners.size() != 4) return;
    float T = corners[0].y;
    glm::vec3 mean(0.0f);
    for (const glm::vec3& c : corners) {
        T = std::max(T, c.y);
        mean += c * 0.25f;
    }
    // The roof sits 3 m above the highest corner, so poles on lower corners come out longer to
    // reach it.
    T += 3.0f;
    for (const glm::vec3& c : corners)
        boxOnAxes(mesh, {c.x, (c.y + T) / 2.0f, c.z}, kX, kY, kZ, {0.08f, (T - c.y) / 2.0f, 0.08f});
    // The roof is a four-sided pyramid with its apex 0.6 m above the roof edge, over the corners'
    // mean.
    const glm::vec3 apex(mean.x, T + 0.6f, mean.z);
    // Both faces of each roof panel, so it is seen from above and below.
    for (int j = 0; j < 4; ++j) {
        const glm::vec3 a(corners[j].x, T, corners[j].z), b(corners[(j + 1) % 4].x, T, corners[(j + 1) % 4].z);
        const glm::vec3 hint = glm::cross(b - a, apex - a);
        render::addTriangle(mesh, a, b, apex, hint, {0, 0}, {1, 0}, {0.5f, 1});
        render::addTriangle(mesh, a, apex, b, -hint, {0, 0}, {0.5f, 1}, {1, 0});
    }
}

void addEntranceArch(render::MeshData& mesh, glm::vec3 E, glm::vec3 D) {
    // The arch stands one step of D behind the entrance point: two 2.7 m posts 1.6 m apart and a
    // sign board centred at 2.85 m.
    const glm::vec3 S(-D.z, 0.0f, D.x), B = E - D;
    for (float p : {-0.8f, 0.8f}) boxOnAxes(mesh, B + S * p + glm::vec3(0.0f, 1.35f, 0.0f), S, kY, D, {0.08f, 1.35f, 0.08f});
    boxOnAxes(mesh, B + glm::vec3(0.0f, 2.85f, 0.0f), S, kY, D, {1.0f, 0.3f, 0.06f});
}

} // namespace

QueueMeshes buildQueueMeshes(const QueueLayout& layout, uint8_t fenceStyle) {
    QueueMeshes out;
    addFloor(out.floorMesh, layout.floorQuads);
    const FenceStyleRow& style = kFenceStyles[std::min<uint8_t>(fenceStyle, 2)];
    for (const QueueSegment& s : layout.fences) addFence(out, style, s.from, s.to);
    for (const QueueBooth& b : layout.booths) addBooth(out, b);
    addAwning(out.awningMesh, layout.awning);
    addEntranceArch(out.entranceMesh, layout.entrance, layout.entranceDirection);
    return out;
}

// [SECTION] Belts

render::MeshData buildBeltMesh() {
    render::MeshData mesh;
    // The belt spans y 0.86 to 0.93 and is 0.024 m thick, so the instance matrix can stretch x
    // freely.
    boxOnAxes(mesh, {0.5f, 0.895f, 0.0f}, kX, kY, kZ, {0.5f, 0.035f, 0.012f});
    return mesh;
}

render::MeshData buildBeltPostMesh() {
    render::MeshData mesh;
    // A 0.95 m post, a 0.04 m base plate and a cap from 0.95 to 1.0 m.
    boxOnAxes(mesh, {0.0f, 0.475f, 0.0f}, kX, kY, kZ, {0.035f, 0.475f, 0.035f});
    boxOnAxes(mesh, {0.0f, 0.02f, 0.0f}, kX, kY, kZ, {0.14f, 0.02f, 0.14f});
    boxOnAxes(mesh, {0.0f, 0.975f, 0.0f}, kX, kY, kZ, {0.055f, 0.025f, 0.055f});
    return mesh;
}

} // namespace zlvr::coasters
