/*
 * Draws the terrain as a square of chunks, each kChunkCells cells wide, using one shared lattice
 * mesh per level of detail. The meshes hold only lattice coordinates and a skirt flag. Heights,
 * normals and weights live in three grid-sized textures, and each draw pushes the chunk origin and
 * step. The constructor creates the textures, meshes and pipelines, registers with the renderer
 * and uploads the whole grid. After that, markDirty collects edited samples, and updateDirtyRegion
 * recomputes normals and chunk height ranges and uploads only that rectangle. drawOpaque and
 * drawShadow cull chunks by their height-range boxes and pick a level by distance. All sizes are
 * fixed when the renderer is built, and a grid of another size draws nothing.
 */
#include "terrain/TerrainRenderer.h"

#include "engine/render/FrameConstants.h"
#include "engine/render/PipelineDescs.h"
#include "engine/render/Renderer.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

// Index
// [SECTION] Lattice meshes
// [SECTION] Construction and destruction
// [SECTION] Dirty regions and uploads
// [SECTION] Culling and level of detail
// [SECTION] Drawing

namespace zlvr::terrain {

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Distance from the eye out to which chunks use the finest mesh; levels 1, 2 and 3 begin past 1x,
// 2x and 4x of it.
constexpr float kDefaultLodDistance = 110.0f;

} // namespace

// [SECTION] Lattice meshes

void appendSkirt(TerrainLatticeMesh& mesh, std::span<const uint32_t> border) {
    if (border.empty()) return;
    const uint32_t first = uint32_t(mesh.vertices.size());
    for (uint32_t e : border) {
        // Copied by value before push_back, since push_back may reallocate the vector a reference
        // would point into.
        TerrainLatticeVertex s = mesh.vertices[e];
        s.skirt = 1.0f;
        mesh.vertices.push_back(s);
    }
    for (size_t k = 0; k + 1 < border.size(); ++k) {
        const uint32_t e1 = border[k], e2 = border[k + 1];
        const uint32_t s1 = first + uint32_t(k), s2 = first + uint32_t(k + 1);
        // Two triangles per border edge, each emitted in both windings, so the skirt face is
        // present whichever side faces the camera.
        mesh.indices.insert(mesh.indices.end(), {e1, s1, e2, e2, s1, s2, e1, e2, s1, e2, s2, s1});
    }
}

TerrainLatticeMesh buildLatticeMesh(uint32_t lod) {
    // The mesh has q = kChunkCells / 2^lod cells per side; levels past the last reuse the
    // coarsest. Positions are in lattice units, scaled by the step in drawChunk.
    const uint32_t q = uint32_t(kChunkCells) >> std::min(lod, kTerrainLodCount - 1);
    TerrainLatticeMesh mesh;
    mesh.vertices.reserve((q + 1) * (q + 1) + 4 * (q + 1));
    mesh.indices.reserve(q * q * 6 + 4 * q * 12);
    for (uint32_t r = 0; r <= q; ++r)
        for (uint32_t c = 0; c <= q; ++c) mesh.vertices.push_back({float(c), float(r), 0.0f});
    // Row-major vertex index of lattice point (r, c).
    auto v = [q](uint32_t r, uint32_t c) { return r * (q + 1) + c; };
    for (uint32_t r = 0; r < q; ++r) {
        for (uint32_t c = 0; c < q; ++c) {
            // Two triangles per cell, split along the diagonal from (r, c + 1) to (r + 1, c).
            mesh.indices.insert(mesh.indices.end(),
                                {v(r, c), v(r + 1, c), v(r, c + 1), v(r, c + 1), v(r + 1, c), v(r + 1, c + 1)});
        }
    }
    // The four sides are the first row, last row, first column and last column. Corner vertices
    // lie on two sides, so each corner gets two skirt copies.
    std::vector<uint32_t> border(q + 1);
    for (uint32_t k = 0; k <= q; ++k) border[k] = v(0, k);
    appendSkirt(mesh, border);
    for (uint32_t k = 0; k <= q; ++k) border[k] = v(q, k);
    appendSkirt(mesh, border);
    for (uint32_t k = 0; k <= q; ++k) border[k] = v(k, 0);
    appendSkirt(mesh, border);
    for (uint32_t k = 0; k <= q; ++k) border[k] = v(k, q);
    appendSkirt(mesh, border);
    return mesh;
}

// [SECTION] Construction and destruction

TerrainRenderer::TerrainRenderer(render::Renderer& rendererRef, const TerrainGrid& gridRef) {
    const Clock::time_point start = Clock::now();
    renderer = &rendererRef;
    device = rendererRef.renderDevice();
    grid = &gridRef;
    builtSize = gridRef.size;
    // Integer division of the cell count; for example, N = 1025 gives 1024 / kChunkCells chunks
    // per side.
    chunksPerSide = int32_t((builtSize - 1) / uint32_t(kChunkCells));
    lodDistance = kDefaultLodDistance;
    dirty = {};

    chunkRanges.assign(size_t(chunksPerSide) * size_t(chunksPerSide), ChunkHeightRange{});
    // A CPU copy of the whole normal texture, kept so partial uploads can copy rows from it.
    normalBytes.assign(size_t(builtSize) * builtSize * 4, 0);

    const uint32_t n = builtSize;
    heightTexture = device->createTexture({.width = n, .height = n, .mipLevels = 1, .format = rhi::Format::R32Float,
                                           .usage = rhi::TextureUsage::Sampled, .name = "Terreno: alturas"});
    normalTexture = device->createTexture({.width = n, .height = n, .mipLevels = 1, .format = rhi::Format::RGBA8Unorm,
                                           .usage = rhi::TextureUsage::Sampled, .name = "Terreno: normales"});
    splatTexture = device->createTexture({.width = n, .height = n, .mipLevels = 1, .format = rhi::Format::RGBA8Unorm,
                                          .usage = rhi::TextureUsage::Sampled, .name = "Terreno: materiales"});
    materials = createMaterialTextures(*device, 512);

    // One mesh per level, shared by every chunk.
    for (uint32_t lod = 0; lod < kTerrainLodCount; ++lod) {
        const TerrainLatticeMesh mesh = buildLatticeMesh(lod);
        const std::vector<TerrainLatticeVertex>& vertices = mesh.vertices;
        lods[lod].vertexBuffer = device->createBuffer(
            {.size = vertices.size() * sizeof(TerrainLatticeVertex), .usage = rhi::BufferUsage::Vertex,
             .name = "Terreno: rejilla"},
            rhi::asBytes(vertices));
        lods[lod].indexBuffer = device->createBuffer(
            {.size = mesh.indices.size() * sizeof(uint32_t), .usage = rhi::BufferUsage::Index,
             .name = "Terreno: índices"},
            rhi::asBytes(mesh.indices));
        lods[lod].indexCount = uint32_t(mesh.indices.size());
    }
    createPipelines();
    renderer->addFeature(this);

    // The renderer is fully built and registered before the first upload; updateDirtyRegion then
    // covers every sample in one full upload.
    fullUpload = true;
    dirty = {0, 0, int32_t(n) - 1, int32_t(n) - 1};
    updateDirtyRegion();

    const float side = gridRef.extent();
    spdlog::info("Terreno: {}x{} m, {} chunks, listo en {:.0f} ms", side, side, chunksPerSide * chunksPerSide,
                 millisecondsSince(start));
}

void TerrainRenderer::createPipelines() {
    // A single Float3 attribute at offset 0, read from each lattice vertex.
    const std::vector<rhi::VertexAttribute> attributes{{0, rhi::VertexFormat::Float3, 0}};

    rhi::GraphicsPipelineDesc scene = render::scenePipelineDesc();
    scene.vertexShader = rhi::loadShader(*device, "Terrain.vs.spv", rhi::ShaderStage::Vertex);
    shaders.push_back(scene.vertexShader);
    scene.pixelShader = rhi::loadShader(*device, "Terrain.ps.spv", rhi::ShaderStage::Pixel);
    shaders.push_back(scene.pixelShader);
    scene.attributes = attributes;
    scene.vertexStride = sizeof(TerrainLatticeVertex);
    scene.pushConstantSize = sizeof(TerrainPush);
    scene.name = "Terrain";
    pipeline = device->createGraphicsPipeline(scene);

    // Copies the scene description, so both pipelines share shaders and push layout; turning
    // culling off keeps back faces visible in wireframe.
    rhi::GraphicsPipelineDesc wire = scene;
    wire.cull = rhi::CullMode::None;
    wire.wireframe = 1;
    wire.name = "TerrainWireframe";
    wireframePipeline = device->createGraphicsPipeline(wire);

    rhi::GraphicsPipelineDesc shadow = render::shadowPipelineDesc();
    shadow.vertexShader = rhi::loadShader(*device, "TerrainShadow.vs.spv", rhi::ShaderStage::Vertex);
    shaders.push_back(shadow.vertexShader);
    shadow.attributes = attributes;
    shadow.vertexStride = sizeof(TerrainLatticeVertex);
    shadow.pushConstantSize = sizeof(TerrainShadowPush);
    shadow.name = "TerrainShadow";
    shadowPipeline = device->createGraphicsPipeline(shadow);
}

TerrainRenderer::~TerrainRenderer() {
    // Unregisters first so no more draw calls come in, then waits for the GPU so nothing still in
    // flight uses the resources destroyed below.
    renderer->removeFeature(this);
    device->waitIdle();
    for (TerrainLodMesh& lod : lods) {
        device->destroyBuffer(lod.vertexBuffer);
        device->destroyBuffer(lod.indexBuffer);
    }
    device->destroyPipeline(pipeline);
    device->destroyPipeline(wireframePipeline);
    device->destroyPipeline(shadowPipeline);
    for (Handle<rhi::ShaderTag> s : shaders) device->destroyShader(s);
    device->destroyTexture(heightTexture);
    device->destroyTexture(normalTexture);
    device->destroyTexture(splatTexture);
    destroyMaterialTextures(*device, materials);
}

// [SECTION] Dirty regions and uploads

bool TerrainRenderer::gridMatches() const {
    if (grid->size == builtSize) return true;
    // A grid of another size would make every texture offset and chunk index
    // wrong; drawing nothing is the only safe answer until it is rebuilt.
    if (!warnedSizeMismatch) {
        spdlog::warn("Terreno: la rejilla mide {} muestras y el dibujo se hizo para {}; no se dibuja", grid->size,
                     builtSize);
        // The flag only rate-limits the warning, so it is set through const_cast from this const
        // query.
        const_cast<TerrainRenderer*>(this)->warnedSizeMismatch = true;
    }
    return false;
}

// Clamps to the grid and grows the pending rect to the bounding box of both. Example: pending (10,
// 10, 20, 20) plus (30, 5, 40, 12) gives (10, 5, 40, 20). A rect that clamps to empty leaves a
// non-empty pending rect unchanged.
void TerrainRenderer::markDirty(const SampleRect& rect) {
    const int32_t last = int32_t(builtSize) - 1;
    const SampleRect clamped{std::max(rect.x0, 0), std::max(rect.z0, 0), std::min(rect.x1, last),
                             std::min(rect.z1, last)};
    if (dirty.empty()) {
        dirty = clamped;
    } else if (!clamped.empty()) {
        dirty = {std::min(dirty.x0, clamped.x0), std::min(dirty.z0, clamped.z0), std::max(dirty.x1, clamped.x1),
                 std::max(dirty.z1, clamped.z1)};
    }
}

void TerrainRenderer::markAllDirty() {
    fullUpload = true;
    dirty = {0, 0, int32_t(builtSize) - 1, int32_t(builtSize) - 1};
}

// Chunk cx covers columns cx * C through cx * C + C inclusive, sharing its last column with the
// next chunk.
void TerrainRenderer::refreshChunkRanges(const SampleRect& r) {
    if (chunksPerSide <= 0) return;
    const int32_t last = int32_t(builtSize) - 1;
    // (x0 - 1) also takes the chunk whose last column is x0 (chunks share borders).
    const int32_t cx0 = std::max(0, (r.x0 - 1) / kChunkCells);
    const int32_t cx1 = std::min(chunksPerSide - 1, r.x1 / kChunkCells);
    const int32_t cz0 = std::max(0, (r.z0 - 1) / kChunkCells);
    const int32_t cz1 = std::min(chunksPerSide - 1, r.z1 / kChunkCells);
    const float* heights = grid->heights.data();
    const size_t n = builtSize;
    for (int32_t cz = cz0; cz <= cz1; ++cz) {
        for (int32_t cx = cx0; cx <= cx1; ++cx) {
            // Starting from the extreme values means the first sample sets both bounds.
            float lo = std::numeric_limits<float>::max();
            float hi = std::numeric_limits<float>::lowest();
            const int32_t j1 = std::min(cz * kChunkCells + kChunkCells, last);
            const int32_t i1 = std::min(cx * kChunkCells + kChunkCells, last);
            for (int32_t j = cz * kChunkCells; j <= j1; ++j) {
                const float* row = heights + size_t(j) * n;
                for (int32_t i = cx * kChunkCells; i <= i1; ++i) {
                    lo = std::min(lo, row[i]);
                    hi = std::max(hi, row[i]);
                }
            }
            chunkRanges[size_t(cz) * size_t(chunksPerSide) + size_t(cx)] = {lo, hi};
        }
    }
}

void TerrainRenderer::updateDirtyRegion() {
    if (dirty.empty()) return;
    if (!gridMatches()) return; // stays pending: nothing valid to upload into
    const Clock::time_point start = Clock::now();
    const int32_t last = int32_t(builtSize) - 1;
    // Widened by one sample on each side, because a sample's normal depends on its neighbours, so
    // a height change moves the normals next to it.
    const SampleRect r = fullUpload ? SampleRect{0, 0, last, last}
                                    : SampleRect{std::max(dirty.x0 - 1, 0), std::max(dirty.z0 - 1, 0),
                                                 std::min(dirty.x1 + 1, last), std::min(dirty.z1 + 1, last)};

    const size_t n = builtSize;
    for (int32_t j = r.z0; j <= r.z1; ++j) {
        for (int32_t i = r.x0; i <= r.x1; ++i) {
            const glm::vec3 normal = grid->vertexNormal(i, j);
            uint8_t* p = normalBytes.data() + (size_t(j) * n + size_t(i)) * 4;
            // Maps each component from -1..1 to 0..255; 0 becomes 128 and 1 becomes 255.
            for (int c = 0; c < 3; ++c) p[c] = uint8_t((normal[c] * 0.5f + 0.5f) * 255.0f + 0.5f);
            p[3] = 255;
        }
    }
    refreshChunkRanges(r);

    const uint32_t width = uint32_t(r.x1 - r.x0 + 1);
    const uint32_t height = uint32_t(r.z1 - r.z0 + 1);
    // A float height takes 4 bytes, the same as one RGBA8 texel, so all three staging buffers
    // share one row size.
    const size_t rowBytes = size_t(width) * 4;
    std::vector<uint8_t> heightBytes(rowBytes * height), normals(rowBytes * height), weights(rowBytes * height);
    for (uint32_t y = 0; y < height; ++y) {
        // Copies each row of the rectangle into tightly packed staging buffers, since the source
        // rows are N samples wide.
        const size_t src = (size_t(r.z0) + y) * n + size_t(r.x0);
        std::memcpy(heightBytes.data() + y * rowBytes, grid->heights.data() + src, rowBytes);
        std::memcpy(normals.data() + y * rowBytes, normalBytes.data() + src * 4, rowBytes);
        std::memcpy(weights.data() + y * rowBytes, grid->splat.data() + src * 4, rowBytes);
    }
    if (fullUpload) {
        device->uploadTexture(heightTexture, heightBytes);
        device->uploadTexture(normalTexture, normals);
        device->uploadTexture(splatTexture, weights);
        fullUpload = false;
    } else {
        device->uploadTextureRegion(heightTexture, uint32_t(r.x0), uint32_t(r.z0), width, height, heightBytes);
        device->uploadTextureRegion(normalTexture, uint32_t(r.x0), uint32_t(r.z0), width, height, normals);
        device->uploadTextureRegion(splatTexture, uint32_t(r.x0), uint32_t(r.z0), width, height, weights);
    }
    // The dirty rect is cleared only after the upload. If gridMatches fails above, it stays
    // pending for a later call.
    lastUploaded = r;
    dirty = {};
    lastUploadMs = millisecondsSince(start);
}

void TerrainRenderer::setBrush(std::optional<glm::vec3> centre, float radius) {
    brushCentre = centre;
    brushRadius = radius;
}

// [SECTION] Culling and level of detail

void TerrainRenderer::chunkBox(int32_t cx, int32_t cz, glm::vec3& boxMin, glm::vec3& boxMax) const {
    const float s = float(kChunkCells) * grid->cellSize;
    const ChunkHeightRange& range = chunkRanges[size_t(cz) * size_t(chunksPerSide) + size_t(cx)];
    boxMin = {float(cx) * s, range.minHeight - kSkirtCullDepth, float(cz) * s};
    boxMax = {float(cx + 1) * s, range.maxHeight, float(cz + 1) * s};
}

uint32_t TerrainRenderer::chunkLod(int32_t cx, int32_t cz, glm::vec3 eye) const {
    glm::vec3 lo, hi;
    chunkBox(cx, cz, lo, hi);
    // Distance from the eye to the nearest point of the box, which is 0 inside it. Example with
    // lodDistance 110: d = 150 gives level 1, d = 300 gives 2 and d = 500 gives 3.
    const float d = glm::length(glm::clamp(eye, lo, hi) - eye);
    if (d <= lodDistance) return 0;
    if (d <= 2.0f * lodDistance) return 1;
    if (d <= 4.0f * lodDistance) return 2;
    return 3;
}

// [SECTION] Drawing

TerrainPush TerrainRenderer::scenePushBase() const {
    // Holds the fields shared by every chunk in the frame; drawChunk overwrites only the per-chunk
    // origin and step.
    TerrainPush p;
    p.heightTexture = device->textureBindlessIndex(heightTexture);
    p.normalTexture = device->textureBindlessIndex(normalTexture);
    p.weightTexture = device->textureBindlessIndex(splatTexture);
    p.flags = (brushCentre ? kTerrainFlagBrush : 0u) | (showGrid ? kTerrainFlagGrid : 0u);
    for (size_t m = 0; m < 4; ++m) {
        p.colourTextures[m] = device->textureBindlessIndex(materials.colour[m]);
        p.reliefTextures[m] = device->textureBindlessIndex(materials.relief[m]);
    }
    p.grassVariation = device->textureBindlessIndex(materials.grassVariation);
    if (brushCentre) {
        p.brushCentre = *brushCentre;
        p.brushRadius = brushRadius;
    }
    p.cellSize = grid->cellSize;
    p.gridSize = builtSize;
    p.shaderParam = shaderParam;
    return p;
}

template <typename Push>
void TerrainRenderer::drawChunk(rhi::CommandList& cmd, int32_t cx, int32_t cz, uint32_t lod, Push& push) {
    // Each mesh cell spans 2^lod grid cells, so every level covers the same chunk; for example,
    // level 2 gives a step of 4.
    const float step = float(1u << lod);
    push.originColumn = cx * kChunkCells;
    push.originRow = cz * kChunkCells;
    push.step = step;
    push.doubleStep = 2.0f * step;
    cmd.bindVertexBuffer(lods[lod].vertexBuffer, 0);
    cmd.bindIndexBuffer(lods[lod].indexBuffer, true, 0);
    cmd.pushConstants(rhi::bytesOf(push));
    cmd.drawIndexed(lods[lod].indexCount, 1, 0, 0, 0);
}

void TerrainRenderer::drawOpaque(rhi::CommandList& cmd, const render::FrameContext& ctx) {
    // The statistics are reset before the early return, so a frame that draws nothing reports
    // zeros.
    chunksDrawn = 0;
    chunksPerLod = {};
    if (!ctx.constants || !gridMatches()) return;
    const render::FrustumPlanes planes = render::frustumSidePlanes(ctx.constants->viewProj);
    // The camera's eye takes precedence over the frame constants' eye for choosing levels.
    const glm::vec3 eye = ctx.camera ? ctx.camera->eye : ctx.constants->eye;
    TerrainPush push = scenePushBase();

    cmd.beginDebugLabel("Terreno");
    cmd.bindPipeline(wireframe ? wireframePipeline : pipeline);
    for (int32_t cz = 0; cz < chunksPerSide; ++cz) {
        for (int32_t cx = 0; cx < chunksPerSide; ++cx) {
            glm::vec3 lo, hi;
            chunkBox(cx, cz, lo, hi);
            if (!render::boxInFrustum(planes, lo, hi)) continue;
            const uint32_t lod = chunkLod(cx, cz, eye);
            drawChunk(cmd, cx, cz, lod, push);
            ++chunksDrawn;
            ++chunksPerLod[lod];
        }
    }
    cmd.endDebugLabel();
}

void TerrainRenderer::drawShadow(rhi::CommandList& cmd, const render::FrameContext& ctx, uint32_t cascade,
                                 const glm::mat4* cascadeViewProj) {
    // Reset only on the first cascade, so later cascades add to the same count.
    if (cascade == 0) shadowChunksDrawn = 0; // the count sums over the frame's cascades
    if (!cascadeViewProj || !gridMatches()) return;
    const render::FrustumPlanes planes = render::frustumSidePlanes(*cascadeViewProj);
    const glm::vec3 eye = ctx.camera ? ctx.camera->eye : (ctx.constants ? ctx.constants->eye : glm::vec3(0.0f));
    TerrainShadowPush push;
    push.viewProj = *cascadeViewProj;
    push.heightTexture = device->textureBindlessIndex(heightTexture);
    push.cellSize = grid->cellSize;
    push.gridSize = builtSize;

    cmd.bindPipeline(shadowPipeline);
    for (int32_t cz = 0; cz < chunksPerSide; ++cz) {
        for (int32_t cx = 0; cx < chunksPerSide; ++cx) {
            glm::vec3 lo, hi;
            chunkBox(cx, cz, lo, hi);
            if (!render::boxInFrustum(planes, lo, hi)) continue;
            // One level coarser than the scene: shadows forgive the lost detail.
            const uint32_t lod = std::min(kTerrainLodCount - 1, chunkLod(cx, cz, eye) + 1);
            drawChunk(cmd, cx, cz, lod, push);
            ++shadowChunksDrawn;
        }
    }
}

} // namespace zlvr::terrain
