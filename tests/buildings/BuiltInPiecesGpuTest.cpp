// All 50 built-in pieces through the real renderer on a real driver (lavapipe
// here) with validation on, in a grid of ten by five seen from the front; the
// frame is written as "piezas_gpu.png" in the test scratch folder for a look
// by eye.
#include "buildings/PieceCatalog.h"

#include "engine/platform/Files.h"
#include "engine/platform/Window.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/Renderer.h"
#include "engine/render/SurfaceTextures.h"
#include "engine/rhi/vulkan/VulkanDevice.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <array>
#include <cstdlib>
#include <memory>
#include <optional>

namespace zlvr::buildings {
namespace {

constexpr uint32_t kWidthBuiltInPiecesGpu = 960;
constexpr uint32_t kHeightBuiltInPiecesGpu = 540;
constexpr float kSpacingX = 6.0f;
constexpr float kSpacingZ = 9.0f;

glm::vec3 slotOf(PieceId id) {
    // Ids 0-9 in the front row, left to right.
    return {(float(id % 10) - 4.5f) * kSpacingX, 0.0f, -float(id / 10) * kSpacingZ};
}

// Tightly packed RGBA8 pixels, four bytes each with no row padding, top row first; `at` returns
// the raw 0–255 byte values of R, G and B (not normalised) and needs p inside width × height.
struct Image {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
    glm::vec3 at(glm::ivec2 p) const {
        const size_t i = (size_t(p.y) * width + size_t(p.x)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
};

// Creates the window, a Vulkan device with validation and a renderer, then gives every part of
// every piece a mesh, draws four frames and captures the last. It writes that frame as a PNG and
// samples one pixel on the keep. Teardown runs in reverse order of creation, and only then is the
// validation error count compared, so errors raised during destruction count too.
TEST(BuiltInPiecesGpu, AllPiecesDrawWithoutValidationErrors) {
    // The last argument 0 keeps any video driver already set in the environment; the offscreen
    // driver lets SDL open the window with no display.
    setenv("SDL_VIDEO_DRIVER", "offscreen", 0);
    test::LogCapture log;
    auto window = std::make_unique<Window>(
        WindowDesc{.title = "Prueba piezas", .width = int32_t(kWidthBuiltInPiecesGpu), .height = int32_t(kHeightBuiltInPiecesGpu)});
    // Read before the device exists, so errors from device creation onwards are all counted in the
    // final comparison.
    const uint32_t errorsBefore = rhi::vulkan::validationErrorCount.load();
    auto device =
        rhi::createDevice(rhi::DeviceDesc{.backend = rhi::Backend::Vulkan, .validation = 1, .vsync = 0}, *window);
    auto renderer = std::make_unique<render::Renderer>(*device);

    // Textured materials 0-8 as the building drawing uses them; the lamp
    // glass glows; the sign faces get a plain bright colour.
    std::array<render::Material, kBuildingMaterialCount> materials;
    // Kept so each texture can be destroyed before the device goes.
    std::vector<Handle<rhi::TextureTag>> textures;
    for (uint8_t m = 0; m < kBuildingMaterialCount; ++m) {
        render::Material& mat = materials[m];
        mat.roughness = 0.8f;
        if (m <= 8) {
            // 256 → 128 → … → 1 makes nine mip levels (log2 256 + 1).
            const Handle<rhi::TextureTag> tex = device->createTexture({.width = 256,
                                                                      .height = 256,
                                                                      .mipLevels = 9,
                                                                      .format = rhi::Format::RGBA8Srgb,
                                                                      .usage = rhi::TextureUsage::Sampled,
                                                                      .name = "Material de edificio"});
            device->uploadTexture(tex, makeMaterialTexture(m, 256));
            textures.push_back(tex);
            mat.colourTexture = tex;
        } else if (m == kMaterialLampGlass) {
            mat.colour = {1.0f, 0.9f, 0.6f, 1.0f};
            mat.emissive = {2.0f, 1.7f, 1.0f};
        } else {
            mat.colour = {0.9f, 0.15f, 0.1f, 1.0f};
        }
    }
    // Tinted materials in a few palette colours so their parts stand out.
    materials[0].colour = {0.9f, 0.88f, 0.82f, 1.0f};
    // Materials 0, 2 and 7 are the tinted ones (see isTintedMaterial); they keep their texture and
    // also get a colour.
    materials[2].colour = {0.7f, 0.12f, 0.08f, 1.0f};
    materials[7].colour = {0.12f, 0.3f, 0.7f, 1.0f};

    // One entry per piece part; `material` indexes `materials`, so every part's material must be
    // below kBuildingMaterialCount.
    struct Draw {
        render::MeshHandle mesh;
        glm::mat4 model;
        uint8_t material;
    };
    std::vector<Draw> draws;
    for (PieceId id = 0; id < kBuiltInPieceCount; ++id) {
        const PieceInfo piece = buildPiece(id);
        ASSERT_FALSE(piece.parts.empty()) << id;
        for (const PiecePart& part : piece.parts)
            draws.push_back({renderer->createMesh(part.mesh, "Pieza de prueba"),
                             glm::translate(glm::mat4(1.0f), slotOf(id)), part.material});
    }

    render::MeshData ground;
    // The ground's top face is at y = 0, where pieces stand. It spans x −40..40 and z −50..10,
    // covering the grid's columns (x −27..27) and rows (z 0 to −27) with room for the pieces' own
    // extent.
    render::addBoxMinMax(ground, {-40.0f, -0.5f, -50.0f}, {40.0f, 0.0f, 10.0f}, 0.25f, 0.0f);
    const render::MeshHandle groundMesh = renderer->createMesh(ground, "Suelo");
    render::Material grass;
    grass.colour = {0.12f, 0.2f, 0.07f, 1.0f};
    grass.roughness = 0.95f;

    renderer->settings.lightAzimuth = 150.0f;
    renderer->settings.lightElevation = 40.0f;
    render::CameraView camera;
    // Above and in front of the grid, looking at a point between its front and back rows.
    camera.eye = {0.0f, 26.0f, 34.0f};
    camera.target = {0.0f, 0.0f, -17.0f};
    std::optional<Image> image;
    // Draws are queued again on every frame. The capture callback is installed only before frame
    // 3, so the saved image is the fourth frame. The time advances by 1/60 each frame.
    for (int frame = 0; frame < 4; ++frame) {
        renderer->drawMesh(groundMesh, glm::mat4(1.0f), grass);
        for (const Draw& d : draws) renderer->drawMesh(d.mesh, d.model, materials[d.material]);
        if (frame == 3)
            device->setCaptureCallback([&](uint32_t w, uint32_t h, std::vector<uint8_t> px) {
                image = Image{w, h, std::move(px)};
            });
        ASSERT_TRUE(renderer->renderFrame(camera, 10.0 + frame / 60.0, {}));
    }
    // `image` is filled only by the callback during renderFrame; if no capture happened this fails
    // before any pixel is read.
    ASSERT_TRUE(image.has_value());
    ASSERT_TRUE(
        writePng(std::filesystem::path(ZLVR_TEST_TMP) / "piezas_gpu.png", image->width, image->height, image->pixels));

    // The keep's stone body stands where it was placed: stone grey, not grass.
    const glm::vec4 c = renderer->frameConstants.viewProj * glm::vec4(slotOf(38) + glm::vec3(0.0f, 4.0f, 1.7f), 1.0f);
    const glm::vec2 ndc = glm::vec2(c) / c.w;
    // Maps NDC x from −1..1 onto 0..width and flips y because image row 0 is the top, so ndc (0,
    // 0) lands on pixel (480, 270).
    const glm::ivec2 keep{int((ndc.x * 0.5f + 0.5f) * float(kWidthBuiltInPiecesGpu)), int((0.5f - ndc.y * 0.5f) * float(kHeightBuiltInPiecesGpu))};
    const glm::vec3 stone = image->at(keep);
    // The grass colour (0.12, 0.2, 0.07) has blue well under 0.6 × green, so a grass pixel fails;
    // grey stone, with blue close to green, passes.
    EXPECT_GT(stone.b, 0.6f * stone.g) << stone.r << " " << stone.g << " " << stone.b;

    // Meshes and textures go before the renderer, the renderer before the device it was built on,
    // and the device before the window.
    for (const Draw& d : draws) renderer->destroyMesh(d.mesh);
    renderer->destroyMesh(groundMesh);
    for (Handle<rhi::TextureTag> t : textures) device->destroyTexture(t);
    renderer.reset();
    device.reset();
    window.reset();
    EXPECT_EQ(rhi::vulkan::validationErrorCount.load(), errorsBefore) << "errores de validación";
    // Fails if any log line captured during the test contains "sin destruir".
    EXPECT_FALSE(log.contains("sin destruir")) << log.text();
}

} // namespace
} // namespace zlvr::buildings
