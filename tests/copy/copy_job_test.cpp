#include <gtest/gtest.h>

#include "app/ProgramState.h"
#include "CopyTestUtil.h"
#include "FakeCopier.h"
#include "copy/CopyJob.h"
#include "platform/RecordingUi.h"

namespace {

using namespace vt::copytest;

vt::CopyOutcome Outcome(bool failed, bool aborted, std::string error = {}, bool complete = false)
{
    vt::CopyOutcome o;
    o.failed = failed;
    o.aborted = aborted;
    o.error = std::move(error);
    o.complete = complete;
    return o;
}

// The screen of the copy job as the window has it after the calls.
class FakeView : public vt::CopyJobView {
public:
    std::vector<int> entryState, destState;
    std::vector<std::pair<std::string, std::string>> destTexts;
    std::int64_t barMax = -1, barPos = -1;
    std::vector<std::int64_t> positions; // every position set, in order
    std::vector<std::string> log;        // entry and destination states, in order
    std::vector<int> scrolled;
    std::string total = "0:00:00";
    std::string summary;
    std::vector<std::pair<int, std::vector<std::string>>> skippedInside;
    bool startEnabled = true;
    int disabledCount = 0;
    std::vector<vt::CopyFailureRow> failures;
    std::vector<std::string> entryHint, destHint;
    std::vector<std::string> ended; // "row@dest=state", as each entry ends on a destination

    template <class T>
    static T& At(std::vector<T>& v, int row, T blank = T())
    {
        if (v.size() <= static_cast<std::size_t>(row))
            v.resize(static_cast<std::size_t>(row) + 1, blank);
        return v[static_cast<std::size_t>(row)];
    }
    void SetEntryState(int row, int s) override
    {
        At(entryState, row, -1) = s;
        log.push_back("e" + std::to_string(row) + "=" + std::to_string(s));
    }
    void ScrollEntryIntoView(int row) override { scrolled.push_back(row); }
    void SetDestState(int row, int s) override
    {
        At(destState, row, -1) = s;
        log.push_back("d" + std::to_string(row) + "=" + std::to_string(s));
    }
    void SetDestTexts(int row, const std::string& t, const std::string& mbs) override
    {
        At(destTexts, row) = {t, mbs};
    }
    void SetProgressMax(std::int64_t m) override { barMax = m; }
    void SetProgressPosition(std::int64_t p) override
    {
        barPos = p;
        positions.push_back(p);
    }
    void SetTotalTime(const std::string& t) override { total = t; }
    void SetSummary(const std::string& t) override { summary = t; }
    void EntrySkippedInside(int row, const std::vector<std::string>& targets) override
    {
        skippedInside.push_back({row, targets});
    }
    void SetStartEnabled(bool e) override
    {
        startEnabled = e;
        disabledCount += !e;
    }
    void AddFailure(const vt::CopyFailureRow& f) override { failures.push_back(f); }
    void SetEntryHint(int row, const std::string& t) override { At(entryHint, row) = t; }
    void SetDestHint(int row, const std::string& t) override { At(destHint, row) = t; }
    void EntryEnded(int row, int dest, int s) override
    {
        ended.push_back(std::to_string(row) + "@" + std::to_string(dest) + "=" + std::to_string(s));
    }
};

class CopyJobTest : public ::testing::Test {
protected:
    CopyJobTest()
    {
        copier.bytesOf = [this](const std::string& source) { return sizes[source]; };
    }
    void AddEntry(const std::string& name, std::int64_t size, bool folder = false)
    {
        AddCopyEntry(state, src.path(), name, size, folder);
        sizes[src / name] = size;
    }
    std::string AddDest(const std::string& name)
    {
        const std::string dir = dst / name;
        std::filesystem::create_directories(dir);
        state.DestItems[static_cast<std::size_t>(state.DestCount++)].Directory = dir;
        return dir;
    }
    vt::CopyJobOptions Options()
    {
        vt::CopyJobOptions o;
        o.programFolder = program.path() + "/";
        o.ticks = [this] { return clock; };
        o.format = vt::PeriodFormat();
        return o;
    }
    std::vector<std::string> Sounds() const
    {
        std::vector<std::string> out;
        for (const auto& e : ui.events)
            if (e.kind == "sound")
                out.push_back(e.text.substr(e.text.rfind('/') + 1));
        return out;
    }

    ScratchDir src, dst, program;
    vt::ProgramState state;
    vt::RecordingUi ui;
    FakeCopier copier;
    FakeView view_;
    std::uint32_t clock = 5000;
    std::map<std::string, std::int64_t> sizes;
};

// One destination; 50,000,000 and 30,000,000 bytes, the second already
// there and RBSKIPFILE checked.
TEST_F(CopyJobTest, SkipsAnExistingFileAndMeasuresWhatWasCopied)
{
    AddEntry("uno.avi", 50000000);
    AddEntry("due.avi", 30000000);
    const std::string d = AddDest("D");
    WriteFile(d + "/due.avi", "");
    WriteFile(program / "FineDest.wav", "RIFF");
    WriteFile(program / "FineJob.wav", "RIFF");
    copier.onCopy = [this] { clock += 19; }; // one second: (19 + 9) * 92 div 1675 = 1

    vt::CopyJobResult r = vt::RunCopyJob(state, state, Options(), view_, ui, copier);

    EXPECT_FALSE(r.aborted);
    EXPECT_EQ(r.copied, 1);
    EXPECT_EQ(r.skipped, 1);
    ASSERT_EQ(copier.calls.size(), 1u);
    EXPECT_EQ(copier.calls[0].sources, std::vector<std::string>{src / "uno.avi"});
    EXPECT_EQ(copier.calls[0].destFolder, d);
    EXPECT_TRUE(copier.calls[0].showProgress);

    EXPECT_EQ(view_.barMax, 80000);
    // The file already there counts as placed: the bar is full at the end.
    EXPECT_EQ(view_.positions, (std::vector<std::int64_t>{0, 50000, 80000, 80000}));
    EXPECT_EQ(view_.log, (std::vector<std::string>{"d0=0", "e0=0", "e1=0", "d0=1", "e0=1", "e0=2", "e1=1", "e1=4",
                                                  "d0=2"}));
    EXPECT_EQ(view_.scrolled, (std::vector<int>{0, 1}));
    // 50,000,000 bytes in one second: the skipped file is not counted.
    EXPECT_EQ(view_.destTexts[0], (std::pair<std::string, std::string>{"00:00:01", "47.68"}));
    EXPECT_EQ(view_.total, "00:00:01");
    EXPECT_EQ(state.CopiedBytes, 50000000);
    EXPECT_FALSE(state.CopyRunning);
    EXPECT_TRUE(view_.startEnabled);
    EXPECT_EQ(view_.disabledCount, 1);
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"FineDest.wav", "FineJob.wav"}));
}

// RBOVERWRITE: nothing is tested, a failed entry is marked and listed (no
// box) and the job goes on; a folder is never skipped, since the skip test
// looks for files only.
TEST_F(CopyJobTest, OverwriteFailuresAndFolders)
{
    AddEntry("uno.avi", 1000);
    AddEntry("due.avi", 2000);
    const std::string d = AddDest("D");
    WriteFile(d + "/uno.avi", "");
    copier.outcomes = {Outcome(true, false, "errore"), {}};
    vt::CopyJobOptions o = Options();
    o.skipExisting = false;
    vt::CopyJobResult r = vt::RunCopyJob(state, state, o, view_, ui, copier);
    EXPECT_EQ(copier.calls.size(), 2u);
    EXPECT_EQ(r.failed, 1);
    EXPECT_EQ(view_.entryState, (std::vector<int>{3, 2}));
    EXPECT_EQ(state.CopiedBytes, 2000);
    EXPECT_TRUE(ui.Messages().empty());
    ASSERT_EQ(view_.failures.size(), 1u);
    EXPECT_EQ(view_.failures[0].text, "errore");
    EXPECT_EQ(view_.destState[0], vt::kDestPartial);

    vt::ProgramState folders;
    state = folders;
    AddEntry("Serie", 10, true);
    const std::string d2 = AddDest("E");
    std::filesystem::create_directories(d2 + "/Serie");
    copier.calls.clear();
    vt::RunCopyJob(state, state, Options(), view_, ui, copier);
    EXPECT_EQ(copier.calls.size(), 1u);
}

// Three destinations, the user cancels during the second.
TEST_F(CopyJobTest, AbortDuringTheSecondDestination)
{
    AddEntry("uno.avi", 4000);
    AddEntry("due.avi", 6000);
    AddDest("A");
    AddDest("B");
    AddDest("C");
    WriteFile(program / "FineDest.wav", "RIFF");
    WriteFile(program / "FineJob.wav", "RIFF");
    copier.outcomes = {{}, {}, Outcome(false, true)};
    copier.onCopy = [this] { clock += 40; };
    vt::CopyJobResult r = vt::RunCopyJob(state, state, Options(), view_, ui, copier);

    EXPECT_TRUE(r.aborted);
    EXPECT_EQ(copier.calls.size(), 3u); // nothing after the cancel
    EXPECT_EQ(view_.destState, (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(view_.destTexts[0].first, "00:00:04");
    EXPECT_EQ(view_.destTexts[1], (std::pair<std::string, std::string>{"???", "???"}));
    EXPECT_EQ(view_.destTexts[2], (std::pair<std::string, std::string>{"???", "???"}));
    // The cancelled row stays "being copied"; the next keeps what it got so far.
    EXPECT_EQ(view_.entryState, (std::vector<int>{1, 2}));
    EXPECT_EQ(view_.total, "?:??:??");
    EXPECT_EQ(view_.barMax, 30);
    EXPECT_EQ(view_.barPos, 10); // where the bar was, not full
    EXPECT_EQ(Sounds(), std::vector<std::string>{"FineDest.wav"});
    EXPECT_FALSE(state.CopyRunning);
    EXPECT_TRUE(view_.startEnabled);

    // A new job starts at once and resets the screen.
    copier.calls.clear();
    r = vt::RunCopyJob(state, state, Options(), view_, ui, copier);
    EXPECT_FALSE(r.aborted);
    EXPECT_EQ(copier.calls.size(), 6u);
    EXPECT_EQ(view_.destState, (std::vector<int>{2, 2, 2}));
}

// An empty copy list gives each destination its time, "na" and its voice;
// an empty destination list gives only the total time and the final voice.
// Without the sound files the job is silent.
TEST_F(CopyJobTest, EmptyListsAndMissingVoices)
{
    WriteFile(program / "FineDest.wav", "RIFF");
    WriteFile(program / "FineJob.wav", "RIFF");
    AddDest("A");
    vt::RunCopyJob(state, state, Options(), view_, ui, copier);
    EXPECT_EQ(view_.destTexts[0], (std::pair<std::string, std::string>{"00:00:00", "na"}));
    EXPECT_EQ(view_.total, "00:00:00");
    EXPECT_EQ(view_.barMax, 0);
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"FineDest.wav", "FineJob.wav"}));

    ui.events.clear();
    state.DestCount = 0;
    FakeView none;
    vt::RunCopyJob(state, state, Options(), none, ui, copier);
    EXPECT_EQ(none.total, "00:00:00");
    EXPECT_EQ(Sounds(), std::vector<std::string>{"FineJob.wav"});

    ui.events.clear();
    vt::CopyJobOptions quiet = Options();
    quiet.vocal = false;
    vt::RunCopyJob(state, state, quiet, none, ui, copier);
    std::filesystem::remove(program / "FineJob.wav");
    vt::RunCopyJob(state, state, Options(), none, ui, copier);
    EXPECT_TRUE(Sounds().empty());
    EXPECT_TRUE(copier.calls.empty());
}

// A cancel that came while the first entry was being completed: the entry
// is whole and counts as copied, nothing further starts, and the job says
// what was done. A stop asked between entries (Ctrl-C) ends it the same way.
TEST_F(CopyJobTest, LateCancelAndStopEndTheWholeJob)
{
    AddEntry("uno.avi", 4000);
    AddEntry("due.avi", 6000);
    AddDest("A");
    AddDest("B");
    copier.outcomes = {Outcome(false, true, "", true)};
    vt::CopyJobResult r = vt::RunCopyJob(state, state, Options(), view_, ui, copier);
    EXPECT_TRUE(r.aborted);
    EXPECT_EQ(copier.calls.size(), 1u);
    EXPECT_EQ(view_.entryState, (std::vector<int>{2, 0}));
    EXPECT_EQ(view_.destState, (std::vector<int>{1, 0}));
    EXPECT_EQ(state.CopiedBytes, 4000);
    EXPECT_EQ(view_.total, "?:??:??");
    const std::string expected = "Copia interrotta: nessun altro file è stato iniziato.\n"
                                 "Destinazione 1 di 2 (" + dst / "A" + "): 1 file copiato, 0 saltati, 0 non riusciti; "
                                 "interrotta dopo 1 di 2 elementi\n"
                                 "Destinazione 2 di 2 (" + dst / "B" + "): non toccata";
    EXPECT_EQ(view_.summary, expected);
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{expected});

    int asked = 0;
    vt::CopyJobOptions o = Options();
    o.stopRequested = [&] { return ++asked > 2; }; // before the first destination, before entry 1: no
    copier.calls.clear();
    r = vt::RunCopyJob(state, state, o, view_, ui, copier);
    EXPECT_TRUE(r.aborted);
    EXPECT_EQ(copier.calls.size(), 1u);
    EXPECT_FALSE(state.CopyRunning);
}

// Each request knows where it stands in the job (for "Destinazione 1 di 2"
// and the job's bar), the bar follows the bytes inside an entry, skip mode
// reaches the copier, and what it left inside a folder is reported. The
// finished job keeps its summary.
TEST_F(CopyJobTest, RequestsKnowTheirPlaceAndTheBarMovesWithin)
{
    AddEntry("grande.avi", 50000000);
    AddEntry("Serie", 1000, true);
    AddDest("A");
    AddDest("B");
    std::vector<std::int64_t> seen;
    copier.onCopy = [&] {
        const auto& c = copier.calls.back();
        c.place.advanced(c.place.entry == 0 ? 20000000 : 999999999); // never past the entry
        seen.push_back(view_.barPos);
        clock += 19;
    };
    vt::CopyOutcome inside;
    inside.skipped = {dst / "A/Serie/ep1.avi"};
    copier.outcomes = {{}, inside, {}, {}};
    vt::CopyJobResult r = vt::RunCopyJob(state, state, Options(), view_, ui, copier);
    ASSERT_EQ(copier.calls.size(), 4u);
    EXPECT_TRUE(copier.calls[0].skipExisting);
    const auto& p = copier.calls[3].place;
    EXPECT_EQ(p.dest, 1);
    EXPECT_EQ(p.destCount, 2);
    EXPECT_EQ(p.entry, 1);
    EXPECT_EQ(p.entryCount, 2);
    EXPECT_EQ(p.jobBytes, 2 * 50001000);
    EXPECT_EQ(p.doneBytes, 50001000 + 50000000);
    EXPECT_EQ(seen, (std::vector<std::int64_t>{20000, 50001, 70001, 100002}));
    EXPECT_EQ(r.skippedInside, 1);
    ASSERT_EQ(view_.skippedInside.size(), 1u);
    EXPECT_EQ(view_.skippedInside[0].first, 1);
    EXPECT_EQ(view_.entryState, (std::vector<int>{2, 2}));
    EXPECT_EQ(view_.summary.substr(0, view_.summary.find('\n')), "Copia terminata in 00:00:04.");
    EXPECT_NE(view_.summary.find("Destinazione 2 di 2 (" + dst / "B" + "): 2 file copiati, 0 saltati, 0 non riusciti; "
                                 "tempo 00:00:02, 23.84 MB/s"),
              std::string::npos)
        << view_.summary;
    EXPECT_NE(view_.summary.find("1 file già presente lasciato com'era"), std::string::npos) << view_.summary;
}

vt::CopyOutcome DiskFull(const std::string& source)
{
    vt::CopyOutcome o = Outcome(true, false, "Impossibile copiare " + source + " in /A: Spazio esaurito sul device");
    o.failedItems = {{source, "Spazio esaurito sul device"}};
    o.diskFull = true;
    return o;
}

// A destination whose disk fills up is ended there: nothing more is tried
// on it, no box is shown, and the other destination gets the whole list.
// Each failure is one row (file, destination, reason); each row and each
// destination says where things got.
TEST_F(CopyJobTest, AFullDiskEndsItsDestinationAndTheOthersGoOn)
{
    AddEntry("uno.avi", 1000);
    AddEntry("due.avi", 2000);
    AddEntry("tre.avi", 3000);
    const std::string a = AddDest("A");
    const std::string b = AddDest("B");
    copier.outcomes = {{}, DiskFull(src / "due.avi")};
    vt::CopyJobResult r = vt::RunCopyJob(state, state, Options(), view_, ui, copier);

    ASSERT_EQ(copier.calls.size(), 5u); // two on A, three on B
    EXPECT_EQ(copier.calls[2].destFolder, b);
    EXPECT_TRUE(ui.Messages().empty()); // no box per file
    EXPECT_EQ(view_.ended, (std::vector<std::string>{"0@0=2", "1@0=3", "2@0=3", "0@1=2", "1@1=2", "2@1=2"}));
    ASSERT_EQ(r.failures.size(), 2u);
    EXPECT_EQ(view_.failures.size(), 2u);
    EXPECT_EQ(r.failures[0].file, src / "due.avi");
    EXPECT_EQ(r.failures[0].destFolder, a);
    EXPECT_EQ(r.failures[0].reason, "Spazio esaurito sul device");
    EXPECT_EQ(r.failures[1].file, src / "tre.avi");
    EXPECT_EQ(r.failures[1].reason, "non tentato: il disco della destinazione è pieno");

    EXPECT_EQ(view_.destState, (std::vector<int>{vt::kDestPartial, vt::kDestDone}));
    EXPECT_EQ(view_.destHint[0], "2 di 3 elementi non copiati (disco pieno: 1 elemento non tentato)");
    EXPECT_EQ(view_.destHint[1], "Tutti gli elementi sono nella destinazione");
    EXPECT_EQ(view_.entryState, (std::vector<int>{vt::kEntryCopied, vt::kEntryPartial, vt::kEntryPartial}));
    EXPECT_EQ(view_.entryHint[0], "Presente in ogni destinazione\n" + a + ": copiato\n" + b + ": copiato");
    EXPECT_EQ(view_.entryHint[2], "Copiato solo in 1 di 2 destinazioni\n" + a + ": non tentato (disco pieno)\n" + b +
                                      ": copiato");
    // The bar counts what got somewhere: the full disk's share never fills it.
    EXPECT_EQ(view_.barMax, 12);
    EXPECT_EQ(view_.barPos, 7);
    EXPECT_NE(view_.summary.find("1 file copiato, 0 saltati, 1 non riuscito; disco pieno: 1 elemento non tentato"),
              std::string::npos)
        << view_.summary;
    EXPECT_NE(view_.summary.find("2 file non copiati, elencati uno per uno"), std::string::npos) << view_.summary;
}

// A destination that got nothing says so, and so do the rows; a destination
// left out before the job is not touched and counts for nothing.
TEST_F(CopyJobTest, NothingCopiedAndLeftOutDestinations)
{
    AddEntry("uno.avi", 1000);
    const std::string a = AddDest("A");
    const std::string b = AddDest("B");
    copier.outcomes = {Outcome(true, false, "Impossibile copiare x in y: Permesso negato")};
    vt::CopyJobOptions o = Options();
    vt::CopyJobResult r = vt::RunCopyJob(state, state, o, view_, ui, copier);
    EXPECT_EQ(view_.destState, (std::vector<int>{vt::kDestNone, vt::kDestDone}));
    EXPECT_EQ(view_.destHint[0], "Nessun elemento copiato");
    EXPECT_EQ(view_.entryState, (std::vector<int>{vt::kEntryPartial}));
    ASSERT_EQ(r.failures.size(), 1u);
    EXPECT_EQ(r.failures[0].reason, "Impossibile copiare x in y: Permesso negato");

    copier.calls.clear();
    copier.outcomes = {Outcome(true, false, "no")};
    o.leftOut = {false, true};
    FakeView v;
    r = vt::RunCopyJob(state, state, o, v, ui, copier);
    ASSERT_EQ(copier.calls.size(), 1u);
    EXPECT_EQ(copier.calls[0].destFolder, a);
    EXPECT_EQ(v.destState, (std::vector<int>{vt::kDestNone, vt::kDestLeftOut}));
    EXPECT_EQ(v.destHint[1], "Esclusa prima della copia");
    EXPECT_EQ(v.entryState, (std::vector<int>{vt::kEntryFailed})); // nowhere among those that took part
    EXPECT_EQ(v.barMax, 1);
    EXPECT_EQ(v.barPos, 0);
    EXPECT_NE(v.summary.find("Destinazione 2 di 2 (" + b + "): esclusa prima della copia"), std::string::npos);

    // Skipped everywhere: the row says so, not "copied".
    WriteFile(a + "/uno.avi", "");
    WriteFile(b + "/uno.avi", "");
    FakeView w;
    vt::RunCopyJob(state, state, Options(), w, ui, copier);
    EXPECT_EQ(w.entryState, (std::vector<int>{vt::kEntrySkipped}));
    EXPECT_EQ(w.destState, (std::vector<int>{vt::kDestDone, vt::kDestDone}));
}

// A second start while one runs is refused with a message.
TEST_F(CopyJobTest, SecondStartIsRefusedWithAMessage)
{
    state.CopyRunning = true;
    vt::RunCopyJob(state, state, Options(), view_, ui, copier);
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{vt::kCopyAlreadyRunningText});
    EXPECT_TRUE(copier.calls.empty());
}

TEST(CopyJob, ThroughputText)
{
    EXPECT_EQ(vt::ThroughputText(80000000, 1, vt::ItalianFormat()), "76,29");
    EXPECT_EQ(vt::ThroughputText(1048576, 100, vt::ItalianFormat()), "0,01");
    EXPECT_EQ(vt::ThroughputText(80000000, 0, vt::ItalianFormat()), "na");
}

} // namespace

// With the real copier the summary counts files, inside folder entries
// too, and a destination's throughput is that of the bytes written: a
// folder entry that failed in part still wrote its other files, and a run
// that found everything there wrote nothing.
TEST_F(CopyJobTest, TheSummaryCountsFilesAndTheSpeedOfWhatWasWritten)
{
    WriteFile(src / "Serie/ep1.avi", Pattern(1 << 20, 1));
    WriteFile(src / "Serie/ep2.avi", Pattern(2 << 20, 2));
    ASSERT_EQ(mkfifo((src / "Serie/tubo").c_str(), 0644), 0); // cannot be copied
    AddEntry("Serie", 3 << 20, true);
    const std::string d = AddDest("D");
    struct Ticking : vt::DiskCopier {
        std::uint32_t& clock;
        explicit Ticking(std::uint32_t& c) : clock(c) {}
        vt::CopyOutcome Copy(const std::vector<std::string>& s, const std::string& d,
                             const vt::CopyRequest& r) override
        {
            clock += 19; // one second
            return vt::DiskCopier::Copy(s, d, r);
        }
    } disk(clock);
    vt::CopyJobOptions o = Options();
    o.hideApi = true;

    vt::CopyJobResult r = vt::RunCopyJob(state, state, o, view_, ui, disk);
    EXPECT_EQ(r.failed, 1);
    EXPECT_NE(view_.summary.find("): 2 file copiati, 0 saltati, 1 non riuscito; tempo 00:00:01, 3.00 MB/s"),
              std::string::npos)
        << view_.summary;
    EXPECT_EQ(view_.destTexts[0].second, "3.00");

    std::filesystem::remove(src / "Serie/tubo");
    r = vt::RunCopyJob(state, state, o, view_, ui, disk);
    EXPECT_EQ(r.failed, 0);
    EXPECT_NE(view_.summary.find("): 0 file copiati, 2 saltati, 0 non riusciti; tempo 00:00:01, 0.00 MB/s"),
              std::string::npos)
        << view_.summary;
}
