/*
 * Holds the key and button state that the event pump writes and game code reads. setKey and
 * setButton send every transition through one rule that defers the release of same-frame taps, and
 * beginFrame, run before a frame's events, saves the previous state and then applies those
 * releases.
 */
#include "engine/platform/InputState.h"

#include <SDL3/SDL_scancode.h>

#include <algorithm>
#include <iterator>

namespace zlvr {

// SDL numbers A..Z, 1..9 and F1..F12 in unbroken runs, so one offset maps each run onto its Key
// block: A, scancode 4, minus 3 gives Key 1. Scancode 0 follows 9, while Key puts Digit0 first, so
// it needs its own case.
Key keyFromScancode(int sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return Key(sc - 3);
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return Key(sc - 2);
    if (sc == SDL_SCANCODE_0) return keys::Digit0;
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return Key(sc - 21);
    switch (sc) {
    case SDL_SCANCODE_ESCAPE: return keys::Escape;
    case SDL_SCANCODE_RETURN: return keys::Return;
    case SDL_SCANCODE_SPACE: return keys::Space;
    case SDL_SCANCODE_TAB: return keys::Tab;
    case SDL_SCANCODE_BACKSPACE: return keys::Backspace;
    case SDL_SCANCODE_DELETE: return keys::Delete;
    case SDL_SCANCODE_LEFT: return keys::Left;
    case SDL_SCANCODE_RIGHT: return keys::Right;
    case SDL_SCANCODE_UP: return keys::Up;
    case SDL_SCANCODE_DOWN: return keys::Down;
    case SDL_SCANCODE_LSHIFT: return keys::LShift;
    case SDL_SCANCODE_RSHIFT: return keys::RShift;
    case SDL_SCANCODE_LCTRL: return keys::LCtrl;
    case SDL_SCANCODE_RCTRL: return keys::RCtrl;
    case SDL_SCANCODE_LALT: return keys::LAlt;
    case SDL_SCANCODE_RALT: return keys::RAlt;
    case SDL_SCANCODE_PAGEUP: return keys::PageUp;
    case SDL_SCANCODE_PAGEDOWN: return keys::PageDown;
    case SDL_SCANCODE_HOME: return keys::Home;
    case SDL_SCANCODE_END: return keys::End;
    case SDL_SCANCODE_INSERT: return keys::Insert;
    case SDL_SCANCODE_MINUS: return keys::Minus;
    case SDL_SCANCODE_EQUALS: return keys::Equals;
    case SDL_SCANCODE_LEFTBRACKET: return keys::LeftBracket;
    case SDL_SCANCODE_RIGHTBRACKET: return keys::RightBracket;
    case SDL_SCANCODE_COMMA: return keys::Comma;
    case SDL_SCANCODE_PERIOD: return keys::Period;
    default: return keys::None;
    }
}

namespace {

// Down arms a press; up of a key that went down in this same frame keeps it
// down until the next frame begins.
void setState(uint8_t& now, uint8_t prev, uint8_t& pendingRelease, bool isDown) {
    if (isDown) {
        now = 1;
        pendingRelease = 0;
    } else if (now && !prev) {
        pendingRelease = 1;
    } else {
        now = 0;
        pendingRelease = 0;
    }
}

} // namespace

void InputState::setKey(Key k, bool isDown) {
    // 0 means no key, and codes from Count up would index past the arrays.
    if (k == keys::None || k >= keys::Count) return;
    setState(keys[k], prevKeys[k], pendingKeyRelease[k], isDown);
}

void InputState::setButton(int button, bool isDown) {
    if (button < 0 || button > 2) return;
    setState(mouseButtons[button], prevMouseButtons[button], pendingButtonRelease[button], isDown);
}

void InputState::beginFrame() {
    // Copying before clearing pending taps makes a tapped key 1 in prevKeys and 0 in keys for the
    // new frame.
    std::copy(std::begin(keys), std::end(keys), std::begin(prevKeys));
    std::copy(std::begin(mouseButtons), std::end(mouseButtons), std::begin(prevMouseButtons));
    for (int k = 0; k < keys::Count; ++k) {
        if (pendingKeyRelease[k]) keys[k] = pendingKeyRelease[k] = 0;
    }
    for (int b = 0; b < 3; ++b) {
        if (pendingButtonRelease[b]) mouseButtons[b] = pendingButtonRelease[b] = 0;
    }
    mouseDelta = glm::vec2(0.0f);
    wheel = 0.0f;
}

void InputState::releaseAll() {
    std::fill(std::begin(keys), std::end(keys), uint8_t(0));
    std::fill(std::begin(mouseButtons), std::end(mouseButtons), uint8_t(0));
    std::fill(std::begin(pendingKeyRelease), std::end(pendingKeyRelease), uint8_t(0));
    std::fill(std::begin(pendingButtonRelease), std::end(pendingButtonRelease), uint8_t(0));
}

void InputState::addMouseMotion(glm::vec2 position) {
    mouseDelta += position - mousePos;
    mousePos = position;
}

} // namespace zlvr
