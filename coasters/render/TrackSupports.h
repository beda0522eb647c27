#pragma once
// Columns from elevated track down to the ground.
//
// One placement walk serves two families: track supports (roller coasters,
// motorbike circuits: a column, a concrete footing and a saddle) and channel
// supports (water slides, boat rivers: a slim column and a cross bar). A
// support target every few metres is nudged along the track to the nearest
// sample that is upright enough, not in a station, high enough above the
// ground and clear of every other track, or dropped.
//
// The clearance test needs all rides' centre lines at once, so the caller
// fills one TrackSpatialIndex per supports rebuild and throws it away after.
// The builders are pure and never fail; ground heights are the terrain's
// interpolated heights (edge heights continue outside the grid).

#include "coasters/TrackPath.h"
#include "engine/render/MeshData.h"

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace zlvr::terrain { class TerrainGrid; }

namespace zlvr::coasters {

// Track centre lines binned on a horizontal grid of 4 m cells.
class TrackSpatialIndex {
public:
    struct Point {
        glm::vec3 position{0.0f};
        int32_t ride = -1;
        float distance = 0.0f; // along that ride's path
    };
    struct RideInfo {
        float length = 0.0f;
        uint8_t closed = 0;
    };

    // Records the ride (replacing an earlier entry of the same id) and every
    // second sample of its path.
    void addPath(const TrackPath& path, int32_t ride);

    // True when a column at (x, z) from `ground` to `top` passes through the
    // band from 1.4 m below to 1.9 m above a track point within radius + 1.4 m
    // in plan. Points of the column's own ride less than 6 m away along its
    // path (the shorter way round a circuit) do not count.
    bool blocksSupport(float x, float z, float ground, float top, float radius, int32_t ride,
                       float sampleDistance) const;

    std::vector<Point> points;
    std::unordered_map<uint64_t, std::vector<uint32_t>> cells; // key: cellKey(cx, cz)
    std::unordered_map<int32_t, RideInfo> rides;

    static uint64_t cellKey(int32_t cx, int32_t cz) {
        return (uint64_t(uint32_t(cx)) << 32) | uint64_t(uint32_t(cz));
    }
};

// Ground height at (x, z).
using GroundHeightFn = std::function<float(float x, float z)>;
// True when a candidate column (x, z, ground, top, sample distance) is blocked.
using SupportBlockedFn = std::function<bool(float x, float z, float ground, float top, float distance)>;
// Appends the pieces of a support carried by the chosen sample.
using SupportEmitFn = std::function<void(const TrackSample& sample)>;

// One vertical column from `bottom` to `top` centred on (x, z); nothing when
// bottom >= top. Style 1 is a square box, any other style a twelve-sided
// prism with a top cap and no bottom cap.
void addSupportColumn(render::MeshData& mesh, float x, float z, float bottom, float top, float halfWidth,
                      uint8_t style);

// The placement walk with the track family's rules: column top 1.1 m below
// the centre line along up, samples with up.y below 0.3 skipped, top at least
// 0.4 m above the ground.
void placeTrackSupports(const TrackPath& path, float firstTarget, float spacing, float searchRange,
                        const GroundHeightFn& ground, const SupportBlockedFn& blocked,
                        const SupportEmitFn& emit);
// The same walk for channels of the given width: column top width + 0.07 m
// below the centre line, up.y at least 0.5, top at least 0.5 m above ground.
void placeChannelSupports(const TrackPath& path, float channelWidth, float firstTarget, float spacing,
                          float searchRange, const GroundHeightFn& ground, const SupportBlockedFn& blocked,
                          const SupportEmitFn& emit);

// Supports of a roller coaster or motorbike circuit. Without an index no
// candidate is ever blocked. With `columnCentres`, the (x, z) of every column
// placed is appended there in placement order, so callers need not guess the
// columns back out of the mesh (a column's vertex count depends on its style).
render::MeshData buildTrackSupports(const TrackPath& path, const terrain::TerrainGrid& terrain,
                                    const TrackSpatialIndex* index, int32_t ride, uint8_t style,
                                    std::vector<glm::vec2>* columnCentres = nullptr);
// Supports of a water slide (width 0.75) or boat river (width 1.15).
render::MeshData buildChannelSupports(const TrackPath& path, const terrain::TerrainGrid& terrain,
                                      const TrackSpatialIndex* index, int32_t ride, float channelWidth,
                                      uint8_t style);

} // namespace zlvr::coasters
