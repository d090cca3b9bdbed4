#include "media/PlayerLaunch.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/ProgramFiles.h"

extern char** environ;

namespace vt {

namespace {

// Each player gets a thread of its own that waits for it and takes its
// exit status the moment it ends, so no finished player stays a zombie.
// Only that one pid is waited for: a waitpid(-1) or a SIGCHLD handler would
// take the status of children that other parts of the program (Qt) wait
// for themselves.
void ReapWhenEnded(pid_t pid)
{
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

} // namespace

PlayerCommand BuildPlayerCommand(const std::string& player, const std::string& first, const std::string& second,
                                 const std::string& sideBySide)
{
    if (second.empty())
        return {player, {first}};
    return {sideBySide, {first, second}};
}

std::string SideBySidePlayerIn(const std::string& programFolder)
{
    const std::string found = FindProgramFile(programFolder, kSideBySidePlayer, ProgramFileKind::Helper);
    return found.empty() ? std::string(kSideBySidePlayer) : found;
}

namespace {

// posix_spawnp's errno; 0 and the pid in `pid` when the program started.
int TrySpawnDetached(const PlayerCommand& cmd, pid_t& pid)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(cmd.program.c_str()));
    for (const auto& a : cmd.args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A session of its own: a Ctrl-C in the terminal the program was
    // started from does not reach the player. Signals the program ignores
    // or blocks (the CLI catches SIGINT, a broken pipe may be ignored) go
    // back to their defaults in the player.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGHUP, SIGCHLD})
        sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const int err = cmd.program.empty()
                        ? ENOENT
                        : posix_spawnp(&pid, cmd.program.c_str(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (err == 0)
        ReapWhenEnded(pid);
    return err;
}

// posix_spawnp answers EACCES for a bare name when a folder of the search
// path could not be searched, even if the program is nowhere: a bare name
// with no file of that name on the path is "not found".
int NotFoundUnlessOnPath(const std::string& program, int err)
{
    if (err != EACCES || program.empty() || program.find('/') != std::string::npos)
        return err;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string dir = dirs.substr(start, end - start);
        struct stat st {};
        if (stat(((dir.empty() ? std::string(".") : dir) + "/" + program).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            return err;
        start = end + 1;
    }
    return ENOENT;
}

} // namespace

std::string PlayerNotStartedText(const std::string& player, int err)
{
    const std::string where = "Sceglierne uno nella scheda Setting, pagina \"Varie\", campo \"Player filmati associato\".";
    if (player.empty())
        return "Nessun player filmati scelto. " + where;
    if (err == ENOENT)
        return "Player filmati non trovato: \"" + player + "\". " + where;
    if (err == EACCES)
        return "Player filmati non eseguibile: \"" + player + "\". " + where;
    return "Impossibile avviare il player filmati \"" + player + "\" (" + SystemErrorText(err) + "). " + where;
}

pid_t SpawnDetached(const PlayerCommand& cmd)
{
    pid_t pid = 0;
    if (const int err = TrySpawnDetached(cmd, pid); err != 0)
        ThrowSystemError(err, cmd.program.empty() ? std::string("(nessun player)") : cmd.program);
    return pid;
}

void PlayVideo(const std::string& player, const std::string& first, const std::string& second, const Spawner& spawn)
{
    const std::string sideBySide = second.empty() ? std::string() : SideBySidePlayerIn(ExtractFilePath(ExecutablePath()));
    const PlayerCommand cmd = BuildPlayerCommand(player, first, second, sideBySide);
    if (spawn) {
        spawn(cmd);
        return;
    }
    pid_t pid = 0;
    const int err = TrySpawnDetached(cmd, pid);
    if (err == 0)
        return;
    // The user's own player: the message says where to choose another.
    if (second.empty())
        throw PlatformError(PlayerNotStartedText(player, NotFoundUnlessOnPath(player, err)));
    ThrowSystemError(err, cmd.program);
}

std::string PreviewFile(const ShellRows& rows)
{
    const int row = rows.FirstSelected();
    if (row < 0)
        return {};
    return rows.FolderPath() + PathDelim + rows.Caption(row);
}

} // namespace vt
