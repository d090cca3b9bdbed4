#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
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
