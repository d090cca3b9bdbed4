#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "rename/AutoRename.h"
#include "rename/RenameJournal.h"
#include "support/TestSupport.h"
#include "../selection/TempTree.h"

using namespace vt;
using vt::test::TempTree;
namespace fs = std::filesystem;

namespace {

// Ticked rows renaming "fNN.avi" to "Film NN.avi".
std::vector<TRenameRow> Rows(int n)
{
    std::vector<TRenameRow> rows;
    for (int i = 0; i < n; ++i) {
        TRenameRow r;
        r.Ticked = true;
        r.FileName = "f" + std::to_string(100 + i) + ".avi";
        r.OldTitle = "f" + std::to_string(100 + i);
        r.NewTitle = "Film " + std::to_string(100 + i);
        rows.push_back(r);
    }
    return rows;
}

void MakeFiles(const TempTree& t, int n)
{
    for (int i = 0; i < n; ++i)
        std::ofstream(t.Path("films/f" + std::to_string(100 + i) + ".avi")) << i;
}

int Count(const std::string& dir, const std::string& prefix)
{
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir))
        n += e.path().filename().string().rfind(prefix, 0) == 0;
    return n;
}

} // namespace

// A pass of 50 renames and a single rename after it: undo gives back the
// last pass first, then the one before, every name as it was; the journal
// then holds nothing to undo.
TEST(RenameJournal, UndoGivesBackEveryNameOfThePass)
{
    TempTree t;
    t.Dir("films");
    MakeFiles(t, 50);
    RenameJournal journal(t.Path("state/vantaro/rinomine.tsv"));
    std::vector<TRenameRow> rows = Rows(50);
    EXPECT_EQ(RenameTickedRows(rows, t.Path("films"), &journal).succeeded, 50);
    const int single = journal.BeginPass();
    EXPECT_EQ(JournaledRename(journal, single, t.Path("films"), "Film 100.avi", "Il primo.avi"), 0);
    // A rename that fails is on record as failed and is not undone.
    EXPECT_EQ(JournaledRename(journal, journal.BeginPass(), t.Path("films"), "Film 101.avi", "Film 102.avi"), EEXIST);

    const std::vector<PassInfo> passes = ListPasses(journal);
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(passes[0].renames, 50);
    EXPECT_EQ(passes[1].pass, single);

    UndoResult r = UndoPass(journal);
    EXPECT_EQ(r.pass, single);
    EXPECT_EQ(r.restored, 1);
    EXPECT_TRUE(fs::exists(t.Path("films/Film 100.avi")));
    r = UndoPass(journal);
    EXPECT_EQ(r.restored, 50);
    EXPECT_TRUE(r.leftAlone.empty());
    EXPECT_EQ(Count(t.Path("films"), "f1"), 50);
    EXPECT_EQ(Count(t.Path("films"), "Film"), 0);
    EXPECT_EQ(UndoPass(journal).pass, 0);
    EXPECT_EQ(UndoSummaryText(UndoPass(journal)), "Nessuna rinomina da annullare.");
}

// A name taken between the pass and its undo is reported and nothing is
// replaced; the other names come back, and the one left alone stays on
// record to be tried again once the way is clear.
TEST(RenameJournal, ATakenNameIsReportedAndNothingReplaced)
{
    TempTree t;
    t.Dir("films");
    MakeFiles(t, 3);
    RenameJournal journal(t.Path("rinomine.tsv"));
    std::vector<TRenameRow> rows = Rows(3);
    ASSERT_EQ(RenameTickedRows(rows, t.Path("films"), &journal).succeeded, 3);
    std::ofstream(t.Path("films/f101.avi")) << "nuovo";

    UndoResult r = UndoPass(journal);
    EXPECT_EQ(r.restored, 2);
    ASSERT_EQ(r.leftAlone.size(), 1u);
    EXPECT_NE(r.leftAlone[0].find("Film 101.avi"), std::string::npos) << r.leftAlone[0];
    std::ifstream in(t.Path("films/f101.avi"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "nuovo");
    EXPECT_TRUE(fs::exists(t.Path("films/Film 101.avi")));
    EXPECT_NE(UndoSummaryText(r).find("Non ripristinato: "), std::string::npos);

    fs::remove(t.Path("films/f101.avi"));
    r = UndoPass(journal);
    EXPECT_EQ(r.restored, 1);
    EXPECT_TRUE(fs::exists(t.Path("films/f101.avi")));
}

// A pass killed half-way (kill -9 of the process doing it) is undone for the
// renames it made: write-ahead, each rename is on record before it happens.
TEST(RenameJournal, APassKilledHalfWayIsUndoneForWhatItDid)
{
    TempTree t;
    t.Dir("films");
    constexpr int kFiles = 300;
    MakeFiles(t, kFiles);
    const std::string path = t.Path("rinomine.tsv");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        RenameJournal journal(path);
        std::vector<TRenameRow> rows = Rows(kFiles);
        RenameTickedRows(rows, t.Path("films"), &journal);
        _exit(0);
    }
    // Killed once some of the names have changed.
    for (int i = 0; i < 20000 && Count(t.Path("films"), "Film") < 20; ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    kill(child, SIGKILL);
    int st = 0;
    waitpid(child, &st, 0);
    const int renamed = Count(t.Path("films"), "Film");
    ASSERT_GT(renamed, 0);
    if (WIFEXITED(st))
        GTEST_SKIP() << "the pass ended before it could be killed";

    RenameJournal journal(path);
    const UndoResult r = UndoPass(journal);
    EXPECT_EQ(r.restored, renamed);
    EXPECT_TRUE(r.leftAlone.empty());
    EXPECT_EQ(Count(t.Path("films"), "Film"), 0);
    EXPECT_EQ(Count(t.Path("films"), "f"), kFiles);
}

// The journal keeps the last 100 passes; names with tabs, line breaks and
// bytes that are no UTF-8 come back from it byte for byte.
TEST(RenameJournal, KeepsTheLastHundredPassesAndEveryByte)
{
    TempTree t;
    RenameJournal journal(t.Path("rinomine.tsv"));
    const std::string odd = "a\tb\nc\\d\r\x1A \xE9.avi";
    for (int i = 0; i < 105; ++i)
        journal.Record({"2026-12-11 10:00:00", "/f", odd, "n" + std::to_string(i), journal.BeginPass(), false});
    const std::vector<JournalEntry> all = journal.Read();
    ASSERT_EQ(all.size(), 100u);
    EXPECT_EQ(all.front().pass, 6);
    EXPECT_EQ(all.back().pass, 105);
    EXPECT_EQ(all.front().oldName, odd);
    EXPECT_EQ(journal.BeginPass(), 106);
}

// The CLI: rename-plan --apply goes on record, rename-undo --list shows the
// pass and rename-undo gives the names back.
TEST(RenameJournal, CliUndoesTheAppliedPlan)
{
    TempTree t;
    t.Dir("films");
    std::ofstream(t.Path("films/il.padrino.avi")) << "p";
    const char* old = std::getenv("XDG_STATE_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_STATE_HOME", t.Path("state").c_str(), 1);
    vt::test::CliRun r = vt::test::RunCli("rename-plan --apply " + vt::test::Q(t.Path("films")));
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_TRUE(fs::exists(t.Path("films/il padrino.avi")));
    r = vt::test::RunCli("rename-undo --list");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("1\t"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\t" + t.Path("films") + "\t1\n"), std::string::npos) << r.out;
    r = vt::test::RunCli("rename-undo");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "1\t1\n");
    EXPECT_TRUE(fs::exists(t.Path("films/il.padrino.avi")));
    EXPECT_EQ(vt::test::RunCli("rename-undo").status, 1);
    EXPECT_EQ(vt::test::RunCli("rename-undo 7x").status, 2);
    old ? setenv("XDG_STATE_HOME", saved.c_str(), 1) : unsetenv("XDG_STATE_HOME");
}

namespace {

std::string ReadText(const std::string& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// XDG_STATE_HOME for the length of a test, so the CLI finds the journal.
struct StateHome {
    explicit StateHome(const std::string& dir)
    {
        if (const char* old = std::getenv("XDG_STATE_HOME"))
            saved = old, had = true;
        setenv("XDG_STATE_HOME", dir.c_str(), 1);
    }
    ~StateHome() { had ? setenv("XDG_STATE_HOME", saved.c_str(), 1) : unsetenv("XDG_STATE_HOME"); }
    std::string saved;
    bool had = false;
};

} // namespace

// A last line cut short (a crash, a full disk, a hand edit) stays one
// unreadable line: the next record starts a line of its own. Pass numbers
// of ten digits and more are read, numbered on and undone like any other.
TEST(RenameJournal, ACutLastLineAndLongPassNumbersLoseNothing)
{
    struct Case {
        const char* name;
        std::string before; // the journal's text before the pass
        std::int64_t pass;  // the number the pass gets
    } cases[] = {
        {"cut last line", "2026-12-11 10:00:00\t/x\tvecchio.avi\tnuo", 1},
        {"ten-digit pass", "2026-12-11 10:00:00\t/x\ta.avi\tb.avi\t1234567890\tfatta\n", 1234567891},
        {"long pass, cut line", "2026-12-11 10:00:00\t/x\ta.avi\tb.avi\t999999999999\tfatta\n2026-12", 1000000000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree t;
        t.Dir("films");
        MakeFiles(t, 2);
        {
            std::ofstream out(t.Path("rinomine.tsv"), std::ios::binary);
            out << c.before;
        }
        RenameJournal journal(t.Path("rinomine.tsv"));
        std::vector<TRenameRow> rows = Rows(2);
        ASSERT_EQ(RenameTickedRows(rows, t.Path("films"), &journal).succeeded, 2);
        const std::vector<PassInfo> passes = ListPasses(journal);
        ASSERT_FALSE(passes.empty());
        EXPECT_EQ(passes.back().pass, c.pass);
        EXPECT_EQ(passes.back().renames, 2);
        const UndoResult r = UndoPass(journal);
        EXPECT_EQ(r.pass, c.pass);
        EXPECT_EQ(r.restored, 2);
        EXPECT_EQ(Count(t.Path("films"), "f1"), 2);
        // The records of earlier passes survive undo's rewrite.
        EXPECT_EQ(ListPasses(journal).size(), passes.size() - 1);
    }
}

// Undo gives a name back only to the file that was renamed: a file put
// under the new name later is left alone, reported, and the CLI exits 1.
// The records of an older journal (no identity) are still undone.
TEST(RenameJournal, UndoLeavesAnotherFileUnderTheNewNameAlone)
{
    TempTree t;
    t.Dir("films");
    MakeFiles(t, 3);
    StateHome home(t.Path("state"));
    RenameJournal journal;
    std::vector<TRenameRow> rows = Rows(3);
    ASSERT_EQ(RenameTickedRows(rows, t.Path("films"), &journal).succeeded, 3);
    // Someone moves "Film 101.avi" away and puts another file in its place.
    fs::rename(t.Path("films/Film 101.avi"), t.Path("films/altro.avi"));
    std::ofstream(t.Path("films/Film 101.avi")) << "un altro film";

    vt::test::CliRun r = vt::test::RunCli("rename-undo", true);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("Film 101.avi: non è il file rinominato"), std::string::npos) << r.out;
    EXPECT_EQ(ReadText(t.Path("films/Film 101.avi")), "un altro film");
    EXPECT_FALSE(fs::exists(t.Path("films/f101.avi")));
    EXPECT_TRUE(fs::exists(t.Path("films/f100.avi")));
    EXPECT_TRUE(fs::exists(t.Path("films/f102.avi")));

    // A journal written before files were identified.
    std::ofstream(journal.path(), std::ios::binary)
        << "2026-12-11 10:00:00\t" + t.Path("films") + "\taltro vecchio.avi\taltro.avi\t7\tfatta\n";
    const UndoResult u = UndoPass(journal);
    EXPECT_EQ(u.pass, 7);
    EXPECT_EQ(u.restored, 1);
    EXPECT_TRUE(fs::exists(t.Path("films/altro vecchio.avi")));
}

// A journal (or its lock) that is no regular file is refused before any
// rename: a FIFO there must not hang the pass.
TEST(RenameJournal, AJournalThatIsNoFileIsRefusedBeforeAnyRename)
{
    for (const char* fifoName : {"rinomine.tsv", "rinomine.tsv.lock"}) {
        SCOPED_TRACE(fifoName);
        TempTree t;
        t.Dir("films");
        MakeFiles(t, 2);
        ASSERT_EQ(mkfifo(t.Path(fifoName).c_str(), 0600), 0);
        const vt::test::ChildResult r = vt::test::RunInChild([&] {
            RenameJournal journal(t.Path("rinomine.tsv"));
            std::vector<TRenameRow> rows = Rows(2);
            RenameTickedRows(rows, t.Path("films"), &journal);
            return std::string("renamed");
        });
        ASSERT_TRUE(r.finished || !r.text.empty()) << "no answer: the pass hangs on the FIFO";
        EXPECT_NE(r.text.find("exception: "), std::string::npos) << r.text;
        EXPECT_NE(r.text.find(t.Path(fifoName)), std::string::npos) << r.text;
        EXPECT_EQ(Count(t.Path("films"), "f1"), 2);
    }
}

// Several processes on one journal at once, with the real program: every
// record stays, every pass gets a number of its own, and undoing every
// pass gives back every name. Each case runs a few rounds, because a race
// does not show every time.
TEST(RenameJournal, ConcurrentPassesAndUndosLoseNoRecord)
{
    constexpr int kFiles = 30;
    enum class Kind { TwoAppliesEmptyJournal, TwoAppliesFullJournal, UndoDuringApply };
    struct Case {
        const char* name;
        Kind kind;
    } cases[] = {{"two applies on an empty journal", Kind::TwoAppliesEmptyJournal},
                 {"two applies while the journal is cut to 100 passes", Kind::TwoAppliesFullJournal},
                 {"undo during another folder's apply", Kind::UndoDuringApply}};
    const std::string cli = vt::test::Q(VT_CLI_PATH);
    for (const Case& c : cases) {
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round));
            TempTree t;
            StateHome home(t.Path("state"));
            for (const char* folder : {"A", "B"}) {
                t.Dir(folder);
                // "il.film.ab.avi" becomes "il film ab.avi".
                for (int i = 0; i < kFiles; ++i)
                    std::ofstream(t.Path(std::string(folder) + "/il.film." + char('a' + i / 26) + char('a' + i % 26) +
                                         ".avi"))
                        << i;
            }
            RenameJournal journal;
            if (c.kind == Kind::TwoAppliesFullJournal) {
                std::string text;
                for (int p = 1; p <= kJournalPasses; ++p)
                    text += "2026-12-11 10:00:00\t/altrove\ta" + std::to_string(p) + "\tb\t" + std::to_string(p) +
                            "\tfatta\n";
                fs::create_directories(t.Path("state/vantaro"));
                std::ofstream(journal.path(), std::ios::binary) << text;
            }
            const std::string a = vt::test::Q(t.Path("A")), b = vt::test::Q(t.Path("B"));
            std::string script;
            if (c.kind == Kind::UndoDuringApply) {
                ASSERT_EQ(std::system((cli + " rename-plan --apply " + a + " >/dev/null").c_str()), 0);
                const std::int64_t passA = ListPasses(journal).back().pass;
                script = cli + " rename-plan --apply " + b + " >/dev/null & " + cli + " rename-undo " +
                         std::to_string(passA) + " >/dev/null & wait";
            } else {
                script = cli + " rename-plan --apply " + a + " >/dev/null & " + cli + " rename-plan --apply " + b +
                         " >/dev/null & wait";
            }
            ASSERT_EQ(std::system(script.c_str()), 0);

            const std::vector<PassInfo> passes = ListPasses(journal);
            std::set<std::int64_t> numbers;
            for (const PassInfo& p : passes)
                if (p.folder != "/altrove") {
                    numbers.insert(p.pass);
                    EXPECT_EQ(p.renames, kFiles) << "pass " << p.pass << " of " << p.folder;
                }
            EXPECT_EQ(numbers.size(), c.kind == Kind::UndoDuringApply ? 1u : 2u);
            // Each new pass cuts the journal to the 99 passes before it; a
            // pass begun at the same time may be the one more.
            if (c.kind == Kind::TwoAppliesFullJournal) {
                EXPECT_LE(passes.size(), static_cast<std::size_t>(kJournalPasses) + 1);
            }
            // Every pass undone, newest first: every name comes back.
            for (auto it = numbers.rbegin(); it != numbers.rend(); ++it) {
                const UndoResult u = UndoPass(journal, *it);
                EXPECT_EQ(u.restored, kFiles);
                EXPECT_TRUE(u.leftAlone.empty());
            }
            EXPECT_EQ(Count(t.Path("A"), "il.film."), kFiles);
            EXPECT_EQ(Count(t.Path("B"), "il.film."), kFiles);
        }
    }
}
