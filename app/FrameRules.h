#pragma once
// The small decisions of the frame loop and the frame input, kept apart from
// the App so they can be checked without a window or a GPU: how many fixed
// steps a frame runs, which shortcuts a frame's keys trigger, what counts as a
// right-click.

#include "engine/platform/InputState.h"

#include <cstdint>
#include <functional>
#include <vector>

#include <glm/vec2.hpp>

namespace zlvr {

// Adds the frame's simulated time (dt x park speed, clamped to 0..0.25 s) to
// the accumulator and takes out whole steps, at most maxTicks; a backlog left
// after maxTicks is dropped, never carried. Returns the number of steps.
int takeFixedSteps(double& accumulator, double dt, int parkSpeed, double step, int maxTicks);

// Runs the frame's `steps` ticks through `tick`, which returns true when that
// tick asked for a screenshot. The picture is of the frame drawn after the
// ticks, so no further tick runs once one asked: the frame shows the state of
// the tick that wanted it, before the next one restores a pose or moves the
// scene on. The steps not run go back to the accumulator. Returns the ticks run.
int runFrameTicks(int steps, double& accumulator, double step, const std::function<bool()>& tick);

// What the shortcut keys of one frame ask for, in the order they fire.
enum class Shortcut : uint8_t {
    LeaveRide, ToggleUi, ToggleFullscreen, ScreenshotPov,
    LeaveMotorbike,
    StopWalking, StartMotorbike, BoardNearestRide, NoRideNearHint, ScreenshotWalk,
    StopFollowing, FollowNextGuest, FollowGuest, StartWalking, RideAlongPick, ScreenshotCapture,
    Undo, Redo, SavePark, OpenParksWindow, ToggleTool, ToolEscape, CloseWindows, ToggleBackToMenu,
};

struct ShortcutAction {
    Shortcut what;
    int tool = -1;  // ToggleTool: index in toolbar order
    bool operator==(const ShortcutAction&) const = default;
};

// The view mode and the facts the shortcut table looks at.
struct ShortcutState {
    bool uiWantsKeyboard = false;
    bool riding = false;
    bool onBike = false;
    bool walking = false;
    bool following = false;
    bool idleBikeNear = false;   // walking: a free motorbike within 4 m
    bool rideEntranceNear = false;  // walking: nearest ride entrance within 8 m
    int activeTool = -1;         // toolbar index, -1 none
    bool parksOrSettingsOpen = false;
};

// Toolbar order: terrain, paths, build, vegetation, rides, water, park.
inline constexpr Key kToolKeys[7] = {keys::letter('T'), keys::letter('P'), keys::letter('B'), keys::letter('V'),
                                     keys::letter('C'), keys::letter('N'), keys::letter('M')};

std::vector<ShortcutAction> decideShortcuts(const ShortcutState& state, const InputState& input);

// The camera a frame is drawn and picked with, first that applies: the
// scripted close-up (demo scenes, inspection), the motorbike's chase view, the ride seat, the walker,
// the followed guest (once its view exists), else the orbit camera.
enum class ViewSource : uint8_t { CloseUp, Motorbike, Ride, Walker, Follow, Orbit };

struct ViewFlags {
    bool closeUp = false;
    bool onBike = false;
    bool riding = false;
    bool walking = false;
    bool following = false;
    bool followViewValid = false;
};

ViewSource chooseView(const ViewFlags& flags);

// Right-click detection across frames: a right button released within 0.45 s
// of its press, having moved less than 6 pixels, over the scene.
struct RightClick {
    glm::vec2 pressPosition{0.0f};
    double pressTime = 0.0;
    float maxMove = 0.0f;

    bool update(const InputState& input, double clock, bool uiWantsMouse);
};

// Whether the UI owns this frame's pointer: its wheel, clicks and drags. The
// UI library decides its own wish while a frame is drawn, with the pointer
// where it was then; input is read before that, so its wish is a frame late.
// At a low frame rate the pointer's move onto a panel and the wheel notch or
// click after it arrive together, and the late wish would hand them to the
// scene under the panel. So the facts below are taken now:
struct UiPointer {
    bool popupOpen = false;    // a popup or modal is open: a click anywhere closes it
    bool buttonHeld = false;   // a mouse button is held since an earlier frame
    bool heldFromUi = false;   // ... and it was pressed over the UI
    bool overWindow = false;   // the pointer is now over one of the UI's windows
};
// A held button keeps the pointer where its press put it: a drag of the
// camera crosses panels, a slider dragged off its panel keeps going.
bool uiOwnsPointer(const UiPointer& pointer);

} // namespace zlvr
