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

// The Trash folder to use for a file on device `dev` in `folder`, made when
// missing; its files/ and info/ folders too.
int TrashFor(const std::string& folder, dev_t dev, std::string& trash, bool& relativePaths)
{
    const std::string home = HomeTrash();
    if (DeviceOfNearest(home) == dev) {
        trash = home;
        relativePaths = false;
    } else {
        const std::string top = TopOf(folder, dev);
        const std::string base = top == "/" ? std::string() : top;
        const std::string uid = std::to_string(getuid());
        struct stat st {};
        const std::string shared = base + "/.Trash";
        if (lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) &&
            MakeFolder(shared + "/" + uid) == 0) {
            trash = shared + "/" + uid;
        } else {
            trash = base + "/.Trash-" + uid;
            if (int err = MakeFolder(trash); err != 0)
                return err;
        }
        relativePaths = true; // the info file names the file from the top folder
    }
    if (int err = relativePaths ? MakeFolder(trash + "/files") : MakeFolders(trash + "/files"); err != 0)
        return err;
    return MakeFolder(trash + "/info");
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
    std::string trash;
    bool relative = false;
    if ((r.error = TrashFor(folder, st.st_dev, trash, relative)) != 0)
        return r;
    std::string shown = path;
    if (relative) {
        const std::string top = TopOf(folder, st.st_dev);
        shown = top == "/" ? path.substr(1) : path.substr(top.size() + 1);
    }
    const std::string info = "[Trash Info]\nPath=" + EscapePath(shown) + "\nDeletionDate=" + LocalTimeText("%Y-%m-%dT%H:%M:%S") + "\n";

    // The info file reserves the name: made exclusively, so two moves of
    // files with the same name never take the same place.
    const auto dot = name.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
    for (int n = 1; n < 10000; ++n) {
        const std::string entry = n == 1 ? name : stem + "." + std::to_string(n) + ext;
        const std::string infoPath = trash + "/info/" + entry + ".trashinfo";
        const std::string target = trash + "/files/" + entry;
        const int fd = open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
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
            err = RenameNoReplace(path, target);
            if (err == EEXIST) { // a file of that name lies in files/ without its info: next name
                unlink(infoPath.c_str());
                continue;
            }
        }
        if (err != 0) {
            unlink(infoPath.c_str());
            r.error = err;
            return r;
        }
        r.trashedAs = target;
        r.infoFile = infoPath;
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

} // namespace vt
