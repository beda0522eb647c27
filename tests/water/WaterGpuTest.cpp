// A pool and a river drawn through the real renderer on the Vulkan device
// with validation on: the water must show where it lies, leave the ground
// elsewhere alone, and cause no validation error.
#include "engine/platform/Files.h"
#include "engine/platform/Window.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/Renderer.h"
#include "engine/rhi/Device.h"
#include "engine/rhi/vulkan/VulkanDevice.h"
#include "water/WaterMeshes.h"
#include "water/WaterRenderer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <optional>

namespace zlvr::water {
namespace {

// Capture indexing, pixelOf and the size checks all use these dimensions, so the window, the
// swapchain and every captured image must be exactly this size.
constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 240;

// Holds one captured frame as tightly packed 4-byte pixels in rows of kWidth. at() returns the
// first three channels of a pixel at byte (y * 320 + x) * 4, so (10, 2) reads bytes 2600 to 2602.
// A point outside the image is not checked here; callers check it first.
struct Capture {
    std::vector<uint8_t> pixels;
    std::array<int, 3> at(glm::ivec2 p) const {
        const size_t i = (size_t(p.y) * kWidth + size_t(p.x)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
};

// Sum of the absolute channel differences: (10, 20, 30) against (13, 18, 30) gives 3 + 2 + 0 = 5.
int difference(const std::array<int, 3>& a, const std::array<int, 3>& b) {
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

TEST(WaterGpu, PoolAndRiverBlendOverTheSceneWithoutValidationErrors) {
    // The last argument 0 keeps a driver already set in the environment. Otherwise the offscreen
    // driver lets the window open with no display.
    setenv("SDL_VIDEO_DRIVER", "offscreen", 0);
    // The counter is global, so only the errors added between here and the final check are
    // compared.
    const uint32_t errorsBefore = rhi::vulkan::validationErrorCount.load();
    Window window(WindowDesc{.title = "Prueba agua", .width = int32_t(kWidth), .height = int32_t(kHeight)});
    std::unique_ptr<rhi::Device> device =
        rhi::createDevice(rhi::DeviceDesc{.backend = rhi::Backend::Vulkan, .validation = 1, .vsync = 1}, window);
    // This stops the test if the swapchain has another size, because every pixel lookup below
    // assumes kWidth.
    ASSERT_EQ(device->swapchainWidth(), kWidth);
    {
        render::Renderer renderer(*device);
        WaterRenderer waterRenderer(renderer);
        WaterParkStore store;
        // A pool sunk into the ground (its rim at ground level) and a river
        // lying on the ground beside it.
        store.addPool(Pool{0.0f, 0.0f, 8.0f, 12.0f, 0.0f, 1.5f, 0.0f, 1});
        River river;
        river.points = {{-25.0f, 0.05f, 12.0f}, {0.0f, 0.05f, 14.0f}, {25.0f, 0.05f, 11.0f}};
        river.width = 6.0f;
        river.depth = 1.0f;
        store.addRiver(river);
        store.addFountain(Fountain{-10.0f, 0.0f, 2.0f, 3.0f, 1}); // jets shade differently
        WaterMeshes meshes(renderer, waterRenderer, store);

        // Grass-coloured ground with a hole for the pool.
        render::MeshData groundData;
        // The four slabs leave a hole 8.9 m by 12.9 m, spanning x ±4.45 and z ±6.45. That is the 8
        // by 12 m pool plus 0.45 m on each side for its coping.
        render::addBoxMinMax(groundData, {-60, -3, -60}, {60, 0, -6.45f}, 0.5f, 0.0f);
        render::addBoxMinMax(groundData, {-60, -3, 6.45f}, {60, 0, 60}, 0.5f, 0.0f);
        render::addBoxMinMax(groundData, {-60, -3, -6.45f}, {-4.45f, 0, 6.45f}, 0.5f, 0.0f);
        render::addBoxMinMax(groundData, {4.45f, -3, -6.45f}, {60, 0, 6.45f}, 0.5f, 0.0f);
        const render::MeshHandle ground = renderer.createMesh(groundData, "Suelo");
        render::Material grass;
        grass.colour = {0.25f, 0.45f, 0.15f, 1.0f};
        grass.roughness = 0.9f;

        render::CameraView camera;
        camera.eye = {0.0f, 22.0f, -26.0f};
        camera.target = {0.0f, 0.0f, 4.0f};
        const float aspect = float(kWidth) / float(kHeight);
        // This uses the same camera and aspect that renderFrame receives, so a projected point
        // lands on the pixel that shows it.
        const glm::mat4 viewProj = camera.projectionMatrix(aspect) * camera.viewMatrix();
        // Maps a world point through clip space to a pixel. NDC y points up while image rows run
        // down, so y is flipped. The centre of NDC, (0, 0), becomes pixel (160, 120).
        auto pixelOf = [&](glm::vec3 p) {
            const glm::vec4 clip = viewProj * glm::vec4(p, 1.0f);
            const glm::vec2 ndc = glm::vec2(clip) / clip.w;
            return glm::ivec2(int((ndc.x * 0.5f + 0.5f) * kWidth), int((0.5f - ndc.y * 0.5f) * kHeight));
        };

        // Renders and captures one frame. The callback is installed again on each call because it
        // captures this call's local result. If no capture arrives, a black image is returned so
        // the pixel checks below still run after the failed expectation.
        auto frame = [&](bool withWater) {
            std::optional<Capture> got;
            device->setCaptureCallback([&](uint32_t w, uint32_t h, std::vector<uint8_t> px) {
                EXPECT_EQ(w, kWidth);
                EXPECT_EQ(h, kHeight);
                got = Capture{std::move(px)};
            });
            renderer.drawMesh(ground, glm::mat4(1.0f), grass);
            meshes.draw();
            // meshes.draw() has already sent the tiles, coping and fountain basin to the renderer.
            // Clearing only the water renderer's items means the dry frame differs from the wet
            // one by the water surfaces alone.
            if (!withWater) waterRenderer.clearItems();
            EXPECT_TRUE(renderer.renderFrame(camera, 10.0, {}));
            // Waits for the device, so the frame is expected to be finished and the capture
            // delivered before got is read.
            device->waitIdle();
            EXPECT_TRUE(got.has_value());
            return got.value_or(Capture{std::vector<uint8_t>(kWidth * kHeight * 4, 0)});
        };
        const Capture dry = frame(false);
        const Capture wet = frame(true);
        // Both frames are saved under the test temp directory so the images can be inspected when
        // a check fails.
        writePng(std::filesystem::path(ZLVR_TEST_TMP) / "agua_gpu.png", kWidth, kHeight, wet.pixels);
        writePng(std::filesystem::path(ZLVR_TEST_TMP) / "agua_gpu_seca.png", kWidth, kHeight, dry.pixels);

        struct Spot {
            const char* name;
            glm::vec3 world;
        };
        // The points are the pool centre, the river's middle control point, and a point on the
        // stretch between its first two control points. Each must change by more than 30 and come
        // out with more blue than red.
        for (const Spot& s : {Spot{"piscina", {0.0f, 0.0f, 0.0f}}, Spot{"río", {0.0f, 0.05f, 14.0f}},
                              Spot{"río (orilla)", {-12.0f, 0.05f, 13.0f}}}) {
            const glm::ivec2 p = pixelOf(s.world);
            ASSERT_TRUE(p.x >= 0 && p.x < int(kWidth) && p.y >= 0 && p.y < int(kHeight)) << s.name;
            const std::array<int, 3> w = wet.at(p);
            EXPECT_GT(difference(w, dry.at(p)), 30) << s.name;
            EXPECT_GT(w[2], w[0] + 10) << s.name << ": el agua se ve azulada";
        }
        // Ground away from the water is the same with and without it.
        for (glm::vec3 g : {glm::vec3(-14.0f, 0.0f, -4.0f), glm::vec3(14.0f, 0.0f, 0.0f)}) {
            const glm::ivec2 p = pixelOf(g);
            EXPECT_LE(difference(wet.at(p), dry.at(p)), 6) << g.x;
        }
        // The ground mesh is released and the device drained before the renderer that owns it is
        // destroyed.
        renderer.destroyMesh(ground);
        device->waitIdle();
    }
    device.reset();
    // Any validation error raised during rendering or teardown would raise the count above its
    // starting value.
    EXPECT_EQ(rhi::vulkan::validationErrorCount.load(), errorsBefore) << "errores de validación";
}

} // namespace
} // namespace zlvr::water
