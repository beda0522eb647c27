#pragma once
// A Dear ImGui context with one open frame and one open window, for tests
// that call a panel's drawing code without a window or a device. The
// destructor ends the frame and destroys the context.

#include <imgui.h>
#include <imgui_internal.h>

namespace zlvr::test {

struct UiFrame {
    UiFrame() : context(ImGui::CreateContext()) {
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1280.0f, 800.0f);
        io.DeltaTime = 1.0f / 60.0f;
        io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
        ImGui::NewFrame();
        ImGui::Begin("Panel");
    }
    ~UiFrame() {
        ImGui::End();
        ImGui::EndFrame();
        ImGui::DestroyContext(context);
    }
    UiFrame(const UiFrame&) = delete;
    UiFrame& operator=(const UiFrame&) = delete;

    // True when everything the panel pushed (colours, styles, ids, disabled
    // blocks) was popped again.
    static bool stacksBalanced() {
        const ImGuiContext& g = *ImGui::GetCurrentContext();
        return g.ColorStack.Size == 0 && g.StyleVarStack.Size == 0 && g.DisabledStackSize == 0 &&
               g.CurrentWindow && g.CurrentWindow->IDStack.Size == 1;
    }

    ImGuiContext* context;
};

} // namespace zlvr::test
