/*
 * Tests the release packager. shouldPackFile decides which files of a build folder go into an
 * update. buildPackage walks a folder into a sorted .zlvrup that is read back through readPackage;
 * its handling of symlinks and its refusals are checked too. The command-line entry points
 * packageModeArguments and runPackageMode are tested last. Each test fills a fresh folder from
 * freshTestFolder and writes the package into that folder's parent, so the package never lies
 * inside the tree being packed.
 */
#include "update/PackageBuilder.h"
#include "update/Package.h"

#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <zstd.h>

#include <fstream>

using namespace zlvr::update;
namespace fs = std::filesystem;

namespace {

void put(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    // Binary mode keeps the written bytes exactly as given.
    std::ofstream(file, std::ios::binary) << text;
}

std::vector<std::string> packedPaths(const fs::path& package) {
    PackageHeader header;
    std::vector<PackageEntry> entries;
    std::string error;
    // EXPECT rather than ASSERT because the helper returns a value; a failed read gives an empty
    // list, and the caller's comparison fails as well.
    EXPECT_TRUE(readPackage(package, header, entries, error)) << error;
    std::vector<std::string> paths;
    for (const PackageEntry& entry : entries) paths.push_back(entry.path);
    return paths;
}

} // namespace

TEST(PackageBuilder, SelectsFilesByTopFolderNameAndExtension) {
    // The top-level folders saves, screenshots, logs and parques are excluded in any letter case,
    // but only at the top: data/saves stays. imgui.ini is excluded only at the top. A .log file is
    // excluded at any depth, while a folder named old.log is not. Files ending in .zlvr, .zlvrup
    // or .pdb are excluded, while a.zlvr.bak is kept because only its last extension counts.
    const struct {
        const char* path;
        bool packed;
    } cases[] = {
        {"zelvora", true},
        {"saves/park.dat", false},
        {"data/saves/park.dat", true},
        {"Saves/x.dat", false},
        {"SCREENSHOTS/a.png", false},
        {"logs/a.txt", false},
        {"parques/p", false},
        {"IMGUI.INI", false},
        {"sub/imgui.ini", true},
        {"zlvr.log", false},
        {"servidor.txt", false},
        {"zlvr_tests.exe", false},
        {"deep/x.LOG", false},
        {"old.log/readme", true},
        {"park.zlvr", false},
        {"out.zlvrup", false},
        {"a.pdb", false},
        {"a.zlvr.bak", true},
        {"shaders/Terrain.vs.spv", true},
    };
    for (const auto& c : cases) EXPECT_EQ(shouldPackFile(c.path), c.packed) << c.path;
}

TEST(PackageBuilder, PacksSelectedFilesSortedWithTheirBytes) {
    const fs::path dir = zlvr::test::freshTestFolder("release");
    put(dir / "zelvora", "programa");
    put(dir / "b.txt", "b");
    put(dir / "a" / "c", "ac");
    put(dir / "a.c", "a.c");
    put(dir / "saves" / "park.dat", "x");
    put(dir / "data" / "saves" / "park.dat", "y");
    put(dir / "IMGUI.INI", "x");
    put(dir / "old.log" / "readme", "r");
    put(dir / "earlier.zlvrup", "x");
    // An empty folder yields no entry.
    fs::create_directories(dir / "empty");

    // A trailing separator on the folder must not change the entry names.
    const fs::path out = dir.parent_path() / "release.zlvrup";
    std::string error;
    // The trailing slash is added as text because fs::path would not keep it through operator/.
    ASSERT_TRUE(buildPackage(fs::path(dir.string() + "/"), out, "0.3.0", error)) << error;
    // Entries are sorted bytewise, so a.c comes before a/c. The top-level saves folder, IMGUI.INI,
    // the earlier package and the empty folder are all left out.
    EXPECT_EQ(packedPaths(out), (std::vector<std::string>{"a.c", "a/c", "b.txt", "data/saves/park.dat",
                                                          "old.log/readme", "zelvora"}));
    PackageHeader header;
    std::vector<PackageEntry> entries;
    ASSERT_TRUE(readPackage(out, header, entries, error));
    EXPECT_EQ(header.version, "0.3.0");
    // zelvora sorts last, so back() is the program file carrying its own bytes.
    EXPECT_EQ(std::string(entries.back().data.begin(), entries.back().data.end()), "programa");
}

TEST(PackageBuilder, LinksKeepTheirOwnNameAndNeverLeadOutOfTheFolder) {
    const fs::path outside = zlvr::test::freshTestFolder("outside");
    put(outside / "secreto.txt", "no");
    put(outside / "sub" / "otro.txt", "no");
    const fs::path dir = zlvr::test::freshTestFolder("linked");
    put(dir / "real.txt", "contenido");
    // A relative link to a file inside the folder; the next two links point outside it.
    fs::create_symlink("real.txt", dir / "alias.txt");
    fs::create_symlink(outside / "secreto.txt", dir / "fuera.txt");
    fs::create_directory_symlink(outside / "sub", dir / "carpeta");

    const fs::path out = dir.parent_path() / "linked.zlvrup";
    std::string error;
    ASSERT_TRUE(buildPackage(dir, out, "0.3.0", error)) << error;
    PackageHeader header;
    std::vector<PackageEntry> entries;
    ASSERT_TRUE(readPackage(out, header, entries, error)) << error;
    // Only two entries result: links leading out of the folder are skipped without failing the
    // build.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].path, "alias.txt");
    // The link is packed under its own name with the bytes of the file it points to.
    EXPECT_EQ(std::string(entries[0].data.begin(), entries[0].data.end()), "contenido");
    EXPECT_EQ(entries[1].path, "real.txt");
}

TEST(PackageBuilder, FailuresWriteNothing) {
    const fs::path onlyExcluded = zlvr::test::freshTestFolder("excluded");
    put(onlyExcluded / "imgui.ini", "x");
    put(onlyExcluded / "servidor.txt", "x");
    put(onlyExcluded / "algo.log", "x");
    const fs::path oddName = zlvr::test::freshTestFolder("odd");
    put(oddName / "bien.txt", "x");
    // '?' is not allowed in a package path; this one file fails the whole build even though
    // bien.txt is fine.
    put(oddName / "sub" / "que?.txt", "x");
    const fs::path fine = zlvr::test::freshTestFolder("fine");
    put(fine / "a", "x");
    const fs::path missing = fs::path(ZLVR_TEST_TMP) / "builder" / "no-existe";

    const struct {
        const char* name;
        fs::path folder;
        std::string version;
        std::string message;
    } cases[] = {
        {"missing folder", missing, "0.3.0", "No existe la carpeta " + missing.string()},
        {"only excluded files", onlyExcluded, "0.3.0", "La carpeta está vacía, no hay nada que empaquetar"},
        {"odd name", oddName, "0.3.0", "Archivo con ruta rara, no se empaqueta: sub/que?.txt"},
        {"empty version", fine, "", "Un paquete tiene que llevar número de versión"},
        {"version too long", fine, std::string(65, '1'),
         "El número de versión es demasiado largo (máximo 64 bytes): " + std::string(65, '1')},
    };
    for (const auto& c : cases) {
        const fs::path out = fs::path(ZLVR_TEST_TMP) / "builder" / "failed.zlvrup";
        fs::remove(out);
        std::string error;
        EXPECT_FALSE(buildPackage(c.folder, out, c.version, error)) << c.name;
        EXPECT_EQ(error, c.message) << c.name;
        // No case leaves an output file, not even a partial one.
        EXPECT_FALSE(fs::exists(out)) << c.name;
    }
}

TEST(PackageBuilder, CommandLinePreScanFindsTheFirstUsableFlag) {
    // The flag must match exactly and be followed by at least two values; every value after it is
    // returned, and other flags may come before it.
    const struct {
        std::vector<const char*> argv;
        std::optional<std::vector<std::string>> expected;
    } cases[] = {
        {{"zelvora"}, std::nullopt},
        {{"zelvora", "--crear-actualizacion", "dir"}, std::nullopt},
        {{"zelvora", "--crear-actualizacion", "dir", "out"}, std::vector<std::string>{"dir", "out"}},
        {{"zelvora", "--perf", "--crear-actualizacion", "d", "o", "0.3.0", "x"},
         std::vector<std::string>{"d", "o", "0.3.0", "x"}},
        {{"zelvora", "--crear-actualizacionX", "d", "o"}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(packageModeArguments(static_cast<int>(c.argv.size()), c.argv.data()), c.expected);
}

TEST(PackageBuilder, PackageModeLogsTheResultAndReturnsTheExitCode) {
    const fs::path dir = zlvr::test::freshTestFolder("mode");
    // 3 * 1048576 / 2 is 1572864 bytes of program.
    put(dir / "zelvora", std::string(3 * 1048576 / 2, 'z'));
    put(dir / "assets" / "icon.png", "png");
    const std::string out = (dir.parent_path() / "mode.zlvrup").string();

    zlvr::test::LogCapture log;
    EXPECT_EQ(runPackageMode({dir.string(), out, "0.3.0"}), 0);
    // The raw size counts 4 + 8 bytes of framing per entry, plus the 15-byte and 7-byte paths and
    // both data sizes. That is 24 + 15 + 7 + 1572864 + 3 = 1572913 bytes, about 1.50005 MB.
    const double megabytes = (2 * (4 + 8) + 15 + 7 + 3 * 1048576 / 2 + 3) / 1048576.0;
    EXPECT_TRUE(log.contains(fmt::format("Actualizacion 0.3.0 creada en {} (2 archivos, {} MB sin comprimir)", out,
                                         megabytes)));

    // The payload is one plain zstd frame right after the 51-byte header.
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(readFileBytes(out, bytes));
    std::vector<uint8_t> raw(4 * 1048576);
    // The header is 51 bytes for a five-byte version: 6 magic, 4 format, 4 length, 5 version and
    // 32 for the four 64-bit fields. A 4 MiB buffer holds the roughly 1.5 MiB raw payload.
    const size_t rawSize = ZSTD_decompress(raw.data(), raw.size(), bytes.data() + 51, bytes.size() - 51);
    ASSERT_FALSE(ZSTD_isError(rawSize));
    // Bytes 4 to 19 are the first entry's path, right after its 4-byte length; assets/icon.png
    // sorts before zelvora.
    EXPECT_EQ(std::string(raw.begin() + 4, raw.begin() + 19), "assets/icon.png");

    // An argument that begins with '-' is not a version.
    EXPECT_EQ(runPackageMode({dir.string(), out, "-x"}), 0);
    PackageHeader header;
    std::string error;
    ASSERT_TRUE(readPackageHeader(out, header, error));
    // The -x argument is not taken as the version; the header carries 0.2.0 instead.
    EXPECT_EQ(header.version, "0.2.0");

    EXPECT_EQ(runPackageMode({dir.string(), out, ""}), 1);
    EXPECT_TRUE(log.contains("No se pudo crear la actualizacion: Un paquete tiene que llevar número de versión"));
    EXPECT_EQ(runPackageMode({(dir / "nada").string(), out}), 1);
    // Two arguments with no version are accepted, and the failure is logged at error level.
    EXPECT_TRUE(log.contains("[error] No se pudo crear la actualizacion: No existe la carpeta " + (dir / "nada").string()));
}
