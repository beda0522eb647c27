#include "engine/render/ImGuiLayer.h"

#include "engine/platform/Files.h"
#include "engine/platform/Window.h"
#include "engine/rhi/Device.h"
#include "engine/rhi/vulkan/VulkanDevice.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

using namespace zlvr;

namespace {

struct Capture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;

    const uint8_t* at(int x, int y) const { return &pixels[(size_t(y) * width + size_t(x)) * 4]; }
};

// What the swapchain stores for an sRGB-authored colour `c` blended with
// `alpha` over black: an sRGB image blends linear values and encodes them.
int storedOverBlack(float c, float alpha, bool srgb) {
    if (!srgb) return int(std::lround(c * alpha * 255.0f));
    const float linear = c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
    const float blended = linear * alpha;
    const float encoded = blended <= 0.0031308f ? blended * 12.92f : 1.055f * std::pow(blended, 1.0f / 2.4f) - 0.055f;
    return int(std::lround(encoded * 255.0f));
}

} // namespace

// A UI window with text drawn on lavapipe through the whole path: style, font
// atlas request, buffers, pipeline, shaders and bindless texture.
TEST(ImGuiLayerGpu, DrawsAWindowWithTextInTheProgramsStyle) {
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
    const uint32_t errorsBefore = rhi::vulkan::validationErrorCount.load();
    Window window(WindowDesc{"Zelvora", 640, 360, false, false, true});
    std::unique_ptr<rhi::Device> device = rhi::createDevice(rhi::DeviceDesc{rhi::Backend::Vulkan, 1, 0}, window);
    auto layer = std::make_unique<ImGuiLayer>(window, *device);
    ImGui::GetIO().IniFilename = nullptr;

    const ImVec2 panelPos(40, 40);
    const ImVec2 panelSize(320, 200);
    Capture capture;
    bool captured = false;

    for (int frame = 0; frame < 4 && !captured; ++frame) {
        if (frame == 2) {
            device->setCaptureCallback([&](uint32_t w, uint32_t h, std::vector<uint8_t> pixels) {
                capture = Capture{w, h, std::move(pixels)};
                captured = true;
            });
        }
        rhi::CommandList* cmd = device->beginFrame();
        ASSERT_NE(cmd, nullptr);
        layer->beginFrame();
        ImGui::SetNextWindowPos(panelPos);
        ImGui::SetNextWindowSize(panelSize);
        ImGui::Begin("Parque");
        ImGui::Text("Visitantes: 1500");
        ImGui::TextWrapped("Dinero del parque y precios de las atracciones");
        ImGui::Button("Guardar");
        ImGui::End();

        // The UI goes last, into the swapchain image, as in the renderer's final pass.
        const rhi::ColorAttachment target{device->swapchainTexture(), rhi::LoadOp::Clear, rhi::StoreOp::Store,
                                          {0.0f, 0.0f, 0.0f, 1.0f}};
        rhi::RenderingDesc pass;
        pass.colorAttachments = {&target, 1};
        pass.label = "UI";
        cmd->beginRendering(pass);
        layer->render(*cmd);
        cmd->endRendering();
        device->endFrame();
    }
    ASSERT_TRUE(captured);
    ASSERT_EQ(capture.width, device->swapchainWidth());
    const rhi::Format format = device->swapchainFormat();
    const bool srgb = format == rhi::Format::RGBA8Srgb || format == rhi::Format::BGRA8Srgb;
    writePng(std::filesystem::path(ZLVR_TEST_TMP) / "imgui_gpu.png", capture.width, capture.height, capture.pixels);

    // Inside the window, below the widgets: the style's window background.
    const uint8_t* bg = capture.at(int(panelPos.x + panelSize.x - 30), int(panelPos.y + panelSize.y - 20));
    EXPECT_NEAR(bg[0], storedOverBlack(0.10f, 0.96f, srgb), 2);
    EXPECT_NEAR(bg[1], storedOverBlack(0.11f, 0.96f, srgb), 2);
    EXPECT_NEAR(bg[2], storedOverBlack(0.14f, 0.96f, srgb), 2);

    // Outside it: the cleared image.
    const uint8_t* outside = capture.at(int(capture.width) - 20, int(capture.height) - 20);
    EXPECT_EQ(outside[0] + outside[1] + outside[2], 0);

    // Text: bright pixels in the content area, in the text colour's cool tint.
    int bright = 0;
    for (int y = int(panelPos.y) + 25; y < int(panelPos.y) + 120; ++y) {
        for (int x = int(panelPos.x) + 10; x < int(panelPos.x + panelSize.x) - 10; ++x) {
            const uint8_t* p = capture.at(x, y);
            if (p[0] > 180 && p[2] >= p[0]) ++bright;
        }
    }
    EXPECT_GT(bright, 200);

    layer.reset();
    device.reset();
    EXPECT_EQ(rhi::vulkan::validationErrorCount.load(), errorsBefore) << "errores de validación";
}
