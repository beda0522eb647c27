// The whole frame on a real driver (lavapipe here) with validation on: a
// small park-like scene through every pass, checked by pixel and written as
// "renderer_gpu.png" in the test scratch folder for a look by eye.
#include "engine/platform/Files.h"
#include "engine/platform/Window.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/Renderer.h"
#include "engine/rhi/vulkan/VulkanDevice.h"
#include "support/LogCapture.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace zlvr::render {
namespace {

constexpr uint32_t kWidth = 480;
constexpr uint32_t kHeight = 270;

struct Image {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
    glm::vec3 at(glm::ivec2 p) const {
        const size_t i = (size_t(p.y) * width + size_t(p.x)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    // Mean of a 5 x 5 block, so single-pixel dithering does not decide a check.
    glm::vec3 around(glm::ivec2 p) const {
        glm::vec3 sum(0.0f);
        for (int y = -2; y <= 2; ++y) {
            for (int x = -2; x <= 2; ++x) sum += at(glm::clamp(p + glm::ivec2(x, y), glm::ivec2(0),
                                                               glm::ivec2(int(width) - 1, int(height) - 1)));
        }
        return sum / 25.0f;
    }
};

float lum(glm::vec3 c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

class RendererGpu : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEO_DRIVER", "offscreen", 0);
        const glm::ivec2 size = windowSize();
        window = std::make_unique<Window>(WindowDesc{.title = "Prueba renderer", .width = size.x, .height = size.y});
        errorsBefore = rhi::vulkan::validationErrorCount.load();
        device = rhi::createDevice(rhi::DeviceDesc{.backend = rhi::Backend::Vulkan, .validation = 1, .vsync = 0},
                                   *window);
        renderer = std::make_unique<Renderer>(*device);
    }
    void TearDown() override {
        renderer.reset();
        device.reset();
        window.reset();
        EXPECT_EQ(rhi::vulkan::validationErrorCount.load(), errorsBefore) << "errores de validación";
        EXPECT_FALSE(log.contains("sin destruir")) << log.text();
    }

    virtual glm::ivec2 windowSize() const { return {int(kWidth), int(kHeight)}; }

    // Screen pixel of a world point with this frame's camera.
    glm::ivec2 project(glm::vec3 p) const {
        const glm::vec4 c = renderer->frameConstants.viewProj * glm::vec4(p, 1.0f);
        const glm::vec2 ndc = glm::vec2(c) / c.w;
        const glm::vec2 size = windowSize();
        return {int((ndc.x * 0.5f + 0.5f) * size.x), int((0.5f - ndc.y * 0.5f) * size.y)};
    }

    // The last of three frames drawn with `queue` filling each frame's queues.
    Image draw(const CameraView& camera, const std::function<void()>& queue) {
        std::optional<Image> image;
        for (int frame = 0; frame < 3; ++frame) {
            queue();
            if (frame == 2) {
                device->setCaptureCallback([&](uint32_t w, uint32_t h, std::vector<uint8_t> px) {
                    image = Image{w, h, std::move(px)};
                });
            }
            EXPECT_TRUE(renderer->renderFrame(camera, 10.0, {}));
        }
        EXPECT_TRUE(image.has_value());
        const glm::ivec2 size = windowSize();
        return image.value_or(
            Image{uint32_t(size.x), uint32_t(size.y), std::vector<uint8_t>(size_t(size.x) * size.y * 4)});
    }

    test::LogCapture log;
    std::unique_ptr<Window> window;
    std::unique_ptr<rhi::Device> device;
    std::unique_ptr<Renderer> renderer;
    uint32_t errorsBefore = 0;
};

TEST_F(RendererGpu, SceneThroughEveryPassShowsSkyLightShadowAndGlow) {
    ASSERT_TRUE(log.contains("Renderer listo (HDR, 3 cascadas de sombras de 2048px)"));
    ASSERT_EQ(device->swapchainWidth(), kWidth);

    MeshData ground;
    addBoxMinMax(ground, glm::vec3(-400.0f, -0.5f, -400.0f), glm::vec3(400.0f, 0.0f, 400.0f), 0.25f, 0.0f);
    MeshData box;
    addBoxMinMax(box, glm::vec3(-0.5f, 0.0f, -0.5f), glm::vec3(0.5f, 1.0f, 0.5f), 1.0f, 0.02f);
    const MeshHandle groundMesh = renderer->createMesh(ground, "Suelo");
    const MeshHandle boxMesh = renderer->createMesh(box, "Caja");
    ASSERT_FALSE(groundMesh.isNull());

    // Sun from +x, a little towards the camera: shadows fall to the left on screen.
    renderer->settings.lightAzimuth = 100.0f;
    renderer->settings.lightElevation = 35.0f;
    CameraView camera;
    camera.eye = glm::vec3(6.0f, 4.5f, 14.0f);
    camera.target = glm::vec3(-0.5f, 1.5f, 0.0f);

    const glm::mat4 towerModel = glm::scale(glm::mat4(1.0f), glm::vec3(2.0f, 3.0f, 2.0f)); // x, z in -1..1
    Material stone;
    stone.colour = glm::vec4(0.75f, 0.72f, 0.68f, 1.0f);
    stone.roughness = 0.8f;
    Material grass;
    grass.colour = glm::vec4(0.32f, 0.45f, 0.22f, 1.0f);
    grass.roughness = 0.95f;
    Material painted;
    painted.roughness = 0.5f;
    std::vector<InstanceData> row;
    for (int i = 0; i < 5; ++i) {
        InstanceData d;
        d.model = glm::translate(glm::mat4(1.0f), glm::vec3(-6.0f + 3.0f * float(i), 0.0f, -5.0f)) *
                  glm::scale(glm::mat4(1.0f), glm::vec3(1.2f));
        d.params = glm::vec4(0.15f, 0.3f, 0.95f, 1.0f);
        row.push_back(d);
    }
    // A red lamp low over the ground inside the tower's shadow, where only the sky lights the ground.
    const glm::vec3 lampPosition(-4.4f, 0.3f, -0.8f);

    // A skinned "character": the box with one bone whose palette matrix
    // stretches it to 1.5 m, tinted yellow through its skin records.
    std::vector<InstanceData> skin(box.vertices.size());
    for (InstanceData& v : skin) {
        v.model[0] = glm::vec4(0.0f);                    // joints
        v.model[1] = glm::vec4(1.0f, 0.0f, 0.0f, 0.0f);  // weights
        v.model[2] = glm::vec4(0.9f, 0.75f, 0.1f, 0.0f); // colour, no tint
        v.model[3] = glm::vec4(1.0f, 0.0f, 0.0f, 0.0f);  // occlusion, no head
    }
    InstanceData bone;
    bone.model = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.5f, 1.0f));
    SkinnedMeshHandles character{boxMesh, renderer->createStorageBuffer(skin, "Personaje: piel"),
                                 renderer->createStorageBuffer(std::span(&bone, 1), "Personaje: animaciones")};
    std::vector<InstanceData> characterRecords(2);
    characterRecords[0].model = glm::translate(glm::mat4(1.0f), glm::vec3(3.5f, 0.0f, 3.0f));
    characterRecords[1].model = glm::mat4(glm::vec4(1.0f), glm::vec4(0.0f), glm::vec4(0.0f), glm::vec4(0.0f));

    std::optional<Image> image;
    bool uiCalled = false;
    for (int frame = 0; frame < 3; ++frame) {
        renderer->drawMesh(groundMesh, glm::mat4(1.0f), grass);
        renderer->drawMesh(boxMesh, towerModel, stone);
        renderer->drawInstanced(boxMesh, row, painted, true);
        renderer->drawSkinnedInstanced(character, characterRecords, Material{}, true, 1);
        renderer->lights.push_back(PointLight{.position = lampPosition, .range = 1.8f,
                                              .colour = glm::vec3(1.0f, 0.15f, 0.02f), .intensity = 6.0f});
        if (frame == 2) {
            device->setCaptureCallback([&](uint32_t w, uint32_t h, std::vector<uint8_t> px) {
                image = Image{w, h, std::move(px)};
            });
        }
        ASSERT_TRUE(renderer->renderFrame(camera, 10.0 + frame / 60.0, [&](rhi::CommandList&) { uiCalled = true; }));
    }
    ASSERT_TRUE(image.has_value());
    EXPECT_TRUE(uiCalled);
    EXPECT_EQ(renderer->stats.drawsRecorded, 4u);
    EXPECT_EQ(renderer->stats.instancesQueued, 7u);
    EXPECT_EQ(renderer->stats.lightsUsed, 1u);
    EXPECT_GT(renderer->stats.drawCalls, 20u);
    ASSERT_TRUE(writePng(std::filesystem::path(ZLVR_TEST_TMP) / "renderer_gpu.png", image->width, image->height,
                         image->pixels));

    // Sky: the top of the picture is bright and blue.
    const glm::vec3 sky = image->around({int(kWidth) / 2, 6});
    EXPECT_GT(sky.b, sky.r + 10.0f) << "cielo " << sky.r << " " << sky.g << " " << sky.b;
    EXPECT_GT(sky.b, 140.0f);

    // The tower's face towards the sun is clearly brighter than its face towards the camera.
    const glm::vec3 sunFace = image->around(project({1.0f, 1.5f, 0.0f}));
    const glm::vec3 frontFace = image->around(project({0.0f, 1.5f, 1.0f}));
    EXPECT_GT(lum(sunFace), 150.0f) << sunFace.r;
    EXPECT_GT(lum(sunFace), lum(frontFace) * 1.15f) << lum(sunFace) << " vs " << lum(frontFace);

    // Ground in the tower's shadow (cast towards -x) against sunlit ground at the same distance.
    const glm::vec3 shadowed = image->around(project({-2.2f, 0.0f, -0.2f}));
    const glm::vec3 sunlit = image->around(project({-3.0f, 0.0f, 3.0f}));
    EXPECT_LT(lum(shadowed) * 1.6f, lum(sunlit)) << lum(shadowed) << " vs " << lum(sunlit);
    EXPECT_GT(lum(shadowed), 8.0f); // the sky still lights the shadow

    // The instanced boxes carry their own colour.
    const glm::vec3 instance = image->around(project({0.0f, 1.2f, -4.7f}));
    EXPECT_GT(instance.b, instance.r + 30.0f) << instance.r << " " << instance.b;

    // The red lamp tints the shadowed ground under it.
    const glm::vec3 glow = image->around(project(lampPosition * glm::vec3(1.0f, 0.0f, 1.0f)));
    EXPECT_GT(glow.r, glow.g + 40.0f) << glow.r << " " << glow.g;
    EXPECT_GT(glow.r, shadowed.r + 60.0f) << glow.r << " " << shadowed.r;

    // The skinned box stands 1.5 m tall in its skin colour: at 1.4 m on its
    // front face it is yellow (far less blue than grass), where an unstretched
    // box would show the ground beyond it.
    const glm::vec3 skinned = image->around(project({3.5f, 1.4f, 3.5f}));
    EXPECT_LT(skinned.b, 0.45f * skinned.g) << skinned.r << " " << skinned.g << " " << skinned.b;

    // Depth-only programs are handed only the vertex attributes they read.
    std::istringstream lines(log.text());
    for (std::string line; std::getline(lines, line);) {
        EXPECT_FALSE(line.find("not consumed by vertex shader") != std::string::npos &&
                     line.find("name = Shadow") != std::string::npos)
            << line;
    }

    renderer->destroyBuffer(character.skinBuffer);
    renderer->destroyBuffer(character.animationBuffer);
    EXPECT_EQ(device->stats().validationErrors, errorsBefore);
}

// Mean green level of a row between columns x0 and x1.
float rowMean(const Image& image, int y, int x0, int x1) {
    float sum = 0.0f;
    for (int x = x0; x < x1; ++x) sum += image.at({x, y}).g;
    return sum / float(x1 - x0);
}

// Larger than the first fixture: the occlusion pass works at half this size,
// and the banding it once showed came from how its pixels fall on the depth
// texels.
class RendererGpuWide : public RendererGpu {
protected:
    glm::ivec2 windowSize() const override { return {800, 450}; }
};

TEST_F(RendererGpuWide, AmbientOcclusionLeavesFlatGroundAloneAndDarkensCreases) {
    const int width = windowSize().x;
    const int height = windowSize().y;
    // Ground far larger than the view, a mid colour well below white, and a
    // block standing on it; no fog, which would wash the occlusion out far away.
    MeshData ground;
    addBoxMinMax(ground, glm::vec3(-3000.0f, -1.0f, -3000.0f), glm::vec3(3000.0f, 0.0f, 3000.0f), 1.0f, 0.0f);
    MeshData block;
    addBoxMinMax(block, glm::vec3(-1.0f, 0.0f, -1.0f), glm::vec3(1.0f, 2.0f, 1.0f), 1.0f, 0.0f);
    const MeshHandle groundMesh = renderer->createMesh(ground, "Suelo");
    const MeshHandle blockMesh = renderer->createMesh(block, "Bloque");
    Material matte;
    matte.colour = glm::vec4(0.2f, 0.28f, 0.16f, 1.0f);
    matte.roughness = 1.0f;
    const glm::mat4 blockModel = glm::translate(glm::mat4(1.0f), glm::vec3(40.0f, 0.0f, -20.0f));
    auto queue = [&] {
        renderer->drawMesh(groundMesh, glm::mat4(1.0f), matte);
        renderer->drawMesh(blockMesh, blockModel, matte);
    };

    // The park camera's overview: 230 m away, 24 degrees down, near plane 1 m,
    // so the ground is seen at grazing angles up to the horizon.
    CameraView overview;
    overview.eye = glm::vec3(0.0f, 230.0f * std::sin(0.4189f), 230.0f * std::cos(0.4189f));
    overview.nearPlane = 1.0f;
    // Close to the block, with its foot in the middle of the view.
    CameraView close;
    close.eye = glm::vec3(40.0f, 4.0f, -8.0f);
    close.target = glm::vec3(40.0f, 0.5f, -20.0f);

    renderer->settings.fog = 0;
    renderer->settings.ssao = 0;
    const Image closePlain = draw(close, queue);
    const Image overviewPlain = draw(overview, queue);
    renderer->settings.ssao = 1;
    const Image overviewAo = draw(overview, queue);
    const int horizon = project({0.0f, 0.0f, -1.0e5f}).y;
    const Image closeAo = draw(close, queue);
    ASSERT_TRUE(writePng(std::filesystem::path(ZLVR_TEST_TMP) / "renderer_ao_overview.png", overviewAo.width,
                         overviewAo.height, overviewAo.pixels));

    // Rows of open ground (left of the block) come out the same with and
    // without occlusion: no bands, however far and flat the ground.
    for (int y = std::max(0, horizon + 2); y < height; ++y) {
        const float with = rowMean(overviewAo, y, 0, width / 3);
        const float without = rowMean(overviewPlain, y, 0, width / 3);
        ASSERT_NEAR(with, without, 1.5f) << "fila " << y;
    }

    // The ground at the foot of the block's near face darkens; the open
    // ground beside it does not.
    const glm::ivec2 foot = project({40.0f, 0.0f, -18.85f});
    const glm::ivec2 open = project({46.0f, 0.0f, -14.0f});
    EXPECT_LT(lum(closeAo.around(foot)), 0.85f * lum(closePlain.around(foot)))
        << lum(closeAo.around(foot)) << " vs " << lum(closePlain.around(foot));
    EXPECT_NEAR(lum(closeAo.around(open)), lum(closePlain.around(open)), 2.0f);
}

// A uniform RGBA8 texture with a full mip chain.
Handle<rhi::TextureTag> plainTexture(rhi::Device& device, rhi::Format format, glm::u8vec4 texel, const char* name) {
    constexpr uint32_t kSide = 64;
    std::vector<uint8_t> texels;
    for (uint32_t i = 0; i < kSide * kSide; ++i) texels.insert(texels.end(), {texel.r, texel.g, texel.b, texel.a});
    const auto t = device.createTexture(
        {.width = kSide, .height = kSide, .mipLevels = 7, .format = format, .usage = rhi::TextureUsage::Sampled,
         .name = name});
    device.uploadTexture(t, texels);
    return t;
}

TEST_F(RendererGpu, TrianglesWithOneUvShadeLikeTexturedNeighbours) {
    // Discs facing the camera; in one every vertex has the same uv, so the
    // texture coordinate has no screen derivatives, in the other the uvs
    // spread over the texture. With a uniform colour texture and a flat
    // surface map, both must look the same, drawn singly and instanced.
    auto disc = [](bool oneUv) {
        MeshData m;
        const uint32_t sides = 24;
        auto uv = [&](float x, float y) { return oneUv ? glm::vec2(0.3f, 0.6f) : glm::vec2(x, y) * 0.5f + 0.5f; };
        m.vertices.push_back(Vertex{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, uv(0.0f, 0.0f)});
        for (uint32_t i = 0; i <= sides; ++i) {
            const float a = 6.2831853f * float(i) / float(sides);
            m.vertices.push_back(Vertex{{std::cos(a), std::sin(a), 0.0f}, {0.0f, 0.0f, 1.0f},
                                        uv(std::cos(a), std::sin(a))});
        }
        for (uint32_t i = 0; i < sides; ++i) m.indices.insert(m.indices.end(), {0u, i + 1, i + 2});
        return m;
    };
    MeshData wall;
    addBoxMinMax(wall, glm::vec3(-40.0f, -40.0f, -13.0f), glm::vec3(40.0f, 40.0f, -12.0f), 1.0f, 0.0f);
    const MeshHandle oneUvMesh = renderer->createMesh(disc(true), "Disco de un uv");
    const MeshHandle spreadMesh = renderer->createMesh(disc(false), "Disco");
    const MeshHandle wallMesh = renderer->createMesh(wall, "Pared");
    const auto colour = plainTexture(*device, rhi::Format::RGBA8Srgb, {200, 120, 60, 255}, "Color");
    const auto surface = plainTexture(*device, rhi::Format::RGBA8Unorm, {128, 128, 150, 255}, "Relieve");
    Material textured;
    textured.colourTexture = colour;
    textured.surfaceTexture = surface;
    Material grey;
    grey.colour = glm::vec4(0.18f, 0.18f, 0.18f, 1.0f);

    CameraView camera;
    camera.eye = glm::vec3(0.0f, 0.0f, 9.0f);
    camera.target = glm::vec3(0.0f);
    const glm::vec3 singleAt(-2.5f, 1.2f, 0.0f), instancedAt(2.5f, 1.2f, 0.0f), below(0.0f, -2.4f, 0.0f);
    const std::array<InstanceData, 1> oneUvRecord{InstanceData{glm::translate(glm::mat4(1.0f), instancedAt),
                                                               glm::vec4(1.0f)}};
    const std::array<InstanceData, 1> spreadRecord{InstanceData{glm::translate(glm::mat4(1.0f), instancedAt + below),
                                                                glm::vec4(1.0f)}};
    renderer->settings.ssao = 0; // no occlusion halo on the wall behind
    const Image image = draw(camera, [&] {
        renderer->drawMesh(wallMesh, glm::mat4(1.0f), grey);
        renderer->drawMesh(oneUvMesh, glm::translate(glm::mat4(1.0f), singleAt), textured);
        renderer->drawMesh(spreadMesh, glm::translate(glm::mat4(1.0f), singleAt + below), textured);
        renderer->drawInstanced(oneUvMesh, oneUvRecord, textured, true);
        renderer->drawInstanced(spreadMesh, spreadRecord, textured, true);
    });
    ASSERT_TRUE(writePng(std::filesystem::path(ZLVR_TEST_TMP) / "renderer_one_uv.png", image.width, image.height,
                         image.pixels));

    // The two sit at different places in the view, so their sky reflections
    // differ a little; the fault this guards against gave a pale grey disc.
    for (const glm::vec3& at : {singleAt, instancedAt}) {
        const glm::vec3 oneUv = image.around(project(at));
        const glm::vec3 spread = image.around(project(at + below));
        for (const glm::vec3& c : {oneUv, spread}) EXPECT_GT(c.r, c.b + 60.0f) << c.r << " " << c.b; // orange
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(oneUv[c], spread[c], 20.0f) << "canal " << c << " en x " << at.x;
    }
    // Nothing blooms out of the discs onto the wall between them.
    const glm::vec3 gap = image.around(project({0.0f, 1.2f, -12.0f}));
    const glm::vec3 farWall = image.around(project({0.0f, 4.5f, -12.0f}));
    EXPECT_LT(lum(gap), lum(farWall) + 25.0f) << lum(gap) << " vs " << lum(farWall);
    device->destroyTexture(colour);
    device->destroyTexture(surface);
}

} // namespace
} // namespace zlvr::render
