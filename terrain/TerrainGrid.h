#pragma once
// The park's landscape: a square heightfield with four ground-material weights
// per sample and a change counter.
//
// Sample (i, j) is column i along x and row j along z, at world position
// (i * cellSize, height, j * cellSize); the grid covers x and z from 0 to
// (size - 1) * cellSize with no other origin. Weights are bytes in the order
// grass, dirt, rock, sand (255 = full weight).
//
// Every write access raises `revision` by one; reading never does. Consumers
// keep the revision they built from and rebuild when it differs. The fields are
// public so the park file and the renderer can read the arrays whole, but
// writers must go through setHeight/setSplat/heightsForWrite/splatForWrite so
// the counter moves.
//
// No query fails: indices are clamped and points outside the grid read the
// edge heights. Main thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

namespace zlvr::render {
struct Ray;
}

namespace zlvr::terrain {

// Inclusive rectangle of sample indices: columns x0..x1, rows z0..z1. Empty
// when an end lies below its start; the default value covers no samples.
struct SampleRect {
    int32_t x0 = 0;
    int32_t z0 = 0;
    int32_t x1 = -1;
    int32_t z1 = -1;

    bool empty() const { return x1 < x0 || z1 < z0; }
};

class TerrainGrid {
public:
    uint32_t size = 0;       // samples per side, N
    float cellSize = 1.0f;   // metres between neighbouring samples
    std::vector<float> heights;   // N x N, index j * N + i
    std::vector<uint8_t> splat;   // N x N x 4, index (j * N + i) * 4 + k
    uint64_t revision = 1;

    // All heights 0, every sample pure grass (255, 0, 0, 0), revision 1.
    explicit TerrainGrid(uint32_t n = 1025, float cellSize = 1.0f);

    // Bilinear height at world (x, z); outside the grid the edge heights
    // continue unchanged.
    float heightAt(float x, float z) const;
    // Unit normal of the interpolated surface from central differences one
    // cell apart.
    glm::vec3 normalAt(float x, float z) const;
    // Unit normal of sample (i, j) from its clamped neighbours.
    glm::vec3 vertexNormal(int32_t i, int32_t j) const;

    // First point where the ray meets the surface within maxDistance metres
    // along it, placed exactly on the surface. A ray starting underground
    // never hits.
    std::optional<glm::vec3> raycast(const render::Ray& ray, float maxDistance) const;

    // Samples covering the circle, clamped to the grid; empty when the circle
    // lies wholly outside.
    SampleRect sampleRectAround(float cx, float cz, float radius) const;

    // The point lies over the grid (both ends inclusive).
    bool contains(float x, float z) const;

    // Indices are clamped to 0..N-1.
    float sampleHeight(int32_t i, int32_t j) const;
    std::array<uint8_t, 4> sampleSplat(int32_t i, int32_t j) const;

    // One write each, revision + 1. Indices outside the grid write nothing
    // and leave the revision alone.
    void setHeight(int32_t i, int32_t j, float height);
    void setSplat(int32_t i, int32_t j, uint8_t grass, uint8_t dirt, uint8_t rock, uint8_t sand);

    // Bulk write of a whole array; revision + 1 per call. Keep the sizes.
    std::vector<float>& heightsForWrite();
    std::vector<uint8_t>& splatForWrite();

    // After a load or an undo has put another grid's contents in place:
    // the counter becomes one more than the larger of this grid's value and
    // `otherRevision`, so it differs from anything a consumer built from.
    void restoreRevision(uint64_t otherRevision);

    // Side length of the covered square in metres: (N - 1) * cellSize.
    float extent() const { return size > 0 ? float(size - 1) * cellSize : 0.0f; }
};

} // namespace zlvr::terrain
