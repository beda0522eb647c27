/*
 * Stands in for a GPU device in tests. Command list calls are recorded as FakeCommand entries, and
 * buffers, textures, shaders and pipelines are kept in handle pools with their contents, names and
 * bindless slots, so tests can inspect what was created, written and destroyed. Each frame runs
 * beginFrame, then the recorded commands, then endFrame, and endFrame throws when no frame is open
 * or a rendering pass was left open. The swapchain texture sits in the texture pool, is replaced
 * only in beginFrame after a rebuild request, and is left out of liveObjects. failOnName and a
 * one-shot capture callback let tests force creation failures and read back a frame.
 */
#include "FakeDevice.h"

#include "engine/rhi/DeviceChecks.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace zlvr::rhi {

// [SECTION] Command list

void FakeCommandList::beginRendering(const RenderingDesc& desc) {
    // The attachments and label are copied into the command, so the record does not depend on the
    // caller's desc after the call. The passOpen flag set below is what endFrame checks.
    FakeCommand c;
    c.kind = FakeCommand::Kind::BeginRendering;
    c.colorAttachments.assign(desc.colorAttachments.begin(), desc.colorAttachments.end());
    c.depth = desc.depth;
    c.depthLoad = desc.depthLoad;
    c.depthStore = desc.depthStore;
    c.depthClear = desc.depthClear;
    if (desc.label) c.label = desc.label;
    commands.push_back(std::move(c));
    passOpen = true;
}

void FakeCommandList::endRendering() {
    commands.push_back(FakeCommand{.kind = FakeCommand::Kind::EndRendering});
    passOpen = false;
}

void FakeCommandList::setViewport(const Viewport& viewport) {
    commands.push_back(FakeCommand{.kind = FakeCommand::Kind::SetViewport, .viewport = viewport});
}

void FakeCommandList::setScissor(const ScissorRect& rect) {
    commands.push_back(FakeCommand{.kind = FakeCommand::Kind::SetScissor, .scissor = rect});
}

void FakeCommandList::bindPipeline(Handle<PipelineTag> pipeline) {
    commands.push_back(FakeCommand{.kind = FakeCommand::Kind::BindPipeline, .pipeline = pipeline});
    // The command is recorded even for an unknown pipeline, but only a known one becomes
    // boundPipeline, which is what pushConstants checks against.
    if (device.pipeline(pipeline)) boundPipeline = pipeline;
}

void FakeCommandList::bindVertexBuffer(Handle<BufferTag> buffer, uint64_t offset) {
    commands.push_back(FakeCommand{.kind = FakeCommand::Kind::BindVertexBuffer, .buffer = buffer, .offset = offset});
}

void FakeCommandList::bindIndexBuffer(Handle<BufferTag> buffer, bool index32, uint64_t offset) {
    commands.push_back(
        FakeCommand{.kind = FakeCommand::Kind::BindIndexBuffer, .buffer = buffer, .index32 = index32, .offset = offset});
}

void FakeCommandList::pushConstants(std::span<const uint8_t> bytes) {
    // Pushing more than the bound pipeline declared is a client fault the GPU
    // would not report clearly; make it loud here.
    if (const FakeDevice::Pipeline* p = device.pipeline(boundPipeline); p && bytes.size() > p->desc.pushConstantSize) {
        throw std::runtime_error("FakeCommandList::pushConstants: más bytes que pushConstantSize");
    }
    commands.push_back(
        FakeCommand{.kind = FakeCommand::Kind::PushConstants, .bytes = std::vector<uint8_t>(bytes.begin(), bytes.end())});
}

void FakeCommandList::draw(uint32_t vertexCount, uint32_t instanceCount, uint32_t firstVertex, uint32_t firstInstance) {
    commands.push_back(FakeCommand{.kind = FakeCommand::Kind::Draw,
                                   .count = vertexCount,
                                   .instanceCount = instanceCount,
                                   .first = firstVertex,
                                   .firstInstance = firstInstance});
    // drawCount becomes the stats' draw count once the frame ends.
    ++drawCount;
}

void FakeCommandList::drawIndexed(uint32_t indexCount, uint32_t instanceCount, uint32_t firstIndex,
                                  int32_t vertexOffset, uint32_t firstInstance) {
    commands.push_back(FakeCommand{.kind = FakeCommand::Kind::DrawIndexed,
                                   .count = indexCount,
                                   .instanceCount = instanceCount,
                                   .first = firstIndex,
                                   .vertexOffset = vertexOffset,
                                   .firstInstance = firstInstance});
    ++drawCount;
}

void FakeCommandList::beginDebugLabel(const char* name) {
    // A null label is recorded as an empty string.
    commands.push_back(FakeCommand{.kind = FakeCommand::Kind::BeginDebugLabel, .label = name ? name : ""});
}

void FakeCommandList::endDebugLabel() { commands.push_back(FakeCommand{.kind = FakeCommand::Kind::EndDebugLabel}); }

// The returned pointers point into commands and hold only until that list changes.
std::vector<const FakeCommand*> FakeCommandList::ofKind(FakeCommand::Kind kind) const {
    std::vector<const FakeCommand*> out;
    for (const FakeCommand& c : commands) {
        if (c.kind == kind) out.push_back(&c);
    }
    return out;
}

// [SECTION] Resources

FakeDevice::FakeDevice(uint32_t w, uint32_t h) : width(w), height(h), pendingWidth(w), pendingHeight(h) {
    createSwapchainTexture();
}

void FakeDevice::createSwapchainTexture() {
    Texture t;
    t.desc = TextureDesc{.width = width, .height = height, .mipLevels = 1, .format = Format::BGRA8Srgb,
                         .usage = TextureUsage::ColorAttachment};
    t.swapchain = true;
    swapchain = textures.allocate(std::move(t));
}

Handle<BufferTag> FakeDevice::createBuffer(const BufferDesc& desc, std::span<const uint8_t> initialData) {
    // Initial data must fit in the buffer before anything is created.
    if (!initialData.empty()) checkBufferRange("createBuffer", 0, initialData.size(), desc.size);
    Buffer b;
    b.desc = desc;
    b.name = desc.name ? desc.name : "";
    // The name is copied into the record and the desc's pointer is cleared, so the stored desc
    // never points at the caller's string.
    b.desc.name = nullptr;
    // The contents are zero-filled to the full size, and then the initial bytes overwrite the
    // front.
    b.contents.assign(desc.size, 0);
    std::copy(initialData.begin(), initialData.end(), b.contents.begin());
    // Storage buffers get consecutive bindless slots. Destroying a buffer here does not hand its
    // slot back, so the counter only grows until the limit throws.
    if (desc.usage & BufferUsage::Storage) {
        if (nextBufferSlot >= kMaxBindlessBuffers) throw std::runtime_error("Se superó el máximo de buffers bindless");
        b.bindlessSlot = nextBufferSlot++;
    }
    return buffers.allocate(std::move(b));
}

void FakeDevice::writeBuffer(Handle<BufferTag> handle, std::span<const uint8_t> bytes, uint64_t offset) {
    Buffer* b = buffers.get(handle);
    // A write to a dead handle, or one with no bytes, is dropped without being counted.
    if (!b || bytes.empty()) return;
    checkBufferRange("writeBuffer", offset, bytes.size(), b->desc.size);
    std::copy(bytes.begin(), bytes.end(), b->contents.begin() + std::ptrdiff_t(offset));
    ++b->writes;
}

void FakeDevice::destroyBuffer(Handle<BufferTag> handle) {
    // A handle is recorded only if it was live, so destroying the same buffer twice records it
    // once.
    if (buffers.release(handle)) destroyedBuffers.push_back(handle);
}

uint32_t FakeDevice::bufferBindlessIndex(Handle<BufferTag> handle) {
    const Buffer* b = buffers.get(handle);
    return b ? b->bindlessSlot : 0;
}

Handle<TextureTag> FakeDevice::createTexture(const TextureDesc& desc) {
    Texture t;
    t.desc = desc;
    // A mip count of 0 is stored as 1.
    t.desc.mipLevels = std::max(1u, desc.mipLevels);
    t.desc.name = nullptr;
    t.name = desc.name ? desc.name : "";
    if (desc.usage & TextureUsage::Sampled) {
        if (nextTextureSlot >= kMaxBindlessTextures) throw std::runtime_error("Se superó el máximo de texturas bindless");
        t.bindlessSlot = nextTextureSlot++;
    }
    return textures.allocate(std::move(t));
}

void FakeDevice::destroyTexture(Handle<TextureTag> handle) {
    // The swapchain texture is never destroyed here; only beginFrame replaces it.
    if (handle == swapchain) return;
    if (textures.release(handle)) destroyedTextures.push_back(handle);
}

const TextureDesc* FakeDevice::textureDesc(Handle<TextureTag> handle) {
    const Texture* t = textures.get(handle);
    return t ? &t->desc : nullptr;
}

void FakeDevice::uploadTexture(Handle<TextureTag> handle, std::span<const uint8_t> bytes) {
    Texture* t = textures.get(handle);
    if (!t) return;
    // A whole upload is checked against the desc and then replaces the contents entirely.
    checkTextureUpload(t->desc, bytes.size());
    t->contents.assign(bytes.begin(), bytes.end());
    ++t->uploads;
}

void FakeDevice::uploadTextureRegion(Handle<TextureTag> handle, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                                     std::span<const uint8_t> bytes) {
    Texture* t = textures.get(handle);
    if (!t || !checkTextureRegionUpload(t->desc, x, y, w, h, bytes.size())) return;
    // If the texture has no full base level yet, it is zero-filled to width × height × 4 bytes
    // before the region goes in.
    if (t->contents.size() != size_t(t->desc.width) * t->desc.height * 4) {
        t->contents.assign(size_t(t->desc.width) * t->desc.height * 4, 0);
    }
    for (uint32_t row = 0; row < h; ++row) {
        // Rows land width × 4 bytes apart. For x = 2, y = 1 and w = 3 on a 16-wide texture, row 0
        // starts at byte (1 × 16 + 2) × 4 = 72 and takes 12 bytes.
        std::memcpy(t->contents.data() + ((size_t(y) + row) * t->desc.width + x) * 4, bytes.data() + size_t(row) * w * 4,
                    size_t(w) * 4);
    }
    ++t->uploads;
}

uint32_t FakeDevice::textureBindlessIndex(Handle<TextureTag> handle) {
    const Texture* t = textures.get(handle);
    return t ? t->bindlessSlot : 0;
}

Handle<ShaderTag> FakeDevice::createShader(const ShaderDesc& desc) {
    checkShaderCode(desc);
    // Setting failOnName makes the creation of one named shader throw, but only after its code has
    // passed the check.
    if (desc.name && !failOnName.empty() && failOnName == desc.name)
        throw std::runtime_error("Fallo simulado: " + failOnName);
    Shader s;
    s.stage = desc.stage;
    // A missing entry point is recorded as main.
    s.entryPoint = desc.entryPoint ? desc.entryPoint : "main";
    s.name = desc.name ? desc.name : "";
    s.codeSize = desc.code.size();
    return shaders.allocate(std::move(s));
}

void FakeDevice::destroyShader(Handle<ShaderTag> handle) {
    if (shaders.release(handle)) destroyedShaders.push_back(handle);
}

Handle<PipelineTag> FakeDevice::createGraphicsPipeline(const GraphicsPipelineDesc& desc) {
    // Null shader handles are allowed, but a non-null one must still be live.
    for (Handle<ShaderTag> s : {desc.vertexShader, desc.pixelShader}) {
        if (!s.isNull() && !shaders.get(s)) throw std::runtime_error("createGraphicsPipeline: shader inválido");
    }
    if (desc.name && !failOnName.empty() && failOnName == desc.name)
        throw std::runtime_error("Fallo simulado: " + failOnName);
    Pipeline p;
    p.desc = desc;
    p.desc.name = nullptr;
    p.name = desc.name ? desc.name : "";
    return pipelines.allocate(std::move(p));
}

void FakeDevice::destroyPipeline(Handle<PipelineTag> handle) {
    if (pipelines.release(handle)) destroyedPipelines.push_back(handle);
}

uint64_t FakeDevice::liveObjects() const {
    // The swapchain texture is not counted, so a device with nothing else created reports 0.
    return buffers.liveCount + (textures.liveCount - (textures.get(swapchain) ? 1 : 0)) + shaders.liveCount +
           pipelines.liveCount;
}

// [SECTION] Frames

CommandList* FakeDevice::beginFrame() {
    // While minimised or while a pending size is zero, no frame opens and callers get null.
    if (minimised || pendingWidth == 0 || pendingHeight == 0) return nullptr;
    // A resize only sets the pending size, which takes effect here and only once a rebuild has
    // been requested.
    if (rebuildRequested) {
        // The old swapchain is released without being listed in destroyedTextures.
        textures.release(swapchain);
        width = pendingWidth;
        height = pendingHeight;
        createSwapchainTexture();
        rebuildRequested = false;
        ++swapchainRebuilds;
    }
    // The command list is reset for each frame, so commands, the bound pipeline and draw counts
    // never carry over.
    commandList.commands.clear();
    commandList.boundPipeline = {};
    commandList.passOpen = false;
    commandList.drawCount = 0;
    frameOpen = true;
    return &commandList;
}

void FakeDevice::endFrame() {
    if (!frameOpen) throw std::runtime_error("FakeDevice::endFrame sin beginFrame");
    if (commandList.passOpen) throw std::runtime_error("FakeDevice::endFrame con una pasada abierta");
    frameOpen = false;
    lastDrawCalls = commandList.drawCount;
    ++frameCounter;
    if (captureCallback) {
        std::vector<uint8_t> pixels(size_t(width) * height * 4, 0);
        // The pixels are zero with alpha 255: an opaque black frame at the current size.
        for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
        // The callback is moved out and cleared before it runs, so it fires for one frame only and
        // may set a new one.
        CaptureCallback callback = std::move(captureCallback);
        captureCallback = nullptr;
        callback(width, height, std::move(pixels));
    }
}

void FakeDevice::setFrameConstants(std::span<const uint8_t> bytes) {
    // Bytes beyond kFrameConstantsSize are dropped.
    const size_t n = std::min<size_t>(bytes.size(), kFrameConstantsSize);
    frameConstants.assign(bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
}

void FakeDevice::requestSwapchainRebuild() { rebuildRequested = true; }

void FakeDevice::resize(uint32_t newWidth, uint32_t newHeight) {
    pendingWidth = newWidth;
    pendingHeight = newHeight;
}

void FakeDevice::setCaptureCallback(CaptureCallback callback) { captureCallback = std::move(callback); }

// Outside a frame the swapchain handle reads as null.
Handle<TextureTag> FakeDevice::swapchainTexture() { return frameOpen ? swapchain : Handle<TextureTag>(); }

DeviceStats FakeDevice::stats() {
    DeviceStats s;
    s.frameCount = frameCounter;
    // drawCalls reports the last ended frame, not the one in progress.
    s.drawCalls = lastDrawCalls;
    return s;
}

} // namespace zlvr::rhi
