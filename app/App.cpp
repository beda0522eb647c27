// Construction, wiring and teardown of the App, and the ride snapshots the
// guest system asks for.
//
// [SECTION] Construction
// [SECTION] Teardown
// [SECTION] Ride snapshots

#include "app/App.h"

#include "app/ParkFile.h"
#include "app/ParksFolder.h"
#include "buildings/BuildingRenderer.h"
#include "coasters/RideCamera.h"
#include "engine/platform/Files.h"
#include "engine/platform/Window.h"
#include "engine/render/ImGuiLayer.h"
#include "engine/render/Renderer.h"
#include "engine/rhi/Device.h"
#include "environment/AmbientAudio.h"
#include "game/BuildTool.h"
#include "game/CoasterTool.h"
#include "game/ParkTool.h"
#include "game/PathTool.h"
#include "game/TerrainTool.h"
#include "game/VegetationTool.h"
#include "game/WaterTool.h"
#include "guests/GuestSystem.h"
#include "guests/render/ParkMarkerRenderer.h"
#include "management/ManagementSystem.h"
#include "paths/PathRenderer.h"
#include "terrain/TerrainGeneration.h"
#include "terrain/TerrainRenderer.h"
#include "update/UpdateClient.h"
#include "vegetation/VegetationRenderer.h"
#include "water/WaterMeshes.h"
#include "water/WaterRenderer.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>

namespace zlvr {

namespace {

// The program's own version, offered to the update server.
constexpr const char* kVersion = update::kProgramVersion;

terrain::TerrainGenParams defaultTerrainParams() { return terrain::TerrainGenParams{1337, 20.0f, 2.5f, 70.0f, 0.32f}; }

} // namespace

// [SECTION] Construction

App::App(const AppOptions& opts) : options(opts) {
    // Default pacing target; a perf run raises it to 1000 once the device exists.
    pacer.setTargetFps(144.0);
    // noUi only hides the UI at start; the ToggleUi shortcut can still flip showUi later.
    showUi = !options.noUi;

    // Built early, but its check() is only called at the very end of the constructor, after the
    // first park has been opened.
    updateClient = std::make_unique<update::UpdateClient>(update::chooseServerUrl(options.server, basePath()), kVersion);
    // The menu shows when explicitly asked for, or by default unless noMenu, the self-test or an
    // inspection is given. Example: autotest alone gives false, while autotest plus menu gives
    // true.
    inMenu = options.menu || (!options.noMenu && !options.autotest && options.inspect.empty());

    window = std::make_unique<Window>(WindowDesc{"Zelvora", 1600, 900, true, options.fullscreen != 0, true});
    window->setIcon(pathText(basePath() / "assets" / "icon" / "icon.png"));

    // The self-test's last check ("no Vulkan validation errors") only means
    // something with validation on, so it asks for it when the layer exists;
    // without the layer the check fails at the end of the run.
    rhi::DeviceDesc deviceDesc;
    // Perf runs turn vsync off so the frame rate is not held to the display, and the pacer target
    // is raised to 1000 below.
    deviceDesc.vsync = options.perf ? 0 : 1;
    if (options.autotest) {
        deviceDesc.validation = rhi::validationLayerAvailable() ? 1 : 0;
        // Kept so the self-test knows whether its closing validation check can be made at all.
        autotestValidation = deviceDesc.validation != 0;
        if (deviceDesc.validation) spdlog::info("Autotest: validación de Vulkan activada");
        else spdlog::warn("Autotest: la capa de validación de Vulkan no está instalada; se sigue sin ella");
    }
    // createDevice takes the window, so the window must exist first; the renderer and UI layer are
    // then built on this device.
    device = rhi::createDevice(deviceDesc, *window);
    if (options.perf) pacer.setTargetFps(1000.0);

    renderer = std::make_unique<render::Renderer>(*device);
    ui = std::make_unique<ImGuiLayer>(*window, *device);

    const auto genStart = std::chrono::steady_clock::now();
    // Terrain is generated before any renderer, tool or camera, because the terrain renderer, the
    // ride system, the tools and the camera queries all read park.terrain.
    terrain::generateTerrain(park.terrain, defaultTerrainParams());
    spdlog::info("Terreno generado en {:.0f} ms",
                 std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - genStart).count());

    terrainRenderer = std::make_unique<terrain::TerrainRenderer>(*renderer, park.terrain);
    pathRenderer = std::make_unique<paths::PathRenderer>(*renderer, park.paths);
    // Gathers the model files loadPieceCatalog could not load; each is logged as a warning, and
    // start-up goes on with the rest.
    std::vector<std::string> modelFailures;
    buildings::PieceCatalog catalog = buildings::loadPieceCatalog(basePath() / "assets" / "models", &modelFailures);
    for (const std::string& failure : modelFailures) spdlog::warn("Modelo 3D no cargado: {}", failure);
    // Counts loaded models only, not built-in pieces, and the min keeps the unsigned subtraction
    // from wrapping. Example: a catalog of 10 with 3 built-in pieces logs 7, and a catalog smaller
    // than the built-in count logs 0.
    spdlog::info("Modelos 3D cargados: {}", catalog.size() - std::min<size_t>(catalog.size(), buildings::kBuiltInPieceCount));
    // The catalog is moved into the building renderer; every later consumer takes `pieces`, a
    // reference to that member, so buildingRenderer must outlive them all.
    buildingRenderer = std::make_unique<buildings::BuildingRenderer>(*renderer, park.objects, std::move(catalog));
    const buildings::PieceCatalog& pieces = buildingRenderer->catalog;
    vegetationRenderer = std::make_unique<vegetation::VegetationRenderer>(*renderer, park.plants, park.terrain,
                                                                          park.paths, park.objects, pieces);
    vegetationRenderer->setWater(&park.water);
    waterRenderer = std::make_unique<water::WaterRenderer>(*renderer);
    waterMeshes = std::make_unique<water::WaterMeshes>(*renderer, *waterRenderer, park.water);
    rideSystem = std::make_unique<coasters::RideSystem>(*renderer, park.coasters, park.terrain);
    rideSystem->setWaterRenderer(waterRenderer.get());
    rideCamera = std::make_unique<coasters::RideCamera>(*rideSystem, park.coasters);
    // The guest system asks for ride state through this callback instead of holding the ride
    // system; the lambda captures this and reaches rideSystem on each call.
    guestSystem = std::make_unique<guests::GuestSystem>(park.guests, park.paths, park.objects, pieces, park.coasters,
                                                        park.terrain,
                                                        [this](uint64_t ride) { return rideRuntimeInfo(ride); });
    guestRenderer = std::make_unique<guests::GuestRenderer>(*renderer, park.guests, *guestSystem, park.paths,
                                                            basePath() / "assets" / "characters");
    // Linked by assigning the field after construction rather than through the constructor.
    guestSystem->management = &park.management;
    // The management system opens and closes rides only through these two callbacks. The first
    // treats a missing runtime as not running, and the second forwards to rideSystem->setRunning.
    managementSystem = std::make_unique<management::ManagementSystem>(
        park.management, park.guests, park.paths, *guestSystem, park.coasters,
        management::ManagementSystem::Callbacks{
            [this](size_t ride) {
                const coasters::CoasterRuntime* rt = rideSystem->runtime(ride);
                return rt && rt->running;
            },
            [this](size_t ride, bool open) { rideSystem->setRunning(ride, open); }});
    markerRenderer = std::make_unique<ParkMarkerRenderer>(*renderer);
    pieceLightEmitters =
        std::make_unique<environment::PieceLightEmitters>(environment::buildPieceLightEmitters(pieces));
    ambientAudio = std::make_unique<environment::AmbientAudio>(true);
    // The self-test runs with ambient audio muted.
    if (options.autotest) ambientAudio->volumes.mute = 1;

    // Self-test and inspection runs use one fixed save file and never read the parks folder;
    // parksFolderPath stays empty for them, which also skips opening a saved park below.
    if (options.autotest || !options.inspect.empty()) {
        currentParkPath = basePath() / "saves" / "prueba_automatica.zlvr";
    } else {
        parksFolderPath = parksFolder();
        // Never the name of a park file already there: a failed open of the
        // newest park falls back to this name, and a save under it must not
        // replace another park.
        setParkName(uniqueParkName(parksFolderPath, "Mi parque"));
    }

    // Every editing tool except the park tool records into the one shared undo history, so
    // App::undo and redo step through edits of any of them in order.
    terrainTool = std::make_unique<game::TerrainTool>(park.terrain, *terrainRenderer, undoHistory);
    pathTool = std::make_unique<game::PathTool>(park.terrain, *terrainRenderer, park.paths, *pathRenderer, undoHistory);
    buildTool = std::make_unique<game::BuildTool>(park.terrain, park.objects, *buildingRenderer, undoHistory);
    vegetationTool = std::make_unique<game::VegetationTool>(park.terrain, *terrainRenderer, park.plants,
                                                            *vegetationRenderer, park.paths, park.objects, pieces,
                                                            undoHistory);
    coasterTool = std::make_unique<game::CoasterTool>(park.terrain, park.coasters, *rideSystem, undoHistory);
    waterTool = std::make_unique<game::WaterTool>(park.terrain, *terrainRenderer, park.water, *waterMeshes, undoHistory);
    parkTool = std::make_unique<game::ParkTool>(park.guests, *guestSystem, park.paths, park.terrain, park.management,
                                                *managementSystem);
    // The order of this list is the tool index used by shortcuts: handleShortcuts reports the
    // active tool's position in it, and ToggleTool picks tools[action.tool].
    tools = {terrainTool.get(), pathTool.get(), buildTool.get(), vegetationTool.get(),
             coasterTool.get(), waterTool.get(), parkTool.get()};

    // Gives an empty string when the piece has no research item or is already unlocked; otherwise
    // it names the research item to investigate.
    buildTool->lockedPieceHint = [this](uint16_t piece) -> std::string {
        const std::optional<management::ResearchItem> item = management::researchForPiece(piece);
        if (!item || management::isPieceUnlocked(park.management, piece)) return {};
        return fmt::format("Investiga «{}» en Parque (M) → Investigación", management::researchItemName(*item));
    };
    coasterTool->rideAlong = [this](uint64_t ride) { enterRideView(ride); };
    // Returns a pointer into guestSystem->destinations, skipping kind 0 entries; the callers below
    // use it at once, before that vector can change.
    auto destinationOf = [this](uint64_t ride) -> const guests::Destination* {
        for (const guests::Destination& d : guestSystem->destinations)
            if (d.kind != 0 && d.rideIndex == ride) return &d;
        return nullptr;
    };
    // Riders and queue lengths, or zeros for a ride with no guest destination.
    coasterTool->rideGuestCounts = [destinationOf](uint64_t ride) {
        const guests::Destination* d = destinationOf(ride);
        return d ? std::pair<uint64_t, uint64_t>(d->riders.size(), d->queue.size()) : std::pair<uint64_t, uint64_t>(0, 0);
    };
    coasterTool->rideAccessStatus = [destinationOf](uint64_t ride) {
        const guests::Destination* d = destinationOf(ride);
        // A negative exitNode counts as having no exit.
        return d ? std::pair<bool, bool>(d->hasQueueLine != 0, d->exitNode >= 0) : std::pair<bool, bool>(false, false);
    };
    pathTool->accessPoints = [this] { return rideSystem->gatePoints(); };
    parkTool->rideAlong = [this](uint64_t ride) { enterRideView(ride); };
    // Ignored while walking or riding, so the park tool cannot move the orbit camera while another
    // view is in charge.
    parkTool->lookAt = [this](glm::vec3 target, float distance) {
        if (walker.active || rideCamera->riding()) return;
        orbitCamera.lookAt(target, distance);
    };

    const float extent = park.terrain.extent();
    // Both queries read park.terrain at call time; the camera bounds run from the origin to the
    // terrain extent on x and z, with rays cast up to 4000.
    orbitCamera.setTerrainQueries([this](float x, float z) { return park.terrain.heightAt(x, z); },
                                  [this](const render::Ray& ray) { return park.terrain.raycast(ray, 4000.0f); },
                                  {0.0f, 0.0f}, {extent, extent});
    // Unattended runs have no player at the mouse: a pointer resting at a
    // screen edge (as the offscreen driver reports it) would pan the camera.
    if (options.autotest || !options.inspect.empty() || !options.screenshot.empty() || !options.createPark.empty())
        orbitCamera.edgeScrolling = 0;
    // Starts looking at the middle of the terrain on x and just past the middle on z.
    orbitCamera.setPose({0.5f * extent, 0.0f, 0.55f * extent}, 0.34906584f, 0.41887903f, 230.0f);

    parksWindowOpen = options.showParks;

    // Only interactive runs open a park at start: the first entry listSavedParks returns.
    if (!parksFolderPath.empty()) {
        const auto parks = listSavedParks(parksFolderPath);
        if (!parks.empty()) {
            openPark(parks.front().path);
            // openPark leaves lastLoadFailed set and the reason in statusText; that text, with the
            // file name, becomes both the menu message and the start-up error.
            if (lastLoadFailed) {
                // The player must hear of it, not only the log: the menu says
                // it, and the status line says it again when the game starts.
                startupLoadError = fmt::format("{} ({})", statusText, pathText(parks.front().path.filename()));
                menuMessage = startupLoadError;
                menuMessageError = 1;
            }
        }
    }

    updateClient->check();
    // step is 1/60, so this logs 60.00 Hz.
    spdlog::info("Simulación a paso fijo: {:.2f} Hz", 1.0 / step);
}

// [SECTION] Teardown

App::~App() {
    // Waits for the GPU before anything is released, so no resource goes while submitted work may
    // still use it.
    if (device) device->waitIdle();
    ambientAudio.reset();
    // The active tool is deactivated while the renderers and systems it works on still exist.
    if (activeTool) activeTool->onDeactivate();
    activeTool = nullptr;
    // tools holds raw pointers to the tool members, so it is cleared before they are reset.
    tools.clear();
    // Tools go first, in reverse order of construction, because each holds references to renderers
    // and systems released further down.
    parkTool.reset();
    waterTool.reset();
    coasterTool.reset();
    vegetationTool.reset();
    buildTool.reset();
    pathTool.reset();
    terrainTool.reset();
    undoHistory.clear();
    // Then systems and renderers, roughly in reverse order of construction: the guest renderer
    // before the guest system it reads, and the ride camera before the ride system.
    markerRenderer.reset();
    managementSystem.reset();
    guestRenderer.reset();
    guestSystem.reset();
    rideCamera.reset();
    rideSystem.reset();
    waterMeshes.reset();
    waterRenderer.reset();
    vegetationRenderer.reset();
    buildingRenderer.reset();
    pathRenderer.reset();
    terrainRenderer.reset();
    // The UI layer and renderer were built on the device, and the device from the window, so these
    // four go last, in this order.
    ui.reset();
    renderer.reset();
    device.reset();
    window.reset();
}

// [SECTION] Ride snapshots

guests::RideRuntimeInfo App::rideRuntimeInfo(uint64_t ride) {
    // Pairs the ride system's runtime with management's broken flag; rideSnapshot handles a null
    // runtime.
    return rideSnapshot(rideSystem->runtime(ride), park.management.isRideBroken(ride));
}

guests::RideRuntimeInfo rideSnapshot(const coasters::CoasterRuntime* rt, bool broken) {
    guests::RideRuntimeInfo info;
    // Without a runtime the guest system gets the default-constructed info.
    if (!rt) return info;
    // A ride counts as operating only when it is running and not broken down.
    info.operating = rt->running && !broken;
    if (rt->gates.valid) {
        info.hasStation = 1;
        info.entrancePoint = rt->gates.entrance;
        info.exitPoint = rt->gates.exit;
        // With a queue built, guests enter at the queue's start instead of the gate entrance, and
        // get its stage paths and capacities.
        if (rt->queue) {
            info.entrancePoint = rt->queue->entrance;
            info.queuePolylines = rt->queue->stagePaths;
            info.queueStageCapacities = rt->queue->stageCapacities;
        }
        info.boardingPoints = rt->boardingPoints;
        info.waitingPoints = rt->waitingPoints;
        info.stairPoints = rt->stairPoints;
    }
    // Length is the distance stored on the last path sample; a ride with no samples reports 0.
    info.trackLength = rt->path.samples.empty() ? 0.0f : rt->path.samples.back().distance;
    switch (rt->kind) {
    // Flat rides take their ratings and capacity from the fixed table row for their type, not from
    // anything measured.
    case coasters::FlatRide: {
        info.firstTrainState = rt->flat.running;
        info.firstTrainLaps = rt->flat.cycles;
        const coasters::FlatRideInfo& row = coasters::flatRideInfo(rt->flat.type);
        info.excitement = row.excitement;
        info.intensity = row.intensity;
        info.nausea = row.nausea;
        info.capacity = row.riders;
        break;
    }
    // Ratings come from the first train's last lap once it has completed one; until then the
    // defaults stay. Other trains report only state and lap count.
    case coasters::RollerCoaster:
    case coasters::BoatRiver:
        if (!rt->trains.empty()) {
            const coasters::Train& first = rt->trains.front();
            info.firstTrainState = first.state;
            info.firstTrainLaps = first.lastLap.laps;
            for (size_t t = 1; t < rt->trains.size(); ++t)
                info.otherTrains.push_back({rt->trains[t].state, int32_t(rt->trains[t].lastLap.laps)});
            if (first.lastLap.laps >= 1) {
                info.excitement = first.lastLap.excitement;
                info.intensity = first.lastLap.intensity;
            }
        }
        break;
    // Every other kind is read as a slide: its ratings come from the recorded maxima once at least
    // one run has finished.
    default: {
        info.dispatchInterval = rt->slide.spawnInterval;
        const coasters::SlideState& s = rt->slide;
        if (s.finishedCount > 0) {
            // Example: maxSpeed 10 and lean 40 give 10*3.6/15 = 2.4 plus 40/20 = 2, so excitement
            // is 4.4; the result is kept within 1 to 9.
            info.excitement = std::clamp(s.maxSpeed * 3.6f / 15.0f + s.maxLeanDegrees / 20.0f, 1.0f, 9.0f);
            // Example: vertical 3 and lateral 0.8 give (3-1)*1.5 = 3, plus 0.8*2.5 = 2, plus 1, so
            // intensity is 6; the result is kept within 1 to 9.
            info.intensity = std::clamp((s.maxVerticalG - 1.0f) * 1.5f + s.maxLateralG * 2.5f + 1.0f, 1.0f, 9.0f);
        }
        break;
    }
    }
    return info;
}

} // namespace zlvr
