#include "app/ParksFolder.h"

#include "engine/platform/Files.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

namespace zlvr {
namespace {

namespace fs = std::filesystem;

void touch(const fs::path& path) { std::ofstream(path) << "x"; }

TEST(ParksFolder, SanitizeParkName) {
    const struct { std::string in, out; } cases[] = {
        {"  .Mi/parque:1.  ", "Mi_parque_1"},
        {"...", "Mi parque"},
        {"", "Mi parque"},
        {std::string(70, 'a'), std::string(60, 'a')},
        {"Montaña rusa ñandú", "Montaña rusa ñandú"},
        {"a\\b*c?d\"e<f>g|h\ti\x7f", "a_b_c_d_e_f_g_h_i\x7f"},
        {std::string(59, 'b') + " c", std::string(59, 'b') + " "}, // a cut does not trim again
    };
    for (const auto& c : cases) EXPECT_EQ(sanitizeParkName(c.in), c.out) << c.in;
}

TEST(ParksFolder, UniqueParkNameChecksTheCleanedName) {
    const fs::path folder = test::freshTestFolder("parks_unique");
    touch(parkFilePath(folder, "Parque nuevo"));
    touch(parkFilePath(folder, "Parque nuevo 2"));
    fs::create_directories(parkFilePath(folder, "Taller")); // a folder of that name counts as taken
    touch(parkFilePath(folder, "Demo"));

    EXPECT_EQ(uniqueParkName(folder, "Libre"), "Libre");
    EXPECT_EQ(uniqueParkName(folder, "Parque nuevo"), "Parque nuevo 3");
    EXPECT_EQ(uniqueParkName(folder, "Taller"), "Taller 2");
    // "Demo." is saved as "Demo": it must not be handed out as free.
    EXPECT_EQ(uniqueParkName(folder, "Demo."), "Demo 2");

    // At the length limit the number still fits and the result stays put
    // when it is cleaned again.
    const std::string longName(60, 'x');
    touch(parkFilePath(folder, longName));
    const std::string numbered = uniqueParkName(folder, longName);
    EXPECT_EQ(numbered, std::string(58, 'x') + " 2");
    const std::string cutAtSpace = std::string(59, 'y') + " z";
    touch(parkFilePath(folder, std::string(59, 'y')));
    const std::string settled = uniqueParkName(folder, cutAtSpace);
    EXPECT_EQ(sanitizeParkName(settled), settled);
    EXPECT_FALSE(fs::exists(parkFilePath(folder, settled)));
}

// What "--crear-parque" does with the requested name: whatever the name holds,
// the park it saves never lands on a park that is already there.
TEST(ParksFolder, RequestedNamesNeverOverwriteAnExistingPark) {
    const fs::path folder = test::freshTestFolder("parks_requested");
    touch(parkFilePath(folder, "_Demo"));
    touch(parkFilePath(folder, "Demo_x"));
    touch(parkFilePath(folder, std::string(60, 'p')));
    const struct { std::string requested, saved; } cases[] = {
        {"../Demo", "_Demo 2"},                      // dots trimmed, slash replaced, then numbered
        {"Demo/x", "Demo_x 2"},
        {std::string(75, 'p'), std::string(58, 'p') + " 2"},  // cut to 60 bytes first
        {" . ", "Mi parque"},
    };
    for (const auto& c : cases) {
        const std::string name = uniqueParkName(folder, c.requested);
        EXPECT_EQ(name, c.saved) << c.requested;
        EXPECT_EQ(parkFilePath(folder, name).parent_path(), folder) << c.requested;
        EXPECT_FALSE(fs::exists(parkFilePath(folder, name))) << c.requested;
    }
}

TEST(ParksFolder, OnlyTheParksOwnFileOrAFreePathIsSavedToWithoutAsking) {
    const fs::path folder = test::freshTestFolder("parksfolder_replace");
    const fs::path mine = parkFilePath(folder, "Mío"), other = parkFilePath(folder, "Otro");
    touch(mine);
    touch(other);
    fs::create_directories(parkFilePath(folder, "Carpeta"));
    const struct {
        fs::path target, origin;
        bool asks;
    } cases[] = {
        {parkFilePath(folder, "Libre"), {}, false},         // nothing there yet
        {parkFilePath(folder, "Libre"), mine, false},
        {mine, mine, false},                                // saving in place
        {folder / "." / "Mío.zlvr", mine, false},           // the same file by another spelling
        {other, mine, true},                                // another park's file
        {other, {}, true},                                  // a park that never touched a file
        {parkFilePath(folder, "Carpeta"), {}, true},        // a folder is not ours either
    };
    for (const auto& c : cases)
        EXPECT_EQ(replacesAnotherPark(c.target, c.origin), c.asks) << pathText(c.target) << " / " << pathText(c.origin);
}

TEST(ParksFolder, ListsParkFilesNewestFirst) {
    const fs::path folder = test::freshTestFolder("parks_list");
    touch(folder / "a.zlvr");
    touch(folder / "b.zlvr");
    touch(folder / "c.txt");
    touch(folder / "D.ZLVR");
    touch(folder / ".zlvr");
    fs::create_directories(folder / "carpeta.zlvr");
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(folder / "a.zlvr", now - std::chrono::hours(2));
    fs::last_write_time(folder / "b.zlvr", now - std::chrono::hours(1));

    const auto parks = listSavedParks(folder);
    ASSERT_EQ(parks.size(), 2u);
    EXPECT_EQ(parks[0].name, "b");
    EXPECT_EQ(parks[1].name, "a");
    EXPECT_EQ(parks[1].path, folder / "a.zlvr");
    EXPECT_EQ(parks[0].size, 1u);
    EXPECT_GT(parks[0].lastWrite, parks[1].lastWrite);

    EXPECT_TRUE(listSavedParks(folder / "no existe").empty());
    EXPECT_TRUE(listSavedParks(folder / "c.txt").empty());
}

TEST(ParksFolder, ParksFolderLivesUnderDocuments) {
    const fs::path home = test::freshTestFolder("parks_home");
    ::setenv("HOME", home.c_str(), 1);
    const fs::path folder = parksFolder();
    EXPECT_EQ(folder, home / "Documents" / "Zelvora" / "Parques");
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(parkFilePath(folder, "Mi parque"), folder / "Mi parque.zlvr");
}

} // namespace
} // namespace zlvr
