#pragma once
// Stand-in until building drawing lands: owns the catalog, draws nothing.

#include "buildings/PieceCatalog.h"
#include "buildings/PlacedObjectStore.h"

#include <cstdint>
#include <span>

namespace zlvr::render { class Renderer; struct CameraView; }

namespace zlvr::buildings {

// One object of the build tool's placement preview.
struct ObjectPreview {
    PlacedObject object;
    uint8_t valid = 1; // 1 when the placement is allowed
};

class BuildingRenderer {
public:
    BuildingRenderer(render::Renderer&, PlacedObjectStore&, PieceCatalog catalog) : catalog(std::move(catalog)) {}

    void draw(const render::CameraView&, float, std::span<const ObjectPreview>, int32_t) {}

    PieceCatalog catalog;
    uint32_t drawnCount = 0;
};

} // namespace zlvr::buildings
