// The frame loop and the fixed simulation step.
//
// [SECTION] Run loop
// [SECTION] Tick
// [SECTION] Ambient sound and the way back to the menu

#include "app/App.h"

#include "app/ParksFolder.h"
#include "coasters/RideCamera.h"
#include "engine/platform/Files.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/rhi/Device.h"
#include "environment/AmbientAudio.h"
#include "game/ParkTool.h"
#include "game/Tool.h"
#include "guests/GuestSystem.h"
#include "management/ManagementSystem.h"
#include "paths/PathGeometry.h"
#include "paths/TerrainUnderPaths.h"
#include "terrain/TerrainRenderer.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>

namespace zlvr {

// [SECTION] Run loop

int App::run() {
    int64_t previous = nowNs();
    while (!window->quitRequested) {
        window->pollEvents(input);
        if (window->resized) device->requestSwapchainRebuild();

        const int64_t now = nowNs();
        // dt is the wall time since the previous frame, in seconds. clock and frameMs follow it,
        // and the cameras read frameMs in the next render.
        const double dt = double(now - previous) / 1e9;
        previous = now;
        clock += dt;
        frameMs = dt * 1000.0;

        if (!inMenu) {
            ScopedTimer timer(&profiler, "Entrada");
            updateFrameInput(float(dt));
        }

        // The number of fixed ticks comes from the accumulator, the elapsed time, the park speed
        // and the step, capped at maxTicksPerFrame.
        const int steps = takeFixedSteps(accumulator, dt, parkTool->speed, step, maxTicksPerFrame);
        // Before each tick screenshotRequested is cleared, and the callback returns whether that
        // tick asked for a screenshot.
        runFrameTicks(steps, accumulator, step, [this] {
            screenshotRequested = false;
            tick(step);
            return screenshotRequested;
        });

        // The leftover accumulator over step is the interpolation fraction: accumulator 0.005 with
        // step 0.02 draws at 0.25 of the way between ticks. A frame that was not drawn sleeps
        // about 33 ms.
        if (!render(accumulator / step)) preciseSleep(1.0 / 30.0);
        profiler.add("Esperar GPU", device->stats().cpuWaitMs);
        {
            ScopedTimer timer(&profiler, "Limitador FPS");
            pacer.waitForNextFrame();
        }
        profiler.endFrame();
        updatePerfOverlay(dt);
    }
    spdlog::info("Cerrando. Ticks de simulación ejecutados: {}", tickCount);
    // A screenshot-only run that wrote nothing exits with 1. Any other non-autotest run returns
    // unattendedExitCode, and an autotest run returns its logged verdict.
    if (screenshotModeOnly() && screenshotsWritten == 0) {
        spdlog::error("El modo captura termina sin haber escrito {}", options.screenshot);
        return 1;
    }
    if (!options.autotest) return unattendedExitCode;
    // tick runs --crear-parque ahead of --autotest, so in that case the autotest is reported as
    // never run.
    if (!options.createPark.empty())
        spdlog::error("[autotest] FALLO: el autotest no se ejecutó: --crear-parque tiene prioridad");
    // Validation errors count only when autotestValidation is set; otherwise nullopt is passed.
    const std::optional<uint64_t> validationMessages =
        autotestValidation ? std::optional<uint64_t>(device->stats().validationErrors) : std::nullopt;
    const AutotestVerdict verdict =
        finishAutotest(autotestRecord, scheduledChecks(options), tickCount, validationMessages);
    return logAutotestVerdict(verdict);
}

// [SECTION] Tick

void App::tick(double dtIn) {
    ++tickCount;
    const float dt = float(dtIn);
    park.time.advance(dt);

    if (activeTool) {
        ScopedTimer timer(&profiler, "Sim: herramienta");
        activeTool->update(dt);
    }
    {
        ScopedTimer timer(&profiler, "Sim: terreno/caminos");
        stampPathsIntoTerrain(dt);
    }
    {
        ScopedTimer timer(&profiler, "Sim: atracciones");
        // Trains may be dispatched only while the park is open, except under --autotest.
        rideSystem->dispatchAllowed = park.guests.parkOpen || options.autotest;
        rideSystem->rideAlong = rideCamera->ride;
        rideSystem->tick(dt);
    }
    {
        ScopedTimer timer(&profiler, "Sim: visitantes");
        updateWalkObstacles();
        guestSystem->occupancy = &occupancy;
        // The guest system sees the walking player only while not riding; otherwise it gets an
        // empty walker.
        if (walker.active && !rideCamera->riding())
            guestSystem->walker = {walker.feet, 1, walker.bodyYaw, walker.moving};
        else
            guestSystem->walker = {};
        guestSystem->update(dt);
    }
    {
        ScopedTimer timer(&profiler, "Sim: gestión/personal");
        managementSystem->update(dt);
    }

    auto& messages = park.management.messages;
    // Only the last management message of a tick becomes the status line, and clearing the list
    // stops it from showing again. A message containing "Avería" is shown as a warning.
    if (!messages.empty()) {
        statusText = messages.back();
        statusWarning = statusText.size() >= 7 && statusText.find("Avería") != std::string::npos;
        statusTime = clock;
        messages.clear();
    }

    // At most one unattended mode runs per tick, in this priority. The screenshot mode captures at
    // tick 150 and quits at tick 200, leaving 50 ticks for the capture to be written.
    if (!options.createPark.empty()) {
        runCreatePark();
    } else if (options.autotest) {
        runAutotestStep();
    } else if (!options.inspect.empty()) {
        runInspection();
    } else if (!options.screenshot.empty()) {
        if (tickCount == 150) takeScreenshot(std::filesystem::path(options.screenshot));
        if (tickCount == 200) window->quitRequested = true;
    }
}

// A new or changed path is stamped on the next step; a terrain edit gets a
// restamp once the terrain has been quiet for 0.6 s, and the restamp's own
// change does not trigger another.
void App::stampPathsIntoTerrain(float dt) {
    const uint64_t r = park.terrain.revision;
    // Example: an edit moves the revision to 5. Each quiet tick then adds dt, and once more than
    // 0.6 s pass with 5 still unstamped, the paths are stamped again.
    if (r == lastSeenTerrainRevision) {
        terrainQuietTime += dt;
    } else {
        lastSeenTerrainRevision = r;
        terrainQuietTime = 0.0f;
    }
    const bool settled = r != lastStampedTerrainRevision && terrainQuietTime > 0.6f;
    if (park.paths.revision == lastPathsRevision && !settled) return;
    lastPathsRevision = park.paths.revision;
    if (park.paths.liveSegmentCount() >= 1) {
        const paths::PathGeometry geometry = paths::sharedPathGeometry(park.paths);
        // The sunk area is grown by one sample on each side before it is marked dirty.
        terrain::SampleRect rect = paths::sinkTerrainUnderPaths(park.terrain, *geometry.meshes);
        if (!rect.empty()) {
            rect.x0 -= 1;
            rect.z0 -= 1;
            rect.x1 += 1;
            rect.z1 += 1;
            terrainRenderer->markDirty(rect);
        }
    }
    // Recording the post-stamp revision as both seen and stamped keeps the stamp's own change from
    // counting as an edit. This happens even when there are no live segments.
    lastStampedTerrainRevision = park.terrain.revision;
    lastSeenTerrainRevision = park.terrain.revision;
}

// [SECTION] Ambient sound and the way back to the menu

void App::updateAmbientAudio(float dt) {
    const render::CameraView view = activeView();
    ambientAudio->onRideSpeed = rideCamera->riding() ? rideCamera->currentSpeed() : 0.0f;
    const float extent = park.terrain.extent();
    const glm::vec3 eye = view.eye;
    // Height above ground is measured against the terrain only while the eye is over it; outside
    // the terrain the ground is taken as 0.
    const bool inside = eye.x >= 0 && eye.x <= extent && eye.z >= 0 && eye.z <= extent;
    const float ground = inside ? park.terrain.heightAt(eye.x, eye.z) : 0.0f;
    ambientAudio->update(dt, park, rideSystem.get(), eye, eye.y - ground, renderer->settings.lightsFactor);
}

void App::returnToMenu() {
    backToMenuDialogOpen = 0;
    parksWindowOpen = 0;
    settingsOpen = 0;
    // Leaving a ride boarded on foot restarts walking, and leaving the bike starts the walker at
    // the bike. stopWalking below then hands the orbit camera the player's last place.
    if (rideCamera->riding()) {
        rideCamera->leave();
        if (boardedOnFoot) resumeWalking();
    }
    if (onBike) leaveMotorbike();
    if (walker.active) stopWalking();
    setActiveTool(nullptr);
    inMenu = 1;
}

} // namespace zlvr
