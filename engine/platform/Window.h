#pragma once
// The program's one game window, owned through SDL3.
//
// Pumps SDL's events once per frame into the window's own state (pixel size,
// minimised, resized this frame, quit requested) and the frame's InputState.
// Every raw event goes to the event hook first (the UI layer forwards events
// there, which is also how text entry reaches UI text fields). Main thread only.

#include "engine/platform/InputState.h"

#include <cstdint>
#include <functional>
#include <string>

struct SDL_Window;

namespace zlvr {

struct WindowDesc {
    std::string title = "Zelvora";
    int32_t width = 1600;
    int32_t height = 900;
    bool resizable = true;
    bool fullscreen = false;
    bool vulkan = true;
};

class Window {
public:
    // Throws std::runtime_error ("SDL_Init falló: ..." / "SDL_CreateWindow falló: ...").
    explicit Window(const WindowDesc& desc);
    // A window state without an SDL window: the event pump still runs over
    // SDL's event queue (tests drive it with pushed events).
    struct Detached {};
    explicit Window(Detached) {}
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // First thing in a frame: InputState::beginFrame, then every pending event.
    void pollEvents(InputState& input);
    // Turns one raw SDL event into window and input state (after the hook).
    void handleEvent(const void* sdlEvent, InputState& input, float density);

    void setFullscreen(bool on);
    // Sets the window icon from an image file; false when it could not be used.
    bool setIcon(const std::string& path);
    void setTitle(const std::string& title);
    // Replaces the hook that sees every raw SDL_Event; empty removes it.
    void setEventHook(std::function<void(const void*)> hook);

    SDL_Window* sdlWindow = nullptr;
    bool fullscreen = false;
    int32_t pixelWidth = 0;
    int32_t pixelHeight = 0;
    bool quitRequested = false;
    bool minimised = false;
    bool resized = false;
    std::function<void(const void*)> eventHook;
};

} // namespace zlvr
