#pragma once
// The unattended self-test ("--autotest").
//
// The App is built exactly as for play; the self-test is one more step at the
// end of every fixed tick (App::runAutotestStep). The step looks at the tick
// counter and runs the block of checks scheduled for it, driving the real
// tools, systems and App methods the way a player would: every edit lands in
// the undo history as it would interactively. Checks go through
// App::autotestCheck into the App's AutotestRecord (frontend/AutotestRecord.h),
// which also decides at the end of the run whether it passed: a run that
// stopped early or checked less than its schedule holds fails as surely as a
// failed check.
//
// Blocks keep nothing between ticks except what they leave in the park, the
// tools, the undo history and AutotestState below. Everything here runs on the
// main thread inside App::tick.
//
// Files:
//   Autotest.cpp            the driver: schedule, shared operations, end of run
//   AutotestRecord.cpp      check recording, expected counts, the verdict
//   AutotestTerrainPaths.cpp  ticks 5, 8, 10, 15: terrain brush, paths, saving
//   AutotestBuildings.cpp   ticks 12 (objects), 13, 23, 26, 29: buildings, plants
//   AutotestDaylight.cpp    tick 17: daylight, night lights, sound
//   AutotestStaff.cpp       tick 22: staff, litter, research, breakdowns, sectors
//   AutotestScenes.cpp      ticks 20, 21, 23, 25, 27, 30-32 and the tail: demo
//                           scenes and scripted screenshots
//   AutotestTrack.cpp       ticks 14 (build), 18, 27 (pieces), 28, 30, 31
//   AutotestRideSim.cpp     ticks 11, 12 (motorbike), 14 (lap), 32
//   AutotestGuests.cpp      ticks 16, 27 (gates and queue maze)
//   AutotestFlatRides.cpp   tick 24
//   AutotestRiding.cpp      ticks 19, 33, 34, 43-48

#include "buildings/PieceCatalog.h"
#include "coasters/CoasterStore.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

namespace zlvr {

class App;

// The terrain's height under (x, z) in the self-test's park.
float ground(const App& app, float x, float z);

// The orbit pose a scripted screenshot replaced; put back at the next step.
struct SavedOrbitPose {
    glm::vec3 target{0.0f};
    float yaw = 0.0f;    // radians
    float pitch = 0.0f;  // radians
    float distance = 0.0f;
};

// What the blocks hand each other across ticks. Ride indices index
// park.coasters.coasters; a ride a block failed to build stays empty, and the
// blocks that need it record a failed check saying so.
struct AutotestState {
    std::optional<SavedOrbitPose> savedPose;
    std::optional<uint64_t> slideRide;         // tick 11, ridden at 19
    std::optional<uint64_t> bikeCircuit;       // tick 12, driven at 43-48
    std::optional<uint64_t> coasterRide;       // tick 14, ridden at 19, broken at 22
    std::optional<uint64_t> editRide;          // G of tick 27
    std::optional<uint16_t> editPiece;         // U of tick 27
    std::optional<uint64_t> boatRide;          // V of tick 32
    std::optional<uint64_t> flumeFollowRide;   // "--flume-demo", from tick 33
    std::optional<uint64_t> queueCloseUpRide;  // "--queue-demo", from tick 28
    bool flumeShotPending = false;
    bool staffShotPending = false;
};

// The locals a block's shared operations close over: where the block builds,
// the ride it grows, and the success flag the piece additions AND into.
struct AutotestBlock {
    App& app;
    glm::vec3 origin{0.0f};
    uint64_t ride = 0;
    bool ok = true;
    // autotestSurfaceHeight never returns less than this (a water level, a deck).
    float level = -std::numeric_limits<float>::infinity();

    // BuildTool::placeObject at origin + offset, no tilt; the object index or -1.
    int32_t autotestPlaceObject(buildings::PieceId piece, glm::vec3 offset, float yaw, uint8_t colour);
    // The same, tilted about X by tiltX radians.
    int32_t autotestPlaceTiltedObject(buildings::PieceId piece, glm::vec3 offset, float yaw, float tiltX,
                                      uint8_t colour);
    // CoasterTool::addPiece / addPieceAssisted on `ride`; the result is ANDed into ok.
    bool autotestAddPiece(coasters::PieceType piece, bool chain);
    bool autotestAddPieceAssisted(coasters::PieceType piece, bool chain);
    float autotestSurfaceHeight(float x, float z) const;
};

// [SECTION] Shared operations

// floor(seconds x 60) steps of rides, guests and management at the App's step
// (no day clock, tool, path stamping or occupancy refresh). True as soon as
// the condition holds after a step; false when every step ran.
bool autotestSimulateUntil(App& app, float seconds, const std::function<bool()>& condition);
// Position of the first run-time track sample of the ride on the given piece;
// (0, 0, 0) when there is none.
glm::vec3 autotestPiecePosition(App& app, uint64_t ride, uint16_t piece);
// Ground at (x, z) plus h, rounded to the nearest 0.25 m.
float autotestSnappedGround(const App& app, float x, float z, float h);
uint32_t countLiveCoasters(const std::vector<coasters::Coaster>& rides);
uint32_t countNonZero(std::span<const int32_t> values);
double secondsSince(std::chrono::steady_clock::time_point start);

// Records `text` as failed, with the reason it could not be checked
// (no ride, no rider...), so that a missing precondition never passes silently.
void autotestCannotCheck(App& app, std::string_view text, std::string_view reason);
// Runs `body` (a save, a load, a round trip); an exception from it becomes a
// failed check `text` with the exception's message. False when it threw.
bool autotestGuarded(App& app, std::string_view text, const std::function<void()>& body);
// Removes the park file, then saves; true only when the save reported success
// and the file exists again, so that a file an earlier run left never hides a
// failed save. Callers fold the result into their check.
bool autotestSaveFresh(App& app);

// [SECTION] Blocks, one function per scheduled block, in schedule order

// AutotestTerrainPaths.cpp
void autotestTerrainBrush(App& app, AutotestState& state);       // tick 5
void autotestStraightPaths(App& app, AutotestState& state);      // tick 8
void autotestPathUndoCurves(App& app, AutotestState& state);     // tick 10
void autotestSaveAndLoad(App& app, AutotestState& state);        // tick 15
// AutotestRideSim.cpp
void autotestWaterSlide(App& app, AutotestState& state);         // tick 11
void autotestMotorbikeCircuit(App& app, AutotestState& state);   // tick 12, after the objects
void autotestCoasterLap(App& app, AutotestState& state);         // tick 14, after the build
void autotestBoatsAndTrains(App& app, AutotestState& state);     // tick 32
// AutotestBuildings.cpp
void autotestObjects(App& app, AutotestState& state);            // tick 12
void autotestPlants(App& app, AutotestState& state);             // tick 13
void autotestModelsAndTheme(App& app, AutotestState& state);     // tick 23
void autotestStairs(App& app, AutotestState& state);             // tick 26
void autotestBenchRow(App& app, AutotestState& state);           // tick 29
// AutotestTrack.cpp
void autotestCoasterBuild(App& app, AutotestState& state);       // tick 14
void autotestAssistedBuilding(App& app, AutotestState& state);   // tick 18
void autotestPieceEditing(App& app, AutotestState& state);       // tick 27, first half
void autotestSupports(App& app, AutotestState& state);           // tick 28
void autotestInversions(App& app, AutotestState& state);         // tick 30
void autotestSpiralsAndMoves(App& app, AutotestState& state);    // tick 31
// AutotestGuests.cpp
void autotestParkOpens(App& app, AutotestState& state);          // tick 16
void autotestGatesAndQueue(App& app, AutotestState& state);      // tick 27, second half
// AutotestDaylight.cpp
void autotestDaylight(App& app, AutotestState& state);           // tick 17
// AutotestStaff.cpp
void autotestManagement(App& app, AutotestState& state);         // tick 22
// AutotestFlatRides.cpp
void autotestFlatRides(App& app, AutotestState& state);          // tick 24
// AutotestRiding.cpp
void autotestRidingRides(App& app, AutotestState& state);        // tick 19
void autotestFollowGuest(App& app, AutotestState& state);        // tail, tick 33
void autotestWalking(App& app, AutotestState& state);            // tail, tick 34
void autotestMotorbikeRiding(App& app, AutotestState& state);    // tail, ticks 43-48
// AutotestScenes.cpp
void autotestScenePose(App& app, AutotestState& state);          // tick 20
void autotestSceneRideAlong(App& app, AutotestState& state);     // tick 21
void autotestScenePieces(App& app, AutotestState& state);        // tick 23, after the models
void autotestSceneQueueAndPiece(App& app, AutotestState& state); // tick 27, after the queue checks
void autotestSceneInversions(App& app, AutotestState& state);    // tick 30, after the checks
void autotestSceneHelix(App& app, AutotestState& state);         // tick 31, after the checks
void autotestSceneFlume(App& app, AutotestState& state);         // tick 32, after the checks
// The scene hooks of the common tail, every tick: before the tick-33 and
// tick-34 blocks (flume follow camera, tick-25 editors, staff and shop
// scenes)...
void autotestSceneTailEarly(App& app, AutotestState& state);
// ...after them (queue close-up, the tick-40 shots)...
void autotestSceneTailLate(App& app, AutotestState& state);
// ...and after the motorbike riding (the tick-45 shot; back to the orbit
// camera at tick 48).
void autotestSceneBikeShot(App& app, AutotestState& state);
// Puts back the orbit pose of tick 20 ("--look" or the default) for the
// tick-420 picture.
void autotestSceneFinalPose(App& app);

} // namespace zlvr
