#pragma once
// The Vulkan command list: records one frame's passes with dynamic rendering
// into the frame's command buffer. Owned by the device, reset by every
// Device::beginFrame. Texture layouts are tracked in the device's records, so
// attachments move between passes without help from the renderer.

#include "engine/rhi/CommandList.h"

#include <vulkan/vulkan.h>

#include <array>
#include <cstdint>

namespace zlvr::rhi::vulkan {

class VulkanDevice;

class VulkanCommandList final : public CommandList {
public:
    explicit VulkanCommandList(VulkanDevice& device) : device(&device) {}

    void reset(VkCommandBuffer cmd);

    void beginRendering(const RenderingDesc& desc) override;
    void endRendering() override;
    void setViewport(const Viewport& viewport) override;
    void setScissor(const ScissorRect& rect) override;
    void bindPipeline(Handle<PipelineTag> pipeline) override;
    void bindVertexBuffer(Handle<BufferTag> buffer, uint64_t offset) override;
    void bindIndexBuffer(Handle<BufferTag> buffer, bool index32, uint64_t offset) override;
    void pushConstants(std::span<const uint8_t> bytes) override;
    void draw(uint32_t vertexCount, uint32_t instanceCount, uint32_t firstVertex, uint32_t firstInstance) override;
    void drawIndexed(uint32_t indexCount, uint32_t instanceCount, uint32_t firstIndex, int32_t vertexOffset,
                     uint32_t firstInstance) override;
    void beginDebugLabel(const char* name) override;
    void endDebugLabel() override;

    VulkanDevice* device = nullptr;
    VkCommandBuffer commandBuffer = VK_NULL_HANDLE;
    VkPipelineLayout boundLayout = VK_NULL_HANDLE;
    uint32_t drawCount = 0;
    uint8_t passOpen = 0;
    uint8_t labelOpen = 0;
    // A pass whose attachments were all stale: nothing was opened, and the
    // draws up to its endRendering are dropped (they have nowhere to go).
    uint8_t passSkipped = 0;
    std::array<Handle<TextureTag>, 9> passAttachments{};
    uint32_t passAttachmentCount = 0;
};

} // namespace zlvr::rhi::vulkan
