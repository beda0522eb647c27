// The main menu's update notice: a newer version to download, the download's
// progress, and the hand-over to the updater.

#include "app/App.h"

#include "engine/platform/Window.h"
#include "update/UpdateClient.h"

#include <imgui.h>

#include <algorithm>

namespace zlvr {

// Without an update client nothing is drawn. Otherwise one status snapshot picks the block to
// show, with gaps and button heights multiplied by the UI scale (the font's DPI scale, at least
// 1); any state other than the three handled draws nothing.
void App::drawUpdateNotice() {
    if (!updateClient) return;
    const update::UpdateStatus st = updateClient->status();
    const float s = std::max(ImGui::GetStyle().FontScaleDpi, 1.0f);
    const float width = ImGui::GetContentRegionAvail().x;
    const ImVec4 green(0.55f, 0.85f, 0.58f, 1.0f);
    const ImVec4 dim = ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled);
    switch (st.state) {
    case update::Available:
        ImGui::Separator();
        ImGui::Dummy(ImVec2(0, 6 * s));
        ImGui::TextColored(green, "Hay una versión nueva: %s", st.newVersion.c_str());
        ImGui::TextColored(dim, "Tienes la %s", update::kProgramVersion);
        if (!st.notes.empty()) ImGui::TextWrapped("%s", st.notes.c_str());
        ImGui::Dummy(ImVec2(0, 6 * s));
        if (ImGui::Button("Descargar la actualización", ImVec2(width, 30 * s))) updateClient->download();
        break;
    case update::Downloading: {
        ImGui::Separator();
        ImGui::Dummy(ImVec2(0, 6 * s));
        ImGui::TextUnformatted("Descargando la actualización...");
        // The bar's fraction and overlay text come from downloadProgressView, which is given the
        // UI library's clock in seconds.
        const update::DownloadProgressView view = update::downloadProgressView(st, ImGui::GetTime());
        ImGui::ProgressBar(view.fraction, ImVec2(width, 0), view.overlay.c_str());
        break;
    }
    case update::ReadyToInstall:
        ImGui::Separator();
        ImGui::Dummy(ImVec2(0, 6 * s));
        ImGui::TextColored(green, "Versión %s lista para instalar", st.newVersion.c_str());
        ImGui::TextColored(dim, "Se cerrará el juego y se volverá a abrir solo");
        ImGui::Dummy(ImVec2(0, 6 * s));
        // Both colours are pushed before the button and popped after it whether or not it was
        // clicked, so the style stack stays balanced.
        ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.36f, 0.72f, 0.45f, 1.0f));
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.06f, 0.07f, 0.09f, 1.0f));
        if (ImGui::Button("Instalar y reiniciar", ImVec2(width, 30 * s))) {
            std::string error;
            // A successful install sets the window's quit request. A failed one shows its error
            // text as the menu's message, flagged as an error, and the game keeps running.
            if (updateClient->install(error)) {
                window->quitRequested = true;
            } else {
                menuMessage = error;
                menuMessageError = 1;
            }
        }
        ImGui::PopStyleColor(2);
        break;
    default: break;
    }
}

} // namespace zlvr
