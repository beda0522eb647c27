/*
 * Records a frame's passes into one command buffer with dynamic rendering, looking up textures,
 * pipelines and buffers in the owning device's tables by handle and skipping any handle the tables
 * no longer hold. transitionImage keeps each texture's current layout in its record.
 * beginRendering uses it to move attachments into attachment layouts, and endRendering uses it to
 * move sampled ones into shader-read layout, so later passes find them ready. reset must come
 * first with the frame's command buffer. beginRendering and endRendering then pair up, with
 * passOpen, passSkipped and labelOpen carrying the pass state between them. draw and drawIndexed
 * count their calls for the device's statistics.
 */
#include "engine/rhi/vulkan/VulkanCommandList.h"

#include "engine/rhi/vulkan/VulkanConvert.h"
#include "engine/rhi/vulkan/VulkanDevice.h"

#include <algorithm>

namespace zlvr::rhi::vulkan {

// Records one barrier from the record's tracked layout to newLayout and then updates the record,
// so the next transition, in this pass or a later one, starts from the right layout. The device
// also calls it, for the swapchain image before copy and present.
void transitionImage(VkCommandBuffer cmd, TextureRecord& texture, VkImageLayout newLayout) {
    const VkImageLayout oldLayout = VkImageLayout(texture.layout);
    // A texture already in the wanted layout gets no barrier; repeated calls are therefore cheap
    // and harmless.
    if (oldLayout == newLayout) return;
    const AccessAndStage src = layoutAccessAndStage(oldLayout);
    const AccessAndStage dst = layoutAccessAndStage(newLayout);
    VkImageMemoryBarrier b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    b.srcAccessMask = src.access;
    b.dstAccessMask = dst.access;
    b.oldLayout = oldLayout;
    b.newLayout = newLayout;
    b.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    b.image = texture.image;
    // Every mip level and array layer moves together. Only D32Float gets the depth aspect, so any
    // other depth format would be treated as colour.
    b.subresourceRange = {
        VkImageAspectFlags(texture.desc.format == Format::D32Float ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT),
        0, VK_REMAINING_MIP_LEVELS, 0, VK_REMAINING_ARRAY_LAYERS};
    vkCmdPipelineBarrier(cmd, src.stage, dst.stage, 0, 0, nullptr, 0, nullptr, 1, &b);
    // Written after the barrier is recorded, so the record reflects the layout the image has once
    // this command buffer runs up to this point.
    texture.layout = newLayout;
}

// Rebinds the list to the frame's command buffer and clears all per-frame pass, label and pipeline
// state, so a pass left open from an earlier frame cannot leak into this one.
void VulkanCommandList::reset(VkCommandBuffer cmd) {
    commandBuffer = cmd;
    boundLayout = VK_NULL_HANDLE;
    drawCount = 0;
    passOpen = 0;
    passSkipped = 0;
    labelOpen = 0;
    passAttachmentCount = 0;
}

// Builds the attachment list from the live textures only, transitions each one and opens the pass
// over the full size of the attachments. It also sets a full-size viewport and scissor, so a pass
// drawn without setViewport still covers the target.
void VulkanCommandList::beginRendering(const RenderingDesc& desc) {
    passAttachmentCount = 0;
    uint32_t colorCount = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    VkRenderingAttachmentInfo colors[kMaxColorAttachments]{};
    // Extra colour attachments beyond kMaxColorAttachments are ignored. For example, with 3
    // requested and a limit of 8, requested is 3.
    const size_t requested = std::min<size_t>(desc.colorAttachments.size(), kMaxColorAttachments);
    for (size_t i = 0; i < requested; ++i) {
        const ColorAttachment& a = desc.colorAttachments[i];
        TextureRecord* t = device->textures.get(a.texture);
        // A stale handle drops only that attachment; the remaining ones keep their relative order
        // in colors.
        if (!t) continue;
        // Clear and don't-care passes discard the old contents. Marking the layout undefined makes
        // the barrier wait on nothing (top of pipe, no access) instead of on the texture's last
        // use.
        if (a.load != LoadOp::Load) t->layout = VK_IMAGE_LAYOUT_UNDEFINED;
        transitionImage(commandBuffer, *t, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
        passAttachments[passAttachmentCount++] = a.texture;
        VkRenderingAttachmentInfo& info = colors[colorCount++];
        info = {VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
        info.imageView = t->view;
        info.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        info.loadOp = toVkLoadOp(a.load);
        info.storeOp = toVkStoreOp(a.store);
        for (int c = 0; c < 4; ++c) info.clearValue.color.float32[c] = a.clearColor[size_t(c)];
        // The render area follows the last live colour attachment. For a 1280 x 720 colour target
        // and a matching depth buffer the area is 1280 x 720.
        width = t->desc.width;
        height = t->desc.height;
    }

    VkRenderingAttachmentInfo depthInfo{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    bool hasDepth = false;
    // An invalid or empty depth handle simply gives a pass without depth.
    if (TextureRecord* t = device->textures.get(desc.depth)) {
        if (desc.depthLoad != LoadOp::Load) t->layout = VK_IMAGE_LAYOUT_UNDEFINED;
        transitionImage(commandBuffer, *t, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL);
        passAttachments[passAttachmentCount++] = desc.depth;
        depthInfo.imageView = t->view;
        depthInfo.imageLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
        depthInfo.loadOp = toVkLoadOp(desc.depthLoad);
        depthInfo.storeOp = toVkStoreOp(desc.depthStore);
        depthInfo.clearValue.depthStencil = {desc.depthClear, 0};
        hasDepth = true;
        // A depth-only pass, such as a shadow map, takes its area from the depth texture.
        if (colorCount == 0) {
            width = t->desc.width;
            height = t->desc.height;
        }
    }

    // Nothing live to draw into: opening a 0 x 0 pass is invalid, so the pass
    // is skipped and its draws dropped until endRendering.
    if (passAttachmentCount == 0) {
        passSkipped = 1;
        return;
    }

    // The label is opened only for a pass that is really begun, so skipped passes leave no
    // unmatched label behind.
    if (desc.label) device->cmdBeginLabel(commandBuffer, desc.label);
    VkRenderingInfo info{VK_STRUCTURE_TYPE_RENDERING_INFO};
    info.renderArea = {{0, 0}, {width, height}};
    info.layerCount = 1;
    info.colorAttachmentCount = colorCount;
    info.pColorAttachments = colors;
    info.pDepthAttachment = hasDepth ? &depthInfo : nullptr;
    vkCmdBeginRendering(commandBuffer, &info);
    passOpen = 1;

    // The full-target viewport goes through toVkViewport and is therefore flipped like any
    // viewport the caller sets.
    const VkViewport viewport = toVkViewport({0.0f, 0.0f, float(width), float(height), 0.0f, 1.0f});
    vkCmdSetViewport(commandBuffer, 0, 1, &viewport);
    const VkRect2D scissor{{0, 0}, {width, height}};
    vkCmdSetScissor(commandBuffer, 0, 1, &scissor);
    // Remembered so that endRendering closes the label only when this pass opened one.
    labelOpen = desc.label ? 1 : 0;
}

// Closes whatever beginRendering opened. A skipped pass only clears its flag; a call without an
// open pass does nothing, so an unmatched endRendering is harmless.
void VulkanCommandList::endRendering() {
    if (passSkipped) {
        passSkipped = 0;
        return;
    }
    if (!passOpen) return;
    vkCmdEndRendering(commandBuffer);
    passOpen = 0;
    // Attachments the shaders may sample move to shader-read right after the pass. Non-sampled
    // ones, such as the swapchain image, stay in their attachment layout until endFrame moves
    // them.
    for (uint32_t i = 0; i < passAttachmentCount; ++i) {
        TextureRecord* t = device->textures.get(passAttachments[i]);
        if (t && (t->desc.usage & TextureUsage::Sampled)) {
            transitionImage(commandBuffer, *t, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
        }
    }
    passAttachmentCount = 0;
    if (labelOpen) {
        device->cmdEndLabel(commandBuffer);
        labelOpen = 0;
    }
}

void VulkanCommandList::setViewport(const Viewport& viewport) {
    const VkViewport v = toVkViewport(viewport);
    vkCmdSetViewport(commandBuffer, 0, 1, &v);
}

void VulkanCommandList::setScissor(const ScissorRect& rect) {
    const VkRect2D r{{rect.x, rect.y}, {rect.width, rect.height}};
    vkCmdSetScissor(commandBuffer, 0, 1, &r);
}

// Binds the pipeline and, each time, the device's two descriptor sets against its layout. The
// layout is kept so that pushConstants has something to push against. A stale handle leaves the
// previous pipeline bound.
void VulkanCommandList::bindPipeline(Handle<PipelineTag> handle) {
    const PipelineRecord* p = device->pipelines.get(handle);
    if (!p) return;
    vkCmdBindPipeline(commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, p->pipeline);
    boundLayout = p->pipelineLayout;
    device->bindDescriptorSets(commandBuffer, boundLayout);
}

void VulkanCommandList::bindVertexBuffer(Handle<BufferTag> handle, uint64_t offset) {
    const BufferRecord* b = device->buffers.get(handle);
    if (!b) return;
    const VkDeviceSize o = offset;
    vkCmdBindVertexBuffers(commandBuffer, 0, 1, &b->buffer, &o);
}

void VulkanCommandList::bindIndexBuffer(Handle<BufferTag> handle, bool index32, uint64_t offset) {
    const BufferRecord* b = device->buffers.get(handle);
    if (!b) return;
    vkCmdBindIndexBuffer(commandBuffer, b->buffer, offset, index32 ? VK_INDEX_TYPE_UINT32 : VK_INDEX_TYPE_UINT16);
}

// Ignored until a pipeline has been bound. The bytes always go to offset 0 for the vertex and
// fragment stages, so they must fit the push-constant range of the bound pipeline's layout.
void VulkanCommandList::pushConstants(std::span<const uint8_t> bytes) {
    if (boundLayout == VK_NULL_HANDLE || bytes.empty()) return;
    vkCmdPushConstants(commandBuffer, boundLayout, VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0,
                       uint32_t(bytes.size()), bytes.data());
}

// Draws inside a skipped pass are dropped and not counted. drawCount therefore reports only the
// draws actually recorded.
void VulkanCommandList::draw(uint32_t vertexCount, uint32_t instanceCount, uint32_t firstVertex,
                             uint32_t firstInstance) {
    if (passSkipped) return;
    vkCmdDraw(commandBuffer, vertexCount, instanceCount, firstVertex, firstInstance);
    ++drawCount;
}

void VulkanCommandList::drawIndexed(uint32_t indexCount, uint32_t instanceCount, uint32_t firstIndex,
                                    int32_t vertexOffset, uint32_t firstInstance) {
    if (passSkipped) return;
    vkCmdDrawIndexed(commandBuffer, indexCount, instanceCount, firstIndex, vertexOffset, firstInstance);
    ++drawCount;
}

// The device drops labels when debug utils are unavailable or the name is null, so these calls are
// always allowed.
void VulkanCommandList::beginDebugLabel(const char* name) { device->cmdBeginLabel(commandBuffer, name); }

void VulkanCommandList::endDebugLabel() { device->cmdEndLabel(commandBuffer); }

} // namespace zlvr::rhi::vulkan
