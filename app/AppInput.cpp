// Frame input: shortcuts, the view modes' input, hover picks, the active
// tool's input; the status line, tool switching and undo entry points.

#include "app/App.h"

#include "buildings/BuildingRenderer.h"
#include "buildings/PlacedObjectStore.h"
#include "coasters/RideCamera.h"
#include "engine/platform/Files.h"
#include "engine/platform/Window.h"
#include "engine/render/ImGuiLayer.h"
#include "engine/rhi/Device.h"
#include "game/CoasterTool.h"
#include "game/ParkTool.h"
#include "game/Tool.h"
#include "terrain/TerrainRenderer.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <ctime>

namespace zlvr {

void App::setStatus(const std::string& text, bool warning) {
    statusText = text;
    // Stamps the current clock, so the status line's age can be measured from this call.
    statusTime = clock;
    statusWarning = warning;
}

void App::setActiveTool(game::Tool* tool) {
    // Choosing the tool that is already active does nothing, so onActivate is never called twice
    // in a row.
    if (tool == activeTool) return;
    if (activeTool) activeTool->onDeactivate();
    activeTool = tool;
    if (activeTool) activeTool->onActivate();
}

// The active tool toggles off; any other tool replaces it.
void App::toggleTool(game::Tool* tool) { setActiveTool(tool == activeTool ? nullptr : tool); }

void App::undo() {
    // Refused while an undo step is still open, so a half-recorded edit is never undone.
    if (!undoHistory.canUndo() || undoHistory.stepOpen()) return;
    // The label is read before undo, because afterwards the entry has moved to the redo side.
    const std::string label = undoHistory.undoLabel();
    // What undo returns goes straight to markDirty, so the terrain renderer refreshes what the
    // step changed.
    terrainRenderer->markDirty(undoHistory.undo(park.terrain));
    setStatus(fmt::format("Deshecho: {}", label), false);
}

void App::redo() {
    if (!undoHistory.canRedo() || undoHistory.stepOpen()) return;
    const std::string label = undoHistory.redoLabel();
    terrainRenderer->markDirty(undoHistory.redo(park.terrain));
    setStatus(fmt::format("Rehecho: {}", label), false);
}

glm::vec2 App::viewportSize() const {
    // Each side is at least 1, so callers never divide by a zero size while the swapchain is
    // empty.
    return {float(std::max<uint32_t>(device->swapchainWidth(), 1)),
            float(std::max<uint32_t>(device->swapchainHeight(), 1))};
}

bool App::uiWantsPointer() const {
    // Gathers popup, held-button and window-under-pointer state at the current mouse position, and
    // uiOwnsPointer decides from it.
    UiPointer pointer;
    pointer.popupOpen = ui->popupOpen();
    pointer.buttonHeld = ui->buttonHeld(pointer.heldFromUi);
    pointer.overWindow = ui->windowAt(input.mousePos.x, input.mousePos.y);
    return uiOwnsPointer(pointer);
}

void App::updateFrameInput(float dt) {
    // Shortcuts run first, so a mode they start or end this frame already picks the input branch
    // below.
    handleShortcuts();
    const bool uiMouse = uiWantsPointer();
    const bool uiKeyboard = ui->wantCaptureKeyboard();
    const bool wheelFree = !activeTool || !activeTool->capturesWheel(input);

    // Only one view mode takes input each frame, in this priority: ride camera, motorbike,
    // walking, then the free orbit camera with tools.
    if (rideCamera->riding()) {
        rideCamera->handleInput(input, uiMouse, uiKeyboard);
        updateAmbientAudio(dt);
        return;
    }
    if (onBike) {
        updateMotorbike(dt, uiKeyboard);
        updateAmbientAudio(dt);
        return;
    }
    // After riding on foot and no longer riding, the walker resumes here.
    if (boardedOnFoot) resumeWalking();
    if (walker.active) {
        // Saved before the update, so stepping onto paths compares with the feet height at the
        // frame's start.
        walkReferenceHeight = walker.feet.y;
        walker.update(
            input, uiMouse, uiKeyboard, [this](float x, float z) { return walkHeightCallback(x, z); }, dt,
            [this](float x, float z) { return walkFreeCallback(x, z); });
        // Walking into a ride entrance boards it in the same frame.
        if (const std::optional<NearbyRide> ride = rideToBoard()) {
            boardRide(*ride);
            if (rideCamera->riding()) rideCamera->setViewMode(0);
        }
        updateAmbientAudio(dt);
        return;
    }
    updateFreeCamera(dt, uiMouse, uiKeyboard, wheelFree);
}

void App::updateFreeCamera(float dt, bool uiMouse, bool uiKeyboard, bool wheelFree) {
    const glm::vec2 viewport = viewportSize();
    CameraInput camInput;
    camInput.input = &input;
    camInput.viewportWidth = viewport.x;
    camInput.viewportHeight = viewport.y;
    camInput.uiWantsMouse = uiMouse;
    camInput.uiWantsKeys = uiKeyboard;
    camInput.wheelFree = wheelFree;
    camInput.arrowKeysFree = !activeTool || !activeTool->capturesArrowKeys();
    orbitCamera.update(camInput, dt);
    updateAmbientAudio(dt);

    // Updated only in free-camera mode; the result reaches the tool as part of its context.
    const bool clicked = rightClick.update(input, clock, uiMouse);

    // Hover is cleared each frame and picked again only with no tool, the coaster tool or the park
    // tool active, with the pointer in the window and not over the UI.
    hoveredRide = {};
    hoveredObject = -1;
    const bool hoverTool = !activeTool || activeTool == coasterTool.get() || activeTool == parkTool.get();
    if (hoverTool && !uiMouse && input.mouseInWindow) {
        const render::Ray ray = orbitCamera.view().screenRay(input.mousePos, viewport);
        if (auto ride = rideSystem->pickRide(ray, 3.0f)) hoveredRide = {*ride, 1};
        // Rides win: an object is picked only when no ride was hit.
        if (!hoveredRide.present) {
            if (auto hit = park.objects.pick(ray, buildingRenderer->catalog)) hoveredObject = hit->object;
        }
    }
    // The hoverRide option forces this ride as hovered whatever the pointer shows.
    if (options.hoverRide >= 0) hoveredRide = {uint64_t(options.hoverRide), 1};
    rideSystem->hoveredRide =
        hoveredRide.present ? std::optional<uint64_t>(hoveredRide.ride) : std::nullopt;

    // Clicking a hovered ride with no tool active opens the coaster tool with that ride selected.
    // activeTool is set directly, so onActivate runs here without going through setActiveTool.
    if (!activeTool && hoveredRide.present && input.buttonPressed(0)) {
        activeTool = coasterTool.get();
        activeTool->onActivate();
        coasterTool->selectedRide = hoveredRide.ride;
    }
    // The tool's input runs after the click-to-select above, so that same click also reaches a
    // coaster tool that has just been opened.
    if (activeTool) {
        game::ToolContext context{&input, &orbitCamera.view(), viewport.x, viewport.y, uiMouse, uiKeyboard, clicked};
        activeTool->updateInput(context);
    }
}

void App::handleShortcuts() {
    // Collects the app's modes for decideShortcuts, whose actions are then applied in the order
    // returned.
    ShortcutState state;
    state.uiWantsKeyboard = ui->wantCaptureKeyboard();
    state.riding = rideCamera->riding();
    state.onBike = onBike;
    state.walking = walker.active;
    state.following = following;
    // The nearby bike and ride entrance are looked up only while on foot: bikes within 4,
    // entrances within 8.
    if (state.walking && !state.riding && !state.onBike) {
        state.idleBikeNear = rideSystem->nearestIdleBike(walker.feet, 4.0f).has_value();
        const auto near = ridesNear(walker.feet);
        state.rideEntranceNear = !near.empty() && near.front().distance <= 8.0f;
    }
    // With no tool active, state.activeTool keeps its default.
    for (size_t t = 0; t < tools.size(); ++t)
        if (tools[t] == activeTool) state.activeTool = int(t);
    state.parksOrSettingsOpen = parksWindowOpen || settingsOpen;
    for (const ShortcutAction& action : decideShortcuts(state, input)) applyShortcut(action);
}

void App::applyShortcut(const ShortcutAction& action) {
    // Screenshot shortcuts write into basePath/screenshots, named by tick count or local time.
    const std::filesystem::path shots = basePath() / "screenshots";
    switch (action.what) {
    case Shortcut::LeaveRide:
        rideCamera->leave();
        if (boardedOnFoot) resumeWalking();
        break;
    case Shortcut::ToggleUi: showUi = !showUi; break;
    case Shortcut::ToggleFullscreen: window->setFullscreen(!window->fullscreen); break;
    case Shortcut::ScreenshotPov: takeScreenshot(shots / fmt::format("pov_{}.png", tickCount)); break;
    case Shortcut::LeaveMotorbike: leaveMotorbike(); break;
    case Shortcut::StopWalking: stopWalking(); break;
    case Shortcut::StartMotorbike:
        // Nothing happens unless an idle bike lies within 4; if one does, walking ends before the
        // bike starts.
        if (auto bike = rideSystem->nearestIdleBike(walker.feet, 4.0f)) {
            walker.active = 0;
            startMotorbike(*bike);
        }
        break;
    case Shortcut::BoardNearestRide: {
        const auto near = ridesNear(walker.feet);
        // Boards the nearest ride, since ridesNear sorts nearest first; with no rides it does
        // nothing.
        if (!near.empty()) boardRide(near.front());
        break;
    }
    case Shortcut::NoRideNearHint: setStatus("Acércate a la entrada de una atracción para subirte", true); break;
    case Shortcut::ScreenshotWalk: takeScreenshot(shots / fmt::format("paseo_{}.png", tickCount)); break;
    case Shortcut::StopFollowing: stopFollowing(); break;
    case Shortcut::FollowNextGuest:
        followGuest(false);
        setStatus("Siguiendo a otro visitante", false);
        break;
    case Shortcut::FollowGuest: followGuest(true); break;
    case Shortcut::StartWalking: startWalking(); break;
    case Shortcut::RideAlongPick: rideAlongPick(); break;
    case Shortcut::ScreenshotCapture: {
        const std::time_t now = std::time(nullptr);
        // The name carries the local date and time as year-month-day_hour-minute-second.
        takeScreenshot(shots / fmt::format("captura_{:%Y%m%d_%H%M%S}.png", fmt::localtime(now)));
        break;
    }
    case Shortcut::Undo: undo(); break;
    case Shortcut::Redo: redo(); break;
    case Shortcut::SavePark: savePark(); break;
    case Shortcut::OpenParksWindow: parksWindowOpen = 1; break;
    case Shortcut::ToggleTool: toggleTool(tools[size_t(action.tool)]); break;
    case Shortcut::ToolEscape:
        // Escape goes to the tool first; the tool is closed only when its onEscape returns false.
        if (activeTool && !activeTool->onEscape()) setActiveTool(nullptr);
        break;
    case Shortcut::CloseWindows:
        parksWindowOpen = 0;
        settingsOpen = 0;
        break;
    case Shortcut::ToggleBackToMenu: backToMenuDialogOpen = !backToMenuDialogOpen; break;
    }
}

void App::rideAlongPick() {
    coasters::RideRef hit;
    // A ride under the pointer wins; while the UI owns the pointer, no pick is made.
    if (!uiWantsPointer())
        if (auto ride = rideSystem->pickRide(orbitCamera.view().screenRay(input.mousePos, viewportSize()), 3.0f))
            hit = {*ride, 1};
    if (hit.present) {
        enterRideView(hit.ride);
    } else if (activeTool == coasterTool.get() && coasterTool->selectedRide) {
        enterRideView(*coasterTool->selectedRide);
    } else {
        setStatus("Pon el ratón sobre una montaña rusa o un tobogán y pulsa F para montarte", true);
    }
}

} // namespace zlvr
