#pragma once
// The frame's keyboard and mouse snapshot, filled by Window::pollEvents.
//
// A plain structure read directly by the camera and tool code. Edges are
// detected by comparing with the previous frame's copies: a key is pressed in
// this frame when it is down in `keys` and up in `prevKeys`. A tap whose
// press and release both arrive within one frame is held down for that frame
// and released at the start of the next, so slow frames never swallow it.

#include <cstdint>

#include <glm/vec2.hpp>

namespace zlvr {

// The program's own key codes (0 = no key). Letters follow the physical key
// position, not the keyboard layout's character.
using Key = uint16_t;

namespace keys {
inline constexpr Key None = 0;
inline constexpr Key A = 1;   // A..Z = 1..26
inline constexpr Key Digit0 = 27;
inline constexpr Key Digit1 = 28;  // 1..9 = 28..36
inline constexpr Key F1 = 37;  // F1..F12 = 37..48
inline constexpr Key Escape = 49;
inline constexpr Key Return = 50;
inline constexpr Key Space = 51;
inline constexpr Key Tab = 52;
inline constexpr Key Backspace = 53;
inline constexpr Key Delete = 54;
inline constexpr Key Left = 55;
inline constexpr Key Right = 56;
inline constexpr Key Up = 57;
inline constexpr Key Down = 58;
inline constexpr Key LShift = 59;
inline constexpr Key RShift = 60;
inline constexpr Key LCtrl = 61;
inline constexpr Key RCtrl = 62;
inline constexpr Key LAlt = 63;
inline constexpr Key RAlt = 64;
inline constexpr Key PageUp = 65;
inline constexpr Key PageDown = 66;
inline constexpr Key Home = 67;
inline constexpr Key End = 68;
inline constexpr Key Insert = 69;
inline constexpr Key Minus = 70;
inline constexpr Key Equals = 71;
inline constexpr Key LeftBracket = 72;
inline constexpr Key RightBracket = 73;
inline constexpr Key Comma = 74;
inline constexpr Key Period = 75;
inline constexpr Key Count = 76;

constexpr Key letter(char c) { return Key(A + (c - 'A')); }
constexpr Key digit(int d) { return d == 0 ? Digit0 : Key(Digit1 + d - 1); }
constexpr Key function(int n) { return Key(F1 + n - 1); }
} // namespace keys

// Maps an SDL scancode to a Key; 0 for every scancode the program ignores.
Key keyFromScancode(int scancode);

struct InputState {
    uint8_t keys[keys::Count] = {};
    uint8_t prevKeys[keys::Count] = {};
    uint8_t mouseButtons[3] = {};      // left, middle, right
    uint8_t prevMouseButtons[3] = {};
    glm::vec2 mousePos{0.0f};          // drawable pixels
    glm::vec2 mouseDelta{0.0f};        // summed over this frame
    float wheel = 0.0f;                // summed over this frame
    bool mouseInWindow = false;
    bool hasFocus = true;
    // Taps of this frame whose release waits for the next frame.
    uint8_t pendingKeyRelease[keys::Count] = {};
    uint8_t pendingButtonRelease[3] = {};

    // Start of a frame: remember this frame's state as the previous one and
    // clear the per-frame sums. The mouse position stays.
    void beginFrame();
    // Everything up (focus lost); the previous-frame copies are kept so
    // users see the release.
    void releaseAll();
    void addMouseMotion(glm::vec2 position);
    // A key or button event of the event pump (button 0 left, 1 middle, 2 right).
    void setKey(Key k, bool isDown);
    void setButton(int button, bool isDown);

    bool down(Key k) const { return k < keys::Count && keys[k]; }
    bool pressed(Key k) const { return k < keys::Count && keys[k] && !prevKeys[k]; }
    bool released(Key k) const { return k < keys::Count && !keys[k] && prevKeys[k]; }
    bool buttonDown(int b) const { return mouseButtons[b]; }
    bool buttonPressed(int b) const { return mouseButtons[b] && !prevMouseButtons[b]; }
    bool buttonReleased(int b) const { return !mouseButtons[b] && prevMouseButtons[b]; }
};

} // namespace zlvr
