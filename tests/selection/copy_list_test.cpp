/*
 * Tests the copy list kept in ProgramState. AddSelectedFiles takes the ticked rows of a folder
 * view, walks folders to total their sizes and appends entries, beeping when the list ends up
 * empty. FindFileItem checks for duplicates; RemoveSelected and ClearList shrink the list.
 * BuildFileListView turns the state into captions, sizes, dates and labels, with FormatSize and
 * FreeSpaceText giving the texts. RecordingUi counts beeps; HookUi runs a callback at the event
 * turn a folder walk yields to, so a test can act as the user or close the window mid-walk.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include "app/ProgramState.h"
#include "platform/DateTime.h"
#include "platform/RecordingUi.h"
#include "selection/CopyList.h"
#include "TempTree.h"
#include "support/HookUi.h"

using namespace vt;
using vt::test::HookUi;
using vt::test::TempTree;

namespace {

// One "name@folder" string for each of the first FileCount entries, to compare content and order
// at once.
std::vector<std::string> Names(const ProgramState& st)
{
    std::vector<std::string> out;
    for (int i = 0; i < st.FileCount; ++i)
        out.push_back(st.FileItems[static_cast<std::size_t>(i)].Name + "@" +
                      st.FileItems[static_cast<std::size_t>(i)].Folder);
    return out;
}

// Sets access and modification times to noon on the given local date; tm_isdst = -1 lets mktime
// decide daylight saving. AT_SYMLINK_NOFOLLOW sets the times of a link itself.
void SetMTime(const std::string& path, int y, int m, int d)
{
    std::tm tm{};
    tm.tm_year = y - 1900, tm.tm_mon = m - 1, tm.tm_mday = d, tm.tm_hour = 12, tm.tm_isdst = -1;
    struct timespec ts[2] = {{mktime(&tm), 0}, {mktime(&tm), 0}};
    utimensat(AT_FDCWD, path.c_str(), ts, AT_SYMLINK_NOFOLLOW);
}

// A/film.avi (5), A/Serie/ (ep1.avi 7, ep2.avi 11), B/film.avi (9), B/Serie (file, 3)
struct TwoFolders : TempTree {
    std::string a, b;
    // B/Serie is a file with the same name as the folder A/Serie, so only the kind tells them
    // apart in the duplicate checks.
    TwoFolders()
    {
        a = Dir("A");
        b = Dir("B");
        File("A/film.avi", 5);
        Dir("A/Serie");
        File("A/Serie/ep1.avi", 7);
        File("A/Serie/ep2.avi", 11);
        File("B/film.avi", 9);
        File("B/Serie", 3);
    }
};

} // namespace

TEST(CopyListFormat, FormatSizeTable)
{
    // The unit follows the count of decimal digits (4-6 KB, 7-9 MB, 10 and more GB), but the value
    // is divided by powers of 1024. So 999999 gives 999999/1024 = 976.6 KB and 1000000000 gives
    // 0.93, shown as "0.9 GB". GB is the top unit, bytes are right-aligned in three places, and
    // zero or a negative size gives an empty text.
    struct Case { std::int64_t n; const char* period; const char* comma; } cases[] = {
        {1, "  1  B", "  1  B"},
        {999, "999  B", "999  B"},
        {1000, "1.0 KB", "1,0 KB"}, // decimal digit count picks the unit, 1024 divides
        {1023, "1.0 KB", "1,0 KB"},
        {1536, "1.5 KB", "1,5 KB"},
        {999999, "976.6 KB", "976,6 KB"},
        {1000000, "1.0 MB", "1,0 MB"},
        {1048576, "1.0 MB", "1,0 MB"},
        {999999999, "953.7 MB", "953,7 MB"},
        {1000000000, "0.9 GB", "0,9 GB"},
        {1073741824, "1.0 GB", "1,0 GB"},
        {5497558138880, "5120.0 GB", "5120,0 GB"},
        {0, "", ""},
        {-1, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatSize(c.n, PeriodFormat()), c.period) << c.n;
        EXPECT_EQ(FormatSize(c.n, ItalianFormat()), c.comma) << c.n;
    }
}

TEST(CopyListFormat, ExtensionOfName)
{
    // The extension is taken from the last dot of the last path part; a name starting with its
    // only dot, like ".bashrc", is all extension.
    struct Case { const char* name; const char* ext; } cases[] = {
        {"film.avi", ".avi"}, {"a.b.MKV", ".MKV"}, {"Serie", ""}, {".bashrc", ".bashrc"}, {"dir.x/file", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileExtOf(c.name), c.ext) << c.name;
}

TEST(CopyList, AddFillsEntriesAndViews)
{
    TwoFolders t;
    SetMTime(t.Path("A/film.avi"), 2009, 9, 14);
    SetMTime(t.Path("A/Serie"), 2008, 1, 2);
    ProgramState st;
    RecordingUi ui;
    std::vector<std::string> label4;
    // The ticked but missing ghost.avi is skipped, and the unticked "other" is ignored. Entries
    // follow the row order, so Serie comes first.
    VectorRows rows(t.a, {{"Serie", true}, {"film.avi", true}, {"ghost.avi", true}, {"other", false}});
    // The options give the duplicate check flag and a callback that gets the label text during a
    // walk: the folder path with a trailing slash, then "Path..." once the walk ends.
    EXPECT_TRUE(AddSelectedFiles(st, st, rows, ui, {true, [&](const std::string& p) { label4.push_back(p); }}));
    EXPECT_EQ(ui.Count("beep"), 0); // the missing row is skipped silently
    ASSERT_EQ(st.FileCount, 2);
    const auto& serie = st.FileItems[0];
    EXPECT_EQ(serie.Name, "Serie");
    EXPECT_EQ(serie.Folder, t.a);
    // The folder's size is the walked total, 7 + 11 = 18.
    EXPECT_EQ(serie.Size, 18);
    EXPECT_EQ(serie.IsFolder, 16);
    EXPECT_EQ(serie.Ext, "");
    const auto& film = st.FileItems[1];
    EXPECT_EQ(film.Size, 5);
    EXPECT_EQ(film.IsFolder, 0);
    EXPECT_EQ(film.Ext, ".avi");
    EXPECT_EQ(label4, (std::vector<std::string>{t.a + "/Serie/", "Path..."}));

    // ItalianFormat gives dates as dd/mm/yyyy and comma decimals; TotalBytes is 18 + 5 = 23.
    FileListView v = BuildFileListView(st, ItalianFormat());
    EXPECT_EQ(st.TotalBytes, 23);
    ASSERT_EQ(v.listaNomi.size(), 2u);
    EXPECT_EQ(v.listaNomi[0].caption, "Serie");
    EXPECT_EQ(v.listaNomi[0].imageIndex, kImageFolder);
    EXPECT_EQ(v.listaNomi[1].imageIndex, kImageFile);
    EXPECT_TRUE(v.listaNomi[0].subItems.empty());
    EXPECT_EQ(v.listaSorg[0].subItems, (std::vector<std::string>{" 18  B", "02/01/2008"}));
    EXPECT_EQ(v.listaSorg[1].subItems, (std::vector<std::string>{"  5  B", "14/09/2009"}));
    EXPECT_EQ(v.listaSorg[1].stateIndex, kStateWaiting);
    EXPECT_EQ(v.listaSorg[1].imageIndex, kImageFile);
    EXPECT_TRUE(v.selectFirstRow);
    EXPECT_EQ(v.lbNum, "2");
    EXPECT_EQ(v.nfdc, "2");
    EXPECT_EQ(v.lbDim, " 23  B");
    EXPECT_EQ(v.mbdc, " 23  B");
}

TEST(CopyList, DuplicateRulesByNameAndKind)
{
    // A/film.avi then B/film.avi: same name and kind, a duplicate whatever
    // the folder. A/Serie (folder) and B/Serie (file): never duplicates.
    struct Case { bool verify; int entries; int beeps; } cases[] = {{true, 3, 1}, {false, 4, 0}};
    for (const auto& c : cases) {
        TwoFolders t;
        ProgramState st;
        RecordingUi ui;
        VectorRows rowsA(t.a, {{"Serie", true}, {"film.avi", true}});
        VectorRows rowsB(t.b, {{"Serie", true}, {"film.avi", true}});
        EXPECT_TRUE(AddSelectedFiles(st, st, rowsA, ui, {c.verify, {}}));
        EXPECT_TRUE(AddSelectedFiles(st, st, rowsB, ui, {c.verify, {}}));
        EXPECT_EQ(st.FileCount, c.entries) << c.verify;
        EXPECT_EQ(ui.Count("beep"), c.beeps) << c.verify;
        EXPECT_EQ(FindFileItem(st, "film.avi", 0, c.verify), c.verify ? 1 : -1);
        EXPECT_EQ(FindFileItem(st, "Serie", 1, c.verify), c.verify ? 0 : -1);
        EXPECT_EQ(FindFileItem(st, "FILM.AVI", 0, c.verify), -1); // exact, case-sensitive
    }
}

TEST(CopyList, EmptyResultBeepsOnceNonEmptyRedisplays)
{
    TwoFolders t;
    ProgramState st;
    RecordingUi ui;
    VectorRows nothing(t.a, {{"ghost", true}, {"film.avi", false}});
    // Adding nothing to an empty list returns false and beeps once.
    EXPECT_FALSE(AddSelectedFiles(st, st, nothing, ui, {}));
    EXPECT_EQ(ui.Count("beep"), 1);

    VectorRows film(t.a, {{"film.avi", true}});
    EXPECT_TRUE(AddSelectedFiles(st, st, film, ui, {}));
    // Adding nothing to a list with entries redisplays it without a beep.
    EXPECT_TRUE(AddSelectedFiles(st, st, nothing, ui, {}));
    EXPECT_EQ(ui.Count("beep"), 1);
}

TEST(CopyList, TakesAnyNumberOfEntries)
{
    // The list of old stopped at 1,001 entries; a season of episodes does not.
    TwoFolders t;
    ProgramState st;
    // 1500 entries are put in first, so the two new ones land at 1500 and 1501.
    for (int i = 0; i < 1500; ++i)
        st.AddFileItem({"f" + std::to_string(i), i, 0, "/x", "", 0});
    RecordingUi ui;
    VectorRows rows(t.a, {{"Serie", true}, {"film.avi", true}});
    EXPECT_TRUE(AddSelectedFiles(st, st, rows, ui, {}));
    EXPECT_EQ(st.FileCount, 1502);
    EXPECT_EQ(st.FileItems[1500].Name, "Serie");
    EXPECT_EQ(st.FileItems[1501].Name, "film.avi");
    EXPECT_EQ(ui.Count("beep"), 0);
    EXPECT_TRUE(ui.Messages().empty());
    // Indices 0 and 1501 drop the first and last entries; the rest shift down, and the vector
    // shrinks along with FileCount.
    RemoveSelected(st, {0, 1501});
    EXPECT_EQ(st.FileCount, 1500);
    EXPECT_EQ(st.FileItems.size(), 1500u);
    EXPECT_EQ(st.FileItems[0].Name, "f1");
    EXPECT_EQ(st.FileItems[1499].Name, "Serie");
}

TEST(CopyList, ClosingTheWindowStopsTheWholeAdd)
{
    // Two folders selected; the window closes during the first one's walk.
    // The second folder is not walked and nothing more is added.
    TempTree t;
    const std::string top = t.Dir("Top");
    for (const char* d : {"Top/One", "Top/One/a", "Top/One/b", "Top/Two", "Top/Two/c", "Top/Two/d"})
        t.Dir(d);
    ProgramState st;
    HookUi ui;
    // The callback sets the closing flags at the first event turn. The walk then stops after that
    // single turn, adds nothing and clears FolderWalkRunning.
    ui.onEvents = [&] {
        // What the main window's closeEvent does.
        st.StopRequested = true;
        st.Closing = true;
    };
    VectorRows rows(top, {{"One", true}, {"Two", true}});
    EXPECT_FALSE(AddSelectedFiles(st, st, rows, ui, {}));
    EXPECT_EQ(ui.eventTurns, 1);
    EXPECT_EQ(st.FileCount, 0);
    EXPECT_FALSE(st.FolderWalkRunning);
}

TEST(CopyList, WhatTheUserDoesDuringAWalk)
{
    // During the walk's event turn the user presses ADDNAMES again, removes
    // an entry and browses elsewhere; the running add goes on unharmed.
    TwoFolders t;
    ProgramState st;
    st.AddFileItem({"p", 1, 0, "/x", "", 0});
    st.AddFileItem({"q", 2, 0, "/x", "", 0});
    HookUi ui;
    VectorRows rows(t.a, {{"Serie", true}, {"film.avi", true}});
    bool nestedResult = true;
    bool acted = false;
    // acted makes the actions run only at the first event turn. The nested add made while the walk
    // runs returns false and beeps. Removing "p" takes effect, while changing the caption does not
    // rename the film.avi entry being added.
    ui.onEvents = [&] {
        if (acted)
            return;
        acted = true;
        VectorRows again(t.b, {{"film.avi", true}});
        nestedResult = AddSelectedFiles(st, st, again, ui, {});
        RemoveSelected(st, {0});
        rows.rows()[1].caption = "something else";
    };
    EXPECT_TRUE(AddSelectedFiles(st, st, rows, ui, {}));
    EXPECT_FALSE(nestedResult);
    EXPECT_EQ(ui.Count("beep"), 1);
    EXPECT_EQ(Names(st), (std::vector<std::string>{"q@/x", "Serie@" + t.a, "film.avi@" + t.a}));
    EXPECT_EQ(st.FileItems[1].Size, 18);
    EXPECT_FALSE(st.FolderWalkRunning);
}

TEST(CopyList, RemoveKeepsOrderAndClearEmptiesLabels)
{
    ProgramState st;
    for (int i = 0; i < 4; ++i)
        st.AddFileItem({"r" + std::to_string(i), 1000 * (i + 1), 0, "/x", "", 0});
    // The out-of-range index 7 is ignored and the order of the indices does not matter; the
    // remaining entries keep their order. Total is 2000 + 4000 = 6000, shown as 6000/1024 = 5.86,
    // "5.9 KB".
    RemoveSelected(st, {2, 0, 7});
    EXPECT_EQ(Names(st), (std::vector<std::string>{"r1@/x", "r3@/x"}));
    FileListView v = BuildFileListView(st, PeriodFormat());
    EXPECT_EQ(st.TotalBytes, 6000);
    EXPECT_TRUE(v.selectFirstRow);
    EXPECT_EQ(v.listaNomi[0].caption, "r1");
    EXPECT_EQ(v.lbDim, "5.9 KB");

    // After ClearList the size labels are empty, because FormatSize(0) gives "".
    ClearList(st);
    v = BuildFileListView(st, PeriodFormat());
    EXPECT_EQ(st.FileCount, 0);
    EXPECT_EQ(st.TotalBytes, 0);
    EXPECT_TRUE(v.listaNomi.empty());
    EXPECT_TRUE(v.listaSorg.empty());
    EXPECT_FALSE(v.selectFirstRow);
    EXPECT_EQ(v.lbNum, "0");
    EXPECT_EQ(v.nfdc, "0");
    EXPECT_EQ(v.lbDim, "");
    EXPECT_EQ(v.mbdc, "");
}

TEST(CopyList, FreeSpaceLabel)
{
    // A folder that does not exist gives an empty label rather than a number.
    EXPECT_NE(FreeSpaceText("/tmp", ItalianFormat()), "");
    EXPECT_EQ(FreeSpaceText("/no/such/folder", ItalianFormat()), "");
}
