#pragma once
// A fresh, empty folder for the running test, named after the test and the
// process, so parallel runs and earlier leftovers never meet.
#include <filesystem>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

namespace vt::test {

// "<temp>/<prefix>_<pid>_<test name>/", created empty (with the trailing "/").
inline std::string FreshTestFolder(const std::string& prefix)
{
    namespace fs = std::filesystem;
    const std::string dir = (fs::temp_directory_path() / (prefix + "_" + std::to_string(getpid()) + "_" +
                                                          ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                                .string() +
                            "/";
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

} // namespace vt::test
