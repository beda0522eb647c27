#pragma once
// The rendering device: owns every GPU object and hands out generational
// handles to them; runs the frame cycle with two frames in flight.
//
// Shader resource interface (the contract with every SPIR-V program):
//   set 0 binding 0: 4096 sampled 2D textures, indexed by textureBindlessIndex
//                     (slot 0 is a 1x1 opaque white texture);
//   set 0 binding 1: 3 samplers (0 linear/repeat/anisotropic, 1 linear/clamp,
//                     2 nearest/clamp);
//   set 0 binding 2: shadow sampler (linear, compare greater-or-equal, black border);
//   set 0 binding 3: 1024 storage buffers, indexed by bufferBindlessIndex
//                     (slot 0 is 256 zero bytes);
//   set 1 binding 0: the frame's 4096-byte uniform block (setFrameConstants);
//   push constants at offset 0, vertex and pixel stages.
// Viewports are flipped: clip-space Y = +1 is the top of the render area.
//
// Destruction is deferred: a destroyed object's handle is stale at once, the
// GPU object is freed two frames later. Stale or null handles never throw.
// Vulkan failures throw std::runtime_error "Vulkan: {} falló ({}, {})";
// argument errors throw the Spanish messages noted at each operation.
// Main thread only; uploads are synchronous.

#include "engine/rhi/CommandList.h"
#include "engine/rhi/RhiTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zlvr {
class Window;
}

namespace zlvr::rhi {

// width, height, RGBA8 rows top first, alpha 255.
using CaptureCallback = std::function<void(uint32_t, uint32_t, std::vector<uint8_t>)>;

class Device {
public:
    // Waits for the GPU, frees everything still alive and reports leaks.
    virtual ~Device() = default;

    // Copies `initialData` to offset 0 when not empty. A Storage buffer gets a
    // storage-buffer slot ("Se superó el máximo de buffers bindless" when all
    // 1024 are taken). Initial data larger than the buffer throws
    // "createBuffer: escritura fuera del buffer ({} + {} > {})".
    virtual Handle<BufferTag> createBuffer(const BufferDesc& desc, std::span<const uint8_t> initialData) = 0;
    // Copies the bytes at `offset` before returning; a stale handle or empty span
    // does nothing. Running past the end throws
    // "writeBuffer: escritura fuera del buffer ({} + {} > {})" (offset,
    // size, buffer size).
    virtual void writeBuffer(Handle<BufferTag> buffer, std::span<const uint8_t> bytes, uint64_t offset) = 0;
    virtual void destroyBuffer(Handle<BufferTag> buffer) = 0;
    // Slot in set 0 binding 3; 0 for a stale handle or a buffer without one.
    virtual uint32_t bufferBindlessIndex(Handle<BufferTag> buffer) = 0;

    // A Sampled texture gets a texture slot ("Se superó el máximo de texturas
    // bindless"). Contents are undefined until uploaded or rendered.
    virtual Handle<TextureTag> createTexture(const TextureDesc& desc) = 0;
    virtual void destroyTexture(Handle<TextureTag> texture) = 0;
    // The device's copy (mipLevels >= 1, name null), or null for a stale handle.
    // Valid only until the next texture is created.
    virtual const TextureDesc* textureDesc(Handle<TextureTag> texture) = 0;
    // Replaces level 0 and regenerates the other levels. RGBA8 (any mip count)
    // or R32Float with one level; width x height x 4 bytes.
    virtual void uploadTexture(Handle<TextureTag> texture, std::span<const uint8_t> bytes) = 0;
    // Replaces a rectangle of level 0 of a texture already filled by uploadTexture.
    virtual void uploadTextureRegion(Handle<TextureTag> texture, uint32_t x, uint32_t y, uint32_t width,
                                     uint32_t height, std::span<const uint8_t> bytes) = 0;
    // Slot in set 0 binding 0; 0 (white) for a stale handle or a texture without one.
    virtual uint32_t textureBindlessIndex(Handle<TextureTag> texture) = 0;

    // Throws "Shader '{}': SPIR-V inválido" for empty code or a size not a multiple of 4.
    virtual Handle<ShaderTag> createShader(const ShaderDesc& desc) = 0;
    virtual void destroyShader(Handle<ShaderTag> shader) = 0;
    // Throws "createGraphicsPipeline: shader inválido" for a non-null stale shader.
    virtual Handle<PipelineTag> createGraphicsPipeline(const GraphicsPipelineDesc& desc) = 0;
    virtual void destroyPipeline(Handle<PipelineTag> pipeline) = 0;

    // Null when no frame can be drawn now (minimised, zero size, swapchain out
    // of date): then draw nothing and do not call endFrame.
    virtual CommandList* beginFrame() = 0;
    // Submits, presents, serves a pending capture, counts the frame.
    virtual void endFrame() = 0;
    // Copies the first min(size, 4096) bytes into this frame's uniform block.
    virtual void setFrameConstants(std::span<const uint8_t> bytes) = 0;
    // Always 2.
    virtual uint32_t framesInFlight() = 0;
    // Frame counter modulo 2: which per-frame copy this frame may write.
    virtual uint32_t frameIndex() = 0;
    // The next beginFrame waits for the GPU and rebuilds at the window's pixel size.
    virtual void requestSwapchainRebuild() = 0;
    // One pending callback (a new one replaces it), served by the next frame
    // that ends with a live swapchain image.
    virtual void setCaptureCallback(CaptureCallback callback) = 0;
    // The image acquired by the current frame (null when none); a colour attachment.
    virtual Handle<TextureTag> swapchainTexture() = 0;
    virtual Format swapchainFormat() = 0;
    virtual uint32_t swapchainWidth() = 0;
    virtual uint32_t swapchainHeight() = 0;
    virtual void waitIdle() = 0;
    virtual DeviceStats stats() = 0;
    virtual std::string gpuName() = 0;
};

// Backend 0 builds the Vulkan device on the window (throws on any start-up
// failure); any other backend throws "Backend gráfico no soportado".
std::unique_ptr<Device> createDevice(const DeviceDesc& desc, Window& window);

// Whether the Khronos validation layer is installed (a device asked for
// validation without it runs without).
bool validationLayerAvailable();

} // namespace zlvr::rhi
