#pragma once
// The vegetation tool: plants trees, bushes, flowers and rocks into the
// park's plant store with a brush or one at a time, and erases them.
//
// Holding the left button scatters plants of the selected species inside the
// brush circle every tick at a rate set by the density; a right click erases
// every plant inside the circle. Plants are refused on ground steeper than
// their species allows, on or near paths, under placed objects and too near
// other plants. Every random choice comes from a counter-based hash of
// `randomCounter`, so the same sequence of strokes from a fresh tool plants
// the same plants. A stroke, a single plant and an erase are each one undo
// step holding the exact plants added and removed with their indices.
//
// The scripted entry points (plantArea, eraseCircle) work whether the tool is
// active or not. Main thread only; every object given to the constructor must
// outlive the tool.

#include "game/Tool.h"
#include "vegetation/PlantStore.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace zlvr::terrain { class TerrainGrid; class TerrainRenderer; }
namespace zlvr::vegetation { class VegetationRenderer; }
namespace zlvr::paths { struct PathNetwork; }
namespace zlvr::buildings { struct PlacedObjectStore; struct PieceCatalog; }

namespace zlvr::game {

class UndoHistory;

class VegetationTool : public Tool {
public:
    using IndexedPlant = std::pair<uint32_t, vegetation::PlantInstance>;

    VegetationTool(terrain::TerrainGrid& terrain, terrain::TerrainRenderer& terrainRenderer,
                   vegetation::PlantStore& plants, vegetation::VegetationRenderer& vegetationRenderer,
                   paths::PathNetwork& network, buildings::PlacedObjectStore& objects,
                   const buildings::PieceCatalog& catalog, UndoHistory& undo);

    const char* name() const override { return "Vegetación"; }
    const char* hotkeyLabel() const override { return "V"; }
    void onDeactivate() override;
    void updateInput(const ToolContext& context) override;
    // Plants with the brush while a stroke is open and the cursor is on the ground.
    void update(float dt) override;
    void drawUi() override;
    bool capturesWheel(const InputState& in) const override { return ctrlHeld(in); }
    bool onEscape() override;

    // Holds the brush still at `centre` for `seconds` with exactly the given
    // species (ids above 6 are ignored) as one "Plantar" step; returns the
    // number planted. The selection and radius are restored afterwards.
    uint64_t plantArea(glm::vec3 centre, float radius, float seconds, const std::vector<uint8_t>& species);
    // Removes every plant within `radius` of the centre (in plan) as one
    // "Borrar plantas" step; returns the number removed.
    uint64_t eraseCircle(glm::vec3 centre, float radius);

    terrain::TerrainGrid* terrain = nullptr;
    terrain::TerrainRenderer* terrainRenderer = nullptr;
    vegetation::PlantStore* plants = nullptr;
    vegetation::VegetationRenderer* vegetationRenderer = nullptr;
    paths::PathNetwork* network = nullptr;
    buildings::PlacedObjectStore* objects = nullptr;
    const buildings::PieceCatalog* catalog = nullptr;
    UndoHistory* undo = nullptr;
    int32_t mode = 0; // 0 brush ("Pincel"), 1 single ("Una a una")
    std::array<bool, vegetation::kSpeciesCount> speciesSelected = {true, true, false, true, false, false, false};
    float radius = 15.0f;    // metres, 1..100
    float density = 3.0f;    // plants per 100 m2, 0.2..20
    float sizeFactor = 1.0f; // 0.5..2
    std::optional<glm::vec3> cursor; // terrain point under the mouse this frame
    bool strokeOpen = false;
    std::vector<IndexedPlant> added;   // plants added by the open stroke
    std::vector<IndexedPlant> removed; // plants removed by the open stroke
    int32_t randomCounter = 1;         // one step per random draw group
    float plantCarry = 0.0f;           // fractional attempts carried between ticks
    bool randomYaw = true;
    float fixedYaw = 0.0f; // radians, used when randomYaw is off

    static constexpr float kTick = 1.0f / 60.0f;

private:
    void beginStroke();
    void endStroke();
    // One planting attempt at (x, z); false when the spot is refused.
    bool plantAt(glm::vec2 point, uint8_t species);
};

} // namespace zlvr::game
