#pragma once
// A recording rhi::Device / rhi::CommandList for unit tests of everything
// above the device (renderer, render features, UI layer, tools), no GPU needed.
//
// Resources live in real generational pools, so handle behaviour (stale,
// reuse, generation) is the device's. Everything is recorded: created
// resources with their descriptions (names copied), buffer contents as
// written, uploaded texture bytes, destroyed handles, frame constants and every
// command of the current frame. Destruction is immediate (no GPU to wait for).
// Argument errors throw the device's messages so that bad calls fail in tests.

#include "engine/rhi/Device.h"
#include "engine/rhi/HandlePool.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zlvr::rhi {

struct FakeCommand {
    enum class Kind : uint8_t {
        BeginRendering,
        EndRendering,
        SetViewport,
        SetScissor,
        BindPipeline,
        BindVertexBuffer,
        BindIndexBuffer,
        PushConstants,
        Draw,
        DrawIndexed,
        BeginDebugLabel,
        EndDebugLabel,
    };
    Kind kind = Kind::Draw;
    // BeginRendering
    std::vector<ColorAttachment> colorAttachments;
    Handle<TextureTag> depth;
    LoadOp depthLoad = LoadOp::Clear;
    StoreOp depthStore = StoreOp::Store;
    float depthClear = 0.0f;
    std::string label; // BeginRendering, BeginDebugLabel
    // SetViewport, SetScissor
    Viewport viewport;
    ScissorRect scissor;
    // BindPipeline, BindVertexBuffer, BindIndexBuffer
    Handle<PipelineTag> pipeline;
    Handle<BufferTag> buffer;
    bool index32 = false;
    uint64_t offset = 0;
    // PushConstants
    std::vector<uint8_t> bytes;
    // Draw: count = vertices; DrawIndexed: count = indices, first = first index
    uint32_t count = 0;
    uint32_t instanceCount = 0;
    uint32_t first = 0;
    int32_t vertexOffset = 0;
    uint32_t firstInstance = 0;
};

class FakeDevice;

class FakeCommandList final : public CommandList {
public:
    explicit FakeCommandList(FakeDevice& device) : device(device) {}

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

    // Commands of the current (or last ended) frame; cleared by beginFrame.
    std::vector<FakeCommand> commands;
    Handle<PipelineTag> boundPipeline; // live pipeline bound last this frame
    bool passOpen = false;
    uint32_t drawCount = 0;

    std::vector<const FakeCommand*> ofKind(FakeCommand::Kind kind) const;
    size_t count(FakeCommand::Kind kind) const { return ofKind(kind).size(); }

private:
    FakeDevice& device;
};

class FakeDevice final : public Device {
public:
    struct Buffer {
        BufferDesc desc;
        std::string name;
        std::vector<uint8_t> contents; // desc.size bytes, zero until written
        uint32_t bindlessSlot = 0;
        uint32_t writes = 0;
    };
    struct Texture {
        TextureDesc desc; // as created, mipLevels >= 1, name null
        std::string name;
        std::vector<uint8_t> contents; // last full upload (region uploads patched in)
        uint32_t bindlessSlot = 0;
        uint32_t uploads = 0;
        bool swapchain = false;
    };
    struct Shader {
        ShaderStage stage = ShaderStage::Vertex;
        std::string entryPoint;
        std::string name;
        size_t codeSize = 0;
    };
    struct Pipeline {
        GraphicsPipelineDesc desc; // name null, see `name`
        std::string name;
    };

    // The fake swapchain starts at width x height with one texture.
    explicit FakeDevice(uint32_t width = 1600, uint32_t height = 900);
    ~FakeDevice() override = default;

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
    CommandList* beginFrame() override;
    void endFrame() override;
    void setFrameConstants(std::span<const uint8_t> bytes) override;
    uint32_t framesInFlight() override { return kFramesInFlight; }
    uint32_t frameIndex() override { return uint32_t(frameCounter & 1); }
    void requestSwapchainRebuild() override;
    void setCaptureCallback(CaptureCallback callback) override;
    Handle<TextureTag> swapchainTexture() override;
    Format swapchainFormat() override { return Format::BGRA8Srgb; }
    uint32_t swapchainWidth() override { return width; }
    uint32_t swapchainHeight() override { return height; }
    void waitIdle() override { ++waitIdleCalls; }
    DeviceStats stats() override;
    std::string gpuName() override { return "Dispositivo de prueba"; }

    // Test controls: a minimised device returns null from beginFrame; a resize
    // takes effect at the next beginFrame after requestSwapchainRebuild.
    void setMinimised(bool on) { minimised = on; }
    void resize(uint32_t newWidth, uint32_t newHeight);

    Buffer* buffer(Handle<BufferTag> handle) { return buffers.get(handle); }
    Texture* texture(Handle<TextureTag> handle) { return textures.get(handle); }
    Shader* shader(Handle<ShaderTag> handle) { return shaders.get(handle); }
    Pipeline* pipeline(Handle<PipelineTag> handle) { return pipelines.get(handle); }
    // Live client objects (the swapchain texture does not count).
    uint64_t liveObjects() const;

    HandlePool<BufferTag, Buffer> buffers;
    HandlePool<TextureTag, Texture> textures;
    HandlePool<ShaderTag, Shader> shaders;
    HandlePool<PipelineTag, Pipeline> pipelines;
    std::vector<Handle<BufferTag>> destroyedBuffers;
    std::vector<Handle<TextureTag>> destroyedTextures;
    std::vector<Handle<ShaderTag>> destroyedShaders;
    std::vector<Handle<PipelineTag>> destroyedPipelines;

    FakeCommandList commandList{*this};
    std::vector<uint8_t> frameConstants; // last bytes given (at most 4096)
    bool frameOpen = false;
    bool minimised = false;
    uint64_t frameCounter = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pendingWidth = 0;
    uint32_t pendingHeight = 0;
    bool rebuildRequested = false;
    uint32_t swapchainRebuilds = 0;
    uint32_t waitIdleCalls = 0;
    uint32_t lastDrawCalls = 0;
    // Creating a shader or pipeline with this debug name throws "Fallo
    // simulado: {name}", as a driver or a broken file would.
    std::string failOnName;
    Handle<TextureTag> swapchain;
    CaptureCallback captureCallback;

private:
    void createSwapchainTexture();
    uint32_t nextTextureSlot = 1;
    uint32_t nextBufferSlot = 1;
};

} // namespace zlvr::rhi
