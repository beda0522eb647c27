// The "Parques" window and the decisions behind its buttons.

#include "frontend/ParksWindow.h"

#include "app/App.h"
#include "app/ParksFolder.h"
#include "engine/platform/Files.h"
#include "frontend/UiStyle.h"

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <limits>
#include <system_error>

namespace zlvr {

// Only the cleaned name is compared and stored, so names that clean to the same text count as the
// same name.
SaveChoice chooseSave(std::string_view typed, const std::string& currentName, const std::filesystem::path& folder) {
    SaveChoice choice;
    choice.name = sanitizeParkName(typed);
    choice.sameName = choice.name == currentName;
    // Keeping the current name never checks the folder, so saving the open park under its own name
    // is never refused here.
    if (!choice.sameName) {
        std::error_code ec;
        // Anything at that path, file or folder, belongs to someone else.
        if (std::filesystem::exists(std::filesystem::symlink_status(parkFilePath(folder, choice.name), ec))) {
            choice.refused = true;
            choice.warning = fmt::format("Ya hay un parque llamado \"{}\": elige otro nombre", choice.name);
        }
    }
    return choice;
}

const char* saveButtonLabel(const SaveChoice& choice) { return choice.sameName ? "Guardar" : "Guardar con este nombre"; }

std::string formatSavedTime(int64_t lastWrite) {
    // The int64 minimum marks an unknown write time.
    if (lastWrite == std::numeric_limits<int64_t>::min()) return "--/-- --:--";
    using std::chrono::file_clock;
    // The stored ticks are rebuilt into a file_clock time, moved to the system clock and truncated
    // to whole seconds for time_t.
    const file_clock::time_point written{file_clock::duration{lastWrite}};
    const auto sys = std::chrono::time_point_cast<std::chrono::seconds>(file_clock::to_sys(written));
    const std::time_t t = std::chrono::system_clock::to_time_t(sys);
    std::tm local{};
    // localtime_r (POSIX) converts to the local zone; if it fails, the same placeholder as an
    // unknown time is shown.
    if (!localtime_r(&t, &local)) return "--/-- --:--";
    return fmt::format("{:%d/%m %H:%M}", local);
}

DeleteOutcome deleteParkFile(const std::filesystem::path& path) {
    std::error_code ec;
    DeleteOutcome outcome;
    // remove returns false when nothing was there, so deleting a file that is already gone is
    // reported as a failure.
    outcome.removed = std::filesystem::remove(path, ec) && !ec;
    outcome.message = outcome.removed ? "Parque borrado" : "No se pudo borrar el parque";
    return outcome;
}

void App::drawParksWindow() {
    ImGui::SetNextWindowPos(ImVec2(16, 70), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(430, 420), ImGuiCond_FirstUseEver);
    bool open = true;
    // Begin returns false when the window is collapsed, but End must still be called; closing with
    // the X clears parksWindowOpen.
    if (!ImGui::Begin("Parques", &open)) {
        ImGui::End();
        if (!open) parksWindowOpen = 0;
        return;
    }
    const ImGuiStyle& style = ImGui::GetStyle();
    // Width of each of two side-by-side buttons: the free width less one item gap, halved.
    auto halfWidth = [&] { return (ImGui::GetContentRegionAvail().x - style.ItemSpacing.x) * 0.5f; };

    ImGui::PushTextWrapPos(0.0f);
    ImGui::Text("Parque actual: %s", parkName.c_str());
    ImGui::SetNextItemWidth(-FLT_MIN);
    ImGui::InputTextWithHint("##nombre", "Nombre del parque", nameEditBuffer.data(), nameEditBuffer.size());

    // Recomputed every frame from the buffer, so the button label and the refusal follow the
    // typing; this also checks the file system every frame.
    const SaveChoice save = chooseSave(nameEditBuffer.data(), parkName, parksFolderPath);
    const float half = halfWidth();
    const bool savePressed = ImGui::Button(saveButtonLabel(save), ImVec2(half, 0));
    ImGui::SameLine();
    // Starting a new park drops any pending open, so only one of the two confirmations shows.
    if (ImGui::Button("Nuevo parque", ImVec2(half, 0))) {
        confirmNewPark = 1;
        parkToOpen.clear();
    }

    // A save that would replace a park file this park did not come from
    // (Ctrl+S, the top bar or this window) waits here for the player.
    bool replaceConfirmed = false;
    // The replace confirmation only records the choice here; the save runs after End.
    if (confirmReplacePark) {
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.75f, 0.35f, 1.0f));
        ImGui::TextWrapped("¿Guardar encima de \"%s\"? Lo guardado antes en ese parque se pierde.", parkName.c_str());
        ImGui::PopStyleColor();
        const float h = halfWidth();
        if (ImGui::Button("Sí, reemplazar", ImVec2(h, 0))) replaceConfirmed = true;
        ImGui::SameLine();
        if (ImGui::Button("Cancelar##reemplazar", ImVec2(h, 0))) confirmReplacePark = 0;
    }

    bool makeNew = false;
    if (confirmNewPark) {
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.75f, 0.35f, 1.0f));
        ImGui::TextWrapped("¿Empezar uno nuevo? Lo no guardado de \"%s\" se pierde.", parkName.c_str());
        ImGui::PopStyleColor();
        const float h = halfWidth();
        if (ImGui::Button("Sí, nuevo parque", ImVec2(h, 0))) makeNew = true;
        ImGui::SameLine();
        if (ImGui::Button("Cancelar##nuevo", ImVec2(h, 0))) confirmNewPark = 0;
    }

    ImGui::SeparatorText("Mis parques");
    // The folder is listed anew each frame, so saved, deleted and outside changes show at once.
    const std::vector<ParkFileEntry> parks = listSavedParks(parksFolderPath);
    std::filesystem::path toOpen;
    if (parks.empty()) {
        ImGui::TextDisabled("Todavía no hay parques guardados.");
    } else {
        // Leaves room for three rows of frames below the table, but keeps the table at least one
        // row high.
        const float height =
            std::max(ImGui::GetContentRegionAvail().y - 3.0f * ImGui::GetFrameHeightWithSpacing(),
                     ImGui::GetFrameHeightWithSpacing());
        const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_ScrollY;
        if (ImGui::BeginTable("parques", 3, flags, ImVec2(0, height))) {
            // Keeps the header row visible while the list scrolls.
            ImGui::TableSetupScrollFreeze(0, 1);
            ImGui::TableSetupColumn("Nombre", ImGuiTableColumnFlags_WidthStretch, 2.0f);
            ImGui::TableSetupColumn("Guardado", ImGuiTableColumnFlags_WidthStretch, 1.4f);
            // 110 px, or wider when the font makes the two buttons wider.
            const float buttons = ImGui::CalcTextSize("Abrir").x + ImGui::CalcTextSize("Borrar").x +
                                  4.0f * style.FramePadding.x + style.ItemSpacing.x;
            ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed, std::max(110.0f, buttons));
            ImGui::TableHeadersRow();
            for (const ParkFileEntry& entry : parks) {
                // The name scopes the row's IDs, so each row's "Abrir" and "Borrar" buttons are
                // told apart.
                ImGui::PushID(entry.name.c_str());
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                // A long name is cut to its column; the whole name shows on hovering.
                if (entry.name == parkName) ui::elidedText(entry.name + " (abierto)", &ui::kStatusGood);
                else ui::elidedText(entry.name);
                ImGui::TableNextColumn();
                const std::string when = formatSavedTime(entry.lastWrite);
                ImGui::TextDisabled("%s", when.c_str());
                ImGui::TableNextColumn();
                // Choosing a park to open drops a pending new-park confirmation.
                if (ImGui::SmallButton("Abrir")) {
                    parkToOpen = entry.path;
                    confirmNewPark = 0;
                }
                ImGui::SameLine();
                if (ImGui::SmallButton("Borrar")) parkToDelete = entry.path;
                ImGui::PopID();
            }
            ImGui::EndTable();
        }
    }

    if (!parkToOpen.empty()) {
        const std::string stem = pathText(parkToOpen.stem());
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.75f, 0.35f, 1.0f));
        ImGui::TextWrapped("¿Abrir \"%s\"? Lo no guardado de \"%s\" se pierde.", stem.c_str(), parkName.c_str());
        ImGui::PopStyleColor();
        const float h = halfWidth();
        // The confirmed path is copied to toOpen, so the open happens after End.
        if (ImGui::Button("Sí, abrir", ImVec2(h, 0))) toOpen = parkToOpen;
        ImGui::SameLine();
        if (ImGui::Button("Cancelar##abrir", ImVec2(h, 0))) parkToOpen.clear();
    }

    bool confirmDelete = false;
    if (!parkToDelete.empty()) {
        const std::string stem = pathText(parkToDelete.stem());
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.5f, 0.4f, 1.0f));
        ImGui::TextWrapped("¿Borrar \"%s\" para siempre?", stem.c_str());
        ImGui::PopStyleColor();
        const float h = halfWidth();
        if (ImGui::Button("Sí, borrar", ImVec2(h, 0))) confirmDelete = true;
        ImGui::SameLine();
        if (ImGui::Button("Cancelar##borrar", ImVec2(h, 0))) parkToDelete.clear();
    }
    // The shown folder name is fixed text; it is not derived from parksFolderPath.
    ImGui::TextDisabled("Carpeta: Documentos/Zelvora/Parques");
    ImGui::PopTextWrapPos();
    ImGui::End();
    if (!open) parksWindowOpen = 0;

    // Acted on after the window is finished: each of these replaces or
    // rewrites what the window shows.
    if (savePressed) {
        // A refused save only shows the warning on the status line; the park keeps its name.
        if (save.refused) {
            setStatus(save.warning, true);
        } else {
            // The name is set first so savePark writes under the new name.
            setParkName(save.name);
            savePark();
        }
    }
    if (replaceConfirmed) {
        confirmReplacePark = 0;
        savePark(true);
    }
    if (makeNew) {
        newPark();
        confirmNewPark = 0;
    }
    if (!toOpen.empty()) {
        // The pending request is cleared before openPark, so the confirmation does not come back
        // for the newly opened park.
        parkToOpen.clear();
        openPark(toOpen);
        confirmNewPark = 0;
    }
    if (confirmDelete) {
        // parkToDelete is cleared afterwards whether or not the removal worked; a failure shows as
        // a warning.
        const DeleteOutcome outcome = deleteParkFile(parkToDelete);
        setStatus(outcome.message, !outcome.removed);
        parkToDelete.clear();
    }
}

} // namespace zlvr
