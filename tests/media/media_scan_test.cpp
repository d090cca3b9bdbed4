/*
 * Tests the medium scan. ScanMedium walks a folder tree depth first and adds a TMediaTitle row to
 * state.MediaTitles for each name ending in .avi, in any letter case. It can then read each file's
 * resolution and look each name up in the film archive. The fixture builds one tree whose hidden
 * file, hidden folder, folder link, non-avi files and avi-named folder test what gets listed and
 * what gets entered. StartMediaScan, RequestMediaScanStop and FinishMediaScan share ProgramState's
 * running and stop flags, so a started scan must be finished before another can begin. TurnUi lets
 * a test act in the middle of the walk.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <tuple>

#include "app/ProgramState.h"
#include "MediaFixtures.h"
#include "media/MediaScan.h"
#include "platform/Error.h"
#include "platform/RecordingUi.h"
#include "selection/CopyList.h"

using namespace vt;
using namespace vt::test;

namespace {

// RecordingUi that runs a callback at each event turn, as a click during
// the walk would.
class TurnUi : public RecordingUi {
public:
    // Receives the turn count as the base class leaves it, so the first turn passes 1; tests use
    // it to stop the walk or to try a second scan while one runs.
    std::function<void(int turn)> onTurn;
    void ProcessEvents() override
    {
        RecordingUi::ProcessEvents();
        if (onTurn)
            onTurn(eventTurns);
    }
};

class MediaScanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        medium = t.Dir("Films") + "/";
        // a.avi is the only file with a readable header; the progress totals show it holds 72
        // bytes, listed as 7,2E-5.
        CopyFixture("vga.avi", medium + "a.avi");
        t.File("Films/B.AVI", 60); // too short for a header
        t.File("Films/.hidden.avi", 0);
        t.File("Films/notes.txt", 3);
        t.File("Films/clip.avi.txt", 3);
        t.Dir("Films/.secret");
        CopyFixture("vga.avi", medium + ".secret/c.avi");
        // A folder whose name ends in .avi is listed as a title of zero bytes and is also entered.
        t.Dir("Films/Extra.avi");
        SizedFile(medium + "Extra.avi/tiny.avi", 5);
        SizedFile(medium + "Extra.avi/ten.Avi", 10);
        t.Dir("Films/Old");
        SizedFile(medium + "Old/d.avi", 2500000);
        SizedFile(medium + "Old/e.avi", 100);
        t.Link(medium + "Old", "Films/link"); // a link to a folder is not entered
        // Only a.avi and d.avi get set dates, and these two dates are the ones the listing test
        // checks.
        SetLocalDate(medium + "a.avi", 2008, 12, 31);
        SetLocalDate(medium + "Old/d.avi", 2009, 1, 1);
    }

    // Returns one field of every row, in table order.
    std::vector<std::string> Column(std::string TMediaTitle::*field) const { return TitleField(state.MediaTitles, field); }

    TempTree t;
    std::string medium;
    ProgramState state;
    TurnUi ui;
};

using Names = std::vector<std::string>;

} // namespace

TEST_F(MediaScanTest, WalksDepthFirstListingEveryAviNameInAnyCase)
{
    std::vector<std::string> shown;
    EXPECT_TRUE(ScanMedium(state, state, state.FilmArchive, medium, ui, {false, [&](const std::string& p) { shown.push_back(p); }}));
    // Within a folder, names sort ignoring case (".hidden" < "a" < "B" < "Extra"), and a folder's
    // own rows come before the rows of the folders below it; .secret, the link and the .txt names
    // give no rows.
    EXPECT_EQ(Column(&TMediaTitle::Titolo),
              (Names{".hidden.avi", "a.avi", "B.AVI", "Extra.avi", "ten.Avi", "tiny.avi", "d.avi", "e.avi"}));
    const std::string extra = medium + "Extra.avi/", old = medium + "Old/";
    EXPECT_EQ(Column(&TMediaTitle::Path), (Names{medium, medium, medium, medium, extra, extra, old, old}));
    // DimMB is bytes divided by a million with a comma decimal: 72 gives 7,2E-5, 2500000 gives 2,5
    // and 100 gives 0,0001.
    EXPECT_EQ(Column(&TMediaTitle::DimMB), (Names{"0", "7,2E-5", "6E-5", "0", "1E-5", "5E-6", "2,5", "0,0001"}));
    EXPECT_EQ(state.MediaTitles[1].Data, "31-12-2008");
    EXPECT_EQ(state.MediaTitles[6].Data, "01-01-2009");
    // No archive and no resolution pass.
    for (const auto& r : state.MediaTitles) {
        EXPECT_EQ(r.DB, "-");
        EXPECT_FALSE(r.InArchive);
        EXPECT_EQ(r.Ris, "-");
        EXPECT_FALSE(r.DuplicateMark);
    }
    // One event turn per folder, each folder shown as it is entered, all
    // under the busy cursor.
    EXPECT_EQ(shown, (Names{medium, extra, old}));
    EXPECT_EQ(ui.eventTurns, 3);
    // The busy cursor is the first recorded event and idle the last, so the whole walk runs
    // between them.
    EXPECT_EQ(ui.events.front().kind, "busy");
    EXPECT_EQ(ui.events.back().kind, "idle");
    EXPECT_FALSE(state.FolderWalkRunning);
}

TEST_F(MediaScanTest, ProgressCountsFoldersTitlesAndFileBytesAfterEachFolder)
{
    std::vector<MediaScanProgress> seen;
    MediaScanOptions options;
    options.progress = [&](const MediaScanProgress& p) { seen.push_back(p); };
    ASSERT_TRUE(ScanMedium(state, state, state.FilmArchive, medium, ui, options));
    // A folder named like a title counts as a title of no bytes.
    const std::vector<std::tuple<int, std::size_t, std::int64_t, std::string>> want{
        {1, 4, 132, medium}, {2, 6, 147, medium + "Extra.avi/"}, {3, 8, 2500247, medium + "Old/"}};
    ASSERT_EQ(seen.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(std::tie(seen[i].folders, seen[i].titles, seen[i].bytes, seen[i].folder),
                  std::tie(std::get<0>(want[i]), std::get<1>(want[i]), std::get<2>(want[i]), std::get<3>(want[i])))
            << i;
}

TEST_F(MediaScanTest, ResolutionPassAndRecordNumbers)
{
    // Records are numbered in Add order, so "Altro.avi" is 1, "b.avi" is 2 and "d.avi" is 3; B.AVI
    // gets 2 and d.avi gets 3.
    dfilm b;
    b.titolo = "b.avi"; // the name index ignores letter case
    dfilm other;
    other.titolo = "Altro.avi";
    dfilm d;
    d.titolo = "d.avi";
    state.FilmArchive.Add(other);
    state.FilmArchive.Add(b);
    state.FilmArchive.Add(d);
    ASSERT_TRUE(ScanMedium(state, state, state.FilmArchive, medium, ui, {true, {}}));
    // Folders, the empty hidden file and the 60-byte B.AVI give " a.d."; d.avi and e.avi are read
    // but give "0 x 0".
    EXPECT_EQ(Column(&TMediaTitle::Ris),
              (Names{" a.d.", "640 x 480", " a.d.", " a.d.", " a.d.", " a.d.", "0 x 0", "0 x 0"}));
    EXPECT_EQ(Column(&TMediaTitle::DB), (Names{"-", "-", "2", "-", "-", "-", "3", "-"}));
    EXPECT_TRUE(state.MediaTitles[2].InArchive);
    EXPECT_FALSE(state.MediaTitles[1].InArchive);
}

TEST_F(MediaScanTest, StopEndsTheWalkAtTheNextFolderButNotTheResolutionPass)
{
    struct Case {
        int stopAtTurn;
        Names titles;
    };
    const Case cases[] = {
        {1, {".hidden.avi", "a.avi", "B.AVI", "Extra.avi"}},
        {2, {".hidden.avi", "a.avi", "B.AVI", "Extra.avi", "ten.Avi", "tiny.avi"}},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh state, with the path built from the medium without its
        // trailing slash.
        state = ProgramState{};
        state.MediaPath = MediaPathFor(medium.substr(0, medium.size() - 1));
        ui.onTurn = [&](int turn) {
            if (turn == c.stopAtTurn)
                RequestMediaScanStop(state, state);
        };
        ui.eventTurns = 0;
        ASSERT_TRUE(StartMediaScan(state, state, state.FilmArchive, ui, {true, {}}));
        EXPECT_EQ(Column(&TMediaTitle::Titolo), c.titles) << c.stopAtTurn;
        EXPECT_EQ(state.MediaTitles[1].Ris, "640 x 480");
        // A stop asked for during turn N ends the walk before the next folder, so exactly N turns
        // run.
        EXPECT_EQ(ui.eventTurns, c.stopAtTurn);
        EXPECT_TRUE(state.MediaScanRunning); // until the list window closes
        FinishMediaScan(state);
        EXPECT_FALSE(state.MediaScanRunning);
    }
    // Without a running scan the stop button does nothing.
    state.StopRequested = false;
    RequestMediaScanStop(state, state);
    EXPECT_FALSE(state.StopRequested);
}

TEST_F(MediaScanTest, RefusesAnotherWalkWhileOneRuns)
{
    RecordingUi plain;
    // No medium path has been set yet, so the start is refused with an error message.
    EXPECT_FALSE(StartMediaScan(state, state, state.FilmArchive, plain, {}));
    EXPECT_EQ(plain.Messages(), (Names{"Selezionare un Media"}));
    EXPECT_EQ(plain.events[0].icon, MsgIcon::Error);

    state.MediaPath = medium;
    VectorRows rows(medium, {{"a.avi", true}});
    bool secondScan = true, addNames = true;
    std::size_t rowsAtTurn = 0;
    // At turn 1 the first folder's 4 rows are already in the table; both the second scan and the
    // add are refused, each with a beep.
    ui.onTurn = [&](int turn) {
        if (turn != 1)
            return;
        rowsAtTurn = state.MediaTitles.size();
        secondScan = StartMediaScan(state, state, state.FilmArchive, ui, {});
        addNames = AddSelectedFiles(state, state, rows, ui, {});
    };
    ASSERT_TRUE(StartMediaScan(state, state, state.FilmArchive, ui, {}));
    EXPECT_FALSE(secondScan);
    EXPECT_FALSE(addNames);
    EXPECT_EQ(ui.Count("beep"), 2);
    EXPECT_EQ(state.FileCount, 0);
    EXPECT_EQ(rowsAtTurn, 4u);
    EXPECT_EQ(state.MediaTitles.size(), 8u); // the first scan's table was not emptied

    // The list window is open: still no second scan; after it, a new scan
    // replaces the rows.
    EXPECT_FALSE(StartMediaScan(state, state, state.FilmArchive, plain, {}));
    FinishMediaScan(state);
    // The extra row shows that the next scan replaces the table rather than appending to it.
    state.MediaTitles.push_back({});
    ui.onTurn = {};
    ASSERT_TRUE(StartMediaScan(state, state, state.FilmArchive, ui, {}));
    EXPECT_EQ(state.MediaTitles.size(), 8u);
}

TEST(MediaScan, MediaPathAndSizeTexts)
{
    EXPECT_EQ(MediaPathFor("/srv/Films"), "/srv/Films/");
    // A slash is appended even to the root.
    EXPECT_EQ(MediaPathFor("/"), "//");
    const struct {
        long long bytes;
        const char* text;
    } sizes[] = {{0, "0"}, {5, "5E-6"}, {10, "1E-5"}, {100, "0,0001"}, {2500000, "2,5"},
                 {700123456, "700,123456"}, {4700000000LL, "4700"}};
    for (const auto& s : sizes)
        EXPECT_EQ(MediaSizeText(s.bytes, ItalianFormat()), s.text) << s.bytes;
    EXPECT_EQ(MediaSizeText(2500000, PeriodFormat()), "2.5");
}

TEST(MediaScan, EndTextCountsTheUnreadFolders)
{
    // Singular and plural forms follow the counts; the stopped text leaves out the folder count.
    EXPECT_EQ(ScanEndText(12, 2, false), "Scansione finita: 12 titoli, 2 cartelle non lette");
    EXPECT_EQ(ScanEndText(1, 1, false), "Scansione finita: 1 titolo, 1 cartella non letta");
    EXPECT_EQ(ScanEndText(0, 0, true), "Scansione fermata: 0 titoli");
    EXPECT_EQ(SkippedFolderText("/m/chiusa", EACCES), "cartella non letta: /m/chiusa (" + SystemErrorText(EACCES) + ")");
}

TEST(MediaScan, AFifoTitleWithAWriterFailsAtOnceAmongManyTitles)
{
    // 16 titles or more go through the batched reads; the FIFO (its
    // writer end held open, so a read would wait) must not stop them.
    TempTree t;
    const std::string medium = t.Dir("m") + "/";
    // The names t10 to t49 all have two digits, so their text order matches the numeric order of
    // want, and all of them sort after pipe.avi.
    for (int i = 0; i < 40; ++i)
        CopyFixture("vga.avi", medium + "t" + std::to_string(10 + i) + ".avi");
    FifoWithWriter fifo(medium + "pipe.avi");
    ASSERT_GE(fifo.fd, 0);
    // Running in a child turns a hang into r.finished being false instead of a blocked test run.
    ChildResult r = RunInChild([&] {
        ProgramState state;
        RecordingUi ui;
        ScanMedium(state, state, state.FilmArchive, medium, ui, {true, {}});
        std::string out;
        for (const auto& title : state.MediaTitles)
            out += title.Titolo + "=" + title.Ris + ";";
        return out;
    });
    ASSERT_TRUE(r.finished) << "the scan hung";
    std::string want = "pipe.avi= a.d.;";
    for (int i = 0; i < 40; ++i)
        want += "t" + std::to_string(10 + i) + ".avi=640 x 480;";
    EXPECT_EQ(r.text, want);
}
