/*
 * Checks the path renderer against a fake GPU device: the textures it creates for each style and
 * frees on destruction, the meshes it rebuilds from a path network only after the network changes,
 * the draws it queues, and its cached straight and curved preview meshes. Rig builds the fake
 * renderer, the network and the path renderer, then reads results back from the fake device's live
 * buffers and textures and from the queued single draws. The last test calls the preview mesh
 * builder directly to check its vertex counts, bounds and winding.
 */
#include "paths/PathRenderer.h"

#include "engine/render/SurfaceTextures.h"
#include "paths/PathMeshes.h"
#include "paths/PathNetwork.h"
#include "support/RendererFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace zlvr::paths {
namespace {

// Members are declared in construction order because the renderer is built from references to the
// fake renderer and the network, so both must exist first and outlive it. Holding it in a
// unique_ptr lets a test destroy it early and see what it left on the device.
struct Rig {
    test::RendererOnFake gpu;
    PathNetwork network;
    std::unique_ptr<PathRenderer> paths = std::make_unique<PathRenderer>(*gpu.renderer, network);

    // Live vertex buffers with this name (one per mesh).
    int meshesNamed(const std::string& name) {
        // Only vertex buffers are counted, so a mesh whose index buffer carries the same name is
        // still counted once.
        int n = 0;
        gpu.device.buffers.forEachAlive([&](Handle<rhi::BufferTag>, const rhi::FakeDevice::Buffer& b) {
            if (b.name == name && b.desc.usage == rhi::BufferUsage::Vertex) ++n;
        });
        return n;
    }
    const std::vector<render::SingleDraw>& frame() {
        // Clearing first leaves only this frame's draws in the list. The returned reference is to
        // that same list, so the next call overwrites what an earlier caller still holds.
        gpu.renderer->singleDraws.clear();
        paths->draw();
        return gpu.renderer->singleDraws;
    }
    uint32_t segment(glm::vec3 a, glm::vec3 b, uint8_t style) {
        // Each call adds two fresh nodes, so segments made here never share a node; the width is
        // fixed at 3 m.
        const uint32_t na = network.addNode(a);
        const uint32_t nb = network.addNode(b);
        return network.addSegment(na, nb, 3.0f, style);
    }
};

TEST(PathRenderer, TexturesPerStyleWithReliefMaps) {
    Rig rig;
    int colour = 0, relief = 0;
    rig.gpu.device.textures.forEachAlive([&](Handle<rhi::TextureTag>, const rhi::FakeDevice::Texture& t) {
        // An rfind at position 0 is a prefix test: only textures whose names start with the prefix
        // are the renderer's.
        if (t.name.rfind("Camino: ", 0) != 0) return;
        EXPECT_EQ(t.desc.width, 256u);
        // Halving 256 texels down to 1 takes 8 steps, which gives 9 levels.
        EXPECT_EQ(t.desc.mipLevels, 9u);
        if (t.name == "Camino: relieve") {
            ++relief;
            EXPECT_EQ(t.desc.format, rhi::Format::RGBA8Unorm);
        } else {
            ++colour;
            EXPECT_EQ(t.desc.format, rhi::Format::RGBA8Srgb);
        }
    });
    // Three colour maps and three relief maps are expected, one of each per style.
    EXPECT_EQ(colour, 3);
    EXPECT_EQ(relief, 3);
    const rhi::FakeDevice::Texture* wood = rig.gpu.device.texture(rig.paths->surfaceTextures[PathWood]);
    ASSERT_NE(wood, nullptr);
    EXPECT_EQ(wood->name, "Camino: madera");
    EXPECT_EQ(wood->contents, makeSurfaceTexture(PathWood, 256));

    // Destroying the renderer must release every texture it created.
    rig.paths.reset();
    int left = 0;
    rig.gpu.device.textures.forEachAlive([&](Handle<rhi::TextureTag>, const rhi::FakeDevice::Texture& t) {
        if (t.name.rfind("Camino: ", 0) == 0) ++left;
    });
    EXPECT_EQ(left, 0);
}

TEST(PathRenderer, RebuildsOnlyOnANewRevisionAndDrawsEachStyleOnce) {
    Rig rig;
    // Even with nothing to draw, the renderer records the network revision it built for.
    EXPECT_TRUE(rig.frame().empty()) << "an empty network draws nothing";
    EXPECT_EQ(rig.meshesNamed("Caminos"), 0);
    EXPECT_EQ(rig.paths->builtRevision, rig.network.revision);

    rig.segment({0, 0, 0}, {10, 0, 0}, PathAsphalt);
    const std::vector<render::SingleDraw>& draws = rig.frame();
    // One asphalt segment yields the asphalt strip draw first and the curb draw second.
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].mesh, rig.paths->styleMeshes[PathAsphalt]);
    EXPECT_EQ(draws[0].material.colourTexture, rig.paths->surfaceTextures[PathAsphalt]);
    EXPECT_EQ(draws[0].material.surfaceTexture, rig.paths->reliefTextures[PathAsphalt]);
    EXPECT_FLOAT_EQ(draws[0].material.roughness, 0.85f);
    EXPECT_EQ(draws[1].mesh, rig.paths->curbMesh);
    EXPECT_EQ(draws[1].material.colour, glm::vec4(0.62f, 0.60f, 0.56f, 1.0f));
    EXPECT_FALSE(draws[1].material.colourTexture);
    // Styles with no segments get no mesh at all.
    EXPECT_FALSE(rig.paths->styleMeshes[PathStone]);
    EXPECT_FALSE(rig.paths->styleMeshes[PathWood]);
    EXPECT_EQ(rig.meshesNamed("Caminos"), 1);
    EXPECT_EQ(rig.meshesNamed("Bordillos"), 1);

    // No edit, no rebuild.
    const render::MeshHandle before = rig.paths->styleMeshes[PathAsphalt];
    // An unchanged buffer liveCount shows that a frame without an edit neither creates nor frees
    // buffers.
    const uint64_t buffers = rig.gpu.device.buffers.liveCount;
    rig.frame();
    EXPECT_EQ(rig.paths->styleMeshes[PathAsphalt], before);
    EXPECT_EQ(rig.gpu.device.buffers.liveCount, buffers);

    // Removing the last wood segment drops the wood mesh on the next frame.
    const uint32_t wood = rig.segment({0, 0, 20}, {10, 0, 20}, PathWood);
    // Asphalt, wood and curb: each style in use adds one draw, while the curb stays a single draw.
    EXPECT_EQ(rig.frame().size(), 3u);
    EXPECT_EQ(rig.meshesNamed("Caminos"), 2);
    // The next frame sees the edit, rebuilds, and drops the wood mesh that no segment uses any
    // more.
    rig.network.removeSegment(wood);
    EXPECT_EQ(rig.frame().size(), 2u);
    EXPECT_FALSE(rig.paths->styleMeshes[PathWood]);
    EXPECT_EQ(rig.meshesNamed("Caminos"), 1);
    EXPECT_GE(rig.paths->lastBuildMs, 0.0);
}

TEST(PathRenderer, PreviewsRebuildOnlyWhenTheirArgumentsChange) {
    Rig rig;
    auto& draws = rig.gpu.renderer->singleDraws;
    // With true the preview is drawn in the first colour checked below and with false in the
    // second; the flag does not affect the cached mesh.
    rig.paths->drawPreview({0, 0, 0}, {5, 0, 0}, 3.0f, true);
    const render::MeshHandle first = rig.paths->previewMesh;
    ASSERT_TRUE(first);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].material.colour, glm::vec4(0.45f, 1.0f, 0.55f, 1.0f));
    // The preview is raised by 0.03 through the translation column of its model matrix.
    EXPECT_FLOAT_EQ(draws[0].model[3].y, 0.03f);
    rig.paths->drawPreview({0, 0, 0}, {5, 0, 0}, 3.0f, false);
    EXPECT_EQ(rig.paths->previewMesh, first);
    EXPECT_EQ(draws[1].material.colour, glm::vec4(1.0f, 0.35f, 0.30f, 1.0f));
    EXPECT_EQ(rig.meshesNamed("Camino: vista previa"), 1);
    // A width change of only 0.0001 counts as new arguments, so the mesh is rebuilt and the old
    // one destroyed.
    rig.paths->drawPreview({0, 0, 0}, {5, 0, 0}, 3.0001f, true);
    EXPECT_NE(rig.paths->previewMesh, first);
    EXPECT_EQ(rig.meshesNamed("Camino: vista previa"), 1) << "the old one is gone";

    const std::vector<glm::vec3> curve{{0, 0, 0}, {5, 0, 0}, {8, 0, 4}};
    rig.paths->drawCurvePreview(curve, 3.0f, true);
    const render::MeshHandle curved = rig.paths->previewMesh;
    rig.paths->drawCurvePreview(curve, 3.0f, true);
    EXPECT_EQ(rig.paths->previewMesh, curved);
    EXPECT_EQ(rig.meshesNamed("Camino: vista previa curva"), 1);
    // Switching to a curve preview destroyed the straight one, so only one preview mesh is alive
    // at a time.
    EXPECT_EQ(rig.meshesNamed("Camino: vista previa"), 0);
    // A straight preview between the curve's first two points still rebuilds.
    rig.paths->drawPreview(curve[0], curve[1], 3.0f, true);
    EXPECT_NE(rig.paths->previewMesh, curved);
    EXPECT_EQ(rig.meshesNamed("Camino: vista previa"), 1);

    const size_t queued = draws.size();
    // A curve of one point queues no draw.
    rig.paths->drawCurvePreview({{1, 0, 1}}, 3.0f, true);
    EXPECT_EQ(draws.size(), queued) << "one point draws nothing";
}

TEST(PathRenderer, PreviewMeshShowsRoundEnds) {
    // Coinciding ends: only the two overlapping discs.
    const render::MeshData dot = buildPreviewMesh({2, 1, 2}, {2.005f, 1, 2}, 4.0f);
    // Ends 0.005 m apart count as coinciding, so only the two end discs are built, each with the
    // same vertex count.
    EXPECT_EQ(dot.vertices.size(), 2u * 20 * (3 + 4));
    const render::MeshData stretch = buildPreviewMesh({0, 0, 0}, {10, 0, 0}, 4.0f);
    // A 10 m stretch adds 3 × 4 vertices to the two discs.
    EXPECT_EQ(stretch.vertices.size(), 3u * 4 + 2 * 20 * (3 + 4));
    // The bounds reach 2 m past each end, because the round ends have half the 4 m width as their
    // radius.
    EXPECT_NEAR(stretch.boundsMin().x, -2.0f, 1e-5f);
    EXPECT_NEAR(stretch.boundsMax().x, 12.0f, 1e-5f);
    EXPECT_NEAR(stretch.boundsMax().y, kPathLift, 1e-6f);
    EXPECT_NEAR(stretch.boundsMin().y, kPathLift - kSkirtDepth, 1e-6f);
    // For each triangle, the cross product of the two edges from its first corner must point the
    // same way as that corner's stored normal, so every face is wound to match its normals.
    for (size_t i = 0; i < stretch.indices.size(); i += 3) {
        const glm::vec3 a = stretch.vertices[stretch.indices[i]].position;
        const glm::vec3 n = glm::cross(stretch.vertices[stretch.indices[i + 1]].position - a,
                                       stretch.vertices[stretch.indices[i + 2]].position - a);
        EXPECT_GT(glm::dot(n, stretch.vertices[stretch.indices[i]].normal), 0.0f) << i;
    }
}

} // namespace
} // namespace zlvr::paths
