#include "coasters/render/BoatChannelMeshes.h"

#include "coasters/render/RideMeshParts.h"
#include "engine/render/MeshPrimitives.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zlvr::coasters {

namespace {

constexpr float kInner = 1.058f;   // inner wall, along right
constexpr float kOuter = 1.158f;   // outer wall
constexpr float kFloor = -1.15f;   // along up
constexpr float kUnder = -1.25f;
constexpr float kTop = -0.1f;
constexpr float kCurrent = 3.2f;   // the river's current on the level, m/s

void addFrameBox(render::MeshData& mesh, const TrackSample& s, glm::vec3 centre, glm::vec3 half) {
    render::addBox(mesh, centre, s.right, s.up, s.forward, half, 1.0f, kBevel);
}

// Quad from sample a to sample b at the lateral offsets and heights given for
// its two edges: corners (a, side0), (a, side1), (b, side1), (b, side0).
void addRun(render::MeshData& mesh, const TrackSample& a, const TrackSample& b, float side0, float up0,
            float side1, float up1, glm::vec3 hint, float width) {
    auto at = [](const TrackSample& s, float side, float up) { return s.position + side * s.right + up * s.up; };
    render::addQuad(mesh, at(a, side0, up0), at(a, side1, up1), at(b, side1, up1), at(b, side0, up0), hint,
                    {0.0f, a.distance}, {width, a.distance}, {width, b.distance}, {0.0f, b.distance});
}

void addTrough(render::MeshData& mesh, const TrackSample& a, const TrackSample& b) {
    const glm::vec3 up = (a.up + b.up) * 0.5f;
    addRun(mesh, a, b, -kInner, kFloor, kInner, kFloor, up, 2.116f);
    // The underside spans the outer walls: ending at the inner walls would leave
    // a see-through slit under each hollow wall.
    addRun(mesh, a, b, -kOuter, kUnder, kOuter, kUnder, -up, 2.316f);
    for (float w : {-1.0f, 1.0f}) {
        addRun(mesh, a, b, kInner * w, kFloor, kInner * w, kTop, -w * a.right, 1.05f);
        addRun(mesh, a, b, kOuter * w, kUnder, kOuter * w, kTop, w * a.right, 1.05f);
        addRun(mesh, a, b, kInner * w, kTop, kOuter * w, kTop, up, 0.1f);
    }
}

struct WaterEdge {
    glm::vec3 centre;
    float halfWidth;
};

// The water sinks into the round-bottomed band of the trough on descents:
// deeper and narrower the steeper the drop; climbs count as level.
WaterEdge waterEdge(const TrackSample& s) {
    const float descent = std::max(0.0f, -s.forward.y);
    const float c = 1.0f / (1.0f + 8.0f * descent);
    const float depth = 0.85f * c + 1.05f * (1.0f - c);
    return {s.position - depth * s.up, std::sqrt(std::max(0.0f, 1.3225f - depth * depth)) - 0.02f};
}

void addStationSection(render::MeshData& mesh, const TrackSample& s) {
    const glm::vec3 b = s.position - 0.35f * s.up;
    for (float side : {-1.0f, 1.0f}) {
        addFrameBox(mesh, s, b + 2.75f * side * s.right, {1.45f, 0.3f, 1.0f});
        addFrameBox(mesh, s, b + 4.1f * side * s.right + 0.8f * s.up, {0.05f, 0.5f, 1.0f});
        addFrameBox(mesh, s, b + 4.1f * side * s.right + 1.9f * s.up, {0.08f, 1.6f, 0.08f});
    }
    addFrameBox(mesh, s, b + 3.6f * s.up, {4.35f, 0.12f, 1.02f});
}

} // namespace

BoatChannelMeshes buildBoatChannelMeshes(const TrackPath& path) {
    BoatChannelMeshes out;
    const std::vector<TrackSample>& samples = path.samples;
    const size_t n = samples.size();
    if (n < 2) return out;

    // Flow coordinate: advances like the distance on the level, more slowly downhill.
    std::vector<float> flow(n, 0.0f);
    for (size_t k = 1; k < n; ++k) {
        const float drop = std::max(0.0f, -(samples[k - 1].forward.y + samples[k].forward.y) * 0.5f);
        flow[k] = flow[k - 1] +
                  (samples[k].distance - samples[k - 1].distance) * kCurrent / (kCurrent + 10.0f * std::sqrt(drop));
    }

    for (size_t i = 0; i + 2 < n; i += 2) {
        const TrackSample& a = samples[i];
        const TrackSample& b = samples[i + 2];
        addTrough(out.channel, a, b);
        const WaterEdge ea = waterEdge(a), eb = waterEdge(b);
        render::addQuad(out.water, ea.centre - ea.halfWidth * a.right, ea.centre + ea.halfWidth * a.right,
                        eb.centre + eb.halfWidth * b.right, eb.centre - eb.halfWidth * b.right, a.up,
                        {0.0f, flow[i]}, {1.0f, flow[i]}, {1.0f, flow[i + 2]}, {0.0f, flow[i + 2]});
        // Plates 0.52 m long every 0.5 m overlap slightly.
        if (a.flags & kFlagChain) addFrameBox(out.belt, a, a.position - 1.09f * a.up, {0.35f, 0.04f, 0.26f});
    }

    float ribThreshold = 0.0f;
    for (const TrackSample& s : samples) {
        if (s.distance < ribThreshold) continue;
        ribThreshold = s.distance + 2.4f;
        addFrameBox(out.channel, s, s.position - 1.34f * s.up, {1.278f, 0.09f, 0.08f});
    }

    float stationThreshold = 0.0f;
    for (const TrackSample& s : samples) {
        if (!(s.flags & kFlagStation) || s.distance < stationThreshold) continue;
        stationThreshold = s.distance + 2.0f;
        addStationSection(out.station, s);
    }
    return out;
}

} // namespace zlvr::coasters
