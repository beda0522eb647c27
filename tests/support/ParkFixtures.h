#pragma once
// Parks and park-file pieces for the container tests, the fuzzer and the
// benchmark.

#include "app/ParkState.h"

#include <cstdint>
#include <span>
#include <vector>

namespace zlvr::testing {

// Rolling heights with fractional values and mixed ground weights, the same
// for the same seed; written through the grid's bulk write access.
void shapeTerrain(terrain::TerrainGrid& grid, uint32_t seed);

// Plants (one removed), pools, a fountain, a river, a stopped clock at
// 19:15 and a model list: the kind of park a player saves.
void editPark(ParkState& park);

// A complete file image around a raw chunk stream (header + one zstd frame).
std::vector<uint8_t> packStream(std::span<const uint8_t> stream);

// A "TERR" payload with the given counts; heights rise by 0.25 per sample.
std::vector<uint8_t> terrainPayload(uint32_t n, float cellSize, uint64_t heightCount, uint64_t splatCount);

} // namespace zlvr::testing
