#pragma once
// The landscape of a new park: a broad, nearly flat grassy interior for
// building, rising through rolling hills into a ring of mountains along the
// border, with patches of dirt and sand in the ground weights.
//
// Deterministic: the same parameters and grid size give bit-identical heights
// and weights on every run and every machine (value noise from the texture
// toolkit, plain float arithmetic, no library powers).

#include <cstdint>

#include "terrain/TerrainGrid.h"

namespace zlvr::terrain {

struct TerrainGenParams {
    int32_t seed = 1337;          // base seed of every noise layer
    float baseHeight = 20.0f;     // metres, the flat interior
    float hillAmplitude = 2.5f;   // metres, interior undulation
    float mountainHeight = 70.0f; // metres added by the border ridges at most
    float edgeStart = 0.32f;      // normalised distance from the centre where hills begin
};

// Overwrites the height and the four weights of every sample, keeping the
// grid's size and cell size. Writes sample by sample, so the revision rises
// by 2 x N x N. Grids with fewer than 2 samples per side are left untouched.
void generateTerrain(TerrainGrid& grid, const TerrainGenParams& params);

} // namespace zlvr::terrain
