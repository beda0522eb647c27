/*
 * Wraps one SDL window and turns SDL's event queue into the window's flags and the frame's
 * InputState. The constructor initialises SDL video and creates the window, undoing SDL_Init if
 * creation fails. pollEvents starts the input frame, then hands each queued event to the hook and
 * then to handleEvent, which scales pointer positions from window points to drawable pixels.
 */
#include "engine/platform/Window.h"

#include <SDL3/SDL.h>
#include <spdlog/spdlog.h>
#include <stb_image.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace zlvr {

Window::Window(const WindowDesc& desc) : fullscreen(desc.fullscreen) {
    if (!SDL_Init(SDL_INIT_VIDEO)) {
        std::string message = std::string("SDL_Init falló: ") + SDL_GetError();
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
            message += ". No hay pantalla: para jugar sin ventana usa SDL_VIDEO_DRIVER=offscreen, "
                       "o arranca dentro de una pantalla virtual (xvfb-run -a ./build/bin/zelvora)";
        throw std::runtime_error(message);
    }
    // High pixel density lets the drawable exceed the window's size in points, which is why the
    // size is read in pixels and pointer positions are scaled by the density.
    SDL_WindowFlags flags = SDL_WINDOW_HIGH_PIXEL_DENSITY;
    if (desc.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (desc.fullscreen) flags |= SDL_WINDOW_FULLSCREEN;
    if (desc.vulkan) flags |= SDL_WINDOW_VULKAN;
    sdlWindow = SDL_CreateWindow(desc.title.c_str(), desc.width, desc.height, flags);
    if (!sdlWindow) {
        std::string error = SDL_GetError();
        // A throwing constructor runs no destructor, so SDL is shut down here; the error text is
        // taken first.
        SDL_Quit();
        throw std::runtime_error("SDL_CreateWindow falló: " + error);
    }
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(sdlWindow, &w, &h);
    pixelWidth = w;
    pixelHeight = h;
    spdlog::info("Ventana creada: {}x{} píxeles", pixelWidth, pixelHeight);
}

Window::~Window() {
    // Only a window made by the SDL constructor owns SDL_Init, so a Detached window never calls
    // SDL_Quit.
    if (sdlWindow) {
        SDL_DestroyWindow(sdlWindow);
        sdlWindow = nullptr;
        SDL_Quit();
    }
    eventHook = nullptr;
}

void Window::pollEvents(InputState& input) {
    input.beginFrame();
    resized = false;
    float density = sdlWindow ? SDL_GetWindowPixelDensity(sdlWindow) : 1.0f;
    // Catches 0, negative and NaN densities; a Detached window uses 1. With density 2, a pointer
    // at x = 100 points becomes 200 pixels.
    if (!(density > 0.0f)) density = 1.0f;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (eventHook) eventHook(&event);
        handleEvent(&event, input, density);
    }
}

void Window::handleEvent(const void* raw, InputState& input, float density) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(raw);
    switch (e.type) {
    case SDL_EVENT_QUIT:
    case SDL_EVENT_WINDOW_CLOSE_REQUESTED: quitRequested = true; break;
    case SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED:
        pixelWidth = e.window.data1;
        pixelHeight = e.window.data2;
        resized = true;
        break;
    case SDL_EVENT_WINDOW_MINIMIZED: minimised = true; break;
    case SDL_EVENT_WINDOW_MAXIMIZED:
    case SDL_EVENT_WINDOW_RESTORED: minimised = false; break;
    case SDL_EVENT_WINDOW_MOUSE_ENTER: input.mouseInWindow = true; break;
    case SDL_EVENT_WINDOW_MOUSE_LEAVE: input.mouseInWindow = false; break;
    case SDL_EVENT_WINDOW_FOCUS_GAINED: input.hasFocus = true; break;
    case SDL_EVENT_WINDOW_FOCUS_LOST:
        // Focus loss releases every key and button at once, without waiting for their up events.
        input.releaseAll();
        input.hasFocus = false;
        break;
    case SDL_EVENT_KEY_DOWN:
    case SDL_EVENT_KEY_UP:
        // Auto-repeat downs are skipped, and scancodes mapping to 0 fail the if, so only tracked
        // keys change.
        if (!e.key.repeat) {
            if (Key k = keyFromScancode(e.key.scancode)) input.setKey(k, e.type == SDL_EVENT_KEY_DOWN);
        }
        break;
    case SDL_EVENT_MOUSE_MOTION: input.addMouseMotion({e.motion.x * density, e.motion.y * density}); break;
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
    case SDL_EVENT_MOUSE_BUTTON_UP:
        // Clicks and wheel notches carry the pointer position too: a pointer
        // that moved without motion events (warped, or while another window
        // had it) must not zoom or click at a stale spot.
        input.addMouseMotion({e.button.x * density, e.button.y * density});
        // SDL numbers left, middle and right 1 to 3; other buttons are ignored.
        if (e.button.button >= 1 && e.button.button <= 3)
            input.setButton(e.button.button - 1, e.type == SDL_EVENT_MOUSE_BUTTON_DOWN);
        break;
    case SDL_EVENT_MOUSE_WHEEL:
        input.addMouseMotion({e.wheel.mouse_x * density, e.wheel.mouse_y * density});
        input.wheel += e.wheel.y;
        break;
    default: break;
    }
}

void Window::setFullscreen(bool on) {
    if (on == fullscreen) return;
    fullscreen = on;
    SDL_SetWindowFullscreen(sdlWindow, on);
}

bool Window::setIcon(const std::string& path) {
    int w = 0, h = 0, channels = 0;
    // Forcing 4 channels gives RGBA bytes for any image, the byte order of ABGR8888 on
    // little-endian machines.
    stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!pixels) {
        spdlog::warn("No se pudo leer el icono {}", path);
        return false;
    }
    SDL_Surface* surface = SDL_CreateSurfaceFrom(w, h, SDL_PIXELFORMAT_ABGR8888, pixels, w * 4);
    bool ok = surface && SDL_SetWindowIcon(sdlWindow, surface);
    // The surface is destroyed before the pixels are freed, as SDL_CreateSurfaceFrom uses the
    // given buffer as its pixels.
    if (surface) SDL_DestroySurface(surface);
    stbi_image_free(pixels);
    return ok;
}

void Window::setTitle(const std::string& title) { SDL_SetWindowTitle(sdlWindow, title.c_str()); }

void Window::setEventHook(std::function<void(const void*)> hook) { eventHook = std::move(hook); }

} // namespace zlvr
