#pragma once
// Stand-in until the terrain renderer lands: keeps the dirty-region
// bookkeeping its callers drive, draws nothing.

#include "terrain/TerrainGrid.h"

#include <optional>

#include <glm/vec3.hpp>

namespace zlvr::render { class Renderer; }

namespace zlvr::terrain {

class TerrainRenderer {
public:
    TerrainRenderer(render::Renderer&, TerrainGrid&) {}

    void markDirty(const SampleRect& rect) { if (!rect.empty()) dirty = true; }
    void markAllDirty() { dirty = true; }
    void updateDirtyRegion() { dirty = false; }
    void setBrush(std::optional<glm::vec3> centre, float radius) {}

    bool dirty = true;
    bool showGrid = false;
    bool wireframe = false;
    float lodDistance = 160.0f;
};

} // namespace zlvr::terrain
