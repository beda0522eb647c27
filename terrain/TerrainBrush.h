#pragma once
// Sculpting and painting the landscape one step at a time.
//
// The terrain tool calls applyBrush once per fixed tick while the button is
// held; scripted strokes drive the same code. A step edits the samples under
// a soft-edged circle by an amount proportional to `dt` and returns the
// rectangle it covered. Per step the caller first asks brushRect for the
// rectangle the step may read or write (for the undo capture), then calls
// applyBrush, then hands the returned rectangle to the terrain renderer.
//
// The brush keeps no state: the stroke's anchor lives with the caller.

#include <array>
#include <cstdint>
#include <string_view>

#include <glm/glm.hpp>

#include "terrain/TerrainGrid.h"

namespace zlvr::terrain {

enum class BrushMode : uint8_t {
    Raise = 0,
    Lower = 1,
    Smooth = 2,
    Flatten = 3,  // toward the height where the stroke began
    Ramp = 4,     // straight slope from the stroke's start to the cursor
    Paint = 5,    // one ground material
};

struct BrushModeInfo {
    BrushMode mode;
    std::string_view name;         // also the undo step's label
    std::string_view description;
};

// The six modes in value order, with the texts the terrain tool shows.
extern const std::array<BrushModeInfo, 6> kBrushModes;

struct BrushSettings {
    float radius;          // metres; callers keep it at least one cell
    float strength;        // 0..1, scales every rate
    float hardness;        // share of the radius at full effect (used within 0..0.99)
    uint8_t paintMaterial; // 0 grass, 1 dirt, 2 rock, 3 sand
    uint8_t snapHeights;   // flatten and ramp heights snap to multiples of snapStep
    float snapStep;        // metres

    BrushSettings();
};

// Where the stroke began and the terrain height there: the flatten target
// and the ramp's start.
struct BrushAnchor {
    glm::vec3 point{0.0f};
    float height = 0.0f;
};

// One brush step at `centre` (x and z used) over `dt` seconds. Returns the
// rectangle of samples covered; empty, with nothing written, when the brush
// lies wholly outside the grid. Each written sample raises the grid's
// revision by one.
SampleRect applyBrush(TerrainGrid& grid, BrushMode mode, const BrushSettings& settings, glm::vec3 centre,
                      const BrushAnchor& anchor, float dt);

// The samples the same step reads or writes (Smooth reads one ring further);
// record it for undo before applyBrush.
SampleRect brushRect(const TerrainGrid& grid, BrushMode mode, const BrushSettings& settings, glm::vec3 centre,
                     const BrushAnchor& anchor);

} // namespace zlvr::terrain
