#pragma once
// Draws every plant of the park with instanced draws and carpets the ground
// around the camera's target with scattered grass tufts.
//
// Construction builds the eight foliage textures, the seven species and the
// two grass tufts and uploads them (all made in code, a few milliseconds);
// destruction releases every mesh and texture it made. `draw` is called once
// per frame: plants are culled by their 32 m store cells, then one by one by
// distance and view, and switch to their far parts beyond the species'
// `lodDistance`; the queued draws go to the renderer's instanced pipelines
// (the material's `shaderParam` carries sway x wind as a float).
//
// Grass grows only where the terrain is mostly grass and not steep, and not
// on paths, placed objects, queue mazes or water (pools, rivers, fountain
// basins). It is scattered per 8 m cell, at
// most 16 new cells a frame, and kept until the terrain, paths, objects,
// queue footprints or grass density change (revisions, footprint hash and
// density are compared every frame), then dropped all at once. A steady view
// allocates nothing per frame.
//
// The renderer only holds references into the live park, so it survives
// loads and new parks. Main thread only; nothing fails after construction.

#include "engine/render/CameraView.h"
#include "engine/render/Frustum.h"
#include "engine/render/RenderTypes.h"
#include "paths/WalkSurface.h"
#include "vegetation/PlantKinds.h"
#include "vegetation/PlantMeshes.h"

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

namespace zlvr::render { class Renderer; }
namespace zlvr::terrain { class TerrainGrid; }
namespace zlvr::paths { struct PathNetwork; }
namespace zlvr::buildings { struct PlacedObjectStore; struct PieceCatalog; }
namespace zlvr::water { struct WaterParkStore; }

namespace zlvr::vegetation {

class PlantStore;

// One uploaded species part.
struct SpeciesDraw {
    render::MeshHandle mesh;
    uint8_t material = 0; // foliage texture kind
    float sway = 0.0f;
};

// The scattered grass of one 8 m cell.
struct GrassCell {
    std::vector<render::InstanceData> nearList;
    std::vector<render::InstanceData> farList; // every fourth tuft, widened
};

class VegetationRenderer {
public:
    static constexpr float kGrassCellSize = 8.0f;
    static constexpr uint32_t kCellsScatteredPerFrame = 16;
    static constexpr uint32_t kFoliageTextureSize = 128;

    VegetationRenderer(render::Renderer& renderer, const PlantStore& plants, const terrain::TerrainGrid& terrain,
                       const paths::PathNetwork& paths, const buildings::PlacedObjectStore& objects,
                       const buildings::PieceCatalog& catalog);
    ~VegetationRenderer();
    VegetationRenderer(const VegetationRenderer&) = delete;
    VegetationRenderer& operator=(const VegetationRenderer&) = delete;

    // Queues this frame's plant and grass draws. `aspect` is viewport width / height.
    void draw(const render::CameraView& view, float aspect);

    // Corner points of the rides' queue-maze footprints, four per convex quad
    // (an incomplete last group is ignored), and their hash; a new hash
    // empties the grass cache at the next draw.
    void setRideFootprints(std::vector<glm::vec2> points, uint64_t hash);

    // The park's water features, which keep grass out; null keeps none out.
    void setWater(const water::WaterParkStore* store);

    // True when no grass may grow at (x, z): inside a queue footprint, on a
    // path within `margin` + 0.15 m, in water within `margin`, or under a
    // placed object.
    bool isGroundCovered(glm::vec2 point, float margin) const;

    // Fills the cell's two lists with the tufts of column `cx`, row `cz`.
    void scatterGrass(int32_t cx, int32_t cz, GrassCell& cell) const;

    // Settings edited by the planting tool's panel.
    uint8_t grassOn = 1;
    float grassRadius = 55.0f;   // metres around the camera target
    float grassDensity = 1.0f;   // below 0.05 counts as 0.05
    float distanceScale = 1.0f;  // scales every cull distance and the 900 m cell reach
    float wind = 1.0f;           // multiplies every part's sway

    std::vector<PlantSpecies> species; // index = species number
    std::array<std::vector<SpeciesDraw>, kSpeciesCount> nearDraws, farDraws;
    std::array<Handle<rhi::TextureTag>, kFoliageKindCount> foliageTextures{};
    // This frame's plant instances, per species, per part.
    std::array<std::vector<std::vector<render::InstanceData>>, kSpeciesCount> nearInstances, farInstances;

    std::unordered_map<uint64_t, GrassCell> grassCells; // key: cellKey(column, row)
    uint64_t cachedTerrainRevision = 0, cachedPathRevision = 0, cachedObjectRevision = 0;
    paths::WalkSurface walkSurface;
    std::vector<glm::vec2> rideFootprints;
    // Smoothed river centre lines with their half widths, rebuilt with the water revision.
    struct RiverCover {
        std::vector<glm::vec3> line;
        float halfWidth = 0.0f;
        glm::vec2 boundsMin{0.0f}, boundsMax{0.0f};
    };
    std::vector<RiverCover> riverCover;
    uint64_t cachedWaterRevision = 0;
    uint64_t footprintHash = 0, cachedFootprintHash = 0;
    float cachedGrassDensity = 0.0f; // density the cached cells were scattered with
    std::vector<render::InstanceData> grassNear, grassFar; // this frame's tufts
    render::MeshHandle grassNearMesh, grassFarMesh;
    uint32_t plantsDrawn = 0, grassDrawn = 0; // last frame

    static uint64_t cellKey(int32_t column, int32_t row) {
        return (uint64_t(uint32_t(column)) << 32) | uint64_t(uint32_t(row));
    }

private:
    void drawPlants(const render::CameraView& view, const render::FrustumPlanes& planes);
    void drawGrass(const render::CameraView& view, const render::FrustumPlanes& planes);
    void refreshGrassCache();
    bool waterNear(glm::vec2 centre, float reach) const;
    bool inWater(glm::vec2 point, float margin) const;

    render::Renderer& renderer;
    const PlantStore& plants;
    const terrain::TerrainGrid& terrain;
    const paths::PathNetwork& paths;
    const buildings::PlacedObjectStore& objects;
    const buildings::PieceCatalog& catalog;
    const water::WaterParkStore* water = nullptr;
};

} // namespace zlvr::vegetation
