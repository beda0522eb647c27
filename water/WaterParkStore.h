#pragma once
// Pools, fountains and rivers of the park, and their "POO2"/"POOL" section.
//
// Records are never erased while the park is open: deleting a feature clears
// its alive flag and raises `revision`, so an index keeps naming the same
// feature (the water tool's undo steps rely on it). Every change consumers
// must see raises `revision`; the mesh builder rebuilds when it differs.
// The store is a plain value: copies copy the lists and the revision exactly.
// Lengths in metres, angles in radians, heights are world y. Main thread only.
// Only WaterParkStore::read throws (std::runtime_error, Spanish message).

#include "app/ByteReader.h"
#include "terrain/TerrainGrid.h"

#include <cstdint>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace zlvr::water {

// A rectangular pool. A world point (x, z) has pool coordinates
// u = dx cos(yaw) - dz sin(yaw), v = dx sin(yaw) + dz cos(yaw) around the
// centre; the water covers |u| <= width / 2 and |v| <= length / 2.
struct Pool {
    float centreX = 0.0f;
    float centreZ = 0.0f;
    float width = 0.0f;
    float length = 0.0f;
    float rimHeight = 0.0f; // world height of the water surface and coping
    float depth = 0.0f;     // below the rim height
    float yaw = 0.0f;
    uint8_t alive = 1;
};

struct Fountain {
    float x = 0.0f, y = 0.0f, z = 0.0f; // base of the fountain
    float size = 3.0f;                   // height of the jet
    uint8_t alive = 1;
};

// A river needs at least two points to have a shape; with fewer it is never
// picked, carved, meshed or saved. Each point's y is the water surface there.
struct River {
    std::vector<glm::vec3> points;
    float width = 0.0f;
    float depth = 0.0f;
    uint8_t alive = 1;
};

struct WaterParkStore {
    std::vector<Pool> pools;
    std::vector<Fountain> fountains;
    std::vector<River> rivers;
    uint64_t revision = 1;

    // Append a copy and return its index; revision + 1.
    uint64_t addPool(const Pool& pool);
    uint64_t addFountain(const Fountain& fountain);
    uint64_t addRiver(const River& river);

    // Takes other's features; revision = max(own, other's) + 1, so every
    // consumer rebuilds. Assigning a store to itself only raises the revision.
    void assign(const WaterParkStore& other);

    // First alive pool (by index) containing the point; edges count as inside.
    std::optional<uint64_t> poolAt(glm::vec2 xz) const;
    // First alive river whose water covers the point.
    std::optional<uint64_t> riverAt(glm::vec2 xz) const;

    // Reads a "POO2" payload (withRivers true) or the older "POOL" one, whose
    // pools have no yaw and which holds no rivers. Throws "Datos incompletos",
    // "Piscinas dañadas", "Fuentes dañadas", "Ríos dañados" or "Río dañado"
    // (counts over their limits, or a position or size that is not finite).
    static WaterParkStore read(ByteReader& reader, bool withRivers);
    // Appends the "POO2" payload: alive features only, rivers with 2+ points.
    void write(std::vector<uint8_t>& out) const;
};

// The river's centre line as a uniform Catmull-Rom spline through its points,
// about one sample per metre (at most 4096 per segment); empty with fewer
// than 2 points.
std::vector<glm::vec3> smoothRiverPath(const River& river);

// Horizontal distance from (x, z) to the polyline and the interpolated height
// at the nearest point. False (distance 1e9, height 0) with fewer than 2 points.
bool nearestOnPolyline(const std::vector<glm::vec3>& polyline, glm::vec2 xz, float& distance, float& height);

// Terrain samples that carving the pool may touch, at any yaw.
terrain::SampleRect poolTerrainRect(const terrain::TerrainGrid& grid, const Pool& pool);
// Terrain samples that carving the river may touch; empty with fewer than 2 points.
terrain::SampleRect riverTerrainRect(const terrain::TerrainGrid& grid, const River& river);

} // namespace zlvr::water
