// The top bar, the tool column and the status notice.

#include "frontend/TopBar.h"

#include "app/App.h"
#include "environment/TimeOfDay.h"
#include "frontend/UiStyle.h"
#include "game/ParkTool.h"
#include "game/Tool.h"
#include "guests/GuestPopulation.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>

namespace zlvr {

double statusNoticeSeconds(const std::string& text) {
    // Letters are counted as UTF-8 code points, not bytes.
    size_t letters = 0;
    for (const char c : text)
        if ((uint8_t(c) & 0xC0) != 0x80) ++letters; // UTF-8: continuation bytes are no letters
    // The subtraction is guarded so that the size_t count never wraps. A 40-letter text stays 4.0
    // s, and a 70-letter text stays 4.0 + 3.0 = 7.0 s.
    return kStatusShowSeconds + 0.1 * double(letters > 40 ? letters - 40 : 0);
}

bool statusNoticeVisible(const std::string& text, double setAt, double now) {
    // An empty text is never visible. The comparison is strict, so at exactly the duration the
    // notice is already gone.
    return !text.empty() && now - setAt < statusNoticeSeconds(text);
}

NoticeBox statusNoticeBox(float screenWidth, float roomLeft, float roomRight, float textWidth, float paddingX) {
    // The room is kept at least 2·paddingX + 1 wide and width never exceeds room. That keeps the
    // clamp's upper bound at or above roomLeft, which std::clamp needs.
    const float room = std::max(roomRight - roomLeft, 2.0f * paddingX + 1.0f);
    const float width = std::min(textWidth + 2.0f * paddingX, room);
    NoticeBox box;
    // Example with screen 1920, room 172..1500, text 400 and padding 8: width is 416 and x is 752,
    // the centred spot. With a text of 2000, width becomes 1328, x is clamped to 172, and
    // wrapWidth is 1312.
    box.x = std::clamp(0.5f * (screenWidth - width), roomLeft, roomLeft + room - width);
    box.wrapWidth = width - 2.0f * paddingX;
    return box;
}

// Guests that are not alive are skipped. Happiness is summed in double before the mean is taken.
Headcount countGuests(const guests::GuestPopulation& population) {
    Headcount count;
    double sum = 0.0;
    for (const guests::Guest& g : population.guests) {
        if (!g.alive) continue;
        ++count.guests;
        sum += g.happiness;
    }
    // With no live guests the mean stays 0 instead of dividing by zero.
    if (count.guests > 0) count.averageHappiness = float(sum / double(count.guests));
    return count;
}

// The money and the happiness are rounded to whole numbers. The clock comes from
// environment::formatClock.
TopBarChips topBarChips(float money, const Headcount& headcount, float hour) {
    TopBarChips chips;
    chips.money = fmt::format("{:.0f} $", money);
    chips.visitors = fmt::format("{} visitantes", headcount.guests);
    chips.happiness = fmt::format("{:.0f} % contentos", headcount.averageHappiness);
    chips.clock = environment::formatClock(hour);
    return chips;
}

float commandGroupStart(float cursorX, float screenWidth, std::span<const float> buttonWidths, float fpsWidth,
                        float framePaddingX, float itemSpacingX, float margin) {
    float width = 0.0f;
    // Each button takes its text width plus both frame paddings plus the spacing that follows it,
    // and the FPS text is counted the same way.
    for (float w : buttonWidths) width += w + 2.0f * framePaddingX + itemSpacingX;
    width += fpsWidth + 2.0f * framePaddingX + itemSpacingX;
    // std::max keeps the group from starting left of the cursor, so it never overlaps the chips.
    // Example: nine buttons of 40 text, padding 4 and spacing 8 take 9 × 56 = 504; an FPS text of
    // 50 adds 66, giving 570; on a 1920 screen with a 14 margin the group starts at 1336.
    return std::max(cursorX, screenWidth - (width + margin));
}

// Pressing the active tool's button again turns it off; any other button selects its tool.
game::Tool* toolAfterPress(game::Tool* active, game::Tool* pressed) { return pressed == active ? nullptr : pressed; }

void App::drawTopBar() {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const float s = ui::scale();
    // These flags are shared by the bar, the tool column and the notice. They keep those windows
    // behind others and out of keyboard navigation.
    const ImGuiWindowFlags fixed = ui::kOverlayFlags | ImGuiWindowFlags_NoScrollbar |
                                   ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav;

    // "BarraSuperior"
    ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Always);
    // The bar spans the full display width and is 46 units tall, scaled by the UI scale.
    ImGui::SetNextWindowSize(ImVec2(display.x, 46.0f * s), ImGuiCond_Always);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(14.0f * s, 7.0f * s));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.07f, 0.08f, 0.11f, 0.97f));
    const bool barShown = ImGui::Begin("BarraSuperior", nullptr, fixed);
    // The style pushes only need to be active at Begin to shape this window, so they are popped
    // right after it. The 3 matches the three PushStyleVar calls.
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
    if (barShown) {
        const TopBarChips chips = topBarChips(park.guests.money, countGuests(park.guests), park.time.hour);
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(parkName.c_str());
        ImGui::SameLine();
        ui::chip(chips.money.c_str(), ImVec4(0.95f, 0.82f, 0.45f, 1.0f));
        ImGui::SameLine();
        ui::chip(chips.visitors.c_str(), ImVec4(0.55f, 0.75f, 0.98f, 1.0f));
        ImGui::SameLine();
        ui::chip(chips.happiness.c_str(), ImVec4(0.55f, 0.85f, 0.58f, 1.0f));
        ImGui::SameLine();
        ui::chip(chips.clock.c_str(), ImVec4(0.72f, 0.76f, 0.84f, 1.0f));
        ImGui::SameLine();

        const ImGuiStyle& style = ImGui::GetStyle();
        const char* labels[] = {"x1", "x2", "x4", "Deshacer", "Rehacer", "Guardar", "Parques", "Ajustes", "Menú"};
        // The nine measured labels must stay in step with the nine buttons drawn below, or the
        // right alignment will be off.
        float widths[std::size(labels)];
        for (size_t i = 0; i < std::size(labels); ++i) widths[i] = ImGui::CalcTextSize(labels[i]).x;
        // The FPS text is formatted once, so the width that is measured matches the text that is
        // drawn at the end.
        const std::string fps = fmt::format("{} FPS", lastFps);
        const float start = commandGroupStart(ImGui::GetCursorPosX(), display.x, widths, ImGui::CalcTextSize(fps.c_str()).x,
                                              style.FramePadding.x, style.ItemSpacing.x, 14.0f * s);
        ImGui::SetCursorPosX(start);

        // The first three labels are the speed buttons, and speeds[i] matches labels[i].
        const int32_t speeds[] = {1, 2, 4};
        for (size_t i = 0; i < 3; ++i) {
            const bool current = parkTool->speed == speeds[i];
            // PopStyleColor(4) below matches the colours pushed by pushButtonColours on either
            // branch.
            if (current) ui::pushButtonColours(ui::kAccent, ui::kDarkText);
            else ui::pushButtonColours(ui::kChip, style.Colors[ImGuiCol_Text]);
            if (ImGui::Button(labels[i])) parkTool->speed = speeds[i];
            ImGui::PopStyleColor(4);
            if (ImGui::IsItemHovered()) ImGui::SetTooltip("Velocidad del parque");
            ImGui::SameLine();
        }

        // Undo and Redo are greyed out when the history has nothing to undo or redo.
        ImGui::BeginDisabled(!undoHistory.canUndo());
        if (ImGui::Button("Deshacer")) undo();
        ImGui::EndDisabled();
        ImGui::SameLine();
        ImGui::BeginDisabled(!undoHistory.canRedo());
        if (ImGui::Button("Rehacer")) redo();
        ImGui::EndDisabled();
        ImGui::SameLine();
        if (ImGui::Button("Guardar")) savePark();
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("Guardar \"%s\" (Ctrl+S)", parkName.c_str());
        ImGui::SameLine();
        // This button toggles the parks window; planUi still hides that window while no parks
        // folder is known.
        if (ImGui::Button("Parques")) parksWindowOpen = !parksWindowOpen;
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("Tus parques: abrir, guardar con otro nombre, crear uno nuevo (Ctrl+O)");
        ImGui::SameLine();
        if (ImGui::Button("Ajustes")) settingsOpen = !settingsOpen;
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("Consejo: pon el ratón sobre una atracción y pulsa F para montarte");
        ImGui::SameLine();
        // The flag is set here, but drawUi draws the dialog before the top bar, so the dialog
        // appears on the next frame.
        if (ImGui::Button("Menú")) backToMenuDialogOpen = 1;
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("Volver al menú principal (Escape)");
        ImGui::SameLine();
        ImGui::TextDisabled("%s", fps.c_str());
    }
    ImGui::End();

    // "Herramientas"
    const float columnWidth = 152.0f * s;
    ImGui::SetNextWindowPos(ImVec2(12.0f * s, 58.0f * s), ImGuiCond_Always);
    // Equal minimum and maximum widths fix the column's width; its height follows the buttons.
    ImGui::SetNextWindowSizeConstraints(ImVec2(columnWidth, 0.0f), ImVec2(columnWidth, FLT_MAX));
    if (ImGui::Begin("Herramientas", nullptr, fixed | ImGuiWindowFlags_AlwaysAutoResize)) {
        const ImVec2 size(ImGui::GetContentRegionAvail().x, 30.0f * s);
        // The pressed tool is only recorded while buttons are drawn and is applied after End, so
        // the list is not changed while it is being walked.
        game::Tool* pressed = nullptr;
        for (game::Tool* tool : tools) {
            const std::string label = fmt::format("{}  ({})", tool->name(), tool->hotkeyLabel());
            const bool pressedNow = tool == activeTool ? ui::accentButton(label.c_str(), size)
                                                       : ImGui::Button(label.c_str(), size);
            if (pressedNow) pressed = tool;
        }
        ImGui::Separator();
        const bool walk = ImGui::Button("Pasear  (J)", size);
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("Lleva a un personaje por el parque y súbete a las atracciones que quieras");
        bool followPressed = false;
        // The follow button toggles: while following it offers to stop, otherwise it starts
        // following.
        if (following) followPressed = ui::accentButton("Dejar de seguir", size);
        else followPressed = ImGui::Button("Seguir  (K)", size);
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("La cámara sigue a un visitante al azar, también dentro de las atracciones,\n"
                              "hasta que se va del parque; entonces sigue a otro.");
        // End is called on this branch and on the else branch, so each path calls it exactly once.
        ImGui::End();
        if (pressed) setActiveTool(toolAfterPress(activeTool, pressed));
        if (walk) startWalking();
        if (followPressed) {
            // followGuest(true) starts following; pressing again while following calls
            // stopFollowing instead.
            if (following) stopFollowing();
            else followGuest(true);
        }
    } else {
        ImGui::End();
    }

    // "Aviso"
    if (statusNoticeVisible(statusText, statusTime, clock)) {
        // The room between the tool column and the tool panel (or the
        // screen's edge): the panel is drawn later and would hide the notice.
        const float gap = 8.0f * s;
        // The left edge of the room is the column's own 12-unit margin, plus its width, plus the
        // gap.
        const float roomLeft = 12.0f * s + columnWidth + gap;
        // With a tool active, the right edge is the tool panel's left edge. That panel is placed
        // in drawUi from kToolPanelMargin and kToolPanelWidth, so these must stay in step.
        const float roomRight =
            (activeTool ? display.x - ui::kToolPanelMargin - ui::kToolPanelWidth * s : display.x) - gap;
        const float padding = ImGui::GetStyle().WindowPadding.x;
        const NoticeBox box = statusNoticeBox(display.x, roomLeft, roomRight,
                                              ImGui::CalcTextSize(statusText.c_str()).x, padding);
        // The notice sits at the same height, 58 units down, as the tool column and the tool
        // panel.
        ImGui::SetNextWindowPos(ImVec2(box.x, 58.0f * s), ImGuiCond_Always);
        // Sized to this frame's text: fitting to the last frame's content
        // would cut a new, longer notice for a frame.
        ImGui::SetNextWindowContentSize(ImGui::CalcTextSize(statusText.c_str(), nullptr, false, box.wrapWidth));
        if (ImGui::Begin("Aviso", nullptr,
                         fixed | ImGuiWindowFlags_AlwaysAutoResize)) {
            // The wrap is measured from the cursor with box.wrapWidth, the same width used for the
            // content size above, so the text fills exactly the space it was given.
            ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + box.wrapWidth);
            ImGui::TextColored(statusWarning ? ui::kStatusWarning : ui::kStatusGood, "%s", statusText.c_str());
            ImGui::PopTextWrapPos();
        }
        ImGui::End();
    }
}

} // namespace zlvr
