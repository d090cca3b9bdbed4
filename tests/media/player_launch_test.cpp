/*
 * Tests how a chosen film player is started. PlayVideo either hands the player and the file name
 * to a Spawner unchanged, or, when there is a second file, swaps in the Bivisore launcher found by
 * SideBySidePlayerIn. A recording Spawner captures the command without running anything. Real runs
 * go through SpawnDetached and use small shell scripts that write their arguments next to
 * themselves, then a ".done" marker that the test polls for. The last test runs the Bivisore
 * script against a fake mpv placed on a restricted PATH.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

#include "MediaFixtures.h"
#include "media/PlayerLaunch.h"
#include "platform/Error.h"

using namespace vt;
using namespace vt::test;

namespace {

// Cuts at each NUL and keeps the piece before it, so text after the last NUL is dropped and empty
// input gives an empty vector. Printing each argument with '%s\0' therefore splits back into
// exactly the arguments.
std::vector<std::string> SplitNul(const std::string& s)
{
    std::vector<std::string> out;
    std::size_t from = 0;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] == '\0') {
            out.push_back(s.substr(from, i - from));
            from = i + 1;
        }
    return out;
}

// Waits for a file the detached player writes.
std::string WaitForFile(const std::string& path)
{
    // Polls up to 200 times at 10 ms, about two seconds, for the ".done" marker. The script writes
    // the marker only after the args file is complete. Returns an empty string if the file never
    // appears, which then fails the comparison instead of hanging.
    for (int i = 0; i < 200 && !FileExists(path + ".done"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return FileExists(path) ? ReadWholeFile(path) : std::string();
}

void WriteScript(const std::string& path, const std::string& body)
{
    // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
    // closed before chmod makes it executable.
    std::ofstream(path, std::ios::binary) << "#!/bin/sh\n" << body;
    chmod(path.c_str(), 0755);
}

} // namespace

TEST(PlayerLaunch, ProgramAndArguments)
{
    std::vector<PlayerCommand> spawned;
    // Records each command instead of launching it, so the test can compare program and arguments
    // exactly.
    const Spawner record = [&](const PlayerCommand& c) { spawned.push_back(c); };
    const std::string quoted = "/srv/Films/L'\"uomo\" $HOME.avi";
    PlayVideo("xdg-open", quoted, {}, record);
    // A non-empty second file switches to the side-by-side launcher and passes both names, the
    // second one untouched, including its double slash and its space.
    PlayVideo("/usr/bin/mpv", "/srv/a.avi", "//b c.avi", record);
    ASSERT_EQ(spawned.size(), 2u);
    EXPECT_EQ(spawned[0], (PlayerCommand{"xdg-open", {quoted}}));
    // The launcher is looked up in the folder of the running test executable.
    EXPECT_EQ(spawned[1], (PlayerCommand{SideBySidePlayerIn(ExtractFilePath(ExecutablePath())), {"/srv/a.avi", "//b c.avi"}}));
    EXPECT_EQ(ExtractFileName(spawned[1].program), "Bivisore");

    // The shell list's folder at the root doubles the separator.
    VectorRows root("/", {{"boot", false}, {"Matrix.avi", true}, {"x.avi", true}});
    // The expected value is the first selected row joined to the folder "/" with another "/"; an
    // unselected row such as "boot" is skipped.
    EXPECT_EQ(PreviewFile(root), "//Matrix.avi");
    EXPECT_EQ(PreviewFile(VectorRows("/srv", {{"a.avi", false}})), "");
}

TEST(PlayerLaunch, SideBySideLauncherBesideTheExecutableFirst)
{
    TempTree t;
    const std::string folder = t.root() + "/";
    // With no executable "Bivisore" in the folder, the bare name comes back so that the search
    // path resolves it.
    EXPECT_EQ(SideBySidePlayerIn(folder), "Bivisore");
    t.File("Bivisore", 3); // not executable: the search path's one
    EXPECT_EQ(SideBySidePlayerIn(folder), "Bivisore");
    chmod(t.Path("Bivisore").c_str(), 0755);
    // The folder ends in "/", so the full path is a plain concatenation.
    EXPECT_EQ(SideBySidePlayerIn(folder), folder + "Bivisore");
}

TEST(PlayerLaunch, NamesReachThePlayerUnchanged)
{
    TempTree t;
    const std::string player = t.Path("player");
    WriteScript(player, "printf '%s\\0' \"$@\" > \"$(dirname \"$0\")/args\"; : > \"$(dirname \"$0\")/args.done\"\n");
    // Quotes, $PATH, backticks and a newline would all be changed by a shell; getting back one
    // argument equal to the name shows the player is started without one.
    const std::string name = t.root() + "/Il \"Gladiatore\" l'uomo $PATH `id`\nseconda riga.avi";
    PlayVideo(player, name);
    EXPECT_EQ(SplitNul(WaitForFile(t.Path("args"))), (std::vector<std::string>{name}));

    try {
        // Called directly, SpawnDetached reports a missing program as a PlatformError that names
        // the path.
        SpawnDetached({t.Path("no-player"), {name}});
        FAIL() << "a missing player must be reported";
    } catch (const PlatformError& e) {
        EXPECT_EQ(std::string(e.what()), "File not found: " + t.Path("no-player"));
    }
}

// A player that does not start is reported in Italian, with the place in
// the Setting tab where another is chosen.
TEST(PlayerLaunch, APlayerThatDoesNotStartNamesTheSettingField)
{
    TempTree t;
    const std::string notExecutable = t.File("player.txt", 3);
    chmod(notExecutable.c_str(), 0644);
    struct Case {
        std::string player, starts;
    } cases[] = {
        {t.Path("no-player"), "Player filmati non trovato: \"" + t.Path("no-player") + "\"."},
        {"vantaro-no-such-player", "Player filmati non trovato: \"vantaro-no-such-player\"."},
        {"", "Nessun player filmati scelto."},
        {notExecutable, "Player filmati non eseguibile: \"" + notExecutable + "\"."},
    };
    for (const auto& c : cases) {
        try {
            PlayVideo(c.player, t.Path("film.avi"));
            ADD_FAILURE() << "no error for " << c.player;
        } catch (const PlatformError& e) {
            const std::string text = e.what();
            // rfind with position 0 only matches at the start, so this checks that the message
            // begins with the expected text.
            EXPECT_EQ(text.rfind(c.starts, 0), 0u) << text;
            EXPECT_NE(text.find("scheda Setting, pagina \"Varie\", campo \"Player filmati associato\""), std::string::npos)
                << text;
        }
    }
}

TEST(PlayerLaunch, FinishedPlayerIsReapedAsItEnds)
{
    // A player that ends at once must not stay a zombie until the next
    // start: its /proc entry goes once its status has been taken.
    const pid_t pid = SpawnDetached({"true", {"x.avi"}});
    ASSERT_GT(pid, 0);
    const std::string proc = "/proc/" + std::to_string(pid);
    bool gone = false;
    // The /proc entry of a child that has exited stays until its status is collected, so its
    // disappearing within about two seconds shows the child was reaped.
    for (int i = 0; i < 200 && !gone; ++i) {
        gone = access(proc.c_str(), F_OK) != 0;
        if (!gone)
            usleep(10000);
    }
    EXPECT_TRUE(gone) << "player " << pid << " left as a zombie";
}

TEST(PlayerLaunch, BivisoreShowsBothFilesInOneMpvWindow)
{
    const std::string script = std::string(VT_TEST_DATA) + "/../../scripts/Bivisore";
    ASSERT_TRUE(FileExists(script));
    TempTree t;
    const std::string bin = t.Dir("bin");
    auto run = [&](const std::string& a, const std::string& b, const std::string& err) {
        // PATH holds only the temporary bin folder, so whether mpv is present is decided by the
        // test alone; stderr goes to a file for checking.
        const std::string cmd = "env PATH='" + bin + "' /bin/sh '" + script + "' '" + a + "' '" + b + "' 2>'" + err + "'";
        const int st = std::system(cmd.c_str());
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    };
    // No mpv on the path: a clear message, no silent failure.
    EXPECT_EQ(run("/m/a.avi", "/m/b.avi", t.Path("err")), 127);
    // Exit code 127 together with this message shows the missing mpv is reported instead of
    // failing silently.
    EXPECT_NE(ReadWholeFile(t.Path("err")).find("mpv non è installato"), std::string::npos);

    // The fake mpv records its arguments NUL-separated so that a name with a space survives the
    // split.
    WriteScript(bin + "/mpv", "printf '%s\\0' \"$@\" > '" + t.Path("args") + "'\n");
    EXPECT_EQ(run("/m/a b.avi", "/m/c.avi", t.Path("err")), 0);
    const auto args = SplitNul(ReadWholeFile(t.Path("args")));
    // The first file is the main input and the second is loaded with --external-file. The filter
    // scales both videos to a height of 360 and stacks them side by side. "--" keeps a file name
    // from being taken as an option.
    EXPECT_EQ(args, (std::vector<std::string>{
                        "--force-window=yes", "--external-file=/m/c.avi",
                        "--lavfi-complex=[vid1]scale=-2:360[l];[vid2]scale=-2:360[r];[l][r]hstack[vo]", "--",
                        "/m/a b.avi"}));
}
