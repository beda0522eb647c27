// Placed building pieces through the real renderer on a real driver (lavapipe
// here) with validation on: built-in materials with relief maps, lamp glass,
// a shop sign and a textured folder model, a hovered object and previews.
// The frame is written as "buildings_gpu.png" in the test scratch folder.
#include "buildings/BuildingRenderer.h"

#include "PlacedObjectFixture.h"
#include "engine/platform/Files.h"
#include "engine/platform/Window.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/Renderer.h"
#include "engine/rhi/vulkan/VulkanDevice.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace zlvr::buildings {
namespace {

// The same size drives the window and the mapping from clip space to a pixel offset in the
// captured frame.
constexpr uint32_t kWidth = 480;
constexpr uint32_t kHeight = 270;

// Wraps one box mesh as a catalog part; modelMaterial stays -1 unless the part points into a
// folder model's own materials.
PiecePart boxPart(BuildingMaterial material, glm::vec3 lo, glm::vec3 hi, int32_t modelMaterial = -1) {
    PiecePart p;
    p.material = material;
    render::addBoxMinMax(p.mesh, lo, hi, 1.0f, 0.02f);
    p.modelMaterial = modelMaterial;
    return p;
}

// Piece 0 uses built-in materials 0, 9 and 11; piece 1 is a folder model whose one part uses its
// own material 0.
PieceCatalog catalog() {
    PieceCatalog c;
    c.pieces.resize(2);
    // A small kiosk: tinted walls, a sign board and a glowing lamp.
    c[0].parts = {boxPart(0, {-2, 0, -2}, {2, 3, 2}), boxPart(9, {-0.3f, 3, -0.3f}, {0.3f, 3.6f, 0.3f}),
                  boxPart(11, {-1.5f, 2.2f, 2}, {1.5f, 2.9f, 2.1f})};
    // The bounds enclose all three boxes: the lamp top reaches 3.6 m and the sign's front face z
    // 2.1.
    c[0].boundsMin = {-2, 0, -2};
    c[0].boundsMax = {2, 3.6f, 2.1f};
    // A folder model with a checker texture.
    ModelMaterial m;
    m.textureWidth = 4;
    m.textureHeight = 4;
    // Sixteen RGBA pixels for a 4x4 image: (i + i / 4) % 2 alternates along a row and shifts one
    // place per row, e.g. i 0 gives 40, i 1 gives 230, i 4 gives 230; blue is 255 minus that
    // value.
    for (int i = 0; i < 16; ++i) {
        const uint8_t v = ((i + i / 4) % 2) ? 230 : 40;
        m.texturePixels.insert(m.texturePixels.end(), {v, v, uint8_t(255 - v), 255});
    }
    c[1].materials = {m};
    c[1].modelFile = "cubo.glb";
    c[1].parts = {boxPart(0, {-1, 0, -1}, {1, 2, 1}, 0)};
    c[1].boundsMin = {-1, 0, -1};
    c[1].boundsMax = {1, 2, 1};
    for (PieceId i = 0; i < 2; ++i) {
        c[i].id = i;
        // The radius is half the bounds' diagonal, so it encloses the whole box.
        c[i].radius = 0.5f * glm::length(c[i].boundsMax - c[i].boundsMin);
    }
    return c;
}

TEST(BuildingGpu, PlacedObjectsDrawWithoutValidationErrors) {
    // The final 0 keeps any driver already set in the environment.
    setenv("SDL_VIDEO_DRIVER", "offscreen", 0);
    test::LogCapture log;
    auto window = std::make_unique<Window>(WindowDesc{.title = "Prueba edificios", .width = int32_t(kWidth),
                                                      .height = int32_t(kHeight)});
    // Read before the device exists so the final check counts only errors raised during this test.
    const uint32_t errorsBefore = rhi::vulkan::validationErrorCount.load();
    auto device =
        rhi::createDevice(rhi::DeviceDesc{.backend = rhi::Backend::Vulkan, .validation = 1, .vsync = 0}, *window);
    auto renderer = std::make_unique<render::Renderer>(*device);

    PlacedObjectStore objects;
    auto buildings = std::make_unique<BuildingRenderer>(*renderer, objects, catalog());
    const auto place = [&](PieceId piece, glm::vec3 p, float yaw, uint8_t colour) {
        return objects.add(placedAt(piece, p, yaw, colour));
    };
    place(0, {0, 0, 0}, 0.0f, 6);
    place(0, {-7, 0, -3}, 0.5f, 2);
    place(1, {6, 0, 0}, 0.3f, 0);
    const uint32_t tilted = place(1, {3, 1, 6}, 0.0f, 0);
    // Tilting the fourth object exercises a model matrix that is not a plain yaw about the
    // vertical.
    objects.objects[tilted].tiltX = 0.6f;

    render::MeshData ground;
    render::addBoxMinMax(ground, {-40, -0.5f, -40}, {40, 0, 40}, 0.25f, 0.0f);
    const render::MeshHandle groundMesh = renderer->createMesh(ground, "Suelo");
    render::Material soil;
    soil.colour = {0.2f, 0.25f, 0.12f, 1.0f};

    render::CameraView camera;
    camera.eye = {0, 6, 16};
    camera.target = {0, 1.5f, 0};
    const float aspect = float(kWidth) / float(kHeight);
    // As in the renderer test, a flag of 1 draws the preview with the valid tint and 0 with the
    // invalid one.
    std::vector<ObjectPreview> previews = {{PlacedObject{}, 1}, {PlacedObject{}, 0}};
    previews[0].object.x = -4;
    previews[0].object.z = 6;
    previews[1].object.piece = 1;
    previews[1].object.x = 7;
    previews[1].object.z = 5;

    std::optional<std::vector<uint8_t>> pixels;
    // The capture callback is set only before the third renderFrame, so pixels holds that frame
    // alone.
    for (int frame = 0; frame < 3; ++frame) {
        renderer->drawMesh(groundMesh, glm::mat4(1.0f), soil);
        // Hovered index 2 picks the third placed object, matching how the renderer test marks its
        // object 1 as hovered.
        buildings->draw(camera, aspect, previews, 2);
        if (frame == 2)
            device->setCaptureCallback([&](uint32_t, uint32_t, std::vector<uint8_t> px) { pixels = std::move(px); });
        ASSERT_TRUE(renderer->renderFrame(camera, 12.0, {}));
    }
    // All four placed objects are counted; previews are not.
    EXPECT_EQ(buildings->drawnCount, 4u);
    ASSERT_TRUE(pixels.has_value());
    ASSERT_TRUE(writePng(std::filesystem::path(ZLVR_TEST_TMP) / "buildings_gpu.png", kWidth, kHeight, *pixels));

    // The kiosk's blue walls fill the middle of the view.
    const glm::vec4 c = renderer->frameConstants.viewProj * glm::vec4(0.0f, 1.0f, 2.0f, 1.0f);
    // The perspective divide gives normalised coordinates; the y term is flipped because pixel row
    // 0 is the top of the image.
    const glm::vec2 ndc = glm::vec2(c) / c.w;
    const size_t x = size_t((ndc.x * 0.5f + 0.5f) * float(kWidth));
    const size_t y = size_t((0.5f - ndc.y * 0.5f) * float(kHeight));
    // Four bytes per pixel, row-major at kWidth pixels per row.
    const uint8_t* p = pixels->data() + (y * kWidth + x) * 4;
    EXPECT_GT(p[2], p[0]) << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);

    // Resources are dropped in reverse order of creation so that the validation count and the leak
    // message below cover the full teardown.
    buildings.reset();
    renderer->destroyMesh(groundMesh);
    renderer.reset();
    device.reset();
    window.reset();
    EXPECT_EQ(rhi::vulkan::validationErrorCount.load(), errorsBefore) << "errores de validación";
    EXPECT_FALSE(log.contains("sin destruir")) << log.text();
}

} // namespace
} // namespace zlvr::buildings
