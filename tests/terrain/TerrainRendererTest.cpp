// The terrain renderer on the recording device: lattices, the textures it
// keeps in step with the grid, dirty-region uploads, chunk height ranges,
// culling, level of detail and what each draw pushes.
#include "support/LogCapture.h"
#include "support/RendererFixture.h"
#include "terrain/TerrainRenderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace zlvr::terrain {
namespace {

using Kind = rhi::FakeCommand::Kind;

// A view-projection whose side planes accept every point: all chunks pass
// the culling, so tests see every chunk's draw.
glm::mat4 acceptAll() {
    // Every point maps to clip (0, 0, 0, 1), which meets each side plane test |x| <= w with
    // equality, so nothing is culled.
    glm::mat4 m(0.0f);
    m[3][3] = 1.0f;
    return m;
}

template <typename T>
T pushedAs(const rhi::FakeCommand& c) {
    // A push of the wrong size is reported here, but the copy below still runs.
    EXPECT_EQ(c.bytes.size(), sizeof(T));
    T value{};
    // Copying only the smaller size avoids reading past a short push; the rest of the
    // value-initialised value stays zero.
    std::memcpy(&value, c.bytes.data(), std::min(sizeof(T), c.bytes.size()));
    return value;
}

struct TerrainOnFake {
    // n is the number of samples per side; cellSize is the spacing between them.
    explicit TerrainOnFake(uint32_t n, float cellSize = 1.0f) : grid(n, cellSize) {
        // The shader binaries must exist before the constructor builds its pipelines.
        test::ensureShaderFiles({"Terrain.vs.spv", "Terrain.ps.spv", "TerrainShadow.vs.spv"});
        // Gentle slopes so that normals and ranges differ from sample to sample.
        for (uint32_t j = 0; j < n; ++j)
            for (uint32_t i = 0; i < n; ++i) grid.heightsForWrite()[size_t(j) * n + i] = 0.01f * float(i) + 0.02f * float(j);
        // The constructor runs after the heights are written because it uploads the whole grid and
        // computes the chunk ranges from it.
        terrain = std::make_unique<TerrainRenderer>(*fake.renderer, grid);
    }

    rhi::FakeDevice& device() { return fake.device; }
    // The handle must still be live, since the looked-up pointer is dereferenced without a check.
    rhi::FakeDevice::Texture& texture(Handle<rhi::TextureTag> t) { return *fake.device.texture(t); }

    // Records one scene hook (and optionally the three shadow hooks) with this
    // camera and view-projection; returns the recorded commands.
    const std::vector<rhi::FakeCommand>& draw(glm::vec3 eye, const glm::mat4& viewProj, bool shadows = false) {
        // The camera and the frame constants both get the eye, because chunk LOD and culling may
        // read either of them.
        camera.eye = eye;
        constants.viewProj = viewProj;
        constants.eye = eye;
        rhi::CommandList* cmd = fake.device.beginFrame();
        const render::FrameContext ctx{&camera, &constants, &fake.device};
        if (shadows) {
            // All three cascades share one view-projection, so every cascade culls the same way.
            for (uint32_t c = 0; c < 3; ++c) terrain->drawShadow(*cmd, ctx, c, &viewProj);
        } else {
            terrain->drawOpaque(*cmd, ctx);
        }
        fake.device.endFrame();
        // This returns a reference to the device's own list, not a copy, so a caller holding it
        // sees whatever later frames leave there.
        return fake.device.commandList.commands;
    }

    // The LOD of each drawn chunk, keyed by its first sample (column, row).
    std::map<std::pair<int32_t, int32_t>, uint32_t> drawnLods(const std::vector<rhi::FakeCommand>& cmds) {
        std::map<std::pair<int32_t, int32_t>, uint32_t> out;
        // The sentinel 99 marks a push recorded before any known lattice buffer was bound, which
        // no real LOD can match.
        uint32_t lod = 99;
        for (const rhi::FakeCommand& c : cmds) {
            if (c.kind == Kind::BindVertexBuffer) {
                for (uint32_t k = 0; k < kTerrainLodCount; ++k)
                    if (terrain->lods[k].vertexBuffer == c.buffer) lod = k;
            }
            if (c.kind == Kind::PushConstants) {
                int32_t origin[2];
                // A shadow push stores its 64-byte view-projection matrix first and the chunk
                // origin after it; a scene push starts with the origin.
                const size_t at = c.bytes.size() == sizeof(TerrainShadowPush) && pushIsShadow ? 64 : 0;
                // Eight bytes: the origin column and then the origin row, as two int32 values.
                std::memcpy(origin, c.bytes.data() + at, 8);
                // Across three shadow cascades the same origin is written three times, and the
                // last write wins.
                out[{origin[0], origin[1]}] = lod;
            }
        }
        return out;
    }

    test::RendererOnFake fake;
    TerrainGrid grid;
    std::unique_ptr<TerrainRenderer> terrain;
    render::CameraView camera;
    render::FrameConstants constants;
    // Tests set this before decoding shadow draws so that drawnLods reads the origin at the right
    // offset.
    bool pushIsShadow = false;
};

// [Lattices] ------------------------------------------------------------------

TEST(TerrainLattice, CountsSkirtsAndUpwardWindingPerLod) {
    // At LOD 0 (q = 64) the vertices are 65² = 4225 surface vertices plus 4 × 65 = 260 border
    // copies, giving 4485. The indices are 64 × 64 × 6 = 24576 plus 4 × 64 × 12 for the skirts,
    // giving 27648.
    struct Case { uint32_t lod, vertices, indices; };
    for (const Case& k : {Case{0, 4485, 27648}, Case{1, 1221, 7680}, Case{2, 357, 2304}, Case{3, 117, 768}}) {
        SCOPED_TRACE(k.lod);
        const TerrainLatticeMesh mesh = buildLatticeMesh(k.lod);
        // Cells per side of the lattice: 64, 32, 16 and 8.
        const uint32_t q = 64u >> k.lod;
        EXPECT_EQ(mesh.vertices.size(), k.vertices);
        EXPECT_EQ(mesh.indices.size(), k.indices);
        for (uint32_t i : mesh.indices) ASSERT_LT(i, mesh.vertices.size());

        // Surface triangles face up (counter-clockwise from +y), else back-face
        // culling would hide the ground.
        const size_t surfaceIndices = size_t(q) * q * 6;
        for (size_t t = 0; t < surfaceIndices; t += 3) {
            const auto& a = mesh.vertices[mesh.indices[t]];
            const auto& b = mesh.vertices[mesh.indices[t + 1]];
            const auto& c = mesh.vertices[mesh.indices[t + 2]];
            // The cross product's y is dz1 * dx2 - dx1 * dz2. For example, a = (0, 0), b one row
            // on and c one column on give 1 * 1 - 0 = 1, which is greater than 0.
            const glm::vec3 e1(b.column - a.column, 0.0f, b.row - a.row), e2(c.column - a.column, 0.0f, c.row - a.row);
            ASSERT_GT(glm::cross(e1, e2).y, 0.0f) << "triángulo " << t / 3;
        }
        // Skirt vertices copy border vertices of the lattice with the flag set.
        const size_t surfaceVertices = size_t(q + 1) * (q + 1);
        for (size_t v = 0; v < mesh.vertices.size(); ++v) {
            const TerrainLatticeVertex& p = mesh.vertices[v];
            if (v < surfaceVertices) {
                ASSERT_EQ(p.skirt, 0.0f);
                continue;
            }
            ASSERT_EQ(p.skirt, 1.0f);
            // A skirt vertex must sit on column or row 0 or q, the edge of the chunk.
            const bool border = p.column == 0.0f || p.row == 0.0f || p.column == float(q) || p.row == float(q);
            ASSERT_TRUE(border) << v;
        }
    }
}

TEST(TerrainLattice, SkirtShowsBothWindingsOfEachQuad) {
    TerrainLatticeMesh mesh;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    const uint32_t border[] = {0, 1, 2};
    // Three border vertices get copies 3, 4 and 5. Each of the two segments adds two triangles in
    // both windings, which is twelve indices per segment.
    appendSkirt(mesh, border);
    ASSERT_EQ(mesh.vertices.size(), 6u);
    // For segment 0–1: (0, 3, 1) and (1, 3, 4), then the reversed (0, 1, 3) and (1, 4, 3).
    EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 3, 1, 1, 3, 4, 0, 1, 3, 1, 4, 3,
                                                   1, 4, 2, 2, 4, 5, 1, 2, 4, 2, 5, 4}));
}

// [Construction] ----------------------------------------------------------------

TEST(TerrainRenderer, BuildsTexturesPipelinesAndUploadsTheWholeGridAtOnce) {
    test::LogCapture log;
    // 1025 samples give 1024 cells, which is 16 chunks of 64 cells per side.
    TerrainOnFake t(1025);
    EXPECT_TRUE(log.contains("Terreno: 1024x1024 m, 256 chunks, listo en ")) << log.text();
    TerrainRenderer& r = *t.terrain;
    EXPECT_EQ(r.chunksPerSide, 16);
    EXPECT_EQ(r.chunkRanges.size(), 256u);

    struct Tex { Handle<rhi::TextureTag> h; const char* name; rhi::Format format; };
    for (const Tex& k : {Tex{r.heightTexture, "Terreno: alturas", rhi::Format::R32Float},
                         Tex{r.normalTexture, "Terreno: normales", rhi::Format::RGBA8Unorm},
                         Tex{r.splatTexture, "Terreno: materiales", rhi::Format::RGBA8Unorm}}) {
        const auto& tex = t.texture(k.h);
        EXPECT_EQ(tex.name, k.name);
        EXPECT_EQ(tex.desc.format, k.format);
        EXPECT_EQ(tex.desc.width, 1025u);
        // One mip level and one upload each: the constructor uploads the whole grid exactly once.
        EXPECT_EQ(tex.desc.mipLevels, 1u);
        EXPECT_EQ(tex.uploads, 1u) << k.name;
        // Four bytes per sample, as one float for heights and four channels for normals and
        // weights.
        EXPECT_EQ(tex.contents.size(), 1025u * 1025u * 4u);
    }
    // The height texture must equal the grid's float array byte for byte.
    EXPECT_EQ(std::memcmp(t.texture(r.heightTexture).contents.data(), t.grid.heights.data(), 1025 * 1025 * 4), 0);
    EXPECT_EQ(t.texture(r.splatTexture).contents, t.grid.splat);
    EXPECT_EQ(t.texture(r.normalTexture).contents, r.normalBytes);
    // Normal encoding of one sample: (c * 0.5 + 0.5) * 255 + 0.5, truncated; 255 last.
    const glm::vec3 n = t.grid.vertexNormal(300, 400);
    // Row 400, column 300, in row-major order with 1025 samples per row.
    const uint8_t* p = r.normalBytes.data() + (400 * 1025 + 300) * 4;
    // For example, a component of 0 encodes to 128, -1 to 0 and 1 to 255.
    for (int c = 0; c < 3; ++c) EXPECT_EQ(p[c], uint8_t((n[c] * 0.5f + 0.5f) * 255.0f + 0.5f));
    EXPECT_EQ(p[3], 255);
    // Ranges of chunk (1, 2): samples 64..128 by 128..192 of the slope 0.01 x + 0.02 z.
    EXPECT_FLOAT_EQ(r.chunkRanges[2 * 16 + 1].minHeight, 0.01f * 64 + 0.02f * 128);
    EXPECT_FLOAT_EQ(r.chunkRanges[2 * 16 + 1].maxHeight, 0.01f * 128 + 0.02f * 192);

    // Twelve bytes per vertex, matching the single Float3 attribute and the 12-byte stride below.
    EXPECT_EQ(t.device().buffer(r.lods[0].vertexBuffer)->desc.size, 4485u * 12u);
    EXPECT_EQ(t.device().buffer(r.lods[0].vertexBuffer)->name, "Terreno: rejilla");
    EXPECT_EQ(t.device().buffer(r.lods[3].indexBuffer)->name, "Terreno: índices");
    EXPECT_EQ(r.lods[3].indexCount, 768u);

    const auto* scene = t.fake.pipeline("Terrain");
    const auto* wire = t.fake.pipeline("TerrainWireframe");
    const auto* shadow = t.fake.pipeline("TerrainShadow");
    ASSERT_TRUE(scene && wire && shadow);
    EXPECT_EQ(scene->desc.cull, rhi::CullMode::Back);
    EXPECT_EQ(scene->desc.depthCompare, rhi::CompareOp::Greater);
    EXPECT_EQ(scene->desc.vertexStride, 12u);
    EXPECT_EQ(scene->desc.pushConstantSize, 96u);
    ASSERT_EQ(scene->desc.attributes.size(), 1u);
    EXPECT_EQ(scene->desc.attributes[0].format, rhi::VertexFormat::Float3);
    EXPECT_EQ(wire->desc.cull, rhi::CullMode::None);
    EXPECT_EQ(wire->desc.wireframe, 1);
    // The shadow pipeline is depth-only: it has no pixel shader and no colour targets.
    EXPECT_TRUE(shadow->desc.pixelShader.isNull());
    EXPECT_EQ(shadow->desc.colorFormats.size(), 0u);
    EXPECT_EQ(shadow->desc.pushConstantSize, 96u);
    EXPECT_EQ(r.shaders.size(), 3u);
    ASSERT_EQ(t.fake.renderer->features.size(), 1u);
    // The constructor registers the terrain as the renderer's only feature.
    EXPECT_EQ(t.fake.renderer->features[0], &r);
}

TEST(TerrainRenderer, DestructionUnregistersAndFreesEveryObjectItMade) {
    TerrainOnFake t(129);
    t.terrain.reset();
    const uint64_t withTerrainGone = t.device().liveObjects();
    test::RendererOnFake bare;
    // A renderer that never had terrain gives the baseline, so matching it means every object the
    // terrain created was freed.
    EXPECT_EQ(withTerrainGone, bare.device.liveObjects());
    EXPECT_TRUE(t.fake.renderer->features.empty());
    EXPECT_GE(t.device().waitIdleCalls, 1u);
}

// [Dirty regions] ---------------------------------------------------------------

TEST(TerrainRenderer, MarksClampAndMergeIntoOneRectangle) {
    TerrainOnFake t(129);
    TerrainRenderer& r = *t.terrain;
    auto same = [](SampleRect a, SampleRect b) { return a.x0 == b.x0 && a.z0 == b.z0 && a.x1 == b.x1 && a.z1 == b.z1; };
    ASSERT_TRUE(r.dirty.empty());

    // Rectangles are inclusive, so x1 < x0 is empty and merges as nothing.
    r.markDirty({0, 0, -1, -1});
    EXPECT_TRUE(r.dirty.empty());
    r.markDirty({-5, -5, 3, 3});
    // Negative corners clamp to 0.
    EXPECT_TRUE(same(r.dirty, {0, 0, 3, 3}));
    r.markDirty({0, 0, -1, -1});
    EXPECT_TRUE(same(r.dirty, {0, 0, 3, 3}));
    r.markDirty({100, 2, 500, 7});
    // x1 clamps to 128, the last index of 129 samples, and merging with {0, 0, 3, 3} gives the
    // bounding rectangle.
    EXPECT_TRUE(same(r.dirty, {0, 0, 128, 7}));
    // Wholly outside the grid: clamps to nothing.
    r.markDirty({200, 200, 300, 300});
    EXPECT_TRUE(same(r.dirty, {0, 0, 128, 7}));
}

TEST(TerrainRenderer, UpdateUploadsTheRegionGrownByOneSample) {
    TerrainOnFake t(129);
    TerrainRenderer& r = *t.terrain;
    auto& heights = t.texture(r.heightTexture);
    auto& normals = t.texture(r.normalTexture);
    auto& weights = t.texture(r.splatTexture);

    struct Case { SampleRect mark; SampleRect uploaded; };
    // Each case is grown by one sample per side, then clamped to 0..128. For example, {0, 3, 5, 5}
    // grows to {-1, 2, 6, 6}, and x0 clamps back to 0.
    for (const Case& k : {Case{{10, 10, 20, 20}, {9, 9, 21, 21}}, Case{{0, 3, 5, 5}, {0, 2, 6, 6}},
                          Case{{120, 127, 128, 128}, {119, 126, 128, 128}}}) {
        // Write inside the rectangle, as an edit would.
        for (int32_t j = k.mark.z0; j <= k.mark.z1; ++j)
            for (int32_t i = k.mark.x0; i <= k.mark.x1; ++i) {
                t.grid.setHeight(i, j, 5.0f + float(i));
                t.grid.setSplat(i, j, 0, 0, 255, 0);
            }
        // The revision is captured before the update so the test can check that uploading leaves
        // it unchanged.
        const uint64_t revision = t.grid.revision;
        r.markDirty(k.mark);
        r.updateDirtyRegion();
        EXPECT_EQ(r.lastUploaded.x0, k.uploaded.x0);
        EXPECT_EQ(r.lastUploaded.z0, k.uploaded.z0);
        EXPECT_EQ(r.lastUploaded.x1, k.uploaded.x1);
        EXPECT_EQ(r.lastUploaded.z1, k.uploaded.z1);
        EXPECT_TRUE(r.dirty.empty());
        // The update copies grid data to the device and must not change the grid's own revision.
        EXPECT_EQ(t.grid.revision, revision); // reading never moves the counter
    }
    // One upload from construction plus one for each of the three cases.
    EXPECT_EQ(heights.uploads, 4u); // the whole grid at construction, then one per update
    // The device's copies match the grid and the encoded normals everywhere.
    EXPECT_EQ(std::memcmp(heights.contents.data(), t.grid.heights.data(), heights.contents.size()), 0);
    EXPECT_EQ(weights.contents, t.grid.splat);
    EXPECT_EQ(normals.contents, r.normalBytes);
    // The normal just outside a marked rectangle changed with the edit and was re-encoded.
    const glm::vec3 n = t.grid.vertexNormal(9, 15);
    EXPECT_EQ(r.normalBytes[(15 * 129 + 9) * 4], uint8_t((n.x * 0.5f + 0.5f) * 255.0f + 0.5f));

    // Nothing pending: nothing happens.
    const auto before = normals.contents;
    const SampleRect last = r.lastUploaded;
    r.updateDirtyRegion();
    EXPECT_EQ(r.lastUploaded.x0, last.x0);
    EXPECT_EQ(normals.contents, before);
}

TEST(TerrainRenderer, FullUploadRequestedOnceSurvivesLaterMarks) {
    TerrainOnFake t(129);
    TerrainRenderer& r = *t.terrain;
    const uint32_t uploads = t.texture(r.heightTexture).uploads;
    r.markAllDirty();
    // A partial mark after markAllDirty must not replace the pending full upload.
    r.markDirty({3, 3, 4, 4});
    EXPECT_TRUE(r.fullUpload);
    r.updateDirtyRegion();
    EXPECT_FALSE(r.fullUpload);
    // One upload per texture, not one per mark.
    EXPECT_EQ(t.texture(r.heightTexture).uploads, uploads + 1);
    EXPECT_EQ(t.texture(r.splatTexture).uploads, uploads + 1);
    // A full upload reaches the last sample on the x axis.
    EXPECT_EQ(r.lastUploaded.x1, 128);
    EXPECT_GE(r.lastUploadMs, 0.0);
}

TEST(TerrainRenderer, EditOnAChunkBorderRefreshesBothChunksRanges) {
    // 193 samples give 192 cells, which is three chunks of 64 per side.
    TerrainOnFake t(193); // 3 x 3 chunks
    TerrainRenderer& r = *t.terrain;
    const std::vector<ChunkHeightRange> before = r.chunkRanges;
    t.grid.setHeight(64, 10, 90.0f);
    r.markDirty({64, 10, 64, 10});
    r.updateDirtyRegion();
    // Column 64 is shared by chunk 0 (0..64) and chunk 1 (64..128), so one edit on it raises both
    // maxima.
    EXPECT_FLOAT_EQ(r.chunkRanges[0].maxHeight, 90.0f);
    EXPECT_FLOAT_EQ(r.chunkRanges[1].maxHeight, 90.0f);
    // Chunk 2 spans columns 128..192 and chunk 3 is the next chunk row, so neither contains sample
    // (64, 10).
    EXPECT_FLOAT_EQ(r.chunkRanges[2].maxHeight, before[2].maxHeight);
    EXPECT_FLOAT_EQ(r.chunkRanges[3].maxHeight, before[3].maxHeight);

    // A dip seen only by the chunk below, through the shared row 128.
    t.grid.setHeight(150, 128, -40.0f);
    r.markDirty({150, 128, 150, 128});
    r.updateDirtyRegion();
    // Column 150 is in chunk column 2, and row 128 ends chunk row 1 and starts chunk row 2, so
    // chunks 5 and 8 both see the dip.
    EXPECT_FLOAT_EQ(r.chunkRanges[1 * 3 + 2].minHeight, -40.0f);
    EXPECT_FLOAT_EQ(r.chunkRanges[2 * 3 + 2].minHeight, -40.0f);
}

TEST(TerrainRenderer, GridOfAnotherSizeIsNeitherUploadedNorDrawn) {
    test::LogCapture log;
    TerrainOnFake t(129);
    TerrainRenderer& r = *t.terrain;
    // The replacement grid no longer matches the 129-sample textures made at construction.
    t.grid = TerrainGrid(257);
    r.markAllDirty();
    const uint32_t uploads = t.texture(r.heightTexture).uploads;
    r.updateDirtyRegion();
    EXPECT_EQ(t.texture(r.heightTexture).uploads, uploads);
    const auto& cmds = t.draw({64, 50, 64}, acceptAll());
    EXPECT_EQ(r.chunksDrawn, 0u);
    for (const rhi::FakeCommand& c : cmds) EXPECT_NE(c.kind, Kind::DrawIndexed);
    t.draw({64, 50, 64}, acceptAll(), true);
    EXPECT_EQ(r.shadowChunksDrawn, 0u);
    // Two skipped passes, scene and shadow, log the warning only once.
    EXPECT_EQ(log.count("no se dibuja"), 1u);
}

// [Culling and level of detail] ---------------------------------------------------

TEST(TerrainRenderer, LodGrowsWithDistanceAndShadowsDrawOneCoarser) {
    TerrainOnFake t(1025);
    TerrainRenderer& r = *t.terrain;
    // Chunk (0, 0) spans x and z 0..64 and y from its lowest sample - 20 to its highest.
    const float top = r.chunkRanges[0].maxHeight, bottom = r.chunkRanges[0].minHeight;
    struct Case { glm::vec3 eye; uint32_t scene, shadow; };
    // Eyes above the box and 19 m below its lowest point stay inside the extended box. Eyes 150,
    // 300 and 441 m outside it give LODs 1, 2 and 3, and shadows cap at the last LOD, 3.
    for (const Case& k : {Case{{32, top + 5, 32}, 0, 1}, Case{{32, bottom - 19, 32}, 0, 1},
                          Case{{64 + 150, top, 32}, 1, 2}, Case{{32, top, 64 + 300}, 2, 3},
                          Case{{64 + 441, top, 32}, 3, 3}}) {
        SCOPED_TRACE(::testing::Message() << k.eye.x << "," << k.eye.y << "," << k.eye.z);
        EXPECT_EQ(r.chunkLod(0, 0, k.eye), k.scene);
        t.pushIsShadow = false;
        EXPECT_EQ((t.drawnLods(t.draw(k.eye, acceptAll()))[{0, 0}]), k.scene);
        t.pushIsShadow = true;
        EXPECT_EQ((t.drawnLods(t.draw(k.eye, acceptAll(), true))[{0, 0}]), k.shadow);
    }
    r.lodDistance = 40.0f;
    // The same 150 m distance gives LOD 2 instead of 1 when the distance per step is smaller.
    EXPECT_EQ(r.chunkLod(0, 0, {64 + 150, top, 32}), 2u);
}

TEST(TerrainRenderer, SceneDrawsVisibleWholeChunksWithOneDrawEach) {
    // Only whole 64-cell chunks are drawn: 192 cells, with the remaining 7-cell strip forming no
    // chunk.
    TerrainOnFake t(200); // 199 cells: three whole chunks per side, a strip left over
    TerrainRenderer& r = *t.terrain;
    EXPECT_EQ(r.chunksPerSide, 3);
    const auto& all = t.draw({100, 40, 100}, acceptAll());
    EXPECT_EQ(r.chunksDrawn, 9u);
    EXPECT_EQ(r.chunksPerLod[0] + r.chunksPerLod[1] + r.chunksPerLod[2] + r.chunksPerLod[3], 9u);
    size_t draws = 0;
    std::set<int32_t> columns;
    for (const rhi::FakeCommand& c : all) {
        if (c.kind == Kind::DrawIndexed) {
            ++draws;
            // Each chunk is its own draw with a single instance.
            EXPECT_EQ(c.instanceCount, 1u);
        }
        // Lattice indices are bound as 32-bit.
        if (c.kind == Kind::BindIndexBuffer) EXPECT_TRUE(c.index32);
        if (c.kind == Kind::PushConstants) columns.insert(pushedAs<TerrainPush>(c).originColumn);
    }
    EXPECT_EQ(draws, 9u);
    // Column origins step by 64 cells, one per chunk column.
    EXPECT_EQ(columns, (std::set<int32_t>{0, 64, 128}));
    // The whole pass opens with a debug label before any other command.
    EXPECT_EQ(all.front().kind, Kind::BeginDebugLabel);
    EXPECT_EQ(all.front().label, "Terreno");

    // A real camera at the west edge looking east: chunks behind it are culled.
    render::CameraView view;
    // Chunks with column origin 0 span x 0..64 and lie wholly behind an eye at x = 70 looking
    // toward +x.
    view.eye = {70.0f, 30.0f, 96.0f};
    view.target = {190.0f, 0.0f, 96.0f};
    const glm::mat4 vp = view.projectionMatrix(16.0f / 9.0f) * view.viewMatrix();
    const auto lods = t.drawnLods(t.draw(view.eye, vp));
    EXPECT_GT(r.chunksDrawn, 0u);
    EXPECT_LT(r.chunksDrawn, 9u);
    for (const auto& [origin, lod] : lods) EXPECT_GE(origin.first, 64) << "chunk detrás de la cámara";
}

TEST(TerrainRenderer, PushConstantsCarryOverlaysTexturesAndGrid) {
    // A cell size of 2 checks that the push carries the grid's spacing, not the default.
    TerrainOnFake t(129, 2.0f);
    TerrainRenderer& r = *t.terrain;
    // Only the first push is read, because the overlay and texture fields are the same for every
    // chunk of a draw.
    auto firstPush = [&] {
        for (const rhi::FakeCommand& c : t.draw({64, 50, 64}, acceptAll()))
            if (c.kind == Kind::PushConstants) return pushedAs<TerrainPush>(c);
        ADD_FAILURE() << "sin push";
        return TerrainPush{};
    };

    TerrainPush p = firstPush();
    EXPECT_EQ(p.flags, 0u);
    EXPECT_EQ(p.brushCentre, glm::vec3(0.0f));
    EXPECT_EQ(p.brushRadius, 0.0f);
    EXPECT_EQ(p.cellSize, 2.0f);
    EXPECT_EQ(p.gridSize, 129u);
    EXPECT_EQ(p.shaderParam, 1.0f);
    EXPECT_EQ(p.step * 2.0f, p.doubleStep);
    rhi::FakeDevice& d = t.device();
    EXPECT_EQ(p.heightTexture, d.textureBindlessIndex(r.heightTexture));
    EXPECT_EQ(p.normalTexture, d.textureBindlessIndex(r.normalTexture));
    EXPECT_EQ(p.weightTexture, d.textureBindlessIndex(r.splatTexture));
    EXPECT_EQ(p.grassVariation, d.textureBindlessIndex(r.materials.grassVariation));
    for (size_t m = 0; m < 4; ++m) {
        EXPECT_EQ(p.colourTextures[m], d.textureBindlessIndex(r.materials.colour[m]));
        EXPECT_EQ(p.reliefTextures[m], d.textureBindlessIndex(r.materials.relief[m]));
        // Each material slot must hold a non-zero index.
        EXPECT_NE(p.colourTextures[m], 0u);
    }

    r.setBrush(glm::vec3(10.0f, 3.0f, 12.0f), 7.5f);
    r.showGrid = true;
    r.shaderParam = 0.25f;
    p = firstPush();
    EXPECT_EQ(p.flags, kTerrainFlagBrush | kTerrainFlagGrid);
    EXPECT_EQ(p.brushCentre, glm::vec3(10.0f, 3.0f, 12.0f));
    EXPECT_EQ(p.brushRadius, 7.5f);
    EXPECT_EQ(p.shaderParam, 0.25f);

    // Clearing the brush clears its flag and zeroes the pushed radius, even though 7.5 is passed.
    r.setBrush(std::nullopt, 7.5f);
    p = firstPush();
    EXPECT_EQ(p.flags, kTerrainFlagGrid);
    EXPECT_EQ(p.brushRadius, 0.0f);

    // Wireframe swaps the pipeline, nothing else.
    r.wireframe = true;
    const auto& cmds = t.draw({64, 50, 64}, acceptAll());
    for (const rhi::FakeCommand& c : cmds)
        if (c.kind == Kind::BindPipeline) EXPECT_EQ(c.pipeline, r.wireframePipeline);
}

TEST(TerrainRenderer, ShadowCountSumsTheCascadesOfAFrame) {
    TerrainOnFake t(193);
    TerrainRenderer& r = *t.terrain;
    // Nine chunks drawn in each of three cascades gives 27 draws.
    const auto& cmds = t.draw({96, 40, 96}, acceptAll(), true);
    size_t draws = 0;
    for (const rhi::FakeCommand& c : cmds) {
        if (c.kind == Kind::DrawIndexed) ++draws;
        if (c.kind == Kind::BindPipeline) EXPECT_EQ(c.pipeline, r.shadowPipeline);
        if (c.kind == Kind::PushConstants) {
            const TerrainShadowPush p = pushedAs<TerrainShadowPush>(c);
            // Each shadow push carries the view-projection passed to that cascade.
            EXPECT_EQ(p.viewProj, acceptAll());
            EXPECT_EQ(p.heightTexture, t.device().textureBindlessIndex(r.heightTexture));
            EXPECT_EQ(p.gridSize, 193u);
            EXPECT_EQ(p.zero, 0u);
        }
    }
    EXPECT_EQ(draws, 27u);
    EXPECT_EQ(r.shadowChunksDrawn, 27u);
    // The next frame starts the count again at cascade 0.
    t.draw({96, 40, 96}, acceptAll(), true);
    // The count restarts at cascade 0, so a second frame gives 27 again, not 54.
    EXPECT_EQ(r.shadowChunksDrawn, 27u);
}

} // namespace
} // namespace zlvr::terrain
