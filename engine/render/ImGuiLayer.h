#pragma once
// The program's own renderer side of Dear ImGui.
//
// Sets the library up with the program's look, feeds it the window's events
// through the library's SDL3 platform backend (installed as the window's event
// hook), serves the library's texture requests (font atlas and any other
// texture it manages) with device textures, and records the UI through the
// rendering interface inside a pass that renders into the swapchain image.
//
// Per frame: beginFrame() before any UI code, the UI code issues library
// calls, then render(commandList) inside the last pass of the frame. A frame
// that begins no device frame may skip render(); the next beginFrame() closes
// the unrendered UI frame first. Vertex and index data live in one pair of
// host-visible buffers per frame in flight that only grow.
//
// The UI's vertex colours are authored in sRGB; on an sRGB swapchain the
// shaders turn them linear first, so that every swapchain format stores the
// colours as authored.
//
// One instance at a time (it owns the library's context). Main thread only.
// Device failures (buffer or texture creation, uploads) propagate as
// exceptions; nothing is caught here.

#include "engine/rhi/Device.h"

#include <cstdint>
#include <vector>

struct ImTextureData;
struct ImGuiStyle;
struct ImGuiIO;

namespace zlvr {

class Window;

// The program's style: the library's dark colours with our sizes and colours.
// Sizes are in pixels before the display scale.
void applyImGuiStyle(ImGuiStyle& style);
// Scales every size by the display scale and sets the font DPI scale to it;
// a scale that is not above 0 (SDL's answer when it cannot tell) changes nothing.
void applyDisplayScale(ImGuiStyle& style, float scale);

// Typed text goes straight into the UI's character queue instead of the
// input event queue, which trickles a key's down, text and up over several
// frames: at a few frames per second typing would crawl one letter a frame.
void queueTypedText(ImGuiIO& io, const char* utf8);

class ImGuiLayer {
public:
    // One pair of buffers per frame in flight; null and 0 until first needed.
    struct FrameBuffers {
        Handle<rhi::BufferTag> vertexBuffer;
        Handle<rhi::BufferTag> indexBuffer;
        uint64_t vertexCapacity = 0; // bytes
        uint64_t indexCapacity = 0;  // bytes
    };

    // Creates the library's context, the pipeline and its two shaders
    // ("ImGui.vs.spv", "ImGui.ps.spv"; a missing file throws) and installs
    // the window's event hook. The window and the device must outlive the layer.
    ImGuiLayer(Window& window, rhi::Device& device);
    // Waits for the GPU, removes the event hook, frees every texture, buffer,
    // the pipeline and the shaders, and destroys the library's context.
    ~ImGuiLayer();
    ImGuiLayer(const ImGuiLayer&) = delete;
    ImGuiLayer& operator=(const ImGuiLayer&) = delete;

    // Opens a UI frame; call before any UI code of the frame.
    void beginFrame();
    // Closes the UI frame and records it into `commandList` (inside a pass on
    // the swapchain image). Does nothing unless beginFrame() ran since the
    // last call. Texture requests are served even when nothing is drawn.
    void render(rhi::CommandList& commandList);

    // The library's current wish to own the keyboard / the mouse: shortcuts,
    // cameras and tools leave those inputs alone while it is set.
    bool wantCaptureKeyboard() const;
    bool wantCaptureMouse() const;

    // The UI's hold on the pointer as its last frame left it, for a caller that
    // must decide before this frame's events reach the library: whether a
    // popup or modal is open; whether a mouse button is held since an earlier
    // frame, and then whether it was pressed over the UI; whether the point
    // (window pixels) lies over one of the windows the last frame drew that
    // take the mouse (tooltips do not).
    bool popupOpen() const;
    bool buttonHeld(bool& pressedOverUi) const;
    bool windowAt(float pixelX, float pixelY) const;

    // Serves one of the library's texture requests: create and update upload
    // the whole image (alpha-only textures as white with their alpha); a
    // destroy request is honoured once the texture has gone unused for a frame.
    void updateTexture(ImTextureData& texture);

    // The window's event hook: hands the raw SDL_Event to the platform backend.
    void forwardEvent(const void* sdlEvent);

private:
    void releaseTexture(ImTextureData& texture);

    Window& window;
    rhi::Device& device;
    Handle<rhi::ShaderTag> vertexShader;
    Handle<rhi::ShaderTag> pixelShader;
    Handle<rhi::PipelineTag> pipeline;
    std::vector<FrameBuffers> frames;
    bool frameBegun = false;
};

} // namespace zlvr
