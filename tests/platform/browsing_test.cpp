/*
 * Checks the folder browser's helpers: which entries FilterListing hides and how it applies the
 * typed text, how typed paths are completed and turned into absolute folder paths, and how
 * FolderHistory steps back and forward. Only the completion test touches the disk, in a fresh test
 * folder it removes at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/Browsing.h"
#include "support/TestFolder.h"

using namespace vt;
namespace fs = std::filesystem;

namespace {
// Keeps only the names, in the order given, so each case compares both the filtered entries and
// their order.
std::vector<std::string> Names(const std::vector<FolderEntry>& es)
{
    std::vector<std::string> out;
    for (const auto& e : es)
        out.push_back(e.name);
    return out;
}
} // namespace

TEST(Browsing, HiddenEntriesAndTheTypedFilter)
{
    // Entries marked true are folders; the rest are files.
    const std::vector<FolderEntry> all{{".config", true}, {".Trash-1000", true}, {"lost+found", true},
                                       {"Film", true},    {".bashrc"},          {"Alien.AVI"},
                                       {"aliens.mkv"}};
    struct Case {
        bool showHidden;
        std::string text;
        bool diskTop;
        std::vector<std::string> want;
    } cases[] = {
        {false, "", false, {"lost+found", "Film", "Alien.AVI", "aliens.mkv"}}, // lost+found is hidden only at a disk's top
        {false, "", true, {"Film", "Alien.AVI", "aliens.mkv"}},
        {true, "", true, {".config", ".Trash-1000", "lost+found", "Film", ".bashrc", "Alien.AVI", "aliens.mkv"}},
        {false, "ALIEN", false, {"Alien.AVI", "aliens.mkv"}}, // letters without case
        {true, "trash", false, {".Trash-1000"}},
        {false, "trash", false, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Names(FilterListing(all, {c.showHidden, c.text}, c.diskTop)), c.want) << c.text << c.showHidden;
    EXPECT_TRUE(IsDiskTop("/"));
    EXPECT_FALSE(IsDiskTop(fs::temp_directory_path().string() + "/"));
}

TEST(Browsing, TypedPathsAndTheirCompletion)
{
    const std::string dir = vt::test::FreshTestFolder("vt_browse");
    for (const char* d : {"Film", "film 2019", "Foto", ".nascosta"})
        fs::create_directories(dir + d);
    std::ofstream(dir + "Filmato.avi") << "x";

    EXPECT_EQ(CompleteFolderPath(dir + "fil", false, "/h"), (std::vector<std::string>{dir + "Film/", dir + "film 2019/"}));
    EXPECT_EQ(CompleteFolderPath(dir + ".", false, "/h"), (std::vector<std::string>{dir + ".nascosta/"}));
    // The fresh folder holds three visible folders, one hidden folder and a file: three without
    // hidden entries and four with them, so the file is never offered.
    EXPECT_EQ(CompleteFolderPath(dir, false, "/h").size(), 3u);
    EXPECT_EQ(CompleteFolderPath(dir, true, "/h").size(), 4u);
    // A relative path completes to nothing, just as TypedFolderPath below turns "Video" into an
    // empty string.
    EXPECT_TRUE(CompleteFolderPath("relative/pa", false, "/h").empty());

    // A leading ~ takes the given home folder, and a trailing slash is dropped, except for the
    // root itself.
    EXPECT_EQ(TypedFolderPath("~/Video/", "/home/u"), "/home/u/Video");
    EXPECT_EQ(TypedFolderPath("/media/Film 2019 \n", "/home/u"), "/media/Film 2019 "); // a blank may end a name
    EXPECT_EQ(TypedFolderPath("/", "/home/u"), "/");
    EXPECT_EQ(TypedFolderPath("Video", "/home/u"), "");
    fs::remove_all(dir);
}

TEST(Browsing, BackAndForwardAsAFileManagerDoes)
{
    FolderHistory h;
    EXPECT_FALSE(h.CanGoBack());
    h.Visit("/a");
    h.Visit("/a"); // the same folder again is no step
    h.Visit("/b");
    h.Visit("/c");
    EXPECT_EQ(h.Back(), "/b");
    // Visiting the folder Back has just returned adds no step, so the next Back goes on to /a.
    h.Visit("/b"); // the list shows it: no new step
    EXPECT_EQ(h.Back(), "/a");
    EXPECT_FALSE(h.CanGoBack());
    EXPECT_EQ(h.Back(), "");
    EXPECT_EQ(h.Forward(), "/b");
    h.Visit("/d"); // a new visit drops what was ahead
    EXPECT_FALSE(h.CanGoForward());
    EXPECT_EQ(h.Back(), "/b");
    // Undo after a failed Back puts the history on /d again, so the same Back is offered once
    // more.
    h.Undo("/b"); // it could not be shown: still on /d
    EXPECT_EQ(h.Back(), "/b");
}
