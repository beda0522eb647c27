/*
 * Exercises WaterRenderer against a fake device that records every command: the pipeline it
 * builds, its registration with the renderer, its full clean-up on destruction, and how submitted
 * items become draws. WaterRig builds the renderer, the water feature and one box mesh. Each test
 * queues items with submit, renders one frame, then keeps only the recorded commands in the
 * section opened by the "Agua" debug label and decodes the push blocks found there. Items are
 * submitted before renderFrame, and the tests expect the queue to be empty after a drawn frame or
 * after clearItems.
 */
#include "water/WaterRenderer.h"

#include "support/RendererFixture.h"

#include <gtest/gtest.h>

#include <cstring>

#include <glm/gtc/matrix_transform.hpp>

namespace zlvr::water {
namespace {

using Kind = rhi::FakeCommand::Kind;

struct WaterRig {
    WaterRig() {
        // The shader binaries are ensured before the constructor runs, because the test below
        // checks that the pipeline's shaders were created from exactly these files.
        test::ensureShaderFiles({"Water.vs.spv", "Water.ps.spv"});
        water = std::make_unique<WaterRenderer>(*fake.renderer);
        mesh = fake.renderer->createMesh(test::testBox(), "caja");
    }
    // Renders one frame and returns the commands between the "Agua" label and its end.
    std::vector<rhi::FakeCommand> frameWaterCommands(const render::CameraView& camera = {}) {
        // The frame must render. The scan then keeps everything from the BeginDebugLabel (so
        // out[0] is the label itself) up to and including the first EndDebugLabel after it. A
        // frame with no such label gives an empty vector.
        EXPECT_TRUE(fake.renderer->renderFrame(camera, 0.0, {}));
        std::vector<rhi::FakeCommand> out;
        bool inside = false;
        for (const rhi::FakeCommand& c : fake.device.commandList.commands) {
            if (c.kind == Kind::BeginDebugLabel && c.label == "Agua") inside = true;
            if (inside) out.push_back(c);
            if (inside && c.kind == Kind::EndDebugLabel) break;
        }
        return out;
    }
    static WaterPush pushOf(const rhi::FakeCommand& c) {
        WaterPush p;
        EXPECT_EQ(c.bytes.size(), sizeof(WaterPush));
        // A wrong size fails the EXPECT_EQ above, and std::min keeps memcpy within both buffers,
        // so the test reports a mismatch instead of reading past the recorded bytes.
        std::memcpy(&p, c.bytes.data(), std::min(c.bytes.size(), sizeof(WaterPush)));
        return p;
    }
    // Returns pointers into cmds, so cmds must outlive the result.
    static std::vector<const rhi::FakeCommand*> of(const std::vector<rhi::FakeCommand>& cmds, Kind kind) {
        std::vector<const rhi::FakeCommand*> out;
        for (const rhi::FakeCommand& c : cmds)
            if (c.kind == kind) out.push_back(&c);
        return out;
    }

    test::RendererOnFake fake;
    std::unique_ptr<WaterRenderer> water;
    render::MeshHandle mesh;
};

glm::mat4 at(glm::vec3 p) { return glm::translate(glm::mat4(1.0f), p); }

TEST(WaterRenderer, BuildsATranslucentPipelineAndCleansUp) {
    test::RendererOnFake fake;
    test::ensureShaderFiles({"Water.vs.spv", "Water.ps.spv"});
    // Counted before construction, so equality after the scope proves the destructor released
    // every device object the feature created.
    const uint64_t before = fake.device.liveObjects();
    {
        WaterRenderer water(*fake.renderer);
        const rhi::FakeDevice::Pipeline* p = fake.pipeline("Water");
        ASSERT_NE(p, nullptr);
        // Alpha blending, a Greater depth test without depth writes, and no culling: both faces
        // draw, and the water leaves the depth buffer untouched for later draws.
        EXPECT_EQ(p->desc.blend, rhi::BlendMode::Alpha);
        EXPECT_EQ(p->desc.depthWrite, 0);
        EXPECT_EQ(p->desc.depthTest, 1);
        EXPECT_EQ(p->desc.depthCompare, rhi::CompareOp::Greater);
        EXPECT_EQ(p->desc.cull, rhi::CullMode::None);
        // A 32-byte vertex whose third attribute is two floats at byte 24, and a 96-byte push
        // block.
        EXPECT_EQ(p->desc.vertexStride, 32u);
        ASSERT_EQ(p->desc.attributes.size(), 3u);
        EXPECT_EQ(p->desc.attributes[2].offset, 24u);
        EXPECT_EQ(p->desc.attributes[2].format, rhi::VertexFormat::Float2);
        EXPECT_EQ(p->desc.pushConstantSize, 96u);
        EXPECT_EQ(fake.device.shader(water.shaders[0])->name, "Water.vs.spv");
        EXPECT_EQ(fake.device.shader(water.shaders[1])->stage, rhi::ShaderStage::Pixel);
        // Construction registers the feature with the renderer, and leaving the scope must
        // unregister it.
        ASSERT_EQ(fake.renderer->features.size(), 1u);
        EXPECT_EQ(fake.renderer->features[0], &water);
    }
    EXPECT_TRUE(fake.renderer->features.empty());
    EXPECT_EQ(fake.device.liveObjects(), before);
    // The destructor must have waited for the device at least once.
    EXPECT_GE(fake.device.waitIdleCalls, 1u);
}

TEST(WaterRenderer, FrameWithoutWaterRecordsNothing) {
    WaterRig rig;
    EXPECT_TRUE(rig.frameWaterCommands().empty());
    // With nothing submitted, no labelled section appears and the water pipeline is never bound
    // anywhere in the frame.
    const Handle<rhi::PipelineTag> pipeline = rig.water->pipeline;
    for (const rhi::FakeCommand& c : rig.fake.device.commandList.commands)
        EXPECT_FALSE(c.kind == Kind::BindPipeline && c.pipeline == pipeline);
}

TEST(WaterRenderer, DrawsFarToNearWithTheItemsPushBlock) {
    WaterRig rig;
    render::CameraView camera;
    // With the eye at (0,2,0), the item at x=100 is about 100 m away, the one at x=10 about 10.2 m
    // and the identity one 2 m, so the expected draw order is 100, then 10, then the origin.
    camera.eye = {0, 2, 0};
    rig.water->submit(rig.mesh, at({10, 0, 0}), kJetWater, {1, 1}, 0.25f, {0.1f, 0.2f, 0.3f, 0.4f});
    rig.water->submit(rig.mesh, at({100, 0, 0}), kStillWater, {3, 3}, 1.0f, {0.5f, 0.6f, 0.7f, 0.8f});
    rig.water->submit(rig.mesh, glm::mat4(1.0f), kFlowingWater, {1, 1}, 0.7f, {1, 1, 1, 1});
    const std::vector<rhi::FakeCommand> cmds = rig.frameWaterCommands(camera);

    ASSERT_FALSE(cmds.empty());
    // cmds[0] is the BeginDebugLabel, so the pipeline bind must come straight after it.
    EXPECT_EQ(cmds[1].kind, Kind::BindPipeline);
    EXPECT_EQ(cmds[1].pipeline, rig.water->pipeline);
    EXPECT_EQ(cmds.back().kind, Kind::EndDebugLabel);
    const auto pushes = WaterRig::of(cmds, Kind::PushConstants);
    const auto draws = WaterRig::of(cmds, Kind::DrawIndexed);
    ASSERT_EQ(pushes.size(), 3u);
    ASSERT_EQ(draws.size(), 3u);
    // 36 is the test box's index count, drawn as a single instance per item.
    EXPECT_EQ(draws[0]->count, 36u);
    EXPECT_EQ(draws[0]->instanceCount, 1u);

    const WaterPush far = WaterRig::pushOf(*pushes[0]);
    EXPECT_EQ(glm::vec3(far.model[3]), glm::vec3(100, 0, 0));
    // The test expects kStillWater to push kind 0, kJetWater kind 2 and kFlowingWater kind 1.
    EXPECT_EQ(far.kind, 0u);
    EXPECT_EQ(far.size, glm::vec2(3, 3));
    EXPECT_EQ(far.colour, glm::vec4(0.5f, 0.6f, 0.7f, 0.8f));
    const WaterPush near = WaterRig::pushOf(*pushes[1]);
    EXPECT_EQ(glm::vec3(near.model[3]), glm::vec3(10, 0, 0));
    EXPECT_EQ(near.kind, 2u);
    EXPECT_FLOAT_EQ(near.parameter, 0.25f);
    // The world-space item is keyed by the origin, 2 m away: drawn last.
    EXPECT_EQ(WaterRig::pushOf(*pushes[2]).kind, 1u);
    // Drawing a frame empties the submitted queue.
    EXPECT_TRUE(rig.water->items.empty());
}

TEST(WaterRenderer, DestroyedMeshIsSkipped) {
    WaterRig rig;
    const render::MeshHandle doomed = rig.fake.renderer->createMesh(test::testBox(), "caja 2");
    rig.water->submit(doomed, at({50, 0, 0}), kStillWater, {1, 1}, 1.0f, {1, 1, 1, 1});
    rig.water->submit(rig.mesh, at({5, 0, 0}), kStillWater, {1, 1}, 1.0f, {1, 1, 1, 1});
    // Both a default MeshHandle and the mesh destroyed just below are expected to produce neither
    // a push nor a draw. Only the valid item at x=5 remains.
    rig.water->submit(render::MeshHandle{}, at({6, 0, 0}), kStillWater, {1, 1}, 1.0f, {1, 1, 1, 1});
    rig.fake.renderer->destroyMesh(doomed);
    const std::vector<rhi::FakeCommand> cmds = rig.frameWaterCommands();
    ASSERT_EQ(WaterRig::of(cmds, Kind::DrawIndexed).size(), 1u);
    ASSERT_EQ(WaterRig::of(cmds, Kind::PushConstants).size(), 1u);
    EXPECT_EQ(glm::vec3(WaterRig::pushOf(*WaterRig::of(cmds, Kind::PushConstants)[0]).model[3]), glm::vec3(5, 0, 0));
}

TEST(WaterRenderer, ItemsOfAFrameNotDrawnAreDropped) {
    // What the App does when the renderer has no frame to give.
    WaterRig rig;
    // While minimised, renderFrame returns false. Calling clearItems each time keeps three frames
    // of submits from piling up.
    rig.fake.device.setMinimised(true);
    for (int frame = 0; frame < 3; ++frame) {
        rig.water->submit(rig.mesh, at({5, 0, 0}), kStillWater, {1, 1}, 1.0f, {1, 1, 1, 1});
        if (!rig.fake.renderer->renderFrame({}, 0.0, {})) rig.water->clearItems();
    }
    EXPECT_TRUE(rig.water->items.empty());
    rig.fake.device.setMinimised(false);
    rig.water->submit(rig.mesh, at({5, 0, 0}), kStillWater, {1, 1}, 1.0f, {1, 1, 1, 1});
    // Exactly one draw after restoring shows that none of the minimised frames' items survived.
    EXPECT_EQ(WaterRig::of(rig.frameWaterCommands(), Kind::DrawIndexed).size(), 1u);
}

} // namespace
} // namespace zlvr::water
