#pragma once
// Stand-in until building drawing lands: owns the catalog, draws nothing.

#include "buildings/PieceCatalog.h"

#include <cstdint>
#include <span>

namespace zlvr::render { class Renderer; struct CameraView; }

namespace zlvr::buildings {

struct PlacedObjectStore;

// A piece being placed, drawn as a translucent preview.
struct ObjectPreview {
    PieceId piece = 0;
    glm::vec3 position{0.0f};
    float yaw = 0.0f;
    bool fits = true;
};

class BuildingRenderer {
public:
    BuildingRenderer(render::Renderer&, PlacedObjectStore&, PieceCatalog catalog) : catalog_(std::move(catalog)) {}

    const PieceCatalog& catalog() const { return catalog_; }
    void draw(const render::CameraView&, float aspect, std::span<const ObjectPreview> previews, int32_t hovered) {}

    uint64_t visibleObjects = 0;

private:
    PieceCatalog catalog_;
};

} // namespace zlvr::buildings
