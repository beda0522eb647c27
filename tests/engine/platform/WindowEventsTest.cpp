/*
 * Checks how Window::pollEvents turns SDL events into InputState and window flags, and checks the
 * scancode table. The fixture starts only SDL's events subsystem, empties the queue, then pushes
 * synthetic events before each poll. Each poll is one frame: pressed and released hold for that
 * frame only, mouse delta and wheel reset, while held keys, pointer position and focus carry over.
 * The window and input object live for the whole test, so state built in one poll is seen by the
 * next.
 */
#include "engine/platform/Window.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <vector>

using namespace zlvr;

namespace {

class WindowEvents : public ::testing::Test {
protected:
    // Flushing every event type ensures nothing queued by SDL_Init reaches the first poll.
    void SetUp() override { ASSERT_TRUE(SDL_Init(SDL_INIT_EVENTS)); SDL_FlushEvents(0, 0xFFFFFFFF); }
    void TearDown() override { SDL_Quit(); }

    // ASSERT here ends only this helper, not the test.
    void push(SDL_Event e) { ASSERT_TRUE(SDL_PushEvent(&e)); }
    void key(SDL_Scancode sc, bool down, bool repeat = false) {
        SDL_Event e{};
        e.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
        e.key.scancode = sc;
        e.key.down = down;
        e.key.repeat = repeat;
        push(e);
    }
    void windowEvent(SDL_EventType type, int d1 = 0, int d2 = 0) {
        SDL_Event e{};
        e.type = type;
        e.window.data1 = d1;
        e.window.data2 = d2;
        push(e);
    }

    Window window{Window::Detached{}};
    InputState input;
};

} // namespace

TEST_F(WindowEvents, KeyDownCountsAsPressedOnceAndRepeatsChangeNothing) {
    key(SDL_SCANCODE_W, true);
    window.pollEvents(input);
    EXPECT_TRUE(input.pressed(keys::letter('W')));

    // Repeats leave the key down but do not report a new press.
    key(SDL_SCANCODE_W, true, true);
    key(SDL_SCANCODE_W, true, true);
    window.pollEvents(input);
    EXPECT_TRUE(input.down(keys::letter('W')));
    EXPECT_FALSE(input.pressed(keys::letter('W')));

    key(SDL_SCANCODE_W, false);
    window.pollEvents(input);
    EXPECT_TRUE(input.released(keys::letter('W')));
}

TEST_F(WindowEvents, UnmappedKeyReachesHookOnly) {
    std::vector<uint32_t> seen;
    // The hook gets an untyped pointer that is an SDL_Event.
    window.setEventHook([&](const void* e) { seen.push_back(static_cast<const SDL_Event*>(e)->type); });
    key(SDL_SCANCODE_KP_5, true);
    window.pollEvents(input);
    // Keypad 5 has no Key, so every key slot stays zero and the hook sees exactly one event.
    for (uint8_t k : input.keys) EXPECT_EQ(k, 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], SDL_EVENT_KEY_DOWN);
}

TEST_F(WindowEvents, FocusLossReleasesHeldKeys) {
    key(SDL_SCANCODE_LSHIFT, true);
    window.pollEvents(input);
    // Losing focus must release held keys so none stay stuck down while the window is away.
    windowEvent(SDL_EVENT_WINDOW_FOCUS_LOST);
    window.pollEvents(input);
    EXPECT_TRUE(input.released(keys::LShift));
    EXPECT_FALSE(input.hasFocus);
    windowEvent(SDL_EVENT_WINDOW_FOCUS_GAINED);
    window.pollEvents(input);
    EXPECT_TRUE(input.hasFocus);
}

TEST_F(WindowEvents, MotionAndWheelSumWithinAFrameAndResetAfter) {
    // With no relative motion set, the frame's delta of (40, 20) equals the last position minus
    // the starting origin.
    for (float x : {10.0f, 25.0f, 40.0f}) {
        SDL_Event e{};
        e.type = SDL_EVENT_MOUSE_MOTION;
        e.motion.x = x;
        e.motion.y = x / 2;
        push(e);
    }
    for (float y : {1.0f, 2.0f}) {
        SDL_Event e{};
        e.type = SDL_EVENT_MOUSE_WHEEL;
        e.wheel.y = y;
        e.wheel.mouse_x = 40.0f;  // the pointer where the motion left it
        e.wheel.mouse_y = 20.0f;
        push(e);
    }
    window.pollEvents(input);
    EXPECT_EQ(input.mouseDelta, glm::vec2(40.0f, 20.0f));
    EXPECT_EQ(input.mousePos, glm::vec2(40.0f, 20.0f));
    // Wheel steps in one frame add up: 1 + 2 = 3.
    EXPECT_EQ(input.wheel, 3.0f);

    // A poll with no events clears delta and wheel but keeps the pointer position.
    window.pollEvents(input);
    EXPECT_EQ(input.mouseDelta, glm::vec2(0.0f));
    EXPECT_EQ(input.wheel, 0.0f);
    EXPECT_EQ(input.mousePos, glm::vec2(40.0f, 20.0f));
}

TEST_F(WindowEvents, MouseButtonsOneToThreeOnly) {
    // SDL buttons 1 to 3 become indices 0 to 2; button 4 is dropped, and middle (index 1) was
    // never pushed.
    for (uint8_t b : {1, 3, 4}) {
        SDL_Event e{};
        e.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
        e.button.button = b;
        push(e);
    }
    window.pollEvents(input);
    EXPECT_TRUE(input.buttonPressed(0));
    EXPECT_FALSE(input.buttonDown(1));
    EXPECT_TRUE(input.buttonPressed(2));
}

TEST_F(WindowEvents, ResizeKeepsLastSizeForOneFrame) {
    // Only the last size is kept, and resized is true for just the poll that saw it.
    windowEvent(SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED, 800, 600);
    windowEvent(SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED, 1024, 768);
    window.pollEvents(input);
    EXPECT_TRUE(window.resized);
    EXPECT_EQ(window.pixelWidth, 1024);
    EXPECT_EQ(window.pixelHeight, 768);
    window.pollEvents(input);
    EXPECT_FALSE(window.resized);
}

TEST_F(WindowEvents, MinimiseRestoreAndQuit) {
    windowEvent(SDL_EVENT_WINDOW_MINIMIZED);
    window.pollEvents(input);
    EXPECT_TRUE(window.minimised);
    windowEvent(SDL_EVENT_WINDOW_RESTORED);
    // Restore clears minimised, and the close request sets quitRequested in the same poll.
    windowEvent(SDL_EVENT_WINDOW_CLOSE_REQUESTED);
    window.pollEvents(input);
    EXPECT_FALSE(window.minimised);
    EXPECT_TRUE(window.quitRequested);
}

TEST(KeyTable, MapsEveryRangeAndIgnoresTheRest) {
    struct Case { int scancode; Key key; };
    // Letters take 1 to 26 and digits 27 + d with 0 first, although SDL places 0 after 9; then F1
    // to F12, single keys, arrows 55 to 58, modifiers 59 to 64, navigation 65 to 69 and
    // punctuation 70 to 75; anything else gives 0.
    const Case cases[] = {
        {SDL_SCANCODE_A, 1},          {SDL_SCANCODE_Z, 26},       {SDL_SCANCODE_0, 27},
        {SDL_SCANCODE_1, 28},         {SDL_SCANCODE_9, 36},       {SDL_SCANCODE_F1, 37},
        {SDL_SCANCODE_F12, 48},       {SDL_SCANCODE_ESCAPE, 49},  {SDL_SCANCODE_RETURN, 50},
        {SDL_SCANCODE_SPACE, 51},     {SDL_SCANCODE_TAB, 52},     {SDL_SCANCODE_BACKSPACE, 53},
        {SDL_SCANCODE_DELETE, 54},    {SDL_SCANCODE_LEFT, 55},    {SDL_SCANCODE_DOWN, 58},
        {SDL_SCANCODE_LSHIFT, 59},    {SDL_SCANCODE_RALT, 64},    {SDL_SCANCODE_PAGEUP, 65},
        {SDL_SCANCODE_INSERT, 69},    {SDL_SCANCODE_MINUS, 70},   {SDL_SCANCODE_EQUALS, 71},
        {SDL_SCANCODE_LEFTBRACKET, 72}, {SDL_SCANCODE_COMMA, 74}, {SDL_SCANCODE_PERIOD, 75},
        {SDL_SCANCODE_KP_5, 0},       {SDL_SCANCODE_LGUI, 0},     {SDL_SCANCODE_F13, 0},
        {SDL_SCANCODE_UNKNOWN, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(keyFromScancode(c.scancode), c.key) << "scancode " << c.scancode;
}

TEST_F(WindowEvents, TapWithinOneFrameIsPressedThenReleasedNextFrame) {
    // Press and release in one frame: pressed in this poll, released in the next, nothing in the
    // third, for both key and button.
    key(SDL_SCANCODE_T, true);
    key(SDL_SCANCODE_T, false);
    SDL_Event down{}, up{};
    down.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
    down.button.button = SDL_BUTTON_RIGHT;
    up = down;
    up.type = SDL_EVENT_MOUSE_BUTTON_UP;
    push(down);
    push(up);
    window.pollEvents(input);
    EXPECT_TRUE(input.pressed(keys::letter('T')));
    EXPECT_TRUE(input.buttonPressed(2));

    window.pollEvents(input);
    EXPECT_TRUE(input.released(keys::letter('T')));
    EXPECT_TRUE(input.buttonReleased(2));
    EXPECT_FALSE(input.down(keys::letter('T')));

    window.pollEvents(input);
    EXPECT_FALSE(input.released(keys::letter('T')));
    EXPECT_FALSE(input.buttonDown(2));
}

TEST_F(WindowEvents, HeldKeyReleasedAndPressedAgainWithinAFrameStaysDown) {
    key(SDL_SCANCODE_W, true);
    window.pollEvents(input);
    key(SDL_SCANCODE_W, false);
    window.pollEvents(input);
    EXPECT_TRUE(input.released(keys::letter('W')));
    // Release, press, release, press within one frame: the last state is down, so the frame
    // reports a press and the next frame keeps it down.
    key(SDL_SCANCODE_W, true);
    key(SDL_SCANCODE_W, false);
    key(SDL_SCANCODE_W, true);
    window.pollEvents(input);
    EXPECT_TRUE(input.pressed(keys::letter('W')));
    window.pollEvents(input);
    EXPECT_TRUE(input.down(keys::letter('W')));
}

// Wheel and click events carry the pointer position, and mousePos follows them without any motion
// event.
TEST_F(WindowEvents, WheelAndClicksActWhereThePointerIsWithoutMotionEvents) {
    SDL_Event wheel{};
    wheel.type = SDL_EVENT_MOUSE_WHEEL;
    wheel.wheel.y = 1.0f;
    wheel.wheel.mouse_x = 1200.0f;
    wheel.wheel.mouse_y = 300.0f;
    push(wheel);
    window.pollEvents(input);
    EXPECT_EQ(input.mousePos, glm::vec2(1200.0f, 300.0f));

    SDL_Event click{};
    click.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
    click.button.button = SDL_BUTTON_LEFT;
    click.button.x = 90.0f;
    click.button.y = 70.0f;
    push(click);
    window.pollEvents(input);
    EXPECT_EQ(input.mousePos, glm::vec2(90.0f, 70.0f));
    EXPECT_TRUE(input.buttonPressed(0));
}
