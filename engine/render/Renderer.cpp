// Renderer set-up, mesh pool, draw queues and quality presets; the frame
// itself is in RendererFrame.cpp.
//
// [SECTION] Construction and destruction
// [SECTION] Pipelines
// [SECTION] Render targets
// [SECTION] Quality presets
// [SECTION] Mesh pool
// [SECTION] Draw queues and features

#include "engine/render/Renderer.h"

#include "engine/platform/Files.h"
#include "engine/render/PipelineDescs.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <utility>

namespace zlvr::render {

// Builds the renderer's long-lived state: per-frame upload buffers, shadow maps, the pipelines
// with their shader programs, screen-sized render targets, quality presets and a pool of mesh
// buffers addressed by generation-checked handles. The per-frame draw queues are also filled here;
// RendererFrame.cpp reads and empties them once per frame. Construction creates the shadow maps
// before the pipelines, and any failure undoes everything through releaseGpuObjects. Render
// targets are made lazily, on the first frame and again after a swapchain resize. Mesh slots are
// reused through a free list, and a generation number bumped on each reuse turns old handles into
// stale ones that every lookup rejects. Turns a Quality into the Spanish label used in the log;
// any value past High falls to the last label.
const char* qualityName(Quality quality) {
    switch (quality) {
    case Quality::Low: return "Baja";
    case Quality::Medium: return "Media";
    case Quality::High: return "Alta";
    default: return "Máxima";
    }
}

// [SECTION] Construction and destruction

Renderer::Renderer(rhi::Device& dev) : device(&dev) {
    // One growable upload buffer per frame in flight, each starting empty (capacity 0). The upload
    // code picks the slot by frame index, so a frame still being read by the GPU keeps its own
    // buffer.
    instanceBuffers.assign(device->framesInFlight(), PerFrameBuffer{});
    lightBuffers.assign(device->framesInFlight(), PerFrameBuffer{});
    // A missing or broken shader file stops start-up with the device still
    // alive: what was made up to the failure goes back before the exception
    // leaves, so the device does not report it as left over.
    try {
        createShadowMaps();
        createPipelines();
    } catch (...) {
        // A constructor that throws never runs the destructor, so whatever was created before the
        // failure must be released here before the exception is rethrown.
        releaseGpuObjects();
        throw;
    }
    // The cascade count is fixed at three, matching the shadowMaps array and the cascade loops in
    // the frame code.
    spdlog::info("Renderer listo (HDR, {} cascadas de sombras de {}px)", 3, settings.shadowMapSize);
}

Renderer::~Renderer() {
    // Buffers and textures may still be in use by frames in flight, so the GPU is drained before
    // anything is destroyed.
    device->waitIdle();
    releaseGpuObjects();
}

void Renderer::releaseGpuObjects() {
    // Only live slots own buffers, because destroyMesh has already released the buffers of dead
    // slots.
    for (const MeshSlot& slot : meshes) {
        if (!slot.alive) continue;
        device->destroyBuffer(slot.vertexBuffer);
        device->destroyBuffer(slot.indexBuffer);
    }
    // Each pipeline handle is nulled after destruction, as promised for a constructor that fails
    // part-way.
    for (Handle<rhi::PipelineTag>* p :
         {&pipelines.mesh, &pipelines.meshShadow, &pipelines.meshInstanced, &pipelines.shadowInstanced,
          &pipelines.skinnedInstanced, &pipelines.shadowSkinned, &pipelines.sky, &pipelines.bloomDown,
          &pipelines.bloomUp, &pipelines.ssao, &pipelines.ssaoBlur, &pipelines.composite, &pipelines.tonemap}) {
        device->destroyPipeline(*p);
        *p = {};
    }
    // Resetting each slot to an empty PerFrameBuffer also zeroes its capacity.
    for (std::vector<PerFrameBuffer>* list : {&instanceBuffers, &lightBuffers}) {
        for (PerFrameBuffer& b : *list) {
            device->destroyBuffer(b.buffer);
            b = PerFrameBuffer{};
        }
    }
    // std::exchange passes the old handle to the device and leaves a null handle behind in a
    // single step.
    for (Handle<rhi::TextureTag>& t : bloomChain) device->destroyTexture(std::exchange(t, {}));
    // Every shader loaded through `load` is listed here, including programs whose pipeline was
    // never created because a later step threw.
    for (Handle<rhi::ShaderTag> s : shaders) device->destroyShader(s);
    shaders.clear();
    for (Handle<rhi::TextureTag>& t : shadowMaps) device->destroyTexture(std::exchange(t, {}));
    for (Handle<rhi::TextureTag>* t : {&sceneHdr, &sceneDepth, &aoTarget, &aoBlurTarget, &atmosphereTarget}) {
        device->destroyTexture(std::exchange(*t, {}));
    }
    // postResult only aliases sceneHdr or atmosphereTarget, both destroyed just above, so it is
    // nulled rather than destroyed.
    postResult = {};
}

// Creates one square depth texture per cascade at the current settings.shadowMapSize. Each map is
// rendered in the shadow pass and then sampled through its bindless index in the frame constants.
// setQuality calls this again after it destroys the old maps.
void Renderer::createShadowMaps() {
    for (Handle<rhi::TextureTag>& map : shadowMaps) {
        rhi::TextureDesc d;
        d.width = settings.shadowMapSize;
        d.height = settings.shadowMapSize;
        d.mipLevels = 1;
        d.format = rhi::Format::D32Float;
        d.usage = rhi::TextureUsage::Sampled | rhi::TextureUsage::DepthAttachment;
        d.name = "Mapa de sombras";
        map = device->createTexture(d);
    }
}

// [SECTION] Pipelines

namespace {

// Loads one compiled program and records its handle in `shaders`, so releaseGpuObjects can free it
// even if a pipeline built from it fails later.
Handle<rhi::ShaderTag> load(rhi::Device& device, std::vector<Handle<rhi::ShaderTag>>& shaders, const char* file,
                            rhi::ShaderStage stage) {
    const Handle<rhi::ShaderTag> s = rhi::loadShader(device, file, stage);
    shaders.push_back(s);
    return s;
}

} // namespace

// Creates all thirteen pipelines from 23 shader files. The push sizes passed here must match the
// push blocks the frame code sends with each pipeline, for example 128 bytes for Mesh and 80 for
// the two instanced shadow pipelines.
void Renderer::createPipelines() {
    using rhi::ShaderStage;
    rhi::Device& dev = *device;
    // The description is taken by value so that a caller's changes, such as turning culling off
    // for skinned meshes, survive while shaders, vertex layout and push size are filled in.
    auto meshPipeline = [&](rhi::GraphicsPipelineDesc d, Handle<rhi::ShaderTag> vs, Handle<rhi::ShaderTag> ps,
                            uint32_t push, const char* name) {
        d.vertexShader = vs;
        d.pixelShader = ps;
        d.attributes = meshVertexLayout();
        d.vertexStride = kMeshVertexStride;
        d.pushConstantSize = push;
        d.name = name;
        return dev.createGraphicsPipeline(d);
    };

    // Depth-only programs read little more than the position, and attributes
    // a program does not read are fetched for nothing: each of them gets the
    // part of the mesh layout its code reads, at the same stride.
    auto depthOnly = [&](const char* file, uint32_t push, const char* name) {
        const auto vs = load(dev, shaders, file, ShaderStage::Vertex);
        rhi::GraphicsPipelineDesc d = shadowPipelineDesc();
        d.vertexShader = vs;
        // The vertex program's file is read a second time here to work out which mesh attributes
        // it uses; the stride remains the full mesh stride, so the same vertex buffers can be
        // bound.
        d.attributes = meshVertexLayoutFor(readFile(basePath() / "shaders" / file));
        d.vertexStride = kMeshVertexStride;
        d.pushConstantSize = push;
        d.name = name;
        return dev.createGraphicsPipeline(d);
    };

    {
        const auto vs = load(dev, shaders, "Mesh.vs.spv", ShaderStage::Vertex);
        const auto ps = load(dev, shaders, "Mesh.ps.spv", ShaderStage::Pixel);
        pipelines.mesh = meshPipeline(scenePipelineDesc(), vs, ps, 128, "Mesh");
    }
    pipelines.meshShadow = depthOnly("ShadowDepth.vs.spv", 64, "MeshShadow");
    {
        const auto vs = load(dev, shaders, "MeshInstanced.vs.spv", ShaderStage::Vertex);
        const auto ps = load(dev, shaders, "MeshInstanced.ps.spv", ShaderStage::Pixel);
        pipelines.meshInstanced = meshPipeline(scenePipelineDesc(), vs, ps, 64, "MeshInstanced");
    }
    pipelines.shadowInstanced = depthOnly("ShadowInstanced.vs.spv", 80, "ShadowInstanced");
    {
        const auto vs = load(dev, shaders, "SkinnedInstanced.vs.spv", ShaderStage::Vertex);
        const auto ps = load(dev, shaders, "SkinnedInstanced.ps.spv", ShaderStage::Pixel);
        rhi::GraphicsPipelineDesc d = scenePipelineDesc();
        // Culling is off for skinned characters, so faces are drawn whichever way they turn.
        d.cull = rhi::CullMode::None;
        pipelines.skinnedInstanced = meshPipeline(d, vs, ps, 64, "SkinnedInstanced");
    }
    pipelines.shadowSkinned = depthOnly("ShadowSkinned.vs.spv", 80, "ShadowSkinned");
    {
        // The sky draws three vertices with no vertex buffer, so unlike the mesh pipelines it gets
        // no attribute layout.
        const auto vs = load(dev, shaders, "Sky.vs.spv", ShaderStage::Vertex);
        const auto ps = load(dev, shaders, "Sky.ps.spv", ShaderStage::Pixel);
        rhi::GraphicsPipelineDesc d = scenePipelineDesc();
        d.vertexShader = vs;
        d.pixelShader = ps;
        d.cull = rhi::CullMode::None;
        // Without depth writes the sky leaves the scene depth intact for features that draw after
        // it. GreaterEqual, against a depth buffer cleared to 0, lets the sky pass only where its
        // own depth is at least the stored value.
        d.depthWrite = 0;
        d.depthCompare = rhi::CompareOp::GreaterEqual;
        d.name = "Sky";
        pipelines.sky = dev.createGraphicsPipeline(d);
    }
    const rhi::Format hdr = rhi::Format::RGBA16Float;
    pipelines.bloomDown =
        createPostPipeline("BloomDown.vs.spv", "BloomDown.ps.spv", "BloomDown", 32, rhi::BlendMode::Opaque, hdr);
    pipelines.bloomUp =
        createPostPipeline("BloomUp.vs.spv", "BloomUp.ps.spv", "BloomUp", 32, rhi::BlendMode::Additive, hdr);
    pipelines.ssao = createPostPipeline("SSAO.vs.spv", "SSAO.ps.spv", "SSAO", 32, rhi::BlendMode::Opaque, hdr);
    pipelines.ssaoBlur =
        createPostPipeline("SSAOBlur.vs.spv", "SSAOBlur.ps.spv", "SSAOBlur", 32, rhi::BlendMode::Opaque, hdr);
    pipelines.composite =
        createPostPipeline("Composite.vs.spv", "Composite.ps.spv", "Composite", 32, rhi::BlendMode::Opaque, hdr);
    // Only tone mapping writes the swapchain image, so it takes the swapchain's format; every
    // earlier post pass renders into RGBA16Float targets.
    pipelines.tonemap = createPostPipeline("Tonemap.vs.spv", "Tonemap.ps.spv", "Tonemap", 40, rhi::BlendMode::Opaque,
                                           device->swapchainFormat());
}

// Builds a full-screen pass pipeline with no vertex input, no depth attachment and a single colour
// target of the given format. Its draws are the three-vertex triangles recorded by fullScreenPass
// and renderFrame.
Handle<rhi::PipelineTag> Renderer::createPostPipeline(const char* vertexFile, const char* pixelFile, const char* name,
                                                      uint32_t pushSize, rhi::BlendMode blend, rhi::Format format) {
    rhi::GraphicsPipelineDesc d;
    d.vertexShader = load(*device, shaders, vertexFile, rhi::ShaderStage::Vertex);
    d.pixelShader = load(*device, shaders, pixelFile, rhi::ShaderStage::Pixel);
    d.cull = rhi::CullMode::None;
    d.depthTest = 0;
    d.depthWrite = 0;
    d.depthFormat = rhi::Format::Undefined;
    d.colorFormats = {format};
    d.blend = blend;
    d.pushConstantSize = pushSize;
    d.name = name;
    return device->createGraphicsPipeline(d);
}

// [SECTION] Render targets

namespace {

// Returns a side length shifted down by `level`, never smaller than 1. Example: side 1920 at level
// 5 gives 60, while side 20 at level 5 is below 32 and gives 1.
uint32_t reduced(uint32_t side, uint32_t level) { return side >= (1u << level) ? side >> level : 1u; }

} // namespace

// Runs at the start of every frame. Scene-sized targets are rebuilt only when sceneHdr is missing
// or no longer matches the swapchain size. Its size stands for all of them because they are always
// made together.
void Renderer::ensureRenderTargets() {
    const uint32_t w = device->swapchainWidth();
    const uint32_t h = device->swapchainHeight();
    if (const rhi::TextureDesc* d = device->textureDesc(sceneHdr); d && d->width == w && d->height == h) return;

    // The handles are copied into the loop variable, so the members still hold old values until
    // they are reassigned below.
    for (Handle<rhi::TextureTag> t : {sceneHdr, sceneDepth, aoTarget, aoBlurTarget, atmosphereTarget}) {
        device->destroyTexture(t);
    }
    auto make = [&](uint32_t width, uint32_t height, rhi::Format format, uint32_t usage, const char* name) {
        rhi::TextureDesc d;
        d.width = width;
        d.height = height;
        d.mipLevels = 1;
        d.format = format;
        d.usage = usage;
        d.name = name;
        return device->createTexture(d);
    };
    const uint32_t colour = rhi::TextureUsage::Sampled | rhi::TextureUsage::ColorAttachment;
    const uint32_t depth = rhi::TextureUsage::Sampled | rhi::TextureUsage::DepthAttachment;
    const rhi::Format hdr = rhi::Format::RGBA16Float;
    sceneHdr = make(w, h, hdr, colour, "Escena HDR");
    atmosphereTarget = make(w, h, hdr, colour, "Escena con atmósfera");
    // Ambient occlusion runs at half resolution; for example, a 1920x1080 screen gives 960x540.
    aoTarget = make(reduced(w, 1), reduced(h, 1), hdr, colour, "Oclusión ambiental");
    aoBlurTarget = make(reduced(w, 1), reduced(h, 1), hdr, colour, "Oclusión ambiental suavizada");
    sceneDepth = make(w, h, rhi::Format::D32Float, depth, "Profundidad escena");
    // Bloom levels 1 to 5 halve the size each step. For 1920x1080, bloomChain[0] is 960x540 and
    // bloomChain[4] is 60x33.
    for (uint32_t k = 1; k <= 5; ++k) {
        device->destroyTexture(bloomChain[k - 1]);
        bloomChain[k - 1] = make(reduced(w, k), reduced(h, k), hdr, colour, "Bloom");
    }
}

// [SECTION] Quality presets

void Renderer::setQuality(Quality q) {
    struct Preset {
        uint8_t ssao, fxaa, bloom;
        float ssaoStrength, ssaoRadius; // negative: unchanged
        float shadowDistance, detailDistance;
        uint32_t shadowMapSize;
    };
    // One row per Quality value, from Low to the last value. A negative ssaoStrength or ssaoRadius
    // keeps the current setting, so Low turns ambient occlusion off without losing the user's
    // strength and radius.
    static constexpr Preset presets[4] = {
        {0, 1, 0, -1.0f, -1.0f, 110.0f, 280.0f, 1024},
        {1, 1, 1, 0.6f, 1.2f, 180.0f, 500.0f, 1536},
        {1, 1, 1, 0.85f, 1.6f, 250.0f, 900.0f, 2048},
        {1, 1, 1, 1.0f, 2.0f, 420.0f, 1400.0f, 3072},
    };
    // Values beyond the table are clamped to its last row, which also keeps the array index in
    // range.
    if (uint8_t(q) > 3) q = Quality::Maximum;
    const Preset& p = presets[uint8_t(q)];
    const uint32_t oldSize = settings.shadowMapSize;
    // Every preset turns shadows back on, even when the application had switched them off.
    settings.shadows = 1;
    quality = q;
    settings.ssao = p.ssao;
    settings.fxaa = p.fxaa;
    settings.bloom = p.bloom;
    if (p.ssaoStrength >= 0.0f) settings.ssaoStrength = p.ssaoStrength;
    if (p.ssaoRadius >= 0.0f) settings.ssaoRadius = p.ssaoRadius;
    settings.shadowDistance = p.shadowDistance;
    detailDistance = p.detailDistance;
    settings.shadowMapSize = p.shadowMapSize;
    // Example: moving from High (2048) to the last preset (3072) rebuilds the maps, while Low to
    // Low keeps them. Frames in flight may still sample the old maps, hence the wait before they
    // are destroyed.
    if (settings.shadowMapSize != oldSize) {
        device->waitIdle();
        for (Handle<rhi::TextureTag>& map : shadowMaps) {
            device->destroyTexture(map);
            map = {};
        }
        createShadowMaps();
    }
    spdlog::info("Calidad gráfica: {} (sombras {}px hasta {:.0f} m, detalle hasta {:.0f} m)", qualityName(q),
                 settings.shadowMapSize, settings.shadowDistance, detailDistance);
}

// [SECTION] Mesh pool

const MeshSlot* Renderer::meshSlot(MeshHandle mesh) const {
    // Generation 0 marks the null handle. A handle is valid only if its index is in range, the
    // slot is alive, and the slot's generation matches, which rejects handles whose slot was freed
    // or reused.
    if (mesh.generation() == 0 || mesh.index() >= meshes.size()) return nullptr;
    const MeshSlot& slot = meshes[mesh.index()];
    if (!slot.alive || slot.generation != mesh.generation()) return nullptr;
    return &slot;
}

// Uploads both buffers before claiming a slot, and reuses the most recently freed slot before it
// grows the pool.
MeshHandle Renderer::createMesh(const MeshData& mesh, const char* debugName) {
    // The device refuses zero-sized buffers; an empty mesh is simply nothing to draw.
    if (mesh.vertices.empty() || mesh.indices.empty()) return {};
    rhi::BufferDesc vb;
    vb.size = mesh.vertices.size() * sizeof(Vertex);
    vb.usage = rhi::BufferUsage::Vertex;
    vb.name = debugName;
    rhi::BufferDesc ib;
    ib.size = mesh.indices.size() * sizeof(uint32_t);
    ib.usage = rhi::BufferUsage::Index;
    ib.name = debugName;
    const Handle<rhi::BufferTag> vertexBuffer = device->createBuffer(vb, rhi::asBytes(mesh.vertices));
    const Handle<rhi::BufferTag> indexBuffer = device->createBuffer(ib, rhi::asBytes(mesh.indices));

    uint32_t index;
    if (!freeMeshSlots.empty()) {
        index = freeMeshSlots.back();
        freeMeshSlots.pop_back();
    } else {
        index = uint32_t(meshes.size());
        meshes.push_back(MeshSlot{});
    }
    MeshSlot& slot = meshes[index];
    // Bumping the generation on each reuse makes handles from the slot's earlier life fail
    // meshSlot.
    slot.generation = nextGeneration(slot.generation);
    slot.vertexBuffer = vertexBuffer;
    slot.indexBuffer = indexBuffer;
    slot.indexCount = uint32_t(mesh.indices.size());
    slot.alive = 1;
    ++liveMeshes;
    return MeshHandle::make(index, slot.generation);
}

// Stale and null handles are rejected by meshSlot before anything is touched, so destroying a mesh
// twice frees its buffers once. The slot keeps its generation, and its handle fails on `alive`
// until reuse bumps the generation.
void Renderer::destroyMesh(MeshHandle mesh) {
    if (!meshSlot(mesh)) return;
    MeshSlot& slot = meshes[mesh.index()];
    device->destroyBuffer(slot.vertexBuffer);
    device->destroyBuffer(slot.indexBuffer);
    slot.vertexBuffer = {};
    slot.indexBuffer = {};
    slot.indexCount = 0;
    slot.alive = 0;
    freeMeshSlots.push_back(mesh.index());
    --liveMeshes;
}

// Returns 0 without binding anything for a stale handle. Draw loops skip on 0, so a live mesh
// always returns a non-zero count, since createMesh refuses empty index lists.
uint32_t Renderer::bindMesh(rhi::CommandList& cmd, MeshHandle mesh) {
    const MeshSlot* slot = meshSlot(mesh);
    if (!slot) return 0;
    cmd.bindVertexBuffer(slot->vertexBuffer, 0);
    cmd.bindIndexBuffer(slot->indexBuffer, true, 0);
    return slot->indexCount;
}

Handle<rhi::BufferTag> Renderer::createStorageBuffer(std::span<const InstanceData> records, const char* name) {
    rhi::BufferDesc d;
    // At least one record is allocated, so an empty span still makes a valid buffer; only the
    // given records are copied in.
    d.size = std::max<uint64_t>(1, records.size()) * sizeof(InstanceData);
    d.usage = rhi::BufferUsage::Storage;
    d.name = name;
    return device->createBuffer(d, rhi::asBytes(records));
}

void Renderer::destroyBuffer(Handle<rhi::BufferTag> buffer) { device->destroyBuffer(buffer); }

// [SECTION] Draw queues and features

void Renderer::applyHighlight(Material& material) const {
    const glm::vec3 t = highlightTint;
    if (t.x == 0.0f && t.y == 0.0f && t.z == 0.0f) return;
    const glm::vec3 rgb = 0.55f * glm::vec3(material.colour) + 0.45f * t;
    material.colour = glm::vec4(rgb, material.colour.a);
    material.emissive += 1.5f * t;
}

// The highlight is applied to the queued copy, so the caller's material is never changed.
void Renderer::drawMesh(MeshHandle mesh, const glm::mat4& model, const Material& material) {
    singleDraws.push_back(SingleDraw{mesh, model, material});
    applyHighlight(singleDraws.back().material);
}

// Records are appended to the shared `instances` array, and firstInstance records where this
// draw's block begins in it. The passes treat skinBufferIndex -1 as a non-skinned draw.
void Renderer::drawInstanced(MeshHandle mesh, std::span<const InstanceData> records, const Material& material,
                             bool castsShadow) {
    if (records.empty()) return;
    InstancedDraw d;
    d.mesh = mesh;
    d.material = material;
    d.firstInstance = uint32_t(instances.size());
    d.instanceCount = uint32_t(records.size());
    d.castsShadow = castsShadow ? 1 : 0;
    d.shadowCascades = 3;
    d.drawInScene = 1;
    applyHighlight(d.material);
    instancedDraws.push_back(d);
    instances.insert(instances.end(), records.begin(), records.end());
}

// The material is fixed and not highlighted. drawInScene 0 keeps the draw out of the scene pass,
// so it only fills the three shadow cascades.
void Renderer::drawShadowCasters(MeshHandle mesh, std::span<const InstanceData> records) {
    if (records.empty()) return;
    InstancedDraw d;
    d.mesh = mesh;
    d.material = Material{};
    d.material.colour = glm::vec4(1.0f);
    d.material.metallic = 0.0f;
    d.material.roughness = 0.7f;
    d.firstInstance = uint32_t(instances.size());
    d.instanceCount = uint32_t(records.size());
    d.castsShadow = 1;
    d.shadowCascades = 3;
    d.drawInScene = 0;
    instancedDraws.push_back(d);
    instances.insert(instances.end(), records.begin(), records.end());
}

// Each character uses two consecutive records, so an odd trailing record is dropped. Example: five
// records keep four and draw two instances. Cascades with an index below `shadowCascades` receive
// shadows, so 1 means cascade 0 only.
void Renderer::drawSkinnedInstanced(const SkinnedMeshHandles& mesh, std::span<const InstanceData> records,
                                    const Material& material, bool castsShadow, uint32_t shadowCascades) {
    if (records.size() < 2) return;
    const size_t even = records.size() & ~size_t(1);
    InstancedDraw d;
    d.mesh = mesh.mesh;
    d.material = material;
    d.firstInstance = uint32_t(instances.size());
    d.instanceCount = uint32_t(even / 2);
    d.castsShadow = castsShadow ? 1 : 0;
    d.shadowCascades = shadowCascades;
    d.drawInScene = 1;
    // A bindless index stored here is what marks the draw as skinned, because the passes compare
    // it against -1.
    d.skinBufferIndex = int32_t(device->bufferBindlessIndex(mesh.skinBuffer));
    d.animationBufferIndex = device->bufferBindlessIndex(mesh.animationBuffer);
    instancedDraws.push_back(d);
    instances.insert(instances.end(), records.begin(), records.begin() + std::ptrdiff_t(even));
}

void Renderer::addFeature(RenderFeature* feature) {
    // Duplicates are ignored, so a feature draws once per hook in the order it was first added.
    if (std::find(features.begin(), features.end(), feature) == features.end()) features.push_back(feature);
}

void Renderer::removeFeature(RenderFeature* feature) {
    // Erase-remove drops every occurrence; a feature that was never added is a no-op.
    features.erase(std::remove(features.begin(), features.end(), feature), features.end());
}

} // namespace zlvr::render
