// Litter, staff icons, a breakdown sign and sector outlines drawn through the
// real renderer on the Vulkan device (lavapipe here) with validation on. The
// frame is kept as "marcadores_gpu.png" in the test scratch folder for a look
// by eye.
#include "guests/render/ParkMarkerRenderer.h"

#include "coasters/CoasterStore.h"
#include "engine/platform/Files.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/rhi/Device.h"
#include "engine/rhi/vulkan/VulkanDevice.h"
#include "environment/TimeOfDay.h"
#include "management/ManagementState.h"
#include "support/LogCapture.h"
#include "terrain/TerrainGrid.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace zlvr {
namespace {

TEST(ParkMarkerGpu, LitterAndSectorOverlayDrawWithoutValidationErrors) {
    // The overwrite flag is 0, so a video driver already set in the environment wins; otherwise
    // SDL runs offscreen and the test needs no display.
    setenv("SDL_VIDEO_DRIVER", "offscreen", 0);
    test::LogCapture log;
    // The validation counter is shared by the whole process, so the test compares against this
    // snapshot rather than against zero.
    const uint32_t errorsBefore = rhi::vulkan::validationErrorCount.load();

    // A 65 by 65 grid at 1 m spacing whose height rises 0.05 per column along x, so the markers
    // sit on sloping ground.
    terrain::TerrainGrid grid(65, 1.0f);
    for (int j = 0; j < 65; ++j)
        for (int i = 0; i < 65; ++i) grid.setHeight(i, j, 0.05f * float(i));

    management::ManagementState state;
    for (int k = 0; k < 40; ++k) {
        // Forty items on an 8 by 5 lattice at 1.5 m spacing, x from 24 to 34.5 and z from 24 to
        // 30; the type alternates with k, and k * 37 wraps modulo 256 when cast to uint8_t.
        const float x = 24.0f + float(k % 8) * 1.5f, z = 24.0f + float(k / 8) * 1.5f;
        state.litter.add({x, grid.heightAt(x, z), z}, uint8_t(k % 2), uint8_t(k * 37), float(k) * 0.7f);
    }
    management::StaffMember cleaner;
    cleaner.position = {30.0f, grid.heightAt(30, 30), 30.0f};
    state.staff.push_back(cleaner);
    management::Sector sector;
    sector.minX = 20, sector.minZ = 20, sector.maxX = 40, sector.maxZ = 36, sector.colour = 4;
    state.sectors.push_back(sector);
    coasters::CoasterStore rides;
    coasters::Coaster ride;
    ride.station = {36.0f, grid.heightAt(36, 34), 34.0f};
    rides.add(ride);
    // Ride 0 gets an upkeep record marked broken, so a breakdown sign is queued above its station.
    state.upkeep.resize(1);
    state.upkeep[0].broken = 1;

    {
        Window window(WindowDesc{.title = "Prueba marcadores", .width = 480, .height = 270});
        std::unique_ptr<rhi::Device> device =
            rhi::createDevice(rhi::DeviceDesc{.backend = rhi::Backend::Vulkan, .validation = 1, .vsync = 0}, window);
        {
            // The renderer lives in an inner scope, so it and the markers object built from it are
            // gone before device.reset() runs.
            render::Renderer renderer(*device);
            environment::lightingForHour(11.0f).applyTo(renderer.settings);
            ParkMarkerRenderer markers(renderer);
            render::CameraView view;
            view.eye = {30.0f, 14.0f, 52.0f};
            view.target = {30.0f, 1.5f, 28.0f};

            std::optional<std::vector<uint8_t>> pixels;
            uint32_t width = 0, height = 0;
            // Frame 1 alone passes a preview rectangle, and the capture callback is set only
            // before frame 2, so the saved image is the last frame, drawn without the preview.
            for (int frame = 0; frame < 3; ++frame) {
                markers.draw(view, state, rides, 1.0 + frame * 0.1);
                markers.drawSectors(state.sectors, grid, 0u,
                                    frame == 1 ? std::optional<glm::vec4>(glm::vec4(26, 26, 22, 32)) : std::nullopt);
                if (frame == 2)
                    device->setCaptureCallback([&](uint32_t w, uint32_t h, std::vector<uint8_t> px) {
                        width = w, height = h;
                        pixels = std::move(px);
                    });
                ASSERT_TRUE(renderer.renderFrame(view, 0.0, {}));
            }
            // Waiting for the device makes sure the capture callback has run before the pixels are
            // checked.
            device->waitIdle();
            ASSERT_TRUE(pixels.has_value());
            EXPECT_TRUE(writePng(std::filesystem::path(ZLVR_TEST_TMP) / "marcadores_gpu.png", width, height, *pixels));
            EXPECT_FALSE(markers.wrapperInstances.empty());
            EXPECT_EQ(markers.sectorMeshes.size(), 1u);
            EXPECT_TRUE(markers.previewMesh);
        }
        // The device is released before the window at the end of this scope is destroyed.
        device.reset();
    }
    EXPECT_EQ(rhi::vulkan::validationErrorCount.load(), errorsBefore) << "errores de validación";
    EXPECT_FALSE(log.contains("sin destruir")) << log.text();
}

} // namespace
} // namespace zlvr
