#pragma once
// A fresh, empty folder for the running test, named after the test and the
// process, so parallel runs and earlier leftovers never meet. It is removed
// when the test ends, whatever its outcome.
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace vt::test {

// Removes `path` and all it holds; a folder a test locked (mode 0) is
// opened again first, so that an ordinary user can remove it too.
inline void RemoveTestTree(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    chmod(path.c_str(), 0755);
    for (auto it = fs::recursive_directory_iterator(path, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec))
            chmod(it->path().c_str(), 0755);
    fs::remove_all(path, ec);
}

namespace detail {

// The folders handed out during the running test, removed when it ends:
// after its fixture is gone, so that nothing the fixture holds open (a
// catalogue, a window) is still inside.
inline std::vector<std::string>& FoldersOfThisTest()
{
    static std::vector<std::string> folders;
    return folders;
}

class RemoveFoldersAtTestEnd : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        for (const auto& dir : FoldersOfThisTest())
            RemoveTestTree(dir);
        FoldersOfThisTest().clear();
    }
};

inline void RemoveAtTestEnd(const std::string& dir)
{
    static const bool listening = [] {
        ::testing::UnitTest::GetInstance()->listeners().Append(new RemoveFoldersAtTestEnd); // owned by gtest
        return true;
    }();
    (void)listening;
    FoldersOfThisTest().push_back(dir);
}

} // namespace detail

// "<temp>/<prefix>_<pid>_<test name>/", created empty (with the trailing
// "/"), removed when the test ends.
inline std::string FreshTestFolder(const std::string& prefix)
{
    namespace fs = std::filesystem;
    const std::string dir = (fs::temp_directory_path() / (prefix + "_" + std::to_string(getpid()) + "_" +
                                                          ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                                .string() +
                            "/";
    RemoveTestTree(dir);
    fs::create_directories(dir);
    detail::RemoveAtTestEnd(dir);
    return dir;
}

} // namespace vt::test
