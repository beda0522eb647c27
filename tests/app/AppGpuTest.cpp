#include "app/App.h"

#include "engine/platform/Files.h"
#include "engine/platform/Window.h"
#include "engine/rhi/Device.h"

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
