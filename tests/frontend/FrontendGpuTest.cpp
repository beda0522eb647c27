#include "app/App.h"
#include "frontend/DemoPark.h"

#include "engine/platform/Files.h"
#include "engine/platform/Window.h"
#include "engine/rhi/Device.h"
#include "game/BuildTool.h"
#include "game/CoasterTool.h"
#include "game/ParkTool.h"
#include "game/PathTool.h"
#include "game/TerrainTool.h"
#include "game/VegetationTool.h"
#include "game/WaterTool.h"
#include "game/Tool.h"
#include "engine/render/Renderer.h"
#include "guests/render/GuestRenderer.h"
#include "vegetation/VegetationRenderer.h"
#include "coasters/RideCamera.h"
#include "coasters/RideSystem.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

using namespace zlvr;
namespace fs = std::filesystem;

namespace {

// The App on the offscreen window, with the parks folder in a scratch HOME.
struct FrontRig {
    // `prepare` runs in the fresh HOME before the App starts.
    explicit FrontRig(bool menu, const std::function<void()>& prepare = {}) {
        home = fs::path(ZLVR_TEST_TMP) / "front-home";
        fs::remove_all(home);
        fs::create_directories(home);
        ::setenv("HOME", home.c_str(), 1);
        if (prepare) prepare();
        AppOptions options;
        options.menu = menu ? 1 : 0;
        options.noMenu = menu ? 0 : 1;
        app = std::make_unique<App>(options);
        app->orbitCamera.edgeScrolling = 0;  // the offscreen pointer rests at a screen edge
    }

    // One whole frame as the run loop makes it.
    void frame() {
        app->window->pollEvents(app->input);
        if (!app->inMenu) app->updateFrameInput(1.0f / 60.0f);
        app->tick(1.0 / 60.0);
        app->render(0.0);
    }

    // A left click of the UI's pointer at a point: move, press, release,
    // each taking its own frame.
    void click(ImVec2 at) {
        ImGuiIO& io = ImGui::GetIO();
        io.AddMousePosEvent(at.x, at.y);
        frame();
        io.AddMouseButtonEvent(0, true);
        frame();
        io.AddMouseButtonEvent(0, false);
        frame();
    }

    struct Image {
        uint32_t width = 0, height = 0;
        std::vector<uint8_t> rgba;
        const uint8_t* at(uint32_t x, uint32_t y) const { return &rgba[(size_t(y) * width + x) * 4]; }
    };
    // The pixels of the next presented frame, also written as a PNG to look at.
    Image capture(const char* pngName) {
        Image image;
        app->device->setCaptureCallback([&image](uint32_t w, uint32_t h, std::vector<uint8_t> px) {
            image = {w, h, std::move(px)};
        });
        for (int i = 0; i < 3 && image.rgba.empty(); ++i) frame();
        if (!image.rgba.empty()) writePng(fs::path(ZLVR_TEST_TMP) / pngName, image.width, image.height, image.rgba);
        return image;
    }

    fs::path home;
    std::unique_ptr<App> app;
};

bool shown(const char* window) {
    const ImGuiWindow* w = ImGui::FindWindowByName(window);
    return w && w->Active;
}

ImRect windowRect(const char* window) {
    const ImGuiWindow* w = ImGui::FindWindowByName(window);
    return w ? w->Rect() : ImRect();
}

std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void pushKey(SDL_Scancode sc, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
    e.key.scancode = sc;
    e.key.down = down;
    SDL_PushEvent(&e);
}

bool near(const uint8_t* px, int r, int g, int b, int tolerance) {
    return std::abs(px[0] - r) <= tolerance && std::abs(px[1] - g) <= tolerance && std::abs(px[2] - b) <= tolerance;
}

} // namespace

namespace {

// Raw pointer events for the window, queued as SDL would queue them: they
// reach the App's input and the UI in the same frame's poll, as on a slow
// frame where several events pile up between two frames.
void pushPointer(const App& app, float x, float y, float wheel, bool press) {
    const SDL_WindowID id = SDL_GetWindowID(app.window->sdlWindow);
    SDL_Event e{};
    e.type = SDL_EVENT_MOUSE_MOTION;
    e.motion.windowID = id;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
    if (wheel != 0.0f) {
        e = {};
        e.type = SDL_EVENT_MOUSE_WHEEL;
        e.wheel.windowID = id;
        e.wheel.y = wheel;
        e.wheel.mouse_x = x;
        e.wheel.mouse_y = y;
        SDL_PushEvent(&e);
    }
    if (press) {
        e = {};
        e.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
        e.button.windowID = id;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.down = true;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
}

void pushRelease(const App& app, float x, float y) {
    SDL_Event e{};
    e.type = SDL_EVENT_MOUSE_BUTTON_UP;
    e.button.windowID = SDL_GetWindowID(app.window->sdlWindow);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

} // namespace

// The wheel notch or click that comes with the pointer's move onto a panel is
// the panel's, and the one that comes with its move off a panel is the scene's.
TEST(FrontendGpu, APanelTakesTheWheelAndClickThatArriveWithThePointer) {
    FrontRig rig(false);
    App& app = *rig.app;
    app.setActiveTool(app.terrainTool.get());
    for (int i = 0; i < 3; ++i) rig.frame();
    ASSERT_TRUE(shown("###ToolPanel"));
    const ImVec2 onPanel = windowRect("###ToolPanel").GetCenter();
    const ImVec2 onScene(float(app.device->swapchainWidth()) * 0.45f, float(app.device->swapchainHeight()) * 0.6f);
    ASSERT_FALSE(windowRect("###ToolPanel").Contains(onScene));

    pushPointer(app, onScene.x, onScene.y, 0.0f, false);
    rig.frame();
    const float distance = app.orbitCamera.goalDistance;
    pushPointer(app, onPanel.x, onPanel.y, -1.0f, false);
    rig.frame();
    EXPECT_EQ(app.orbitCamera.goalDistance, distance) << "the wheel over the panel zoomed the camera";

    pushPointer(app, onScene.x, onScene.y, 1.0f, false);
    rig.frame();
    EXPECT_LT(app.orbitCamera.goalDistance, distance) << "the wheel over the scene did not zoom";

    // A press on the panel is no brush stroke on the ground under it.
    pushPointer(app, onPanel.x, onPanel.y, 0.0f, true);
    rig.frame();
    EXPECT_FALSE(app.undoHistory.stepOpen()) << "the click on the panel started a terrain stroke";
    pushRelease(app, onPanel.x, onPanel.y);
    rig.frame();
    pushPointer(app, onScene.x, onScene.y, 0.0f, true);
    rig.frame();
    EXPECT_TRUE(app.undoHistory.stepOpen()) << "the click on the ground started no stroke";
    pushRelease(app, onScene.x, onScene.y);
    rig.frame();
    EXPECT_EQ(app.device->stats().validationErrors, 0u);
}

TEST(FrontendGpu, MainMenuDarkensTheParkAndJugarStartsPlaying) {
    FrontRig rig(true);
    App& app = *rig.app;
    ASSERT_EQ(app.inMenu, 1);
    // A window that appears is sized in its first frame and placed in the next.
    rig.frame();
    const FrontRig::Image image = rig.capture("front-menu.png");
    ASSERT_FALSE(image.rgba.empty());
    EXPECT_TRUE(shown("Fondo del menú"));
    EXPECT_TRUE(shown("Menú"));
    EXPECT_FALSE(shown("BarraSuperior"));
    EXPECT_FALSE(shown("Herramientas"));

    // The accent "Jugar" button inside the centred menu window: the rows that
    // are mostly accent colour (the title's letters are accent too, but thin).
    const ImRect menu = windowRect("Menú");
    EXPECT_NEAR(menu.GetCenter().x, image.width * 0.5f, 1.0f);
    EXPECT_NEAR(menu.GetWidth(), 440.0f * std::max(ImGui::GetStyle().FontScaleDpi, 1.0f), 1.0f);
    ImVec2 low(1e9f, 1e9f), high(-1.0f, -1.0f);
    for (uint32_t y = uint32_t(menu.Min.y); y < uint32_t(menu.Max.y); ++y) {
        uint32_t row = 0;
        float first = 1e9f, last = -1.0f;
        for (uint32_t x = uint32_t(menu.Min.x); x < uint32_t(menu.Max.x); ++x)
            if (near(image.at(x, y), 107, 168, 235, 10)) {
                ++row;
                first = std::min(first, float(x));
                last = std::max(last, float(x));
            }
        if (row < 200) continue;
        low = ImMin(low, ImVec2(first, float(y)));
        high = ImMax(high, ImVec2(last, float(y)));
    }
    ASSERT_GE(high.y, 0.0f) << "no accent button";
    EXPECT_NEAR(high.x - low.x + 1.0f, menu.GetWidth() - 2 * 28.0f, 2.0f) << "full width inside the margins";
    EXPECT_NEAR(high.y - low.y + 1.0f, 34.0f, 2.0f) << "34 pixels high";
    // Outside the menu the park shows through the dark veil.
    const uint8_t* corner = image.at(4, image.height - 4);
    EXPECT_LT(corner[0] + corner[1] + corner[2], 3 * 90);

    rig.click(ImVec2((low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f));
    EXPECT_EQ(app.inMenu, 0);
    rig.frame();
    EXPECT_FALSE(shown("Menú"));
    EXPECT_TRUE(shown("BarraSuperior"));
    EXPECT_EQ(app.window->quitRequested, false);
    EXPECT_EQ(app.device->stats().validationErrors, 0u);
}

TEST(FrontendGpu, InGameBarToolColumnNoticeAndToolPanel) {
    FrontRig rig(false);
    App& app = *rig.app;
    ASSERT_EQ(app.inMenu, 0);
    app.setStatus("Aviso de prueba", true);
    rig.frame();
    const FrontRig::Image image = rig.capture("front-game.png");
    ASSERT_FALSE(image.rgba.empty());
    EXPECT_TRUE(shown("BarraSuperior"));
    EXPECT_TRUE(shown("Herramientas"));
    EXPECT_TRUE(shown("Aviso"));
    EXPECT_FALSE(shown("###ToolPanel"));

    // The bar spans the whole width in its own colour; the padding row above
    // the chips holds nothing else.
    for (uint32_t x = 0; x < image.width; x += 7) ASSERT_TRUE(near(image.at(x, 2), 18, 20, 28, 8)) << x;
    const float s = std::max(ImGui::GetStyle().FontScaleDpi, 1.0f);
    EXPECT_NEAR(windowRect("BarraSuperior").GetHeight(), 46.0f * s, 0.5f);
    // The command group is pushed to the right edge: its FPS text ends 14 px before it.
    const ImRect tools = windowRect("Herramientas");
    EXPECT_NEAR(tools.Min.x, 12.0f * s, 0.5f);
    EXPECT_NEAR(tools.GetWidth(), 152.0f * s, 0.5f);

    // The park tool is the seventh button of the column; pressing it twice
    // leaves no tool active.
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 parkButton(tools.GetCenter().x,
                            tools.Min.y + style.WindowPadding.y + 6 * (30.0f * s + style.ItemSpacing.y) + 15.0f * s);
    rig.click(parkButton);
    ASSERT_EQ(app.activeTool, app.parkTool.get());
    rig.frame();
    rig.frame();
    EXPECT_TRUE(shown("###ToolPanel"));
    EXPECT_NEAR(windowRect("###ToolPanel").Max.x, float(image.width) - 16.0f, 0.5f);
    rig.click(parkButton);
    EXPECT_EQ(app.activeTool, nullptr);
    rig.frame();
    EXPECT_FALSE(shown("###ToolPanel"));

    // Four seconds on, the notice is gone.
    app.statusTime = app.clock - 4.0;
    rig.frame();
    EXPECT_FALSE(shown("Aviso"));

    // Both windows of the bar draw with every section open.
    app.settingsOpen = 1;
    app.parksWindowOpen = 1;
    app.savePark();  // one row in the parks list
    rig.frame();
    rig.capture("front-windows.png");
    EXPECT_TRUE(shown("Ajustes"));
    EXPECT_TRUE(shown("Parques"));
    EXPECT_EQ(app.device->stats().validationErrors, 0u);
}

TEST(FrontendGpu, BackToMenuDialogEscapeStaysAndAFailedSaveKeepsThePlayerInThePark) {
    FrontRig rig(false);
    App& app = *rig.app;
    app.backToMenuDialogOpen = 1;
    rig.frame();
    ASSERT_TRUE(shown("Volver al menú"));

    ImGui::GetIO().AddKeyEvent(ImGuiKey_Escape, true);
    rig.frame();
    ImGui::GetIO().AddKeyEvent(ImGuiKey_Escape, false);
    rig.frame();
    EXPECT_EQ(app.backToMenuDialogOpen, 0);
    EXPECT_EQ(app.inMenu, 0);
    EXPECT_FALSE(shown("Volver al menú"));

    // A park path below a plain file cannot be written.
    const fs::path blocker = rig.home / "bloqueo";
    std::ofstream(blocker) << "x";
    app.currentParkPath = blocker / "parque.zlvr";
    app.backToMenuDialogOpen = 1;
    rig.frame();
    const ImRect dialog = windowRect("Volver al menú");
    const ImGuiStyle& style = ImGui::GetStyle();
    const float s = std::max(style.FontScaleDpi, 1.0f);
    // "Guardar y salir al menú" is the first of the three buttons at the bottom.
    const float y = dialog.Max.y - style.WindowPadding.y - 16.0f * s - 2.0f * (32.0f * s + style.ItemSpacing.y);
    rig.click(ImVec2(dialog.GetCenter().x, y));
    EXPECT_EQ(app.inMenu, 0);
    EXPECT_EQ(app.backToMenuDialogOpen, 0);
    EXPECT_EQ(app.statusText.rfind("Error al guardar", 0), 0u) << app.statusText;

    // With a writable path the same button saves and leaves.
    app.currentParkPath = rig.home / "parque.zlvr";
    app.backToMenuDialogOpen = 1;
    rig.frame();
    rig.click(ImVec2(dialog.GetCenter().x, y));
    EXPECT_EQ(app.inMenu, 1);
    EXPECT_TRUE(fs::exists(rig.home / "parque.zlvr"));
}

TEST(FrontendGpu, OpeningAnotherParkAsksFirstAndADamagedNewestParkIsReported) {
    fs::path folder;
    {
        FrontRig rig(false);
        App& app = *rig.app;
        folder = app.parksFolderPath;
        ASSERT_FALSE(folder.empty());
        app.setParkName("Guardado");
        ASSERT_TRUE(app.savePark());
        app.setParkName("Sin guardar");
        app.parksWindowOpen = 1;
        rig.frame();
        // "Abrir" only asks: the open park stays until the player says yes.
        app.parkToOpen = folder / "Guardado.zlvr";
        rig.frame();
        rig.frame();
        EXPECT_EQ(app.parkName, "Sin guardar");
        EXPECT_EQ(app.parkToOpen, folder / "Guardado.zlvr");
    }

    // A damaged newest park at start-up: the menu says so, and so does the
    // status line once the game starts.
    FrontRig rig(true, [&] {
        fs::create_directories(folder);
        std::ofstream(folder / "Roto.zlvr") << "esto no es un parque";
    });
    App& app = *rig.app;
    EXPECT_EQ(app.menuMessage.rfind("Error al cargar", 0), 0u) << app.menuMessage;
    EXPECT_NE(app.menuMessage.find("Roto.zlvr"), std::string::npos) << app.menuMessage;
    EXPECT_EQ(app.menuMessageError, 1);
    EXPECT_EQ(app.parkName, "Mi parque");
}

TEST(FrontendGpu, OnTheMotorbikeOnlyItsOverlayShows) {
    FrontRig rig(false);
    App& app = *rig.app;
    coasters::Coaster circuit;
    circuit.kind = coasters::MotorbikeCircuit;
    circuit.name = "Circuito";
    app.park.coasters.coasters.push_back(circuit);
    coasters::CoasterRuntime& rt = app.rideSystem->runtimes.emplace_back();
    rt.kind = coasters::MotorbikeCircuit;
    rt.bike.mode = 2;
    app.setActiveTool(app.parkTool.get());
    app.bikeRide = 0;
    app.onBike = 1;
    app.backToMenuDialogOpen = 1;
    app.render(0.0);
    EXPECT_TRUE(shown("Moto"));
    EXPECT_TRUE(shown("Volver al menú"));
    EXPECT_FALSE(shown("BarraSuperior"));
    EXPECT_FALSE(shown("Herramientas"));
    EXPECT_FALSE(shown("###ToolPanel"));
    EXPECT_FALSE(shown("POV"));

    // Off the bike and riding along a Ferris wheel instead: the ride overlay
    // takes its place.
    coasters::Coaster wheel;
    wheel.kind = coasters::FlatRide;
    wheel.flatType = uint8_t(coasters::FlatRideType::FerrisWheel);
    wheel.name = "Noria";
    app.park.coasters.coasters.push_back(wheel);
    app.rideSystem->runtimes.emplace_back().kind = coasters::FlatRide;
    app.onBike = 0;
    app.rideCamera->ride = 1;
    app.render(0.0);
    EXPECT_TRUE(shown("POV"));
    EXPECT_FALSE(shown("Moto"));
    EXPECT_FALSE(shown("BarraSuperior"));
    app.rideCamera->leave();
}

TEST(FrontendGpu, AParkThatFailsToOpenLeavesTheNameFieldOnTheOpenPark) {
    FrontRig rig(false);
    App& app = *rig.app;
    ASSERT_FALSE(app.parksFolderPath.empty());
    const fs::path broken = app.parksFolderPath / "Roto.zlvr";
    std::ofstream(broken) << "esto no es un parque";
    app.parksWindowOpen = 1;
    app.openPark(broken);
    EXPECT_EQ(app.statusText.rfind("Error al cargar", 0), 0u) << app.statusText;
    EXPECT_EQ(app.parkName, "Mi parque");
    EXPECT_STREQ(app.nameEditBuffer.data(), "Mi parque");
    rig.frame();
    rig.frame();
    EXPECT_TRUE(shown("Parques"));
}

TEST(FrontendGpu, QualityChoiceReachesRendererPlantsAndPeople) {
    FrontRig rig(false);
    App& app = *rig.app;
    app.chooseQuality(render::Quality::Low);
    EXPECT_EQ(app.renderer->settings.ssao, 0);
    EXPECT_EQ(app.renderer->settings.bloom, 0);
    EXPECT_FLOAT_EQ(app.vegetationRenderer->distanceScale, app.renderer->detailDistance / 900.0f);
    EXPECT_LT(app.vegetationRenderer->distanceScale, 1.0f);
    EXPECT_EQ(app.guestRenderer->nearRadius, 0.0f);
    app.chooseQuality(render::Quality::Maximum);
    EXPECT_EQ(app.renderer->settings.ssao, 1);
    EXPECT_GT(app.vegetationRenderer->distanceScale, 1.0f);
    EXPECT_EQ(app.guestRenderer->nearRadius, 16.0f);
    ImGui::ClearIniSettings();  // a first use, whatever an earlier run left in imgui.ini
    app.settingsOpen = 1;
    rig.frame();
    rig.capture("front-settings.png");
    // Tall enough at first to show its open sections.
    EXPECT_GT(windowRect("Ajustes").GetHeight(), 400.0f);
    EXPECT_TRUE(shown("Ajustes"));
    EXPECT_EQ(app.device->stats().validationErrors, 0u);
}

namespace {

// How far a panel's widest line reaches past the room it has (0 when every
// text fits), and the names of its tabs shown narrower than their labels.
struct Fit {
    float overflow = 0.0f;
    std::vector<std::string> cutTabs;
    std::vector<std::string> spilledColumns;
    std::vector<std::string> cutChoices;
};

Fit fitOf(const char* windowName) {
    Fit fit;
    const ImGuiWindow* w = ImGui::FindWindowByName(windowName);
    if (!w) return fit;
    const float room = w->ContentRegionRect.GetWidth();
    fit.overflow = std::max(0.0f, w->ContentSize.x - room);
    ImGuiContext& g = *ImGui::GetCurrentContext();
    for (int i = 0; i < g.TabBars.GetMapSize(); ++i) {
        ImGuiTabBar* bar = g.TabBars.TryGetMapData(i);
        if (!bar || bar->Tabs.Size == 0 || bar->BarRect.Min.x < w->Pos.x || bar->BarRect.Max.x > w->Pos.x + w->Size.x ||
            bar->BarRect.Min.y < w->Pos.y || bar->BarRect.Max.y > w->Pos.y + w->Size.y)
            continue;
        for (ImGuiTabItem& tab : bar->Tabs)
            if (tab.Width + 0.5f < tab.ContentWidth) fit.cutTabs.push_back(ImGui::TabBarGetTabName(bar, &tab));
        // A bar whose tabs scroll reaches as far as all its tabs side by side;
        // that reach alone is not a text running past the edge.
        if (bar->Flags & ImGuiTabBarFlags_FittingPolicyScroll) {
            const float reach = bar->BarRect.Min.x + bar->WidthAllTabsIdeal - w->ContentRegionRect.Min.x;
            if (std::abs(w->ContentSize.x - reach) < 1.0f) fit.overflow = 0.0f;
        }
    }
    // A table's texts stay in their columns: a note wrapped in the sliver
    // beside a long name stands one letter to a line past the column's edge.
    for (int i = 0; i < g.Tables.GetMapSize(); ++i) {
        ImGuiTable* table = g.Tables.TryGetMapData(i);
        if (!table || table->OuterWindow != w || table->LastFrameActive < g.FrameCount - 1) continue;
        for (int n = 0; n < table->ColumnsCount; ++n) {
            const ImGuiTableColumn& c = table->Columns[n];
            if (c.IsEnabled && c.ContentMaxXUnfrozen > c.WorkMaxX + 1.0f)
                fit.spilledColumns.push_back(ImGui::TableGetColumnName(table, n));
        }
    }
    return fit;
}

// The choices of a table's drop-down column whose names its lists cut: a
// list shows its choice beside the arrow button (and inside a frame padding
// the panel may tighten, so that is left out).
std::vector<std::string> cutChoices(const char* column, const std::vector<std::string>& choices) {
    std::vector<std::string> cut;
    ImGuiContext& g = *ImGui::GetCurrentContext();
    for (int i = 0; i < g.Tables.GetMapSize(); ++i) {
        ImGuiTable* table = g.Tables.TryGetMapData(i);
        if (!table || table->LastFrameActive < g.FrameCount - 1) continue;
        for (int n = 0; n < table->ColumnsCount; ++n) {
            if (std::string(ImGui::TableGetColumnName(table, n)) != column) continue;
            const float room = table->Columns[n].WorkMaxX - table->Columns[n].WorkMinX - ImGui::GetFrameHeight();
            for (const std::string& choice : choices)
                if (ImGui::CalcTextSize(choice.c_str()).x > room + 0.5f) cut.push_back(choice);
        }
    }
    return cut;
}

} // namespace

TEST(FrontendGpu, EveryPanelFitsItsTextsAt1600x900) {
    FrontRig rig(false);
    App& app = *rig.app;
    const auto check = [&](const char* window, const char* png) {
        // An auto-sized panel takes its size, and its scroll bar, a frame or two late.
        rig.frame();
        rig.frame();
        rig.capture(png);
        ASSERT_TRUE(shown(window)) << png;
        const Fit fit = fitOf(window);
        EXPECT_LE(fit.overflow, 2.0f) << png; // headers reach into the padding by design
        for (const std::string& tab : fit.cutTabs) ADD_FAILURE() << png << ": pestaña recortada " << tab;
        for (const std::string& column : fit.spilledColumns) ADD_FAILURE() << png << ": se sale de la columna " << column;
    };

    app.settingsOpen = 1;
    ImGui::ClearIniSettings();
    rig.frame();
    ImGuiWindow* settings = ImGui::FindWindowByName("Ajustes");
    ASSERT_NE(settings, nullptr);
    for (const char* header : {"Sonido", "Sombras", "Cámara y rendimiento", "Rendimiento (ms por imagen)"})
        settings->StateStorage.SetInt(settings->GetID(header), 1); // every section open
    check("Ajustes", "fit-settings.png");
    app.settingsOpen = 0;

    app.setParkName("Parque de atracciones de la familia con un nombre larguísimo que no cabe 1234567890");
    app.savePark();
    app.parksWindowOpen = 1;
    check("Parques", "fit-parks.png");
    app.parksWindowOpen = 0;

    const std::pair<game::Tool*, const char*> tools[] = {
        {app.terrainTool.get(), "fit-terrain.png"}, {app.pathTool.get(), "fit-paths.png"},
        {app.buildTool.get(), "fit-build.png"},     {app.vegetationTool.get(), "fit-plants.png"},
        {app.coasterTool.get(), "fit-rides.png"},   {app.waterTool.get(), "fit-water.png"},
        {app.parkTool.get(), "fit-park.png"}};
    for (const auto& [tool, png] : tools) {
        app.setActiveTool(tool);
        check("###ToolPanel", png);
    }

    // Every tab of the park panel, the staff line among them.
    ImGuiContext& g = *ImGui::GetCurrentContext();
    ImGuiTabBar* bar = nullptr;
    for (int i = 0; i < g.TabBars.GetMapSize() && !bar; ++i)
        if (ImGuiTabBar* b = g.TabBars.TryGetMapData(i); b && b->Tabs.Size >= 7) bar = b;
    ASSERT_NE(bar, nullptr);
    for (int t = 1; t < bar->Tabs.Size; ++t) {
        ImGui::TabBarQueueFocus(bar, &bar->Tabs[t]);
        const std::string png = "fit-park-" + std::to_string(t) + ".png";
        check("###ToolPanel", png.c_str());
    }

    // The demo park fills the lists: the ride with the longest name broken
    // down, four sectors with long names to choose for the cleaners.
    app.buildDemoPark();
    app.setActiveTool(app.parkTool.get());
    size_t dragon = app.park.coasters.coasters.size();
    for (size_t i = 0; i < app.park.coasters.coasters.size(); ++i)
        if (app.park.coasters.coasters[i].exists && app.park.coasters.coasters[i].name == "El Dragón de Acero")
            dragon = i;
    ASSERT_LT(dragon, app.park.coasters.coasters.size());
    management::RideUpkeep* upkeep = app.park.management.rideUpkeep(dragon, app.park.coasters.coasters.size());
    ASSERT_NE(upkeep, nullptr);
    upkeep->broken = 1;
    ASSERT_EQ(app.park.management.sectors.size(), 4u);
    std::vector<std::string> zones = {"Todo el parque"};
    for (const auto& sector : app.park.management.sectors) zones.push_back(sector.name);
    for (int t = 1; t < bar->Tabs.Size; ++t) {
        ImGui::TabBarQueueFocus(bar, &bar->Tabs[t]);
        const std::string png = "fit-demo-park-" + std::to_string(t) + ".png";
        check("###ToolPanel", png.c_str());
        for (const std::string& zone : cutChoices("Zona", zones)) ADD_FAILURE() << png << ": zona recortada " << zone;
    }
    ASSERT_TRUE(app.park.management.isRideBroken(dragon)) << "the breakdown must have been on screen";

    // A failed save names its file: the notice keeps clear of the tool column
    // and the panel, and stays long enough to be read.
    const fs::path blocker = rig.home / "bloqueo";
    std::ofstream(blocker) << "x";
    app.currentParkPath = blocker / "Parque de atracciones de la familia con un nombre larguísimo.zlvr";
    ASSERT_FALSE(app.savePark());
    rig.capture("fit-save-error.png");
    ASSERT_TRUE(shown("Aviso"));
    const ImRect notice = windowRect("Aviso");
    EXPECT_FALSE(notice.Overlaps(windowRect("###ToolPanel")));
    EXPECT_FALSE(notice.Overlaps(windowRect("Herramientas")));
    EXPECT_LE(fitOf("Aviso").overflow, 0.5f);
    app.statusTime = app.clock - 6.0;
    rig.frame();
    EXPECT_TRUE(shown("Aviso")) << app.statusText;
    EXPECT_EQ(app.device->stats().validationErrors, 0u);
}

// The newest park is damaged and the player's own park is "Mi parque": the
// park the game falls back to must not take that name, and no save may
// replace a park file this park did not come from until the player says so.
TEST(FrontendGpu, AFallbackParkNeverReplacesASavedParkWithoutAsking) {
    fs::path folder;
    std::string saved;
    {
        FrontRig rig(false);
        folder = rig.app->parksFolderPath;
        ASSERT_TRUE(rig.app->savePark());
        saved = fileBytes(folder / "Mi parque.zlvr");
        ASSERT_FALSE(saved.empty());
    }
    const fs::path mine = folder / "Mi parque.zlvr";
    const auto anHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    FrontRig rig(true, [&] {
        fs::create_directories(folder);
        std::ofstream(mine, std::ios::binary) << saved;
        fs::last_write_time(mine, anHourAgo);
        std::ofstream(folder / "Roto.zlvr") << "esto no es un parque";
    });
    App& app = *rig.app;
    auto untouched = [&] {
        return fileBytes(mine) == saved && fs::last_write_time(mine) < anHourAgo + std::chrono::minutes(1);
    };
    ASSERT_EQ(app.menuMessage.rfind("Error al cargar", 0), 0u) << app.menuMessage;
    EXPECT_EQ(app.parkName, "Mi parque 2");
    EXPECT_EQ(app.currentParkPath, folder / "Mi parque 2.zlvr");

    // "Jugar", then Ctrl+S: the fallback park gets a file of its own.
    app.inMenu = 0;
    auto ctrlS = [&] {
        pushKey(SDL_SCANCODE_LCTRL, true);
        pushKey(SDL_SCANCODE_S, true);
        rig.frame();
        pushKey(SDL_SCANCODE_S, false);
        pushKey(SDL_SCANCODE_LCTRL, false);
        rig.frame();
    };
    ctrlS();
    EXPECT_EQ(app.statusText.rfind("Parque guardado", 0), 0u) << app.statusText;
    EXPECT_TRUE(fs::exists(folder / "Mi parque 2.zlvr"));
    EXPECT_TRUE(untouched());

    // Under the name of the other park, Ctrl+S asks in the parks window and
    // keeps the file until the player says yes.
    app.setParkName("Mi parque");
    app.parksWindowOpen = 0;
    ctrlS();
    EXPECT_TRUE(untouched());
    EXPECT_EQ(app.confirmReplacePark, 1);
    EXPECT_EQ(app.parksWindowOpen, 1);
    EXPECT_EQ(app.statusText, "No se ha guardado: ya hay otro parque \"Mi parque\". ¿Reemplazarlo? Contesta en Parques");
    rig.capture("front-replace-question.png");
    ASSERT_TRUE(shown("Parques"));

    const ImGuiWindow* parks = ImGui::FindWindowByName("Parques");
    const ImGuiID yes = ImHashStr("Sí, reemplazar", 0, parks->ID);
    const ImRect area = parks->Rect();
    std::optional<ImVec2> at;
    // Steps smaller than a button's height, from below the title bar.
    const float step = 0.5f * ImGui::GetFrameHeight();
    for (float y = area.Min.y + parks->TitleBarHeight + step; y < area.Max.y && !at; y += step) {
        const ImVec2 point(area.Min.x + 0.25f * area.GetWidth(), y);
        ImGui::GetIO().AddMousePosEvent(point.x, point.y);
        rig.frame();
        if (ImGui::GetCurrentContext()->HoveredId == yes) at = point;
    }
    ASSERT_TRUE(at) << "no \"Sí, reemplazar\" button";
    EXPECT_TRUE(untouched()) << "hovering is no answer";
    rig.click(*at);
    EXPECT_EQ(app.confirmReplacePark, 0);
    EXPECT_EQ(app.statusText.rfind("Parque guardado", 0), 0u) << app.statusText;
    EXPECT_GT(fs::last_write_time(mine), anHourAgo + std::chrono::minutes(1));
    EXPECT_EQ(app.parkFileOrigin, mine);
    EXPECT_EQ(app.device->stats().validationErrors, 0u);
}

// The demo park as the player gets it: the coaster's queue maze has a path to
// its arch, and the slide never runs below the ground and ends just above it.
TEST(FrontendGpu, DemoParkMazeArchHasAPathAndTheSlideStaysAboveTheGround) {
    FrontRig rig(false);
    App& app = *rig.app;
    app.buildDemoPark();
    for (int i = 0; i < 3; ++i) rig.frame();
    const auto& rides = app.park.coasters.coasters;
    size_t slides = 0;
    for (uint64_t i = 0; i < rides.size(); ++i) {
        if (!rides[i].exists) continue;
        if (rides[i].queue.mazeEnabled) EXPECT_TRUE(app.coasterTool->rideAccessStatus(i).first) << rides[i].name;
        if (rides[i].kind != coasters::WaterSlide) continue;
        ++slides;
        const coasters::CoasterRuntime* rt = app.rideSystem->runtime(i);
        ASSERT_NE(rt, nullptr);
        EXPECT_EQ(rt->belowTerrain, 0);
        ASSERT_FALSE(rt->path.samples.empty());
        const glm::vec3 end = rt->path.samples.back().position;
        // The pool is dug under the slide's end: the level ground is the
        // plaza's, under the tower.
        const float above = end.y - (rides[i].station.y - kDemoSlideHeight);
        EXPECT_GE(above, 0.0f);
        EXPECT_LE(above, 1.25f);
    }
    EXPECT_EQ(slides, 1u);
    EXPECT_EQ(app.device->stats().validationErrors, 0u);
}
