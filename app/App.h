#pragma once
// The one object that owns the running program.
//
// App::App builds everything in a fixed order from the command-line options:
// window, device, renderer, UI layer, the live park with its generated
// terrain, every renderer and simulation system, the seven editing tools, the
// cameras; it wires the callbacks through which subsystems ask each other and
// opens the first park. App::~App takes it down in a fixed order. App::run is
// the frame loop with its fixed 1/60 s tick. Exactly one App exists, built and
// destroyed by main; everything here runs on the main thread.
//
// Source files: App.cpp (construction, wiring, teardown, ride snapshots),
// AppRun.cpp (run loop and tick), AppInput.cpp (frame input and shortcuts),
// AppRender.cpp (frame drawing, screenshots), AppPark.cpp (load, save, new,
// open), AppViews.cpp (ride-along, motorbike, walking and follow views); the
// menus and the self-test live in frontend/.

#include "app/AppOptions.h"
#include "app/FrameRules.h"
#include "app/OrbitCamera.h"
#include "app/ParkState.h"
#include "app/WalkController.h"
#include "coasters/RideSystem.h"
#include "engine/platform/FrameTiming.h"
#include "engine/platform/InputState.h"
#include "engine/render/CameraView.h"
#include "engine/render/RenderSettings.h"
#include "environment/NightLights.h"
#include "frontend/Autotest.h"
#include "frontend/AutotestRecord.h"
#include "game/UndoHistory.h"
#include "guests/RideRuntimeInfo.h"
#include "guests/render/GuestRenderer.h"
#include "terrain/OccupancyGrid.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace zlvr {

class Window;
class ImGuiLayer;
class ParkMarkerRenderer;
namespace rhi { class Device; class CommandList; }
namespace render { class Renderer; struct PointLight; }
namespace terrain { class TerrainRenderer; }
namespace paths { class PathRenderer; }
namespace buildings { class BuildingRenderer; }
namespace vegetation { class VegetationRenderer; }
namespace water { class WaterRenderer; class WaterMeshes; }
namespace coasters { class RideCamera; }
namespace guests { class GuestSystem; }
namespace management { class ManagementSystem; }
namespace environment { class AmbientAudio; }
namespace update { class UpdateClient; }
namespace game {
class Tool;
class TerrainTool;
class PathTool;
class BuildTool;
class VegetationTool;
class CoasterTool;
class WaterTool;
class ParkTool;
}

// What the guest system is told about a ride: from its run-time state (the
// defaults without one) and whether it is broken down.
guests::RideRuntimeInfo rideSnapshot(const coasters::CoasterRuntime* runtime, bool broken);

// One entry of App::ridesNear.
struct NearbyRide {
    uint64_t ride = 0;
    std::string name;
    glm::vec3 entrance{0.0f};
    float distance = 0.0f;
};

class App {
public:
    explicit App(const AppOptions& options);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The frame loop; returns the exit code (0, or 2 after a failed self-test).
    int run();
    void tick(double dt);
    bool render(double alpha);
    // One frame of input (not while the menu shows): shortcuts, then the
    // input of the view mode in charge.
    void updateFrameInput(float dt);

    // Status line, tools, undo.
    void setStatus(const std::string& text, bool warning);
    void setActiveTool(game::Tool* tool);
    void undo();
    void redo();
    glm::vec2 viewportSize() const;

    // Park files.
    void setParkName(const std::string& name);
    void loadPark();
    // True when the park reached its file; a failure is on the status line.
    // A file at the park's path that the park was neither opened from nor
    // saved to is someone else's park: it is kept, the parks window opens
    // with the question whether to replace it, and the result is false;
    // `replaceOther` is the player's yes to that question.
    bool savePark(bool replaceOther = false);
    void newPark();
    void openPark(const std::filesystem::path& path);
    std::optional<uint16_t> remapSavedPiece(uint16_t saved, std::vector<std::string>& missing);

    void takeScreenshot(std::filesystem::path path);
    void writeScreenshot(const std::filesystem::path& path, uint32_t width, uint32_t height, std::vector<uint8_t> rgba);

    guests::RideRuntimeInfo rideRuntimeInfo(uint64_t ride);
    void returnToMenu();

    // Views: which camera is drawn, and the modes that move it.
    render::CameraView activeView() const;
    void enterRideView(uint64_t ride);
    void startWalking();
    void stopWalking();
    void resumeWalking();
    void startMotorbike(uint64_t ride);
    void leaveMotorbike();
    // One frame of driving; false once the motorbike mode has ended.
    bool updateMotorbike(float dt, bool uiWantsKeyboard);
    void followGuest(bool announce);
    void stopFollowing();
    // False when there is no guest left to follow.
    bool updateFollowCamera(float alpha);
    void boardRide(const NearbyRide& ride);
    // The entrance the walker walks into this frame, if any.
    std::optional<NearbyRide> rideToBoard();
    // Rides by distance from the point, nearest first.
    std::vector<NearbyRide> ridesNear(glm::vec3 position) const;
    // Refills the occupancy grid when objects, plants or rides changed.
    void updateWalkObstacles();
    // The height a walker stands at near `reference` (see walkGroundHeight).
    float groundHeight(float x, float z, float reference) const;
    float walkHeightCallback(float x, float z) const;
    bool walkFreeCallback(float x, float z) const;
    // The "Paseo" window, drawn by the UI pass while walking.
    void drawWalkHud();

    // The front end's screens and the unattended modes (frontend/).
    void drawMainMenu();
    // The in-game root: decides which overlays, windows and tooltips show.
    void drawUi();
    void drawBackToMenuDialog();
    void drawTopBar();
    void drawParksWindow();
    void drawSettingsWindow();
    // The settings window's quality choice: the renderer's preset, then the
    // plant distance and the people's near detail that follow it.
    void chooseQuality(render::Quality quality);
    void drawRidePovOverlay();
    void drawMotorbikeHud();
    void drawUpdateNotice();
    std::string buildDemoPark();
    // The "--crear-parque" mode's step of each tick (frontend/DemoPark.cpp).
    void runCreatePark();
    void runAutotestStep();
    void runInspection();
    bool autotestCheck(bool ok, const std::string& what);
    // True once the ride's upkeep record is no longer broken (or the index is
    // out of range): what the self-test waits on after a breakdown.
    std::function<bool()> rideRepairedCondition(uint64_t ride) const;
    // Remembers the orbit pose for the next step, leaves no tool active, sets
    // the pose (degrees) and takes the one "--screenshot" picture of the run.
    void screenshotFromPose(glm::vec3 target, float yawDeg, float pitchDeg, float distance);

    // --- state, in construction order -------------------------------------
    uint8_t boardingArmed = 0;
    uint8_t parksWindowOpen = 0;
    std::string parkName = "Mi parque";
    std::filesystem::path parksFolderPath;
    std::array<char, 64> nameEditBuffer{};
    std::filesystem::path parkToDelete;
    // A park chosen in the parks window, waiting for the player to confirm
    // that the open park's unsaved changes may go.
    std::filesystem::path parkToOpen;
    uint8_t confirmNewPark = 0;
    // A save refused because it would replace another park's file, waiting
    // for the player's answer in the parks window.
    uint8_t confirmReplacePark = 0;
    // The file the live park was opened from or last saved to; empty for a
    // park that never touched one (a fresh, new or fallen-back park).
    std::filesystem::path parkFileOrigin;
    uint64_t lastPathsRevision = ~uint64_t(0);
    uint64_t lastStampedTerrainRevision = 0;
    uint64_t lastSeenTerrainRevision = 0;
    float terrainQuietTime = 0.0f;
    uint64_t bikeRide = 0;
    uint8_t onBike = 0;
    render::CameraView bikeView;
    FrameProfiler profiler;
    OccupancyGrid occupancy{1024.0f};
    std::array<uint64_t, 4> walkObstacleKey{};
    uint64_t queueFootprintHash = 0;
    coasters::RideRef hoveredRide;
    int32_t hoveredObject = -1;
    AppOptions options;
    std::unique_ptr<Window> window;
    std::unique_ptr<rhi::Device> device;
    std::unique_ptr<render::Renderer> renderer;
    std::unique_ptr<ImGuiLayer> ui;
    ParkState park;
    game::UndoHistory undoHistory{64, 100};
    std::unique_ptr<terrain::TerrainRenderer> terrainRenderer;
    std::unique_ptr<paths::PathRenderer> pathRenderer;
    std::unique_ptr<buildings::BuildingRenderer> buildingRenderer;
    std::unique_ptr<vegetation::VegetationRenderer> vegetationRenderer;
    std::unique_ptr<water::WaterRenderer> waterRenderer;
    std::unique_ptr<water::WaterMeshes> waterMeshes;
    std::unique_ptr<coasters::RideSystem> rideSystem;
    std::unique_ptr<coasters::RideCamera> rideCamera;
    WalkController walker;
    // The walker's feet height at the start of the frame: the reference for
    // stepping onto paths during that frame's update.
    float walkReferenceHeight = 0.0f;
    uint64_t boardedRide = 0;
    uint8_t boardedOnFoot = 0;
    uint32_t followedGuest = 0;
    uint8_t following = 0;
    render::CameraView followView;
    uint8_t backToMenuDialogOpen = 0;
    std::unique_ptr<update::UpdateClient> updateClient;
    uint8_t inMenu = 0;
    uint8_t followViewValid = 0;
    uint8_t followSeatedLastFrame = 0;
    float followSeatSwitchHold = 0.0f;
    std::string followLabel;
    std::unique_ptr<guests::GuestSystem> guestSystem;
    std::unique_ptr<guests::GuestRenderer> guestRenderer;
    std::unique_ptr<management::ManagementSystem> managementSystem;
    std::unique_ptr<ParkMarkerRenderer> markerRenderer;
    std::vector<guests::StaffFigure> staffFigures;
    std::unique_ptr<environment::PieceLightEmitters> pieceLightEmitters;
    std::unique_ptr<environment::AmbientAudio> ambientAudio;
    std::vector<render::PointLight> pointLights;
    std::unique_ptr<game::TerrainTool> terrainTool;
    std::unique_ptr<game::PathTool> pathTool;
    std::unique_ptr<game::BuildTool> buildTool;
    std::unique_ptr<game::VegetationTool> vegetationTool;
    std::unique_ptr<game::CoasterTool> coasterTool;
    std::unique_ptr<game::WaterTool> waterTool;
    std::unique_ptr<game::ParkTool> parkTool;
    double renderAlpha = 0.0;
    std::vector<game::Tool*> tools;
    game::Tool* activeTool = nullptr;
    OrbitCamera orbitCamera;
    std::filesystem::path currentParkPath;
    InputState input;
    double step = 1.0 / 60.0;
    int32_t maxTicksPerFrame = 8;
    double accumulator = 0.0;
    RightClick rightClick;
    FramePacer pacer;
    double clock = 0.0;
    std::string statusText;
    uint8_t statusWarning = 0;
    double statusTime = -100.0;
    uint8_t settingsOpen = 0;
    double perfClock = 0.0;
    int32_t perfFrames = 0;
    int32_t lastFps = 0;
    double frameMs = 0.0;
    uint64_t tickCount = 0;
    uint8_t showUi = 1;
    // The main menu's message line (the update notice reports install failures there).
    std::string menuMessage;
    // Why the newest park could not be opened at start-up, until the game starts.
    std::string startupLoadError;
    uint8_t menuMessageError = 0;
    // Screenshots written and failed; the screenshot mode's exit code.
    uint32_t screenshotsWritten = 0;
    uint32_t screenshotsFailed = 0;
    // Whether the last loadPark failed (openPark then keeps the old name and file).
    bool lastLoadFailed = false;
    // The exit code of the park-creation and inspection modes: 1 when the
    // park they work on could not be saved or loaded.
    int32_t unattendedExitCode = 0;
    // The close-up camera of the demo scenes and the inspection, first in the
    // view priority while engaged; nothing disengages it during a run.
    std::optional<render::CameraView> closeUpView;
    // Set by takeScreenshot; the run loop runs no further tick in a frame
    // once a tick asked for a picture (see ticksToRun).
    bool screenshotRequested = false;
    // The self-test's checks and the state its blocks hand each other.
    AutotestRecord autotestRecord;
    // Whether the self-test's device validates: without the layer its closing
    // check cannot be made.
    bool autotestValidation = false;
    AutotestState autotest;

private:
    void handleShortcuts();
    void applyShortcut(const ShortcutAction& action);
    void updateFreeCamera(float dt, bool uiMouse, bool uiKeyboard, bool wheelFree);
    void rideAlongPick();
    // Whether the UI owns this frame's pointer, decided with the pointer
    // where it is now (uiOwnsPointer).
    bool uiWantsPointer() const;
    void updateAmbientAudio(float dt);
    void updatePerfOverlay(double dt);
    void stampPathsIntoTerrain(float dt);
    void toggleTool(game::Tool* tool);
    void afterParkReplaced();
    // "--screenshot" alone, without another unattended mode that takes precedence.
    bool screenshotModeOnly() const {
        return !options.screenshot.empty() && options.createPark.empty() && !options.autotest && options.inspect.empty();
    }
};

} // namespace zlvr
