/*
 * Builds a station's boarding side from the track path. Each seat row gets a row frame from the
 * track frame at its distance: `side` turned towards the hint and `ahead` flattened to horizontal.
 * All boxes are laid out on the ahead, up and side axes. Rows are built front first, two per car,
 * and each row adds a grate, its forward divider and two pairs of guest spots. The last row also
 * adds a rear divider. One stair flight is built beside the middle row.
 */
#include "coasters/render/StationMeshes.h"

#include "coasters/render/RideMeshParts.h"
#include "engine/render/MeshPrimitives.h"
#include "terrain/TerrainGrid.h"

#include <algorithm>
#include <cmath>

namespace zlvr::coasters {

namespace {

// The frame of a station row: the side towards the entrance and the
// horizontal forward.
struct RowFrame {
    TrackFrame frame;
    glm::vec3 side;
    glm::vec3 ahead;
};

RowFrame rowFrame(const TrackPath& path, float distance, glm::vec3 hint) {
    RowFrame row;
    row.frame = path.frameAt(distance);
    // Whichever of ±right has a non-negative dot product with the hint is used; a hint square to
    // the track keeps +right.
    row.side = glm::dot(row.frame.right, hint) < 0.0f ? -row.frame.right : row.frame.right;
    const glm::vec3 flat(row.frame.forward.x, 0.0f, row.frame.forward.z);
    const float len = glm::length(flat);
    // A station is level; a vertical frame would only come from a damaged path.
    row.ahead = len > 1e-6f ? flat / len : glm::vec3(0, 0, -1);
    return row;
}

// The half-extents are given in the order ahead, up, side.
void addRowBox(render::MeshData& mesh, const RowFrame& row, glm::vec3 centre, glm::vec3 half) {
    render::addBox(mesh, centre, row.ahead, kY, row.side, half, 1.0f, kBevel);
}

void addRow(StationMeshes& out, const RowFrame& row, bool lastRow) {
    const glm::vec3 p = row.frame.position;
    // This is the platform level, 25 cm under the centre line, the same as `platform` in
    // addStairs.
    const glm::vec3 b(p.x, p.y - 0.25f, p.z);
    const glm::vec3 s = row.side, f = row.ahead;
    // The grate is five bars 0.26 m apart, 1 m tall and 1.5 m out, with a rail across their tops.
    for (int j = -2; j <= 2; ++j)
        addRowBox(out.grates, row, b + 1.5f * s + 0.26f * float(j) * f + glm::vec3(0, 0.5f, 0),
                  {0.035f, 0.5f, 0.035f});
    addRowBox(out.grates, row, b + 1.5f * s + glm::vec3(0, 1, 0), {0.6f, 0.05f, 0.05f});
    // Each row's divider ahead of it; the last row also closes the lane behind.
    for (float o : {0.62f, -0.62f}) {
        if (o < 0.0f && !lastRow) continue;
        // The divider rail spans 1.5 to 3.5 m out at a height of 1 m, with posts at 1.6 and 3.4 m.
        addRowBox(out.grates, row, b + o * f + 2.5f * s + glm::vec3(0, 1, 0), {0.045f, 0.045f, 1.0f});
        for (float a : {1.6f, 3.4f})
            addRowBox(out.grates, row, b + o * f + a * s + glm::vec3(0, 0.5f, 0), {0.05f, 0.5f, 0.05f});
    }
    for (float q : {-0.32f, 0.32f}) {
        out.boardingSpots.push_back(b + 2.25f * s + q * f);
        out.approachSpots.push_back(b + 3.1f * s + q * f);
    }
}

void addStairs(StationMeshes& out, const RowFrame& row, float entranceHeight, const terrain::TerrainGrid* terrain) {
    const glm::vec3 p = row.frame.position;
    const glm::vec3 s = row.side, f = row.ahead;
    const float platform = p.y - 0.25f;
    const float x = p.x + 5.5f * s.x, z = p.z + 5.5f * s.z;
    // The terrain is read only where the grid contains the point; elsewhere the foot is taken 2 m
    // under the track.
    const float ground = terrain && terrain->contains(x, z) ? terrain->heightAt(x, z) : p.y + 5.5f * s.y - 2.0f;
    const float foot = std::min(entranceHeight, ground);
    const float rise = std::max(0.0f, platform - foot);
    // Aims for steps of about 19 cm, using 1 to 16 steps. A rise of 1.5 m gives 8 steps, each
    // 0.1875 m high and 0.325 m deep. A rise of 5 m is clamped to 16 steps of 0.3125 m.
    const int32_t steps = static_cast<int32_t>(std::clamp<long>(std::lround(rise / 0.19f), 1, 16));
    const float depth = 2.6f / float(steps);
    // Every step is a block from 0.3 m below the foot up to its tread; the
    // flight runs from 6.6 m out at the bottom to 4.0 m out at the top.
    for (int32_t k = 0; k < steps; ++k) {
        const float tread = foot + float(k + 1) * rise / float(steps);
        const float e = std::max(0.05f, tread - (foot - 0.3f)) * 0.5f;
        const float outwards = 6.6f - (float(k) + 0.5f) * depth;
        // The outward offset includes side.y, so on a tilted frame the flight's height follows the
        // side vector.
        addRowBox(out.stairs, row, {p.x + outwards * s.x, tread - e + outwards * s.y, p.z + outwards * s.z},
                  {1.1f, e, depth * 0.5f});
    }
    for (float q : {-1.0f, 1.0f}) {
        const glm::vec3 bottom = glm::vec3(p.x, foot, p.z) + 6.6f * s + 1.1f * q * f;
        const glm::vec3 top = glm::vec3(p.x, platform, p.z) + 4.0f * s + 1.1f * q * f;
        const glm::vec3 delta = top - bottom;
        const float len = glm::length(delta);
        // A handrail shorter than 10 cm, or a NaN length, is skipped.
        if (!(len > 0.1f)) continue;
        const glm::vec3 along = delta / len;
        // Each handrail runs 1 m above the line from the foot to the top, 1.1 m to either side
        // along `ahead`.
        render::addBox(out.stairs, (bottom + top) * 0.5f + kY, f, q * glm::normalize(glm::cross(along, f)), along,
                       {0.05f, 0.05f, len * 0.5f}, 1.0f, kBevel);
        for (float t : {0.15f, 0.5f, 0.85f})
            addRowBox(out.stairs, row, bottom + t * delta + glm::vec3(0, 0.5f, 0), {0.05f, 0.5f, 0.05f});
    }
    out.stairPoints.push_back(glm::vec3(p.x, foot, p.z) + 6.7f * s);
    out.stairPoints.push_back(glm::vec3(p.x, platform, p.z) + 3.4f * s);
}

} // namespace

StationMeshes buildStationMeshes(const TrackPath& path, uint32_t carsPerTrain, float carLength, glm::vec3 sideHint,
                                 glm::vec3 entrance, const terrain::TerrainGrid* terrain) {
    StationMeshes out;
    if (path.samples.size() <= 1 || carsPerTrain == 0) return out;
    const float L = carLength;
    // The train's head stands at (cars − 1) × L + 1. With 3 cars of 2 m that is 5, wrapped onto
    // the path.
    const float head = path.wrapDistance(float(carsPerTrain - 1) * L + 1.0f);
    // Two rows per car; the frame lookup wraps or clamps these distances.
    std::vector<float> rows;
    rows.reserve(size_t(carsPerTrain) * 2);
    for (uint32_t c = 0; c < carsPerTrain; ++c) {
        // Rows lie 0.4 m ahead of and 0.5 m behind each car's point. With head 5 and L = 2 they
        // are 5.4, 4.5, 3.4, 2.5, 1.4 and 0.5.
        rows.push_back(head - float(c) * L + 0.4f);
        rows.push_back(head - float(c) * L - 0.5f);
    }
    for (size_t k = 0; k < rows.size(); ++k)
        addRow(out, rowFrame(path, rows[k], sideHint), k + 1 == rows.size());
    // The stairs sit beside the row at index rows.size() / 2. With 3 cars that is index 3, at
    // distance 2.5.
    addStairs(out, rowFrame(path, rows[rows.size() / 2], sideHint), entrance.y, terrain);
    return out;
}

} // namespace zlvr::coasters
