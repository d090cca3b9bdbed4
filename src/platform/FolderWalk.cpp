#include "platform/FolderWalk.h"

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/Error.h"
#include "platform/Files.h"

namespace vt {

int OpenAnyLength(const std::string& path, int flags)
{
    if (path.size() < PATH_MAX)
        return open(path.c_str(), flags);
    // Split at "/" into stretches the kernel takes, open each stretch of
    // folders from the one before, then the last part with the flags.
    int dfd = AT_FDCWD;
    std::size_t from = 0;
    for (;;) {
        const std::size_t rest = path.size() - from;
        if (rest < PATH_MAX) {
            const int fd = openat(dfd, path.c_str() + from, flags);
            const int err = errno;
            if (dfd != AT_FDCWD)
                close(dfd);
            errno = err;
            return fd;
        }
        std::size_t cut = path.rfind(PathDelim, from + PATH_MAX - 2);
        if (cut == std::string::npos || cut < from) {
            // One name longer than any stretch: no file system holds it.
            if (dfd != AT_FDCWD)
                close(dfd);
            errno = ENAMETOOLONG;
            return -1;
        }
        if (cut == from && from > 0) { // "//": an empty name between two "/"
            from = cut + 1;
            continue;
        }
        const std::string part = cut == from ? std::string("/") : path.substr(from, cut - from);
        const int next = openat(dfd, part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        const int err = errno;
        if (dfd != AT_FDCWD)
            close(dfd);
        if (next < 0) {
            errno = err;
            return -1;
        }
        dfd = next;
        from = cut + 1;
    }
}

int ForEachFolderEntry(int dirFd, const std::function<void(int dirFd, const char* name, unsigned char type)>& visit)
{
    // The entries straight from the kernel, on the caller's descriptor:
    // readdir would need a second descriptor of the folder (closedir closes
    // its own) and four more system calls per folder, which on a medium of
    // thousands of small folders is a tenth of the scan.
    alignas(alignof(dirent64)) char buf[32768];
    for (;;) {
        const ssize_t got = getdents64(dirFd, buf, sizeof buf);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            return 0;
        for (ssize_t at = 0; at < got;) {
            const auto* de = reinterpret_cast<const dirent64*>(buf + at);
            at += de->d_reclen;
            const char* n = de->d_name;
            if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
                continue;
            visit(dirFd, n, de->d_type);
        }
    }
}

namespace {

// Gone since it was listed, or swapped for a link or a file: nothing of
// what the user asked for is left out.
bool VanishedMeanwhile(int err) { return err == ENOENT || err == ENOTDIR || err == ELOOP; }

// Walks the folder open as `dfd` (which it closes) and its subfolders.
bool WalkOpenFolder(int dfd, const std::string& path, UiServices& ui, const bool& stop, const FolderWalkSteps& steps)
{
    if (steps.show)
        steps.show(path);
    std::vector<std::string> subfolders;
    if (dfd < 0) {
        const int err = -dfd;
        if (steps.skipped && !VanishedMeanwhile(err))
            steps.skipped(path, err);
    } else if (const int err = steps.read(dfd, path, subfolders); err != 0 && steps.skipped) {
        steps.skipped(path, err);
    }
    ui.ProcessEvents();
    bool go = !stop;
    for (std::size_t i = 0; go && i < subfolders.size(); ++i) {
        int child = openat(dfd, subfolders[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0)
            child = -errno;
        go = WalkOpenFolder(child, path + subfolders[i] + PathDelim, ui, stop, steps);
    }
    if (dfd >= 0)
        close(dfd);
    return go;
}

} // namespace

bool WalkFolders(const std::string& path, UiServices& ui, const bool& stop, const FolderWalkSteps& steps)
{
    // The folder the user picked may be reached through a link (the shell
    // list shows a link to a folder as a folder).
    int top = OpenAnyLength(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0)
        top = -errno;
    return WalkOpenFolder(top, path, ui, stop, steps);
}

std::string SkippedFolderText(const std::string& folder, int err)
{
    return "cartella non letta: " + folder + " (" + SystemErrorText(err) + ")";
}

} // namespace vt
