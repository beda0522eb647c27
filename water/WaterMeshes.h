#pragma once
// Turns the live water store into GPU meshes and draws them every frame:
// tiled basins, stone copings and water surfaces of pools, stone fountain
// basins with their water and jets, and river water strips. Solid parts are
// queued with the renderer; every water surface goes to the WaterRenderer.
// Also draws the translucent previews of a pool or river being placed.
//
// Meshes are rebuilt all at once in the first draw after the store's revision
// changed, never per feature; the previews are cached by a key so a steady
// cursor costs no mesh work. The object owns every mesh and both textures.
// The App builds it after the WaterRenderer and destroys it before the
// renderer. Main thread only.
//
// The builders are free functions returning CPU meshes in world coordinates,
// except the fountain's, which stands around its base at the origin.

#include "engine/render/MeshData.h"
#include "engine/render/RenderTypes.h"
#include "water/WaterParkStore.h"

#include <cstdint>
#include <vector>

namespace zlvr::render { class Renderer; }

namespace zlvr::water {

class WaterRenderer;

struct PoolMeshParts {
    render::MeshData tiles; // floor and four inward-facing walls, uv in metres
    render::MeshData rim;   // coping frame and the skirt below it
    render::MeshData water; // flat grid at the rim height, uv 0..1 over the pool
};

struct FountainMeshParts {
    render::MeshData basin; // twelve-sided wall, pedestal and floor slab
    render::MeshData jet;   // column rising to jet height + 0.9 m, then an umbrella
    render::MeshData water; // disc of radius 1.5 m, 0.5 m up
};

struct PoolMeshSet {
    render::MeshHandle tiles, rim, water;
    float width = 0.0f;
    float length = 0.0f;
};

struct FountainMeshSet {
    render::MeshHandle basin, jet, water;
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// The pool's three meshes before its yaw is applied (axis-aligned around its centre).
PoolMeshParts buildPoolMeshesLocal(const Pool& pool);
// The same turned by the pool's yaw about its centre (untouched at yaw exactly
// 0), so they cover exactly what WaterParkStore::poolAt picks.
PoolMeshParts buildPoolMeshes(const Pool& pool);
FountainMeshParts buildFountainMeshes(float jetHeight);
// Water strip 0.4 m wider than the river on each side, every triangle facing
// up; uv.x 0..1 across, uv.y metres along. Empty for fewer than 2 points.
render::MeshData buildRiverMesh(const River& river);
// size x size RGBA8 (sRGB) pixels: 4 x 4 blue tiles with light grout, tileable.
std::vector<uint8_t> generateTileTexture(uint32_t size);

class WaterMeshes {
public:
    // Creates the tile and stone textures (throws what the device throws).
    WaterMeshes(render::Renderer& renderer, WaterRenderer& waterRenderer, const WaterParkStore& store);
    ~WaterMeshes();
    WaterMeshes(const WaterMeshes&) = delete;
    WaterMeshes& operator=(const WaterMeshes&) = delete;

    void clearMeshes();
    void rebuild();
    // Once per frame: rebuild when the store changed, queue solids, submit water.
    void draw();
    // Translucent surface of a pool being placed, 0.3 m above its rim height;
    // green when valid, red otherwise.
    void drawPoolPreview(const Pool& pool, bool valid);
    // Translucent strip of a river being drawn, 0.4 m above its water line;
    // nothing for fewer than 2 points.
    void drawRiverPreview(const River& river);

    render::Material tileMaterial() const;
    render::Material stoneMaterial() const;

    render::Renderer* renderer = nullptr;
    WaterRenderer* waterRenderer = nullptr;
    const WaterParkStore* store = nullptr;
    uint64_t builtRevision = 0;
    std::vector<PoolMeshSet> poolMeshes;
    std::vector<FountainMeshSet> fountainMeshes;
    std::vector<render::MeshHandle> riverMeshes;
    render::MeshHandle riverPreview;
    uint64_t riverPreviewPointCount = 0;
    glm::vec3 riverPreviewLastPoint{0.0f};
    float riverPreviewWidth = 0.0f;
    Handle<rhi::TextureTag> tileTexture;
    Handle<rhi::TextureTag> stoneTexture;
    render::MeshHandle poolPreview;
    Pool poolPreviewPool{0.0f, 0.0f, 10.0f, 16.0f, 20.0f, 1.6f, 0.0f, 1};
};

} // namespace zlvr::water
