#pragma once
// Colours and small drawing helpers shared by the front end's screens.
// Everything here draws with the UI library's current frame, main thread only.

#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace zlvr::ui {

inline constexpr ImVec4 kAccent{0.42f, 0.66f, 0.92f, 1.0f};
inline constexpr ImVec4 kDarkText{0.06f, 0.07f, 0.09f, 1.0f};
inline constexpr ImVec4 kChip{0.15f, 0.17f, 0.21f, 1.0f};
inline constexpr ImVec4 kSoftText{0.85f, 0.85f, 0.85f, 1.0f};
inline constexpr ImVec4 kStatusWarning{1.0f, 0.45f, 0.4f, 1.0f};
inline constexpr ImVec4 kStatusGood{0.55f, 1.0f, 0.7f, 1.0f};

// The tool panel at the screen's right: its width before the UI scale and
// its gap to the screen's edge in pixels.
inline constexpr float kToolPanelWidth = 460.0f;
inline constexpr float kToolPanelMargin = 16.0f;

// The UI scale: the font's DPI scale, never below 1.
inline float scale() { return std::max(ImGui::GetStyle().FontScaleDpi, 1.0f); }

// Button, hovered and pressed colours all set to one colour, plus a text
// colour; pops with ImGui::PopStyleColor(4).
inline void pushButtonColours(const ImVec4& button, const ImVec4& text) {
    ImGui::PushStyleColor(ImGuiCol_Button, button);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, button);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, button);
    ImGui::PushStyleColor(ImGuiCol_Text, text);
}

// A button in the accent colour with dark text.
inline bool accentButton(const char* label, const ImVec2& size = ImVec2(0, 0)) {
    ImGui::PushStyleColor(ImGuiCol_Button, kAccent);
    ImGui::PushStyleColor(ImGuiCol_Text, kDarkText);
    const bool pressed = ImGui::Button(label, size);
    ImGui::PopStyleColor(2);
    return pressed;
}

// A chip: a button-shaped label on the chip background with coloured text;
// clicking it does nothing.
inline void chip(const char* text, const ImVec4& colour) {
    pushButtonColours(kChip, colour);
    ImGui::Button(text);
    ImGui::PopStyleColor(4);
}

// A check box bound to a 0/1 byte.
inline bool checkbox(const char* label, uint8_t& value) {
    bool on = value != 0;
    const bool changed = ImGui::Checkbox(label, &on);
    if (changed) value = on ? 1 : 0;
    return changed;
}

// Room to keep right of the widgets for the widest of these labels; pass it
// negated to PushItemWidth so that no label runs past the window's edge.
inline float labelRoom(std::initializer_list<const char*> labels) {
    float widest = 0.0f;
    for (const char* label : labels) widest = std::max(widest, ImGui::CalcTextSize(label, nullptr, true).x);
    return widest + ImGui::GetStyle().ItemInnerSpacing.x;
}

// One line of text cut to the room left on the line, "..." where it was cut
// (never inside a UTF-8 character); hovering shows the whole text.
inline void elidedText(const std::string& text, const ImVec4* colour = nullptr) {
    const float room = ImGui::GetContentRegionAvail().x;
    std::string shown = text;
    if (ImGui::CalcTextSize(text.c_str()).x > room) {
        const float dots = ImGui::CalcTextSize("...").x;
        size_t end = text.size();
        while (end > 0) {
            do --end;
            while (end > 0 && (uint8_t(text[end]) & 0xC0) == 0x80);
            if (ImGui::CalcTextSize(text.data(), text.data() + end).x + dots <= room) break;
        }
        shown = text.substr(0, end) + "...";
    }
    if (colour) ImGui::PushStyleColor(ImGuiCol_Text, *colour);
    ImGui::TextUnformatted(shown.c_str());
    if (colour) ImGui::PopStyleColor();
    if (shown.size() != text.size() && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text.c_str());
}

// Fixed, untitled windows that keep nothing in the UI library's settings file.
inline constexpr ImGuiWindowFlags kOverlayFlags =
    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
    ImGuiWindowFlags_NoSavedSettings;

} // namespace zlvr::ui
