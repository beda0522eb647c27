#pragma once
// Draws the placed building pieces and the build tool's placement previews.
//
// Owns the piece catalog for the whole run (the build tool, picking,
// snapping, the guests and the vegetation read it through `catalog`), uploads
// every part mesh of every piece once, and makes the sixteen building-material
// textures (colour, plus relief for materials 0-8, shop signs for 10-15) and
// the colour textures of the folder models. Each frame `draw` culls the alive
// objects against the view's side planes and queues one instanced draw per
// piece part that has instances. It keeps no revision: loading a park only
// changes the store's contents. Main thread only; the renderer and the store
// must outlive it.

#include "buildings/PieceCatalog.h"
#include "buildings/PlacedObjectStore.h"
#include "engine/render/RenderTypes.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace zlvr::render { class Renderer; struct CameraView; }

namespace zlvr::buildings {

// One object of the build tool's placement preview.
struct ObjectPreview {
    PlacedObject object;
    uint8_t valid = 1; // 1 when the placement is allowed
};

// One uploaded part of a piece.
struct PartGpu {
    render::MeshHandle mesh;
    BuildingMaterial material = 0;
    uint8_t tinted = 0;      // takes the object's palette colour
    uint8_t castsShadow = 1;
    render::Material surface;
};

class BuildingRenderer {
public:
    BuildingRenderer(render::Renderer& renderer, PlacedObjectStore& objects, PieceCatalog catalog);
    ~BuildingRenderer();
    BuildingRenderer(const BuildingRenderer&) = delete;
    BuildingRenderer& operator=(const BuildingRenderer&) = delete;

    // Queues this frame's objects and previews. `aspect` is width / height;
    // `hovered` highlights that object (a value naming no object highlights
    // nothing). Previews are neither culled nor counted in drawnCount.
    void draw(const render::CameraView& view, float aspect, std::span<const ObjectPreview> previews,
              int32_t hovered);
    // Appends the instances of one object with an instance tint (rgba).
    void pushObject(const PlacedObject& object, glm::vec4 tint);

    std::vector<Handle<rhi::TextureTag>> modelTextures; // colour textures of folder models (owned)
    render::Renderer* renderer = nullptr;
    PlacedObjectStore* objects = nullptr;
    PieceCatalog catalog;
    std::vector<std::vector<PartGpu>> parts; // per piece, in the order of its parts
    std::array<Handle<rhi::TextureTag>, kBuildingMaterialCount> materialTextures{};
    std::array<Handle<rhi::TextureTag>, kBuildingMaterialCount> reliefTextures{}; // null for 9-15
    std::vector<std::vector<std::vector<render::InstanceData>>> instances; // per piece, per part; this frame's
    uint32_t drawnCount = 0; // objects that passed culling in the last draw

    static constexpr glm::vec4 kPlainTint{1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr glm::vec4 kHoveredTint{1.6f, 0.5f, 0.45f, 1.0f};
    static constexpr glm::vec4 kValidPreviewTint{0.7f, 1.3f, 0.75f, 1.0f};
    static constexpr glm::vec4 kInvalidPreviewTint{1.5f, 0.5f, 0.45f, 1.0f};

    // The surface of built-in material m (textures not set).
    static render::Material builtInSurface(BuildingMaterial m);
};

} // namespace zlvr::buildings
