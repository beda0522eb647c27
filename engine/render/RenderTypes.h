#pragma once
// The records the drawing code hands the renderer: materials, per-instance
// data, queued draws, and the render-feature hook interface.
//
// Everything here is plain data copied into the renderer's per-frame lists;
// callers may change or drop their own copies right after queuing.

#include "engine/render/CameraView.h"
#include "engine/rhi/RhiTypes.h"

#include <cstdint>

#include <glm/glm.hpp>

namespace zlvr::rhi {
class CommandList;
class Device;
} // namespace zlvr::rhi

namespace zlvr::render {

struct MeshTag {};
using MeshHandle = Handle<MeshTag>;

struct FrameConstants;

struct Material {
    glm::vec4 colour{1.0f, 1.0f, 1.0f, 1.0f}; // linear RGBA
    float metallic = 0.0f;
    float roughness = 0.7f;
    Handle<rhi::TextureTag> colourTexture;  // null: white
    Handle<rhi::TextureTag> surfaceTexture; // null: flat, material roughness
    // Passed bit for bit to instanced draws (vegetation: its sway weight as a float).
    uint32_t shaderParam = 0;
    glm::vec3 emissive{0.0f, 0.0f, 0.0f}; // added regardless of lighting
};

// One record of the GPU instance buffer "Instancias" (80 bytes). By
// convention params.xyz is a colour that multiplies the material colour. A
// skinned character takes two consecutive records.
struct InstanceData {
    glm::mat4 model{1.0f};
    glm::vec4 params{1.0f, 1.0f, 1.0f, 1.0f};
};
static_assert(sizeof(InstanceData) == 80, "instance records are read by the shaders");

struct MeshSlot {
    Handle<rhi::BufferTag> vertexBuffer;
    Handle<rhi::BufferTag> indexBuffer;
    uint32_t indexCount = 0;
    uint8_t alive = 0;
    uint32_t generation = 0;
};

struct SingleDraw {
    MeshHandle mesh;
    glm::mat4 model{1.0f};
    Material material;
};

struct InstancedDraw {
    MeshHandle mesh;
    Material material;
    uint32_t firstInstance = 0;
    uint32_t instanceCount = 0;
    uint8_t castsShadow = 0;
    uint32_t shadowCascades = 3; // drawn into cascade c only when c < shadowCascades
    uint8_t drawInScene = 1;     // 0 for shadow-only draws
    int32_t skinBufferIndex = -1; // storage slot of the skin data; -1 when not skinned
    uint32_t animationBufferIndex = 0;
};

// What a skinned character hands in: its mesh, its per-vertex skin records
// and its baked bone-matrix palette (both made with Renderer::createStorageBuffer).
struct SkinnedMeshHandles {
    MeshHandle mesh;
    Handle<rhi::BufferTag> skinBuffer;
    Handle<rhi::BufferTag> animationBuffer;
};

// A host-visible buffer rewritten every frame, one per frame in flight.
struct PerFrameBuffer {
    Handle<rhi::BufferTag> buffer;
    uint64_t capacity = 0; // elements it holds
};

// What render features receive in their hooks.
struct FrameContext {
    const CameraView* camera = nullptr;
    const FrameConstants* constants = nullptr; // the block uploaded for this frame
    rhi::Device* device = nullptr;
};

// A subsystem with passes of its own (terrain, water). Registered with
// Renderer::addFeature, called at fixed points of every drawn frame, in
// registration order. A hook may bind any pipeline; the renderer rebinds its
// own afterwards. Frames the device refuses call no hook.
class RenderFeature {
public:
    virtual ~RenderFeature() = default;
    // Inside each cascade's shadow pass, after the renderer's own casters;
    // only while shadows are active.
    virtual void drawShadow(rhi::CommandList& cmd, const FrameContext& ctx, uint32_t cascade,
                            const glm::mat4* cascadeViewProj) {}
    // Inside the scene pass, after the renderer's own draws, before the sky.
    virtual void drawOpaque(rhi::CommandList& cmd, const FrameContext& ctx) {}
    // Inside the scene pass, after the sky (translucent work).
    virtual void drawAfterSky(rhi::CommandList& cmd, const FrameContext& ctx) {}
};

} // namespace zlvr::render
