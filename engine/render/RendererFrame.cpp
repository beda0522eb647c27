// One frame of the renderer: uploads, frame constants, and the passes in
// their fixed order.
//
// [SECTION] Frame entry
// [SECTION] Uploads: instances and lights
// [SECTION] Frame constants
// [SECTION] Shadow pass
// [SECTION] Scene pass
// [SECTION] Ambient occlusion and atmosphere
// [SECTION] Bloom

#include "engine/render/PushBlocks.h"
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cstring>

namespace zlvr::render {

namespace {

// Records one frame from the queues filled through Renderer.cpp. The work runs in order: instance
// and light uploads, frame constants with shadow cascades, three shadow passes, the scene pass,
// then optional ambient occlusion and atmosphere, bloom, and a tone-mapping pass that also hosts
// the UI. The passes share state through members: cascades and frameConstants are written before
// the shadow pass reads them, postResult is chosen by postPasses before bloom and tone mapping use
// it, and the bloom chain ends in bloomChain[0]. Whether or not a frame is drawn, the queues and
// lights are emptied at the end. Pushes a plain block as raw bytes for the pipeline bound just
// before.
template <typename T>
void push(rhi::CommandList& cmd, const T& block) {
    cmd.pushConstants(rhi::bytesOf(block));
}

// Returns 0 instead of dividing when the handle is unknown or the width is 0; the height version
// below works the same way.
float textureInvWidth(rhi::Device& device, Handle<rhi::TextureTag> t) {
    const rhi::TextureDesc* d = device.textureDesc(t);
    return d && d->width ? 1.0f / float(d->width) : 0.0f;
}

float textureInvHeight(rhi::Device& device, Handle<rhi::TextureTag> t) {
    const rhi::TextureDesc* d = device.textureDesc(t);
    return d && d->height ? 1.0f / float(d->height) : 0.0f;
}

} // namespace

// [SECTION] Frame entry

void Renderer::clearQueues() {
    // Lights are cleared along with the draw queues, so the application must append them again
    // each frame.
    singleDraws.clear();
    instancedDraws.clear();
    instances.clear();
    lights.clear();
}

// The order matters: targets exist before uploads; uploadLights sets lightBufferIndex and the grid
// before updateFrameConstants copies them; and the cascades computed there are used by shadowPass.
bool Renderer::renderFrame(const CameraView& camera, double time, const std::function<void(rhi::CommandList&)>& ui) {
    rhi::CommandList* cmd = device->beginFrame();
    // With no frame to draw, the queues are still emptied so draws do not pile up into the next
    // frame.
    if (!cmd) {
        clearQueues();
        return false;
    }
    ensureRenderTargets();
    uploadInstances();
    uploadLights(camera);
    updateFrameConstants(camera, time);
    device->setFrameConstants(rhi::bytesOf(frameConstants));
    // Stats are reset before recording and filled in after endFrame, so they describe only this
    // frame.
    stats = RenderStats{};

    const FrameContext ctx{&camera, &frameConstants, device};
    shadowPass(*cmd, ctx);
    scenePass(*cmd, ctx);
    postPasses(*cmd);
    // postPasses has just set postResult, so bloom reads the scene after ambient occlusion and
    // atmosphere whenever those ran.
    if (settings.bloom) bloomPasses(*cmd, postResult);

    const rhi::ColorAttachment target{
        .texture = device->swapchainTexture(), .load = rhi::LoadOp::DontCare, .store = rhi::StoreOp::Store};
    cmd->beginRendering({.colorAttachments = std::span(&target, 1), .label = "Tonemap + UI"});
    cmd->bindPipeline(pipelines.tonemap);
    TonemapPush p;
    p.sourceTexture = device->textureBindlessIndex(postResult ? postResult : sceneHdr);
    p.exposure = settings.exposure;
    p.fxaa = settings.fxaa ? 1 : 0;
    // bloomChain[0] is bound even with bloom off; an intensity of 0 then removes its contribution.
    p.bloomTexture = device->textureBindlessIndex(bloomChain[0]);
    p.bloomIntensity = settings.bloom ? settings.bloomIntensity : 0.0f;
    p.vignette = settings.vignette;
    p.saturation = settings.saturation;
    p.contrast = settings.contrast;
    p.filmTint = settings.filmTint;
    const rhi::Format out = device->swapchainFormat();
    // sRGB swapchain formats encode on write, so the shader is asked to encode only for other
    // formats.
    p.encodeOutput = (out == rhi::Format::RGBA8Srgb || out == rhi::Format::BGRA8Srgb) ? 0 : 1;
    push(*cmd, p);
    cmd->draw(3, 1, 0, 0);
    if (ui) ui(*cmd);
    cmd->endRendering();
    device->endFrame();

    stats.drawCalls = uint32_t(device->stats().drawCalls);
    // Read before clearQueues, which empties `instances`.
    stats.instancesQueued = uint32_t(instances.size());
    stats.lightsUsed = lightGrid.lightCount;
    clearQueues();
    return true;
}

// [SECTION] Uploads: instances and lights

void Renderer::uploadInstances() {
    // With no records there can be no instanced draws, because every queue call with an empty or
    // too-short span returns early. The previous instanceBufferIndex is therefore never read.
    if (instances.empty()) return;
    PerFrameBuffer& slot = instanceBuffers[device->frameIndex() % instanceBuffers.size()];
    const uint64_t n = instances.size();
    if (slot.capacity < n) {
        device->destroyBuffer(slot.buffer);
        // Growth doubles the demand with a floor of 1024 records. Example: 600 records allocate
        // 1024, and 3000 allocate 6000.
        slot.capacity = std::max<uint64_t>(1024, 2 * n);
        rhi::BufferDesc d;
        d.size = slot.capacity * sizeof(InstanceData);
        d.usage = rhi::BufferUsage::Storage;
        d.hostVisible = 1;
        d.name = "Instancias";
        slot.buffer = device->createBuffer(d, {});
    }
    device->writeBuffer(slot.buffer, rhi::asBytes(instances), 0);
    instanceBufferIndex = device->bufferBindlessIndex(slot.buffer);
}

// The grid is rebuilt around the camera every frame, even with no lights, so lightCount and the
// grid origin in the constants stay current.
void Renderer::uploadLights(const CameraView& camera) {
    lightGrid.build(lights, camera.eye);
    PerFrameBuffer& slot = lightBuffers[device->frameIndex() % lightBuffers.size()];
    const uint64_t entries = lightGrid.data.size();
    if (slot.capacity < entries) {
        device->destroyBuffer(slot.buffer);
        // Small grids get 16384 vec4 entries; larger ones get 1.5 times their size. Example: 100
        // entries (1600 bytes) get 16384, and 20000 entries get 30000. In both branches capacity
        // is at least `entries`.
        slot.capacity = entries * sizeof(glm::vec4) < 174768 ? 16384 : entries * 3 / 2;
        rhi::BufferDesc d;
        d.size = slot.capacity * sizeof(glm::vec4);
        d.usage = rhi::BufferUsage::Storage;
        d.hostVisible = 1;
        d.name = "Luces";
        slot.buffer = device->createBuffer(d, {});
    }
    if (lightGrid.lightCount > 0) device->writeBuffer(slot.buffer, rhi::asBytes(lightGrid.data), 0);
    lightBufferIndex = device->bufferBindlessIndex(slot.buffer);
}

// [SECTION] Frame constants

void Renderer::updateFrameConstants(const CameraView& camera, double time) {
    const float w = float(device->swapchainWidth());
    const float h = float(device->swapchainHeight());
    // A zero height, such as a minimised window, falls back to aspect 1 so the projection stays
    // finite.
    const float aspect = h > 0.0f ? w / h : 1.0f;
    FrameConstants& fc = frameConstants;

    fc.view = camera.viewMatrix();
    fc.projection = camera.projectionMatrix(aspect);
    fc.viewProj = fc.projection * fc.view;
    fc.invViewProj = glm::inverse(fc.viewProj);
    fc.eye = camera.eye;
    fc.time = float(time);

    const LightTerms light = computeLightTerms(settings.lightAzimuth, settings.lightElevation);
    fc.lightDirection = light.direction;
    fc.lightIntensity = settings.lightIntensity * light.dayFactor;
    // As colourBlend drops, the sun colour shifts toward a fixed orange. Example: colourBlend 0.25
    // with white light gives (1, 0.6625, 0.475).
    fc.lightColour = light.colourBlend * settings.lightColour + (1.0f - light.colourBlend) * glm::vec3(1.0f, 0.55f, 0.3f);
    fc.skyScalar = settings.skyScalar;
    fc.zenithColour = settings.zenithColour;
    fc.horizonColour = settings.horizonColour;
    fc.groundColour = settings.groundColour;

    cascades = computeShadowCascades(camera, aspect, light.direction, settings.shadowDistance, settings.splitLambda,
                                     settings.shadowMapSize, settings.shadowCasterMargin);
    // The floor of 1 keeps the texel-size and inverse-size divisions finite if the map size is
    // ever 0.
    const float mapSize = float(std::max(1u, settings.shadowMapSize));
    for (int i = 0; i < 3; ++i) {
        fc.cascadeViewProj[i] = cascades.viewProj[i];
        fc.cascadeSplits[i] = cascades.splitFar[i];
        fc.shadowMapSlots[i] = float(device->textureBindlessIndex(shadowMaps[i]));
        // Each cascade's texel footprint in world units. Example: radius 50 on a 2048 map gives
        // 100/2048 ≈ 0.049.
        fc.cascadeTexelSize[i] = 2.0f * cascades.radius[i] / mapSize;
    }
    // Shadows begin fading at 85% of the last split; a split of 250 m starts the fade at 212.5 m.
    fc.shadowFadeStart = cascades.splitFar[2] * 0.85f;
    fc.invShadowMapSize = 1.0f / mapSize;
    fc.shadowFilterRadius = 1.5f;
    // Shadows also turn off when dayFactor is 0, which the shadow pass reads back as `active`.
    fc.shadowsActive = settings.shadows && light.dayFactor > 0.0f ? 1.0f : 0.0f;
    fc.showCascades = settings.showCascades ? 1.0f : 0.0f;

    fc.screenWidth = w;
    fc.screenHeight = h;
    fc.invScreenWidth = w > 0.0f ? 1.0f / w : 0.0f;
    fc.invScreenHeight = h > 0.0f ? 1.0f / h : 0.0f;
    fc.exposure = settings.exposure;

    fc.gridOriginX = lightGrid.originX;
    fc.gridOriginZ = lightGrid.originZ;
    fc.gridCellSize = kGridCellSize;
    fc.gridCells = float(kGridCells);
    fc.lightBufferSlot = float(lightBufferIndex);
    fc.lightCount = float(lightGrid.lightCount);
    fc.lightHeaderOffset = float(lightGrid.recordCount);

    fc.lightsFactor = std::clamp(settings.lightsFactor, 0.0f, 1.0f);
    fc.starsFactor = std::clamp(settings.starsFactor, 0.0f, 1.0f);
    fc.clouds = std::clamp(settings.clouds, 0.0f, 1.0f);
    fc.fogDensity = settings.fogDensity;
    fc.fogParam = settings.fogParam;
    fc.fogEnabled = settings.fog ? 1.0f : 0.0f;
}

// [SECTION] Shadow pass

void Renderer::shadowPass(rhi::CommandList& cmd, const FrameContext& ctx) {
    // Each cascade map is cleared to 0 even when shadows are inactive, so the scene never samples
    // depth left from an earlier frame.
    const bool active = frameConstants.shadowsActive > 0.5f;
    for (uint32_t c = 0; c < 3; ++c) {
        rhi::RenderingDesc pass;
        pass.depth = shadowMaps[c];
        pass.depthLoad = rhi::LoadOp::Clear;
        pass.depthStore = rhi::StoreOp::Store;
        pass.depthClear = 0.0f;
        pass.label = "Sombras";
        cmd.beginRendering(pass);
        if (active) {
            const glm::mat4& vp = cascades.viewProj[c];
            cmd.bindPipeline(pipelines.meshShadow);
            // Single draws have no castsShadow flag and go into every cascade.
            for (const SingleDraw& d : singleDraws) {
                const uint32_t count = bindMesh(cmd, d.mesh);
                if (count == 0) continue;
                push(cmd, ShadowPush{vp * d.model});
                cmd.drawIndexed(count, 1, 0, 0, 0);
            }
            if (!instancedDraws.empty()) {
                cmd.bindPipeline(pipelines.shadowInstanced);
                for (const InstancedDraw& d : instancedDraws) {
                    // Non-skinned casters come first, skipping draws turned off for shadows,
                    // cascades at or beyond the draw's limit, and skinned draws.
                    if (!d.castsShadow || c >= d.shadowCascades || d.skinBufferIndex != -1) continue;
                    const uint32_t count = bindMesh(cmd, d.mesh);
                    if (count == 0) continue;
                    push(cmd, ShadowInstancedPush{vp, instanceBufferIndex, d.firstInstance, d.material.shaderParam, 0});
                    cmd.drawIndexed(count, d.instanceCount, 0, 0, 0);
                }
                bool bound = false;
                for (const InstancedDraw& d : instancedDraws) {
                    if (!d.castsShadow || c >= d.shadowCascades || d.skinBufferIndex == -1) continue;
                    // The skinned pipeline is bound only once a live skinned caster is found. The
                    // meshSlot check here means bindMesh below always returns a real count.
                    if (!meshSlot(d.mesh)) continue;
                    if (!bound) {
                        cmd.bindPipeline(pipelines.shadowSkinned);
                        bound = true;
                    }
                    const uint32_t count = bindMesh(cmd, d.mesh);
                    push(cmd, ShadowInstancedPush{vp, instanceBufferIndex, d.firstInstance,
                                                  uint32_t(d.skinBufferIndex), d.animationBufferIndex});
                    cmd.drawIndexed(count, d.instanceCount, 0, 0, 0);
                }
            }
            // Features receive the cascade index and its matrix, and draw only while shadows are
            // active.
            for (RenderFeature* f : features) f->drawShadow(cmd, ctx, c, &cascades.viewProj[c]);
        }
        cmd.endRendering();
    }
}

// [SECTION] Scene pass

void Renderer::scenePass(rhi::CommandList& cmd, const FrameContext& ctx) {
    // Colour is cleared to opaque black and depth to 0, the value the sky's GreaterEqual test is
    // set against.
    const rhi::ColorAttachment colour{.texture = sceneHdr,
                                      .load = rhi::LoadOp::Clear,
                                      .store = rhi::StoreOp::Store,
                                      .clearColor = {0.0f, 0.0f, 0.0f, 1.0f}};
    rhi::RenderingDesc pass;
    pass.colorAttachments = std::span(&colour, 1);
    pass.depth = sceneDepth;
    pass.depthLoad = rhi::LoadOp::Clear;
    pass.depthStore = rhi::StoreOp::Store;
    pass.depthClear = 0.0f;
    pass.label = "Escena";
    cmd.beginRendering(pass);

    cmd.bindPipeline(pipelines.mesh);
    for (const SingleDraw& d : singleDraws) {
        const uint32_t count = bindMesh(cmd, d.mesh);
        if (count == 0) continue;
        MeshPush p;
        p.model = d.model;
        p.colour = d.material.colour;
        p.metallic = d.material.metallic;
        p.roughness = d.material.roughness;
        p.colourTexture = device->textureBindlessIndex(d.material.colourTexture);
        p.emissive = d.material.emissive;
        p.surfaceTexture = device->textureBindlessIndex(d.material.surfaceTexture);
        push(cmd, p);
        cmd.drawIndexed(count, 1, 0, 0, 0);
        ++stats.drawsRecorded;
    }

    // Instanced draws are split in two: non-skinned on meshInstanced, then skinned on
    // skinnedInstanced. Draws with drawInScene 0, the shadow-only casters, are skipped by both
    // loops.
    if (!instancedDraws.empty()) {
        cmd.bindPipeline(pipelines.meshInstanced);
        for (const InstancedDraw& d : instancedDraws) {
            if (!d.drawInScene || d.skinBufferIndex != -1) continue;
            const uint32_t count = bindMesh(cmd, d.mesh);
            if (count == 0) continue;
            InstancedPush p;
            p.colour = d.material.colour;
            p.instanceBuffer = instanceBufferIndex;
            p.firstInstance = d.firstInstance;
            p.metallic = d.material.metallic;
            p.roughness = d.material.roughness;
            p.colourTexture = device->textureBindlessIndex(d.material.colourTexture);
            p.shaderParam = d.material.shaderParam;
            p.surfaceTexture = device->textureBindlessIndex(d.material.surfaceTexture);
            p.emissive = d.material.emissive;
            push(cmd, p);
            cmd.drawIndexed(count, d.instanceCount, 0, 0, 0);
            ++stats.drawsRecorded;
        }
        bool bound = false;
        for (const InstancedDraw& d : instancedDraws) {
            if (!d.drawInScene || d.skinBufferIndex == -1 || !meshSlot(d.mesh)) continue;
            if (!bound) {
                cmd.bindPipeline(pipelines.skinnedInstanced);
                bound = true;
            }
            const uint32_t count = bindMesh(cmd, d.mesh);
            SkinnedPush p;
            p.colour = d.material.colour;
            p.instanceBuffer = instanceBufferIndex;
            p.firstInstance = d.firstInstance;
            p.skinBuffer = d.skinBufferIndex;
            p.animationBuffer = d.animationBufferIndex;
            p.metallic = d.material.metallic;
            p.roughness = d.material.roughness;
            p.emissive = d.material.emissive;
            push(cmd, p);
            cmd.drawIndexed(count, d.instanceCount, 0, 0, 0);
            ++stats.drawsRecorded;
        }
    }

    // Features draw opaque geometry before the sky so it can pass its depth test behind them; the
    // after-sky hook gets the finished scene depth.
    for (RenderFeature* f : features) f->drawOpaque(cmd, ctx);
    cmd.bindPipeline(pipelines.sky);
    cmd.draw(3, 1, 0, 0);
    for (RenderFeature* f : features) f->drawAfterSky(cmd, ctx);
    // drawsRecorded counts only the renderer's own draws, not those made by features.
    cmd.endRendering();
}

// [SECTION] Ambient occlusion and atmosphere

void Renderer::fullScreenPass(rhi::CommandList& cmd, Handle<rhi::TextureTag> target, rhi::LoadOp load,
                              const char* label, Handle<rhi::PipelineTag> pipeline, std::span<const uint8_t> bytes) {
    // Draws one full-screen triangle with no vertex buffer into a single target, with no depth
    // attachment.
    const rhi::ColorAttachment colour{.texture = target, .load = load, .store = rhi::StoreOp::Store};
    cmd.beginRendering({.colorAttachments = std::span(&colour, 1), .label = label});
    cmd.bindPipeline(pipeline);
    cmd.pushConstants(bytes);
    cmd.draw(3, 1, 0, 0);
    cmd.endRendering();
}

void Renderer::postPasses(rhi::CommandList& cmd) {
    // Without ambient occlusion or fog, the scene colour goes straight to bloom and tone mapping.
    postResult = sceneHdr;
    if (!settings.ssao && !settings.fog) return;
    // One push block is reused across passes, so fields set for an earlier pass, such as
    // depthTexture and aoRadius, carry into the later ones.
    PostPush p;
    p.depthTexture = device->textureBindlessIndex(sceneDepth);
    p.aoRadius = settings.ssaoRadius;
    if (settings.ssao) {
        fullScreenPass(cmd, aoTarget, rhi::LoadOp::DontCare, "SSAO", pipelines.ssao, rhi::bytesOf(p));
        p.sourceTexture = device->textureBindlessIndex(aoTarget);
        p.aoInvWidth = textureInvWidth(*device, aoTarget);
        p.aoInvHeight = textureInvHeight(*device, aoTarget);
        fullScreenPass(cmd, aoBlurTarget, rhi::LoadOp::DontCare, "SSAO: suavizar", pipelines.ssaoBlur,
                       rhi::bytesOf(p));
    }
    p.sourceTexture = device->textureBindlessIndex(sceneHdr);
    // With ambient occlusion off, the composite still needs a valid texture in this slot, so
    // sceneHdr is bound and strength is set to 0.
    p.aoTexture = device->textureBindlessIndex(settings.ssao ? aoBlurTarget : sceneHdr);
    p.aoStrength = settings.ssao ? settings.ssaoStrength : 0.0f;
    fullScreenPass(cmd, atmosphereTarget, rhi::LoadOp::DontCare, "Atmósfera", pipelines.composite, rhi::bytesOf(p));
    postResult = atmosphereTarget;
}

// [SECTION] Bloom

void Renderer::bloomPasses(rhi::CommandList& cmd, Handle<rhi::TextureTag> source) {
    // Five downsampling steps read the previous level and write the next one: the source goes into
    // level 0, then level 0 into level 1, and so on. firstStep marks the step that reads the
    // full-size source.
    Handle<rhi::TextureTag> src = source;
    for (uint32_t k = 0; k < 5; ++k) {
        BloomPush p;
        p.sourceTexture = device->textureBindlessIndex(src);
        p.invWidth = textureInvWidth(*device, src);
        p.invHeight = textureInvHeight(*device, src);
        p.firstStep = k == 0 ? 1 : 0;
        p.threshold = settings.bloomThreshold;
        p.exposure = settings.exposure;
        fullScreenPass(cmd, bloomChain[k], rhi::LoadOp::DontCare, "Bloom: reducir", pipelines.bloomDown,
                       rhi::bytesOf(p));
        src = bloomChain[k];
    }
    // Walks back up from level 4 into level 0, adding each smaller level onto the larger one.
    // LoadOp::Load keeps the downsampled content that the additive pipeline blends into. The loop
    // stops once k reaches 0, and the result in bloomChain[0] is what tone mapping samples.
    for (uint32_t k = 4; k >= 1; --k) {
        BloomPush p;
        p.sourceTexture = device->textureBindlessIndex(bloomChain[k]);
        p.invWidth = textureInvWidth(*device, bloomChain[k]);
        p.invHeight = textureInvHeight(*device, bloomChain[k]);
        fullScreenPass(cmd, bloomChain[k - 1], rhi::LoadOp::Load, "Bloom: ampliar", pipelines.bloomUp,
                       rhi::bytesOf(p));
    }
}

} // namespace zlvr::render
