#pragma once
// Point lights and the camera-centred grid that lets a shader read only the
// lights near a pixel.
//
// Each frame the renderer keeps at most kMaxLights lights (the nearest to the
// camera), bins them into kGridCells x kGridCells cells of kGridCellSize
// metres in x and z around the camera, at most kMaxLightsPerCell per cell, and
// uploads one storage buffer "Luces" of 16-byte entries:
//   entries 0 .. 2L-1        light j: (position, range), (colour, intensity)
//   2L .. 2L+9215            one header per cell (row z, column x at 2L + 96 z + x):
//                            (first list entry, entry count, 0, 0) as floats
//   2L+9216 .. end           the cell lists: (light index as float, 0, 0, 0)
// Heights are ignored by the grid; the shader attenuates by true distance.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace zlvr::render {

struct PointLight {
    glm::vec3 position{0.0f, 0.0f, 0.0f}; // world metres
    float range = 10.0f;                  // metres; reaches cells within it in x and z
    glm::vec3 colour{1.0f, 0.85f, 0.6f};
    float intensity = 10.0f;
};
static_assert(sizeof(PointLight) == 32, "a light is two entries of the light buffer");

inline constexpr uint32_t kMaxLights = 2048;
inline constexpr uint32_t kGridCells = 96; // per side
inline constexpr uint32_t kGridCellCount = kGridCells * kGridCells;
inline constexpr float kGridCellSize = 12.0f;
inline constexpr uint32_t kMaxLightsPerCell = 24;

// The CPU image of the light buffer and the figures the frame constants carry.
struct LightGrid {
    std::vector<glm::vec4> data;     // the buffer's entries
    std::vector<uint32_t> cellCounts; // kGridCellCount entries
    uint32_t lightCount = 0;
    uint32_t recordCount = 0; // entries taken by the light records (2 per light)
    float originX = 0.0f;     // world x of column 0
    float originZ = 0.0f;     // world z of row 0

    // Rebuilds everything from `lights`, which is first cut down to the
    // kMaxLights nearest to `eye` (their order then is unspecified). A light
    // whose reach is not finite, or lies outside the grid, keeps its record
    // but is listed in no cell.
    void build(std::vector<PointLight>& lights, glm::vec3 eye);
};

} // namespace zlvr::render
