/*
 * Declares the Vulkan implementation of the engine's Device interface and all the state it keeps
 * between calls. Resources live in typed ResourcePools and are reached through handles. Sampled
 * textures and storage buffers also take a slot in the single bindless descriptor set. Per-frame
 * recording uses one FrameResources entry per frame in flight, picked from frameCounter. Uploads
 * run synchronously through UploadContext. Destroy calls only queue work in `deferred`, which
 * runDeferredDestroys drains once frameCounter has moved two frames past the request.
 */
#pragma once
// The Vulkan 1.3 rendering device: dynamic rendering, one bindless descriptor
// set (set 0) plus a per-frame constant block (set 1), two frames in flight,
// a swapchain on the game window, frame capture for screenshots and memory
// from VulkanMemoryAllocator.
//
// Start-up failures throw std::runtime_error with a Spanish message; Vulkan
// failures "Vulkan: {} falló ({}, {})". With DeviceDesc::validation the
// Khronos validation layer (when installed) reports through the log, its
// errors are counted process-wide, GPU objects get names and passes labels.
// Main thread only, except the validation hook (log + atomic counter).

#include "engine/rhi/Device.h"
#include "engine/rhi/vulkan/VulkanCommandList.h"
#include "engine/rhi/vulkan/VulkanResources.h"

#include <vk_mem_alloc.h>
#include <vulkan/vulkan.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zlvr::rhi::vulkan {

// Counted by every device's validation hook, never reset.
extern std::atomic<uint32_t> validationErrorCount;

// State owned by one frame in flight: the command pool and buffer, the fence that marks when the
// GPU is done with them, the acquire semaphore, the frame-constant uniform buffer, and its set-1
// descriptor set.
struct FrameResources {
    VkCommandPool commandPool = VK_NULL_HANDLE;
    VkCommandBuffer commandBuffer = VK_NULL_HANDLE;
    VkFence fence = VK_NULL_HANDLE;
    VkSemaphore imageAcquired = VK_NULL_HANDLE;
    BufferRecord uniform;
    VkDescriptorSet descriptorSet = VK_NULL_HANDLE;
};

// Used only by immediateSubmit, which resets the pool, records, submits and waits on the fence
// before returning, so only one upload is ever in flight.
struct UploadContext {
    VkCommandPool commandPool = VK_NULL_HANDLE;
    VkCommandBuffer commandBuffer = VK_NULL_HANDLE;
    VkFence fence = VK_NULL_HANDLE;
};

class VulkanDevice final : public Device {
public:
    VulkanDevice(const DeviceDesc& desc, Window& window);
    ~VulkanDevice() override;
    VulkanDevice(const VulkanDevice&) = delete;
    VulkanDevice& operator=(const VulkanDevice&) = delete;

    // [Resources] VulkanDeviceResources.cpp
    Handle<BufferTag> createBuffer(const BufferDesc& desc, std::span<const uint8_t> initialData) override;
    void writeBuffer(Handle<BufferTag> buffer, std::span<const uint8_t> bytes, uint64_t offset) override;
    void destroyBuffer(Handle<BufferTag> buffer) override;
    uint32_t bufferBindlessIndex(Handle<BufferTag> buffer) override;
    Handle<TextureTag> createTexture(const TextureDesc& desc) override;
    void destroyTexture(Handle<TextureTag> texture) override;
    const TextureDesc* textureDesc(Handle<TextureTag> texture) override;
    void uploadTexture(Handle<TextureTag> texture, std::span<const uint8_t> bytes) override;
    void uploadTextureRegion(Handle<TextureTag> texture, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                             std::span<const uint8_t> bytes) override;
    uint32_t textureBindlessIndex(Handle<TextureTag> texture) override;
    Handle<ShaderTag> createShader(const ShaderDesc& desc) override;
    void destroyShader(Handle<ShaderTag> shader) override;
    Handle<PipelineTag> createGraphicsPipeline(const GraphicsPipelineDesc& desc) override;
    void destroyPipeline(Handle<PipelineTag> pipeline) override;

    // [Frames] VulkanDevice.cpp
    CommandList* beginFrame() override;
    void endFrame() override;
    void setFrameConstants(std::span<const uint8_t> bytes) override;
    uint32_t framesInFlight() override { return kFramesInFlight; }
    // Low bit of frameCounter, so the value alternates 0, 1, 0; for example, a counter of 5 gives
    // 1.
    uint32_t frameIndex() override { return uint32_t(frameCounter & 1); }
    void requestSwapchainRebuild() override { rebuildRequested = true; }
    void setCaptureCallback(CaptureCallback callback) override;
    Handle<TextureTag> swapchainTexture() override;
    Format swapchainFormat() override;
    uint32_t swapchainWidth() override { return swapchainExtent.width; }
    uint32_t swapchainHeight() override { return swapchainExtent.height; }
    void waitIdle() override;
    DeviceStats stats() override;
    std::string gpuName() override { return physicalDeviceName; }

    // Used by the command list.
    void bindDescriptorSets(VkCommandBuffer cmd, VkPipelineLayout layout);
    void cmdBeginLabel(VkCommandBuffer cmd, const char* name);
    void cmdEndLabel(VkCommandBuffer cmd);
    static VKAPI_ATTR VkBool32 VKAPI_CALL debugCallback(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                       VkDebugUtilsMessageTypeFlagsEXT types,
                                                       const VkDebugUtilsMessengerCallbackDataEXT* data, void* user);

    // Copy of the creation descriptor, so the caller's struct need not outlive the device.
    DeviceDesc desc;
    Window& window;

    VkInstance instance = VK_NULL_HANDLE;
    VkDebugUtilsMessengerEXT debugMessenger = VK_NULL_HANDLE;
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
    std::string physicalDeviceName;
    VkPhysicalDeviceProperties physicalDeviceProperties{};
    VkDevice device = VK_NULL_HANDLE;
    VkQueue graphicsQueue = VK_NULL_HANDLE;
    uint32_t graphicsQueueFamily = 0;

    VmaAllocator allocator = nullptr;

    VkSwapchainKHR swapchain = VK_NULL_HANDLE;
    VkFormat swapchainImageFormat = VK_FORMAT_UNDEFINED;
    VkExtent2D swapchainExtent{0, 0};
    VkPresentModeKHR presentMode = VK_PRESENT_MODE_FIFO_KHR;
    uint32_t imageIndex = UINT32_MAX;
    // Handles in the same texture pool as user textures; destroyTexture ignores records whose
    // owned flag is 0.
    std::vector<Handle<TextureTag>> swapchainTextures;
    std::vector<VkSemaphore> presentSemaphores;
    bool rebuildRequested = false;

    std::array<FrameResources, kFramesInFlight> frames{};
    // Also the clock for deferred destruction: deferDestroy stamps each entry with frameCounter +
    // 2.
    uint64_t frameCounter = 0;
    bool frameOpen = false;

    std::unique_ptr<VulkanCommandList> commandList;
    UploadContext upload;

    VkDescriptorSetLayout bindlessLayout = VK_NULL_HANDLE;
    VkDescriptorSetLayout frameLayout = VK_NULL_HANDLE;
    VkDescriptorPool descriptorPool = VK_NULL_HANDLE;
    VkDescriptorSet bindlessSet = VK_NULL_HANDLE;
    std::array<VkSampler, 4> samplers{}; // three for binding 1, the shadow sampler for binding 2

    // Slots freed by destroyTextureNow are reused before nextTextureSlot grows; the counter is the
    // high-water mark, capped by kMaxBindlessTextures.
    std::vector<uint32_t> freeTextureSlots;
    uint32_t nextTextureSlot = 0;
    // Its view is written into every freed texture slot, so a released slot never refers to a
    // destroyed view.
    Handle<TextureTag> defaultTexture;
    std::vector<uint32_t> freeBufferSlots;
    uint32_t nextBufferSlot = 0;
    // Plays the same role for freed storage-buffer slots in binding 3.
    Handle<BufferTag> defaultStorageBuffer;

    ResourcePool<BufferTag, BufferRecord> buffers;
    ResourcePool<TextureTag, TextureRecord> textures;
    ResourcePool<ShaderTag, ShaderRecord> shaders;
    ResourcePool<PipelineTag, PipelineRecord> pipelines;
    // Pending destructions, each with the frame number at which runDeferredDestroys may run it.
    std::vector<DeferredDestroy> deferred;

    // Stays null unless the debug-utils entry points were loaded; nameObject then does nothing.
    PFN_vkSetDebugUtilsObjectNameEXT setObjectName = nullptr;
    PFN_vkCmdBeginDebugUtilsLabelEXT beginLabel = nullptr;
    PFN_vkCmdEndDebugUtilsLabelEXT endLabel = nullptr;

    CaptureCallback captureCallback;
    uint32_t lastDrawCalls = 0;
    double lastCpuWaitMs = 0.0;

    // Internal steps (public for the command list and the tests).
    void initVulkan();
    void createDescriptorSets();
    void createFrameResources();
    void createSamplers();
    void createSwapchain(uint32_t width, uint32_t height);
    void destroySwapchainTextures();

    // Host-visible buffers come back persistently mapped; device-local ones have mapped ==
    // nullptr, which callers use to choose the staging path.
    BufferRecord allocateBuffer(uint64_t size, VkBufferUsageFlags usage, bool hostVisible);
    void uploadToBuffer(VkBuffer destination, std::span<const uint8_t> bytes, uint64_t offset);
    // Blocks until the GPU has executed the recorded commands.
    void immediateSubmit(const std::function<void(VkCommandBuffer)>& record);
    void recordTextureUpload(VkCommandBuffer cmd, TextureRecord& texture, VkBuffer staging);
    uint32_t takeTextureSlot();
    uint32_t takeBufferSlot();
    void writeBindlessTexture(uint32_t slot, VkImageView view);
    void writeBindlessBuffer(uint32_t slot, VkBuffer buffer);
    void nameObject(VkObjectType type, uint64_t object, const char* name);
    void deferDestroy(std::function<void()> destroy);
    void runDeferredDestroys(bool all);
    // A slot of -1 means the buffer has no bindless slot; isDefault stops the default buffer from
    // being written back into its own slot.
    void destroyBufferNow(VkBuffer buffer, VmaAllocation allocation, int32_t slot, bool isDefault);
    void destroyTextureNow(VkImage image, VkImageView view, VmaAllocation allocation, int32_t slot, bool isDefault);
};

} // namespace zlvr::rhi::vulkan
