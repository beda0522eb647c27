// A park with one ride of every kind, running, with riders and swimmers,
// drawn through the real renderer on the Vulkan device (lavapipe here) with
// validation on, from a few camera positions. The frames are kept as
// "atracciones_gpu_<n>.png" in the test scratch folder for a look by eye.
#include "coasters/RideSystem.h"

#include "engine/platform/Files.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/rhi/Device.h"
#include "engine/rhi/vulkan/VulkanDevice.h"
#include "environment/TimeOfDay.h"
#include "support/LogCapture.h"
#include "support/RideRecords.h"
#include "terrain/TerrainGrid.h"
#include "terrain/TerrainRenderer.h"
#include "water/WaterRenderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zlvr::coasters {
namespace {

// Builds a ride from piece numbers at a station. The final true gives a closed circuit, which the
// slide below clears again.
Coaster rideOf(std::initializer_list<uint8_t> types, glm::vec3 station, RideKind kind = RollerCoaster) {
    return test::rideFromNumbers(kind, types, station, true);
}

// The frame handed to the device's capture callback, later written out as a PNG.
struct Capture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

TEST(RideDrawingGpu, EveryKindOfRideDrawsWithoutValidationErrors) {
    // The last argument 0 keeps any driver already set in the environment.
    setenv("SDL_VIDEO_DRIVER", "offscreen", 0);
    test::LogCapture log;
    // Only validation errors raised after this point count against the test.
    const uint32_t errorsBefore = rhi::vulkan::validationErrorCount.load();

    // 193 × 193 heights at 1 m spacing, rising 2 cm per row from −1.92 at j = 0 to +1.92 at j =
    // 192, so each station sits on ground of its own height.
    terrain::TerrainGrid grid(193, 1.0f);
    for (int j = 0; j < 193; ++j)
        for (int i = 0; i < 193; ++i) grid.setHeight(i, j, 0.02f * float(j - 96));
    // Each station below is placed on this sampled ground plus an offset.
    auto ground = [&](float x, float z) { return grid.heightAt(x, z); };

    CoasterStore store;
    // A coaster with a chain lift and a drop, two trains and riders.
    Coaster coaster = rideOf({0, 0, 2, 9, 13, 11, 13, 18, 1, 1, 18}, {30, ground(30, 160) + 1.0f, 160});
    // Chain lift on pieces 2 to 4.
    for (size_t i : {2, 3, 4}) coaster.pieces[i].chainLift = 1;
    coaster.trainCount = 2;
    coaster.queue.mazeEnabled = 1;
    coaster.queue.fenceStyle = 0;
    const uint64_t coasterIndex = store.add(coaster);
    Coaster slide = rideOf({0, 1, 11, 3, 11, 1, 12, 1}, {85, ground(85, 165) + 9.0f, 165}, WaterSlide);
    slide.closed = 0;
    slide.mainColor = 6;
    const uint64_t slideIndex = store.add(slide);
    Coaster boats = rideOf({0, 0, 1, 18, 1, 1, 2, 18}, {120, ground(120, 160) + 0.6f, 160}, BoatRiver);
    boats.mainColor = 1;
    boats.carColor = 3;
    boats.queue.mazeEnabled = 1;
    boats.queue.fenceStyle = 1;
    const uint64_t boatIndex = store.add(boats);
    Coaster bikes = rideOf({0, 1, 18, 1, 1, 18}, {165, ground(165, 160) + 0.1f, 160}, MotorbikeCircuit);
    const uint64_t bikeIndex = store.add(bikes);
    std::vector<uint64_t> flats;
    // One flat ride per type, 26 m apart along x at z = 50. Only the first gets a maze, and all
    // use fence style 2.
    for (uint32_t t = 0; t < kFlatRideTypeCount; ++t) {
        Coaster flat;
        flat.kind = FlatRide;
        flat.flatType = uint8_t(t);
        const float x = 16.0f + 26.0f * float(t), z = 50.0f;
        flat.station = {x, ground(x, z), z};
        flat.mainColor = uint8_t(2 + t);
        flat.carColor = uint8_t(t * 37);
        flat.queue.mazeEnabled = t == 0 ? 1 : 0;
        flat.queue.fenceStyle = 2;
        flats.push_back(store.add(flat));
    }

    {
        Window window(WindowDesc{.title = "Prueba atracciones", .width = 480, .height = 270});
        std::unique_ptr<rhi::Device> device =
            rhi::createDevice(rhi::DeviceDesc{.backend = rhi::Backend::Vulkan, .validation = 1, .vsync = 0}, window);
        {
            render::Renderer renderer(*device);
            terrain::TerrainRenderer terrainRenderer(renderer, grid);
            water::WaterRenderer waterRenderer(renderer);
            environment::lightingForHour(11.0f).applyTo(renderer.settings);
            RideSystem rides(renderer, store, grid);
            rides.water = &waterRenderer;
            // 14 s at 60 Hz, so trains and flat rides are already running when riders are set.
            for (int k = 0; k < 60 * 14; ++k) rides.tick(1.0f / 60.0f);

            uint32_t person = 1;
            // Hands out consecutive person ids from 1, so no two riders share one.
            auto ids = [&](size_t n) {
                std::vector<uint32_t> out;
                for (size_t k = 0; k < n; ++k) out.push_back(person++);
                return out;
            };
            const CoasterRuntime& C = *rides.runtime(coasterIndex);
            ASSERT_TRUE(C.path.closed);
            ASSERT_GE(C.trains.size(), 1u);
            std::vector<std::vector<uint32_t>> trains;
            // Four ids for each car of each train.
            for (const Train& t : C.trains) trains.push_back(ids(4 * t.cars));
            rides.setRiders(coasterIndex, trains);
            std::vector<std::vector<uint32_t>> boatGroups;
            for (const Train& t : rides.runtime(boatIndex)->trains) boatGroups.push_back(ids(4 * t.cars));
            rides.setRiders(boatIndex, boatGroups);
            for (size_t t = 0; t < flats.size(); ++t)
                rides.setRiders(flats[t], {ids(flatRideSeatCount(FlatRideType(t)))});
            // Hovering one flat ride runs its tint path, which must not leave highlightTint set
            // after drawing.
            rides.hoveredRide = flats[1];

            // Close views follow the first train, the first boat and the bike.
            auto near = [&](uint64_t ride, glm::vec3 offset) {
                const CoasterRuntime& R = *rides.runtime(ride);
                const glm::vec3 at = R.path.frameAt(R.trains.empty() ? 0.0f : R.trains[0].distance).position;
                return std::pair<glm::vec3, glm::vec3>{at + offset, at};
            };
            const std::pair<glm::vec3, glm::vec3> views[] = {
                {{96, 95, -25}, {96, 0, 105}},   // the whole park from the south
                {{52, 16, 185}, {30, 2, 150}},   // the coaster and its station
                {{70, 26, 95}, {60, 4, 50}},     // flat rides
                {{150, 18, 200}, {135, 1, 155}}, // boats and the motorbike
                near(coasterIndex, {2.5f, 2.2f, 2.0f}),
                [&] { // the first train from ahead: riders face the way it goes
                    const CoasterRuntime& R = *rides.runtime(coasterIndex);
                    const TrackFrame F = R.path.frameAt(R.trains[0].distance);
                    return std::pair<glm::vec3, glm::vec3>{F.position + 4.0f * F.forward + 1.5f * F.up, F.position};
                }(),
                near(boatIndex, {-4, 3, 5}),
                near(bikeIndex, {3, 1.5f, 2}),
                {{16, 6, 64}, {16, 1, 50}},      // carousel
                {{94, 6, 62}, {94, 0, 50}},      // teacups
                [&] { // the coaster's queue maze (metal fences) and its belts
                    const CoasterRuntime& R = *rides.runtime(coasterIndex);
                    // Midpoint of outline corners 0 and 2, or the entrance gate when the ride has
                    // no maze.
                    const glm::vec3 c = R.queue ? 0.5f * (R.queue->outline[0] + R.queue->outline[2]) : R.gates.entrance;
                    return std::pair<glm::vec3, glm::vec3>{c + glm::vec3(-9, 9, -9), c};
                }(),
                [&] { // the carousel's queue maze (posts with cord)
                    const CoasterRuntime& R = *rides.runtime(flats[0]);
                    const glm::vec3 c = R.queue ? 0.5f * (R.queue->outline[0] + R.queue->outline[2]) : R.gates.entrance;
                    return std::pair<glm::vec3, glm::vec3>{c + glm::vec3(7, 7, 7), c};
                }(),
                [&] { // a swimmer on the slide
                    const CoasterRuntime& R = *rides.runtime(slideIndex);
                    // Uses the last slider, or the path start if nobody is sliding.
                    const float at = R.slide.sliders.empty() ? 0.0f : R.slide.sliders.back().distance;
                    const glm::vec3 p = R.path.frameAt(at).position;
                    return std::pair<glm::vec3, glm::vec3>{p + glm::vec3(3, 3, 3), p};
                }(),
            };
            for (size_t v = 0; v < std::size(views); ++v) {
                render::CameraView view;
                view.eye = views[v].first;
                view.target = views[v].second;
                std::optional<Capture> got;
                // Each view ticks and draws twice. The callback is set only before the second
                // renderFrame, so only that frame fills got.
                for (int frame = 0; frame < 2; ++frame) {
                    rides.tick(1.0f / 60.0f);
                    terrainRenderer.updateDirtyRegion();
                    rides.draw(0.5f);
                    EXPECT_EQ(renderer.highlightTint, glm::vec3(0.0f));
                    if (frame == 1)
                        device->setCaptureCallback([&](uint32_t w, uint32_t h, std::vector<uint8_t> px) {
                            got = Capture{w, h, std::move(px)};
                        });
                    ASSERT_TRUE(renderer.renderFrame(view, 0.0, {}));
                }
                // Waits for the device to finish before got is checked.
                device->waitIdle();
                ASSERT_TRUE(got.has_value());
                EXPECT_TRUE(writePng(std::filesystem::path(ZLVR_TEST_TMP) /
                                         ("atracciones_gpu_" + std::to_string(v) + ".png"),
                                     got->width, got->height, got->pixels));
            }
        }
        device.reset();
    }
    // The validation error count must not have grown during the test.
    EXPECT_EQ(rhi::vulkan::validationErrorCount.load(), errorsBefore) << "errores de validación";
    EXPECT_FALSE(log.contains("sin destruir")) << log.text();
}

} // namespace
} // namespace zlvr::coasters
