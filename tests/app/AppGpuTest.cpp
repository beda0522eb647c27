#include "app/App.h"

#include "coasters/RideCamera.h"

#include "engine/platform/Files.h"
#include "engine/platform/Window.h"
#include "engine/rhi/Device.h"
#include "guests/GuestSystem.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace zlvr;
namespace fs = std::filesystem;

namespace {

// The App on the offscreen window, with the parks folder in a scratch HOME.
struct AppRig {
    explicit AppRig(bool freshHome = true) {
        home = fs::path(ZLVR_TEST_TMP) / "app-home";
        if (freshHome) fs::remove_all(home);
        fs::create_directories(home);
        ::setenv("HOME", home.c_str(), 1);
        AppOptions options;
        options.noMenu = 1;
        app = std::make_unique<App>(options);
    }
    fs::path home;
    std::unique_ptr<App> app;
};

void pushKey(SDL_Scancode sc, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
    e.key.scancode = sc;
    e.key.down = down;
    SDL_PushEvent(&e);
}

} // namespace

TEST(AppGpu, F12WritesADatedCaptureAndTheRunEndsCleanly) {
    AppRig rig;
    const fs::path shots = basePath() / "screenshots";
    fs::remove_all(shots);

    pushKey(SDL_SCANCODE_F12, true);
    SDL_Event quit{};
    quit.type = SDL_EVENT_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_EQ(rig.app->run(), 0);

    ASSERT_TRUE(fs::exists(shots));
    int found = 0;
    for (const auto& entry : fs::directory_iterator(shots)) {
        const std::string name = pathText(entry.path().filename());
        EXPECT_EQ(name.rfind("captura_", 0), 0u) << name;
        EXPECT_EQ(name.size(), std::string("captura_YYYYMMDD_HHMMSS.png").size()) << name;
        ++found;
    }
    EXPECT_EQ(found, 1);
    EXPECT_EQ(rig.app->statusText.rfind("Captura guardada: captura_", 0), 0u) << rig.app->statusText;
    EXPECT_EQ(rig.app->device->stats().validationErrors, 0u);
    fs::remove_all(shots);
}

TEST(AppGpu, SavedParkIsOpenedAtTheNextStart) {
    {
        AppRig rig;
        EXPECT_EQ(rig.app->parkName, "Mi parque");
        rig.app->savePark();
        EXPECT_EQ(rig.app->statusText.rfind("Parque guardado", 0), 0u) << rig.app->statusText;
    }
    AppRig again(false);  // same HOME: the park file is there now
    EXPECT_EQ(again.app->statusText, "Parque cargado");
    EXPECT_EQ(again.app->parkName, "Mi parque");
}

TEST(AppGpu, JWalksWMovesTheWalkerAndJStops) {
    AppRig rig;
    App& app = *rig.app;
    auto frame = [&](bool draw = true) {
        app.window->pollEvents(app.input);
        app.updateFrameInput(1.0f / 60.0f);
        app.tick(1.0 / 60.0);
        if (draw) app.render(0.0);  // with the walking window while walking
    };
    auto tap = [&](SDL_Scancode key) {
        pushKey(key, true);
        frame();
        pushKey(key, false);
        frame();
    };
    app.orbitCamera.edgeScrolling = 0;  // the offscreen pointer rests at a screen edge
    const glm::vec3 orbitEye = app.orbitCamera.view().eye;

    tap(SDL_SCANCODE_J);
    ASSERT_EQ(app.walker.active, 1);
    EXPECT_EQ(app.statusText.rfind("Paseando: W A S D", 0), 0u) << app.statusText;
    EXPECT_EQ(app.activeView().eye, app.walker.view.eye);
    // The walker faces the way the orbit camera looked.
    const glm::vec2 looked = glm::normalize(glm::vec2(app.orbitCamera.view().target.x - orbitEye.x,
                                                      app.orbitCamera.view().target.z - orbitEye.z));
    EXPECT_GT(glm::dot(app.walker.cameraForward(), looked), 0.999f);

    tap(SDL_SCANCODE_E);  // no rides in a fresh park
    EXPECT_EQ(app.statusText, "Acércate a la entrada de una atracción para subirte");

    const glm::vec3 start = app.walker.feet;
    pushKey(SDL_SCANCODE_W, true);
    for (int i = 0; i < 30; ++i) frame(i == 29);
    EXPECT_EQ(app.walker.moving, 1);
    const glm::vec2 moved{app.walker.feet.x - start.x, app.walker.feet.z - start.z};
    EXPECT_NEAR(glm::length(moved), 30 * 1.9f / 60.0f, 0.05f);
    EXPECT_GT(glm::dot(glm::normalize(moved), app.walker.cameraForward()), 0.99f);
    pushKey(SDL_SCANCODE_W, false);
    frame();

    // J again: the orbit camera takes over at the walker, looking the same way.
    const glm::vec2 walkerLook = app.walker.cameraForward();
    tap(SDL_SCANCODE_J);
    EXPECT_EQ(app.walker.active, 0);
    const render::CameraView orbit = app.orbitCamera.view();
    EXPECT_NEAR(app.orbitCamera.target.x, app.walker.feet.x, 1e-3f);
    EXPECT_NEAR(app.orbitCamera.target.z, app.walker.feet.z, 1e-3f);
    EXPECT_GT(glm::dot(glm::normalize(glm::vec2(orbit.target.x - orbit.eye.x, orbit.target.z - orbit.eye.z)), walkerLook),
              0.999f);
    EXPECT_EQ(app.activeView().eye, orbit.eye);

    // Esc ends a walk without opening the way back to the menu.
    tap(SDL_SCANCODE_J);
    ASSERT_EQ(app.walker.active, 1);
    tap(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(app.walker.active, 0);
    EXPECT_EQ(app.backToMenuDialogOpen, 0);

    // Nobody to follow in a fresh park: the orbit camera stays.
    tap(SDL_SCANCODE_K);
    EXPECT_EQ(app.statusText, "No hay visitantes a los que seguir");
    EXPECT_EQ(app.following, 0);
    EXPECT_EQ(app.activeView().eye, app.orbitCamera.view().eye);
    EXPECT_EQ(app.device->stats().validationErrors, 0u);
}

TEST(AppGpu, WalkerBoardsAnEntranceItWalksIntoGetsOffAtTheExitAndStopsAtTheRide) {
    AppRig rig;
    App& app = *rig.app;
    app.orbitCamera.edgeScrolling = 0;
    auto frame = [&](bool draw) {
        app.window->pollEvents(app.input);
        app.updateFrameInput(1.0f / 60.0f);
        app.tick(1.0 / 60.0);
        if (draw) app.render(0.0);
    };
    app.startWalking();
    const glm::vec3 start = app.walker.feet;
    const glm::vec2 f = app.walker.cameraForward();
    auto ahead = [&](float metres) {
        const float x = start.x + f.x * metres, z = start.z + f.y * metres;
        return glm::vec3(x, app.groundHeight(x, z, start.y + 1.0f), z);
    };

    // A Ferris wheel straight ahead: its entrance 2.5 m away, facing the
    // walker, its exit 1 m away pointing back, and its footprint (9 m round
    // its centre) from 4 m away.
    coasters::Coaster ride;
    ride.name = "Noria de prueba";
    ride.kind = coasters::FlatRide;
    ride.flatType = uint8_t(coasters::FlatRideType::FerrisWheel);
    ride.station = ahead(13.0f);
    ride.version = 1;
    app.park.coasters.coasters.push_back(ride);
    coasters::CoasterRuntime& rt = app.rideSystem->runtimes.emplace_back();
    // Taken as built and running, on an unchanged terrain, so that the ticks
    // keep these hand-made gates.
    rt.builtVersion = ride.version;
    rt.kind = coasters::FlatRide;
    rt.flat.reset(coasters::FlatRideType::FerrisWheel);
    rt.running = 1;
    app.rideSystem->lastTerrainRevision = app.park.terrain.revision;
    rt.gates.valid = true;
    rt.gates.entrance = ahead(2.5f);
    rt.gates.entranceDir = {-f.x, 0.0f, -f.y};
    rt.gates.exit = ahead(1.0f);
    rt.gates.exitDir = {-f.x, 0.0f, -f.y};
    guests::Destination d;
    d.kind = 1;
    d.rideIndex = 0;
    d.name = ride.name;
    d.position = ahead(8.0f);
    app.guestSystem->destinations.push_back(d);

    const std::vector<NearbyRide> near = app.ridesNear(start);
    ASSERT_EQ(near.size(), 1u);
    EXPECT_NEAR(near[0].distance, 2.5f, 1e-3f);

    pushKey(SDL_SCANCODE_W, true);
    for (int i = 0; i < 90 && !app.rideCamera->riding(); ++i) frame(i % 30 == 0);
    pushKey(SDL_SCANCODE_W, false);
    frame(true);
    ASSERT_TRUE(app.rideCamera->riding()) << app.statusText;
    EXPECT_EQ(app.statusText, "Te has subido a Noria de prueba: Esc para bajarte y seguir paseando");
    EXPECT_EQ(app.boardedOnFoot, 1);
    EXPECT_EQ(app.boardingArmed, 0);
    EXPECT_EQ(app.activeView().eye, app.rideCamera->view.eye);
    EXPECT_NE(app.rideCamera->view.eye, app.walker.view.eye);

    // Esc: off the wheel and walking again just outside its exit, facing it.
    pushKey(SDL_SCANCODE_ESCAPE, true);
    frame(true);
    pushKey(SDL_SCANCODE_ESCAPE, false);
    frame(true);
    EXPECT_FALSE(app.rideCamera->riding());
    EXPECT_EQ(app.walker.active, 1);
    EXPECT_EQ(app.boardedOnFoot, 0);
    const glm::vec3 out = ahead(-0.5f);
    EXPECT_NEAR(app.walker.feet.x, out.x, 1e-3f);
    EXPECT_NEAR(app.walker.feet.z, out.z, 1e-3f);
    EXPECT_GT(glm::dot(app.walker.cameraForward(), f), 0.99f);

    // With the entrance shut, the walker walks on until the ride stops it.
    rt.gates.valid = false;
    pushKey(SDL_SCANCODE_W, true);
    for (int i = 0; i < 150; ++i) frame(i % 50 == 0);
    pushKey(SDL_SCANCODE_W, false);
    frame(true);
    EXPECT_FALSE(app.rideCamera->riding());
    const float progress = glm::dot(glm::vec2(app.walker.feet.x - start.x, app.walker.feet.z - start.z), f);
    EXPECT_GT(progress, 3.0f);
    EXPECT_LT(progress, 3.8f) << "the ride's footprint stops the walker";
    EXPECT_EQ(app.device->stats().validationErrors, 0u);
}
