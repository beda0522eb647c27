/*
 * Checks the logging set-up: zlvr.log in the working directory, emptied on each initLogging, lines
 * with a millisecond time and a level, lines flushed as they are logged, and a console-only logger
 * when the file cannot be opened. The fixture moves the working directory into a fresh folder and,
 * in TearDown, shuts logging down before moving back, so each test starts with no log file.
 */
#include "engine/platform/Logging.h"

#include "engine/platform/Files.h"

#include "support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <regex>
#include <string>

using namespace zlvr;
namespace fs = std::filesystem;

namespace {

// Runs the logger set-up inside a scratch working directory.
class Logging : public ::testing::Test {
protected:
    void SetUp() override {
        previous = fs::current_path();
        dir = test::freshTestFolder();
        fs::current_path(dir);
    }
    void TearDown() override {
        // Shutting down first closes the file before the working directory changes back.
        shutdownLogging();
        fs::current_path(previous);
    }
    std::string logText() {
        auto bytes = readFile(dir / "zlvr.log");
        return {bytes.begin(), bytes.end()};
    }
    fs::path previous, dir;
};

} // namespace

TEST_F(Logging, FileCarriesThePatternAndIsTruncatedPerRun) {
    initLogging();
    spdlog::info("primera ejecución");
    // Text from this run must be gone after the next initLogging.
    shutdownLogging();

    initLogging();
    spdlog::info("Zelvora arrancando...");
    spdlog::warn("aviso {}", 1);
    EXPECT_NE(logText().find("aviso 1"), std::string::npos) << "warnings flush at once";
    shutdownLogging();

    const std::string text = logText();
    EXPECT_EQ(text.find("primera"), std::string::npos);
    // The time is hh:mm:ss.mmm and the level is in brackets; spdlog names the warn level
    // "warning".
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(\[\d\d:\d\d:\d\d\.\d{3}\] \[info\] Zelvora arrancando\.\.\.)")))
        << text;
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(\[\d\d:\d\d:\d\d\.\d{3}\] \[warning\] aviso 1)"))) << text;
}

TEST_F(Logging, UnwritableLogFileFallsBackToTheConsole) {
    fs::create_directories(dir / "zlvr.log");  // a folder where the file should be
    initLogging();
    ASSERT_NE(spdlog::default_logger(), nullptr);
    // A single sink is left: the file sink is dropped and logging continues on the console.
    EXPECT_EQ(spdlog::default_logger()->sinks().size(), 1u);
    spdlog::info("sigue funcionando");
}

TEST_F(Logging, InfoLinesReachTheFileAtOnceSoAKilledRunLeavesItsLog) {
    initLogging();
    spdlog::info("Zelvora arrancando...");
    // Read while the logger is still open, so the line must already be on disk.
    EXPECT_NE(logText().find("Zelvora arrancando..."), std::string::npos);
}
