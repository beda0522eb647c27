#pragma once
// The program's one renderer: HDR forward rendering with three cascaded
// shadow maps, screen-space ambient occlusion, an atmosphere (fog and sky
// composite) pass, a five-level bloom chain and a tone-mapping pass that also
// hosts the UI.
//
// Use:
//   - at start-up: createMesh for geometry (kept until destroyMesh);
//   - every frame: the drawing code queues drawMesh / drawInstanced /
//     drawShadowCasters / drawSkinnedInstanced and appends to `lights`; the
//     application then calls renderFrame once, which records every pass and
//     empties the queues, drawn or not;
//   - terrain and water plug in as RenderFeatures (addFeature/removeFeature).
// Nothing is culled here: callers queue only what may be seen. Queued draws
// with a stale mesh handle are skipped. All calls on the main thread.
//
// Construction loads the 23 shader programs from <basePath>/shaders and
// throws std::runtime_error when one is missing or invalid, after giving back
// every GPU object it had made. Destruction waits
// for the GPU and frees every GPU object the renderer made (features are
// neither owned nor touched).

#include "engine/render/CameraView.h"
#include "engine/render/FrameConstants.h"
#include "engine/render/LightGrid.h"
#include "engine/render/MeshData.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderTypes.h"
#include "engine/rhi/Device.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace zlvr::render {

class Renderer {
public:
    explicit Renderer(rhi::Device& device);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // [Meshes] ---------------------------------------------------------------
    // Uploads the mesh into device-local vertex and index buffers named
    // `debugName`. A mesh without vertices or without indices gives the null
    // handle (and creates nothing).
    MeshHandle createMesh(const MeshData& mesh, const char* debugName);
    // Frees the mesh's buffers (two frames later on the GPU); stale and null
    // handles are ignored. Queued draws of it in this frame are skipped.
    void destroyMesh(MeshHandle mesh);
    // Binds the mesh's buffers (32-bit indices) and returns its index count;
    // 0 and nothing bound for a stale handle. For features drawing pool meshes.
    uint32_t bindMesh(rhi::CommandList& cmd, MeshHandle mesh);
    // A device-local storage buffer of max(1, n) 80-byte records (skin data,
    // baked animation palettes); read by shaders through its bindless slot.
    Handle<rhi::BufferTag> createStorageBuffer(std::span<const InstanceData> records, const char* name);
    void destroyBuffer(Handle<rhi::BufferTag> buffer);
    uint64_t liveMeshCount() const { return liveMeshes; }
    // The device the renderer draws with, for render features that make GPU
    // objects of their own.
    rhi::Device* renderDevice() const { return device; }

    // [Queues for this frame] ------------------------------------------------
    // Material and records are copied at once. `highlightTint` (when not
    // zero) tints what drawMesh and drawInstanced queue.
    void drawMesh(MeshHandle mesh, const glm::mat4& model, const Material& material);
    // Empty spans queue nothing. Casters go into all three cascades.
    void drawInstanced(MeshHandle mesh, std::span<const InstanceData> instances, const Material& material,
                       bool castsShadow);
    // Shadow only, never drawn in the scene; fixed white material.
    void drawShadowCasters(MeshHandle mesh, std::span<const InstanceData> instances);
    // Two records per character (an odd last record is dropped); fewer than
    // two queue nothing. Casts into cascades below `shadowCascades`.
    void drawSkinnedInstanced(const SkinnedMeshHandles& mesh, std::span<const InstanceData> instances,
                              const Material& material, bool castsShadow, uint32_t shadowCascades);
    void addFeature(RenderFeature* feature);    // once per feature, in call order
    void removeFeature(RenderFeature* feature); // every occurrence
    // The device drawn with, for features and drawing code that make GPU
    // objects of their own (pipelines, textures).
    rhi::Device& rhiDevice() const { return *device; }

    // [Frame] ----------------------------------------------------------------
    // Uploads instances, lights and constants and records every pass; `ui`
    // (may be empty) records into the final pass after tone mapping. False
    // when the device had no frame to give (minimised, swapchain rebuilding):
    // nothing is recorded. The queues and `lights` are empty afterwards either way.
    bool renderFrame(const CameraView& camera, double time, const std::function<void(rhi::CommandList&)>& ui);

    // [Settings] -------------------------------------------------------------
    // Applies a preset (shadow-map size and distance, ambient occlusion,
    // bloom, FXAA, detail distance) and leaves every other setting alone.
    // Recreates the shadow maps (after waiting for the GPU) only when their
    // size changes.
    void setQuality(Quality quality);

    // Public state read and written by the application each frame.
    RenderSettings settings;
    RenderStats stats;
    std::vector<PointLight> lights; // this frame's point lights; emptied by renderFrame
    glm::vec3 highlightTint{0.0f, 0.0f, 0.0f};
    Quality quality = Quality::High;
    float detailDistance = 900.0f; // metres, from the preset

    // [Inspection] Results of the last drawn frame and the renderer's GPU
    // objects; read-only outside the renderer (tests, statistics, features).
    FrameConstants frameConstants;
    ShadowCascades cascades;
    LightGrid lightGrid;
    uint32_t lightBufferIndex = 0;
    uint32_t instanceBufferIndex = 0;
    std::vector<MeshSlot> meshes;
    std::vector<uint32_t> freeMeshSlots;
    std::vector<SingleDraw> singleDraws;
    std::vector<InstancedDraw> instancedDraws;
    std::vector<InstanceData> instances;
    std::vector<PerFrameBuffer> instanceBuffers;
    std::vector<PerFrameBuffer> lightBuffers;
    std::vector<RenderFeature*> features;

    Handle<rhi::TextureTag> sceneHdr, sceneDepth;
    std::array<Handle<rhi::TextureTag>, 3> shadowMaps{};
    std::array<Handle<rhi::TextureTag>, 5> bloomChain{};
    Handle<rhi::TextureTag> aoTarget, aoBlurTarget, atmosphereTarget;
    Handle<rhi::TextureTag> postResult; // alias of sceneHdr or atmosphereTarget

    struct Pipelines {
        Handle<rhi::PipelineTag> mesh, meshShadow, meshInstanced, shadowInstanced, skinnedInstanced, shadowSkinned,
            sky, bloomDown, bloomUp, ssao, ssaoBlur, composite, tonemap;
    };
    Pipelines pipelines;
    std::vector<Handle<rhi::ShaderTag>> shaders;

    // Steps of renderFrame, public so that tests can drive them one by one.
    void uploadLights(const CameraView& camera);
    void updateFrameConstants(const CameraView& camera, double time);

private:
    // Destroys every GPU object the renderer holds (pipelines, shaders and
    // targets also get null handles); for the destructor and for a
    // constructor that fails part-way.
    void releaseGpuObjects();
    const MeshSlot* meshSlot(MeshHandle mesh) const;
    void applyHighlight(Material& material) const;
    void createShadowMaps();
    void createPipelines();
    Handle<rhi::PipelineTag> createPostPipeline(const char* vertexFile, const char* pixelFile, const char* name,
                                                uint32_t pushSize, rhi::BlendMode blend, rhi::Format format);
    void ensureRenderTargets();
    void uploadInstances();
    void shadowPass(rhi::CommandList& cmd, const FrameContext& ctx);
    void scenePass(rhi::CommandList& cmd, const FrameContext& ctx);
    void postPasses(rhi::CommandList& cmd);
    void bloomPasses(rhi::CommandList& cmd, Handle<rhi::TextureTag> source);
    void fullScreenPass(rhi::CommandList& cmd, Handle<rhi::TextureTag> target, rhi::LoadOp load, const char* label,
                        Handle<rhi::PipelineTag> pipeline, std::span<const uint8_t> push);
    void clearQueues();

    rhi::Device* device = nullptr;
    uint64_t liveMeshes = 0;
};

} // namespace zlvr::render
