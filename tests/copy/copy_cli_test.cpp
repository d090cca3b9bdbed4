#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <regex>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "CopyTestUtil.h"
#include "support/TestSupport.h"
#include "copy/FileCopy.h"
#include "platform/Error.h"
#include <cstring>
#include <filesystem>

extern char** environ;

namespace {

using namespace vt::copytest;
using vt::test::CliRun;
using vt::test::Q;
using vt::test::RunCli;

// Starts vantaro-cli copy in the background, output thrown away.
pid_t SpawnCopy(const std::vector<std::string>& args)
{
    std::vector<std::string> all{VT_CLI_PATH, "copy"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    posix_spawn(&pid, VT_CLI_PATH, &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// Waits until the copier has a file open in `dir` (its unnamed file shows
// in /proc as "dir/#NNN (deleted)"), up to 10 s.
bool WaitInside(const std::string& dir, pid_t pid)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    while (std::chrono::steady_clock::now() < until) {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(fds, ec)) {
            std::error_code lec;
            const std::string target = std::filesystem::read_symlink(e.path(), lec).string();
            if (target.rfind(dir + "/", 0) == 0)
                return true;
        }
        int st;
        if (waitpid(pid, &st, WNOHANG) == pid)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

TEST(CopyCli, CopiesToEveryDestinationThenSkips)
{
    ScratchDir s, d;
    WriteFile(s / "film.avi", Pattern(100000));
    WriteFile(s / "Serie/ep1.avi", "ep1");
    std::filesystem::create_directories(d / "A");
    std::filesystem::create_directories(d / "B");
    const std::string args = "--to " + Q(d / "A") + " --to " + Q(d / "B") + " " + Q(s / "film.avi") + " " + Q(s / "Serie/");
    CliRun r = RunCli("copy " + args);
    ASSERT_EQ(r.status, 0) << r.out;
    std::regex expected("copied\t" + d / "A/film.avi\n" + "copied\t" + d / "A/Serie\n" + d / "A" +
                        "\t00:00:0\\d\t(na|\\d+,\\d\\d)\n" + "copied\t" + d / "B/film.avi\n" + "copied\t" + d / "B/Serie\n" +
                        d / "B" + "\t00:00:0\\d\t(na|\\d+,\\d\\d)\n" + "Tempo totale : 00:00:0\\d\n");
    EXPECT_TRUE(std::regex_match(r.out, expected)) << r.out;
    EXPECT_EQ(ReadFile(d / "B/film.avi"), Pattern(100000));
    EXPECT_EQ(ReadFile(d / "B/Serie/ep1.avi"), "ep1");

    // Skip is the default: the file is there, the folder is copied again.
    r = RunCli("copy --to " + Q(d / "A") + " " + Q(s / "film.avi") + " " + Q(s / "Serie"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "skipped\t" + d / "A/film.avi");
    r = RunCli("copy --overwrite --to " + Q(d / "A") + " " + Q(s / "film.avi"));
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "copied\t" + d / "A/film.avi");
}

TEST(CopyCli, FailuresAndBadArguments)
{
    ScratchDir s, d;
    WriteFile(s / "Serie/ep1.avi", "ep1");
    WriteFile(s / "film.avi", "f");
    WriteFile(d / "Serie", "un file dove andrebbe la cartella");
    CliRun r = RunCli("copy --overwrite --to " + Q(d.path()) + " " + Q(s / "Serie") + " " + Q(s / "film.avi"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("failed\t" + d / "Serie\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("copied\t" + d / "film.avi\n"), std::string::npos) << r.out; // the job goes on

    EXPECT_EQ(RunCli("copy --to " + Q(d / "Serie") + " " + Q(s / "film.avi")).status, 2); // not a folder
    EXPECT_EQ(RunCli("copy --to " + Q(d.path()) + " " + Q(s / "manca.avi")).status, 2);
    EXPECT_EQ(RunCli("copy " + Q(s / "film.avi")).status, 2);
    EXPECT_EQ(RunCli("copy --to " + Q(d.path())).status, 2);
    EXPECT_EQ(RunCli("copy --bogus --to " + Q(d.path()) + " " + Q(s / "film.avi")).status, 2);
}

// Killed in the middle of a large file: nothing at all is left behind (the
// copy was an unnamed file), and a rerun completes the copy. A copy that
// was complete before the test could see it (reflinks) is tried again.
TEST(CopyCli, KillInTheMiddleThenRerun)
{
    const std::string data = Pattern(40 << 20, 7);
    bool killedInside = false;
    for (int attempt = 0; attempt < 5 && !killedInside; ++attempt) {
        ScratchDir s, d;
        WriteFile(s / "grande.avi", data);
        pid_t pid = SpawnCopy({"--to", d.path(), s / "grande.avi"});
        ASSERT_GT(pid, 0);
        const bool inside = WaitInside(d.path(), pid);
        int st = 0;
        if (inside && kill(pid, SIGSTOP) == 0 && waitpid(pid, &st, WUNTRACED) == pid)
            killedInside = !std::filesystem::exists(d / "grande.avi");
        if (inside)
            kill(pid, SIGKILL);
        waitpid(pid, &st, 0);
        if (!killedInside)
            continue;
        EXPECT_TRUE(std::filesystem::is_empty(d.path()));

        CliRun r = RunCli("copy --to " + Q(d.path()) + " " + Q(s / "grande.avi"));
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(ReadFile(d / "grande.avi") == data);
        EXPECT_TRUE(TempFilesBelow(d.path()).empty());
    }
    if (!killedInside)
        GTEST_SKIP() << "every copy was complete before it could be killed";
}

// Ctrl-C, SIGTERM and SIGHUP cancel like "Annulla": exit 130, nothing
// left behind, nothing started after the stop. The command is frozen
// (SIGSTOP) as soon as it writes into the destination, so the signal is
// known to come before the large file got its name; the target is then the
// old file, or the whole new one when the data was already complete (a
// cancel never drops a finished copy), never anything in between. A file
// system that copies 40 MB before the test can look (reflinks) is tried
// again; the mid-file cancel itself is covered in the copier's own tests.
TEST(CopyCli, StopSignalsCancelAndCleanUp)
{
    const std::string data = Pattern(40 << 20, 8);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        bool stopped = false;
        for (int attempt = 0; attempt < 5 && !stopped; ++attempt) {
            ScratchDir s, d;
            WriteFile(s / "grande.avi", data);
            WriteFile(s / "dopo.avi", "dopo");
            WriteFile(d / "grande.avi", "vecchio");
            pid_t pid = SpawnCopy({"--overwrite", "--to", d.path(), s / "grande.avi", s / "dopo.avi"});
            ASSERT_GT(pid, 0);
            const bool inside = WaitInside(d.path(), pid);
            int st = 0;
            if (inside && kill(pid, SIGSTOP) == 0 && waitpid(pid, &st, WUNTRACED) == pid && WIFSTOPPED(st))
                stopped = ReadFile(d / "grande.avi") == "vecchio";
            if (stopped)
                kill(pid, sig);
            if (inside)
                kill(pid, SIGCONT); // a child that ended was reaped by the wait: no kill
            waitpid(pid, &st, 0);
            if (!stopped)
                continue;
            ASSERT_TRUE(WIFEXITED(st)) << "killed by the signal";
            EXPECT_EQ(WEXITSTATUS(st), 130);
            const std::string now = ReadFile(d / "grande.avi");
            EXPECT_TRUE(now == "vecchio" || now == data) << now.size() << " bytes";
            EXPECT_FALSE(std::filesystem::exists(d / "dopo.avi"));
            EXPECT_TRUE(TempFilesBelow(d.path()).empty());
        }
        if (!stopped)
            GTEST_SKIP() << "every copy was complete before it could be stopped";
    }
}

// A file-size limit and a closed pipe make writes fail instead of killing
// the command: the file over the limit fails with its reason, the others
// are copied, and a reader that stops early does not stop the copy.
TEST(CopyCli, WriteSignalsDoNotKill)
{
    ScratchDir s, d, e;
    WriteFile(s / "grande.avi", Pattern(3 << 20, 9));
    WriteFile(s / "piccolo.avi", "p");
    const std::string errFile = e / "err";
    const std::string cmd = "sh -c 'ulimit -f 1024; exec \"$0\" copy --to \"$1\" \"$2\" \"$3\"' '" +
                            std::string(VT_CLI_PATH) + "' " + Q(d.path()) + " " + Q(s / "grande.avi") + " " +
                            Q(s / "piccolo.avi") + " 2>" + Q(errFile) + "; echo $?";
    FILE* p = popen(cmd.c_str(), "r");
    char buf[4096];
    std::string out;
    while (std::size_t n = fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    pclose(p);
    EXPECT_NE(out.find("failed\t" + d / "grande.avi"), std::string::npos) << out;
    EXPECT_NE(out.find("copied\t" + d / "piccolo.avi"), std::string::npos) << out;
    EXPECT_TRUE(out.ends_with("\n1\n")) << out;
    EXPECT_NE(ReadFile(errFile).find(vt::SystemErrorText(EFBIG)), std::string::npos) << ReadFile(errFile);
    EXPECT_FALSE(std::filesystem::exists(d / "grande.avi"));
    EXPECT_TRUE(TempFilesBelow(d.path()).empty());

    // `| head -1`: the first line is read, the pipe closes, the copy goes on.
    std::string many;
    for (int i = 0; i < 40; ++i) {
        WriteFile(s / ("f" + std::to_string(i)), "x");
        many += " " + Q(s / ("f" + std::to_string(i)));
    }
    std::filesystem::create_directories(d / "P");
    const std::string pipeCmd = "bash -c '\"$0\" copy --to \"$1\" \"${@:2}\" | (head -1 >/dev/null; sleep 0.2); echo "
                                "${PIPESTATUS[0]}' '" + std::string(VT_CLI_PATH) + "' " + Q(d / "P") + many +
                                " 2>/dev/null";
    p = popen(pipeCmd.c_str(), "r");
    out.clear();
    while (std::size_t n = fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    pclose(p);
    EXPECT_NE(out, "141\n") << "killed by SIGPIPE";
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(ReadFile(d / ("P/f" + std::to_string(i))), "x") << i;
}

// Work that was asked for and left out is never a success: more
// destinations or sources than the lists hold give exit 1 and one warning
// with the right reason; a folder into itself is refused.
TEST(CopyCli, DroppedWorkFails)
{
    ScratchDir s, d, e;
    const std::string errFile = e / "err";
    WriteFile(s / "film.avi", "f");
    std::string to;
    for (int i = 0; i < 12; ++i) {
        std::filesystem::create_directories(d / ("D" + std::to_string(i)));
        to += " --to " + Q(d / ("D" + std::to_string(i)));
    }
    CliRun r = RunCli("copy" + to + " " + Q(s / "film.avi"), errFile);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ReadFile(d / "D10/film.avi"), "f");
    EXPECT_FALSE(std::filesystem::exists(d / "D11/film.avi"));
    auto count = [](const std::string& text, const std::string& what) {
        int n = 0;
        for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count(r.err, "attenzione: "), 1) << r.err;
    EXPECT_EQ(count(r.err, "La lista delle destinazioni è piena"), 1) << r.err;

    // 1,005 sources, all already at the destination (so the job is quick):
    // the copy list takes them all, nothing is dropped.
    std::string sources;
    for (int i = 0; i < 1005; ++i) {
        const std::string name = "s" + std::to_string(i);
        WriteFile(s / ("Tanti/" + name), "");
        WriteFile(d / ("T/" + name), "");
        sources += " " + Q(s / ("Tanti/" + name));
    }
    r = RunCli("copy --to " + Q(d / "T") + sources, errFile);
    EXPECT_EQ(r.status, 0) << r.err.substr(0, 2000);
    EXPECT_EQ(count(r.out, "skipped\t"), 1005);
    EXPECT_EQ(count(r.err, "attenzione: "), 0) << r.err.substr(0, 2000);

    // A folder into a folder of its own.
    std::filesystem::create_directories(s / "Film/backup");
    r = RunCli("copy --to " + Q(s / "Film/backup") + " " + Q(s / "Film"), errFile);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("la destinazione è dentro la cartella da copiare"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(s / "Film/backup/Film"));
}

} // namespace

namespace {

std::set<std::string> LinesOf(const std::string& out)
{
    std::set<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.insert(out.substr(start, end - start));
    return lines;
}

} // namespace

// Every destination at once: what each destination already has is decided
// there, every destination says when it ends, and SIGTERM stops them all.
TEST(CopyCli, TogetherCopiesToEveryDestinationAndStopsOnSignal)
{
    ScratchDir s, d;
    WriteFile(s / "film.avi", Pattern(300000));
    WriteFile(s / "Serie/ep1.avi", "ep1");
    WriteFile(d / "B/film.avi", "mio");
    std::filesystem::create_directories(d / "A");
    CliRun r = RunCli("copy --together --to " + Q(d / "A") + " --to " + Q(d / "B") + " " + Q(s / "film.avi") + " " +
                      Q(s / "Serie"));
    ASSERT_EQ(r.status, 0) << r.out;
    const std::set<std::string> lines = LinesOf(r.out);
    for (const std::string& l : {"copied\t" + d / "A/film.avi", "copied\t" + d / "A/Serie", "skipped\t" + d / "B/film.avi",
                                 "copied\t" + d / "B/Serie"})
        EXPECT_TRUE(lines.count(l)) << l << "\n" << r.out;
    int destLines = 0;
    for (const auto& l : lines)
        destLines += std::regex_match(l, std::regex(".*/[AB]\t00:00:0\\d\t(na|\\d+,\\d\\d)"));
    EXPECT_EQ(destLines, 2) << r.out;
    EXPECT_EQ(ReadFile(d / "A/film.avi"), Pattern(300000));
    EXPECT_EQ(ReadFile(d / "B/film.avi"), "mio");

    const std::string data = Pattern(40 << 20, 8);
    WriteFile(s / "grande.avi", data);
    for (int attempt = 0; attempt < 5; ++attempt) {
        ScratchDir e;
        std::filesystem::create_directories(e / "1");
        std::filesystem::create_directories(e / "2");
        pid_t pid = SpawnCopy({"--together", "--to", e / "1", "--to", e / "2", s / "grande.avi", s / "Serie"});
        ASSERT_GT(pid, 0);
        const bool inside = WaitInside(e.path(), pid);
        int st = 0;
        bool stopped = false;
        if (inside && kill(pid, SIGSTOP) == 0 && waitpid(pid, &st, WUNTRACED) == pid && WIFSTOPPED(st))
            stopped = !std::filesystem::exists(e / "1/grande.avi") || !std::filesystem::exists(e / "2/grande.avi");
        if (stopped)
            kill(pid, SIGTERM);
        if (inside)
            kill(pid, SIGCONT);
        waitpid(pid, &st, 0);
        if (!stopped)
            continue;
        ASSERT_TRUE(WIFEXITED(st));
        EXPECT_EQ(WEXITSTATUS(st), 130);
        for (const char* dest : {"1", "2"}) {
            EXPECT_FALSE(std::filesystem::exists(e / (std::string(dest) + "/Serie"))) << dest;
            if (std::filesystem::exists(e / (std::string(dest) + "/grande.avi"))) {
                EXPECT_EQ(ReadFile(e / (std::string(dest) + "/grande.avi")), data);
            }
        }
        EXPECT_TRUE(TempFilesBelow(e.path()).empty());
        return;
    }
    GTEST_SKIP() << "every copy was complete before it could be stopped";
}
