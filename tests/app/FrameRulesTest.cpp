/*
 * Tests the app's per-frame rules with hand-built state and no window or renderer. The rules
 * covered are fixed-step accumulation with a cap, ticks cut short by a screenshot request, the
 * keyboard shortcut table, right-click detection, view-source priority and whether the UI or the
 * scene owns the pointer. Most tests are tables of cases run through one free function or small
 * class. InputState is filled directly, and whether prevKeys is also set decides if a key counts
 * as held or as freshly pressed.
 */
#include "app/FrameRules.h"

#include <gtest/gtest.h>


using namespace zlvr;

TEST(FixedSteps, SpeedBacklogAndRemainder) {
    const double step = 1.0 / 60.0;
    double acc = 0.0;
    // Speed multiplies the frame time: one step of frame time at speed 4 owes exactly 4 steps, so
    // nothing is left in the accumulator.
    EXPECT_EQ(takeFixedSteps(acc, step, 4, step, 8), 4) << "speed 4 at 60 fps";
    EXPECT_NEAR(acc, 0.0, 1e-12);

    acc = 0.0;
    // The cap of 8 steps per frame applies, and the accumulator is reset to zero rather than
    // carrying the backlog into later frames.
    EXPECT_EQ(takeFixedSteps(acc, 0.5, 1, step, 8), 8) << "a 0.5 s frame owes 15 steps, runs 8";
    EXPECT_EQ(acc, 0.0) << "the rest is dropped";

    acc = 0.0;
    // A negative frame time adds nothing and runs no steps.
    EXPECT_EQ(takeFixedSteps(acc, -1.0, 1, step, 8), 0);
    EXPECT_EQ(acc, 0.0);

    acc = 0.0;
    int total = 0;
    // 1000 frames of 13 ms simulate 13 s, so about 780 steps at 60 Hz. Each frame's leftover must
    // stay below one whole step.
    for (int frame = 0; frame < 1000; ++frame) {
        total += takeFixedSteps(acc, 0.013, 1, step, 8);
        const double alpha = acc / step;
        ASSERT_GE(alpha, 0.0);
        ASSERT_LT(alpha, 1.0);
    }
    EXPECT_NEAR(total, 13.0 * 60.0, 1.0);
}

// A tick that asks for a screenshot ends the frame's ticks, so the picture
// shows that tick; the steps not run are owed, not lost.
TEST(FixedSteps, ScreenshotEndsTheFramesTicks) {
    const double step = 1.0 / 60.0;
    struct Case {
        int steps, shotAt, ran;
    };
    // Each case is {steps owed, tick that asks for a shot, ticks that run}. For example, {5, 2, 3}
    // runs ticks 0, 1 and 2, the third of which asks, so 3 run and 2 stay owed. A shot on the last
    // tick (4) still runs all 5, and -1 never asks.
    for (const Case c : {Case{5, -1, 5}, Case{5, 0, 1}, Case{5, 2, 3}, Case{5, 4, 5}, Case{0, 0, 0}}) {
        SCOPED_TRACE(c.shotAt);
        double acc = 0.25 * step;
        int calls = 0;
        // The tick callback counts its calls and returns true only on call number shotAt.
        const int ran = runFrameTicks(c.steps, acc, step, [&] { return calls++ == c.shotAt; });
        EXPECT_EQ(ran, c.ran);
        EXPECT_EQ(calls, c.ran);
        // The accumulator keeps its quarter step plus one whole step for each tick not run.
        EXPECT_NEAR(acc, (0.25 + c.steps - c.ran) * step, 1e-12);
    }
}

namespace {

// hold sets the key in both this frame and the previous one, so it is a held key and not a press.
// press sets it only now, which is what the shortcut table reacts to.
struct Keys {
    InputState in;
    Keys& hold(Key k) { in.keys[k] = 1; in.prevKeys[k] = 1; return *this; }
    Keys& press(Key k) { in.keys[k] = 1; return *this; }
};

Key L(char c) { return keys::letter(c); }

} // namespace

TEST(Shortcuts, Table) {
    using S = Shortcut;
    struct Case {
        const char* name;
        ShortcutState state;
        Keys keys;
        std::vector<ShortcutAction> expected;
    };
    // Each state changes one flag from the default. walkingBike and walkingRide add a nearby bike
    // or ride entrance on top of walking.
    ShortcutState free, walking, riding, bike, following, tool2, uiKeys, windows;
    walking.walking = true;
    riding.riding = true;
    bike.onBike = true;
    following.following = true;
    tool2.activeTool = 2;
    uiKeys.uiWantsKeyboard = true;
    windows.parksOrSettingsOpen = true;
    ShortcutState walkingBike = walking, walkingRide = walking;
    walkingBike.idleBikeNear = true;
    walkingRide.rideEntranceNear = true;

    // The expected list is in firing order, and an empty list means nothing fires. Some rows show
    // one key suppressing another (K over F11, F over F12), while others fire side by side (F1
    // with F12).
    const Case cases[] = {
        {"text field blocks everything", uiKeys, Keys().press(keys::Escape).press(keys::function(12)), {}},
        {"tool key opens", free, Keys().press(L('T')), {{S::ToggleTool, 0}}},
        {"another tool key switches", tool2, Keys().press(L('M')), {{S::ToggleTool, 6}}},
        {"the build tool keeps T for tilting", tool2, Keys().press(L('T')), {}},
        {"tool keys ignore Ctrl", free, Keys().hold(keys::LCtrl).press(L('P')), {}},
        {"Esc with a tool", tool2, Keys().press(keys::Escape), {{S::ToolEscape}}},
        {"Esc closes windows", windows, Keys().press(keys::Escape), {{S::CloseWindows}}},
        {"Esc toggles the menu dialog", free, Keys().press(keys::Escape), {{S::ToggleBackToMenu}}},
        {"Esc ends a follow first", following, Keys().press(keys::Escape), {{S::StopFollowing}}},
        {"K beats F11", free, Keys().press(L('K')).press(keys::function(11)), {{S::FollowGuest}}},
        {"K while following", following, Keys().press(L('K')), {{S::FollowNextGuest}}},
        {"F stops the rest", free, Keys().press(L('F')).press(keys::function(12)), {{S::RideAlongPick}}},
        {"undo redo save open", free,
         Keys().hold(keys::RCtrl).press(L('Z')).press(L('Y')).press(L('S')).press(L('O')),
         {{S::Undo}, {S::Redo}, {S::SavePark}, {S::OpenParksWindow}}},
        {"F1 and F12 together", free, Keys().press(keys::function(1)).press(keys::function(12)),
         {{S::ToggleUi}, {S::ScreenshotCapture}}},
        {"held key fires nothing", free, Keys().hold(L('T')), {}},
        {"riding: every row", riding, Keys().press(keys::Escape).press(keys::function(1)).press(keys::function(11)),
         {{S::LeaveRide}, {S::ToggleUi}, {S::ToggleFullscreen}}},
        {"bike", bike, Keys().press(L('E')), {{S::LeaveMotorbike}}},
        {"walking Esc stops", walking, Keys().press(keys::Escape).press(keys::function(1)), {{S::StopWalking}}},
        {"walking F11 does nothing", walking, Keys().press(keys::function(11)), {}},
        {"walking E takes the bike", walkingBike, Keys().press(L('E')), {{S::StartMotorbike}}},
        {"walking E boards", walkingRide, Keys().press(L('E')).press(keys::function(12)),
         {{S::BoardNearestRide}, {S::ScreenshotWalk}}},
        {"walking E far from rides", walking, Keys().press(L('E')), {{S::NoRideNearHint}}},
    };
    // The whole vector is compared, so both order and count of actions matter.
    for (const Case& c : cases) EXPECT_EQ(decideShortcuts(c.state, c.keys.in), c.expected) << c.name;
}

TEST(RightClick, ShortAndStillIsAClick) {
    // The case fields are the seconds between press and release, the pixels moved while held, and
    // whether the UI wants the mouse. A 5 px move still counts as a click, 6 px does not, and
    // neither does a 0.5 s hold.
    struct Case { double heldFor; float moved; bool uiMouse; bool click; };
    const Case cases[] = {
        {0.3, 5.0f, false, true},
        {0.5, 0.0f, false, false},
        {0.3, 6.0f, false, false},
        {0.3, 0.0f, true, false},
    };
    for (const Case& c : cases) {
        RightClick rc;
        InputState in;
        in.mousePos = {100, 100};
        in.mouseButtons[2] = 1;
        // The press frame and the move frame never report a click. Only the release can.
        EXPECT_FALSE(rc.update(in, 10.0, c.uiMouse));
        in.beginFrame();
        in.mousePos = {100 + c.moved, 100};
        EXPECT_FALSE(rc.update(in, 10.1, c.uiMouse));
        in.beginFrame();
        in.mouseButtons[2] = 0;
        // The press happens at 10.0 s and the release at 10.0 plus heldFor, so heldFor alone sets
        // the hold time.
        EXPECT_EQ(rc.update(in, 10.0 + c.heldFor, c.uiMouse), c.click) << c.heldFor << " " << c.moved;
    }
}

TEST(ViewPriority, FirstActiveModeWins) {
    // ViewFlags holds six booleans in priority order, and the first true flag picks the source.
    // The last row shows that the follow flag alone is not enough when the sixth flag is false.
    struct Case { ViewFlags flags; ViewSource want; };
    const Case cases[] = {
        {{}, ViewSource::Orbit},
        {{true, true, true, true, true, true}, ViewSource::CloseUp},
        {{false, true, true, true, true, true}, ViewSource::Motorbike},
        {{false, false, true, true, true, true}, ViewSource::Ride},  // boarded on foot: the seat, not the walker
        {{false, false, false, true, true, true}, ViewSource::Walker},
        {{false, false, false, false, true, true}, ViewSource::Follow},
        {{false, false, false, false, true, false}, ViewSource::Orbit},  // no follow view computed yet
    };
    for (const Case& c : cases) EXPECT_EQ(chooseView(c.flags), c.want) << int(c.want);
}

// The pointer's owner is decided from where it is now, not from the UI's wish
// of the last frame: a wheel notch right after the pointer moved onto a panel
// scrolls the panel, one right after it left zooms the scene.
TEST(UiPointer, OwnerFollowsThePointerNowAndTheHeldButtonsPress) {
    // As the case names show, the four flags read as: a list is open, a button is held, the UI
    // took that button's press, and the pointer is over a panel now.
    struct Case {
        const char* name;
        UiPointer pointer;
        bool ui;
    };
    const Case cases[] = {
        {"just moved onto a panel", {false, false, false, true}, true},
        {"just moved off a panel", {false, false, false, false}, false},
        {"camera drag crossing a panel", {false, true, false, true}, false},
        {"slider dragged off its panel", {false, true, true, false}, true},
        {"click beside an open list closes it", {true, false, false, false}, true},
        {"drag from the scene with a list open", {true, true, false, false}, true},
    };
    // Only the pointer's current position and the owner of the held press decide, as the rows with
    // a button held show.
    for (const Case& c : cases) EXPECT_EQ(uiOwnsPointer(c.pointer), c.ui) << c.name;
}
