// Demo scenes and scripted screenshots hooked into the self-test.
//
// Options given with "--autotest" pose the camera, open an editor, ride a
// ride or arrange a small scene at a fixed tick; "--screenshot" then keeps one
// picture, the first one asked for. Every scene takes its picture in the tick
// that sets it up (the run loop draws that tick before running another), so a
// scene is never overwritten by later blocks before it is seen. The checks run
// unchanged whatever scene is chosen.
//
// [SECTION] Helpers
// [SECTION] Scheduled scenes (ticks 20 to 32)
// [SECTION] The common tail

#include "frontend/Autotest.h"

#include "app/App.h"
#include "coasters/RideCamera.h"
#include "coasters/RideSystem.h"
#include "engine/platform/SmallMath.h"
#include "game/CoasterTool.h"
#include "game/ParkTool.h"
#include "game/Tool.h"
#include "guests/GuestSystem.h"
#include "management/ManagementState.h"
#include "paths/PathNetwork.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace zlvr {

// [SECTION] Helpers

namespace {


// Yaw and pitch arrive in degrees and are scaled by kDegree before they reach the orbit camera.
// The distance is passed through unchanged.
void pose(App& app, glm::vec3 target, float yawDeg, float pitchDeg, float distance) {
    app.orbitCamera.setPose(target, yawDeg * kDegree, pitchDeg * kDegree, distance);
}

// The run's one scripted picture: the first scene to ask for it wins.
void shot(App& app) {
    if (app.options.screenshot.empty()) return;
    app.takeScreenshot(std::filesystem::path(app.options.screenshot));
    // Clearing the path after the picture makes every later call return at the emptiness check, so
    // options that ask for pictures in later ticks get nothing.
    app.options.screenshot.clear();
}

// Builds a fixed camera with world up along +Y and the field of view converted from degrees. The
// near plane is copied from the orbit camera. Fields not set here keep the CameraView defaults.
render::CameraView closeUp(const App& app, glm::vec3 eye, glm::vec3 target, float fovDeg) {
    render::CameraView view;
    view.eye = eye;
    view.target = target;
    view.up = glm::vec3(0.0f, 1.0f, 0.0f);
    view.fovY = fovDeg * kDegree;
    view.nearPlane = app.orbitCamera.view().nearPlane;
    return view;
}


// Advances only the ride system, at a fixed 60 ticks per second of requested time, floored, each
// tick using app.step as its time step. For example, 2.5 s gives floor(150) = 150 ticks. A zero or
// negative time runs none.
void runRideTicks(App& app, float seconds) {
    const int64_t n = int64_t(std::floor(seconds * 60.0f));
    for (int64_t i = 0; i < n; ++i) app.rideSystem->tick(float(app.step));
}

bool rideLive(const App& app, std::optional<uint64_t> ride) {
    // Short-circuit order matters: the optional is tested before it is dereferenced, and the index
    // is range-checked before the vector is read. An existing-flag of false also counts as not
    // live.
    return ride && *ride < app.park.coasters.coasters.size() && app.park.coasters.coasters[*ride].exists;
}

// Scans every slot without stopping, so the highest index of an existing flat ride of that type is
// returned. The result is empty when none matches.
std::optional<uint64_t> lastFlatRide(const App& app, int32_t type) {
    std::optional<uint64_t> found;
    const auto& rides = app.park.coasters.coasters;
    for (uint64_t i = 0; i < rides.size(); ++i)
        if (rides[i].exists && rides[i].kind == coasters::FlatRide && rides[i].flatType == type) found = i;
    return found;
}

} // namespace

// [SECTION] Scheduled scenes (ticks 20 to 32)

namespace {

// The pose of tick 20: "--look" when given (held as target x, distance,
// target z), else over the shops.
void parkPose(App& app) {
    const AppOptions& o = app.options;
    if (o.look)
        pose(app, glm::vec3(o.look->x, 0.0f, o.look->z), o.yaw, o.pitch, o.look->y);
    else
        pose(app, glm::vec3(560, 0, 640), 200.0f, 32.0f, 75.0f);
}

} // namespace

// Always starts from the shop pose with the park tool. The editor, hour and "--look" overrides are
// then applied in that order. Because "--look" comes after the editor, it replaces the editor's
// camera and tool when both are given. Only the editor option takes a picture here, and it does so
// after every override.
void autotestScenePose(App& app, AutotestState& state) {
    (void)state;
    const AppOptions& o = app.options;
    pose(app, glm::vec3(560, 0, 640), 200.0f, 32.0f, 75.0f);
    app.setActiveTool(app.parkTool.get());

    if (o.coasterEditor) {
        AutotestBlock block{app};
        block.ride = app.coasterTool->createCoaster(
            glm::vec3(300.0f, autotestSnappedGround(app, 300, 320, 6.0f), 320.0f), 0.0f, coasters::RollerCoaster);
        using P = coasters::PieceType;
        // Pieces are given as raw PieceType numbers. A false block.ok after them only logs a
        // warning; the editor tool and its camera are still set.
        block.autotestAddPieceAssisted(P(9), true);
        for (int type : {13, 5, 5, 11, 13, 1, 1, 2, 5}) block.autotestAddPieceAssisted(P(type), false);
        if (!block.ok) spdlog::warn("[autotest] --coaster-editor: la montaña rusa de muestra quedó incompleta");
        app.setActiveTool(app.coasterTool.get());
        pose(app, glm::vec3(280, 0, 300), 210.0f, 40.0f, 110.0f);
    }
    if (o.hour) {
        app.park.time.hour = *o.hour;
        app.park.time.running = 0;
    }
    // Clearing the tool keeps any tool out of the picture. The pose reuses the same field layout
    // as parkPose.
    if (o.look) {
        app.setActiveTool(nullptr);
        pose(app, glm::vec3(o.look->x, 0.0f, o.look->z), o.yaw, o.pitch, o.look->y);
    }
    if (o.coasterEditor) shot(app);
}

void autotestSceneRideAlong(App& app, AutotestState&) {
    if (!app.options.ride) return;
    const auto& rides = app.park.coasters.coasters;
    // A live count above zero also guarantees rides is not empty, so rides.size() - 1 below cannot
    // wrap.
    if (countLiveCoasters(rides) == 0) {
        spdlog::warn("[autotest] --ride: no hay ninguna atracción");
        return;
    }
    app.setActiveTool(nullptr);
    const bool slide = app.options.rideSlide != 0;
    uint64_t ride = rides.size() - 1;
    // The `i-- > 0` form visits indices size()-1 down to 0 without unsigned wrap. The first hit is
    // the newest existing ride whose water-slide flag matches rideSlide. If nothing matches, ride
    // stays at the last index.
    for (uint64_t i = rides.size(); i-- > 0;) {
        if (rides[i].exists && (rides[i].kind == coasters::WaterSlide) == slide) {
            ride = i;
            break;
        }
    }
    // Boards, advances the rides by rideTime seconds and takes the picture in this tick;
    // leaveRideScene gets off later.
    app.enterRideView(ride);
    runRideTicks(app, app.options.rideTime);
    shot(app);
}

// Checks the screenshot path itself because it calls screenshotFromPose rather than shot.
void autotestScenePieces(App& app, AutotestState&) {
    if (app.options.pieceDemo && !app.options.screenshot.empty())
        app.screenshotFromPose(glm::vec3(306, 0, 712), 18.0f, 20.0f, 11.0f);
}

void autotestSceneQueueAndPiece(App& app, AutotestState& state) {
    const AppOptions& o = app.options;
    if (!o.queueDemo && !o.pieceEditor) return;
    // The queue demo and the piece editor both work on the coaster recorded in state.editRide.
    if (!rideLive(app, state.editRide)) {
        spdlog::warn("[autotest] La escena de la cola y el editor de trozos necesitan la montaña rusa del tick 27");
        return;
    }
    const uint64_t g = *state.editRide;
    if (o.queueDemo) {
        app.park.coasters.coasters[g].queue.awning = 0;
        app.park.coasters.markChanged(g);
        // Only records the ride here. queueCloseUp frames it from tick 28 onward and takes the
        // picture at tick 34.
        state.queueCloseUpRide = g;
        app.setActiveTool(nullptr);
    }
    if (o.pieceEditor) {
        app.coasterTool->selectedRide = g;
        app.coasterTool->selectedPiece = state.editPiece;
        app.setActiveTool(app.coasterTool.get());
        glm::vec3 middle(0.0f);
        // Finds the track samples that belong to the selected piece and aims at the middle one.
        // For example, 7 samples give index 3. With no runtime, no selected piece or no samples,
        // middle stays at the origin. The camera target is always placed at height 0.
        if (const coasters::CoasterRuntime* runtime = app.rideSystem->runtime(g); runtime && state.editPiece) {
            std::vector<glm::vec3> onPiece;
            for (const coasters::TrackSample& sample : runtime->path.samples)
                if (sample.piece == *state.editPiece) onPiece.push_back(sample.position);
            if (!onPiece.empty()) middle = onPiece[onPiece.size() / 2];
        }
        pose(app, glm::vec3(middle.x, 0.0f, middle.z), 200.0f, 45.0f, 40.0f);
        shot(app);
    }
}

void autotestSceneInversions(App& app, AutotestState&) {
    if (!app.options.inversionDemo) return;
    app.setActiveTool(nullptr);
    pose(app, glm::vec3(160, 0, 750), 80.0f, 6.0f, 190.0f);
    shot(app);
}

void autotestSceneHelix(App& app, AutotestState&) {
    if (!app.options.helixDemo) return;
    // Same pattern as the inversions scene: no tool, a fixed world pose, and the picture in this
    // tick.
    app.setActiveTool(nullptr);
    pose(app, glm::vec3(80, 0, 670), 220.0f, 25.0f, 110.0f);
    shot(app);
}

void autotestSceneFlume(App& app, AutotestState& state) {
    if (!app.options.flumeDemo) return;
    if (!rideLive(app, state.boatRide)) {
        spdlog::warn("[autotest] --flume-demo: no hay río de barcas");
        return;
    }
    const uint64_t v = *state.boatRide;
    // Switching the ride off and on restarts it before waiting for a splash.
    app.rideSystem->setRunning(v, false);
    app.rideSystem->setRunning(v, true);
    const uint32_t splashes = app.rideSystem->splashCount;
    // Ticks until splashCount differs from its value at restart, that is, until the first new
    // splash, or until 12000 ticks pass. After that cap it goes on without a splash.
    for (int i = 0; i < 12000 && app.rideSystem->splashCount == splashes; ++i) app.rideSystem->tick(float(app.step));
    runRideTicks(app, 20.0f / 60.0f);
    // The picture is not taken here. flumeFollow aims the close-up at the splash from tick 33 and
    // takes it once through flumeShotPending.
    state.flumeFollowRide = v;
    state.flumeShotPending = true;
    app.setActiveTool(nullptr);
}

// [SECTION] The common tail

namespace {

void flumeFollow(App& app, AutotestState& state) {
    // Runs every tick from 33 onward, so the close-up keeps following the latest splash position.
    if (!state.flumeFollowRide || app.tickCount < 33) return;
    const coasters::CoasterRuntime* runtime = app.rideSystem->runtime(*state.flumeFollowRide);
    if (!runtime) return;
    const glm::vec3 p = runtime->splashPosition;
    glm::vec3 d(runtime->splashDirection.x, 0.0f, runtime->splashDirection.z);
    // The splash direction is flattened onto the ground plane. When it is nearly zero, -Z is used
    // instead.
    d = glm::length(d) > 1e-4f ? glm::normalize(d) : glm::vec3(0.0f, 0.0f, -1.0f);
    // side is d turned a quarter turn about Y. For example, d = (0, 0, -1) gives side = (1, 0, 0).
    // The eye sits 9 m ahead, 7 m to the side and 4 m up, and looks at a point 1.5 m ahead and 0.8
    // m up.
    const glm::vec3 side(-d.z, 0.0f, d.x);
    app.closeUpView = closeUp(app, p + 9.0f * d + 7.0f * side + glm::vec3(0, 4, 0), p + 1.5f * d + glm::vec3(0, 0.8f, 0),
                              55.0f);
    if (state.flumeShotPending) {
        state.flumeShotPending = false;
        shot(app);
    }
}

void flatEditorAndRide(App& app) {
    // Runs in tick 25 only. The flat ride boarded here is left again at tick 26 by leaveRideScene.
    if (app.tickCount != 25) return;
    if (app.options.flatEditor) {
        if (const auto ride = lastFlatRide(app, 0)) {
            app.coasterTool->selectedRide = *ride;
            app.setActiveTool(app.coasterTool.get());
            pose(app, glm::vec3(530, 0, 737), 200.0f, 30.0f, 70.0f);
            shot(app);
        } else {
            spdlog::warn("[autotest] --flat-editor: no hay carrusel");
        }
    }
    if (app.options.rideFlat) {
        if (const auto ride = lastFlatRide(app, *app.options.rideFlat)) {
            app.setActiveTool(nullptr);
            // Switching the ride off and on restarts it before boarding, as the flume scene does.
            app.rideSystem->setRunning(*ride, false);
            app.rideSystem->setRunning(*ride, true);
            app.enterRideView(*ride);
            runRideTicks(app, app.options.rideTime);
            shot(app);
        } else {
            spdlog::warn("[autotest] --ride-flat {}: no hay atracción plana de ese tipo", *app.options.rideFlat);
        }
    }
}

void staffScene(App& app, AutotestState& state) {
    // From tick 33 on, every call re-places the first three staff members. The simulation
    // therefore cannot walk them out of the shot before the picture at tick 40. With fewer than
    // three staff the scene does nothing.
    if (!app.options.staffDemo || app.tickCount < 33) return;
    management::ManagementState& m = app.park.management;
    if (m.staff.size() < 3) return;
    const paths::PathNetwork& net = app.park.paths;
    const uint32_t node = net.nearestNode(glm::vec3(500, 0, 715), 6.0f);
    // The standing height is the higher of the ground and the level of a path node within 6 m of
    // the spot, so members on the path stand on it rather than under it.
    const float level = node != paths::kNoIndex ? net.nodes[node].position.y : ground(app, 500, 715);
    auto height = [&](float x, float z) { return std::max(ground(app, x, z), level); };

    const glm::vec2 offsets[3] = {{-2.0f, 0.0f}, {1.5f, 1.0f}, {4.5f, -0.5f}};
    for (int i = 0; i < 3; ++i) {
        management::StaffMember& member = m.staff[size_t(i)];
        const float x = 500.0f + offsets[i].x, z = 715.0f + offsets[i].y;
        member.position = glm::vec3(x, height(x, z), z);
        member.alive = 1;
        member.path.clear();
        member.pathIndex = 0;
        member.yaw = 0.6f * float(i);
        member.timer = 100.0f;
        if (i == 1) {
            // Member 1 is set to patrol while the other two are set to work with no task.
            member.phase = management::Patrolling;
            member.idleTime = 100.0f;
        } else {
            member.phase = management::Working;
            member.task = management::NoTask;
            member.idleTime = 0.0f;
        }
    }
    // Litter is added once, in tick 33. Pieces are spaced 1.3 m along x with a sine wobble in z;
    // for example, i = 2 gives x = 501.6 and z ≈ 713.23. The staff picture is only flagged here
    // and taken at tick 40.
    if (app.tickCount == 33) {
        app.setActiveTool(nullptr);
        for (int i = 0; i < 5; ++i) {
            const float x = 499.0f + 1.3f * float(i), z = 712.5f + 0.8f * std::sin(float(i));
            m.litter.add(glm::vec3(x, height(x, z), z), 1, uint8_t(7 + 53 * i), 1.9f * float(i));
        }
        state.staffShotPending = true;
    }
    const float g = ground(app, 500, 715);
    app.closeUpView = closeUp(app, glm::vec3(501, g + 5, 723), glm::vec3(501, g + 1, 713.8f), 55.0f);
}

void shopScene(App& app) {
    if (!app.options.shopDemo || app.tickCount < 33) return;
    const std::vector<guests::Destination>& destinations = app.guestSystem->destinations;
    int32_t food = -1, toilets = -1;
    // Only destinations of kind 0 are considered. The last food and the last toilet destination
    // win, and the scene does nothing unless both exist.
    for (size_t i = 0; i < destinations.size(); ++i) {
        if (destinations[i].kind != 0) continue;
        if (destinations[i].shopKind == buildings::kShopFood) food = int32_t(i);
        if (destinations[i].shopKind == buildings::kShopToilets) toilets = int32_t(i);
    }
    if (food < 0 || toilets < 0) return;

    // Four at the food stand at different moments of their visit, two at the toilets.
    const float timers[6] = {6.8f, 4.5f, 3.5f, 1.0f, 10.5f, 1.2f};
    uint32_t placed = 0;
    // Takes the first six alive guests not on a ride: four go to the food stand and two to the
    // toilets. Fewer eligible guests means fewer are placed. Guest 3 is shifted 1.5 m along x, and
    // seeds run over the odd numbers 1 to 11.
    for (guests::Guest& guest : app.park.guests.guests) {
        if (placed == 6) break;
        if (!guest.alive || guest.state == guests::OnRide) continue;
        const int32_t shop = placed < 4 ? food : toilets;
        guest.state = guests::Shopping;
        guest.destination = shop;
        guest.stateTimer = timers[placed];
        guest.position = destinations[size_t(shop)].accessPoint + glm::vec3(placed == 3 ? 1.5f : 0.0f, 0.0f, 0.0f);
        guest.seed = 2 * placed + 1;
        ++placed;
    }
    const glm::vec3 a = destinations[size_t(food)].position;
    app.closeUpView = closeUp(app, a + glm::vec3(-3, 6, 15), a + glm::vec3(4, 1.2f, 2), 60.0f);
    // The tool is cleared at tick 36; the picture is taken at tick 40 by autotestSceneTailLate.
    if (app.tickCount == 36) app.setActiveTool(nullptr);
}

void queueCloseUp(App& app, AutotestState& state) {
    if (!state.queueCloseUpRide || app.tickCount < 28) return;
    const coasters::CoasterRuntime* runtime = app.rideSystem->runtime(*state.queueCloseUpRide);
    if (!runtime || !runtime->queue) return;
    const coasters::QueueLayout& layout = *runtime->queue;
    glm::vec3 sum(0.0f);
    size_t n = 0;
    // Centres on the mean of the queue path points. An empty path leaves closeUpView untouched.
    // The eye is 14 m along the entrance direction, 9 m to its side and 11 m up.
    for (const glm::vec3& p : layout.fullPath) {
        sum += p;
        ++n;
    }
    if (n == 0) return;
    const glm::vec3 c = sum / float(n);
    const glm::vec3 d = layout.entranceDirection;
    app.closeUpView = closeUp(app, c + 14.0f * d + 9.0f * glm::vec3(-d.z, 0, d.x) + glm::vec3(0, 11, 0),
                              c + glm::vec3(0, 0.5f, 0), 55.0f);
    if (app.tickCount == 34) shot(app);
}

// A ride scene's picture is taken in the tick that boards; riding on would
// put the following, walking and motorbike blocks under the seat's camera.
void leaveRideScene(App& app) {
    // Tick 26 is the tick after flatEditorAndRide boards the flat ride in tick 25.
    const bool rideScene = (app.tickCount == 22 && app.options.ride) || (app.tickCount == 26 && app.options.rideFlat);
    if (rideScene && app.rideCamera->riding()) app.rideCamera->leave();
}

} // namespace

void autotestSceneTailEarly(App& app, AutotestState& state) {
    // Getting off a ride runs before the close-up scenes set closeUpView in this tick.
    leaveRideScene(app);
    flumeFollow(app, state);
    flatEditorAndRide(app);
    staffScene(app, state);
    shopScene(app);
}

void autotestSceneTailLate(App& app, AutotestState& state) {
    queueCloseUp(app, state);
    // The tick-40 pictures are tried in this order. Since shot keeps only the first, a pending
    // staff picture beats the walk and shop pictures.
    if (app.tickCount != 40) return;
    if (state.staffShotPending) {
        state.staffShotPending = false;
        shot(app);
    }
    if (app.options.walkDemo && app.walker.active) shot(app);
    if (app.options.shopDemo) shot(app);
}

void autotestSceneBikeShot(App& app, AutotestState&) {
    // Taken only if the player is still on the bike at tick 45.
    if (app.tickCount == 45 && app.options.bikeDemo && app.onBike) shot(app);
    // Getting off the motorbike leaves the player on foot; the tick-420
    // picture is of the park from the orbit pose ("--look"), not the walker's.
    if (app.tickCount == 48 && app.walker.active) app.stopWalking();
}

void autotestSceneFinalPose(App& app) {
    // Walking and getting off rides move the orbit camera after tick 20; the
    // park picture is taken from the pose tick 20 set.
    parkPose(app);
}

} // namespace zlvr
