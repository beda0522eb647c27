// Plants and grass through the real renderer on a real driver (lavapipe here)
// with validation on; the frame is written as "vegetation_gpu.png" in the
// test scratch folder for a look by eye.
#include "vegetation/VegetationRenderer.h"

#include "buildings/PieceCatalog.h"
#include "buildings/PlacedObjectStore.h"
#include "engine/platform/Files.h"
#include "engine/platform/Window.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/Renderer.h"
#include "engine/rhi/vulkan/VulkanDevice.h"
#include "paths/PathNetwork.h"
#include "support/LogCapture.h"
#include "terrain/TerrainGrid.h"
#include "vegetation/PlantStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace zlvr::vegetation {
namespace {

constexpr uint32_t kWidth = 480;
constexpr uint32_t kHeight = 270;

struct Image {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
    // Mean colour of a 5 x 5 block.
    glm::vec3 around(glm::ivec2 p) const {
        glm::vec3 sum(0.0f);
        for (int y = -2; y <= 2; ++y)
            for (int x = -2; x <= 2; ++x) {
                const glm::ivec2 q = glm::clamp(p + glm::ivec2(x, y), glm::ivec2(0),
                                                glm::ivec2(int(width) - 1, int(height) - 1));
                const size_t i = (size_t(q.y) * width + size_t(q.x)) * 4;
                sum += glm::vec3(pixels[i], pixels[i + 1], pixels[i + 2]);
            }
        return sum / 25.0f;
    }
};

TEST(VegetationGpu, PlantsAndGrassDrawWithoutValidationErrors) {
    // Overwrite flag 0: the offscreen driver is used only when the environment has not already
    // chosen one, so a run with a display can still pick its own.
    setenv("SDL_VIDEO_DRIVER", "offscreen", 0);
    test::LogCapture log;
    auto window = std::make_unique<Window>(WindowDesc{.title = "Prueba vegetación", .width = int32_t(kWidth),
                                                      .height = int32_t(kHeight)});
    const uint32_t errorsBefore = rhi::vulkan::validationErrorCount.load();
    auto device =
        rhi::createDevice(rhi::DeviceDesc{.backend = rhi::Backend::Vulkan, .validation = 1, .vsync = 0}, *window);
    auto renderer = std::make_unique<render::Renderer>(*device);

    PlantStore plants;
    terrain::TerrainGrid terrain(129, 1.0f);
    paths::PathNetwork paths;
    buildings::PlacedObjectStore objects;
    buildings::PieceCatalog catalog;
    auto veg = std::make_unique<VegetationRenderer>(*renderer, plants, terrain, paths, objects, catalog);

    // Each plant's yaw comes from its seed, so the scene is the same on every run, yet the plants
    // do not all face one way.
    const auto plant = [&](uint8_t species, float x, float z, float scale, uint32_t seed) {
        PlantInstance p;
        p.species = species;
        p.x = x;
        p.z = z;
        p.scale = scale;
        p.seed = seed;
        p.yaw = 0.7f * float(seed);
        plants.add(p);
    };
    plant(0, 60.0f, 52.0f, 1.0f, 1);  // oak, centre of the view
    plant(1, 52.0f, 46.0f, 1.1f, 2);  // pine, left
    plant(2, 69.0f, 48.0f, 1.0f, 3);  // palm, right
    // These smaller plants stand between the oak (z = 52) and the eye (z = 72), so they appear in
    // front of it.
    plant(3, 56.0f, 60.0f, 1.0f, 4);
    plant(3, 65.0f, 59.0f, 1.2f, 5);
    // Six species-4 plants in a row 1.2 m apart, from x = 58 to x = 64.
    for (uint32_t i = 0; i < 6; ++i) plant(4, 58.0f + 1.2f * float(i), 63.0f, 1.0f, 10 + i);
    plant(5, 62.5f, 61.0f, 1.0f, 20);
    plant(6, 59.0f, 64.5f, 1.0f, 21);
    plant(0, 40.0f, -40.0f, 1.0f, 30); // beyond 80 m, drawn with its far parts

    render::MeshData ground;
    // The box's top face sits at y = 0 over the whole 0..128 square, level with the flat terrain.
    render::addBoxMinMax(ground, {0.0f, -0.5f, 0.0f}, {128.0f, 0.0f, 128.0f}, 0.25f, 0.0f);
    const render::MeshHandle groundMesh = renderer->createMesh(ground, "Suelo");
    render::Material soil;
    soil.colour = {0.12f, 0.2f, 0.07f, 1.0f};
    soil.roughness = 0.95f;

    // A fixed sun direction keeps the captured frame the same from run to run.
    renderer->settings.lightAzimuth = 150.0f;
    renderer->settings.lightElevation = 40.0f;
    render::CameraView camera;
    camera.eye = {60.0f, 3.5f, 72.0f};
    camera.target = {60.0f, 3.0f, 52.0f};
    const float aspect = float(kWidth) / float(kHeight);

    std::optional<Image> image;
    for (int frame = 0; frame < 24; ++frame) { // enough frames for the grass cache to fill
        renderer->drawMesh(groundMesh, glm::mat4(1.0f), soil);
        veg->draw(camera, aspect);
        if (frame == 23)
            device->setCaptureCallback([&](uint32_t w, uint32_t h, std::vector<uint8_t> px) {
                image = Image{w, h, std::move(px)};
            });
        // Ground and vegetation are queued again before each renderFrame. The time starts at 5 s
        // and advances 1/60 s per frame.
        ASSERT_TRUE(renderer->renderFrame(camera, 5.0 + frame / 60.0, {}));
    }
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(veg->plantsDrawn, 14u);
    EXPECT_GT(veg->grassDrawn, 1000u);
    ASSERT_TRUE(writePng(std::filesystem::path(ZLVR_TEST_TMP) / "vegetation_gpu.png", image->width, image->height,
                         image->pixels));

    // The oak's crown fills the middle of the view: leaf green, not sky.
    const glm::vec4 c = renderer->frameConstants.viewProj * glm::vec4(60.0f, 4.6f, 52.0f, 1.0f);
    const glm::vec2 ndc = glm::vec2(c) / c.w;
    // NDC x in −1..1 maps to 0..width. y is flipped because image rows run downward. For example,
    // NDC (0, 0) gives pixel (240, 135).
    const glm::ivec2 crown{int((ndc.x * 0.5f + 0.5f) * float(kWidth)), int((0.5f - ndc.y * 0.5f) * float(kHeight))};
    const glm::vec3 leaf = image->around(crown);
    EXPECT_GT(leaf.g, leaf.b) << leaf.r << " " << leaf.g << " " << leaf.b;
    // Row 4 at the centre column is near the top of the frame, above the scene. The test expects
    // it bluer than the crown.
    const glm::vec3 sky = image->around({int(kWidth) / 2, 4});
    EXPECT_GT(sky.b, leaf.b);

    veg.reset();
    renderer->destroyMesh(groundMesh);
    renderer.reset();
    device.reset();
    window.reset();
    EXPECT_EQ(rhi::vulkan::validationErrorCount.load(), errorsBefore) << "errores de validación";
    EXPECT_FALSE(log.contains("sin destruir")) << log.text();
}

} // namespace
} // namespace zlvr::vegetation
