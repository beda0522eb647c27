#include "engine/platform/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using namespace zlvr;
namespace fs = std::filesystem;

namespace {

class Files : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(ZLVR_TEST_TMP) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    std::vector<uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }
    fs::path dir;
};

} // namespace

TEST_F(Files, WriteCreatesFolderChainAndReadsBack) {
    const auto path = dir / "a" / "b" / "c.bin";
    writeFile(path, bytes("hola"));
    EXPECT_EQ(readFile(path), bytes("hola"));
    writeFile(path, bytes("x"));
    EXPECT_EQ(readFile(path), bytes("x"));
    EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1)
        << "no temporary file is left behind";
}

TEST_F(Files, EmptyFileReadsAsEmptyVector) {
    writeFile(dir / "empty", {});
    EXPECT_TRUE(readFile(dir / "empty").empty());
}

TEST_F(Files, MissingFileThrowsSpanishMessage) {
    try {
        readFile(dir / "nada.bin");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("No se pudo abrir el archivo"), std::string::npos);
    }
}

TEST_F(Files, FailedWriteKeepsThePreviousFile) {
    const auto path = dir / "parque.zlvr";
    writeFile(path, bytes("bueno"));
    // A folder where the file should go makes the rename fail; so does a
    // folder without write permission (unless we are root, which ignores it).
    ::chmod(dir.c_str(), 0500);
    const bool canWrite = ::access(dir.c_str(), W_OK) == 0;
    if (!canWrite) {
        EXPECT_THROW(writeFile(path, bytes("malo")), std::runtime_error);
    }
    ::chmod(dir.c_str(), 0700);

    const auto blocked = dir / "bloqueado";
    fs::create_directories(blocked / "dentro");
    EXPECT_THROW(writeFile(blocked, bytes("malo")), std::runtime_error);
    EXPECT_TRUE(fs::is_directory(blocked / "dentro"));
    EXPECT_EQ(readFile(path), bytes("bueno"));
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().extension(), entry.path() == path ? ".zlvr" : "") << entry.path();
}

TEST_F(Files, PngNeedsEnoughPixelsAndTouchesNothingOtherwise) {
    std::vector<uint8_t> pixels(2 * 2 * 4, 255);
    EXPECT_FALSE(writePng(dir / "sub" / "short.png", 3, 2, pixels));
    EXPECT_FALSE(fs::exists(dir / "sub"));

    pixels.resize(100, 7);  // longer than needed: only the first 16 bytes count
    ASSERT_TRUE(writePng(dir / "sub" / "ok.png", 2, 2, pixels));
    const auto png = readFile(dir / "sub" / "ok.png");
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    EXPECT_EQ(png[2], 'N');
    EXPECT_EQ(png[3], 'G');
}

TEST_F(Files, PngReportsFailureWhenTheFileCannotBeWritten) {
    fs::create_directories(dir / "ocupado.png" / "x");
    std::vector<uint8_t> pixels(4, 0);
    EXPECT_FALSE(writePng(dir / "ocupado.png", 1, 1, pixels));
}

TEST(Paths, BaseAndUserDataAreStable) {
    EXPECT_FALSE(basePath().empty());
    EXPECT_EQ(userDataPath(), userDataPath());
}
