#pragma once
// Scratch folders for the tests that write files.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace zlvr::test {

// The running test's own folder under the tests' scratch folder,
// <suite>/<test>, not created here. CTest runs every test in its own process,
// often beside the others, so a folder that two tests shared would be emptied
// under one of them.
inline std::filesystem::path testFolder() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::filesystem::path(ZLVR_TEST_TMP) / info->test_suite_name() / info->name();
}

// A fresh, empty folder of the running test's own: its test folder, or
// `name` within it (for a test that needs several).
inline std::filesystem::path freshTestFolder(const std::string& name = {}) {
    std::filesystem::path dir = testFolder();
    if (!name.empty()) dir /= name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

} // namespace zlvr::test
