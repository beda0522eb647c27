/*
 * Builds water-slide geometry from a track's samples. Every second sample, plus the last, becomes
 * a ring. sweepChannelArc turns the rings into the inner trough (facing in), the outer shell 7 cm
 * further out (facing out) and a narrower water sheet. It offsets its indices by the vertices
 * already in the mesh, so several sweeps can share one mesh. Flat lips then join the two trough
 * arcs along each top edge. A tower is built at the first sample, with a platform, legs down to
 * the ground and zigzag stairs.
 */
#include "coasters/render/SlideMeshes.h"

#include "coasters/render/RideMeshParts.h"
#include "engine/render/MeshPrimitives.h"
#include "terrain/TerrainGrid.h"

#include <cmath>

namespace zlvr::coasters {

namespace {

// Angles are in radians and measured from straight down. 100 degrees either side takes the trough
// edges 10 degrees above horizontal.
constexpr float kTroughHalfAngle = 1.7453293f; // 100 degrees
constexpr float kWaterHalfAngle = 0.87266463f; // 50 degrees
constexpr float kWall = 0.07f;

// Theta 0 gives -up (straight down), and theta = π/2 gives `right`.
glm::vec3 arcDirection(const TrackSample& s, float theta) {
    return std::sin(theta) * s.right - std::cos(theta) * s.up;
}

// A slide starts level; `fallback` only stands in for a vertical start.
glm::vec3 horizontal(glm::vec3 v, glm::vec3 fallback) {
    const glm::vec3 flat(v.x, 0.0f, v.z);
    const float len = glm::length(flat);
    return len > 1e-6f ? flat / len : fallback;
}

void addTower(render::MeshData& mesh, const TrackSample& s, const terrain::TerrainGrid* terrain, float radius) {
    // The platform centre lies the channel radius plus 15 cm under the first sample, and one
    // forward vector behind it.
    const glm::vec3 t = s.position - (radius + 0.15f) * s.up - s.forward;
    const float g = terrain ? terrain->heightAt(t.x, t.z) : t.y - 10.0f;
    const glm::vec3 r = horizontal(s.right, {1, 0, 0});
    // The fallback for forward is square to `r` in the horizontal plane.
    const glm::vec3 f = horizontal(s.forward, glm::cross(kY, r));

    render::addBox(mesh, t, r, kY, f, {2.2f, 0.12f, 2.2f}, 1.0f, kBevel);
    for (float a : {-1.0f, 1.0f}) {
        for (float b : {-1.0f, 1.0f}) {
            const glm::vec3 c = t + 2.0f * a * r + 2.0f * b * f;
            // Each leg runs from 20 cm below the ground up to the platform. For t.y = 10 and g =
            // 0, the centre is 4.9 and the half-height is 5.1, so it spans −0.2 to 10.
            render::addBox(mesh, {c.x, (t.y + g - 0.2f) * 0.5f, c.z}, kX, kY, kZ,
                           {0.15f, (t.y - g + 0.2f) * 0.5f, 0.15f}, 1.0f, kBevel);
            render::addBox(mesh, {c.x, t.y + 0.55f, c.z}, kX, kY, kZ, {0.05f, 0.55f, 0.05f}, 1.0f, kBevel);
        }
    }
    for (float side : {-1.0f, 1.0f})
        render::addBox(mesh, t + 2.0f * side * r + glm::vec3(0, 1.05f, 0), r, kY, f, {0.04f, 0.04f, 2.0f}, 1.0f,
                       kBevel);
    // The back, towards the stairs, stays open.
    render::addBox(mesh, t + 2.0f * f + glm::vec3(0, 1.05f, 0), r, kY, f, {2.0f, 0.04f, 0.04f}, 1.0f, kBevel);

    // Flights of twelve steps zigzag across the back of the tower.
    // A tower taller than 1 km only comes from damaged input; its steps grow
    // taller instead of growing in number.
    const float climb = t.y - g;
    // Written as a negated comparison so that a NaN climb also adds no stairs. Below 25 cm there
    // are no steps.
    if (!(climb >= 0.25f)) return;
    // The tower gets four steps per metre, truncated. A 3.1 m climb gives 12 steps of about 0.258
    // m each; the 1000 m cap limits a tower to 4000 steps.
    const int64_t steps = static_cast<int64_t>(std::trunc(std::min(climb, 1000.0f) * 4.0f));
    const float rise = climb / float(steps);
    for (int64_t k = 0; k < steps; ++k) {
        const int64_t flight = k / 12;
        int64_t place = k % 12;
        // Odd flights run the other way and sit 1.1 m further back. Place 0 to 11 spans −1.65 to
        // +1.65 m across the tower.
        if (flight % 2 == 1) place = 11 - place;
        const float lateral = 0.3f * float(place) - 1.65f;
        const float back = 2.8f + 1.1f * float(flight % 2);
        // The top of step k lies at g + (k + 1) × rise, so the last step meets the platform height
        // t.y.
        render::addBox(mesh,
                       {t.x - f.x * back + r.x * lateral, g + float(k + 1) * rise - 0.06f,
                        t.z - f.z * back + r.z * lateral},
                       r, kY, f, {0.15f, 0.06f, 0.5f}, 1.0f, kBevel);
    }
}

} // namespace

void sweepChannelArc(const std::vector<uint32_t>& sampleIndices, const std::vector<TrackSample>& samples,
                     render::MeshData& mesh, float radius, float halfAngle, uint32_t steps, bool inwards,
                     float uScale) {
    // Zero steps would divide by zero in theta.
    if (steps == 0) return;
    // Every index below is offset by the vertices already in the mesh.
    const uint32_t base = static_cast<uint32_t>(mesh.vertices.size());
    uint32_t rings = 0;
    for (uint32_t index : sampleIndices) {
        // Only accepted samples count as rings, so the stitching below never reaches a skipped
        // one.
        if (index >= samples.size()) continue;
        const TrackSample& s = samples[index];
        for (uint32_t i = 0; i <= steps; ++i) {
            const float theta = 2.0f * halfAngle * float(i) / float(steps) - halfAngle;
            const glm::vec3 a = arcDirection(s, theta);
            // The texture's u runs across the arc and its v is the sample's distance, so the
            // texture runs along the slide.
            mesh.vertices.push_back({s.position + radius * a, inwards ? -a : a, {uScale * float(i) / float(steps), s.distance}});
        }
        ++rings;
    }
    if (rings < 2) return;
    for (uint32_t k = 0; k + 1 < rings; ++k) {
        for (uint32_t j = 0; j < steps; ++j) {
            // a and b lie on ring k, and c and d are the same arc positions on ring k + 1. The
            // winding flips with `inwards` so that the front faces match the normals.
            const uint32_t a = base + k * (steps + 1) + j, b = a + 1, c = a + steps + 1, d = c + 1;
            if (inwards) mesh.indices.insert(mesh.indices.end(), {a, b, c, b, d, c});
            else mesh.indices.insert(mesh.indices.end(), {a, c, b, b, c, d});
        }
    }
}

SlideMeshes buildSlideMeshes(const TrackPath& path, const terrain::TerrainGrid* terrain, float channelRadius) {
    SlideMeshes out;
    const std::vector<TrackSample>& samples = path.samples;
    if (samples.size() < 2) return out;
    const float R = channelRadius;

    std::vector<uint32_t> listed;
    // With 6 samples the list is 0, 2 and 4, and then 5 is added as the last sample.
    for (uint32_t i = 0; i < samples.size(); i += 2) listed.push_back(i);
    if (listed.back() != samples.size() - 1) listed.push_back(static_cast<uint32_t>(samples.size() - 1));

    // There are 14 segments over 200 degrees for both trough arcs, and 6 over 100 degrees for the
    // water sheet, which lies 3 cm inside the trough.
    sweepChannelArc(listed, samples, out.channel, R, kTroughHalfAngle, 14, true, 1.0f);
    sweepChannelArc(listed, samples, out.channel, R + kWall, kTroughHalfAngle, 14, false, 1.0f);
    sweepChannelArc(listed, samples, out.water, R - 0.03f, kWaterHalfAngle, 6, true, 1.0f);

    for (size_t k = 0; k + 1 < listed.size(); ++k) {
        const TrackSample& a = samples[listed[k]];
        const TrackSample& b = samples[listed[k + 1]];
        for (float side : {-1.0f, 1.0f}) {
            const glm::vec3 dirA = arcDirection(a, kTroughHalfAngle * side);
            const glm::vec3 dirB = arcDirection(b, kTroughHalfAngle * side);
            // Each lip closes the gap between the inner edge (at R) and the outer edge (at R +
            // kWall) at ±100 degrees. Its normal is flipped per side.
            render::addQuad(out.channel, a.position + R * dirA, b.position + R * dirB,
                            b.position + (R + kWall) * dirB, a.position + (R + kWall) * dirA,
                            side * glm::normalize(glm::cross(dirA, a.forward)), {0, 0}, {1, 0}, {1, 1}, {0, 1});
        }
    }

    addTower(out.tower, samples[0], terrain, R);
    return out;
}

} // namespace zlvr::coasters
