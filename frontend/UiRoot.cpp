// The root of the in-game screens, the main menu and the way back to it.
//
// [SECTION] Plan
// [SECTION] In-game root
// [SECTION] Main menu
// [SECTION] Back to the menu

#include "frontend/UiRoot.h"

#include "app/App.h"
#include "buildings/BuildingRenderer.h"
#include "coasters/RideCamera.h"
#include "engine/platform/Window.h"
#include "frontend/UiStyle.h"
#include "game/Tool.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>

namespace zlvr {

// [SECTION] Plan

UiPlan planUi(const UiModes& m) {
    UiPlan plan;
    // The back-to-menu dialog is planned in every mode, including while riding or walking.
    plan.backToMenuDialog = m.backToMenu;
    // The modes take priority in order: bike, then ride, then walk. Each returns early, so with
    // onBike and riding both set only the motorbike HUD is drawn, and there is no top bar, tooltip
    // or tool panel.
    if (m.onBike) {
        plan.motorbikeHud = true;
        return plan;
    }
    if (m.riding) {
        plan.ridePov = true;
        return plan;
    }
    if (m.walking) {
        plan.walkHud = true;
        return plan;
    }
    // Only the editing view reaches here; it draws the top bar, the world tooltip and whichever
    // windows are open.
    plan.followWindow = m.following;
    plan.topBar = true;
    plan.worldTooltip = true;
    plan.toolPanel = m.toolActive;
    plan.settingsWindow = m.settingsOpen;
    // The parks window needs a known folder path; the open flag alone is not enough.
    plan.parksWindow = m.parksOpen && m.parksFolderKnown;
    return plan;
}

std::string rideHoverText(const std::string& rideName, bool toolActive) {
    // A ride named "Loop" with a tool active gives "Loop\nClic: seleccionar  |  F: montarse".
    return fmt::format("{}\n{}  |  F: montarse", rideName, toolActive ? "Clic: seleccionar" : "Clic: ver y editar");
}

// [SECTION] In-game root

void App::drawUi() {
    // The App state is copied into UiModes once per frame, so planUi decides from plain flags
    // alone.
    UiModes modes;
    modes.onBike = onBike;
    modes.riding = rideCamera->riding();
    modes.walking = walker.active;
    modes.following = following;
    modes.toolActive = activeTool != nullptr;
    modes.settingsOpen = settingsOpen;
    modes.parksOpen = parksWindowOpen;
    modes.parksFolderKnown = !parksFolderPath.empty();
    modes.backToMenu = backToMenuDialogOpen;
    const UiPlan plan = planUi(modes);

    // drawBackToMenuDialog also checks its own flag and returns if it is clear.
    if (plan.backToMenuDialog) drawBackToMenuDialog();
    if (plan.motorbikeHud) drawMotorbikeHud();
    if (plan.ridePov) drawRidePovOverlay();
    if (plan.walkHud) drawWalkHud();

    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const float s = ui::scale();
    if (plan.followWindow) {
        // The pivot (0.5, 1) anchors the window's bottom centre 16 units above the screen's bottom
        // edge.
        ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y - 16.0f), ImGuiCond_Always, ImVec2(0.5f, 1.0f));
        ImGui::SetNextWindowBgAlpha(0.72f);
        if (ImGui::Begin("Seguir", nullptr,
                         ui::kOverlayFlags | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoFocusOnAppearing)) {
            ImGui::Text("Siguiendo a un visitante  |  %s", followLabel.c_str());
            const auto& records = park.guests.guests;
            // An index outside the guest list shows 0 for happiness and money instead of reading
            // past the end.
            const float happiness = followedGuest < records.size() ? records[followedGuest].happiness : 0.0f;
            const float money = followedGuest < records.size() ? records[followedGuest].money : 0.0f;
            ImGui::TextColored(ui::kSoftText,
                               "Felicidad %.0f %%  |  Dinero %.0f $  |  K: otro visitante  |  Esc: salir", happiness,
                               money);
        }
        ImGui::End();
    }

    // The top bar is drawn before the tool panel, so a tool chosen in its column is the one the
    // panel shows this frame.
    if (plan.topBar) drawTopBar();

    if (plan.worldTooltip) {
        const auto& rides = park.coasters.coasters;
        // A hovered ride takes priority over a hovered object. The ride must lie inside the list
        // and still exist.
        if (hoveredRide.present && hoveredRide.ride < rides.size() && rides[hoveredRide.ride].exists) {
            const std::string text = rideHoverText(rides[hoveredRide.ride].name, activeTool != nullptr);
            ImGui::SetTooltip("%s", text.c_str());
        } else if (hoveredObject >= 0 && size_t(hoveredObject) < park.objects.objects.size() &&
                   park.objects.objects[size_t(hoveredObject)].alive) {
            const auto& pieces = buildingRenderer->catalog.pieces;
            const size_t piece = park.objects.objects[size_t(hoveredObject)].piece;
            // A piece index outside the catalog shows no tooltip.
            if (piece < pieces.size()) ImGui::SetTooltip("%s", pieces[piece].name.c_str());
        }
    }

    // Buttons drawn above may have changed the tool this frame.
    if (plan.toolPanel && activeTool) {
        game::Tool* tool = activeTool;
        // Text after "###" sets the window ID, so every tool shares one panel window while its
        // visible title changes.
        const std::string title = fmt::format("{}###ToolPanel", tool->name());
        const float width = ui::kToolPanelWidth * s;
        // The pivot (1, 0) pins the panel's top-right corner kToolPanelMargin from the right edge.
        // drawTopBar relies on the same values to keep the notice clear of the panel.
        ImGui::SetNextWindowPos(ImVec2(display.x - ui::kToolPanelMargin, 58.0f * s), ImGuiCond_Always,
                                ImVec2(1.0f, 0.0f));
        // The width is fixed. The height may grow to the display height minus 74 units, but that
        // cap never falls below 200.
        ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0.0f),
                                            ImVec2(width, std::max(200.0f, display.y - 74.0f * s)));
        bool open = true;
        const ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                       ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                       ImGuiWindowFlags_AlwaysAutoResize;
        // Begin clears open when the panel's close button is pressed.
        if (ImGui::Begin(title.c_str(), &open, flags)) {
            // Hints and readouts wrap at the panel's edge instead of running past it.
            ImGui::PushTextWrapPos(0.0f);
            tool->drawUi();
            ImGui::PopTextWrapPos();
        }
        ImGui::End();
        // The tool's own panel may have switched tools already.
        if (!open && activeTool == tool) setActiveTool(nullptr);
    }

    if (plan.settingsWindow) drawSettingsWindow();
    if (plan.parksWindow) drawParksWindow();
}

// [SECTION] Main menu

void App::drawMainMenu() {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const float s = ui::scale();

    // A full-screen, translucent backdrop is drawn first and is never brought to the front, so the
    // menu window stays above it.
    ImGui::SetNextWindowPos(viewport->Pos, ImGuiCond_Always);
    ImGui::SetNextWindowSize(viewport->Size, ImGuiCond_Always);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.03f, 0.04f, 0.06f, 0.72f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    // The backdrop has no content, so Begin's result is ignored and End follows at once.
    ImGui::Begin("Fondo del menú", nullptr,
                 ui::kOverlayFlags | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBringToFrontOnFocus |
                     ImGuiWindowFlags_NoNav);
    ImGui::End();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();

    const float width = 440.0f * s;
    // The pivot (0.5, 0.5) centres the menu in the viewport whatever height it grows to.
    ImGui::SetNextWindowPos(ImVec2(viewport->Pos.x + viewport->Size.x * 0.5f, viewport->Pos.y + viewport->Size.y * 0.5f),
                            ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0.0f), ImVec2(width, FLT_MAX));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(28.0f * s, 26.0f * s));
    const bool shown = ImGui::Begin("Menú", nullptr,
                                    ui::kOverlayFlags | ImGuiWindowFlags_AlwaysAutoResize |
                                        ImGuiWindowFlags_NoScrollbar);
    ImGui::PopStyleVar();
    if (shown) {
        ImGui::TextColored(ui::kAccent, "ZELVORA");
        ImGui::TextDisabled("Construye el parque de atracciones de tus sueños");
        ImGui::Dummy(ImVec2(0, 10.0f * s));
        ImGui::Separator();
        ImGui::Dummy(ImVec2(0, 10.0f * s));

        ImGui::Dummy(ImVec2(0, 12.0f * s));
        const float full = ImGui::GetContentRegionAvail().x;
        if (ui::accentButton("Jugar", ImVec2(full, 34.0f * s))) {
            // The startup load error is handed to the status notice once as a warning and then
            // cleared, so a later visit to the menu does not show it again.
            inMenu = 0;
            if (!startupLoadError.empty()) setStatus(startupLoadError, true);
            startupLoadError.clear();
        }

        drawUpdateNotice();

        ImGui::Dummy(ImVec2(0, 6.0f * s));
        // Quitting only sets the window's flag; nothing is torn down here.
        if (ImGui::Button("Salir del juego", ImVec2(full, 34.0f * s))) window->quitRequested = true;

        if (!menuMessage.empty()) {
            ImGui::Dummy(ImVec2(0, 8.0f * s));
            // The message colour is red-orange for errors and green otherwise.
            const ImVec4 colour =
                menuMessageError ? ImVec4(1.0f, 0.5f, 0.45f, 1.0f) : ImVec4(0.55f, 0.95f, 0.65f, 1.0f);
            ImGui::PushStyleColor(ImGuiCol_Text, colour);
            ImGui::TextWrapped("%s", menuMessage.c_str());
            ImGui::PopStyleColor();
        }
    }
    ImGui::End();
}

// [SECTION] Back to the menu

void App::drawBackToMenuDialog() {
    // With the flag clear no window is begun, so there is no End to balance.
    if (!backToMenuDialogOpen) return;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const float s = ui::scale();
    const float width = 360.0f * s;
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0.0f), ImVec2(width, FLT_MAX));
    // The choice is only recorded inside the window and acted on after End, so saving and leaving
    // happen outside the ImGui window.
    enum class Choice { None, SaveAndLeave, Leave, Stay } choice = Choice::None;
    if (ImGui::Begin("Volver al menú", nullptr,
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                         ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
        ImGui::TextWrapped("¿Quieres volver al menú principal?");
        ImGui::Dummy(ImVec2(0, 4.0f * s));
        ImGui::TextDisabled("Parque abierto: %s", parkName.c_str());
        ImGui::Dummy(ImVec2(0, 10.0f * s));
        const ImVec2 size(ImGui::GetContentRegionAvail().x, 32.0f * s);
        ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.36f, 0.72f, 0.45f, 1.0f));
        ImGui::PushStyleColor(ImGuiCol_Text, ui::kDarkText);
        if (ImGui::Button("Guardar y salir al menú", size)) choice = Choice::SaveAndLeave;
        ImGui::PopStyleColor(2);
        if (ImGui::Button("Salir sin guardar", size)) choice = Choice::Leave;
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("Se pierde lo que hayas hecho desde la última vez que guardaste");
        if (ImGui::Button("Seguir jugando", size)) choice = Choice::Stay;
        // Escape counts as "Seguir jugando". With repeat enabled, a held key triggers it as well.
        if (ImGui::IsKeyPressed(ImGuiKey_Escape, true)) choice = Choice::Stay;
    }
    ImGui::End();
    switch (choice) {
    case Choice::SaveAndLeave:
        // A failed save keeps the player in the park, with the error on the
        // status line: leaving would lose the work.
        if (savePark()) returnToMenu();
        else backToMenuDialogOpen = 0;
        break;
    // Leaving without saving discards the changes made since the last save.
    case Choice::Leave: returnToMenu(); break;
    // Clearing the flag closes the dialog, since planUi only plans it while the flag is set.
    case Choice::Stay: backToMenuDialogOpen = 0; break;
    case Choice::None: break;
    }
}

} // namespace zlvr
