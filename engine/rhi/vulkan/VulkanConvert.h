#pragma once
// Translation of the rendering interface's values into Vulkan values, the
// image-layout barrier table, and the one way a failing Vulkan call is turned
// into an exception. Pure functions, usable without a device.

#include "engine/rhi/RhiTypes.h"

#include <vulkan/vulkan.h>

#include <cstdint>

namespace zlvr::rhi::vulkan {

// Throws std::runtime_error "Vulkan: {what} falló ({name}, {value})" for every
// result other than VK_SUCCESS, positive status codes included.
void check(VkResult result, const char* what);
// The Vulkan name of the common results, else "VkResult desconocido".
const char* vkResultName(VkResult result);

VkFormat toVkFormat(Format format);
Format fromVkFormat(VkFormat format);
VkFormat toVkVertexFormat(VertexFormat format);
VkCompareOp toVkCompareOp(CompareOp op);
VkCullModeFlags toVkCullMode(CullMode mode);
VkPrimitiveTopology toVkTopology(Topology topology);
VkShaderStageFlagBits toVkShaderStage(ShaderStage stage);
VkBufferUsageFlags toVkBufferUsage(uint32_t usage);
// Sampled also grants transfer destination (uploads).
VkImageUsageFlags toVkImageUsage(uint32_t usage);
VkAttachmentLoadOp toVkLoadOp(LoadOp op);
VkAttachmentStoreOp toVkStoreOp(StoreOp op);
// Colour and alpha factors of a blend mode for one attachment, all channels written.
VkPipelineColorBlendAttachmentState toVkBlend(BlendMode mode);

// The interface's top-left viewport turned upside down, so that clip-space
// Y = +1 lands on the top edge: y + height as origin, negative height.
VkViewport toVkViewport(const Viewport& viewport);

struct AccessAndStage {
    VkAccessFlags access = 0;
    VkPipelineStageFlags stage = 0;
};
// What a barrier waits for (leaving the layout) or blocks (entering it).
// Shader-read-only covers the vertex stage as well as the pixel stage, since
// vertex shaders sample textures too (terrain heights).
AccessAndStage layoutAccessAndStage(VkImageLayout layout);

// One image barrier on the colour aspect of layer 0.
void mipBarrier(VkCommandBuffer cmd, VkImage image, uint32_t firstMip, uint32_t mipCount, VkImageLayout oldLayout,
                VkImageLayout newLayout, VkAccessFlags srcAccess, VkAccessFlags dstAccess, VkPipelineStageFlags srcStage,
                VkPipelineStageFlags dstStage);

} // namespace zlvr::rhi::vulkan
