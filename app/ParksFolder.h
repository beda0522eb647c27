#pragma once
// The folder of saved parks and the names of their files.
//
// One file per park, named after the park plus ".zlvr", in "Zelvora"/"Parques"
// below the user's Documents folder; the folder's content is the list of
// saved parks. Names are UTF-8; paths are built from them as UTF-8. None of
// these functions throws.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zlvr {

inline constexpr size_t kMaxParkNameBytes = 60;

struct ParkFileEntry {
    std::string name;           // file name without ".zlvr"
    std::filesystem::path path; // full path
    int64_t lastWrite = 0;      // file-system clock ticks; smallest i64 when unreadable
    uint64_t size = 0;          // bytes; all ones when unreadable
};

// The parks folder below the Documents folder (SDL's user folder, else
// $HOME/Documents, else the working directory), created if missing. A folder
// that cannot be created shows up later as an empty list or a failed save.
std::filesystem::path parksFolder();

// folder / (name + ".zlvr"); the name is used as given.
std::filesystem::path parkFilePath(const std::filesystem::path& folder, std::string_view name);

// A name safe as a file name: the characters / \ : * ? " < > | and control
// bytes become '_', spaces and dots are trimmed at both ends, the result is
// cut to 60 bytes, and an empty result becomes "Mi parque".
std::string sanitizeParkName(std::string_view name);

// A cleaned form of `name` whose park file does not exist in `folder` yet:
// the name itself, else "{name} {n}" for the first free n from 2 to 9999
// (the name cut so that the number fits). The result is stable under
// sanitizeParkName, so the file it is saved to is the one checked here.
std::string uniqueParkName(const std::filesystem::path& folder, std::string_view name);

// Whether saving to `target` would replace a park file the live park did not
// come from: something exists at `target`, and it is not `origin`, the file
// the park was opened from or last saved to (empty for a park that never
// touched a file). Such a save needs the player's yes.
bool replacesAnotherPark(const std::filesystem::path& target, const std::filesystem::path& origin);

// The regular ".zlvr" files of the folder, newest first (unreadable times
// last). A folder that cannot be opened gives an empty list; an error in the
// middle of the listing ends it there with a warning in the log.
std::vector<ParkFileEntry> listSavedParks(const std::filesystem::path& folder);

} // namespace zlvr
