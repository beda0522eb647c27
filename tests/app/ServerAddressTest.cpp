/*
 * chooseServerUrl prefers a non-empty option, then the first line of servidor.txt in the given
 * folder, then the built-in URL.
 */
#include "engine/platform/Files.h"
#include "update/UpdateClient.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace zlvr;
namespace fs = std::filesystem;

TEST(ServerAddress, OptionThenFileThenBuiltIn) {
    const fs::path dir = fs::path(ZLVR_TEST_TMP) / "servidor";
    fs::remove_all(dir);
    fs::create_directories(dir);
    auto write = [&](const std::string& text) {
        writeFile(dir / "servidor.txt", std::vector<uint8_t>(text.begin(), text.end()));
    };
    EXPECT_EQ(update::chooseServerUrl("", dir), update::kBuiltInServerUrl);

    // This first line holds spaces and carriage returns only, so it falls through to the built-in
    // URL.
    write("  \r\r\nsegunda\n");
    EXPECT_EQ(update::chooseServerUrl("", dir), update::kBuiltInServerUrl) << "a blank first line counts as absent";

    // The trailing space and "\r" are trimmed from the first line, but its leading space is kept.
    write(" https://archivo:8080 \r\nsegunda\n");
    EXPECT_EQ(update::chooseServerUrl("", dir), " https://archivo:8080") << "leading spaces stay";
    EXPECT_EQ(update::chooseServerUrl("http://127.0.0.1:9", dir), "http://127.0.0.1:9");
}
