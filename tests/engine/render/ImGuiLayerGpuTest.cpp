// A UI window with text drawn on lavapipe inside the renderer's final pass,
// with validation on, checked by pixel and written as "imgui_gpu.png" in the
// test scratch folder for a look by eye.
#include "engine/render/ImGuiLayer.h"

#include "engine/platform/Files.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/rhi/Device.h"
#include "engine/rhi/vulkan/VulkanDevice.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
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

float decode(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
float encode(float c) { return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f; }

// What the swapchain stores for an sRGB-authored colour `c` with `alpha` over
// a stored value `below` (0..255): an sRGB image blends linear values.
int storedOver(float c, float alpha, int below, bool srgb) {
    const float under = float(below) / 255.0f;
    const float out = srgb ? encode(decode(c) * alpha + decode(under) * (1.0f - alpha)) : c * alpha + under * (1.0f - alpha);
    return int(std::lround(out * 255.0f));
}

} // namespace

TEST(ImGuiLayerGpu, DrawsAWindowWithTextInTheProgramsStyleInTheFinalPass) {
    setenv("SDL_VIDEO_DRIVER", "offscreen", 0);
    test::LogCapture log;
    const uint32_t errorsBefore = rhi::vulkan::validationErrorCount.load();
    Window window(WindowDesc{"Zelvora", 640, 360, false, false, true});
    std::unique_ptr<rhi::Device> device = rhi::createDevice(rhi::DeviceDesc{rhi::Backend::Vulkan, 1, 0}, window);
    auto renderer = std::make_unique<render::Renderer>(*device);
    auto layer = std::make_unique<ImGuiLayer>(window, *device);
    ImGui::GetIO().IniFilename = nullptr;
    EXPECT_TRUE(log.contains("ImGui " IMGUI_VERSION " listo"));

    const ImVec2 panelPos(40, 40);
    const ImVec2 panelSize(320, 200);
    Capture capture;
    bool captured = false;
    render::CameraView camera;
    for (int frame = 0; frame < 3; ++frame) {
        if (frame == 2) {
            device->setCaptureCallback([&](uint32_t w, uint32_t h, std::vector<uint8_t> pixels) {
                capture = Capture{w, h, std::move(pixels)};
                captured = true;
            });
        }
        layer->beginFrame();
        ImGui::SetNextWindowPos(panelPos);
        ImGui::SetNextWindowSize(panelSize);
        ImGui::Begin("Parque");
        ImGui::Text("Visitantes: 1500");
        ImGui::TextWrapped("Dinero del parque y precios de las atracciones");
        ImGui::Button("Guardar");
        ImGui::End();
        ASSERT_TRUE(renderer->renderFrame(camera, 12.0, [&](rhi::CommandList& cmd) { layer->render(cmd); }));
    }
    ASSERT_TRUE(captured);
    ASSERT_EQ(capture.width, device->swapchainWidth());
    writePng(std::filesystem::path(ZLVR_TEST_TMP) / "imgui_gpu.png", capture.width, capture.height, capture.pixels);
    const rhi::Format format = device->swapchainFormat();
    const bool srgb = format == rhi::Format::RGBA8Srgb || format == rhi::Format::BGRA8Srgb;

    // Inside the window, below the widgets: the style's window background
    // (0.10, 0.11, 0.14, 0.96) over the scene, which shows just right of it.
    const int y = int(panelPos.y + panelSize.y - 20);
    const uint8_t* bg = capture.at(int(panelPos.x + panelSize.x - 30), y);
    const uint8_t* scene = capture.at(int(panelPos.x + panelSize.x + 4), y);
    EXPECT_NEAR(bg[0], storedOver(0.10f, 0.96f, scene[0], srgb), 3);
    EXPECT_NEAR(bg[1], storedOver(0.11f, 0.96f, scene[1], srgb), 3);
    EXPECT_NEAR(bg[2], storedOver(0.14f, 0.96f, scene[2], srgb), 3);

    // Text from the font atlas: bright pixels of the text colour's cool tint
    // in the content area.
    int bright = 0;
    for (int ty = int(panelPos.y) + 25; ty < int(panelPos.y) + 120; ++ty) {
        for (int tx = int(panelPos.x) + 10; tx < int(panelPos.x + panelSize.x) - 10; ++tx) {
            const uint8_t* p = capture.at(tx, ty);
            if (p[0] > 180 && p[2] >= p[0]) ++bright;
        }
    }
    EXPECT_GT(bright, 200);

    layer.reset();
    renderer.reset();
    device.reset();
    EXPECT_EQ(rhi::vulkan::validationErrorCount.load(), errorsBefore) << "errores de validación";
    EXPECT_FALSE(log.contains("sin destruir")) << log.text();
}
