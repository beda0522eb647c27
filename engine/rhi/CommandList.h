#pragma once
// Recorder of the current frame's GPU commands.
//
// The device owns the one command list; the pointer Device::beginFrame returns
// is valid until Device::endFrame. Between them: passes made of
// beginRendering, binds, pushes and draws, endRendering. Passes do not nest.
// Stale handles are skipped: binds do nothing, attachments are left out.
// Main thread only; recording never fails.

#include "engine/rhi/RhiTypes.h"

#include <cstdint>
#include <span>

namespace zlvr::rhi {

class CommandList {
public:
    virtual ~CommandList() = default;

    // Opens a pass on the live attachments. Clear/DontCare discard the old
    // contents. The render area is the size of the last live colour attachment,
    // else of the depth attachment; a full-area viewport (depth 0..1, flipped
    // like setViewport) and scissor are set. `label` opens a debug region.
    virtual void beginRendering(const RenderingDesc& desc) = 0;
    // Closes the pass; every attachment created with Sampled becomes readable by shaders.
    virtual void endRendering() = 0;
    // Top-left pixel coordinates; the device flips it so that clip-space Y grows upwards.
    virtual void setViewport(const Viewport& viewport) = 0;
    virtual void setScissor(const ScissorRect& rect) = 0;
    // Binds the pipeline with descriptor set 0 (bindless) and set 1 (this frame's constants).
    virtual void bindPipeline(Handle<PipelineTag> pipeline) = 0;
    virtual void bindVertexBuffer(Handle<BufferTag> buffer, uint64_t offset) = 0;
    virtual void bindIndexBuffer(Handle<BufferTag> buffer, bool index32, uint64_t offset) = 0;
    // Writes at push-constant offset 0 of the bound pipeline (at most its
    // pushConstantSize bytes); nothing without a bound pipeline or for an empty span.
    virtual void pushConstants(std::span<const uint8_t> bytes) = 0;
    virtual void draw(uint32_t vertexCount, uint32_t instanceCount, uint32_t firstVertex, uint32_t firstInstance) = 0;
    virtual void drawIndexed(uint32_t indexCount, uint32_t instanceCount, uint32_t firstIndex, int32_t vertexOffset,
                             uint32_t firstInstance) = 0;
    // Named region for debugging tools; recorded only with validation on.
    virtual void beginDebugLabel(const char* name) = 0;
    virtual void endDebugLabel() = 0;
};

} // namespace zlvr::rhi
