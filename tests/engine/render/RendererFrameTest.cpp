// One frame on the recording device: which passes run in which order, what
// each draw pushes, and how the per-frame buffers grow.
#include "engine/render/PushBlocks.h"
#include "support/RendererFixture.h"

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include <cstring>
#include <string>
#include <vector>

namespace zlvr::render {
namespace {

using RendererFrameKind = rhi::FakeCommand::Kind;
using test::RendererOnFake;

// Collects one label per BeginRendering, in recording order.
std::vector<std::string> passLabels(const rhi::FakeCommandList& cmd) {
    std::vector<std::string> labels;
    for (const rhi::FakeCommand* c : cmd.ofKind(RendererFrameKind::BeginRendering)) labels.push_back(c->label);
    return labels;
}

// The commands recorded inside the n-th pass with this label.
std::vector<const rhi::FakeCommand*> passCommands(const rhi::FakeCommandList& cmd, const std::string& label,
                                                  int nth = 0) {
    std::vector<const rhi::FakeCommand*> out;
    bool inside = false;
    for (const rhi::FakeCommand& c : cmd.commands) {
        // Because of the &&, nth only counts down on passes with this label. With nth 1, the first
        // match tests 1 == 0 and leaves 0; the second tests 0 == 0 and is entered. Later matches
        // see negative nth and stay outside. Begin and end commands themselves are never
        // collected.
        if (c.kind == RendererFrameKind::BeginRendering) inside = c.label == label && nth-- == 0;
        else if (c.kind == RendererFrameKind::EndRendering) inside = false;
        else if (inside) out.push_back(&c);
    }
    return out;
}

// A size mismatch is reported but not fatal. Copying at most the pushed bytes avoids reading past
// a short push and leaves the rest of T zero.
template <typename T>
T pushedAs(const rhi::FakeCommand& c) {
    EXPECT_EQ(c.bytes.size(), sizeof(T));
    T value{};
    std::memcpy(&value, c.bytes.data(), std::min(sizeof(T), c.bytes.size()));
    return value;
}

// Keeps the commands of one kind in their given order.
std::vector<const rhi::FakeCommand*> ofKind(const std::vector<const rhi::FakeCommand*>& cmds, RendererFrameKind kind) {
    std::vector<const rhi::FakeCommand*> out;
    for (const rhi::FakeCommand* c : cmds) {
        if (c->kind == kind) out.push_back(c);
    }
    return out;
}

// Logs each hook in call order, with the cascade number for shadow calls, and checks the context
// each hook receives.
struct CountingFeature : RenderFeature {
    std::vector<std::string> calls;
    void drawShadow(rhi::CommandList&, const FrameContext& ctx, uint32_t cascade, const glm::mat4* vp) override {
        calls.push_back("sombra" + std::to_string(cascade));
        // The matrix handed to the shadow hook must be that cascade's own entry in the frame
        // constants.
        EXPECT_EQ(*vp, ctx.constants->cascadeViewProj[cascade]);
    }
    void drawOpaque(rhi::CommandList&, const FrameContext& ctx) override {
        calls.push_back("opaco");
        EXPECT_NE(ctx.camera, nullptr);
        EXPECT_NE(ctx.device, nullptr);
    }
    void drawAfterSky(rhi::CommandList&, const FrameContext&) override { calls.push_back("cielo"); }
};

TEST(RendererFrame, PassesRunInOrderWithTheUiInsideTheLast) {
    RendererOnFake f;
    Renderer& r = *f.renderer;
    CountingFeature feature;
    r.addFeature(&feature);
    bool uiInsidePass = false;
    // Records whether a pass is open when the UI callback runs; the last begin is the final pass.
    ASSERT_TRUE(r.renderFrame(CameraView{}, 1.0, [&](rhi::CommandList&) {
        uiInsidePass = f.device.commandList.passOpen;
    }));
    EXPECT_TRUE(uiInsidePass);
    // Three shadow cascades, the scene, occlusion and its blur, atmosphere, five bloom reductions,
    // four enlargements, then the final pass.
    const std::vector<std::string> expected{
        "Sombras", "Sombras", "Sombras", "Escena", "SSAO", "SSAO: suavizar", "Atmósfera",
        "Bloom: reducir", "Bloom: reducir", "Bloom: reducir", "Bloom: reducir", "Bloom: reducir",
        "Bloom: ampliar", "Bloom: ampliar", "Bloom: ampliar", "Bloom: ampliar", "Tonemap + UI"};
    EXPECT_EQ(passLabels(f.device.commandList), expected);
    // Features draw once per cascade, then into the scene, then after the sky.
    EXPECT_EQ(feature.calls, (std::vector<std::string>{"sombra0", "sombra1", "sombra2", "opaco", "cielo"}));
    r.removeFeature(&feature);

    const auto& commands = f.device.commandList.commands;
    const auto begins = f.device.commandList.ofKind(RendererFrameKind::BeginRendering);
    // Passes 0 to 2 write depth into the cascade maps. Pass 3 clears the HDR target and clears
    // depth to 0.
    EXPECT_EQ(begins[0]->depth, r.shadowMaps[0]);
    EXPECT_EQ(begins[2]->depth, r.shadowMaps[2]);
    EXPECT_EQ(begins[3]->colorAttachments[0].texture, r.sceneHdr);
    EXPECT_EQ(begins[3]->colorAttachments[0].load, rhi::LoadOp::Clear);
    EXPECT_EQ(begins[3]->depth, r.sceneDepth);
    EXPECT_EQ(begins[3]->depthClear, 0.0f);
    // Pass 7, the first reduction, writes bloomChain[0]. Pass 12, the first enlargement, writes
    // bloomChain[3] and loads what the reduction left there instead of clearing it.
    EXPECT_EQ(begins[7]->colorAttachments[0].texture, r.bloomChain[0]);
    EXPECT_EQ(begins[12]->colorAttachments[0].texture, r.bloomChain[3]);
    EXPECT_EQ(begins[12]->colorAttachments[0].load, rhi::LoadOp::Load);
    // The final pass targets the swapchain image without loading its old contents.
    EXPECT_EQ(begins[16]->colorAttachments[0].texture, f.device.swapchain);
    EXPECT_EQ(begins[16]->colorAttachments[0].load, rhi::LoadOp::DontCare);
    // The frame ends by closing the final pass after the UI has drawn.
    EXPECT_EQ(commands.back().kind, RendererFrameKind::EndRendering);

    // Sky inside the scene pass; the final pass pushes the grading block.
    const auto scene = passCommands(f.device.commandList, "Escena");
    // The sky is the last pipeline bound in the scene pass, after every mesh.
    EXPECT_EQ(ofKind(scene, RendererFrameKind::BindPipeline).back()->pipeline, f.pipelineHandle("Sky"));
    const auto final = passCommands(f.device.commandList, "Tonemap + UI");
    // The final pass reads the atmosphere output and bloomChain[0], where the enlargements end.
    const TonemapPush t = pushedAs<TonemapPush>(*ofKind(final, RendererFrameKind::PushConstants)[0]);
    EXPECT_EQ(t.sourceTexture, f.device.textureBindlessIndex(r.atmosphereTarget));
    EXPECT_EQ(t.bloomTexture, f.device.textureBindlessIndex(r.bloomChain[0]));
    EXPECT_EQ(t.fxaa, 1u);
    EXPECT_FLOAT_EQ(t.bloomIntensity, 0.05f);
    EXPECT_FLOAT_EQ(t.exposure, 0.75f);
    EXPECT_FLOAT_EQ(t.filmTint, 0.65f);
    EXPECT_EQ(t.encodeOutput, f.device.swapchainFormat() == rhi::Format::BGRA8Srgb ? 0u : 1u);

    // Bloom: the first step applies the threshold; the up steps read the smaller level.
    const auto down0 = pushedAs<BloomPush>(*ofKind(passCommands(f.device.commandList, "Bloom: reducir", 0),
                                                   RendererFrameKind::PushConstants)[0]);
    // Only the first reduction reads the atmosphere output and applies the 1.4 threshold; later
    // ones read the previous level with firstStep 0.
    EXPECT_EQ(down0.sourceTexture, f.device.textureBindlessIndex(r.atmosphereTarget));
    EXPECT_EQ(down0.firstStep, 1u);
    EXPECT_FLOAT_EQ(down0.invWidth, 1.0f / 1600.0f);
    EXPECT_FLOAT_EQ(down0.threshold, 1.4f);
    const auto down1 = pushedAs<BloomPush>(*ofKind(passCommands(f.device.commandList, "Bloom: reducir", 1),
                                                   RendererFrameKind::PushConstants)[0]);
    EXPECT_EQ(down1.firstStep, 0u);
    EXPECT_EQ(down1.sourceTexture, f.device.textureBindlessIndex(r.bloomChain[0]));
    const auto up0 = pushedAs<BloomPush>(*ofKind(passCommands(f.device.commandList, "Bloom: ampliar", 0),
                                                 RendererFrameKind::PushConstants)[0]);
    // Enlargement starts from the smallest level, bloomChain[4], with the threshold off; its
    // invHeight is 1/28.
    EXPECT_EQ(up0.sourceTexture, f.device.textureBindlessIndex(r.bloomChain[4]));
    EXPECT_FLOAT_EQ(up0.invHeight, 1.0f / 28.0f);
    EXPECT_FLOAT_EQ(up0.threshold, 0.0f);

    // Ambient occlusion then atmosphere.
    const auto ssao = pushedAs<PostPush>(*ofKind(passCommands(f.device.commandList, "SSAO"), RendererFrameKind::PushConstants)[0]);
    // The occlusion pass reads only scene depth, so sourceTexture is 0. The blur then reads the
    // raw occlusion target at inverse sizes 1/800 and 1/450.
    EXPECT_EQ(ssao.sourceTexture, 0u);
    EXPECT_EQ(ssao.depthTexture, f.device.textureBindlessIndex(r.sceneDepth));
    EXPECT_FLOAT_EQ(ssao.aoRadius, 1.6f);
    const auto blur =
        pushedAs<PostPush>(*ofKind(passCommands(f.device.commandList, "SSAO: suavizar"), RendererFrameKind::PushConstants)[0]);
    EXPECT_EQ(blur.sourceTexture, f.device.textureBindlessIndex(r.aoTarget));
    EXPECT_FLOAT_EQ(blur.aoInvWidth, 1.0f / 800.0f);
    EXPECT_FLOAT_EQ(blur.aoInvHeight, 1.0f / 450.0f);
    const auto atmosphere =
        pushedAs<PostPush>(*ofKind(passCommands(f.device.commandList, "Atmósfera"), RendererFrameKind::PushConstants)[0]);
    // Atmosphere combines the HDR scene with the blurred occlusion at strength 0.85, and its
    // output feeds bloom and the final pass.
    EXPECT_EQ(atmosphere.sourceTexture, f.device.textureBindlessIndex(r.sceneHdr));
    EXPECT_EQ(atmosphere.aoTexture, f.device.textureBindlessIndex(r.aoBlurTarget));
    EXPECT_FLOAT_EQ(atmosphere.aoStrength, 0.85f);
}

// Bloom is off in every case, so the final pass pushes intensity 0 and no bloom passes appear.
TEST(RendererFrame, EffectSwitchesDropTheirPasses) {
    struct Case {
        uint8_t ssao, fog, bloom;
        std::vector<std::string> post; // passes between the scene and the final pass
    };
    const std::vector<Case> cases{
        {0, 0, 0, {}},
        {0, 1, 0, {"Atmósfera"}},
        {1, 0, 0, {"SSAO", "SSAO: suavizar", "Atmósfera"}},
    };
    for (const Case& c : cases) {
        RendererOnFake f;
        Renderer& r = *f.renderer;
        r.settings.ssao = c.ssao;
        r.settings.fog = c.fog;
        r.settings.bloom = c.bloom;
        ASSERT_TRUE(r.renderFrame(CameraView{}, 0.0, {}));
        std::vector<std::string> labels = passLabels(f.device.commandList);
        // Skips the three shadow passes and the scene, and drops the final pass, leaving the
        // passes in between.
        std::vector<std::string> post(labels.begin() + 4, labels.end() - 1);
        EXPECT_EQ(post, c.post);
        const TonemapPush t = pushedAs<TonemapPush>(
            *ofKind(passCommands(f.device.commandList, "Tonemap + UI"), RendererFrameKind::PushConstants)[0]);
        EXPECT_FLOAT_EQ(t.bloomIntensity, 0.0f);
        // Without occlusion or fog, the atmosphere pass is skipped and the final pass reads the
        // HDR scene directly.
        const auto source = c.ssao || c.fog ? r.atmosphereTarget : r.sceneHdr;
        EXPECT_EQ(t.sourceTexture, f.device.textureBindlessIndex(source));
        // Fog alone still runs the atmosphere pass, with the HDR scene in the occlusion slot,
        // strength 0 and zero inverse width.
        if (c.fog && !c.ssao) {
            const auto p =
                pushedAs<PostPush>(*ofKind(passCommands(f.device.commandList, "Atmósfera"), RendererFrameKind::PushConstants)[0]);
            EXPECT_EQ(p.aoTexture, f.device.textureBindlessIndex(r.sceneHdr));
            EXPECT_EQ(p.aoStrength, 0.0f);
            EXPECT_EQ(p.aoInvWidth, 0.0f);
        }
    }
}

TEST(RendererFrame, DrawsPushTheirMaterialsAndInstanceRanges) {
    RendererOnFake f;
    Renderer& r = *f.renderer;
    const MeshHandle box = r.createMesh(test::testBox(), "caja");
    const MeshHandle gone = r.createMesh(test::testBox(), "borrada");
    const auto texture = f.device.createTexture(
        {.width = 4, .height = 4, .format = rhi::Format::RGBA8Srgb, .usage = rhi::TextureUsage::Sampled});
    Material m;
    m.colour = glm::vec4(0.2f, 0.4f, 0.6f, 1.0f);
    m.metallic = 0.25f;
    m.roughness = 0.5f;
    m.colourTexture = texture;
    m.emissive = glm::vec3(1.0f, 2.0f, 3.0f);
    m.shaderParam = 0xDEADBEEFu;
    const glm::mat4 model = glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 2.0f, 3.0f));

    SkinnedMeshHandles skinned{box, r.createStorageBuffer({}, "piel"), r.createStorageBuffer({}, "paleta")};
    std::vector<InstanceData> two(2), four(4);
    // The skinned pair takes records 0 and 1, the four instanced records take 2 to 5, and the
    // shadow-only pair takes 6 and 7: 8 in all.
    r.drawSkinnedInstanced(skinned, two, m, true, 1); // queued first, drawn after the plain instanced draws
    r.drawMesh(box, model, m);
    r.drawMesh(gone, model, m);
    r.destroyMesh(gone); // destroyed after queuing: skipped in every pass
    r.drawInstanced(box, four, m, true);
    r.drawShadowCasters(box, two);
    ASSERT_TRUE(r.renderFrame(CameraView{}, 0.0, {}));

    const auto& cmd = f.device.commandList;
    const auto scene = passCommands(cmd, "Escena");
    const auto binds = ofKind(scene, RendererFrameKind::BindPipeline);
    // The scene binds single, instanced and skinned pipelines, then the sky, whatever order the
    // draws were queued in.
    ASSERT_EQ(binds.size(), 4u);
    EXPECT_EQ(binds[0]->pipeline, f.pipelineHandle("Mesh"));
    EXPECT_EQ(binds[1]->pipeline, f.pipelineHandle("MeshInstanced"));
    EXPECT_EQ(binds[2]->pipeline, f.pipelineHandle("SkinnedInstanced"));
    const auto draws = ofKind(scene, RendererFrameKind::DrawIndexed);
    ASSERT_EQ(draws.size(), 3u + 0u); // one single, one instanced, one skinned; shadow-only and stale skipped
    // The draw's own firstInstance is 0; the record offset reaches the shader through the push
    // block.
    EXPECT_EQ(draws[1]->instanceCount, 4u);
    EXPECT_EQ(draws[1]->firstInstance, 0u);
    EXPECT_EQ(r.stats.drawsRecorded, 3u);
    EXPECT_EQ(r.stats.instancesQueued, 8u);
    // drawCalls counts beyond the scene pass, so it exceeds the three scene draws.
    EXPECT_GT(r.stats.drawCalls, 3u);

    const auto pushes = ofKind(scene, RendererFrameKind::PushConstants);
    const MeshPush single = pushedAs<MeshPush>(*pushes[0]);
    EXPECT_EQ(single.model, model);
    EXPECT_EQ(single.colour, m.colour);
    // Textures are pushed as bindless indices, with 0 for none.
    EXPECT_EQ(single.colourTexture, f.device.textureBindlessIndex(texture));
    EXPECT_EQ(single.surfaceTexture, 0u);
    EXPECT_EQ(single.emissive, m.emissive);
    const InstancedPush inst = pushedAs<InstancedPush>(*pushes[1]);
    EXPECT_EQ(inst.instanceBuffer, r.instanceBufferIndex);
    EXPECT_NE(inst.instanceBuffer, 0u);
    // The instanced records start at 2 because the skinned pair was queued first.
    EXPECT_EQ(inst.firstInstance, 2u);
    EXPECT_EQ(inst.shaderParam, 0xDEADBEEFu);
    EXPECT_FLOAT_EQ(inst.roughness, 0.5f);
    const SkinnedPush skin = pushedAs<SkinnedPush>(*pushes[2]);
    EXPECT_EQ(skin.firstInstance, 0u);
    EXPECT_EQ(skin.skinBuffer, int32_t(f.device.bufferBindlessIndex(skinned.skinBuffer)));
    EXPECT_EQ(skin.animationBuffer, f.device.bufferBindlessIndex(skinned.animationBuffer));
    EXPECT_FLOAT_EQ(skin.metallic, 0.25f);

    // Shadows: cascade 0 gets the skinned caster, cascades 1 and 2 do not.
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        const auto shadow = passCommands(cmd, "Sombras", c);
        const auto shadowDraws = ofKind(shadow, RendererFrameKind::DrawIndexed);
        // The skinned draw asked for one cascade, so only cascade 0 gets a fourth draw.
        ASSERT_EQ(shadowDraws.size(), c == 0 ? 4u : 3u); // single, instanced, shadow-only (+ skinned)
        const auto shadowPushes = ofKind(shadow, RendererFrameKind::PushConstants);
        // Single shadow draws push the cascade matrix already multiplied by the model matrix.
        EXPECT_EQ(pushedAs<ShadowPush>(*shadowPushes[0]).modelViewProj, r.cascades.viewProj[c] * model);
        const ShadowInstancedPush inst = pushedAs<ShadowInstancedPush>(*shadowPushes[1]);
        EXPECT_EQ(inst.viewProj, r.cascades.viewProj[c]);
        EXPECT_EQ(inst.firstInstance, 2u);
        // For plain instanced casters word2 carries the material's shaderParam. For skinned
        // casters, word2 and word3 carry the skin and animation buffer indices.
        EXPECT_EQ(inst.word2, 0xDEADBEEFu);
        // The shadow-only draw reads records 6 and 7.
        EXPECT_EQ(pushedAs<ShadowInstancedPush>(*shadowPushes[2]).firstInstance, 6u);
        if (c == 0) {
            const ShadowInstancedPush sk = pushedAs<ShadowInstancedPush>(*shadowPushes[3]);
            EXPECT_EQ(sk.word2, uint32_t(skin.skinBuffer));
            EXPECT_EQ(sk.word3, skin.animationBuffer);
            EXPECT_EQ(ofKind(shadow, RendererFrameKind::BindPipeline).back()->pipeline, f.pipelineHandle("ShadowSkinned"));
        }
    }
    // A finished frame leaves every queue empty.
    EXPECT_TRUE(r.singleDraws.empty() && r.instancedDraws.empty() && r.instances.empty());
}

TEST(RendererFrame, ShadowMapsAreOnlyClearedWithoutSun) {
    RendererOnFake f;
    Renderer& r = *f.renderer;
    CountingFeature feature;
    r.addFeature(&feature);
    r.drawMesh(r.createMesh(test::testBox(), "caja"), glm::mat4(1.0f), Material{});
    // With elevation below zero, shadowsActive is 0, the cascade passes begin but record nothing,
    // and features get no shadow calls.
    r.settings.lightElevation = -5.0f;
    ASSERT_TRUE(r.renderFrame(CameraView{}, 0.0, {}));
    EXPECT_EQ(r.frameConstants.shadowsActive, 0.0f);
    for (int c = 0; c < 3; ++c) EXPECT_TRUE(passCommands(f.device.commandList, "Sombras", c).empty());
    EXPECT_EQ(feature.calls, (std::vector<std::string>{"opaco", "cielo"}));
    r.removeFeature(&feature);
}

TEST(RendererFrame, InstanceBufferGrowsAndKeepsItsCapacity) {
    RendererOnFake f;
    Renderer& r = *f.renderer;
    const MeshHandle box = r.createMesh(test::testBox(), "caja");
    struct Step {
        size_t records;
        uint64_t capacity; // of the slot this frame writes
    };
    // Frames alternate between the two slots: 0, 1, 0, 1, ...
    const std::vector<Step> steps{{300, 1024}, {300, 1024}, {600, 1024}, {1100, 2200}, {100, 1024}, {100, 2200}};
    for (size_t i = 0; i < steps.size(); ++i) {
        // Taken before rendering, so it names the slot this frame writes.
        const uint32_t slot = f.device.frameIndex();
        std::vector<InstanceData> records(steps[i].records);
        records.back().params = glm::vec4(float(i));
        r.drawInstanced(box, records, Material{}, false);
        ASSERT_TRUE(r.renderFrame(CameraView{}, 0.0, {}));
        const PerFrameBuffer& b = r.instanceBuffers[slot];
        EXPECT_EQ(b.capacity, steps[i].capacity) << i;
        const rhi::FakeDevice::Buffer* buffer = f.device.buffer(b.buffer);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->name, "Instancias");
        EXPECT_EQ(buffer->desc.hostVisible, 1);
        EXPECT_EQ(buffer->desc.size, b.capacity * 80);
        float last;
        // Records are 80 bytes and params starts 64 bytes in, so this reads the last record's
        // first params float.
        std::memcpy(&last, buffer->contents.data() + (steps[i].records - 1) * 80 + 64, 4);
        EXPECT_EQ(last, float(i));
        // Shaders reach the records through instanceBufferIndex, which follows the slot written
        // this frame.
        EXPECT_EQ(r.instanceBufferIndex, buffer->bindlessSlot);
    }
}

TEST(RendererFrame, RefusedFrameEmptiesTheQueuesAndRecordsNothing) {
    RendererOnFake f;
    Renderer& r = *f.renderer;
    std::vector<InstanceData> two(2);
    r.drawInstanced(r.createMesh(test::testBox(), "caja"), two, Material{}, true);
    r.lights.push_back(PointLight{});
    // A minimised window refuses the frame. renderFrame returns false, the UI never runs, queues
    // and lights are dropped, and no constants are uploaded.
    f.device.setMinimised(true);
    bool uiCalled = false;
    EXPECT_FALSE(r.renderFrame(CameraView{}, 0.0, [&](rhi::CommandList&) { uiCalled = true; }));
    EXPECT_FALSE(uiCalled);
    EXPECT_TRUE(r.instancedDraws.empty() && r.instances.empty() && r.lights.empty());
    EXPECT_TRUE(f.device.frameConstants.empty());
    f.device.setMinimised(false);
    // Draws dropped with a refused frame do not carry over.
    ASSERT_TRUE(r.renderFrame(CameraView{}, 0.0, {}));
    EXPECT_EQ(r.stats.instancesQueued, 0u);
    EXPECT_EQ(r.stats.drawsRecorded, 0u);
}

TEST(RendererFrame, UploadsTheConstantBlockAndTheLights) {
    RendererOnFake f;
    Renderer& r = *f.renderer;
    for (int i = 0; i < 3; ++i) r.lights.push_back(PointLight{.position = glm::vec3(float(i), 1.0f, 0.0f)});
    // The double time argument is stored as a float in the constants.
    ASSERT_TRUE(r.renderFrame(CameraView{}, 12.5, {}));
    // The uploaded bytes must equal the renderer's own constant block exactly.
    ASSERT_EQ(f.device.frameConstants.size(), sizeof(FrameConstants));
    EXPECT_EQ(std::memcmp(f.device.frameConstants.data(), &r.frameConstants, sizeof(FrameConstants)), 0);
    EXPECT_EQ(r.frameConstants.time, 12.5f);
    EXPECT_EQ(r.stats.lightsUsed, 3u);
    EXPECT_EQ(r.frameConstants.lightCount, 3.0f);
    EXPECT_EQ(r.frameConstants.lightHeaderOffset, 6.0f);
    const rhi::FakeDevice::Buffer* lights = f.device.buffer(r.lightBuffers[0].buffer);
    ASSERT_NE(lights, nullptr);
    EXPECT_EQ(lights->name, "Luces");
    // The light buffer has a fixed 16384 elements of 16 bytes, and the light grid's data is copied
    // in from byte 0.
    EXPECT_EQ(lights->desc.size, 16384u * 16u);
    // The bindless slot travels as a float in the constant block, like the light count.
    EXPECT_EQ(r.frameConstants.lightBufferSlot, float(lights->bindlessSlot));
    EXPECT_EQ(std::memcmp(lights->contents.data(), r.lightGrid.data.data(), r.lightGrid.data.size() * 16), 0);
    // The frame consumes the queued lights.
    EXPECT_TRUE(r.lights.empty());

    // No lights: nothing written, the constants say so.
    ASSERT_TRUE(r.renderFrame(CameraView{}, 0.0, {}));
    EXPECT_EQ(r.frameConstants.lightCount, 0.0f);
    EXPECT_EQ(r.frameConstants.lightHeaderOffset, 0.0f);
    // The second frame uses the other per-frame slot, lightBuffers[1].
    EXPECT_EQ(f.device.buffer(r.lightBuffers[1].buffer)->writes, 0u);
}

} // namespace
} // namespace zlvr::render
