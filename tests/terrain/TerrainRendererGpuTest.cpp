// The terrain of a new park drawn through the real renderer on the Vulkan
// device (lavapipe here) with validation on. The frame is kept as
// "terreno_gpu.png" in the test scratch folder for a look by eye.
#include "engine/platform/Files.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/rhi/Device.h"
#include "engine/rhi/vulkan/VulkanDevice.h"
#include "terrain/TerrainGeneration.h"
#include "terrain/TerrainRenderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace zlvr::terrain {
namespace {

struct Capture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;
    glm::ivec3 at(uint32_t x, uint32_t y) const {
        const size_t i = (size_t(y) * width + x) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
};

TEST(TerrainRendererGpu, GeneratedTerrainIsDrawnWithoutValidationErrors) {
    setenv("SDL_VIDEO_DRIVER", "offscreen", 0);
    const uint32_t errorsBefore = rhi::vulkan::validationErrorCount.load();
    TerrainGrid grid;
    generateTerrain(grid, TerrainGenParams{});
    {
        Window window(WindowDesc{.title = "Prueba terreno", .width = 480, .height = 270});
        std::unique_ptr<rhi::Device> device =
            rhi::createDevice(rhi::DeviceDesc{.backend = rhi::Backend::Vulkan, .validation = 1, .vsync = 0}, window);
        {
            render::Renderer renderer(*device);
            TerrainRenderer terrain(renderer, grid);

            // Standing over the flat interior, looking across it towards the
            // ridges on the far border.
            render::CameraView view;
            view.eye = {512.0f, 45.0f, 760.0f};
            view.target = {512.0f, 22.0f, 600.0f};

            auto capture = [&](const char* file) {
                std::optional<Capture> got;
                device->setCaptureCallback([&](uint32_t w, uint32_t h, std::vector<uint8_t> px) {
                    got = Capture{w, h, std::move(px)};
                });
                for (int frame = 0; frame < 3 && !got; ++frame) {
                    terrain.updateDirtyRegion();
                    EXPECT_TRUE(renderer.renderFrame(view, 0.0, {}));
                }
                device->waitIdle();
                EXPECT_TRUE(got.has_value());
                if (got) writePng(std::filesystem::path(ZLVR_TEST_TMP) / file, got->width, got->height, got->pixels);
                return got.value_or(Capture{});
            };

            const Capture c = capture("terreno_gpu.png");
            ASSERT_EQ(c.pixels.size(), size_t(c.width) * c.height * 4);
            EXPECT_GT(terrain.chunksDrawn, 0u);
            EXPECT_LT(terrain.chunksDrawn, uint32_t(terrain.chunksPerSide * terrain.chunksPerSide));
            EXPECT_GT(terrain.chunksPerLod[0], 0u);
            EXPECT_GT(terrain.shadowChunksDrawn, 0u);

            // The lower third of the picture is ground (grass, dirt or sand:
            // blue the weakest channel, not black); the top rows are sky.
            int ground = 0, grass = 0, samples = 0;
            for (uint32_t y = c.height * 2 / 3; y < c.height; y += 7) {
                for (uint32_t x = 0; x < c.width; x += 11) {
                    const glm::ivec3 p = c.at(x, y);
                    ++samples;
                    if (p.b < p.r && p.b < p.g && p.r + p.g > 60) ++ground;
                    if (p.g > p.r && p.g > p.b) ++grass;
                }
            }
            EXPECT_EQ(ground, samples);
            EXPECT_GT(grass, samples / 4) << grass << " de " << samples;
            const glm::ivec3 sky = c.at(c.width / 2, 2);
            EXPECT_GT(sky.b, sky.r) << sky.r << "," << sky.g << "," << sky.b;

            // The brush ring and the cell grid come from the push constants:
            // a closer view with both on differs from the same view without.
            view.eye = {512.0f, 32.0f, 640.0f};
            view.target = {512.0f, 20.0f, 610.0f};
            const Capture plain = capture("terreno_gpu_cerca.png");
            terrain.setBrush(glm::vec3(512.0f, grid.heightAt(512.0f, 612.0f), 612.0f), 6.0f);
            terrain.showGrid = true;
            const Capture marked = capture("terreno_gpu_pincel.png");
            ASSERT_EQ(plain.pixels.size(), marked.pixels.size());
            int yellow = 0;
            for (uint32_t y = 0; y < marked.height; ++y) {
                for (uint32_t x = 0; x < marked.width; ++x) {
                    const glm::ivec3 p = marked.at(x, y), q = plain.at(x, y);
                    if (p.r > q.r + 40 && p.r > p.b + 60) ++yellow;
                }
            }
            EXPECT_GT(yellow, 200);

            // An edit is uploaded by the next update and drawn without fault.
            for (int32_t j = 600; j <= 620; ++j)
                for (int32_t i = 500; i <= 520; ++i) grid.setHeight(i, j, grid.sampleHeight(i, j) - 3.0f);
            terrain.markDirty({500, 600, 520, 620});
            terrain.updateDirtyRegion();
            EXPECT_EQ(terrain.lastUploaded.x0, 499);
            ASSERT_TRUE(renderer.renderFrame(view, 0.0, {}));
            device->waitIdle();
        }
        device.reset();
    }
    EXPECT_EQ(rhi::vulkan::validationErrorCount.load(), errorsBefore) << "errores de validación";
}

} // namespace
} // namespace zlvr::terrain
