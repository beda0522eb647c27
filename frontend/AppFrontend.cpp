// The front end's screens and unattended modes.
//
// Stand-in until the front end lands: a main menu to start or quit, a top bar
// with the park speed and the status line, the tool bar, and the way back to
// the menu. The demo park, the self-test and the inspection report do nothing
// yet beyond ending their run.

#include "app/App.h"

#include "coasters/RideCamera.h"
#include "engine/platform/Window.h"
#include "game/ParkTool.h"
#include "game/Tool.h"

#include <fmt/format.h>
#include <imgui.h>
#include <spdlog/spdlog.h>

namespace zlvr {

void App::drawMainMenu() {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::Begin("Zelvora", nullptr,
                 ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove);
    ImGui::TextUnformatted(parkName.c_str());
    if (ImGui::Button("Jugar", ImVec2(220, 0))) inMenu = 0;
    if (ImGui::Button("Salir", ImVec2(220, 0))) window->quitRequested = true;
    drawUpdateNotice();
    if (!menuMessage.empty()) {
        const ImVec4 colour = menuMessageError ? ImVec4(1.0f, 0.5f, 0.45f, 1.0f) : ImVec4(0.55f, 0.95f, 0.65f, 1.0f);
        ImGui::PushStyleColor(ImGuiCol_Text, colour);
        ImGui::TextWrapped("%s", menuMessage.c_str());
        ImGui::PopStyleColor();
    }
    ImGui::End();
}

void App::drawUi() {
    ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(ImGui::GetIO().DisplaySize.x, 0), ImGuiCond_Always);
    ImGui::Begin("##barra", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings);
    ImGui::TextUnformatted(parkName.c_str());
    ImGui::SameLine();
    for (int speed : {1, 2, 4}) {
        ImGui::SameLine();
        const std::string label = fmt::format("x{}", speed);
        if (ImGui::RadioButton(label.c_str(), parkTool->parkSpeed == speed)) parkTool->parkSpeed = speed;
    }
    if (!statusText.empty() && clock - statusTime < 8.0) {
        ImGui::SameLine();
        const ImVec4 colour = statusWarning ? ImVec4(1.0f, 0.7f, 0.3f, 1.0f) : ImVec4(0.85f, 0.95f, 0.85f, 1.0f);
        ImGui::TextColored(colour, "%s", statusText.c_str());
    }
    ImGui::End();

    ImGui::Begin("Herramientas", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
    for (game::Tool* tool : tools) {
        const std::string label = fmt::format("{}  ({})", tool->name(), tool->hotkeyLabel());
        const bool active = tool == activeTool;
        if (active) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
        if (ImGui::Button(label.c_str(), ImVec2(200, 0))) setActiveTool(active ? nullptr : tool);
        if (active) ImGui::PopStyleColor();
    }
    ImGui::End();

    if (activeTool) {
        bool open = true;
        const std::string title = fmt::format("{}###ToolPanel", activeTool->name());
        ImGui::Begin(title.c_str(), &open, ImGuiWindowFlags_AlwaysAutoResize);
        activeTool->drawUi();
        ImGui::End();
        if (!open) setActiveTool(nullptr);
    }

    if (walker.active && !onBike && !rideCamera->active) drawWalkHud();

    if (backToMenuDialogOpen) {
        ImGui::Begin("¿Volver al menú?", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
        if (ImGui::Button("Volver al menú")) returnToMenu();
        ImGui::SameLine();
        if (ImGui::Button("Seguir jugando")) backToMenuDialogOpen = 0;
        ImGui::End();
    }
}

std::string App::buildDemoPark() { return "parque sin contenido"; }

bool App::autotestCheck(bool ok, const std::string& what) {
    if (ok) {
        spdlog::info("[autotest] OK: {}", what);
    } else {
        ++autotestFailures;
        spdlog::error("[autotest] FALLO: {}", what);
    }
    return ok;
}

void App::runAutotestStep() {
    if (tickCount == 60) window->quitRequested = true;
}

void App::runInspection() {
    if (tickCount == 1) spdlog::info("[inspect] {}: nada que inspeccionar todavía", options.inspect);
    window->quitRequested = true;
}

} // namespace zlvr
