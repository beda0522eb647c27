// Paths laid on a generated terrain and drawn through the real renderer with
// the terrain renderer, on the Vulkan device (lavapipe here) with validation
// on. The frame is kept as "caminos_gpu.png" in the test scratch folder for a
// look by eye.
#include "paths/PathRenderer.h"

#include "engine/platform/Files.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/rhi/Device.h"
#include "engine/rhi/vulkan/VulkanDevice.h"
#include "environment/TimeOfDay.h"
#include "paths/PathMeshes.h"
#include "paths/PathNetwork.h"
#include "paths/TerrainUnderPaths.h"
#include "support/LogCapture.h"
#include "terrain/TerrainGeneration.h"
#include "terrain/TerrainRenderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace zlvr::paths {
namespace {

struct Capture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;
    glm::ivec3 at(glm::ivec2 p) const {
        const size_t i = (size_t(p.y) * width + size_t(p.x)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
};

TEST(PathRendererGpu, PathsOnTheGeneratedTerrainDrawWithoutValidationErrors) {
    setenv("SDL_VIDEO_DRIVER", "offscreen", 0);
    test::LogCapture log;
    const uint32_t errorsBefore = rhi::vulkan::validationErrorCount.load();
    terrain::TerrainGrid grid;
    terrain::generateTerrain(grid, terrain::TerrainGenParams{});

    // A stone junction of three arms, an asphalt bend and a wooden stretch,
    // laid as the path tool lays them: nodes on the ground, the ground
    // levelled under each stretch, then sunk under the finished surface.
    PathNetwork network;
    const auto node = [&](float x, float z) { return network.addNode({x, grid.heightAt(x, z) + 0.02f, z}); };
    const auto lay = [&](uint32_t a, uint32_t b, float width, uint8_t style) {
        levelTerrainUnderSegment(grid, network.nodes[a].position, network.nodes[b].position, width, 3.0f);
        network.addSegment(a, b, width, style);
    };
    const uint32_t centre = node(512, 640);
    lay(centre, node(500, 632), 4.0f, PathStone);
    lay(centre, node(526, 634), 4.0f, PathStone);
    const uint32_t bendAt = node(514, 658);
    lay(centre, bendAt, 3.0f, PathAsphalt);
    lay(bendAt, node(500, 670), 3.0f, PathAsphalt);
    lay(bendAt, node(530, 668), 2.5f, PathWood);
    // The levelling moved the ground under the nodes a little; the paths
    // keep the heights they were laid at.
    const PathMeshes meshes = buildPathMeshes(network);
    const terrain::SampleRect sunk = sinkTerrainUnderPaths(grid, meshes);
    EXPECT_TRUE(sinkTerrainUnderPaths(grid, meshes).empty());
    (void)sunk;

    {
        Window window(WindowDesc{.title = "Prueba caminos", .width = 480, .height = 270});
        std::unique_ptr<rhi::Device> device =
            rhi::createDevice(rhi::DeviceDesc{.backend = rhi::Backend::Vulkan, .validation = 1, .vsync = 0}, window);
        {
            render::Renderer renderer(*device);
            terrain::TerrainRenderer terrainRenderer(renderer, grid);
            PathRenderer paths(renderer, network);
            environment::lightingForHour(11.0f).applyTo(renderer.settings);

            render::CameraView view;
            view.eye = {512.0f, grid.heightAt(512, 690) + 22.0f, 690.0f};
            view.target = {512.0f, grid.heightAt(512, 650), 650.0f};

            std::optional<Capture> got;
            for (int frame = 0; frame < 3; ++frame) {
                terrainRenderer.updateDirtyRegion();
                paths.draw();
                if (frame == 1) paths.drawPreview(network.nodes[centre].position, {540.0f, grid.heightAt(540, 648), 648.0f}, 4.0f, true);
                if (frame == 2)
                    device->setCaptureCallback([&](uint32_t w, uint32_t h, std::vector<uint8_t> px) {
                        got = Capture{w, h, std::move(px)};
                    });
                ASSERT_TRUE(renderer.renderFrame(view, 0.0, {}));
            }
            device->waitIdle();
            ASSERT_TRUE(got.has_value());
            ASSERT_TRUE(writePng(std::filesystem::path(ZLVR_TEST_TMP) / "caminos_gpu.png", got->width, got->height,
                                 got->pixels));
            EXPECT_TRUE(paths.styleMeshes[PathStone] && paths.styleMeshes[PathAsphalt] && paths.styleMeshes[PathWood]);
            EXPECT_TRUE(paths.curbMesh);

            // The middle of each path shows its surface, not the grass around it.
            const auto pixelOf = [&](glm::vec3 p) {
                const glm::vec4 c = renderer.frameConstants.viewProj * glm::vec4(p, 1.0f);
                const glm::vec2 ndc = glm::vec2(c) / c.w;
                return glm::ivec2(int((ndc.x * 0.5f + 0.5f) * float(got->width)),
                                  int((0.5f - ndc.y * 0.5f) * float(got->height)));
            };
            const auto onPath = [&](float x, float z) {
                return glm::vec3(x, network.nodes[centre].position.y + kPathLift, z);
            };
            const glm::ivec3 stone = got->at(pixelOf(onPath(506, 636.5f)));
            const glm::ivec3 grass = got->at(pixelOf(glm::vec3(490, grid.heightAt(490, 650), 650)));
            EXPECT_GT(grass.g, grass.b) << grass.r << "," << grass.g << "," << grass.b;
            EXPECT_LT(std::abs(stone.r - stone.g), 40) << "stone is grey: " << stone.r << "," << stone.g << ","
                                                       << stone.b;
            EXPECT_GT(std::abs(stone.g - grass.g) + std::abs(stone.r - grass.r), 30);

            // Close to the three-way junction at the bend, for a look at the
            // pad, the curbs and the seams.
            view.eye = {506.0f, network.nodes[bendAt].position.y + 7.0f, 668.0f};
            view.target = network.nodes[bendAt].position;
            got.reset();
            device->setCaptureCallback([&](uint32_t w, uint32_t h, std::vector<uint8_t> px) {
                got = Capture{w, h, std::move(px)};
            });
            paths.draw();
            ASSERT_TRUE(renderer.renderFrame(view, 0.0, {}));
            device->waitIdle();
            ASSERT_TRUE(got.has_value());
            writePng(std::filesystem::path(ZLVR_TEST_TMP) / "caminos_gpu_cerca.png", got->width, got->height,
                     got->pixels);
        }
        device.reset();
    }
    EXPECT_EQ(rhi::vulkan::validationErrorCount.load(), errorsBefore) << "errores de validación";
    EXPECT_FALSE(log.contains("sin destruir")) << log.text();
}

} // namespace
} // namespace zlvr::paths
