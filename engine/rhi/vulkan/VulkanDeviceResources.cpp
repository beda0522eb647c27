// Vulkan device: resource pools, bindless slots, buffers, textures and their
// synchronous uploads with mip generation, shader modules, graphics
// pipelines, and destruction deferred by two frames.
//
// [SECTION] Bindless slots and debug names
// [SECTION] Buffers
// [SECTION] Textures and uploads
// [SECTION] Shaders and pipelines
// [SECTION] Deferred destruction

#include "engine/rhi/DeviceChecks.h"
#include "engine/rhi/vulkan/VulkanConvert.h"
#include "engine/rhi/vulkan/VulkanDevice.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace zlvr::rhi::vulkan {

// [SECTION] Bindless slots and debug names

uint32_t VulkanDevice::takeTextureSlot() {
    // Freed slots are reused last-in, first-out; for example, with the free list [3, 7], 7 is
    // returned and [3] is left.
    if (!freeTextureSlots.empty()) {
        const uint32_t slot = freeTextureSlots.back();
        freeTextureSlots.pop_back();
        return slot;
    }
    // With kMaxBindlessTextures = N, slots 0..N-1 can be handed out; once nextTextureSlot reaches
    // N this throws, and the counter stays unchanged.
    if (nextTextureSlot > kMaxBindlessTextures - 1) throw std::runtime_error("Se superó el máximo de texturas bindless");
    return nextTextureSlot++;
}

// Same policy as takeTextureSlot, for the storage-buffer array with its own free list and limit.
uint32_t VulkanDevice::takeBufferSlot() {
    if (!freeBufferSlots.empty()) {
        const uint32_t slot = freeBufferSlots.back();
        freeBufferSlots.pop_back();
        return slot;
    }
    if (nextBufferSlot > kMaxBindlessBuffers - 1) throw std::runtime_error("Se superó el máximo de buffers bindless");
    return nextBufferSlot++;
}

// Overwrites one element of binding 0, the sampled-image array. No sampler is given because
// samplers live in separate bindings. The image is declared in SHADER_READ_ONLY_OPTIMAL, the
// layout the upload paths leave it in.
void VulkanDevice::writeBindlessTexture(uint32_t slot, VkImageView view) {
    VkDescriptorImageInfo image{VK_NULL_HANDLE, view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    write.dstSet = bindlessSet;
    write.dstBinding = 0;
    write.dstArrayElement = slot;
    write.descriptorCount = 1;
    write.descriptorType = VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
    write.pImageInfo = &image;
    vkUpdateDescriptorSets(device, 1, &write, 0, nullptr);
}

// Points one element of binding 3, the storage-buffer array, at the whole buffer from offset 0.
void VulkanDevice::writeBindlessBuffer(uint32_t slot, VkBuffer buffer) {
    VkDescriptorBufferInfo info{buffer, 0, VK_WHOLE_SIZE};
    VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    write.dstSet = bindlessSet;
    write.dstBinding = 3;
    write.dstArrayElement = slot;
    write.descriptorCount = 1;
    write.descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    write.pBufferInfo = &info;
    vkUpdateDescriptorSets(device, 1, &write, 0, nullptr);
}

// No-op when debug names are not enabled or no name was given, so callers can pass desc names
// unconditionally.
void VulkanDevice::nameObject(VkObjectType type, uint64_t object, const char* name) {
    if (!setObjectName || !name) return;
    VkDebugUtilsObjectNameInfoEXT info{VK_STRUCTURE_TYPE_DEBUG_UTILS_OBJECT_NAME_INFO_EXT};
    info.objectType = type;
    info.objectHandle = object;
    info.pObjectName = name;
    setObjectName(device, &info);
}

// [SECTION] Buffers

BufferRecord VulkanDevice::allocateBuffer(uint64_t size, VkBufferUsageFlags usage, bool hostVisible) {
    VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    info.size = size;
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    VmaAllocationCreateInfo alloc{};
    // VMA picks the memory type. Host-visible buffers ask for sequential-write host access and a
    // persistent mapping, so mapped stays valid for the buffer's whole life.
    alloc.usage = VMA_MEMORY_USAGE_AUTO;
    if (hostVisible) alloc.flags = VMA_ALLOCATION_CREATE_HOST_ACCESS_SEQUENTIAL_WRITE_BIT | VMA_ALLOCATION_CREATE_MAPPED_BIT;
    BufferRecord record;
    VmaAllocationInfo allocInfo{};
    // Throws through check on failure, so nothing is returned half-created.
    check(vmaCreateBuffer(allocator, &info, &alloc, &record.buffer, &record.allocation, &allocInfo), "vmaCreateBuffer");
    record.mapped = hostVisible ? allocInfo.pMappedData : nullptr;
    record.size = size;
    return record;
}

void VulkanDevice::immediateSubmit(const std::function<void(VkCommandBuffer)>& record) {
    // The pool is reset on each submit, which also resets the single upload command buffer for
    // re-recording.
    check(vkResetCommandPool(device, upload.commandPool, 0), "reset upload pool");
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    check(vkBeginCommandBuffer(upload.commandBuffer, &begin), "begin upload");
    record(upload.commandBuffer);
    check(vkEndCommandBuffer(upload.commandBuffer), "end upload");
    // Reset just before the submit, so the wait below can only be satisfied by this submission.
    check(vkResetFences(device, 1, &upload.fence), "reset upload fence");
    VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &upload.commandBuffer;
    check(vkQueueSubmit(graphicsQueue, 1, &submit, upload.fence), "submit upload");
    // Waits with no timeout; when this returns, the GPU is done with every buffer the recording
    // referenced.
    check(vkWaitForFences(device, 1, &upload.fence, VK_TRUE, UINT64_MAX), "wait upload");
}

namespace {

// A host-visible transfer source holding `bytes`, destroyed when it leaves
// scope (also when the upload throws).
struct Staging {
    // Needed by the destructor to reach the allocator.
    VulkanDevice& device;
    BufferRecord record;
    // Copies the bytes into mapped memory and flushes the whole allocation, so the GPU sees the
    // data even when the memory is not host-coherent.
    Staging(VulkanDevice& d, std::span<const uint8_t> bytes)
        : device(d), record(d.allocateBuffer(bytes.size(), VK_BUFFER_USAGE_TRANSFER_SRC_BIT, true)) {
        std::memcpy(record.mapped, bytes.data(), bytes.size());
        vmaFlushAllocation(device.allocator, record.allocation, 0, VK_WHOLE_SIZE);
    }
    // Destroys the buffer immediately rather than deferring it; this relies on immediateSubmit
    // having already waited for the copy.
    ~Staging() { vmaDestroyBuffer(device.allocator, record.buffer, record.allocation); }
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;
};

} // namespace

// Copies the whole staging buffer into destination at offset, for example 64 bytes at offset 128
// fill bytes 128..191. The call blocks until the copy completes.
void VulkanDevice::uploadToBuffer(VkBuffer destination, std::span<const uint8_t> bytes, uint64_t offset) {
    Staging staging(*this, bytes);
    immediateSubmit([&](VkCommandBuffer cmd) {
        const VkBufferCopy copy{0, offset, bytes.size()};
        vkCmdCopyBuffer(cmd, staging.record.buffer, destination, 1, &copy);
    });
}

Handle<BufferTag> VulkanDevice::createBuffer(const BufferDesc& d, std::span<const uint8_t> initialData) {
    // The initial data is checked against the requested size before any GPU memory is allocated.
    if (!initialData.empty()) checkBufferRange("createBuffer", 0, initialData.size(), d.size);
    VkBufferUsageFlags usage = toVkBufferUsage(d.usage);
    // Only device-local buffers are copy targets; host-visible buffers are filled by memcpy
    // instead.
    if (!d.hostVisible) usage |= VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    BufferRecord record = allocateBuffer(d.size, usage, d.hostVisible != 0);
    // Any failure from here on frees the VMA buffer before rethrowing, so no pool entry or memory
    // leaks.
    try {
        nameObject(VK_OBJECT_TYPE_BUFFER, uint64_t(record.buffer), d.name);
        if (!initialData.empty()) {
            if (record.mapped) {
                std::memcpy(record.mapped, initialData.data(), initialData.size());
                // Flushes only the bytes just written, starting at 0.
                vmaFlushAllocation(allocator, record.allocation, 0, initialData.size());
            } else {
                uploadToBuffer(record.buffer, initialData, 0);
            }
        }
        // Only storage-usage buffers get a slot, and it is written at once, so bufferBindlessIndex
        // is valid right after creation.
        if (d.usage & BufferUsage::Storage) {
            record.bindlessSlot = int32_t(takeBufferSlot());
            writeBindlessBuffer(uint32_t(record.bindlessSlot), record.buffer);
        }
    } catch (...) {
        vmaDestroyBuffer(allocator, record.buffer, record.allocation);
        throw;
    }
    // The record enters the pool only after every step succeeded.
    return buffers.allocate(record);
}

void VulkanDevice::writeBuffer(Handle<BufferTag> handle, std::span<const uint8_t> bytes, uint64_t offset) {
    BufferRecord* b = buffers.get(handle);
    // An unknown handle or empty data returns silently; an out-of-range write is caught by
    // checkBufferRange.
    if (!b || bytes.empty()) return;
    checkBufferRange("writeBuffer", offset, bytes.size(), b->size);
    if (b->mapped) {
        // A mapped buffer is written in place at offset, and only that range is flushed.
        std::memcpy(static_cast<uint8_t*>(b->mapped) + offset, bytes.data(), bytes.size());
        vmaFlushAllocation(allocator, b->allocation, offset, bytes.size());
    } else {
        // Device-local buffers go through a blocking staging copy.
        uploadToBuffer(b->buffer, bytes, offset);
    }
}

uint32_t VulkanDevice::bufferBindlessIndex(Handle<BufferTag> handle) {
    const BufferRecord* b = buffers.get(handle);
    // Returns 0 both for slot 0 and for a handle with no slot or an unknown handle.
    return (b && b->bindlessSlot >= 0) ? uint32_t(b->bindlessSlot) : 0;
}

void VulkanDevice::destroyBuffer(Handle<BufferTag> handle) {
    const BufferRecord* b = buffers.get(handle);
    if (!b) return;
    // The values the deferred lambda needs are copied out before release, so the lambda holds no
    // pointer into the pool.
    const VkBuffer buffer = b->buffer;
    const VmaAllocation allocation = b->allocation;
    const int32_t slot = b->bindlessSlot;
    // Decided now, because after release the handle can no longer be compared meaningfully.
    const bool isDefault = handle == defaultStorageBuffer;
    buffers.release(handle);
    // The Vulkan buffer survives two more frames, so command buffers still in flight may keep
    // reading it.
    deferDestroy([=, this] { destroyBufferNow(buffer, allocation, slot, isDefault); });
}

void VulkanDevice::destroyBufferNow(VkBuffer buffer, VmaAllocation allocation, int32_t slot, bool isDefault) {
    if (slot >= 0) {
        if (!isDefault) {
            // Before the slot is freed, it is pointed back at the default storage buffer. If that
            // buffer is already gone, the slot keeps its old descriptor.
            if (const BufferRecord* fallback = buffers.get(defaultStorageBuffer)) {
                writeBindlessBuffer(uint32_t(slot), fallback->buffer);
            }
        }
        freeBufferSlots.push_back(uint32_t(slot));
    }
    vmaDestroyBuffer(allocator, buffer, allocation);
}

// [SECTION] Textures and uploads

Handle<TextureTag> VulkanDevice::createTexture(const TextureDesc& d) {
    // A requested mip count of 0 is treated as 1.
    const uint32_t mips = std::max(1u, d.mipLevels);
    const VkFormat format = toVkFormat(d.format);
    VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = format;
    info.extent = {d.width, d.height, 1};
    info.mipLevels = mips;
    info.arrayLayers = 1;
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    // Images with more than one mip also get TRANSFER_SRC, because recordTextureUpload builds the
    // chain by blitting each level from the one above.
    info.usage = toVkImageUsage(d.usage) | (mips > 1 ? VK_IMAGE_USAGE_TRANSFER_SRC_BIT : 0);
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    VmaAllocationCreateInfo alloc{};
    alloc.usage = VMA_MEMORY_USAGE_AUTO;
    TextureRecord record;
    check(vmaCreateImage(allocator, &info, &alloc, &record.image, &record.allocation, nullptr), "vmaCreateImage");

    VkImageViewCreateInfo viewInfo{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    viewInfo.image = record.image;
    viewInfo.viewType = VK_IMAGE_VIEW_TYPE_2D;
    viewInfo.format = format;
    viewInfo.subresourceRange = {
        VkImageAspectFlags(d.format == Format::D32Float ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT), 0,
        mips, 0, 1};
    if (VkResult r = vkCreateImageView(device, &viewInfo, nullptr, &record.view); r != VK_SUCCESS) {
        // If the view cannot be created, the image is freed before check throws with the original
        // result.
        vmaDestroyImage(allocator, record.image, record.allocation);
        check(r, "vkCreateImageView");
    }
    nameObject(VK_OBJECT_TYPE_IMAGE, uint64_t(record.image), d.name);

    record.desc = d;
    record.desc.mipLevels = mips;
    // The name pointer is cleared, so the stored desc never refers to the caller's string after
    // this call.
    record.desc.name = nullptr;
    // The image stays UNDEFINED until uploadTexture, whose first barrier reads this field as its
    // old layout.
    record.layout = VK_IMAGE_LAYOUT_UNDEFINED;
    // Marks images this device allocated; destroyTexture acts only on these.
    record.owned = 1;
    if (d.usage & TextureUsage::Sampled) {
        try {
            record.bindlessSlot = int32_t(takeTextureSlot());
        } catch (...) {
            vkDestroyImageView(device, record.view, nullptr);
            vmaDestroyImage(allocator, record.image, record.allocation);
            throw;
        }
        writeBindlessTexture(uint32_t(record.bindlessSlot), record.view);
    }
    return textures.allocate(record);
}

const TextureDesc* VulkanDevice::textureDesc(Handle<TextureTag> handle) {
    const TextureRecord* t = textures.get(handle);
    // Returns a pointer into the pool record, or null for an unknown handle.
    return t ? &t->desc : nullptr;
}

uint32_t VulkanDevice::textureBindlessIndex(Handle<TextureTag> handle) {
    const TextureRecord* t = textures.get(handle);
    // Same convention as bufferBindlessIndex: 0 also stands for no slot.
    return (t && t->bindlessSlot >= 0) ? uint32_t(t->bindlessSlot) : 0;
}

void VulkanDevice::recordTextureUpload(VkCommandBuffer cmd, TextureRecord& t, VkBuffer staging) {
    // The recording moves every mip to TRANSFER_DST and copies staging into mip 0. Each further
    // level is then blitted from the level above, and every level ends in
    // SHADER_READ_ONLY_OPTIMAL.
    const uint32_t m = t.desc.mipLevels;
    const VkPipelineStageFlags readers = VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT;
    // Access and stage come from the current layout, so the first barrier waits on the image's
    // last use, for example shader reads after an earlier upload.
    const AccessAndStage before = layoutAccessAndStage(VkImageLayout(t.layout));
    mipBarrier(cmd, t.image, 0, m, VkImageLayout(t.layout), VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, before.access,
               VK_ACCESS_TRANSFER_WRITE_BIT, before.stage, VK_PIPELINE_STAGE_TRANSFER_BIT);

    VkBufferImageCopy copy{};
    // Only mip 0 comes from staging; the smaller levels are generated on the GPU.
    copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    copy.imageExtent = {t.desc.width, t.desc.height, 1};
    vkCmdCopyBufferToImage(cmd, staging, t.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &copy);

    int32_t sw = int32_t(t.desc.width);
    int32_t sh = int32_t(t.desc.height);
    for (uint32_t i = 1; i < m; ++i) {
        // Level i-1 has just been written, by the copy or by the previous blit, so it becomes the
        // blit source.
        mipBarrier(cmd, t.image, i - 1, 1, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                   VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_TRANSFER_READ_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
                   VK_PIPELINE_STAGE_TRANSFER_BIT);
        // Each level halves and clamps at 1. For 256x64 with 4 mips: 256x64, 128x32, 64x16, 32x8.
        // For 4x1 with 3 mips: 4x1, 2x1, 1x1.
        const int32_t dw = std::max(1, sw / 2);
        const int32_t dh = std::max(1, sh / 2);
        VkImageBlit blit{};
        blit.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, i - 1, 0, 1};
        blit.srcOffsets[1] = {sw, sh, 1};
        blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, i, 0, 1};
        blit.dstOffsets[1] = {dw, dh, 1};
        // Linear filtering in a blit requires the format to support linear-filtered blits.
        vkCmdBlitImage(cmd, t.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, t.image,
                       VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &blit, VK_FILTER_LINEAR);
        // Once level i-1 has been read by the blit, it is done and becomes shader-readable.
        mipBarrier(cmd, t.image, i - 1, 1, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                   VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_ACCESS_TRANSFER_READ_BIT, VK_ACCESS_SHADER_READ_BIT,
                   VK_PIPELINE_STAGE_TRANSFER_BIT, readers);
        sw = dw;
        sh = dh;
    }
    // The last level is still in TRANSFER_DST after the loop. With one mip, the loop never runs
    // and mip 0 is moved here directly.
    mipBarrier(cmd, t.image, m - 1, 1, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
               VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_SHADER_READ_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, readers);
}

void VulkanDevice::uploadTexture(Handle<TextureTag> handle, std::span<const uint8_t> bytes) {
    TextureRecord* t = textures.get(handle);
    if (!t) return;
    // The byte count is checked against the desc before any staging memory is allocated.
    checkTextureUpload(t->desc, bytes.size());
    Staging staging(*this, bytes);
    immediateSubmit([&](VkCommandBuffer cmd) { recordTextureUpload(cmd, *t, staging.record.buffer); });
    // Updated only after the blocking submit, so the next upload's first barrier starts from the
    // right layout.
    t->layout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
}

void VulkanDevice::uploadTextureRegion(Handle<TextureTag> handle, uint32_t x, uint32_t y, uint32_t width,
                                       uint32_t height, std::span<const uint8_t> bytes) {
    TextureRecord* t = textures.get(handle);
    // Returns silently when the handle is unknown or the region check fails.
    if (!t || !checkTextureRegionUpload(t->desc, x, y, width, height, bytes.size())) return;
    Staging staging(*this, bytes);
    const VkPipelineStageFlags readers = VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT;
    const uint32_t m = t->desc.mipLevels;
    immediateSubmit([&](VkCommandBuffer cmd) {
        // The barriers take all m levels from SHADER_READ_ONLY and back, so the image must already
        // be in that layout, as uploadTexture leaves it.
        mipBarrier(cmd, t->image, 0, m, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                   VK_ACCESS_SHADER_READ_BIT, VK_ACCESS_TRANSFER_WRITE_BIT, readers, VK_PIPELINE_STAGE_TRANSFER_BIT);
        VkBufferImageCopy copy{};
        copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        copy.imageOffset = {int32_t(x), int32_t(y), 0};
        // Only the x, y, width, height rectangle of mip 0 is replaced; the lower mips keep their
        // previous contents.
        copy.imageExtent = {width, height, 1};
        vkCmdCopyBufferToImage(cmd, staging.record.buffer, t->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &copy);
        mipBarrier(cmd, t->image, 0, m, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                   VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_SHADER_READ_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, readers);
    });
}

void VulkanDevice::destroyTexture(Handle<TextureTag> handle) {
    const TextureRecord* t = textures.get(handle);
    // An unknown handle is also ignored.
    if (!t || !t->owned) return; // swapchain images belong to the swapchain
    const VkImage image = t->image;
    const VkImageView view = t->view;
    const VmaAllocation allocation = t->allocation;
    const int32_t slot = t->bindlessSlot;
    const bool isDefault = handle == defaultTexture;
    textures.release(handle);
    // Destruction follows the same two-frame deferral as buffers.
    deferDestroy([=, this] { destroyTextureNow(image, view, allocation, slot, isDefault); });
}

void VulkanDevice::destroyTextureNow(VkImage image, VkImageView view, VmaAllocation allocation, int32_t slot,
                                     bool isDefault) {
    if (slot >= 0) {
        if (!isDefault) {
            // The freed slot is pointed at the default texture's view before it returns to the
            // free list; the default texture itself skips this step.
            if (const TextureRecord* white = textures.get(defaultTexture)) writeBindlessTexture(uint32_t(slot), white->view);
        }
        freeTextureSlots.push_back(uint32_t(slot));
    }
    vkDestroyImageView(device, view, nullptr);
    vmaDestroyImage(allocator, image, allocation);
}

// [SECTION] Shaders and pipelines

Handle<ShaderTag> VulkanDevice::createShader(const ShaderDesc& d) {
    // checkShaderCode validates the code first.
    checkShaderCode(d);
    // The bytes are copied into uint32_t storage, so pCode is 4-byte aligned whatever the
    // alignment of d.code.
    std::vector<uint32_t> words(d.code.size() / 4);
    std::memcpy(words.data(), d.code.data(), d.code.size());
    VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    info.codeSize = d.code.size();
    info.pCode = words.data();
    ShaderRecord record;
    check(vkCreateShaderModule(device, &info, nullptr, &record.module), "vkCreateShaderModule");
    record.stage = d.stage;
    // Defaults to "main". It is stored as a std::string, so the pName pointers taken in
    // createGraphicsPipeline stay valid while the record lives.
    record.entryPoint = d.entryPoint ? d.entryPoint : "main";
    nameObject(VK_OBJECT_TYPE_SHADER_MODULE, uint64_t(record.module), d.name);
    return shaders.allocate(std::move(record));
}

void VulkanDevice::destroyShader(Handle<ShaderTag> handle) {
    const ShaderRecord* s = shaders.get(handle);
    if (!s) return;
    const VkShaderModule module = s->module;
    shaders.release(handle);
    deferDestroy([=, this] { vkDestroyShaderModule(device, module, nullptr); });
}

Handle<PipelineTag> VulkanDevice::createGraphicsPipeline(const GraphicsPipelineDesc& d) {
    std::vector<VkPipelineShaderStageCreateInfo> stages;
    // The vertex stage comes before the pixel stage, and null handles are skipped. A non-null
    // unknown handle throws before any Vulkan object is created.
    for (Handle<ShaderTag> h : {d.vertexShader, d.pixelShader}) {
        if (h.isNull()) continue;
        const ShaderRecord* s = shaders.get(h);
        if (!s) throw std::runtime_error("createGraphicsPipeline: shader inválido");
        VkPipelineShaderStageCreateInfo stage{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
        stage.stage = toVkShaderStage(s->stage);
        stage.module = s->module;
        stage.pName = s->entryPoint.c_str();
        stages.push_back(stage);
    }

    // Uses a single per-vertex binding 0. It is declared only when there are attributes; otherwise
    // the pipeline has no vertex input.
    VkVertexInputBindingDescription binding{0, d.vertexStride, VK_VERTEX_INPUT_RATE_VERTEX};
    std::vector<VkVertexInputAttributeDescription> attributes;
    for (const VertexAttribute& a : d.attributes) {
        attributes.push_back({a.location, 0, toVkVertexFormat(a.format), a.offset});
    }
    VkPipelineVertexInputStateCreateInfo vertexInput{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    if (!attributes.empty()) {
        vertexInput.vertexBindingDescriptionCount = 1;
        vertexInput.pVertexBindingDescriptions = &binding;
        vertexInput.vertexAttributeDescriptionCount = uint32_t(attributes.size());
        vertexInput.pVertexAttributeDescriptions = attributes.data();
    }

    VkPipelineInputAssemblyStateCreateInfo assembly{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    assembly.topology = toVkTopology(d.topology);
    VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    viewport.viewportCount = 1;
    // The counts are fixed at 1, while the actual rectangles are dynamic state set at record time.
    viewport.scissorCount = 1;

    VkPipelineRasterizationStateCreateInfo raster{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    raster.depthClampEnable = d.depthClamp ? VK_TRUE : VK_FALSE;
    // Only the value 1 selects line mode; any other value fills.
    raster.polygonMode = d.wireframe == 1 ? VK_POLYGON_MODE_LINE : VK_POLYGON_MODE_FILL;
    raster.cullMode = toVkCullMode(d.cull);
    raster.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
    // NaN compares unequal to 0 and so switches bias on, like any other non-zero value.
    raster.depthBiasEnable = (d.depthBiasConstant != 0.0f || d.depthBiasSlope != 0.0f) ? VK_TRUE : VK_FALSE;
    raster.depthBiasConstantFactor = d.depthBiasConstant;
    raster.depthBiasSlopeFactor = d.depthBiasSlope;
    raster.lineWidth = 1.0f;

    VkPipelineMultisampleStateCreateInfo multisample{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    VkPipelineDepthStencilStateCreateInfo depth{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    depth.depthTestEnable = d.depthTest ? VK_TRUE : VK_FALSE;
    depth.depthWriteEnable = d.depthWrite ? VK_TRUE : VK_FALSE;
    depth.depthCompareOp = toVkCompareOp(d.depthCompare);

    // Each color attachment gets the same blend state; the count must match
    // rendering.colorAttachmentCount.
    std::vector<VkPipelineColorBlendAttachmentState> blends(d.colorFormats.size(), toVkBlend(d.blend));
    VkPipelineColorBlendStateCreateInfo blend{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    blend.attachmentCount = uint32_t(blends.size());
    blend.pAttachments = blends.data();

    const VkDynamicState dynamicStates[2] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    dynamic.dynamicStateCount = 2;
    dynamic.pDynamicStates = dynamicStates;

    // Every pipeline layout has set 0 as the bindless set and set 1 as the frame set, so one
    // bindDescriptorSets call serves all pipelines.
    const VkDescriptorSetLayout setLayouts[2] = {bindlessLayout, frameLayout};
    const VkPushConstantRange range{VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0, d.pushConstantSize};
    VkPipelineLayoutCreateInfo layoutInfo{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    layoutInfo.setLayoutCount = 2;
    layoutInfo.pSetLayouts = setLayouts;
    // The push-constant range covers the vertex and fragment stages and is declared only when its
    // size is non-zero.
    if (d.pushConstantSize > 0) {
        layoutInfo.pushConstantRangeCount = 1;
        layoutInfo.pPushConstantRanges = &range;
    }
    PipelineRecord record;
    check(vkCreatePipelineLayout(device, &layoutInfo, nullptr, &record.pipelineLayout), "vkCreatePipelineLayout");

    std::vector<VkFormat> colorFormats;
    for (Format f : d.colorFormats) colorFormats.push_back(toVkFormat(f));
    // With dynamic rendering, the attachment formats are given here instead of through a render
    // pass, and must match the formats bound when drawing.
    VkPipelineRenderingCreateInfo rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
    rendering.colorAttachmentCount = uint32_t(colorFormats.size());
    rendering.pColorAttachmentFormats = colorFormats.data();
    rendering.depthAttachmentFormat = toVkFormat(d.depthFormat);

    VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO, &rendering};
    info.stageCount = uint32_t(stages.size());
    info.pStages = stages.data();
    info.pVertexInputState = &vertexInput;
    info.pInputAssemblyState = &assembly;
    info.pViewportState = &viewport;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &depth;
    info.pColorBlendState = &blend;
    info.pDynamicState = &dynamic;
    info.layout = record.pipelineLayout;
    if (VkResult r = vkCreateGraphicsPipelines(device, VK_NULL_HANDLE, 1, &info, nullptr, &record.pipeline);
        r != VK_SUCCESS) {
        // The layout is destroyed before check throws, so a failed pipeline leaves nothing behind.
        vkDestroyPipelineLayout(device, record.pipelineLayout, nullptr);
        check(r, "vkCreateGraphicsPipelines");
    }
    nameObject(VK_OBJECT_TYPE_PIPELINE, uint64_t(record.pipeline), d.name);
    record.pushConstantSize = d.pushConstantSize;
    return pipelines.allocate(record);
}

void VulkanDevice::destroyPipeline(Handle<PipelineTag> handle) {
    const PipelineRecord* p = pipelines.get(handle);
    if (!p) return;
    const VkPipeline pipeline = p->pipeline;
    const VkPipelineLayout layout = p->pipelineLayout;
    pipelines.release(handle);
    // The pipeline and its layout are released together in one deferred entry.
    deferDestroy([=, this] {
        vkDestroyPipeline(device, pipeline, nullptr);
        vkDestroyPipelineLayout(device, layout, nullptr);
    });
}

// [SECTION] Deferred destruction

void VulkanDevice::deferDestroy(std::function<void()> destroy) {
    // For example, a request made while frameCounter is 10 becomes due at 12, two frames later,
    // matching the two frames in flight.
    deferred.push_back(DeferredDestroy{frameCounter + 2, std::move(destroy)});
}

void VulkanDevice::runDeferredDestroys(bool all) {
    // Entries are split before any runs, so a callback that calls deferDestroy appends to the new
    // list instead of the one being iterated.
    std::vector<DeferredDestroy> due;
    std::vector<DeferredDestroy> kept;
    for (DeferredDestroy& d : deferred) {
        // An entry stays queued while its due frame is still ahead; all = true runs every entry
        // regardless of due frame.
        if (!all && d.dueFrame > frameCounter) {
            kept.push_back(std::move(d));
        } else {
            due.push_back(std::move(d));
        }
    }
    deferred = std::move(kept);
    // Due callbacks run in the order they were deferred.
    for (DeferredDestroy& d : due) d.destroy();
}

} // namespace zlvr::rhi::vulkan
