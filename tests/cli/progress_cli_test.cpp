// The progress line of the long subcommands: drawn when stderr is a
// terminal, never when it is a file or a pipe, never with --quiet.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "../selection/TempTree.h"
#include "support/IdentifiedFolder.h"
#include "support/TestSupport.h"

namespace {

using vt::test::Q;
using vt::test::TempTree;

struct TtyRun {
    int status = -1;
    std::string screen; // what reached the terminal: stderr alone
};

// Runs vantaro-cli with `args` on a new pseudo-terminal as its stderr (and
// stdin), stdout thrown away, and collects what the terminal received.
TtyRun RunOnTerminal(const std::vector<std::string>& args)
{
    struct winsize ws {};
    ws.ws_col = 100;
    ws.ws_row = 24;
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        std::vector<char*> argv{const_cast<char*>(VT_CLI_PATH)};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(VT_CLI_PATH, argv.data());
        _exit(127);
    }
    TtyRun r;
    if (pid < 0)
        return r;
    char buf[4096];
    bool hung = false;
    for (;;) {
        struct pollfd p {master, POLLIN, 0};
        if (poll(&p, 1, 20000) <= 0) {
            hung = true;
            break;
        }
        const ssize_t n = read(master, buf, sizeof buf);
        if (n > 0)
            r.screen.append(buf, static_cast<std::size_t>(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break; // EIO: the child closed the terminal
    }
    close(master);
    if (hung)
        kill(pid, SIGKILL);
    int st = 0;
    waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

class ProgressCliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The catalogue adds "Disco" again and again: its disk must be known.
        std::string why;
        catalogue = vt::test::MakeIdentifiable(t.Path("Disco"), disco, why);
        t.Dir("Disco/Serie");
        t.File("Disco/uno.avi", 300000);
        t.File("Disco/Serie/due.avi", 200000);
        t.Dir("Copia");
    }
    TempTree t;
    std::unique_ptr<vt::test::RealDisk> disco; // where the test folder's disk has no identity
    bool catalogue = false;
};

} // namespace

TEST_F(ProgressCliTest, DrawsOnATerminalOnlyAndNotWithQuiet)
{
    const std::string disk = t.Path("Disco"), db = t.Path("catalogo.db");
    struct Case {
        std::vector<std::string> args;
        std::string figure; // a word the line shows
    };
    const std::vector<Case> cases{
        {{"scan", "--no-res", disk}, " titoli  "},
        {{"dupes", "--no-res", disk}, "titoli"},
        {{"catalog", "add", "--no-res", disk, "--db", db}, "titoli"},
        {{"copy", "--overwrite", "--to", t.Path("Copia"), disk}, " file  "},
    };
    for (const auto& c : cases) {
        const std::string what = c.args[0];
        if (what == "catalog" && !catalogue)
            continue;
        TtyRun r = RunOnTerminal(c.args);
        EXPECT_EQ(r.status, 0) << what << ": " << r.screen;
        // Drawn after a carriage return, and erased again at the end.
        EXPECT_EQ(r.screen.substr(0, 1), "\r") << what << ": " << r.screen;
        EXPECT_NE(r.screen.find(c.figure), std::string::npos) << what << ": " << r.screen;
        EXPECT_EQ(r.screen.back(), '\r') << what;
        EXPECT_EQ(r.screen.find('\033'), std::string::npos) << what << ": no escape sequences";

        std::vector<std::string> quiet = c.args;
        quiet.insert(quiet.begin() + (what == "catalog" ? 2 : 1), "--quiet");
        r = RunOnTerminal(quiet);
        EXPECT_EQ(r.status, 0) << what << " --quiet: " << r.screen;
        EXPECT_EQ(r.screen, "") << what << " --quiet";

        // stderr to a file: the same command says nothing there.
        std::string cmd;
        for (const auto& a : c.args)
            cmd += Q(a) + " ";
        const vt::test::CliRun f = vt::test::RunCli(cmd, t.Path("err.txt"));
        EXPECT_EQ(f.status, 0) << what;
        EXPECT_EQ(f.err, "") << what << " with stderr in a file";
    }
}

TEST_F(ProgressCliTest, MessageOnStderrStartsOnACleanLine)
{
    // A FIFO in the folder cannot be copied and is reported while the copy
    // runs: the line is taken away first, so the message is not glued to
    // it.
    ASSERT_EQ(mkfifo(t.Path("Disco/tubo").c_str(), 0600), 0);
    const TtyRun r = RunOnTerminal({"copy", "--to", t.Path("Copia"), t.Path("Disco")});
    EXPECT_EQ(r.status, 1);
    const std::size_t msg = r.screen.find("errore: ");
    ASSERT_NE(msg, std::string::npos) << r.screen;
    ASSERT_GT(msg, 0u) << r.screen;
    EXPECT_EQ(r.screen[msg - 1], '\r') << r.screen;
    EXPECT_NE(r.screen.find(" file  "), std::string::npos) << r.screen;
}
