// The self-test's driver: one step per tick dispatching the schedule, the
// operations the blocks share, and the helpers that keep a block from passing
// without testing.
//
// [SECTION] Recording and screenshots
// [SECTION] One step
// [SECTION] Shared operations

#include "frontend/Autotest.h"

#include "app/App.h"
#include "coasters/RideSystem.h"
#include "engine/platform/SmallMath.h"
#include "engine/platform/Window.h"
#include "game/BuildTool.h"
#include "game/CoasterTool.h"
#include "game/Tool.h"
#include "guests/GuestSystem.h"
#include "management/ManagementSystem.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <cmath>
#include <exception>
#include <filesystem>

namespace zlvr {

// [SECTION] Recording and screenshots

bool App::autotestCheck(bool ok, const std::string& what) { return autotestRecord.record(tickCount, ok, what); }

void App::screenshotFromPose(glm::vec3 target, float yawDeg, float pitchDeg, float distance) {
    autotest.savedPose = SavedOrbitPose{orbitCamera.target, orbitCamera.yaw, orbitCamera.pitch, orbitCamera.distance};
    setActiveTool(nullptr);
    orbitCamera.setPose(target, yawDeg * kDegree, pitchDeg * kDegree, distance);
    takeScreenshot(std::filesystem::path(options.screenshot));
    options.screenshot.clear();
}

float ground(const App& app, float x, float z) { return app.park.terrain.heightAt(x, z); }

// [SECTION] One step

namespace {

// A block that throws (a save, a load, a round trip gone wrong) fails its
// tick and the run goes on with whatever the block left behind.
void runBlock(App& app, const char* name, void (*block)(App&, AutotestState&)) {
    // Each block runs inside the record's guard under its own name and the current tick. An
    // exception therefore counts against that tick, and the following blocks still run.
    app.autotestRecord.guarded(app.tickCount, name, [&] { block(app, app.autotest); });
}

} // namespace

void App::runAutotestStep() {
    // Restoring before any block runs means a scripted screenshot changes the camera for one step
    // only.
    if (autotest.savedPose) {
        const SavedOrbitPose& pose = *autotest.savedPose;
        orbitCamera.setPose(pose.target, pose.yaw, pose.pitch, pose.distance);
        autotest.savedPose.reset();
    }

// #fn turns the function name into the label the record reports the block under.
#define ZLVR_BLOCK(fn) runBlock(*this, #fn, fn)
    switch (tickCount) {
    case 5: ZLVR_BLOCK(autotestTerrainBrush); break;
    case 8: ZLVR_BLOCK(autotestStraightPaths); break;
    case 10: ZLVR_BLOCK(autotestPathUndoCurves); break;
    case 11: ZLVR_BLOCK(autotestWaterSlide); break;
    // Where a tick holds two or three blocks, they run in the order listed, each with its own
    // guard. A later block sees whatever an earlier one built, even when that one threw partway.
    case 12:
        ZLVR_BLOCK(autotestObjects);
        ZLVR_BLOCK(autotestMotorbikeCircuit);
        break;
    case 13: ZLVR_BLOCK(autotestPlants); break;
    case 14:
        ZLVR_BLOCK(autotestCoasterBuild);
        ZLVR_BLOCK(autotestCoasterLap);
        break;
    case 15: ZLVR_BLOCK(autotestSaveAndLoad); break;
    case 16: ZLVR_BLOCK(autotestParkOpens); break;
    case 17: ZLVR_BLOCK(autotestDaylight); break;
    case 18: ZLVR_BLOCK(autotestAssistedBuilding); break;
    case 19: ZLVR_BLOCK(autotestRidingRides); break;
    case 20: ZLVR_BLOCK(autotestScenePose); break;
    case 21: ZLVR_BLOCK(autotestSceneRideAlong); break;
    case 22: ZLVR_BLOCK(autotestManagement); break;
    case 23:
        ZLVR_BLOCK(autotestModelsAndTheme);
        ZLVR_BLOCK(autotestScenePieces);
        break;
    case 24: ZLVR_BLOCK(autotestFlatRides); break;
    case 26: ZLVR_BLOCK(autotestStairs); break;
    case 27:
        ZLVR_BLOCK(autotestPieceEditing);
        ZLVR_BLOCK(autotestGatesAndQueue);
        ZLVR_BLOCK(autotestSceneQueueAndPiece);
        break;
    case 28: ZLVR_BLOCK(autotestSupports); break;
    case 29: ZLVR_BLOCK(autotestBenchRow); break;
    case 30:
        ZLVR_BLOCK(autotestInversions);
        ZLVR_BLOCK(autotestSceneInversions);
        break;
    case 31:
        ZLVR_BLOCK(autotestSpiralsAndMoves);
        ZLVR_BLOCK(autotestSceneHelix);
        break;
    case 32:
        ZLVR_BLOCK(autotestBoatsAndTrains);
        ZLVR_BLOCK(autotestSceneFlume);
        break;
    default: break;
    }

    // The common tail, every tick.
    ZLVR_BLOCK(autotestSceneTailEarly);
    // Like the line above, these are called on every tick after any scheduled block, so each one
    // chooses by itself the ticks it acts on.
    ZLVR_BLOCK(autotestFollowGuest);
    ZLVR_BLOCK(autotestWalking);
    ZLVR_BLOCK(autotestSceneTailLate);
    ZLVR_BLOCK(autotestMotorbikeRiding);
    ZLVR_BLOCK(autotestSceneBikeShot);
#undef ZLVR_BLOCK

    // Skipped when a scripted screenshot has already used and cleared the path.
    if (tickCount == 420 && !options.screenshot.empty()) {
        autotestSceneFinalPose(*this);
        takeScreenshot(std::filesystem::path(options.screenshot));
        options.screenshot.clear();
    }
    // The window's quit request ends the run after the last scheduled tick.
    if (tickCount == kAutotestLastTick) window->quitRequested = true;
}

// [SECTION] Shared operations

int32_t AutotestBlock::autotestPlaceObject(buildings::PieceId piece, glm::vec3 offset, float yaw, uint8_t colour) {
    return autotestPlaceTiltedObject(piece, offset, yaw, 0.0f, colour);
}

int32_t AutotestBlock::autotestPlaceTiltedObject(buildings::PieceId piece, glm::vec3 offset, float yaw, float tiltX,
                                                 uint8_t colour) {
    buildings::PlacedObject object;
    object.piece = piece;
    object.colour = colour;
    // Offsets are relative to the block's origin; a block with origin zero passes world positions.
    const glm::vec3 p = origin + offset;
    object.x = p.x;
    object.y = p.y;
    object.z = p.z;
    object.yaw = yaw;
    object.tiltX = tiltX;
    object.alive = 1;
    // The tool's result is narrowed to int32_t, which the header documents as the object index or
    // -1.
    return int32_t(app.buildTool->placeObject(object));
}

bool AutotestBlock::autotestAddPiece(coasters::PieceType piece, bool chain) {
    const bool added = app.coasterTool->addPiece(ride, piece, chain);
    // addPiece is called before the AND, so every piece is still attempted after a failure. Once
    // ok is false, it stays false for the rest of the block.
    ok = added && ok;
    return added;
}

bool AutotestBlock::autotestAddPieceAssisted(coasters::PieceType piece, bool chain) {
    const bool added = app.coasterTool->addPieceAssisted(ride, piece, chain);
    ok = added && ok;
    return added;
}

float AutotestBlock::autotestSurfaceHeight(float x, float z) const {
    // level defaults to minus infinity, so without it this is the terrain height. With level 2
    // over terrain at 1.5 it returns 2.
    return std::max(app.park.terrain.heightAt(x, z), level);
}

bool autotestSimulateUntil(App& app, float seconds, const std::function<bool()>& condition) {
    const float dt = float(app.step);
    // The step count assumes 60 steps per simulated second, whatever app.step holds: 2.5 s gives
    // 150 steps.
    const int64_t steps = int64_t(std::floor(seconds * 60.0f));
    for (int64_t i = 0; i < steps; ++i) {
        app.rideSystem->tick(dt);
        app.guestSystem->update(dt);
        app.managementSystem->update(dt);
        // The condition is checked after each step, never before the first. An empty condition
        // lets every step run and returns false.
        if (condition && condition()) return true;
    }
    return false;
}

glm::vec3 autotestPiecePosition(App& app, uint64_t ride, uint16_t piece) {
    const coasters::CoasterRuntime* runtime = app.rideSystem->runtime(ride);
    if (!runtime) return glm::vec3(0.0f);
    // A linear scan of the sampled path; the first sample on the piece wins.
    for (const coasters::TrackSample& sample : runtime->path.samples)
        if (sample.piece == piece) return sample.position;
    return glm::vec3(0.0f);
}

float autotestSnappedGround(const App& app, float x, float z, float h) {
    // For example, terrain at 10.13 plus h = 0.5 gives 10.63; times 4 is 42.52, which rounds to
    // 43, so the result is 10.75.
    return std::round((app.park.terrain.heightAt(x, z) + h) * 4.0f) / 4.0f;
}

uint32_t countLiveCoasters(const std::vector<coasters::Coaster>& rides) {
    uint32_t n = 0;
    for (const coasters::Coaster& ride : rides) n += ride.exists ? 1 : 0;
    return n;
}

uint32_t countNonZero(std::span<const int32_t> values) {
    uint32_t n = 0;
    for (int32_t v : values) n += v != 0 ? 1 : 0;
    return n;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
    // Counts in nanoseconds and divides by 1e9, keeping sub-second precision in the result.
    return double(ns.count()) / 1e9;
}

void autotestCannotCheck(App& app, std::string_view text, std::string_view reason) {
    // Always records a failure, with the reason appended to the text.
    app.autotestCheck(false, fmt::format("{} (no se pudo comprobar: {})", text, reason));
}

bool autotestGuarded(App& app, std::string_view text, const std::function<void()>& body) {
    return app.autotestRecord.guarded(app.tickCount, text, body);
}

bool autotestSaveFresh(App& app) {
    std::error_code ec;
    // The error_code overloads keep a missing file or a failed remove from throwing; exists then
    // reports false on error.
    std::filesystem::remove(app.currentParkPath, ec);
    const bool saved = app.savePark();
    const bool written = std::filesystem::exists(app.currentParkPath, ec);
    if (!saved || !written) spdlog::error("[autotest] No se pudo guardar {}", app.currentParkPath.string());
    return saved && written;
}

} // namespace zlvr
