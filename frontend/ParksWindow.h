#pragma once
// The "Parques" window: rename and save the current park, start a new one,
// open or delete the parks of the parks folder. App::drawParksWindow
// (ParksWindow.cpp) draws it; what a button does is decided by the functions
// below, which touch nothing but the file system they are pointed at.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace zlvr {

// What pressing the save button does with the typed name.
struct SaveChoice {
    std::string name;      // the typed name cleaned by sanitizeParkName
    bool sameName = false; // equal to the current park's name: "Guardar"
    bool refused = false;  // another park already has the name: nothing is saved
    std::string warning;   // the refusal, for the status line
};
SaveChoice chooseSave(std::string_view typed, const std::string& currentName, const std::filesystem::path& folder);

// "Guardar" when the cleaned typed name is the current one, else
// "Guardar con este nombre".
const char* saveButtonLabel(const SaveChoice& choice);

// A park file's last write time (file-system clock ticks, as listed) in the
// local time zone, "dd/mm HH:MM"; "--/-- --:--" when the time is unknown.
std::string formatSavedTime(int64_t lastWrite);

// Removes a saved park's file. The text is the status line's report; failure
// (nothing removed) is a warning.
struct DeleteOutcome {
    bool removed = false;
    std::string message;
};
DeleteOutcome deleteParkFile(const std::filesystem::path& path);

} // namespace zlvr
