/*
 * Checks the parks window helpers against real files in a fresh scratch folder. The tests cover
 * how a typed save name is cleaned, how it is compared with the current park, and how it is
 * refused when another file or folder already holds it. They also cover how a saved time is shown
 * and how deleting reports its result. Each test creates its own folder through freshTestFolder
 * and makes files with touch, so the helpers read the disk.
 */
#include "frontend/ParksWindow.h"

#include "app/ParksFolder.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <limits>

namespace zlvr {
namespace {

namespace fs = std::filesystem;

// Creates or overwrites a one-byte file, which is enough for the listing and the name checks to
// see it.
void touch(const fs::path& path) { std::ofstream(path) << "x"; }

TEST(ParksWindow, SaveButtonComparesTheCleanedNameAndRefusesATakenOne) {
    const fs::path folder = test::freshTestFolder("parkswindow_save");
    // Both names are taken on disk; 'Mi parque' is also passed below as the current name.
    touch(parkFilePath(folder, "Mi parque"));
    touch(parkFilePath(folder, "Otro"));

    const struct {
        const char* typed;
        const char* name;
        const char* label;
        bool refused;
    } cases[] = {
        {"Mi parque", "Mi parque", "Guardar", false},          // saves in place over its own file
        {"  Mi parque.  ", "Mi parque", "Guardar", false},     // cleaned to the current name
        {"", "Mi parque", "Guardar", false},                   // an empty field means the default name
        {"Otro", "Otro", "Guardar con este nombre", true},     // another saved park keeps its file
        {"Otro.", "Otro", "Guardar con este nombre", true},
        {"Nuevo: 2", "Nuevo_ 2", "Guardar con este nombre", false},
    };
    for (const auto& c : cases) {
        // The current park is 'Mi parque' in every case, so it is the only taken name that may be
        // saved over.
        const SaveChoice choice = chooseSave(c.typed, "Mi parque", folder);
        EXPECT_EQ(choice.name, c.name) << c.typed;
        EXPECT_STREQ(saveButtonLabel(choice), c.label) << c.typed;
        EXPECT_EQ(choice.refused, c.refused) << c.typed;
        if (c.refused)
            EXPECT_EQ(choice.warning, "Ya hay un parque llamado \"Otro\": elige otro nombre");
        else
            EXPECT_TRUE(choice.warning.empty());
    }
}

TEST(ParksWindow, AFolderWithTheParkFileNameAlsoRefusesTheName) {
    const fs::path folder = test::freshTestFolder("parkswindow_dir");
    // A directory at the park file's path counts as taken, just like a file.
    fs::create_directories(parkFilePath(folder, "Taller"));
    EXPECT_TRUE(chooseSave("Taller", "Mi parque", folder).refused);
}

TEST(ParksWindow, SavedTimeIsLocalToTheMinute) {
    const fs::path folder = test::freshTestFolder("parkswindow_time");
    const fs::path file = parkFilePath(folder, "Reloj");
    touch(file);
    // 2026-03-07 15:42:30 local time.
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 7;
    local.tm_hour = 15;
    local.tm_min = 42;
    local.tm_sec = 30;
    // tm_isdst -1 lets mktime decide on daylight saving, so the written time reads back as the
    // same local clock time.
    local.tm_isdst = -1;
    const auto when = std::chrono::system_clock::from_time_t(std::mktime(&local));
    // The system-clock instant is converted to file_clock before it is set as the file's write
    // time.
    fs::last_write_time(file, std::chrono::file_clock::from_sys(when));

    const std::vector<ParkFileEntry> parks = listSavedParks(folder);
    ASSERT_EQ(parks.size(), 1u);
    // The day comes before the month and the seconds are dropped: 15:42:30 shows as 15:42.
    EXPECT_EQ(formatSavedTime(parks[0].lastWrite), "07/03 15:42");
    // The smallest int64 prints the dashed placeholder instead of a time.
    EXPECT_EQ(formatSavedTime(std::numeric_limits<int64_t>::min()), "--/-- --:--");
}

TEST(ParksWindow, DeletingReportsWhetherTheFileWentAway) {
    const fs::path folder = test::freshTestFolder("parkswindow_delete");
    const fs::path file = parkFilePath(folder, "Adiós");
    touch(file);
    DeleteOutcome outcome = deleteParkFile(file);
    EXPECT_TRUE(outcome.removed);
    EXPECT_EQ(outcome.message, "Parque borrado");
    EXPECT_FALSE(fs::exists(file));

    // Already gone, or a folder with contents in its place: nothing removed.
    outcome = deleteParkFile(file);
    // A second delete of the same path reports failure with its own message.
    EXPECT_FALSE(outcome.removed);
    EXPECT_EQ(outcome.message, "No se pudo borrar el parque");
    const fs::path full = parkFilePath(folder, "Lleno");
    fs::create_directories(full / "dentro");
    EXPECT_FALSE(deleteParkFile(full).removed);
    EXPECT_TRUE(fs::exists(full / "dentro"));
}

} // namespace
} // namespace zlvr
