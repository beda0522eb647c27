#pragma once
// A UI context without a window or renderer, for tests that fill panels:
// each frame() call runs one whole UI frame with the given body inside a
// window. Textures the UI asks for are never made, which is fine for code
// that only lays out widgets.

#include <imgui.h>

#include <functional>

namespace zlvr::test {

class ImGuiFrame {
public:
    ImGuiFrame() {
        context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1280.0f, 720.0f);
        io.DeltaTime = 1.0f / 60.0f;
        io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    }
    ~ImGuiFrame() { ImGui::DestroyContext(context); }
    ImGuiFrame(const ImGuiFrame&) = delete;
    ImGuiFrame& operator=(const ImGuiFrame&) = delete;

    // Runs one frame with `body` inside a panel window. The style and ID
    // stacks must be balanced again when the body returns.
    void frame(const std::function<void()>& body) {
        ImGui::NewFrame();
        ImGui::Begin("Panel", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
        body();
        ImGui::End();
        ImGui::EndFrame();
    }

private:
    ImGuiContext* context = nullptr;
};

} // namespace zlvr::test
