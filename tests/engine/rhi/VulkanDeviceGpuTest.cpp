// The Vulkan device on a real driver (lavapipe here), with validation on:
// every test ends without a validation error.
#include "engine/platform/Files.h"
#include "engine/platform/InputState.h"
#include "engine/platform/Window.h"
#include "engine/rhi/Device.h"
#include "engine/rhi/vulkan/VulkanDevice.h"
#include "support/LogCapture.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace zlvr::rhi {
namespace {

// A tightly packed RGBA8 frame read back by the device's capture callback.
struct Capture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;
    std::array<int, 4> at(uint32_t x, uint32_t y) const {
        // Row-major offset with y widened to size_t; the channels are returned as ints so
        // EXPECT_NEAR can compare them.
        const size_t i = (size_t(y) * width + x) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    }
};

// Compares all four channels within the tolerance, tagging each failure with the place and channel
// index.
void expectNear(const std::array<int, 4>& got, const std::array<int, 4>& want, int tolerance, const char* where) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[size_t(c)], want[size_t(c)], tolerance) << where << " canal " << c;
}

// Every test gets a fresh 64x48 window and a Vulkan device with validation and vsync on; TearDown
// fails the test if the global validation counter rose.
class VulkanDeviceGpu : public ::testing::Test {
protected:
    void SetUp() override {
        // An overwrite flag of 0 keeps any SDL_VIDEO_DRIVER already set in the environment.
        setenv("SDL_VIDEO_DRIVER", "offscreen", 0);
        window = std::make_unique<Window>(WindowDesc{.title = "Prueba RHI", .width = 64, .height = 48});
        // The count is taken before the device is created, so errors raised during creation also
        // count against the test.
        errorsBefore = vulkan::validationErrorCount.load();
        device = createDevice(DeviceDesc{.backend = Backend::Vulkan, .validation = 1, .vsync = 1}, *window);
    }
    void TearDown() override {
        if (device) {
            // Waits for the GPU to go idle before the device is destroyed, so no resource is freed
            // while queued work may still use it.
            device->waitIdle();
            device.reset();
        }
        // The window is released after the device, which was created against it.
        window.reset();
        // A test that provokes errors on purpose must move errorsBefore forward itself, as
        // ValidationErrorsAreCounted does.
        EXPECT_EQ(vulkan::validationErrorCount.load(), errorsBefore) << "errores de validación";
    }

    // One frame that clears the swapchain image; false when no frame could be drawn.
    bool clearFrame(std::array<float, 4> colour) {
        // beginFrame returns null when no frame can be drawn, for example while the window is
        // minimised.
        CommandList* cmd = device->beginFrame();
        if (!cmd) return false;
        // Only clears the image; the empty pass records no draws.
        const std::array<ColorAttachment, 1> target{
            ColorAttachment{.texture = device->swapchainTexture(), .load = LoadOp::Clear, .clearColor = colour}};
        cmd->beginRendering({.colorAttachments = target, .label = "Borrar"});
        cmd->endRendering();
        device->endFrame();
        return true;
    }

    // Installs a callback that moves the pixels into the local got, then runs drawFrame, which
    // must present at least one frame while got is still in scope.
    Capture captureNextFrame(const std::function<void()>& drawFrame) {
        std::optional<Capture> got;
        device->setCaptureCallback([&](uint32_t w, uint32_t h, std::vector<uint8_t> px) {
            got = Capture{w, h, std::move(px)};
        });
        drawFrame();
        EXPECT_TRUE(got.has_value());
        // If the callback never fired, a 0x0 capture is returned rather than an exception, so the
        // caller's size checks fail instead.
        return got.value_or(Capture{});
    }

    test::LogCapture log;
    std::unique_ptr<Window> window;
    std::unique_ptr<Device> device;
    uint32_t errorsBefore = 0;
};

TEST_F(VulkanDeviceGpu, ClearedSwapchainIsCapturedAsOpaqueRgba) {
    EXPECT_TRUE(log.contains("GPU: llvmpipe")) << log.text();
    EXPECT_TRUE(log.contains("validación activada"));
    // Exactly one swapchain line for 64x48, so the swapchain is built only once.
    EXPECT_EQ(log.count("Swapchain: 64x48, "), 1u);
    EXPECT_EQ(device->swapchainWidth(), 64u);
    EXPECT_EQ(device->swapchainHeight(), 48u);
    EXPECT_NE(device->gpuName().find("llvmpipe"), std::string::npos);

    // Red vs blue tells whether a BGRA image was swapped; alpha 0.25 must come back 255.
    const Capture c = captureNextFrame([&] { ASSERT_TRUE(clearFrame({1.0f, 0.0f, 0.0f, 0.25f})); });
    // The capture is tightly packed at the swapchain size: 64 * 48 * 4 bytes.
    ASSERT_EQ(c.width, 64u);
    ASSERT_EQ(c.height, 48u);
    ASSERT_EQ(c.pixels.size(), 64u * 48u * 4u);
    // Tolerance 0: a cleared image must be exact at both opposite corners.
    expectNear(c.at(0, 0), {255, 0, 0, 255}, 0, "esquina");
    expectNear(c.at(63, 47), {255, 0, 0, 255}, 0, "esquina opuesta");

    // The callback is served once: the next frame does not call it again.
    int calls = 0;
    // The second call replaces this callback before any frame runs, so this one never fires.
    device->setCaptureCallback([&](uint32_t, uint32_t, std::vector<uint8_t>) { ++calls; });
    device->setCaptureCallback([&](uint32_t, uint32_t, std::vector<uint8_t>) { calls += 10; });
    ASSERT_TRUE(clearFrame({0.0f, 0.0f, 1.0f, 1.0f}));
    ASSERT_TRUE(clearFrame({0.0f, 0.0f, 1.0f, 1.0f}));
    // Over two frames only the +10 callback ran, and only once.
    EXPECT_EQ(calls, 10);

    const DeviceStats s = device->stats();
    // Three frames so far: the captured one and the two just drawn.
    EXPECT_EQ(s.frameCount, 3u);
    EXPECT_GT(s.gpuMemoryBytes, 0u);
}

// A 4x4 texture with red, green, blue and white quadrants and three levels:
// the left half of the screen samples level 0 with the nearest sampler, the
// right half the 1x1 level (the average, linear 0.5 in every channel).
TEST_F(VulkanDeviceGpu, TexturedMipmappedQuadSampledThroughBindlessSlots) {
    // Precompiled SPIR-V for both stages, loaded from the shaders folder next to the executable's
    // base path.
    const std::vector<uint8_t> vsCode = readFile(basePath() / "shaders" / "TestTextured.vs.spv");
    const std::vector<uint8_t> psCode = readFile(basePath() / "shaders" / "TestTextured.ps.spv");
    const auto vs = device->createShader({.stage = ShaderStage::Vertex, .code = vsCode, .name = "TestTextured.vs"});
    const auto ps = device->createShader({.stage = ShaderStage::Pixel, .code = psCode, .name = "TestTextured.ps"});

    GraphicsPipelineDesc pd;
    pd.vertexShader = vs;
    pd.pixelShader = ps;
    // Two Float2 attributes at byte offsets 0 and 8 within each 16-byte vertex.
    pd.attributes = {{0, VertexFormat::Float2, 0}, {1, VertexFormat::Float2, 8}};
    pd.vertexStride = 16;
    pd.cull = CullMode::Back; // the quad is counter-clockwise with y up: culled if the flip were wrong
    pd.depthTest = 0;
    pd.depthWrite = 0;
    pd.colorFormats = {device->swapchainFormat()};
    // Room for the 16-byte Push struct defined below.
    pd.pushConstantSize = 16;
    pd.name = "Quad de prueba";
    const auto pipeline = device->createGraphicsPipeline(pd);

    // Four vertices laid out as x, y, u, v that cover the whole viewport from (-1, -1) to (1, 1).
    const float vertices[] = {-1, -1, 0, 1, 1, -1, 1, 1, 1, 1, 1, 0, -1, 1, 0, 0};
    // Two triangles, 0-1-2 and 0-2-3, which share the diagonal from vertex 0 to vertex 2.
    const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    // The vertex buffer is created without hostVisible and the index buffer with it; both take
    // their initial data at creation.
    const auto vb = device->createBuffer({.size = sizeof(vertices), .usage = BufferUsage::Vertex, .name = "vb"},
                                         bytesOf(vertices));
    const auto ib = device->createBuffer(
        {.size = sizeof(indices), .usage = BufferUsage::Index, .hostVisible = 1, .name = "ib"}, bytesOf(indices));
    const float ones[4] = {1, 1, 1, 1};
    // A 64-byte storage buffer whose first 16 bytes are set to four 1.0 floats, and which needs a
    // bindless slot so the shader can reach it.
    const auto storage = device->createBuffer({.size = 64, .usage = BufferUsage::Storage, .name = "tinte"}, {});
    device->writeBuffer(storage, bytesOf(ones), 0);
    ASSERT_NE(device->bufferBindlessIndex(storage), 0u);

    // Three levels: 4x4, 2x2 and 1x1.
    const auto texture = device->createTexture({.width = 4, .height = 4, .mipLevels = 3, .format = Format::RGBA8Unorm,
                                                .usage = TextureUsage::Sampled, .name = "cuadrantes"});
    std::vector<uint8_t> texels(4 * 4 * 4);
    // Quadrants of the 4x4 image: top-left red, top-right green, bottom-left blue and bottom-right
    // white.
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 4; ++x) {
            const bool right = x >= 2, bottom = y >= 2;
            const std::array<uint8_t, 4> c = !bottom ? (right ? std::array<uint8_t, 4>{0, 255, 0, 255}
                                                             : std::array<uint8_t, 4>{255, 0, 0, 255})
                                                     : (right ? std::array<uint8_t, 4>{255, 255, 255, 255}
                                                              : std::array<uint8_t, 4>{0, 0, 255, 255});
            std::copy(c.begin(), c.end(), texels.begin() + (y * 4 + x) * 4);
        }
    }
    // Only level 0 is supplied; the check on level 2 below shows the lower levels are filled from
    // it.
    device->uploadTexture(texture, texels);
    // Index 0 is never handed out, so a non-zero slot means the texture was registered.
    const uint32_t slot = device->textureBindlessIndex(texture);
    ASSERT_NE(slot, 0u);
    EXPECT_EQ(device->textureDesc(texture)->mipLevels, 3u);

    // Three uint32 indices and a float LOD, 16 bytes in all, to match pushConstantSize.
    struct Push {
        uint32_t textureIndex, samplerIndex, bufferIndex;
        float lod;
    };
    const Capture c = captureNextFrame([&] {
        CommandList* cmd = device->beginFrame();
        ASSERT_NE(cmd, nullptr);
        device->setFrameConstants(bytesOf(ones));
        const std::array<ColorAttachment, 1> target{ColorAttachment{.texture = device->swapchainTexture()}};
        cmd->beginRendering({.colorAttachments = target, .label = "Quad"});
        cmd->bindPipeline(pipeline);
        cmd->bindVertexBuffer(vb, 0);
        cmd->bindIndexBuffer(ib, false, 0);
        // The left half of the swapchain, a 32x48 viewport, samples LOD 0.
        cmd->setViewport({0, 0, 32, 48, 0, 1});
        cmd->pushConstants(bytesOf(Push{slot, 2, device->bufferBindlessIndex(storage), 0.0f}));
        cmd->drawIndexed(6, 1, 0, 0, 0);
        // The right half shifts the viewport to x 32 and samples LOD 2, the 1x1 level.
        cmd->setViewport({32, 0, 32, 48, 0, 1});
        cmd->pushConstants(bytesOf(Push{slot, 2, device->bufferBindlessIndex(storage), 2.0f}));
        cmd->drawIndexed(6, 1, 0, 0, 0);
        cmd->endRendering();
        device->endFrame();
    });
    // Centres of the quadrants in the left half, within a tolerance of 2.
    expectNear(c.at(8, 12), {255, 0, 0, 255}, 2, "nivel 0 arriba izquierda");
    expectNear(c.at(24, 12), {0, 255, 0, 255}, 2, "nivel 0 arriba derecha");
    expectNear(c.at(8, 36), {0, 0, 255, 255}, 2, "nivel 0 abajo izquierda");
    expectNear(c.at(24, 36), {255, 255, 255, 255}, 2, "nivel 0 abajo derecha");
    // Linear 0.5 is stored as 188 in an sRGB image, 128 in a unorm one.
    const Format swapFormat = device->swapchainFormat();
    const int grey = (swapFormat == Format::BGRA8Srgb || swapFormat == Format::RGBA8Srgb) ? 188 : 128;
    // Filtered level 2 allows a tolerance of 4, wider than the 2 used for plain texels.
    expectNear(c.at(48, 12), {grey, grey, grey, 255}, 4, "nivel 2");
    expectNear(c.at(48, 36), {grey, grey, grey, 255}, 4, "nivel 2");
    // Exactly two draw calls were recorded, one per half of the screen.
    EXPECT_EQ(device->stats().drawCalls, 2u);

    // Region upload: the top-left texel of level 0 turns white.
    const uint8_t white[4] = {255, 255, 255, 255};
    // A 1x1 region with its corner at (0, 0).
    device->uploadTextureRegion(texture, 0, 0, 1, 1, white);
    device->uploadTextureRegion(texture, 3, 3, 1, 1, white); // touching the far edges is inside
    // Width 2 from x 3 would reach x 5 on a 4-wide level, so the upload throws.
    EXPECT_THROW(device->uploadTextureRegion(texture, 3, 0, 2, 1, std::vector<uint8_t>(8)), std::runtime_error);
    device->uploadTextureRegion(texture, 0, 0, 0, 5, {}); // empty: nothing, no throw

    // Everything created in this test is destroyed before the end.
    device->destroyPipeline(pipeline);
    device->destroyShader(vs);
    device->destroyShader(ps);
    device->destroyBuffer(vb);
    device->destroyBuffer(ib);
    device->destroyBuffer(storage);
    device->destroyTexture(texture);
    // No warning about undestroyed resources has been logged.
    EXPECT_FALSE(log.contains("sin destruir"));
}

TEST_F(VulkanDeviceGpu, ArgumentErrorsThrowBeforeAnythingIsWritten) {
    const std::vector<uint8_t> eight(8, 1);
    // The data (8 bytes) is larger than the buffer (4 bytes), so creation throws.
    EXPECT_THROW(device->createBuffer({.size = 4, .usage = BufferUsage::Vertex}, eight), std::runtime_error);
    // Buffers with and without hostVisible must apply the same range checks.
    for (uint8_t host : {0, 1}) {
        const auto b = device->createBuffer({.size = 16, .usage = BufferUsage::Vertex, .hostVisible = host}, {});
        // Offset 8 plus 8 bytes fills a 16-byte buffer exactly.
        device->writeBuffer(b, eight, 8);
        EXPECT_THROW(device->writeBuffer(b, eight, 9), std::runtime_error);
        // (2^64 - 4) + 8 wraps to 4, yet the write must still be rejected.
        EXPECT_THROW(device->writeBuffer(b, eight, ~0ull - 3), std::runtime_error);
        device->destroyBuffer(b);
    }

    const auto floats = device->createTexture(
        {.width = 2, .height = 2, .mipLevels = 2, .format = Format::R32Float, .usage = TextureUsage::Sampled});
    // Uploading into the two-level R32Float texture throws even with 16 bytes, the size of level
    // 0; the one-level texture below accepts the same 16 bytes.
    EXPECT_THROW(device->uploadTexture(floats, std::vector<uint8_t>(16)), std::runtime_error);
    const auto heights = device->createTexture(
        {.width = 2, .height = 2, .mipLevels = 1, .format = Format::R32Float, .usage = TextureUsage::Sampled});
    device->uploadTexture(heights, std::vector<uint8_t>(16));
    // 12 bytes fall short of the 16 needed for 2 * 2 * 4 bytes, so the upload throws.
    EXPECT_THROW(device->uploadTexture(heights, std::vector<uint8_t>(12)), std::runtime_error);

    // Six zero bytes are not valid SPIR-V, and the error message names the shader.
    const uint8_t six[6] = {};
    try {
        device->createShader({.stage = ShaderStage::Vertex, .code = six, .name = "roto"});
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Shader 'roto': SPIR-V inválido");
    }
    // A real shader is created and then destroyed at once, leaving its handle stale.
    const auto shader = device->createShader({.stage = ShaderStage::Vertex, .code = readFile(basePath() / "shaders" / "TestTextured.vs.spv")});
    device->destroyShader(shader);
    GraphicsPipelineDesc pd;
    pd.vertexShader = shader;
    // A pipeline built on the destroyed vertex shader must throw.
    EXPECT_THROW(device->createGraphicsPipeline(pd), std::runtime_error);

    device->destroyTexture(floats);
    device->destroyTexture(heights);
}

TEST_F(VulkanDeviceGpu, DestroyedTextureSlotWaitsTwoFramesWhilePoolSlotIsReusedAtOnce) {
    // mipLevels is left at its default.
    const TextureDesc td{.width = 1, .height = 1, .format = Format::RGBA8Unorm, .usage = TextureUsage::Sampled};
    const auto a = device->createTexture(td);
    const uint32_t slotA = device->textureBindlessIndex(a);
    // The pool slot is freed at once, but its bindless index is held back for later release.
    device->destroyTexture(a);
    device->destroyTexture(a); // second destroy: nothing

    const auto b = device->createTexture(td);
    // b takes a's pool slot with the generation raised by one.
    EXPECT_EQ(b.index(), a.index());
    EXPECT_EQ(b.generation(), a.generation() + 1);
    // b still gets a different bindless index, because slotA is still held back.
    EXPECT_NE(device->textureBindlessIndex(b), slotA);

    // The stale handle is ignored everywhere, and leaves the new texture alone.
    EXPECT_EQ(device->textureBindlessIndex(a), 0u);
    EXPECT_EQ(device->textureDesc(a), nullptr);
    const uint8_t red[4] = {255, 0, 0, 255};
    // Uploads through the stale handle are ignored and leave b intact.
    device->uploadTexture(a, red);
    device->uploadTextureRegion(a, 0, 0, 1, 1, red);
    EXPECT_NE(device->textureDesc(b), nullptr);
    EXPECT_EQ(device->textureBindlessIndex(Handle<TextureTag>()), 0u);

    // Two frames go by after the destroy without slotA coming free.
    ASSERT_TRUE(clearFrame({0, 0, 0, 1}));
    ASSERT_TRUE(clearFrame({0, 0, 0, 1}));
    const auto c = device->createTexture(td); // the old slot is still queued for release
    EXPECT_NE(device->textureBindlessIndex(c), slotA);
    ASSERT_TRUE(clearFrame({0, 0, 0, 1})); // its beginFrame runs the release
    const auto d = device->createTexture(td);
    // Once released, slotA is handed out again.
    EXPECT_EQ(device->textureBindlessIndex(d), slotA);

    for (auto t : {b, c, d}) device->destroyTexture(t);
}

TEST_F(VulkanDeviceGpu, PassOnStaleAttachmentsIsSkipped) {
    const auto gone = device->createTexture(
        {.width = 8, .height = 8, .format = Format::RGBA8Unorm, .usage = TextureUsage::ColorAttachment});
    // gone is destroyed before the frame, so its colour and depth handles are both stale.
    device->destroyTexture(gone);
    CommandList* cmd = device->beginFrame();
    ASSERT_NE(cmd, nullptr);
    const std::array<ColorAttachment, 1> target{ColorAttachment{.texture = gone}};
    // The pass uses the stale texture as both colour and depth attachment.
    cmd->beginRendering({.colorAttachments = target, .depth = gone, .label = "Vacía"});
    // This draw falls inside the skipped pass.
    cmd->draw(3, 1, 0, 0);
    cmd->endRendering();
    const std::array<ColorAttachment, 1> swap{ColorAttachment{.texture = device->swapchainTexture()}};
    // A later pass on the swapchain still runs normally.
    cmd->beginRendering({.colorAttachments = swap});
    cmd->endRendering();
    device->endFrame();
    // A count of 0 shows the draw inside the skipped pass was never issued.
    EXPECT_EQ(device->stats().drawCalls, 0u);
}

// Passes hand their outputs to the next pass through the tracked layouts: a
// sampled attachment is shader-readable after its pass, the swapchain image
// stays an attachment until the frame ends.
TEST_F(VulkanDeviceGpu, AttachmentLayoutsFollowThePasses) {
    // The downcast exposes the device's texture pool, so the tracked layouts can be read.
    auto& vk = static_cast<vulkan::VulkanDevice&>(*device);
    const auto depth = device->createTexture({.width = 16, .height = 8, .format = Format::D32Float,
                                              .usage = TextureUsage::Sampled | TextureUsage::DepthAttachment,
                                              .name = "sombra"});
    const auto hdr = device->createTexture({.width = 32, .height = 32, .format = Format::RGBA16Float,
                                            .usage = TextureUsage::Sampled | TextureUsage::ColorAttachment,
                                            .name = "hdr"});
    // Reads the layout the device currently records for texture t.
    const auto layout = [&](Handle<TextureTag> t) { return VkImageLayout(vk.textures.get(t)->layout); };

    // Three frames, so each image enters a frame already in the layout the previous frame left.
    for (int frame = 0; frame < 3; ++frame) {
        CommandList* cmd = device->beginFrame();
        ASSERT_NE(cmd, nullptr);
        cmd->beginDebugLabel("Sombras");
        cmd->beginRendering({.depth = depth, .depthLoad = LoadOp::Clear, .depthClear = 0.0f, .label = "Cascada"});
        cmd->endRendering();
        cmd->endDebugLabel();
        // Once its pass ends, the depth texture, which has Sampled usage, is shader-readable.
        EXPECT_EQ(layout(depth), VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);

        const std::array<ColorAttachment, 1> clear{ColorAttachment{.texture = hdr, .load = LoadOp::Clear}};
        // Passes an explicit null handle for depth, so this pass has no depth attachment.
        cmd->beginRendering({.colorAttachments = clear, .depth = Handle<TextureTag>()});
        cmd->endRendering();
        const std::array<ColorAttachment, 1> keep{ColorAttachment{.texture = hdr, .load = LoadOp::Load}};
        cmd->beginRendering({.colorAttachments = keep, .label = "Cargar"});
        // Inside the pass, the texture loaded from the previous pass is back in colour-attachment
        // layout.
        EXPECT_EQ(layout(hdr), VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
        cmd->endRendering();
        // After the pass it moves to shader-read for the next pass.
        EXPECT_EQ(layout(hdr), VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);

        const std::array<ColorAttachment, 1> swap{ColorAttachment{.texture = device->swapchainTexture()}};
        cmd->beginRendering({.colorAttachments = swap, .label = "Final"});
        cmd->endRendering();
        // The swapchain image stays a colour attachment until endFrame.
        EXPECT_EQ(layout(device->swapchainTexture()), VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
        // The handle is kept so the same image can be checked after the frame ends.
        const auto presented = device->swapchainTexture();
        device->endFrame();
        // endFrame moves the swapchain image to present layout.
        EXPECT_EQ(layout(presented), VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
    }
    device->destroyTexture(depth);
    device->destroyTexture(hdr);
}

TEST_F(VulkanDeviceGpu, ResizeRebuildsSwapchainAndMinimisedFramesDrawNothing) {
    InputState input;
    // The window is resized through SDL and events are polled, so the window's pixel size is
    // updated before the device rebuilds.
    SDL_SetWindowSize(window->sdlWindow, 96, 80);
    SDL_SyncWindow(window->sdlWindow);
    // The event poll is what moves the new size into window->pixelWidth.
    window->pollEvents(input);
    ASSERT_EQ(window->pixelWidth, 96);
    // The swapchain is rebuilt by one of the next frames, as the single 96x80 log line confirms.
    device->requestSwapchainRebuild();
    ASSERT_TRUE(clearFrame({0, 1, 0, 1}));
    ASSERT_TRUE(clearFrame({0, 1, 0, 1}));
    EXPECT_EQ(log.count("Swapchain: 96x80, "), 1u) << log.text();
    EXPECT_EQ(device->swapchainWidth(), 96u);
    EXPECT_EQ(device->swapchainHeight(), 80u);

    // The flag is set directly, without going through SDL.
    window->minimised = true;
    const uint64_t frames = device->stats().frameCount;
    std::optional<Capture> got;
    // The capture is requested while minimised, so it stays pending.
    device->setCaptureCallback([&](uint32_t w, uint32_t h, std::vector<uint8_t> px) { got = Capture{w, h, px}; });
    // No command list is returned, no frame is counted and the callback does not run.
    EXPECT_EQ(device->beginFrame(), nullptr);
    EXPECT_EQ(device->stats().frameCount, frames);
    EXPECT_FALSE(got.has_value());

    // Restored: the pending capture is served by the first frame drawn.
    window->minimised = false;
    // The first frame after restoring serves the pending capture at the new size.
    ASSERT_TRUE(clearFrame({0, 1, 0, 1}));
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->width, 96u);
    expectNear(got->at(95, 79), {0, 255, 0, 255}, 0, "tras restaurar");
    // Only that one frame was counted.
    EXPECT_EQ(device->stats().frameCount, frames + 1);
}

TEST_F(VulkanDeviceGpu, ForgottenTextureIsReportedAtShutdownButDefaultsAreNot) {
    // This texture is left undestroyed on purpose.
    device->createTexture({.width = 2, .height = 2, .format = Format::RGBA8Unorm, .usage = TextureUsage::Sampled});
    // Resetting the device here triggers shutdown, which reports the one leftover texture; the
    // device's own default resources are not counted.
    device.reset();
    EXPECT_EQ(log.count("RHI: 1 recursos GPU sin destruir al cerrar (se liberan ahora)"), 1u) << log.text();
    // The shutdown line also reports the total validation errors, which must be 0.
    EXPECT_TRUE(log.contains("Vulkan cerrado. Errores de validación totales: 0"));
}

// The validation hook must count what the layer reports, or a clean run proves nothing.
TEST_F(VulkanDeviceGpu, ValidationErrorsAreCounted) {
    auto& vk = static_cast<vulkan::VulkanDevice&>(*device);
    // An anisotropy of 1e6 in the sampler info is meant to make the validation layer report an
    // error.
    VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    info.anisotropyEnable = VK_TRUE;
    info.maxAnisotropy = 1.0e6f; // above every device's limit
    info.maxLod = 1.0f;
    VkSampler sampler = VK_NULL_HANDLE;
    // The call goes straight to the raw VkDevice, bypassing the RHI.
    vkCreateSampler(vk.device, &info, nullptr, &sampler);
    // The sampler is destroyed only if the driver created one anyway.
    if (sampler != VK_NULL_HANDLE) vkDestroySampler(vk.device, sampler, nullptr);
    // The error reached both the device stats and the log.
    EXPECT_GT(device->stats().validationErrors, errorsBefore);
    EXPECT_TRUE(log.contains("[Vulkan] "));
    errorsBefore = vulkan::validationErrorCount.load(); // expected ones: not a failure of this test
}

} // namespace
} // namespace zlvr::rhi

namespace zlvr::rhi {
namespace {

TEST(VulkanDeviceWithoutValidation, NamesNothingAndCountsNothing) {
    // Same offscreen window setup as the fixture, but no validation and no vsync.
    setenv("SDL_VIDEO_DRIVER", "offscreen", 0);
    test::LogCapture log;
    Window window(WindowDesc{.title = "Prueba RHI", .width = 32, .height = 32});
    const uint32_t before = vulkan::validationErrorCount.load();
    {
        // With validation 0, no debug function pointers are loaded and no messenger is created.
        auto device = createDevice(DeviceDesc{.backend = Backend::Vulkan, .validation = 0, .vsync = 0}, window);
        auto& vk = static_cast<vulkan::VulkanDevice&>(*device);
        EXPECT_EQ(vk.setObjectName, nullptr);
        EXPECT_EQ(vk.beginLabel, nullptr);
        EXPECT_EQ(vk.debugMessenger, VK_NULL_HANDLE);
        EXPECT_TRUE(log.contains("validación desactivada"));
        // A full frame still runs without validation.
        CommandList* cmd = device->beginFrame();
        ASSERT_NE(cmd, nullptr);
        // Debug labels must still be callable while the label function pointer is null.
        cmd->beginDebugLabel("nada");
        cmd->endDebugLabel();
        device->endFrame();
    }
    // The global error counter is unchanged after the device is gone.
    EXPECT_EQ(vulkan::validationErrorCount.load(), before);
    // Without V-Sync the mode is MAILBOX when offered, FIFO otherwise; the line names what was obtained.
    EXPECT_TRUE(log.contains("Swapchain: 32x32, ")) << log.text();
    // createDevice throws for Backend(1).
    EXPECT_THROW(createDevice(DeviceDesc{.backend = Backend(1)}, window), std::runtime_error);
}

} // namespace
} // namespace zlvr::rhi
