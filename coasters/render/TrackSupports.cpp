// [SECTION] Spatial index
// [SECTION] Column
// [SECTION] Placement walk
// [SECTION] Builders

#include "coasters/render/TrackSupports.h"

#include "coasters/render/RideMeshParts.h"
#include "engine/platform/SmallMath.h"
#include "engine/render/MeshPrimitives.h"
#include "terrain/TerrainGrid.h"

#include <algorithm>
#include <cmath>

namespace zlvr::coasters {

namespace {

constexpr float kCell = 4.0f;

// Uses floor so that negative coordinates bin correctly: x = −0.5 is cell −1, not 0.
int32_t cellOf(float v) { return static_cast<int32_t>(std::floor(v / kCell)); }

struct WalkRules {
    float depth;       // column top below the centre line, along up
    float leastUpY;    // steeper, banked or inverted samples carry nothing
    float leastHeight; // column top above the ground
};

// For each target distance, takes the first sample at or past it and searches outward in the order
// i, i+1, i−1, i+2, i−2 and so on, up to reach samples each way. It emits the first usable sample,
// so at equal offset the later sample wins. Each target gives at most one support, and a target
// with no usable sample is dropped.
void walk(const TrackPath& path, const WalkRules& rules, float firstTarget, float spacing, float searchRange,
          const GroundHeightFn& ground, const SupportBlockedFn& blocked, const SupportEmitFn& emit) {
    const std::vector<TrackSample>& samples = path.samples;
    const int64_t count = static_cast<int64_t>(samples.size());
    // Converts metres to samples at four samples per metre; 2.75 m gives 11.
    const int64_t reach = static_cast<int64_t>(std::trunc(searchRange * 4.0f));
    auto usable = [&](int64_t k) {
        if (k < 0 || k >= count) return false;
        const TrackSample& s = samples[size_t(k)];
        if (s.up.y < rules.leastUpY || (s.flags & kFlagStation)) return false;
        const glm::vec3 top = s.position - rules.depth * s.up;
        const float g = ground(top.x, top.z);
        // ground is called for every candidate tested, so it can run up to 2·reach + 1 times per
        // target.
        if (top.y - g < rules.leastHeight) return false;
        return !blocked(top.x, top.z, g, top.y, s.distance);
    };
    float target = firstTarget;
    for (int64_t i = 0; i < count; ++i) {
        if (target > samples[size_t(i)].distance) continue;
        // The next target counts from here whether or not a support is found.
        target = samples[size_t(i)].distance + spacing;
        for (int64_t j = 0; j <= reach; ++j) {
            int64_t found = -1;
            if (usable(i + j)) found = i + j;
            else if (j > 0 && usable(i - j)) found = i - j;
            if (found >= 0) {
                emit(samples[size_t(found)]);
                break;
            }
        }
    }
}

} // namespace

// [SECTION] Spatial index

void TrackSpatialIndex::addPath(const TrackPath& path, int32_t ride) {
    // Only every second sample is stored, each in the one cell holding its (x, z). cellKey packs
    // the two signed cell numbers into one 64-bit key.
    rides[ride] = {path.length(), path.closed};
    for (size_t i = 0; i < path.samples.size(); i += 2) {
        const TrackSample& s = path.samples[i];
        const uint32_t id = static_cast<uint32_t>(points.size());
        points.push_back({s.position, ride, s.distance});
        cells[cellKey(cellOf(s.position.x), cellOf(s.position.z))].push_back(id);
    }
}

bool TrackSpatialIndex::blocksSupport(float x, float z, float ground, float top, float radius, int32_t ride,
                                      float sampleDistance) const {
    // Scans every cell touched by the square of half-width g, then keeps only points inside the
    // circle of radius g. With radius 0.6, g = 2.0, and the scan covers one or two cells per axis.
    const float g = radius + 1.4f;
    const auto own = rides.find(ride);
    for (int32_t cz = cellOf(z - g); cz <= cellOf(z + g); ++cz) {
        for (int32_t cx = cellOf(x - g); cx <= cellOf(x + g); ++cx) {
            const auto cell = cells.find(cellKey(cx, cz));
            if (cell == cells.end()) continue;
            for (uint32_t id : cell->second) {
                const Point& p = points[id];
                if (p.ride == ride) {
                    float gap = std::abs(p.distance - sampleDistance);
                    // On a closed ride the gap is measured the shorter way round. With length 100
                    // and distances 2 and 97 the gap is 95, then min(95, 5) = 5, which is under 6,
                    // so the point is skipped.
                    if (own != rides.end() && own->second.closed) gap = std::min(gap, own->second.length - gap);
                    if (gap < 6.0f) continue;
                }
                const float dx = p.position.x - x, dz = p.position.z - z;
                if (dx * dx + dz * dz > g * g) continue;
                // Tests whether the column's span [ground, top] overlaps this point's band [y −
                // 1.4, y + 1.9].
                if (ground < p.position.y + 1.9f && top > p.position.y - 1.4f) return true;
            }
        }
    }
    return false;
}

// [SECTION] Column

void addSupportColumn(render::MeshData& mesh, float x, float z, float bottom, float top, float halfWidth,
                      uint8_t style) {
    // The negated comparison also returns when either height is NaN.
    if (!(bottom < top)) return;
    const float h = halfWidth;
    if (style == 1) {
        render::addBox(mesh, {x, (bottom + top) * 0.5f, z}, kX, kY, kZ, {h, (top - bottom) * 0.5f, h}, 1.0f,
                       kBevel);
        return;
    }
    const float height = top - bottom;
    // Builds twelve side quads, each with its own four vertices whose per-corner radial normals
    // give smooth shading. u runs from 0 to h and v from 0 to the height, so the texture scales
    // with the column's size.
    for (int i = 0; i < 12; ++i) {
        const float a0 = kTwoPi * float(i) / 12.0f;
        const float a1 = kTwoPi * float(i + 1) / 12.0f;
        const glm::vec3 n0(std::cos(a0), 0.0f, std::sin(a0));
        const glm::vec3 n1(std::cos(a1), 0.0f, std::sin(a1));
        const uint32_t base = static_cast<uint32_t>(mesh.vertices.size());
        mesh.vertices.push_back({{x + h * n0.x, bottom, z + h * n0.z}, n0, {0.0f, 0.0f}});
        mesh.vertices.push_back({{x + h * n1.x, bottom, z + h * n1.z}, n1, {h, 0.0f}});
        mesh.vertices.push_back({{x + h * n1.x, top, z + h * n1.z}, n1, {h, height}});
        mesh.vertices.push_back({{x + h * n0.x, top, z + h * n0.z}, n0, {0.0f, height}});
        // The angle runs from +x towards +z, clockwise seen from above, so
        // (0, 2, 1) and (0, 3, 2) face outwards.
        mesh.indices.insert(mesh.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
    }
    // Closes the top with a fan round the centre, normal straight up and no texture coordinates.
    for (int i = 0; i < 12; ++i) {
        const float a0 = kTwoPi * float(i) / 12.0f;
        const float a1 = kTwoPi * float(i + 1) / 12.0f;
        render::addTriangle(mesh, {x, top, z}, {x + h * std::cos(a0), top, z + h * std::sin(a0)},
                            {x + h * std::cos(a1), top, z + h * std::sin(a1)}, kY, {0, 0}, {0, 0}, {0, 0});
    }
}

// [SECTION] Placement walk

void placeTrackSupports(const TrackPath& path, float firstTarget, float spacing, float searchRange,
                        const GroundHeightFn& ground, const SupportBlockedFn& blocked,
                        const SupportEmitFn& emit) {
    walk(path, {1.1f, 0.3f, 0.4f}, firstTarget, spacing, searchRange, ground, blocked, emit);
}

void placeChannelSupports(const TrackPath& path, float channelWidth, float firstTarget, float spacing,
                          float searchRange, const GroundHeightFn& ground, const SupportBlockedFn& blocked,
                          const SupportEmitFn& emit) {
    walk(path, {channelWidth + 0.07f, 0.5f, 0.5f}, firstTarget, spacing, searchRange, ground, blocked, emit);
}

// [SECTION] Builders

render::MeshData buildTrackSupports(const TrackPath& path, const terrain::TerrainGrid& terrain,
                                    const TrackSpatialIndex* index, int32_t ride, uint8_t style,
                                    std::vector<glm::vec2>* columnCentres) {
    render::MeshData mesh;
    const GroundHeightFn ground = [&terrain](float x, float z) { return terrain.heightAt(x, z); };
    // With no index nothing is blocked. The radius 0.6 matches the footing's half width below.
    const SupportBlockedFn blocked = [index, ride](float x, float z, float g, float top, float distance) {
        return index && index->blocksSupport(x, z, g, top, 0.6f, ride, distance);
    };
    // First target at 3 m, then one every 6 m, searching up to 2.75 m (11 samples) each way.
    placeTrackSupports(path, 3.0f, 6.0f, 2.75f, ground, blocked, [&](const TrackSample& s) {
        const glm::vec3 t = s.position - 1.1f * s.up;
        const float g = terrain.heightAt(t.x, t.z);
        // The column starts 0.3 m below ground, inside the footing. With more than 25 m of
        // clearance its half width grows from 0.22 to 0.32.
        addSupportColumn(mesh, t.x, t.z, g - 0.3f, t.y, t.y - g > 25.0f ? 0.32f : 0.22f, style);
        if (columnCentres) columnCentres->emplace_back(t.x, t.z);
        // The footing spans from g − 0.3 to g + 0.25.
        render::addBox(mesh, {t.x, g - 0.025f, t.z}, kX, kY, kZ, {0.6f, 0.275f, 0.6f}, 1.0f, kBevel);
        // The saddle is turned with the sample's frame, so it follows banking.
        render::addBox(mesh, t + 0.1f * s.up, s.right, s.up, s.forward, {0.25f, 0.12f, 0.15f}, 1.0f, kBevel);
    });
    return mesh;
}

render::MeshData buildChannelSupports(const TrackPath& path, const terrain::TerrainGrid& terrain,
                                      const TrackSpatialIndex* index, int32_t ride, float channelWidth,
                                      uint8_t style) {
    render::MeshData mesh;
    const GroundHeightFn ground = [&terrain](float x, float z) { return terrain.heightAt(x, z); };
    const SupportBlockedFn blocked = [index, ride](float x, float z, float g, float top, float distance) {
        // Uses a radius of 0.2, against the track family's 0.6, to suit the slim channel column.
        return index && index->blocksSupport(x, z, g, top, 0.2f, ride, distance);
    };
    placeChannelSupports(path, channelWidth, 3.0f, 5.0f, 2.25f, ground, blocked, [&](const TrackSample& s) {
        // Uses the same depth as placeChannelSupports, so the column top built here is the one the
        // walk tested.
        const glm::vec3 t = s.position - (channelWidth + 0.07f) * s.up;
        const float g = terrain.heightAt(t.x, t.z);
        addSupportColumn(mesh, t.x, t.z, g - 0.2f, t.y + 0.05f, 0.14f, style);
        // The cross bar is 1.8 × channelWidth wide, e.g. 1.35 m for width 0.75.
        render::addBox(mesh, t, s.right, s.up, s.forward, {0.9f * channelWidth, 0.06f, 0.1f}, 1.0f, kBevel);
    });
    return mesh;
}

} // namespace zlvr::coasters
