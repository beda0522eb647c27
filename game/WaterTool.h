#pragma once
// Pools, fountains and rivers: placing them, deleting them, and their undo.
//
// A pool is a rectangle between two clicked corners (corners on a 0.5 m grid
// while the rotation is 0), 3 to 80 m a side, dug into the terrain; a
// fountain is one click on the terrain; a river is a line of clicked points,
// finished by a right click, Return or the panel's button, carved along a
// water line that never rises. A right click deletes the river, pool or
// fountain under the cursor, in that order; the carved ground stays.
//
// Every addition and deletion is one undo step holding whole copies of the
// water store from before and after (restoring one raises the store's
// revision past both) plus the terrain chunks the carving touched. Refusals
// are silent: the create functions return false and change nothing.
// Main thread only.

#include "game/Tool.h"
#include "terrain/TerrainGrid.h"
#include "water/WaterParkStore.h"

#include <functional>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace zlvr::terrain { class TerrainRenderer; }
namespace zlvr::water { class WaterMeshes; }

namespace zlvr::game {

class UndoHistory;

class WaterTool : public Tool {
public:
    enum Mode : int32_t { PoolMode = 0, FountainMode = 1, RiverMode = 2 };

    WaterTool(terrain::TerrainGrid& terrain, terrain::TerrainRenderer& terrainRenderer, water::WaterParkStore& water,
              water::WaterMeshes& waterMeshes, UndoHistory& undo);

    const char* name() const override { return "Parque acuático"; }
    const char* hotkeyLabel() const override { return "N"; }
    void onDeactivate() override;
    void updateInput(const ToolContext& context) override;
    void drawUi() override;
    void drawOverlay(render::Renderer& renderer) override;
    // Drops a river being drawn, else a first pool corner; false when neither.
    bool onEscape() override;

    // Scripted and interactive placement with the tool's current depth, jet
    // height, rotation, river width and river depth. False when refused.
    bool createPool(glm::vec2 cornerA, glm::vec2 cornerB);
    bool createFountain(glm::vec3 point);
    bool createRiver(const std::vector<glm::vec3>& points);

    terrain::TerrainGrid* terrain;
    terrain::TerrainRenderer* terrainRenderer;
    water::WaterParkStore* water;
    water::WaterMeshes* waterMeshes;
    UndoHistory* undo;
    int32_t mode = PoolMode;
    float poolDepth = 1.6f;  // "Profundidad", 0.4..4 m
    float jetHeight = 3.0f;  // "Altura del chorro", 1..8 m
    std::optional<glm::vec2> firstCorner;
    std::optional<glm::vec3> cursor; // terrain point under the mouse this frame
    float poolYaw = 0.0f;            // radians
    std::vector<glm::vec3> riverPoints;
    float riverWidth = 8.0f;  // "Anchura", 3..30 m
    float riverDepth = 1.4f;  // "Profundidad##rio", 0.5..4 m

private:
    // One undo step around `edit`: store copies before and after, terrain
    // chunks of `rect` (may be empty) recorded before the edit runs.
    void commit(const char* label, const std::function<void()>& edit, const terrain::SampleRect& rect);
    std::optional<water::Pool> poolFromCorners(glm::vec2 a, glm::vec2 b) const;
    water::River riverFromPoints(const std::vector<glm::vec3>& points) const;
    // Deletes the river, pool or fountain under (x, z); false when none.
    bool deleteAt(glm::vec2 xz);
    void setMode(int32_t newMode);
};

} // namespace zlvr::game
