/*
 * Drives a full App on the offscreen window through riding each ride kind. HOME points at a
 * scratch folder, and rides are inserted straight into the park's coaster store. Each frame polls
 * events, updates input, ticks and optionally renders. The test boards a coaster, a water slide
 * and a ferris wheel, rides each for a set time and checks the camera, HUD, windows and a captured
 * PNG. It then walks to the motorbike, drives it and gets off.
 */
#include "app/App.h"

#include "coasters/RideCamera.h"
#include "engine/platform/Files.h"
#include "engine/platform/Window.h"
#include "engine/rhi/Device.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <filesystem>

using namespace zlvr;
namespace fs = std::filesystem;

namespace {

using P = coasters::PieceType;

// The App on the offscreen window with a fresh park; rides are put straight
// into its store, the way a saved park brings them.
struct RidingRig {
    // HOME is set before the App is built, so anything the App creates under the home folder lands
    // in this cleared scratch folder.
    RidingRig() {
        home = fs::path(ZLVR_TEST_TMP) / "riding-home";
        fs::remove_all(home);
        fs::create_directories(home);
        ::setenv("HOME", home.c_str(), 1);
        AppOptions options;
        options.noMenu = 1;
        app = std::make_unique<App>(options);
        app->orbitCamera.edgeScrolling = 0;  // the offscreen pointer rests at a screen edge
    }

    // One frame as the run loop makes it, drawn or not (drawing on the
    // software rasteriser is what takes the time).
    void frame(bool draw) {
        // Steps run in the loop's order: events fill the input, the frame input is derived, the
        // game advances one fixed 1/60 s step, and rendering happens only when asked.
        app->window->pollEvents(app->input);
        app->updateFrameInput(1.0f / 60.0f);
        app->tick(1.0 / 60.0);
        if (draw) app->render(0.0);
    }
    void run(float seconds) {
        // Seven seconds is 420 frames, and only the last one (i + 1 == n) is drawn. A duration
        // under 1/60 s gives n = 0, so no frames run.
        const int n = int(seconds * 60.0f);
        for (int i = 0; i < n; ++i) frame(i + 1 == n);
    }
    // The press and the release are pushed before separate frames, so the key is seen down in one
    // frame and up in the next.
    void tap(SDL_Scancode key) {
        push(key, true);
        frame(true);
        push(key, false);
        frame(false);
    }
    static void push(SDL_Scancode sc, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
        e.key.scancode = sc;
        e.key.down = down;
        SDL_PushEvent(&e);
    }
    // Draws frames until one is captured and writes it beside the tests.
    bool capture(const char* pngName) {
        bool written = false;
        // The callback only records success. Up to three drawn frames are tried, because the
        // capture may not arrive on the first one; if none arrives, false is returned.
        app->device->setCaptureCallback([&](uint32_t w, uint32_t h, std::vector<uint8_t> px) {
            written = writePng(fs::path(ZLVR_TEST_TMP) / pngName, w, h, px);
        });
        for (int i = 0; i < 3 && !written; ++i) frame(true);
        return written;
    }

    glm::vec3 ground(float x, float z, float above) const {
        return {x, app->park.terrain.heightAt(x, z) + above, z};
    }
    uint64_t add(coasters::RideKind kind, std::initializer_list<P> pieces, glm::vec3 station, bool closed,
                 const char* name) {
        coasters::Coaster ride;
        ride.kind = kind;
        ride.name = name;
        ride.station = station;
        ride.closed = closed;
        // Each piece stores its type as a byte, with the other two fields left at 0 and empty.
        for (P t : pieces) ride.pieces.push_back({uint8_t(t), 0, {}});
        // The value returned by the store is used later as an index into coasters.coasters.
        return app->park.coasters.add(ride);
    }

    fs::path home;
    std::unique_ptr<App> app;
};

bool shown(const char* window) {
    // Active is ImGui's internal flag for a window that was submitted this frame; a window that
    // merely exists from an earlier frame does not count.
    const ImGuiWindow* w = ImGui::FindWindowByName(window);
    return w && w->Active;
}

} // namespace

TEST(RidingGpu, RidesACoasterASlideTheWheelAndTheMotorbike) {
    RidingRig rig;
    App& app = *rig.app;
    // Rides are laid out a few tens of metres around the orbit camera's target, so they sit in the
    // loaded terrain near the view.
    const glm::vec3 c = app.orbitCamera.target;
    const uint64_t coaster =
        rig.add(coasters::RollerCoaster,
                {P::Station, P::Straight, P::LeftHalfTurn, P::Straight, P::ShortStraight, P::LeftHalfTurn},
                rig.ground(c.x - 30.0f, c.z + 20.0f, 3.0f), true, "Montaña de prueba");
    const uint64_t slide = rig.add(coasters::WaterSlide, {P::Station, P::GentleDown, P::Level, P::Straight},
                                   rig.ground(c.x + 30.0f, c.z + 20.0f, 10.0f), false, "Tobogán de prueba");
    coasters::Coaster wheel;
    wheel.kind = coasters::FlatRide;
    wheel.flatType = uint8_t(coasters::FlatRideType::FerrisWheel);
    wheel.name = "Noria de prueba";
    wheel.station = rig.ground(c.x, c.z - 40.0f, 0.0f);
    const uint64_t ferris = app.park.coasters.add(wheel);
    const uint64_t circuit = rig.add(coasters::MotorbikeCircuit, {P::Station, P::Straight, P::Straight, P::Straight},
                                     rig.ground(c.x + 40.0f, c.z - 20.0f, 0.3f), false, "Circuito de prueba");
    rig.frame(false);

    struct Ride {
        uint64_t index;
        const char* png;
        float seconds;
    };
    for (const Ride& r : {Ride{coaster, "riding-coaster.png", 7.0f}, Ride{slide, "riding-slide.png", 8.0f},
                          Ride{ferris, "riding-wheel.png", 12.0f}}) {
        SCOPED_TRACE(r.png);
        // Boarding starts from the free camera, which is why walker.active is expected back at 0
        // after Esc.
        app.enterRideView(r.index);
        ASSERT_TRUE(app.rideCamera->riding()) << app.statusText;
        EXPECT_EQ(app.statusText, "Montado: botón derecho para mirar, 1/2/3 cambia de sitio, Esc para bajarse");
        rig.run(r.seconds);
        ASSERT_TRUE(app.rideCamera->riding()) << app.statusText;
        EXPECT_EQ(app.activeView().eye, app.rideCamera->view.eye);
        const coasters::RideCameraInfo info = app.rideCamera->hudInfo();
        EXPECT_EQ(info.rideName, app.park.coasters.coasters[r.index].name);
        // A speed above 1 km/h after the run shows the ride actually moved the camera.
        EXPECT_GT(info.speedKmh, 1.0f);
        EXPECT_FALSE(info.status.empty());
        EXPECT_TRUE(shown("POV"));
        // While riding, the POV window replaces the top bar.
        EXPECT_FALSE(shown("BarraSuperior"));
        EXPECT_TRUE(rig.capture(r.png));
        rig.tap(SDL_SCANCODE_ESCAPE);
        EXPECT_FALSE(app.rideCamera->riding());
        EXPECT_EQ(app.walker.active, 0) << "boarded from the free camera: back to it";
    }

    // The motorbike: walk up to it, E gets on, W drives, Esc gets off beside it.
    const glm::vec3 bike = *app.rideSystem->bikePosition(circuit);
    // J switches to the walker; the walker is then placed 2 m along x from the bike so that E
    // reaches it.
    rig.tap(SDL_SCANCODE_J);
    ASSERT_EQ(app.walker.active, 1);
    app.walker.start(bike + glm::vec3(2.0f, 0.0f, 0.0f), app.walker.bodyYaw);
    rig.tap(SDL_SCANCODE_E);
    ASSERT_EQ(app.onBike, 1) << app.statusText;
    EXPECT_EQ(app.walker.active, 0);
    // rfind(prefix, 0) == 0 tests only that statusText begins with this text.
    EXPECT_EQ(app.statusText.rfind("En la moto de Circuito de prueba: W acelerar", 0), 0u) << app.statusText;
    // W is held through 120 frames (2 s), which should bring the bike above 5 in its speed units.
    RidingRig::push(SDL_SCANCODE_W, true);
    rig.run(2.0f);
    RidingRig::push(SDL_SCANCODE_W, false);
    const coasters::CoasterRuntime& rt = *app.rideSystem->runtime(circuit);
    EXPECT_GT(rt.bike.speed, 5.0f);
    EXPECT_EQ(rt.bikeRidden, 1);
    EXPECT_EQ(app.activeView().eye, app.bikeView.eye);
    EXPECT_TRUE(shown("Moto"));
    EXPECT_TRUE(rig.capture("riding-motorbike.png"));
    // The bike's position is read before dismounting, so the walker's feet can be checked to land
    // within 1 m of it horizontally.
    const glm::vec3 at = *app.rideSystem->bikePosition(circuit);
    rig.tap(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(app.onBike, 0);
    EXPECT_EQ(rt.bikeRidden, 0);
    EXPECT_EQ(app.walker.active, 1);
    EXPECT_NEAR(glm::distance(glm::vec2(app.walker.feet.x, app.walker.feet.z), glm::vec2(at.x, at.z)), 0.0f, 1.0f);
    EXPECT_EQ(app.statusText, "Te has bajado de la moto");
    EXPECT_EQ(app.device->stats().validationErrors, 0u);
}
