#include "platform/Files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <new>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/Error.h"

namespace vt {

std::string ExtractFilePath(std::string_view path)
{
    auto pos = path.rfind(PathDelim);
    if (pos == std::string_view::npos)
        return {};
    return std::string(path.substr(0, pos + 1));
}

std::string ExtractFileName(std::string_view path)
{
    auto pos = path.rfind(PathDelim);
    return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

std::string ExecutablePath()
{
    char buf[PATH_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0)
        return {};
    return std::string(buf, static_cast<std::size_t>(n));
}

bool FileExists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

// Reads `fd` to its end and closes it. The buffer starts at the size the
// file has, so a big archive is held once instead of being copied through
// a growing string; a file that grew meanwhile is still read whole.
std::string ReadToEnd(int fd, const std::string& path, std::size_t expect)
{
    std::string data;
    std::size_t have = 0;
    try {
        data.resize(expect + 1);
        for (;;) {
            if (have == data.size())
                data.resize(data.size() * 2 + 65536);
            ssize_t n = read(fd, data.data() + have, data.size() - have);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                ThrowSystemError(errno, path);
            }
            if (n == 0)
                break;
            have += static_cast<std::size_t>(n);
        }
    } catch (const std::bad_alloc&) {
        close(fd);
        throw PlatformError("Out of memory reading " + path);
    } catch (...) {
        close(fd);
        throw;
    }
    close(fd);
    data.resize(have);
    return data;
}

} // namespace

std::string ReadWholeFile(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        ThrowSystemError(errno, path);
    struct stat st {};
    const bool sized = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    return ReadToEnd(fd, path, sized ? static_cast<std::size_t>(st.st_size) : 0);
}

std::string ReadRegularFile(const std::string& path, std::time_t* modified)
{
    // Non-blocking, so that a FIFO under the name cannot hang the open;
    // the test on the open descriptor then refuses anything but a file (a
    // FIFO, a link to /dev/zero, a folder) before a byte is read.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        ThrowSystemError(errno, path);
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        int err = errno;
        close(fd);
        ThrowSystemError(err, path);
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        throw PlatformError("Not a regular file: " + path);
    }
    if (modified)
        *modified = st.st_mtime;
    return ReadToEnd(fd, path, static_cast<std::size_t>(st.st_size));
}

std::vector<std::string> SplitTextLines(std::string_view text)
{
    auto eof = text.find('\x1A');
    if (eof != std::string_view::npos)
        text = text.substr(0, eof);
    std::vector<std::string> lines;
    // A text with CRs and no LF at all comes from an old Mac editor: there
    // the CR is the line end.
    const char lineEnd = text.find('\n') == std::string_view::npos && text.find('\r') != std::string_view::npos ? '\r' : '\n';
    std::string cur;
    bool open = false; // characters seen since the last line break
    for (char c : text) {
        if (c == lineEnd) {
            lines.push_back(std::move(cur));
            cur.clear();
            open = false;
            continue;
        }
        if (c == '\r') {
            open = true;
            continue;
        }
        cur += c;
        open = true;
    }
    // A lone CR after the last LF holds no text of its own: it is dropped
    // and makes no line.
    if (open && !cur.empty())
        lines.push_back(std::move(cur));
    return lines;
}

int WriteAll(int fd, std::string_view data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

void WriteFileAtomic(const std::string& path, std::string_view data)
{
    std::string dir = ExtractFilePath(path);
    std::string tmpl = dir + "." + ExtractFileName(path) + ".tmpXXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0)
        ThrowSystemError(errno, path);
    std::string tmp(name.data());
    auto fail = [&](int err) {
        close(fd);
        unlink(tmp.c_str());
        ThrowSystemError(err, path);
    };
    // Keep the permissions of the file it replaces; a new file gets the
    // usual ones (mkstemp makes it 0600).
    struct stat st {};
    mode_t mode = 0666;
    if (stat(path.c_str(), &st) == 0)
        mode = st.st_mode & 07777;
    else {
        mode_t mask = umask(0);
        umask(mask);
        mode &= ~mask;
    }
    // A disk without modes (FAT, exFAT, NTFS through FUSE; fusefat answers
    // ENOSYS) writes the file all the same.
    if (fchmod(fd, mode) != 0 && errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != ENOSYS)
        fail(errno);
    if (int err = WriteAll(fd, data); err != 0)
        fail(err);
    if (fsync(fd) != 0)
        fail(errno);
    if (close(fd) != 0) {
        int err = errno;
        unlink(tmp.c_str());
        ThrowSystemError(err, path);
    }
    if (rename(tmp.c_str(), path.c_str()) != 0) {
        int err = errno;
        unlink(tmp.c_str());
        ThrowSystemError(err, path);
    }
}

int CompareNamesCaseBlind(std::string_view a, std::string_view b)
{
    auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        int ca = lower(static_cast<unsigned char>(a[i]));
        int cb = lower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool ShellOrderLess(const FolderEntry& a, const FolderEntry& b)
{
    if (a.isFolder != b.isFolder)
        return a.isFolder;
    return CompareNamesCaseBlind(a.name, b.name) < 0;
}

namespace {

// A folder's entries in the order the file system gives them.
std::vector<FolderEntry> ReadFolderEntries(const std::string& folder, ListDetail detail)
{
    int dfd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0)
        ThrowSystemError(errno, folder);
    DIR* dir = fdopendir(dfd);
    if (!dir) {
        int err = errno;
        close(dfd);
        ThrowSystemError(err, folder);
    }
    std::vector<FolderEntry> out;
    errno = 0;
    while (dirent* de = readdir(dir)) {
        std::string_view n = de->d_name;
        if (n == "." || n == "..")
            continue;
        // The entry's type from the folder itself spares a stat; a link
        // still needs one to know whether it leads to a folder.
        const bool typed = de->d_type == DT_REG || de->d_type == DT_DIR;
        if (detail == ListDetail::FoldersOnly && typed && de->d_type != DT_DIR) {
            errno = 0;
            continue;
        }
        FolderEntry e;
        e.name = std::string(n);
        e.hidden = n.front() == '.';
        if (detail != ListDetail::Full && typed) {
            e.isFolder = de->d_type == DT_DIR;
            out.push_back(std::move(e));
            errno = 0;
            continue;
        }
        struct stat st {};
        if (fstatat(dfd, de->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            e.isSymlink = S_ISLNK(st.st_mode);
            if (e.isSymlink) {
                struct stat target {};
                // A link shows what it points to; a broken one is a file.
                if (fstatat(dfd, de->d_name, &target, 0) == 0)
                    st = target;
            }
            e.isFolder = S_ISDIR(st.st_mode);
            e.size = e.isFolder ? 0 : static_cast<std::int64_t>(st.st_size);
            e.modified = FromTimeT(st.st_mtime);
        }
        if (detail != ListDetail::FoldersOnly || e.isFolder)
            out.push_back(std::move(e));
        errno = 0;
    }
    int err = errno;
    closedir(dir);
    if (err != 0)
        ThrowSystemError(err, folder);
    return out;
}

} // namespace

void SortShellOrder(std::vector<FolderEntry>& entries)
{
    // Putting thousands of names in order compares each of them some
    // twenty times. Each name's first 16 bytes, ASCII letters lowered, are
    // packed once into two numbers whose order is the bytes' order (a
    // shorter name padded with zero bytes, which no name holds, so it
    // comes first as CompareNamesCaseBlind has it); the names themselves
    // are compared only where those are equal.
    struct Key {
        bool file;
        std::uint64_t head[2];
        std::uint32_t at;
    };
    std::vector<Key> keys(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& n = entries[i].name;
        Key& k = keys[i];
        k.file = !entries[i].isFolder;
        k.at = static_cast<std::uint32_t>(i);
        for (int w = 0; w < 2; ++w) {
            std::uint64_t v = 0;
            for (std::size_t b = 0; b < 8; ++b) {
                const std::size_t j = static_cast<std::size_t>(w) * 8 + b;
                unsigned char c = j < n.size() ? static_cast<unsigned char>(n[j]) : 0;
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<unsigned char>(c + 32);
                v = v << 8 | c;
            }
            k.head[w] = v;
        }
    }
    std::sort(keys.begin(), keys.end(), [&entries](const Key& a, const Key& b) {
        if (a.file != b.file)
            return b.file; // folders first
        if (a.head[0] != b.head[0])
            return a.head[0] < b.head[0];
        if (a.head[1] != b.head[1])
            return a.head[1] < b.head[1];
        return CompareNamesCaseBlind(entries[a.at].name, entries[b.at].name) < 0;
    });
    std::vector<FolderEntry> sorted;
    sorted.reserve(entries.size());
    for (const Key& k : keys)
        sorted.push_back(std::move(entries[k.at]));
    entries = std::move(sorted);
}

std::vector<FolderEntry> ListFolder(const std::string& folder, ListDetail detail)
{
    std::vector<FolderEntry> out = ReadFolderEntries(folder, detail);
    SortShellOrder(out);
    return out;
}

std::vector<std::string> ListSubfolders(const std::string& folder)
{
    std::vector<std::string> out;
    try {
        for (auto& e : ListFolder(folder, ListDetail::FoldersOnly))
            out.push_back(std::move(e.name));
    } catch (const PlatformError&) {
        // A folder that cannot be read has no subfolders to show.
    }
    return out;
}

namespace {

int SysRenameNoReplace(const char* from, const char* to)
{
    return static_cast<int>(syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE));
}
// linkat without AT_SYMLINK_FOLLOW: a symbolic link gets the new name
// itself, as rename() would give it.
int SysLink(const char* from, const char* to) { return linkat(AT_FDCWD, from, AT_FDCWD, to, 0); }
int SysUnlink(const char* path) { return unlink(path); }

// True when the two texts are equal once the 26 ASCII letters are taken
// without case (identical texts included).
bool DifferByLetterCaseAlone(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) { return lower(x) == lower(y); });
}

// True when the folder of `to` holds an entry spelt exactly as the name of
// `to`, other than the entry `from` names. A case-blind file system finds
// "a.avi" when asked for "A.AVI", but lists only "a.avi": then the two
// spellings are one entry. A case-telling one may hold hard links "a.avi"
// and "A.avi" of one file: two entries, and the second must not be lost.
bool IsOtherEntry(const std::string& from, const std::string& to)
{
    const std::string toName = ExtractFileName(to);
    if (toName == ExtractFileName(from))
        return false; // the same name in the same folder, spelt alike
    std::string folder = ExtractFilePath(to);
    if (folder.empty())
        folder = ".";
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return true; // cannot tell: refusing replaces nothing
    bool found = false;
    while (dirent* de = readdir(dir))
        if (toName == de->d_name) {
            found = true;
            break;
        }
    closedir(dir);
    return found;
}

// Hard links are not to be had here: a folder, or a file system without them.
bool NoHardLinks(int err)
{
    return err == EPERM || err == EOPNOTSUPP || err == ENOSYS || err == EMLINK;
}

// True when the folder of `from` lists the name of `from` and not the name
// of `to`: then `to` found by lstat is the old entry seen through a
// case-blind lookup, not a file of its own. FUSE drivers of exFAT and FAT
// give each spelling its own inode number, so only the listing tells.
bool ListsOldSpellingOnly(const std::string& from, const std::string& to)
{
    const std::string fromName = ExtractFileName(from), toName = ExtractFileName(to);
    std::string folder = ExtractFilePath(from);
    if (folder.empty())
        folder = ".";
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return false;
    bool old = false, other = false;
    while (dirent* de = readdir(dir)) {
        old = old || fromName == de->d_name;
        other = other || toName == de->d_name;
    }
    closedir(dir);
    return old && !other;
}

int RenameStep(const std::string& from, const std::string& to, const RenameCalls& calls);

// A change of letter case alone where the driver refuses it in one step:
// the file first takes a hidden name of its own in the same folder, then
// the new spelling. Each step refuses an existing name; a failure of the
// second puts the old name back.
int RenameCaseThroughTemp(const std::string& from, const std::string& to, const RenameCalls& calls)
{
    const std::string folder = ExtractFilePath(from);
    for (int tries = 0; tries < 100; ++tries) {
        unsigned token = 0;
        if (getrandom(&token, sizeof token, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof token))
            token = static_cast<unsigned>(getpid()) * 2654435761u + static_cast<unsigned>(tries);
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%08x.vtcase", token);
        const std::string temp = folder + "." + ExtractFileName(from).substr(0, 200) + suffix;
        struct stat st {};
        if (lstat(temp.c_str(), &st) == 0)
            continue;
        int err = RenameStep(from, temp, calls);
        if (err == EEXIST)
            continue;
        if (err != 0)
            return err;
        err = RenameStep(temp, to, calls);
        if (err == 0)
            return 0;
        RenameStep(temp, from, calls);
        return err;
    }
    return EEXIST;
}

} // namespace

const RenameCalls& SystemRenameCalls()
{
    static const RenameCalls calls{SysRenameNoReplace, SysLink, SysUnlink};
    return calls;
}

int RenameNoReplace(const std::string& from, const std::string& to) { return RenameNoReplace(from, to, SystemRenameCalls()); }

int RenameNoReplace(const std::string& from, const std::string& to, const RenameCalls& calls)
{
    struct stat a {}, b {};
    if (lstat(from.c_str(), &a) != 0)
        return errno;
    if (lstat(to.c_str(), &b) == 0) {
        // The same entry under another spelling (a change of letter case on
        // a case-blind file system): nothing else can be replaced. A hard
        // link of the same file under another name is another entry;
        // rename() would "succeed" on it without doing anything.
        const bool sameFile = a.st_dev == b.st_dev && a.st_ino == b.st_ino;
        const bool caseAlone = DifferByLetterCaseAlone(from, to);
        if (sameFile && caseAlone && !IsOtherEntry(from, to))
            return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
        if (!sameFile && caseAlone && from != to && ListsOldSpellingOnly(from, to))
            return RenameCaseThroughTemp(from, to, calls);
        return EEXIST;
    }
    return RenameStep(from, to, calls);
}

namespace {

// The rename itself, once `to` was found free.
int RenameStep(const std::string& from, const std::string& to, const RenameCalls& calls)
{
    struct stat b {};
    if (calls.renameNoReplace(from.c_str(), to.c_str()) == 0)
        return 0;
    int err = errno;
    if (err != EINVAL && err != ENOSYS)
        return err;
    // The file system does not know the flag. link() refuses an existing
    // name in one step, so whatever appeared meanwhile stays as it is.
    if (calls.link(from.c_str(), to.c_str()) == 0) {
        if (calls.unlink(from.c_str()) == 0)
            return 0;
        err = errno;
        // Back to the one name it had, so that a failure changes nothing.
        calls.unlink(to.c_str());
        return err;
    }
    err = errno;
    if (!NoHardLinks(err))
        return err;
    // No hard links either: check, then rename. Only here can a file
    // created between the two steps be replaced.
    if (lstat(to.c_str(), &b) == 0)
        return EEXIST;
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

} // namespace

int MakeFolder(const std::string& path)
{
    return mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
}

void MakeParentFolders(const std::string& file, unsigned mode)
{
    for (std::size_t at = file.find('/', 1); at != std::string::npos; at = file.find('/', at + 1)) {
        const std::string folder = file.substr(0, at);
        if (mkdir(folder.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST)
            ThrowSystemError(errno, folder);
    }
}

} // namespace vt
