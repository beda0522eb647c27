/*
 * Holds the frame loop's decisions as plain functions of their arguments. takeFixedSteps turns
 * frame time into a count of fixed ticks, and runFrameTicks runs them and returns unused ones to
 * the accumulator. decideShortcuts maps one frame's keys and mode to actions, and chooseView picks
 * the camera. RightClick keeps its press state across frames, so its update must see every frame.
 * uiOwnsPointer settles who gets the pointer.
 */
#include "app/FrameRules.h"

#include <algorithm>
#include <cmath>

namespace zlvr {

int takeFixedSteps(double& accumulator, double dt, int parkSpeed, double step, int maxTicks) {
    // E.g. dt 0.1 at speed 3 adds 0.25, not 0.3; a negative product adds nothing.
    accumulator += std::clamp(parkSpeed * dt, 0.0, 0.25);
    int n = 0;
    while (accumulator >= step && n < maxTicks) {
        accumulator -= step;
        ++n;
    }
    // Reaching maxTicks with a whole step still owed clears the accumulator, sub-step remainder
    // included, so the backlog is not carried into later frames.
    if (n == maxTicks && accumulator >= step) accumulator = 0.0;
    return n;
}

int runFrameTicks(int steps, double& accumulator, double step, const std::function<bool()>& tick) {
    for (int i = 0; i < steps; ++i) {
        if (tick()) {
            // E.g. with steps 4 and the second tick (i = 1) asking, 2 steps of time go back to the
            // accumulator and 2 is returned.
            accumulator += double(steps - i - 1) * step;
            return i + 1;
        }
    }
    return steps;
}

std::vector<ShortcutAction> decideShortcuts(const ShortcutState& s, const InputState& in) {
    std::vector<ShortcutAction> out;
    // While the UI has keyboard focus, no shortcut fires in any mode.
    if (s.uiWantsKeyboard) return out;
    auto pressed = [&](char c) { return in.pressed(keys::letter(c)); };
    const bool ctrl = in.down(keys::LCtrl) || in.down(keys::RCtrl);
    const bool esc = in.pressed(keys::Escape);
    const bool f1 = in.pressed(keys::function(1));
    const bool f11 = in.pressed(keys::function(11));
    const bool f12 = in.pressed(keys::function(12));
    auto add = [&](Shortcut what, int tool = -1) { out.push_back({what, tool}); };

    // Modes are checked in the order riding, bike, walking, then free camera; each returns early,
    // so the keys of the other modes are ignored.
    if (s.riding) {
        if (esc || pressed('F')) add(Shortcut::LeaveRide);
        if (f1) add(Shortcut::ToggleUi);
        if (f11) add(Shortcut::ToggleFullscreen);
        if (f12) add(Shortcut::ScreenshotPov);
        return out;
    }
    if (s.onBike) {
        if (esc || pressed('E')) add(Shortcut::LeaveMotorbike);
        return out;
    }
    if (s.walking) {
        // Stopping the walk, or mounting a nearby bike below, is the frame's only action; other
        // keys that frame are dropped.
        if (esc || pressed('J')) return add(Shortcut::StopWalking), out;
        if (pressed('E')) {
            if (s.idleBikeNear) return add(Shortcut::StartMotorbike), out;
            add(s.rideEntranceNear ? Shortcut::BoardNearestRide : Shortcut::NoRideNearHint);
        }
        if (f1) add(Shortcut::ToggleUi);
        if (f12) add(Shortcut::ScreenshotWalk);
        return out;
    }
    // Free camera.
    if (esc && s.following) return add(Shortcut::StopFollowing), out;
    if (pressed('K') && !ctrl) return add(s.following ? Shortcut::FollowNextGuest : Shortcut::FollowGuest), out;
    if (f11) return add(Shortcut::ToggleFullscreen), out;
    if (pressed('J') && !ctrl) return add(Shortcut::StartWalking), out;
    if (pressed('F') && !ctrl) return add(Shortcut::RideAlongPick), out;
    if (f1) add(Shortcut::ToggleUi);
    if (f12) add(Shortcut::ScreenshotCapture);
    if (ctrl && pressed('Z')) add(Shortcut::Undo);
    if (ctrl && pressed('Y')) add(Shortcut::Redo);
    if (ctrl && pressed('S')) add(Shortcut::SavePark);
    if (ctrl && pressed('O')) add(Shortcut::OpenParksWindow);
    if (!ctrl) {
        // The build tool tilts with T and Y: there T is its own, not the terrain tool's.
        constexpr int kTerrainTool = 0, kBuildTool = 2;
        // E.g. T with the build tool active adds nothing here, which leaves T to the build tool's
        // tilt.
        for (int t = 0; t < 7; ++t) {
            if (t == kTerrainTool && s.activeTool == kBuildTool) continue;
            if (in.pressed(kToolKeys[t])) add(Shortcut::ToggleTool, t);
        }
        // Esc is taken first by the active tool, else by open windows, else by the menu toggle.
        if (esc) {
            if (s.activeTool >= 0) add(Shortcut::ToolEscape);
            else if (s.parksOrSettingsOpen) add(Shortcut::CloseWindows);
            else add(Shortcut::ToggleBackToMenu);
        }
    }
    return out;
}

ViewSource chooseView(const ViewFlags& f) {
    if (f.closeUp) return ViewSource::CloseUp;
    if (f.onBike) return ViewSource::Motorbike;
    if (f.riding) return ViewSource::Ride;
    if (f.walking) return ViewSource::Walker;
    // Following before the follow view exists falls back to the orbit camera.
    if (f.following && f.followViewValid) return ViewSource::Follow;
    return ViewSource::Orbit;
}

bool RightClick::update(const InputState& in, double clock, bool uiWantsMouse) {
    // A right-button press resets the movement record and the press time.
    if (in.buttonPressed(2)) {
        pressPosition = in.mousePos;
        pressTime = clock;
        maxMove = 0.0f;
    }
    if (in.buttonDown(2)) {
        const glm::vec2 d = in.mousePos - pressPosition;
        // Keeps the farthest distance from the press, so moving away and back still counts as a
        // drag.
        maxMove = std::max(maxMove, std::sqrt(d.x * d.x + d.y * d.y));
        return false;
    }
    // Fires only in the first frame after release, when the button was down last frame; e.g. 0.3 s
    // with 4 px moved counts, while 7 px or 0.5 s does not.
    return in.prevMouseButtons[2] && !uiWantsMouse && maxMove < 6.0f && clock - pressTime < 0.45;
}

bool uiOwnsPointer(const UiPointer& p) {
    if (p.popupOpen) return true;
    // A held button stays with whoever got its press, wherever the pointer is now.
    if (p.buttonHeld) return p.heldFromUi;
    return p.overWindow;
}

} // namespace zlvr
