#pragma once
// The Vulkan device's pool records: what each handle of the rendering
// interface stands for. A record is written once at creation; only a
// texture's tracked `layout` changes later (uploads, passes, presentation).

#include "engine/rhi/HandlePool.h"
#include "engine/rhi/RhiTypes.h"

#include <vk_mem_alloc.h>
#include <vulkan/vulkan.h>

#include <cstdint>
#include <functional>
#include <string>

namespace zlvr::rhi::vulkan {

template <typename Tag, typename Record>
using ResourcePool = HandlePool<Tag, Record>;

struct BufferRecord {
    VkBuffer buffer = VK_NULL_HANDLE;
    VmaAllocation allocation = nullptr;
    void* mapped = nullptr; // null for device-local buffers
    uint64_t size = 0;
    int32_t bindlessSlot = -1;
};

struct TextureRecord {
    VkImage image = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
    VmaAllocation allocation = nullptr; // null for swapchain images
    TextureDesc desc;                   // mipLevels >= 1, name null
    uint32_t layout = VK_IMAGE_LAYOUT_UNDEFINED; // the layout the image is known to be in
    uint32_t owned = 0;                 // 0: swapchain image, never destroyed by the device
    int32_t bindlessSlot = -1;
};

struct ShaderRecord {
    VkShaderModule module = VK_NULL_HANDLE;
    ShaderStage stage = ShaderStage::Vertex;
    std::string entryPoint = "main";
};

struct PipelineRecord {
    VkPipeline pipeline = VK_NULL_HANDLE;
    VkPipelineLayout pipelineLayout = VK_NULL_HANDLE;
    uint32_t pushConstantSize = 0;
};

struct DeferredDestroy {
    uint64_t dueFrame = 0;
    std::function<void()> destroy;
};

// Moves the texture to `newLayout` with one barrier (nothing when it is there
// already), covering all mip levels, and records the new layout.
void transitionImage(VkCommandBuffer cmd, TextureRecord& texture, VkImageLayout newLayout);

} // namespace zlvr::rhi::vulkan
