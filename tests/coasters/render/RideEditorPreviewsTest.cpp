// The ride editor's previews over the recording device: the one-entry mesh
// caches rebuild only when their key changes, tiny paths draw nothing, the
// selected-piece bands and the flat-ride ghost at rest.
#include "coasters/RideSystem.h"

#include "engine/render/Renderer.h"
#include "support/RendererFixture.h"
#include "support/TrackFixtures.h"
#include "terrain/TerrainGrid.h"

#include <gtest/gtest.h>

#include <string>

namespace zlvr::coasters {
namespace {

// Owns a renderer on the recording device, a terrain grid, a coaster store and the ride system
// built on all three. Members initialise in declaration order, so rides must stay declared after
// gpu, store and terrain, which its constructor reads.
struct PreviewRig {
    PreviewRig() : terrain(65, 1.0f), rides(*gpu.renderer, store, terrain) {}

    // Counts live buffers whose debug name matches exactly, so one preview mesh counts as two: its
    // vertex buffer and its index buffer.
    size_t alive(const std::string& name) {
        size_t n = 0;
        gpu.device.buffers.forEachAlive([&](Handle<rhi::BufferTag>, const rhi::FakeDevice::Buffer& b) {
            if (b.name == name) ++n;
        });
        return n;
    }
    // Sums only vertex-usage buffers with this name, turning each buffer's byte size into a vertex
    // count by dividing by sizeof(render::Vertex).
    size_t vertices(const std::string& name) {
        size_t n = 0;
        gpu.device.buffers.forEachAlive([&](Handle<rhi::BufferTag>, const rhi::FakeDevice::Buffer& b) {
            if (b.name == name && b.desc.usage == rhi::BufferUsage::Vertex) n += b.desc.size / sizeof(render::Vertex);
        });
        return n;
    }
    // A running total for the whole rig, so the tests compare it before and after a call rather
    // than reading it alone.
    size_t destroyed() const { return gpu.device.destroyedBuffers.size(); }
    // The tests read this list as growing with every draw call the rig makes, in call order.
    std::vector<render::SingleDraw>& draws() { return gpu.renderer->singleDraws; }

    test::RendererOnFake gpu;
    terrain::TerrainGrid terrain;
    CoasterStore store;
    RideSystem rides;
};

// The preview's cache key is its sample count and its last sample's position, so only a change to
// one of those replaces the mesh.
TEST(RideEditorPreviews, TheTrackPreviewRebuildsOnlyWhenItsCountOrEndMoves) {
    PreviewRig r;
    TrackPath path = test::straightPath(40, {10, 5, 50});
    r.rides.drawTrackPreview(path, true);
    const render::MeshHandle first = r.rides.trackPreview.mesh;
    ASSERT_TRUE(first);
    EXPECT_EQ(r.alive("Vía: vista previa"), 2u) << "one vertex and one index buffer";
    const size_t destroyedBefore = r.destroyed();

    // The same key, and a change in the middle that leaves count and end alone.
    r.rides.drawTrackPreview(path, false);
    // Sample 10 sits mid-path, so the key is unchanged and the old mesh is drawn again even though
    // its shape no longer matches.
    path.samples[10].position.y += 3.0f;
    r.rides.drawTrackPreview(path, true);
    EXPECT_EQ(r.rides.trackPreview.mesh, first);
    EXPECT_EQ(r.destroyed(), destroyedBefore);
    // One draw per call so far. The flag picks the colour: true gives green and false gives red.
    ASSERT_EQ(r.draws().size(), 3u);
    EXPECT_EQ(r.draws()[0].material.colour, glm::vec4(0.4f, 1.0f, 0.5f, 1.0f));
    EXPECT_EQ(r.draws()[1].material.colour, glm::vec4(1.0f, 0.3f, 0.25f, 1.0f));

    // Moving the end changes the key. The old mesh's two buffers are destroyed and a new pair is
    // made, so two buffers stay alive.
    path.samples.back().position.x += 0.5f;
    r.rides.drawTrackPreview(path, true);
    EXPECT_NE(r.rides.trackPreview.mesh, first);
    EXPECT_EQ(r.destroyed(), destroyedBefore + 2) << "the old mesh went once";
    EXPECT_EQ(r.alive("Vía: vista previa"), 2u);
}

// With a single sample, none of the three previews draws anything or builds a mesh.
TEST(RideEditorPreviews, APathOfOneSampleDrawsNothing) {
    PreviewRig r;
    const TrackPath one = test::straightPath(1, {10, 5, 50});
    r.rides.drawTrackPreview(one, true);
    r.rides.drawClosurePreview(one, true);
    r.rides.drawSelectedPiece(one);
    EXPECT_TRUE(r.draws().empty());
    EXPECT_FALSE(r.rides.trackPreview.mesh);
    EXPECT_FALSE(r.rides.closurePreview.mesh);
    EXPECT_FALSE(r.rides.selectedPiecePreview.mesh);
}

// Bands follow the sample steps, rounded up per pair. For example, 2 samples give 1 step and 1
// band, 5 give 4 steps and 2 bands, and 9 give 8 steps and 4 bands. Each band costs 96 vertices.
TEST(RideEditorPreviews, TheSelectedPieceGetsOneBandPerTwoSampleSteps) {
    struct Case {
        size_t samples, boxes;
    };
    for (const Case c : {Case{2, 1}, Case{5, 2}, Case{9, 4}}) {
        PreviewRig r;
        r.rides.drawSelectedPiece(test::straightPath(c.samples, {10, 5, 50}));
        EXPECT_EQ(r.vertices("Vía: pieza seleccionada"), 96u * c.boxes) << c.samples << " samples";
        ASSERT_EQ(r.draws().size(), 1u);
        EXPECT_EQ(r.draws()[0].material.emissive, glm::vec3(0.6f, 0.45f, 0.05f));
    }
}

// Passing true draws the flat yellow colour. Passing false draws with a red-tinted emissive
// instead. Both draws share one cached mesh of two buffers.
TEST(RideEditorPreviews, TheClosurePreviewShowsRailsAndTiesInItsSmoothColour) {
    PreviewRig r;
    const TrackPath path = test::straightPath(40, {10, 5, 50});
    r.rides.drawClosurePreview(path, true);
    r.rides.drawClosurePreview(path, false);
    ASSERT_EQ(r.draws().size(), 2u);
    EXPECT_EQ(r.draws()[0].material.colour, glm::vec4(1.0f, 0.85f, 0.2f, 1.0f));
    EXPECT_EQ(r.draws()[1].material.emissive, glm::vec3(0.4f, 0.08f, 0.05f));
    EXPECT_EQ(r.alive("Vía: cierre previsto"), 2u);
}

TEST(RideEditorPreviews, TheFlatRideGhostIsTheRideAtRestWithoutBulbsOrSeatDetails) {
    PreviewRig r;
    // Turns the enum into the index the ride system uses for its per-type mesh parts.
    const uint32_t type = uint8_t(FlatRideType::SwingRide);
    r.rides.drawFlatRideGhost(FlatRideType::SwingRide, {30, 2, 30}, 0.5f, false);
    const auto& parts = r.rides.flatRideMeshes[type];
    for (const render::SingleDraw& d : r.draws()) {
        EXPECT_NE(d.mesh, parts[4]);
        EXPECT_NE(d.mesh, parts[6]);
        EXPECT_EQ(d.material.colour, glm::vec4(1.0f, 0.3f, 0.25f, 1.0f));
    }
    // Parts 4 and 6 are never drawn singly. Part 5 is drawn once as an instanced draw, with one
    // instance per element of the ride type.
    EXPECT_GE(r.draws().size(), 3u);
    ASSERT_EQ(r.gpu.renderer->instancedDraws.size(), 1u);
    EXPECT_EQ(r.gpu.renderer->instancedDraws[0].mesh, parts[5]);
    EXPECT_EQ(r.gpu.renderer->instancedDraws[0].instanceCount, flatRideInfo(FlatRideType::SwingRide).elements);
}

// The queue's cache key takes in its capacity but leaves out fenceStyle and awning, so only the
// capacity change at the end rebuilds the maze.
TEST(RideEditorPreviews, TheQueuePreviewKeepsItsMazeWhenOnlyTheLooksChange) {
    PreviewRig r;
    r.rides.drawQueuePreview(0, QueueSettings{}, true);
    // Ride index 0 with an empty store gives nothing to draw.
    EXPECT_TRUE(r.draws().empty()) << "no ride, no gates";

    Coaster carousel;
    carousel.kind = FlatRide;
    carousel.station = {30, 0, 30};
    r.store.add(carousel);
    // The rig ticks once after adding the ride, before asking for its queue.
    r.rides.tick(1.0f / 60.0f);
    QueueSettings q;
    r.rides.drawQueuePreview(0, q, true);
    const render::MeshHandle first = r.rides.queuePreview.mesh;
    ASSERT_TRUE(first);
    const size_t destroyedBefore = r.destroyed();

    q.fenceStyle = 2;
    q.awning = 1;
    r.rides.drawQueuePreview(0, q, true);
    EXPECT_EQ(r.rides.queuePreview.mesh, first);
    EXPECT_EQ(r.destroyed(), destroyedBefore);

    q.capacity = 120;
    r.rides.drawQueuePreview(0, q, false);
    EXPECT_NE(r.rides.queuePreview.mesh, first);
    // The rebuild destroys the old vertex and index buffers.
    EXPECT_EQ(r.destroyed(), destroyedBefore + 2);
    // The first call drew nothing, so these three draws come from the last three calls. The third
    // draw carries the false flag's red colour and a 0.05 translation in y.
    ASSERT_EQ(r.draws().size(), 3u);
    EXPECT_FLOAT_EQ(r.draws()[2].model[3].y, 0.05f) << "lifted above terrain and paths";
    EXPECT_EQ(r.draws()[2].material.colour, glm::vec4(1.0f, 0.3f, 0.25f, 1.0f));
}

} // namespace
} // namespace zlvr::coasters
