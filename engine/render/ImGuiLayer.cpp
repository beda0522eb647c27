// Index
// [SECTION] Style
// [SECTION] Construction and teardown
// [SECTION] Frames and events
// [SECTION] Drawing
// [SECTION] Texture requests

#include "engine/render/ImGuiLayer.h"

#include "engine/platform/Window.h"
#include "engine/render/PipelineDescs.h"

#include <SDL3/SDL.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_impl_sdl3.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace zlvr {

// The attributes below read pos and uv as two floats each and col as four bytes at their offsets
// in a 20-byte vertex, with this size as the stride.
static_assert(sizeof(ImDrawVert) == 20, "the UI pipeline reads 20-byte vertices");
// render sizes and offsets the index data by this type, so the UI pipeline's 16-bit reads depend
// on it.
static_assert(sizeof(ImDrawIdx) == 2, "the UI pipeline reads 16-bit indices");

namespace {

// The contract with ImGui.vs.spv / ImGui.ps.spv.
struct PushBlock {
    // render sets scale to (2 / width, -2 / height) and translate so that pos * scale + translate
    // sends DisplayPos to (-1, 1); for a 1280 x 720 display at the origin, (1280, 720) lands on
    // (1, -1).
    float scale[2];
    float translate[2];
    // The bindless index that updateTexture stored as the texture's ID, read back per draw
    // command.
    uint32_t textureSlot;
    // 1 when the target encodes to sRGB on store: the vertex shader then turns
    // the UI's sRGB-authored colours linear, so that the stored colours are
    // the authored ones whichever format the surface gave the swapchain.
    uint32_t srgbTarget;
    // Padding up to 32 bytes; `PushBlock push{}` in render leaves it zero.
    uint32_t zero[2];
};
// pushConstantSize in the pipeline description is this size, so the shaders' block and this struct
// must agree.
static_assert(sizeof(PushBlock) == 32);

// The handle of a texture the library manages, kept as its backend data.
struct TextureHolder {
    // Allocated with new in updateTexture and kept in ImTextureData::BackendUserData;
    // releaseTexture destroys the texture and deletes it.
    Handle<rhi::TextureTag> texture;
};

template <typename T>
std::span<const uint8_t> bytesOfVector(const ImVector<T>& values) {
    // A view of the vector's storage, no copy; an empty vector gives a zero-length span.
    return {reinterpret_cast<const uint8_t*>(values.Data), size_t(values.Size) * sizeof(T)};
}

} // namespace

// [SECTION] Style

void applyImGuiStyle(ImGuiStyle& style) {
    // The dark preset sets every colour first; the lines below override only the ones the program
    // changes.
    ImGui::StyleColorsDark(&style);

    style.WindowPadding = ImVec2(14, 12);
    style.WindowRounding = 10;
    style.WindowBorderSize = 1;
    style.WindowTitleAlign = ImVec2(0, 0.5f);
    style.ChildRounding = 8;
    style.PopupRounding = 8;
    style.FramePadding = ImVec2(10, 6);
    style.FrameRounding = 7;
    style.FrameBorderSize = 0;
    style.ItemSpacing = ImVec2(8, 8);
    style.ItemInnerSpacing = ImVec2(7, 5);
    style.CellPadding = ImVec2(8, 5);
    style.ScrollbarSize = 12;
    style.ScrollbarRounding = 8;
    style.GrabMinSize = 10;
    style.GrabRounding = 7;
    style.TabRounding = 8;
    style.SeparatorTextBorderSize = 1;
    style.SeparatorTextPadding = ImVec2(18, 6);

    const ImVec4 accent(0.42f, 0.66f, 0.92f, 1.00f);
    auto withAlpha = [&](float a) { return ImVec4(accent.x, accent.y, accent.z, a); };
    ImVec4* c = style.Colors;
    c[ImGuiCol_Text] = ImVec4(0.91f, 0.93f, 0.96f, 1.00f);
    c[ImGuiCol_TextDisabled] = ImVec4(0.58f, 0.62f, 0.70f, 1.00f);
    c[ImGuiCol_WindowBg] = ImVec4(0.10f, 0.11f, 0.14f, 0.96f);
    c[ImGuiCol_ChildBg] = ImVec4(0.13f, 0.14f, 0.18f, 0.85f);
    c[ImGuiCol_PopupBg] = ImVec4(0.11f, 0.12f, 0.15f, 0.98f);
    c[ImGuiCol_Border] = ImVec4(0.24f, 0.26f, 0.32f, 0.70f);
    c[ImGuiCol_FrameBg] = ImVec4(0.15f, 0.17f, 0.21f, 1.00f);
    c[ImGuiCol_FrameBgHovered] = ImVec4(0.20f, 0.23f, 0.28f, 1.00f);
    c[ImGuiCol_FrameBgActive] = ImVec4(0.24f, 0.27f, 0.33f, 1.00f);
    c[ImGuiCol_TitleBg] = ImVec4(0.10f, 0.11f, 0.14f, 1.00f);
    c[ImGuiCol_TitleBgActive] = ImVec4(0.13f, 0.15f, 0.19f, 1.00f);
    c[ImGuiCol_ScrollbarBg] = ImVec4(0.00f, 0.00f, 0.00f, 0.00f);
    c[ImGuiCol_ScrollbarGrab] = ImVec4(0.28f, 0.31f, 0.38f, 1.00f);
    c[ImGuiCol_ScrollbarGrabHovered] = ImVec4(0.36f, 0.40f, 0.48f, 1.00f);
    c[ImGuiCol_CheckMark] = accent;
    // Slider values are written over the grip: a see-through grip keeps them readable.
    c[ImGuiCol_SliderGrab] = withAlpha(0.45f);
    c[ImGuiCol_SliderGrabActive] = ImVec4(0.58f, 0.78f, 1.00f, 0.65f);
    c[ImGuiCol_Button] = ImVec4(0.15f, 0.17f, 0.21f, 1.00f);
    c[ImGuiCol_ButtonHovered] = ImVec4(0.22f, 0.25f, 0.31f, 1.00f);
    c[ImGuiCol_ButtonActive] = accent;
    c[ImGuiCol_Header] = withAlpha(0.35f);
    c[ImGuiCol_HeaderHovered] = withAlpha(0.50f);
    c[ImGuiCol_HeaderActive] = withAlpha(0.70f);
    c[ImGuiCol_Separator] = ImVec4(0.24f, 0.26f, 0.32f, 0.60f);
    c[ImGuiCol_TabHovered] = withAlpha(0.45f);
    c[ImGuiCol_Tab] = ImVec4(0.13f, 0.14f, 0.18f, 1.00f);
    c[ImGuiCol_TabSelected] = withAlpha(0.85f);
    c[ImGuiCol_TabDimmed] = ImVec4(0.12f, 0.13f, 0.16f, 1.00f);
    c[ImGuiCol_TabDimmedSelected] = withAlpha(0.45f);
    c[ImGuiCol_PlotHistogram] = accent;
}

void applyDisplayScale(ImGuiStyle& style, float scale) {
    // The negated test also rejects NaN; the constructor passes 0 when there is no SDL window,
    // leaving the sizes unscaled.
    if (!(scale > 0.0f)) return;
    // ScaleAllSizes multiplies the current sizes, so this belongs once on a style fresh from
    // applyImGuiStyle.
    style.ScaleAllSizes(scale);
    style.FontScaleDpi = scale;
}

// [SECTION] Construction and teardown

namespace {

// The built-in font covers Latin-1 only; a system font merged behind it
// supplies the rest (arrows and other symbols in the panels' texts).
void addUiFonts(ImGuiIO& io) {
    // The default font must come first: MergeMode below adds the fallback's glyphs into the font
    // added last.
    io.Fonts->AddFontDefault();
    static const char* const fallbacks[] = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/TTF/DejaVuSans.ttf",
        "/usr/share/fonts/dejavu/DejaVuSans.ttf",
    };
    for (const char* path : fallbacks) {
        std::error_code error;
        // The error_code overload makes an unreadable path count as absent instead of throwing.
        if (!std::filesystem::is_regular_file(path, error)) continue;
        ImFontConfig config;
        config.MergeMode = true;
        // The first font that loads ends the search; the warning below is reached only when none
        // does.
        if (io.Fonts->AddFontFromFileTTF(path, 13.0f, &config)) return;
    }
    spdlog::warn("Interfaz: no se encontró una fuente con símbolos; algunos caracteres se verán como '?'");
}

} // namespace

ImGuiLayer::ImGuiLayer(Window& window, rhi::Device& device) : window(window), device(device) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();

    ImGuiIO& io = ImGui::GetIO();
    io.BackendRendererName = "zlvr_rhi";
    // VtxOffset support lets render add command.VtxOffset to the base vertex, so a list can pass
    // 65536 vertices with 16-bit indices; texture support makes the library post its texture
    // requests in the draw data, which render serves.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset | ImGuiBackendFlags_RendererHasTextures;

    ImGuiStyle& style = ImGui::GetStyle();
    applyImGuiStyle(style);
    applyDisplayScale(style, window.sdlWindow ? SDL_GetWindowDisplayScale(window.sdlWindow) : 0.0f);

    addUiFonts(io);

    // The platform backend needs the context created above, and the hook is installed after it so
    // forwardEvent never runs without one.
    ImGui_ImplSDL3_InitForVulkan(window.sdlWindow);
    // The hook captures this; the destructor clears it before the layer goes.
    window.setEventHook([this](const void* event) { forwardEvent(event); });

    vertexShader = rhi::loadShader(device, "ImGui.vs.spv", rhi::ShaderStage::Vertex);
    pixelShader = rhi::loadShader(device, "ImGui.ps.spv", rhi::ShaderStage::Pixel);

    rhi::GraphicsPipelineDesc desc;
    desc.vertexShader = vertexShader;
    desc.pixelShader = pixelShader;
    // Locations 0 to 2 are the shader inputs; the colour's four bytes arrive as 0..1 values.
    desc.attributes = {
        {0, rhi::VertexFormat::Float2, offsetof(ImDrawVert, pos)},
        {1, rhi::VertexFormat::Float2, offsetof(ImDrawVert, uv)},
        {2, rhi::VertexFormat::RGBA8Unorm, offsetof(ImDrawVert, col)},
    };
    desc.vertexStride = sizeof(ImDrawVert);
    desc.topology = rhi::Topology::TriangleList;
    desc.cull = rhi::CullMode::None;
    desc.blend = rhi::BlendMode::Alpha;
    desc.depthTest = 0;
    desc.depthWrite = 0;
    // The only colour format is the swapchain's, which render also checks to choose srgbTarget;
    // with no depth format the pass must carry no depth target.
    desc.colorFormats = {device.swapchainFormat()};
    desc.depthFormat = rhi::Format::Undefined;
    desc.pushConstantSize = sizeof(PushBlock);
    desc.name = "ImGui";
    pipeline = device.createGraphicsPipeline(desc);

    // One buffer pair per frame in flight; the buffers themselves appear in render on first need.
    frames.resize(device.framesInFlight());
    spdlog::info("ImGui {} listo", IMGUI_VERSION);
}

ImGuiLayer::~ImGuiLayer() {
    // Waiting first keeps the GPU from reading buffers and textures that are about to be
    // destroyed.
    device.waitIdle();
    window.setEventHook({});

    // The library's texture list still exists only until DestroyContext, so every device texture
    // is freed here; entries without backend data own nothing.
    for (ImTextureData* texture : ImGui::GetPlatformIO().Textures) {
        if (texture->BackendUserData) releaseTexture(*texture);
    }
    for (FrameBuffers& frame : frames) {
        device.destroyBuffer(frame.vertexBuffer);
        device.destroyBuffer(frame.indexBuffer);
    }
    device.destroyPipeline(pipeline);
    device.destroyShader(vertexShader);
    device.destroyShader(pixelShader);

    ImGui_ImplSDL3_Shutdown();
    ImGui::DestroyContext();
}

// [SECTION] Frames and events

void ImGuiLayer::beginFrame() {
    // The last UI frame was never rendered (no device frame could begin, e.g.
    // while minimised): the library needs every frame closed before the next.
    if (frameBegun) ImGui::EndFrame();
    ImGui_ImplSDL3_NewFrame();
    ImGui::NewFrame();
    frameBegun = true;
}

bool ImGuiLayer::wantCaptureKeyboard() const { return ImGui::GetIO().WantCaptureKeyboard; }

bool ImGuiLayer::wantCaptureMouse() const { return ImGui::GetIO().WantCaptureMouse; }

// Reads the internal context (imgui_internal.h): the popup stack as the last frame left it.
bool ImGuiLayer::popupOpen() const { return GImGui->OpenPopupStack.Size > 0; }

bool ImGuiLayer::buttonHeld(bool& pressedOverUi) const {
    // The earliest press decides, as it does for the library's own wish.
    const ImGuiIO& io = ImGui::GetIO();
    // Example: left pressed at 2.0 s, right at 2.5 s, both held: earliest is 0, and pressedOverUi
    // is the left button's ownership.
    int earliest = -1;
    for (int b = 0; b < IM_ARRAYSIZE(io.MouseDown); ++b)
        if (io.MouseDown[b] && (earliest == -1 || io.MouseClickedTime[b] < io.MouseClickedTime[earliest]))
            earliest = b;
    pressedOverUi = earliest != -1 && io.MouseDownOwned[earliest];
    return earliest != -1;
}

bool ImGuiLayer::windowAt(float pixelX, float pixelY) const {
    const ImGuiContext& g = *GImGui;
    const ImVec2 scale = g.IO.DisplayFramebufferScale;
    // Window pixels divided by the framebuffer scale give the library's coordinates, e.g. (400,
    // 300) at scale 2 is (200, 150); the floor of 1e-3 avoids dividing by zero.
    const ImVec2 p(pixelX / std::max(scale.x, 1e-3f), pixelY / std::max(scale.y, 1e-3f));
    for (const ImGuiWindow* w : g.Windows) {
        // `Active` is the last frame's; `WasActive` would be the one before.
        if (!w->Active || w->Hidden || (w->Flags & ImGuiWindowFlags_NoMouseInputs)) continue;
        // The library's implicit window is open between an unrendered frame's
        // start and its end; it shows nothing unless something wrote to it.
        if (w->IsFallbackWindow && !w->WriteAccessed) continue;
        ImRect r = w->OuterRectClipped;
        // Resizable windows take the mouse a little outside their border, for the grips.
        if (!(w->Flags & (ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize)))
            r.Expand(g.WindowsBorderHoverPadding);
        // Only a yes or no is wanted, so the first hit in any window order answers.
        if (r.Contains(p)) return true;
    }
    return false;
}

void queueTypedText(ImGuiIO& io, const char* utf8) {
    if (!utf8) return;
    const char* end = utf8 + std::strlen(utf8);
    while (utf8 < end) {
        unsigned int c = 0;
        // The return value is the number of bytes consumed; a non-positive length would never
        // advance, so the loop stops there.
        const int length = ImTextCharFromUtf8(&c, utf8, end);
        if (length <= 0) break;
        utf8 += length;
        // A code point the build's ImWchar cannot hold is queued as the invalid character rather
        // than truncated to another one.
        io.InputQueueCharacters.push_back(c <= IM_UNICODE_CODEPOINT_MAX ? ImWchar(c) : ImWchar(IM_UNICODE_CODEPOINT_INVALID));
    }
}

void ImGuiLayer::forwardEvent(const void* sdlEvent) {
    const SDL_Event* e = static_cast<const SDL_Event*>(sdlEvent);
    // With the keyboard disabled in the library, text events go to the backend like any other.
    if (e->type == SDL_EVENT_TEXT_INPUT && !(ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NoKeyboard)) {
        queueTypedText(ImGui::GetIO(), e->text.text);
        return;
    }
    ImGui_ImplSDL3_ProcessEvent(e);
}

// [SECTION] Drawing

void ImGuiLayer::render(rhi::CommandList& cmd) {
    if (!frameBegun) return;
    // Cleared before Render so a second call does nothing and the next beginFrame does not end a
    // frame already rendered.
    frameBegun = false;

    ImGui::Render();
    ImDrawData* data = ImGui::GetDrawData();

    if (data->Textures) {
        for (ImTextureData* texture : *data->Textures) {
            // Served before the early return below, so font atlas requests are met even on frames
            // that draw nothing, and before any draw uses the IDs they set.
            if (texture->Status != ImTextureStatus_OK) updateTexture(*texture);
        }
    }

    const float fbW = data->DisplaySize.x * data->FramebufferScale.x;
    const float fbH = data->DisplaySize.y * data->FramebufferScale.y;
    // A minimised window reports a zero display size; nothing to draw then.
    if (fbW <= 0.0f || fbH <= 0.0f || data->TotalVtxCount == 0) return;

    // The slot of the frame in flight: with 2 frames, frame index 5 uses slot 1, leaving the
    // buffers of the frame the GPU may still read untouched.
    FrameBuffers& frame = frames[device.frameIndex() % frames.size()];

    const uint64_t vertexBytes = uint64_t(data->TotalVtxCount) * sizeof(ImDrawVert);
    if (vertexBytes > frame.vertexCapacity) {
        device.destroyBuffer(frame.vertexBuffer);
        // Grows to twice the need, at least 64 KiB, and never shrinks: 50,000 vertices need
        // 1,000,000 bytes and get 2,000,000. The old contents need not survive, as every list is
        // rewritten below.
        frame.vertexCapacity = std::max<uint64_t>(65536, vertexBytes * 2);
        frame.vertexBuffer = device.createBuffer(
            rhi::BufferDesc{frame.vertexCapacity, rhi::BufferUsage::Vertex, 1, "ImGui vértices"}, {});
    }
    const uint64_t indexBytes = uint64_t(data->TotalIdxCount) * sizeof(ImDrawIdx);
    if (indexBytes > frame.indexCapacity) {
        device.destroyBuffer(frame.indexBuffer);
        frame.indexCapacity = std::max<uint64_t>(32768, indexBytes * 2);
        frame.indexBuffer = device.createBuffer(
            rhi::BufferDesc{frame.indexCapacity, rhi::BufferUsage::Index, 1, "ImGui índices"}, {});
    }

    uint64_t vertexOffset = 0;
    uint64_t indexOffset = 0;
    // Lists are packed back to back in draw order; the draw loop's element counters mirror these
    // byte offsets.
    for (const ImDrawList* list : data->CmdLists) {
        device.writeBuffer(frame.vertexBuffer, bytesOfVector(list->VtxBuffer), vertexOffset);
        device.writeBuffer(frame.indexBuffer, bytesOfVector(list->IdxBuffer), indexOffset);
        vertexOffset += uint64_t(list->VtxBuffer.Size) * sizeof(ImDrawVert);
        indexOffset += uint64_t(list->IdxBuffer.Size) * sizeof(ImDrawIdx);
    }

    PushBlock push{};
    push.scale[0] = 2.0f / data->DisplaySize.x;
    push.scale[1] = -2.0f / data->DisplaySize.y;
    push.translate[0] = -1.0f - data->DisplayPos.x * push.scale[0];
    push.translate[1] = 1.0f - data->DisplayPos.y * push.scale[1];
    const rhi::Format target = device.swapchainFormat();
    // Only the two sRGB swapchain formats set it; any other format stores the authored colours as
    // they are.
    push.srgbTarget = (target == rhi::Format::RGBA8Srgb || target == rhi::Format::BGRA8Srgb) ? 1 : 0;

    cmd.beginDebugLabel("ImGui");
    cmd.bindPipeline(pipeline);
    cmd.bindVertexBuffer(frame.vertexBuffer, 0);
    cmd.bindIndexBuffer(frame.indexBuffer, false, 0);

    const ImVec2 origin = data->DisplayPos;
    const ImVec2 scale = data->FramebufferScale;
    uint32_t baseVertex = 0;
    uint32_t baseIndex = 0;
    for (const ImDrawList* list : data->CmdLists) {
        for (const ImDrawCmd& command : list->CmdBuffer) {
            if (command.UserCallback) {
                // The reset request is only a marker, with nothing to call here; other callbacks
                // run in place.
                if (command.UserCallback != ImDrawCallback_ResetRenderState) command.UserCallback(list, &command);
                continue;
            }
            // Clip rectangles are in display coordinates: with DisplayPos 0 and scale 2, (10, 20,
            // 110, 70) becomes the scissor at (20, 40) sized 200 x 100, clamped to the
            // framebuffer.
            const float minX = std::max(0.0f, (command.ClipRect.x - origin.x) * scale.x);
            const float minY = std::max(0.0f, (command.ClipRect.y - origin.y) * scale.y);
            const float maxX = std::min(fbW, (command.ClipRect.z - origin.x) * scale.x);
            const float maxY = std::min(fbH, (command.ClipRect.w - origin.y) * scale.y);
            // Skips empty or off-screen rectangles, which would otherwise give a negative size
            // cast to unsigned.
            if (maxX <= minX || maxY <= minY) continue;
            cmd.setScissor(rhi::ScissorRect{int32_t(minX), int32_t(minY), uint32_t(maxX - minX), uint32_t(maxY - minY)});

            push.textureSlot = uint32_t(command.GetTexID());
            cmd.pushConstants(rhi::bytesOf(push));
            // Offsets within the list plus the list's start in the shared buffers, in indices and
            // vertices.
            cmd.drawIndexed(command.ElemCount, 1, command.IdxOffset + baseIndex,
                            int32_t(command.VtxOffset + baseVertex), 0);
        }
        baseIndex += uint32_t(list->IdxBuffer.Size);
        baseVertex += uint32_t(list->VtxBuffer.Size);
    }

    // Restores a full-framebuffer scissor so later work in the same pass is not clipped to the
    // last UI rectangle.
    cmd.setScissor(rhi::ScissorRect{0, 0, uint32_t(fbW), uint32_t(fbH)});
    cmd.endDebugLabel();
}

// [SECTION] Texture requests

void ImGuiLayer::updateTexture(ImTextureData& texture) {
    // Create and update share one path: the device texture is made on the first request, and every
    // request uploads the whole image.
    if (texture.Status == ImTextureStatus_WantCreate || texture.Status == ImTextureStatus_WantUpdates) {
        auto* holder = static_cast<TextureHolder*>(texture.BackendUserData);
        if (!holder) {
            rhi::TextureDesc desc;
            desc.width = uint32_t(texture.Width);
            desc.height = uint32_t(texture.Height);
            desc.mipLevels = 1;
            desc.format = rhi::Format::RGBA8Unorm;
            desc.usage = rhi::TextureUsage::Sampled;
            desc.name = "ImGui";
            holder = new TextureHolder{device.createTexture(desc)};
            texture.BackendUserData = holder;
        }

        // Updates re-send the whole image: the atlas is small and it keeps the
        // upload path to one call.
        const size_t pixelCount = size_t(texture.Width) * size_t(texture.Height);
        // Alpha-only textures become white with their alpha, matching the RGBA8 device format
        // chosen above.
        std::vector<uint8_t> rgba(pixelCount * 4);
        if (texture.Format == ImTextureFormat_Alpha8) {
            const unsigned char* alpha = texture.Pixels;
            for (size_t i = 0; i < pixelCount; ++i) {
                rgba[i * 4 + 0] = 255;
                rgba[i * 4 + 1] = 255;
                rgba[i * 4 + 2] = 255;
                rgba[i * 4 + 3] = alpha[i];
            }
        } else {
            // The library's other format is RGBA32, four bytes a pixel, so the image copies
            // straight in.
            std::memcpy(rgba.data(), texture.Pixels, rgba.size());
        }
        device.uploadTexture(holder->texture, rgba);

        // This ID is what render puts in push.textureSlot for draws using the texture.
        texture.SetTexID(ImTextureID(device.textureBindlessIndex(holder->texture)));
        texture.SetStatus(ImTextureStatus_OK);
    } else if (texture.Status == ImTextureStatus_WantDestroy && texture.UnusedFrames > 0) {
        releaseTexture(texture);
    }
}

void ImGuiLayer::releaseTexture(ImTextureData& texture) {
    // A texture never created has no holder; it is still marked destroyed.
    if (auto* holder = static_cast<TextureHolder*>(texture.BackendUserData)) {
        device.destroyTexture(holder->texture);
        delete holder;
    }
    texture.BackendUserData = nullptr;
    texture.SetTexID(ImTextureID_Invalid);
    // The library asks for it again on its next frame when it still holds
    // pixels and was not meant to go away.
    texture.SetStatus(ImTextureStatus_Destroyed);
}

} // namespace zlvr
