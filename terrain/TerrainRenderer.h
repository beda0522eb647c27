#pragma once
// Draws the park's terrain as a render feature: the shadow hook once per
// cascade, the opaque hook in the scene pass.
//
// Heights, normals and ground weights live on the GPU as three textures of the
// grid's size. The geometry is one small flat lattice per level of detail
// (LOD 0 to 3: 64, 32, 16 and 8 quads per side), shared by every 64 x 64-cell
// chunk; the vertex shader places it per chunk and lifts it with the height
// texture. Skirts hang from each lattice's borders to hide the cracks between
// chunks drawn at different LODs.
//
// Edits never rebuild meshes: callers mark the rectangle of samples they
// wrote (markDirty) and the application calls updateDirtyRegion once per
// frame, which re-encodes the normals of that rectangle plus a one-sample
// border, refreshes the height ranges of the chunks it touches and uploads
// just that rectangle of the three textures (synchronously). The renderer does
// not watch the grid's revision.
//
// The renderer keeps the grid it was built with and the size it had then:
// only whole chunks are drawn (a strip beyond (N - 1) / 64 x 64 cells is not),
// and while the grid's size differs from that size nothing is uploaded or
// drawn. Main thread only. GPU failures are the device's.

#include "engine/render/Frustum.h"
#include "engine/render/RenderTypes.h"
#include "terrain/TerrainGrid.h"
#include "terrain/TerrainMaterials.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <glm/glm.hpp>

namespace zlvr::render {
class Renderer;
}

namespace zlvr::terrain {

inline constexpr int32_t kChunkCells = 64;
inline constexpr uint32_t kTerrainLodCount = 4;
// The chunk boxes reach this far below their lowest sample so that the skirts
// hanging from their borders are culled with them.
inline constexpr float kSkirtCullDepth = 20.0f;

struct TerrainLodMesh {
    Handle<rhi::BufferTag> vertexBuffer;
    Handle<rhi::BufferTag> indexBuffer;
    uint32_t indexCount = 0;
};

struct ChunkHeightRange {
    float minHeight = 0.0f;
    float maxHeight = 0.0f;
};

// One lattice vertex (12 bytes): column and row in the chunk's lattice
// (0 .. q), skirt flag 0 on the surface, 1 on a skirt.
struct TerrainLatticeVertex {
    float column = 0.0f;
    float row = 0.0f;
    float skirt = 0.0f;
};
static_assert(sizeof(TerrainLatticeVertex) == 12);

struct TerrainLatticeMesh {
    std::vector<TerrainLatticeVertex> vertices;
    std::vector<uint32_t> indices;
};

// Copies every border vertex with its skirt flag set and joins consecutive
// pairs with both windings of two triangles, so the skirt shows from either
// side whatever the culling.
void appendSkirt(TerrainLatticeMesh& mesh, std::span<const uint32_t> border);

// The lattice of one LOD (0..3): (q + 1)^2 surface vertices with q = 64 >> lod,
// two triangles per quad, then skirts along the top, bottom, left and right
// borders.
TerrainLatticeMesh buildLatticeMesh(uint32_t lod);

// Push constants of the scene pipelines ("Terrain", "TerrainWireframe").
struct TerrainPush {
    int32_t originColumn = 0; // first sample column of the chunk (64 cx)
    int32_t originRow = 0;    // first sample row of the chunk (64 cz)
    float step = 1.0f;        // samples per lattice quad, 2^lod
    float doubleStep = 2.0f;
    uint32_t heightTexture = 0;
    uint32_t normalTexture = 0;
    uint32_t weightTexture = 0;
    uint32_t flags = 0; // bit 0 brush ring, bit 1 grid overlay
    uint32_t colourTextures[4]{0, 0, 0, 0};
    glm::vec3 brushCentre{0.0f};
    float brushRadius = 0.0f;
    float cellSize = 1.0f;
    uint32_t gridSize = 0;
    float shaderParam = 1.0f;
    uint32_t grassVariation = 0;
    uint32_t reliefTextures[4]{0, 0, 0, 0};
};
static_assert(sizeof(TerrainPush) == 96);
static_assert(offsetof(TerrainPush, heightTexture) == 16 && offsetof(TerrainPush, flags) == 28);
static_assert(offsetof(TerrainPush, colourTextures) == 32 && offsetof(TerrainPush, brushCentre) == 48);
static_assert(offsetof(TerrainPush, brushRadius) == 60 && offsetof(TerrainPush, cellSize) == 64);
static_assert(offsetof(TerrainPush, gridSize) == 68 && offsetof(TerrainPush, shaderParam) == 72);
static_assert(offsetof(TerrainPush, grassVariation) == 76 && offsetof(TerrainPush, reliefTextures) == 80);

inline constexpr uint32_t kTerrainFlagBrush = 1u;
inline constexpr uint32_t kTerrainFlagGrid = 2u;

// Push constants of "TerrainShadow".
struct TerrainShadowPush {
    glm::mat4 viewProj{1.0f};
    int32_t originColumn = 0;
    int32_t originRow = 0;
    float step = 1.0f;
    float doubleStep = 2.0f;
    uint32_t heightTexture = 0;
    float cellSize = 1.0f;
    uint32_t gridSize = 0;
    uint32_t zero = 0;
};
static_assert(sizeof(TerrainShadowPush) == 96);
static_assert(offsetof(TerrainShadowPush, originColumn) == 64 && offsetof(TerrainShadowPush, heightTexture) == 80);
static_assert(offsetof(TerrainShadowPush, gridSize) == 88);

class TerrainRenderer final : public render::RenderFeature {
public:
    // Builds textures, lattices and pipelines, registers with the renderer and
    // uploads the whole terrain, so the first frame already shows it. Throws
    // when a shader file is missing or the device refuses an object.
    TerrainRenderer(render::Renderer& renderer, const TerrainGrid& grid);
    // Unregisters, waits for the GPU and destroys every GPU object it made.
    ~TerrainRenderer() override;
    TerrainRenderer(const TerrainRenderer&) = delete;
    TerrainRenderer& operator=(const TerrainRenderer&) = delete;

    void drawShadow(rhi::CommandList& cmd, const render::FrameContext& ctx, uint32_t cascade,
                    const glm::mat4* cascadeViewProj) override;
    void drawOpaque(rhi::CommandList& cmd, const render::FrameContext& ctx) override;

    // Recomputes and uploads the pending region, if any; once per frame.
    void updateDirtyRegion();
    // Adds a rectangle (clamped to the grid) to the pending region.
    void markDirty(const SampleRect& rect);
    // Pends the whole grid with whole-texture uploads (after a load or a new park).
    void markAllDirty();
    // Shows the brush ring at `centre` with `radius` metres, or hides it.
    void setBrush(std::optional<glm::vec3> centre, float radius);

    // LOD 0..3 of chunk (cx, cz) for an eye position: 0 within lodDistance of
    // the chunk's box (0 inside it), 1 within twice, 2 within four times.
    uint32_t chunkLod(int32_t cx, int32_t cz, glm::vec3 eye) const;
    // The culling box of a chunk: its square, from 20 m below its lowest
    // sample up to its highest.
    void chunkBox(int32_t cx, int32_t cz, glm::vec3& boxMin, glm::vec3& boxMax) const;

    render::Renderer* renderer = nullptr;
    rhi::Device* device = nullptr;
    const TerrainGrid* grid = nullptr;
    int32_t chunksPerSide = 0;
    bool wireframe = false;      // "Alambre"
    float lodDistance = 110.0f;  // metres; "Distancia LOD", 40..400
    bool showGrid = false;       // "Rejilla"
    float shaderParam = 1.0f;    // handed to the terrain shader unchanged
    uint32_t chunksDrawn = 0;
    uint32_t shadowChunksDrawn = 0;
    std::array<uint32_t, 4> chunksPerLod{};
    double lastUploadMs = 0.0;
    Handle<rhi::TextureTag> heightTexture;
    Handle<rhi::TextureTag> normalTexture;
    Handle<rhi::TextureTag> splatTexture;
    TerrainMaterialSet materials;
    std::array<TerrainLodMesh, kTerrainLodCount> lods{};
    std::vector<Handle<rhi::ShaderTag>> shaders;
    Handle<rhi::PipelineTag> pipeline;
    Handle<rhi::PipelineTag> wireframePipeline;
    Handle<rhi::PipelineTag> shadowPipeline;
    std::vector<uint8_t> normalBytes;          // N x N x 4, the encoded normals
    std::vector<ChunkHeightRange> chunkRanges; // chunksPerSide^2, row-major by chunk row
    SampleRect dirty;                          // pending region, empty when none
    bool fullUpload = false;
    std::optional<glm::vec3> brushCentre;
    float brushRadius = 0.0f;
    uint32_t builtSize = 0; // the grid's N at construction; the only size drawn

    // The rectangle the last update uploaded (empty before the first).
    SampleRect lastUploaded;

private:
    bool gridMatches() const;
    void createPipelines();
    void refreshChunkRanges(const SampleRect& region);
    TerrainPush scenePushBase() const;
    // Binds LOD `lod` and draws it with `push` for chunk (cx, cz).
    template <typename Push>
    void drawChunk(rhi::CommandList& cmd, int32_t cx, int32_t cz, uint32_t lod, Push& push);
    bool warnedSizeMismatch = false;
};

} // namespace zlvr::terrain
