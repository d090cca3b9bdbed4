#include <gtest/gtest.h>

#include <chrono>

#include "MediaFixtures.h"
#include "app/ProgramState.h"
#include "archive/TitleCheck.h"
#include "media/MediaScan.h"
#include "media/MediaTitles.h"
#include "platform/RecordingUi.h"

using namespace vt;
using namespace vt::test;

// Ctrl-C in the CLI reaches the long loops that hand out no event turns
// (the duplicate search, the title check, the header pass) through a
// cancel question; each ends soon after the answer turns to yes.

namespace {
int g_asked = 0;
bool CancelNow() { return ++g_asked > 0; }
} // namespace

TEST(Cancel, DuplicateSearchEndsWithinOneStretchOfRows)
{
    // One long run of titles with the same initial, and the one pair at its
    // end.
    ProgramState s;
    for (int i = 0; i < 10000; ++i) {
        TMediaTitle t;
        t.Titolo = "A" + std::to_string(10000 + i) + ".avi";
        s.MediaTitles.push_back(t);
    }
    s.MediaTitles.push_back(s.MediaTitles.back());
    ProgramState whole = s;
    EXPECT_EQ(FindDuplicateTitles(whole, {}, ItalianFormat()), 1);

    g_asked = 0;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(FindDuplicateTitles(s, {}, ItalianFormat(), &CancelNow), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1)); // a loaded machine still passes
    EXPECT_EQ(g_asked, 1);
    EXPECT_FALSE(s.MediaTitles.back().DuplicateMark);
}

TEST(Cancel, TitleCheckAndHeaderPassStopWhereAsked)
{
    TempTree t;
    const std::string medium = t.Dir("m") + "/";
    for (int i = 0; i < 20; ++i)
        CopyFixture("vga.avi", medium + "f" + std::to_string(10 + i) + ".avi");

    // The title check: the first row is examined, then the answer is yes.
    VectorRows rows(t.Path("m"), {{"f10.avi"}, {"f11.avi"}, {"f12.avi"}});
    FilmArchive archive;
    std::vector<TMediaTitle> media;
    std::int32_t pixels = 0;
    RecordingUi ui;
    ui.cancelAfter = 1;
    RunTitleCheck(CheckMode::Archive, {1, true, true, true}, rows, archive, media, pixels, ui, {});
    EXPECT_TRUE(rows.Selected(0)); // not in the archive
    EXPECT_FALSE(rows.Selected(1));
    EXPECT_FALSE(rows.Selected(2));

    // The header pass after the walk: cancelled before its first round,
    // every title keeps its "-"; not cancelled, every one is read.
    struct Case {
        int cancelAfter;
        const char* ris;
    } cases[] = {{0, "-"}, {-1, "640 x 480"}};
    for (const auto& c : cases) {
        ProgramState state;
        RecordingUi scanUi;
        scanUi.cancelAfter = c.cancelAfter;
        ScanMedium(state, state, state.FilmArchive, medium, scanUi, {true, {}});
        ASSERT_EQ(state.MediaTitles.size(), 20u);
        for (const auto& title : state.MediaTitles)
            EXPECT_EQ(title.Ris, c.ris) << title.Titolo;
    }
}
