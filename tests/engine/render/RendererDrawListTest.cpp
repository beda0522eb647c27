// The mesh pool and the per-frame queues the drawing code fills.
#include "support/RendererFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace zlvr::render {
namespace {

using test::RendererOnFake;

// A handle pairs a slot index with a generation, and the first mesh takes slot 0 at generation 1.
// Buffers hold 32 bytes per vertex and 4 per index, and the vertex buffer is not host-visible and
// carries the debug name.
TEST(RendererMeshPool, ReusedSlotsRejectStaleHandles) {
    RendererOnFake f;
    Renderer& r = *f.renderer;
    const MeshData box = test::testBox();
    const MeshHandle first = r.createMesh(box, "primera");
    EXPECT_EQ(first.index(), 0u);
    EXPECT_EQ(first.generation(), 1u);
    const rhi::FakeDevice::Buffer* vb = f.device.buffer(r.meshes[0].vertexBuffer);
    ASSERT_NE(vb, nullptr);
    EXPECT_EQ(vb->desc.size, box.vertices.size() * 32);
    EXPECT_EQ(vb->desc.usage, rhi::BufferUsage::Vertex);
    EXPECT_EQ(vb->desc.hostVisible, 0);
    EXPECT_EQ(vb->name, "primera");
    EXPECT_EQ(f.device.buffer(r.meshes[0].indexBuffer)->desc.size, box.indices.size() * 4);

    r.destroyMesh(first);
    EXPECT_EQ(r.liveMeshCount(), 0u);
    // The freed slot 0 is reused at generation 2, so the old handle no longer matches it.
    r.destroyMesh(first); // twice: ignored
    const MeshHandle second = r.createMesh(box, "segunda");
    EXPECT_EQ(second.index(), 0u);
    EXPECT_EQ(second.generation(), 2u);
    EXPECT_EQ(r.liveMeshCount(), 1u);

    ASSERT_NE(f.device.beginFrame(), nullptr);
    // A stale or null handle binds nothing and returns 0. A live one records two commands, the
    // second with 32-bit indices, and returns the index count, 36 for this box.
    EXPECT_EQ(r.bindMesh(f.device.commandList, first), 0u);
    EXPECT_EQ(f.device.commandList.commands.size(), 0u);
    EXPECT_EQ(r.bindMesh(f.device.commandList, second), 36u);
    EXPECT_EQ(r.bindMesh(f.device.commandList, MeshHandle{}), 0u);
    ASSERT_EQ(f.device.commandList.commands.size(), 2u);
    EXPECT_TRUE(f.device.commandList.commands[1].index32);
    f.device.endFrame();
}

TEST(RendererMeshPool, GenerationWrapsPastZero) {
    RendererOnFake f;
    Renderer& r = *f.renderer;
    // The slot is planted at the largest generation and marked free; incrementing would wrap to 0,
    // but the pool hands out 1.
    r.meshes.push_back(MeshSlot{.generation = 0xFFFFFFFFu});
    r.freeMeshSlots.push_back(0);
    EXPECT_EQ(r.createMesh(test::testBox(), "m").generation(), 1u);
}

TEST(RendererMeshPool, EmptyMeshGivesTheNullHandle) {
    RendererOnFake f;
    const uint64_t before = f.device.buffers.liveCount;
    MeshData noIndices = test::testBox();
    noIndices.indices.clear();
    MeshData noVertices;
    noVertices.indices = {0, 1, 2};
    // No vertices, no indices, or neither: each returns the null handle and creates no buffer, so
    // the device's live count stays put.
    for (const MeshData& m : {MeshData{}, noIndices, noVertices}) {
        EXPECT_TRUE(f.renderer->createMesh(m, "vacía").isNull());
    }
    EXPECT_EQ(f.device.buffers.liveCount, before);
    EXPECT_EQ(f.renderer->liveMeshCount(), 0u);
}

TEST(RendererMeshPool, StorageBuffersHoldAtLeastOneRecord) {
    RendererOnFake f;
    // Storage is 80 bytes per InstanceData record, and an empty list still gets room for one.
    // Three records take 240 bytes, record 2 lands at byte 160, and the buffer gets a non-zero
    // bindless slot.
    const auto empty = f.renderer->createStorageBuffer({}, "piel");
    EXPECT_EQ(f.device.buffer(empty)->desc.size, 80u);
    std::vector<InstanceData> rows(3);
    rows[2].params = glm::vec4(7.0f);
    const auto filled = f.renderer->createStorageBuffer(rows, "paleta");
    const rhi::FakeDevice::Buffer* b = f.device.buffer(filled);
    EXPECT_EQ(b->desc.size, 240u);
    EXPECT_EQ(b->desc.usage, rhi::BufferUsage::Storage);
    EXPECT_NE(b->bindlessSlot, 0u);
    EXPECT_EQ(std::memcmp(b->contents.data() + 160, &rows[2], 80), 0);
    // Once destroyed, the device no longer knows the handle.
    f.renderer->destroyBuffer(filled);
    EXPECT_EQ(f.device.buffer(filled), nullptr);
}

TEST(RendererQueues, InstancedDrawsShareOneRecordList) {
    RendererOnFake f;
    Renderer& r = *f.renderer;
    const MeshHandle box = r.createMesh(test::testBox(), "caja");
    std::vector<InstanceData> three(3), five(5), none;
    // An empty record list queues no draw and appends no records.
    r.drawInstanced(box, none, Material{}, true);
    EXPECT_TRUE(r.instancedDraws.empty());
    r.drawInstanced(box, three, Material{}, true);
    r.drawInstanced(box, five, Material{}, false);
    r.drawShadowCasters(box, three);
    r.drawShadowCasters(box, none);
    // All draws share one record list, so each firstInstance is the running total before it: 0, 3,
    // then 3 + 5 = 8, for 11 records. Shadow casters queue with drawInScene 0 and castsShadow 1.
    // Every draw here gets 3 cascades and skinBufferIndex -1.
    ASSERT_EQ(r.instancedDraws.size(), 3u);
    EXPECT_EQ(r.instancedDraws[0].firstInstance, 0u);
    EXPECT_EQ(r.instancedDraws[1].firstInstance, 3u);
    EXPECT_EQ(r.instancedDraws[1].instanceCount, 5u);
    EXPECT_EQ(r.instancedDraws[1].castsShadow, 0);
    EXPECT_EQ(r.instancedDraws[2].firstInstance, 8u);
    EXPECT_EQ(r.instancedDraws[2].drawInScene, 0);
    EXPECT_EQ(r.instancedDraws[2].castsShadow, 1);
    EXPECT_FLOAT_EQ(r.instancedDraws[2].material.roughness, 0.7f);
    for (const InstancedDraw& d : r.instancedDraws) {
        EXPECT_EQ(d.shadowCascades, 3u);
        EXPECT_EQ(d.skinBufferIndex, -1);
    }
    EXPECT_EQ(r.instances.size(), 11u);
}

TEST(RendererQueues, SkinnedDrawsTakeRecordsInPairs) {
    RendererOnFake f;
    Renderer& r = *f.renderer;
    SkinnedMeshHandles skinned;
    skinned.mesh = r.createMesh(test::testBox(), "personaje");
    skinned.skinBuffer = r.createStorageBuffer({}, "piel");
    skinned.animationBuffer = r.createStorageBuffer({}, "paleta");
    std::vector<InstanceData> one(1), five(5);
    // Skinned draws use two records per instance, so a single record makes no instance and queues
    // nothing.
    r.drawSkinnedInstanced(skinned, one, Material{}, true, 1);
    EXPECT_TRUE(r.instancedDraws.empty());
    r.instances.resize(2); // records already queued by someone else
    // With 2 records already queued, five records make 5 / 2 = 2 instances starting at record 2.
    // Four records are appended, giving 6.
    r.drawSkinnedInstanced(skinned, five, Material{}, true, 1);
    ASSERT_EQ(r.instancedDraws.size(), 1u);
    const InstancedDraw& d = r.instancedDraws[0];
    EXPECT_EQ(d.firstInstance, 2u);
    EXPECT_EQ(d.instanceCount, 2u);
    EXPECT_EQ(d.shadowCascades, 1u);
    // The skin buffer's bindless index is kept signed, with -1 meaning unskinned; the last
    // argument becomes shadowCascades.
    EXPECT_EQ(d.skinBufferIndex, int32_t(f.device.bufferBindlessIndex(skinned.skinBuffer)));
    EXPECT_EQ(d.animationBufferIndex, f.device.bufferBindlessIndex(skinned.animationBuffer));
    EXPECT_NE(d.skinBufferIndex, -1);
    EXPECT_EQ(r.instances.size(), 6u);
}

TEST(RendererQueues, HighlightTintsSingleAndInstancedDrawsOnly) {
    RendererOnFake f;
    Renderer& r = *f.renderer;
    Material m;
    m.colour = glm::vec4(0.0f, 0.0f, 0.0f, 0.5f);
    std::vector<InstanceData> two(2);
    r.highlightTint = glm::vec3(1.0f, 0.82f, 0.25f);
    // Null handles are still queued, which lets the test read the stored materials.
    r.drawMesh(MeshHandle{}, glm::mat4(1.0f), m);
    r.drawInstanced(MeshHandle{}, two, m, false);
    r.drawShadowCasters(MeshHandle{}, two);
    r.drawSkinnedInstanced(SkinnedMeshHandles{}, two, m, false, 3);
    // From black, the tinted rgb is 0.45 × the tint, giving (0.45, 0.369, 0.1125). Emissive
    // becomes 1.5 × the tint, e.g. 0.82 × 1.5 = 1.23, and alpha stays 0.5.
    for (const Material* tinted : {&r.singleDraws[0].material, &r.instancedDraws[0].material}) {
        EXPECT_NEAR(tinted->colour.r, 0.45f, 1e-6f);
        EXPECT_NEAR(tinted->colour.g, 0.369f, 1e-6f);
        EXPECT_NEAR(tinted->colour.b, 0.1125f, 1e-6f);
        EXPECT_EQ(tinted->colour.a, 0.5f);
        EXPECT_NEAR(tinted->emissive.g, 1.23f, 1e-6f);
        EXPECT_NEAR(tinted->emissive.b, 0.375f, 1e-6f);
    }
    // The shadow-caster and skinned draws keep their materials untinted.
    EXPECT_EQ(r.instancedDraws[1].material.emissive, glm::vec3(0.0f));
    EXPECT_EQ(r.instancedDraws[2].material.colour, m.colour);
    // A zero tint leaves materials as given.
    r.highlightTint = glm::vec3(0.0f);
    r.drawMesh(MeshHandle{}, glm::mat4(1.0f), m);
    EXPECT_EQ(r.singleDraws[1].material.colour, m.colour);
}

TEST(RendererQueues, FeaturesRegisterOnceAndLeaveCleanly) {
    RendererOnFake f;
    Renderer& r = *f.renderer;
    RenderFeature a, b, c;
    r.addFeature(&a);
    r.addFeature(&b);
    // Adding a feature twice keeps one entry, in its first position.
    r.addFeature(&a);
    r.addFeature(&c);
    EXPECT_EQ(r.features, (std::vector<RenderFeature*>{&a, &b, &c}));
    RenderFeature stranger;
    // Removing a feature that was never added does nothing; removal keeps the rest in order.
    r.removeFeature(&stranger);
    r.removeFeature(&a);
    EXPECT_EQ(r.features, (std::vector<RenderFeature*>{&b, &c}));
}

} // namespace
} // namespace zlvr::render
