#include "platform/Trash.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/DateTime.h"
#include "platform/Error.h"
#include "platform/Files.h"

namespace vt {

namespace {

std::string HomeTrash()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
        return std::string(data) + "/Trash";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/") + "/.local/share/Trash";
}

std::string ParentOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

// The device of the nearest folder of `path` that exists.
dev_t DeviceOfNearest(std::string path)
{
    struct stat st {};
    while (stat(path.c_str(), &st) != 0 && path != "/")
        path = ParentOf(path);
    return st.st_dev;
}

// The top folder of the disk that holds `folder`: the highest folder on the
// same device.
std::string TopOf(const std::string& folder, dev_t dev)
{
    std::string top = folder;
    while (top != "/") {
        const std::string up = ParentOf(top);
        struct stat st {};
        if (stat(up.c_str(), &st) != 0 || st.st_dev != dev)
            break;
        top = up;
    }
    return top;
}

int MakeFolder(const std::string& path)
{
    if (mkdir(path.c_str(), 0700) == 0)
        return 0;
    if (errno != EEXIST)
        return errno;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

int MakeFolders(const std::string& path)
{
    if (path.empty() || path == "/")
        return 0;
    if (int err = MakeFolder(path); err != ENOENT)
        return err;
    if (int err = MakeFolders(ParentOf(path)); err != 0)
        return err;
    return MakeFolder(path);
}

// Opens the folder `name` in `parent` (made with mode 0700 when missing),
// never through a link. With `owned`, refuses one that another user owns or
// that group or others may write, with `problem` naming `shown`. The
// descriptor, or -1 with `error` set.
int OpenTrashFolder(int parent, const std::string& name, const std::string& shown, bool owned, int& error,
                    std::string& problem)
{
    if (mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST) {
        error = errno;
        return -1;
    }
    const int fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        struct stat st {};
        if (fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
            error = EPERM;
            problem = "la cartella del Cestino " + shown + " è un collegamento simbolico";
        }
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        error = errno;
        close(fd);
        return -1;
    }
    if (owned && (st.st_uid != getuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)) {
        error = EPERM;
        problem = "la cartella del Cestino " + shown +
                  (st.st_uid != getuid() ? " appartiene a un altro utente" : " può essere modificata da altri utenti");
        close(fd);
        return -1;
    }
    return fd;
}

// "Path=" of the info file: every byte but the unreserved ones and "/"
// written as %XX, so any name survives.
std::string EscapePath(const std::string& path)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// A descriptor owned for the length of a move, that can be given one later.
class HeldFd {
public:
    HeldFd() = default;
    ~HeldFd() { Reset(-1); }
    HeldFd(const HeldFd&) = delete;
    HeldFd& operator=(const HeldFd&) = delete;
    void Reset(int fd)
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = fd;
    }
    int get() const { return fd_; }

private:
    int fd_ = -1;
};

// The Trash to use for a file on device `dev` in `folder`, made when
// missing, with its files/ and info/ folders held open.
struct TrashPlace {
    std::string path;
    bool relativePaths = false; // the info file names the file from the disk's top folder
    HeldFd files, info;
};

int OpenTrash(const std::string& folder, dev_t dev, TrashPlace& t, std::string& problem)
{
    int error = 0;
    HeldFd trash;
    bool owned = false;
    const std::string home = HomeTrash();
    if (DeviceOfNearest(home) == dev) {
        // The user's own, inside the home folder.
        if (int err = MakeFolders(home); err != 0)
            return err;
        trash.Reset(open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (trash.get() < 0)
            return errno;
        t.path = home;
    } else {
        owned = true;
        const std::string top = TopOf(folder, dev);
        const std::string base = top == "/" ? std::string() : top;
        const std::string uid = std::to_string(getuid());
        Fd topFd(open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (topFd.get() < 0)
            return errno;
        struct stat st {};
        if (fstatat(topFd.get(), ".Trash", &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
            (st.st_mode & S_ISVTX)) {
            Fd shared(openat(topFd.get(), ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            std::string ignored;
            int ignoredError = 0;
            // A $uid folder there that is not the user's own is passed over
            // for .Trash-$uid, as the other desktop programs do.
            if (shared.get() >= 0)
                trash.Reset(OpenTrashFolder(shared.get(), uid, base + "/.Trash/" + uid, true, ignoredError, ignored));
            if (trash.get() >= 0)
                t.path = base + "/.Trash/" + uid;
        }
        if (trash.get() < 0) {
            t.path = base + "/.Trash-" + uid;
            trash.Reset(OpenTrashFolder(topFd.get(), ".Trash-" + uid, t.path, true, error, problem));
            if (trash.get() < 0)
                return error;
        }
        t.relativePaths = true;
    }
    t.files.Reset(OpenTrashFolder(trash.get(), "files", t.path + "/files", owned, error, problem));
    if (t.files.get() < 0)
        return error;
    t.info.Reset(OpenTrashFolder(trash.get(), "info", t.path + "/info", owned, error, problem));
    if (t.info.get() < 0)
        return error;
    return 0;
}

} // namespace

TrashResult MoveToTrash(const std::string& path)
{
    TrashResult r;
    struct stat st {};
    if (path.empty() || path[0] != '/') {
        r.error = EINVAL;
        return r;
    }
    if (lstat(path.c_str(), &st) != 0) {
        r.error = errno;
        return r;
    }
    const std::string folder = ParentOf(path);
    const std::string name = path.substr(path.find_last_of('/') + 1);
    TrashPlace trash;
    if ((r.error = OpenTrash(folder, st.st_dev, trash, r.problem)) != 0)
        return r;
    std::string shown = path;
    if (trash.relativePaths) {
        const std::string top = TopOf(folder, st.st_dev);
        shown = top == "/" ? path.substr(1) : path.substr(top.size() + 1);
    }
    const std::string info = "[Trash Info]\nPath=" + EscapePath(shown) + "\nDeletionDate=" + LocalTimeText("%Y-%m-%dT%H:%M:%S") + "\n";
    // The folder checked above, whatever its path leads to by now.
    const std::string filesHeld = "/proc/self/fd/" + std::to_string(trash.files.get()) + "/";

    // The info file reserves the name: made exclusively, so two moves of
    // files with the same name never take the same place.
    const auto dot = name.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
    for (int n = 1; n < 10000; ++n) {
        const std::string entry = n == 1 ? name : stem + "." + std::to_string(n) + ext;
        const std::string infoName = entry + ".trashinfo";
        const int fd = openat(trash.info.get(), infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            r.error = errno;
            return r;
        }
        int err = WriteAll(fd, info);
        if (err == 0 && fsync(fd) != 0)
            err = errno;
        if (close(fd) != 0 && err == 0)
            err = errno;
        if (err == 0) {
            err = RenameNoReplace(path, filesHeld + entry);
            if (err == EEXIST) { // a file of that name lies in files/ without its info: next name
                unlinkat(trash.info.get(), infoName.c_str(), 0);
                continue;
            }
        }
        if (err != 0) {
            unlinkat(trash.info.get(), infoName.c_str(), 0);
            r.error = err;
            return r;
        }
        r.trashedAs = trash.path + "/files/" + entry;
        r.infoFile = trash.path + "/info/" + infoName;
        return r;
    }
    r.error = EEXIST;
    return r;
}

std::string TrashErrorText(int error)
{
    return "Impossibile spostare il titolo nel Cestino: " + SystemErrorText(error) +
           ". Il file non è stato toccato.";
}

std::string TrashErrorText(const TrashResult& r)
{
    if (r.problem.empty())
        return TrashErrorText(r.error);
    return "Impossibile spostare il titolo nel Cestino: " + r.problem + ". Il file non è stato toccato.";
}

} // namespace vt
