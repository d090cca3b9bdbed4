/*
 * Tests group renaming, where a film and the sidecar files that share its stem are renamed
 * together through MakeRenameGroup and RenameGroups, and each pass is recorded in a RenameJournal
 * that UndoPass plays back. The cases check that a clash on any member leaves the whole group
 * unmoved, and that the assisted window's rows carry their sidecars through RenameTickedRows. They
 * also check that a pass killed midway is still undone in full, and that trashing takes sidecars
 * along and SessionUndo brings them back. Every file starts out holding its own name, so content
 * shows where each file ended.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "rename/AutoRename.h"
#include "rename/GroupRename.h"
#include "rename/SessionUndo.h"
#include "support/TestFolder.h"

using namespace vt;
namespace fs = std::filesystem;

namespace {

// Sorted, so the comparisons do not depend on the order the directory gives.
std::vector<std::string> Names(const std::string& dir)
{
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// The journal goes one level up at dir + "/../j.tsv", outside this folder, so Names never lists
// it.
std::string Folder(const std::vector<std::string>& files)
{
    const std::string dir = vt::test::FreshTestFolder("vt_group") + "f";
    fs::create_directories(dir);
    for (const auto& n : files)
        std::ofstream(dir + "/" + n) << n; // each file holds its first name
    return dir;
}

std::string Content(const std::string& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

} // namespace

TEST(GroupRename, AFilmAndItsSidecarsMoveTogetherOrNotAtAll)
{
    // A group rename: the starting files, the rename asked for, the expected errno and clashing
    // name, and the names left afterwards.
    struct Case {
        const char* what;
        std::vector<std::string> files;
        const char* from;
        const char* to;
        int err;
        const char* clash;
        std::vector<std::string> after;
    };
    // A sidecar keeps everything after the stem, as in ".ita.forced.srt" or "-poster.jpg", while
    // "Film 2.*" has a different stem and is not part of the group.
    const std::vector<Case> cases = {
        {"each sidecar keeps its own tail",
         {"Film.avi", "Film.ita.forced.srt", "Film.idx", "Film.sub", "Film-poster.jpg", "Film 2.avi", "Film 2.srt"},
         "Film.avi", "Nuovo titolo.avi", 0, "",
         {"Film 2.avi", "Film 2.srt", "Nuovo titolo-poster.jpg", "Nuovo titolo.avi", "Nuovo titolo.idx",
          "Nuovo titolo.ita.forced.srt", "Nuovo titolo.sub"}},
        {"a taken sidecar name stops the whole group",
         {"Film.avi", "Film.srt", "Film.ita.srt", "Nuovo.ita.srt"},
         "Film.avi", "Nuovo.avi", EEXIST, "Nuovo.ita.srt",
         {"Film.avi", "Film.ita.srt", "Film.srt", "Nuovo.ita.srt"}},
        {"a taken film name too",
         {"Film.avi", "Film.srt", "Nuovo.avi"},
         "Film.avi", "Nuovo.avi", EEXIST, "",
         {"Film.avi", "Film.srt", "Nuovo.avi"}},
        {"a change of letter case alone",
         {"film.avi", "film.srt"},
         "film.avi", "Film.avi", 0, "",
         {"Film.avi", "Film.srt"}},
        {"a name that is no name",
         {"Film.avi", "Film.srt"},
         "Film.avi", "a/b.avi", EINVAL, "",
         {"Film.avi", "Film.srt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = Folder(c.files);
        RenameJournal journal(dir + "/../j.tsv");
        const RenameGroup g = MakeRenameGroup(dir, c.from, c.to, VideoTypes(), SidecarTypes());
        // One group in, one result out; BeginPass opens the journal pass that the undo below
        // reverses.
        const GroupRenameResult r = RenameGroups({g}, &journal, journal.BeginPass()).front();
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.clash, c.clash);
        EXPECT_EQ(Names(dir), c.after);
        if (c.err == 0) {
            // Undo gives every name back, to the file that had it.
            EXPECT_EQ(UndoPass(journal).leftAlone, std::vector<std::string>{});
            EXPECT_EQ(Names(dir), [&] {
                auto v = c.files;
                std::sort(v.begin(), v.end());
                return v;
            }());
            for (const auto& n : c.files)
                EXPECT_EQ(Content(dir + "/" + n), n);
        } else {
            EXPECT_TRUE(ListPasses(journal).empty()); // nothing made, nothing to undo
        }
    }
    EXPECT_EQ(GroupRenameFailureText({EEXIST, "Nuovo.srt"}),
              "Il nome \"Nuovo.srt\" è già preso: nessun file del gruppo è stato rinominato.");
}

// The assisted window's pass (and rename-plan --apply): the sidecars are
// part of each row; one row's clash leaves the other rows alone.
TEST(GroupRename, RowsCarryTheirSidecarsThroughThePass)
{
    // "Blade Runner.srt" has no video of its own, so renaming Blade to "Blade Runner" makes
    // Blade.srt clash with it.
    const std::string dir = Folder({"Alien.avi", "Alien.it.srt", "Alien 2.avi", "Alien 2.srt", "Blade.avi",
                                    "Blade.srt", "Blade Runner.srt"});
    VectorRows shell(dir, {});
    for (const auto& n : Names(dir))
        shell.rows().push_back({n, false, -1});
    const SidecarTypes sidecars;
    // Passing the sidecar types attaches each film's sidecars to its row.
    auto rows = RenameRowsOf(shell, VideoTypes(), &sidecars);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Sidecars, std::vector<std::string>{"Alien 2.srt"});
    EXPECT_EQ(rows[1].Sidecars, std::vector<std::string>{"Alien.it.srt"});
    rows[0].NewTitle = "Aliens";
    rows[1].NewTitle = "Alien - Ottavo passeggero";
    rows[2].NewTitle = "Blade Runner"; // its subtitle's new name is taken
    ChangeTicks(rows, TickChange::All);
    RenameJournal journal(dir + "/../j.tsv");
    // One result for the pass: failedRows and failedClashes line up, naming the row and the name
    // that stopped it, and the Alien rows are still renamed.
    const RenamePassResult r = RenameTickedRows(rows, dir, &journal);
    EXPECT_EQ(r.succeeded, 2);
    EXPECT_EQ(r.failedRows, std::vector<int>{2});
    EXPECT_EQ(r.failedClashes, std::vector<std::string>{"Blade Runner.srt"});
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"Alien - Ottavo passeggero.avi", "Alien - Ottavo passeggero.it.srt",
                                                    "Aliens.avi", "Aliens.srt", "Blade Runner.srt", "Blade.avi",
                                                    "Blade.srt"}));
}

// A pass killed anywhere (the journal is written before the first rename)
// leaves a state the undo takes back whole, even where a file took one of
// the new names meanwhile.
TEST(GroupRename, KillNineInThePassLeavesWhatUndoRestores)
{
    std::vector<std::string> files;
    // 600 films with three files each make 1800 renames, so the pass lasts long enough to be
    // killed midway.
    for (int i = 0; i < 600; ++i)
        for (const char* tail : {".avi", ".ita.srt", ".nfo"})
            files.push_back("Film " + std::to_string(i) + tail);
    const std::string dir = Folder(files);
    const std::string journalPath = dir + "/../j.tsv";
    std::vector<RenameGroup> groups;
    for (int i = 0; i < 600; ++i)
        groups.push_back({dir, "Film " + std::to_string(i) + ".avi", "Nuovo " + std::to_string(i) + ".avi",
                          {"Film " + std::to_string(i) + ".ita.srt", "Film " + std::to_string(i) + ".nfo"}});
    // Three kill points: as soon as the journal has content, then 2 ms and 20 ms later.
    for (int delayUs : {0, 2000, 20000}) {
        SCOPED_TRACE(delayUs);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child runs the pass and leaves through _exit, so the forked copy of the test process
        // runs no destructors or exit handlers.
        if (child == 0) {
            RenameJournal journal(journalPath);
            RenameGroups(groups, &journal, journal.BeginPass());
            _exit(0);
        }
        // Killed as soon as the journal holds the pass, or a little later.
        for (int i = 0; i < 20000 && (!fs::exists(journalPath) || fs::file_size(journalPath) == 0); ++i)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        // Another file on a name the pass never reached.
        if (!fs::exists(dir + "/Nuovo 599.nfo"))
            std::ofstream(dir + "/Nuovo 599.nfo") << "altro";
        // A fresh journal object reads what the killed child wrote.
        RenameJournal journal(journalPath);
        const UndoResult u = UndoPass(journal);
        EXPECT_EQ(u.leftAlone, std::vector<std::string>{});
        for (const auto& n : files)
            ASSERT_EQ(Content(dir + "/" + n), n);
        fs::remove(dir + "/Nuovo 599.nfo");
        EXPECT_EQ(Names(dir).size(), files.size());
        EXPECT_TRUE(ListPasses(journal).empty());
    }
}

TEST(GroupRename, TrashTakesTheSidecarsAndUndoBringsThemBack)
{
    const std::string dir = Folder({"Film.avi", "Film.ita.srt", "Film.nfo", "Film 2.avi", "Altro.txt"});
    // Points XDG_DATA_HOME into the test area, which is where the trash goes; the old value is put
    // back at the end.
    const std::string saved = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    setenv("XDG_DATA_HOME", (dir + "/../data").c_str(), 1);
    // The chosen names come first, then the sidecars of chosen films not already chosen: Film.nfo
    // was picked by hand, so only Film.ita.srt is added.
    const TrashSelection chosen = WithSidecars(dir, {"Film.avi", "Film.nfo", "Altro.txt"}, VideoTypes(), SidecarTypes());
    EXPECT_EQ(chosen.names, (std::vector<std::string>{"Film.avi", "Film.nfo", "Altro.txt", "Film.ita.srt"}));
    EXPECT_EQ(TrashQuestion(chosen.names, chosen.sidecars), "Spostare 3 elementi e 1 file collegato nel Cestino?");
    const TrashSelection one = WithSidecars(dir, {"Film.avi"}, VideoTypes(), SidecarTypes());
    EXPECT_EQ(TrashQuestion(one.names, one.sidecars), "Spostare \"Film.avi\" e 2 file collegati nel Cestino?");

    SessionUndo undo;
    // Moving "Film.avi" takes its two sidecars along, while "Film 2.avi" and "Altro.txt" stay.
    TrashOutcome r = MoveNamesToTrash(dir, one.names);
    EXPECT_EQ(r.moved.size(), 3u);
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"Altro.txt", "Film 2.avi"}));
    // The moved items must be recorded before Undo can restore them from the trash.
    undo.RecordTrash(r.moved);
    RenameJournal journal(dir + "/../j.tsv");
    EXPECT_EQ(undo.Undo(journal), "Ripristinati dal Cestino 3 elementi.");
    EXPECT_EQ(Names(dir).size(), 5u);
    saved.empty() ? unsetenv("XDG_DATA_HOME") : setenv("XDG_DATA_HOME", saved.c_str(), 1);
}
