// Frame drawing: each subsystem queues its draws in a fixed order of profiler
// sections, then the renderer records the frame with the UI in its last pass.
// Also the once-a-second performance figures and screenshots.

#include "app/App.h"

#include "buildings/BuildingRenderer.h"
#include "coasters/RideCamera.h"
#include "engine/platform/Files.h"
#include "engine/platform/Window.h"
#include "engine/render/ImGuiLayer.h"
#include "engine/render/Renderer.h"
#include "engine/rhi/Device.h"
#include "game/BuildTool.h"
#include "game/ParkTool.h"
#include "game/Tool.h"
#include "guests/GuestSystem.h"
#include "guests/render/ParkMarkerRenderer.h"
#include "paths/PathRenderer.h"
#include "terrain/TerrainRenderer.h"
#include "vegetation/VegetationRenderer.h"
#include "water/WaterMeshes.h"
#include "water/WaterRenderer.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <cmath>
#include <optional>

namespace zlvr {

namespace {

// The grass keeps away from queue mazes; this hash tells when they changed.
// Coordinates count in tenths of a metre, rounded half away from zero.
uint64_t footprintHash(uint64_t h, glm::vec3 p) {
    // Each point is folded in with an xor and a multiply by the 64-bit FNV prime, so the hash
    // depends on the order of the points as well as their values. Example: x 1.25 becomes
    // llround(12.5) = 13.
    const int64_t a = std::llround(double(p.x) * 10.0);
    const int64_t b = std::llround(double(p.z) * 10.0);
    return (h ^ uint64_t(b + 31 * a)) * 0x100000001b3ull;
}

} // namespace

bool App::render(double alpha) {
    renderAlpha = alpha;
    // The ride camera moves before the view is chosen. When update returns false, the player is
    // told they got off.
    if (rideCamera->riding() && !rideCamera->update(float(alpha), float(frameMs / 1000.0)))
        setStatus("Te has bajado: la atracción ya no está disponible", true);
    // A failed follow update, such as no guest being left to follow, falls back through
    // stopFollowing.
    if (following && !updateFollowCamera(float(alpha))) stopFollowing();
    // The view is fixed only after both camera updates, so every draw below uses this frame's
    // pose.
    const render::CameraView view = activeView();

    const environment::Lighting lighting = environment::lightingForHour(park.time.hour);
    lighting.applyTo(renderer->settings);

    // Each reset closes the current profiler section before the next one opens, so section times
    // never overlap.
    std::optional<ScopedTimer> section;
    section.emplace(&profiler, "Dibujo: luces");
    // pointLights is refilled every frame and then appended to the renderer's light list.
    pointLights.clear();
    environment::gatherPointLights(*pieceLightEmitters, pointLights, park, rideSystem.get(), view.eye,
                                   lighting.lightsFactor);
    renderer->lights.insert(renderer->lights.end(), pointLights.begin(), pointLights.end());

    section.reset();
    section.emplace(&profiler, "Dibujo: terreno/caminos");
    terrainRenderer->updateDirtyRegion();
    pathRenderer->draw();

    section.reset();
    section.emplace(&profiler, "Dibujo: edificios");
    const glm::vec2 viewport = viewportSize();
    const float aspect = viewport.x / viewport.y;
    // While the build tool is active, the building draw shows that tool's preview and hovered
    // object. Otherwise there is no preview, and the app's hovered object is used.
    if (activeTool == buildTool.get())
        buildingRenderer->draw(view, aspect, buildTool->preview, buildTool->hoveredObject);
    else
        buildingRenderer->draw(view, aspect, {}, hoveredObject);
    {
        std::vector<glm::vec2> footprints;
        // All queue floor points are hashed every frame. The footprints are handed to the
        // vegetation renderer only when the hash differs from the last one passed.
        uint64_t h = 0x14650fb0739d0383ull;
        for (uint64_t ride = 0; ride < park.coasters.coasters.size(); ++ride) {
            const coasters::CoasterRuntime* rt = rideSystem->runtime(ride);
            // Rides without a runtime or without a queue add nothing to the hash or the
            // footprints.
            if (!rt || !rt->queue) continue;
            for (const glm::vec3& p : rt->queue->floorQuads) {
                footprints.push_back({p.x, p.z});
                h = footprintHash(h, p);
            }
        }
        if (h != queueFootprintHash) {
            queueFootprintHash = h;
            vegetationRenderer->setRideFootprints(std::move(footprints), h);
        }
    }

    section.reset();
    section.emplace(&profiler, "Dibujo: vegetación");
    vegetationRenderer->draw(view, aspect);

    section.reset();
    section.emplace(&profiler, "Dibujo: atracciones");
    // Each ride with a queue path learns its destination's current queue stage. Ride indices past
    // the runtime count are skipped.
    for (const guests::Destination& d : guestSystem->destinations) {
        if (!d.hasQueuePath) continue;
        if (coasters::CoasterRuntime* rt = d.rideIndex < rideSystem->runtimeCount() ? rideSystem->runtime(d.rideIndex) : nullptr)
            rt->openQueueStage = d.currentStage;
    }
    for (const guests::Destination& d : guestSystem->destinations) {
        // Only destinations of kind 1 or 3 hand their riders to the ride system.
        if (d.kind != 1 && d.kind != 3) continue;
        std::vector<std::vector<uint32_t>> cars;
        // Riders are grouped by the matching riderTrains entry, or 0 when that list is shorter.
        // Example: riders {5, 9, 7} with riderTrains {0, 1} give cars[0] the seeds of guests 5 and
        // 7, and cars[1] the seed of 9. Indices past the guest list are skipped.
        for (size_t k = 0; k < d.riders.size(); ++k) {
            const uint32_t guest = d.riders[k];
            if (guest >= park.guests.guests.size()) continue;
            const size_t car = k < d.riderTrains.size() ? d.riderTrains[k] : 0;
            if (cars.size() <= car) cars.resize(car + 1);
            cars[car].push_back(park.guests.guests[guest].seed);
        }
        rideSystem->setRiders(d.rideIndex, std::move(cars));
    }
    rideSystem->hiddenSeat = rideCamera->riding() ? rideCamera->seat() : std::nullopt;
    // Passenger recording is requested only when character models exist. The recorded passengers
    // are then handed to guestRenderer below.
    rideSystem->recordPassengers = guestRenderer->hasCharacterModels();
    rideSystem->draw(float(alpha));

    section.reset();
    section.emplace(&profiler, "Dibujo: personas");
    staffFigures.clear();
    guests::collectStaffFigures(park.management, staffFigures);
    // While walking and not riding, the player is drawn as one more staff figure with fixed
    // colours and seed.
    if (walker.active && !rideCamera->riding()) {
        guests::StaffFigure me;
        me.position = walker.feet;
        me.yaw = walker.bodyYaw;
        me.animPhase = walker.walkPhase;
        me.moving = walker.moving;
        me.shirtColor = {0.9f, 0.08f, 0.5f};
        me.trousersColor = {0.9f, 0.9f, 0.88f};
        me.seed = 424242;
        me.running = walker.running;
        staffFigures.push_back(me);
    }
    // A selectedGuest of -1 converts to the largest uint32_t value.
    guestRenderer->draw(view, aspect, clock, uint32_t(parkTool->selectedGuest), staffFigures,
                        rideSystem->recordedPassengers);
    markerRenderer->draw(view, park.management, park.coasters, clock);
    if (activeTool == parkTool.get())
        markerRenderer->drawSectors(park.management.sectors, park.terrain, parkTool->highlightedSector,
                                    parkTool->pendingSectorRect());

    section.reset();
    section.emplace(&profiler, "Dibujo: resto");
    waterMeshes->draw();
    if (activeTool) activeTool->drawOverlay(*renderer);
    ui->beginFrame();
    if (inMenu) drawMainMenu();
    else if (showUi) drawUi();

    section.reset();
    section.emplace(&profiler, "Dibujo: enviar a GPU");
    // renderFrame returns false when no frame was drawn; run then sleeps rather than looping
    // straight back.
    const bool drawn =
        renderer->renderFrame(view, clock, [this](rhi::CommandList& commands) { ui->render(commands); });
    // Water submitted for a frame that was not drawn must not pile up.
    if (!drawn) waterRenderer->clearItems();
    return drawn;
}

void App::updatePerfOverlay(double dt) {
    // Frames and time are counted on every call, but the figures are produced only once perfClock
    // reaches a second.
    ++perfFrames;
    perfClock += dt;
    if (perfClock < 1.0) return;
    lastFps = perfFrames;
    profiler.rollUp();
    if (options.perf) {
        std::string text;
        for (const ProfileSection& s : profiler.sections) {
            char piece[128];
            // Section names too long for the 128-byte piece are cut short by snprintf.
            std::snprintf(piece, sizeof piece, "%s %.2f ms (pico %.1f) | ", s.name, s.averageMs, s.shownPeakMs);
            text += piece;
        }
        spdlog::info("[rendimiento] {} FPS | {}", perfFrames, text);
    }
    window->setTitle(fmt::format("Zelvora  |  {} FPS", perfFrames));
    const rhi::DeviceStats stats = device->stats();
    const glm::vec3 eye = orbitCamera.view().eye;
    spdlog::debug("{} FPS, {} draw calls, {} mallas, {} instancias, {} objetos visibles, errores: {}, cámara "
                  "({:.0f},{:.0f},{:.0f})",
                  perfFrames, stats.drawCalls, renderer->stats.drawsRecorded, renderer->stats.instancesQueued,
                  buildingRenderer->drawnCount, stats.validationErrors, eye.x, eye.y, eye.z);
    // Subtracting one second, rather than zeroing, keeps the overshoot: perfClock 1.02 leaves 0.02
    // toward the next report. perfFrames covers slightly more than one second and is still
    // reported as the FPS.
    perfClock -= 1.0;
    perfFrames = 0;
}

void App::takeScreenshot(std::filesystem::path path) {
    // run's tick callback clears this flag before each tick and returns it afterwards.
    screenshotRequested = true;
    // The path is captured by value because the callback runs later, when the device hands over
    // the captured pixels.
    device->setCaptureCallback([this, path](uint32_t width, uint32_t height, std::vector<uint8_t> rgba) {
        writeScreenshot(path, width, height, std::move(rgba));
    });
}

void App::writeScreenshot(const std::filesystem::path& path, uint32_t width, uint32_t height, std::vector<uint8_t> rgba) {
    bool ok = false;
    try {
        // A writer that throws counts as a failed write, the same as a false return.
        ok = writePng(path, width, height, rgba);
    } catch (const std::exception&) {
        ok = false;
    }
    if (ok) {
        setStatus(fmt::format("Captura guardada: {}", pathText(path.filename())), false);
        spdlog::info("Captura guardada en {}", pathText(path));
    } else {
        setStatus("No se pudo guardar la captura", true);
        spdlog::error("No se pudo guardar la captura en {}", pathText(path));
    }
    // These counters decide run's result: a screenshot-only run that wrote nothing exits with 1.
    screenshotsWritten += ok ? 1 : 0;
    screenshotsFailed += ok ? 0 : 1;
}

} // namespace zlvr
