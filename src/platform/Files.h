#pragma once
// Files and folders: whole-file reads, line splitting, the safe write used
// for every file the program writes, existence tests, folder listings in the
// shell list's order, and the rename that never replaces another file.
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "platform/DateTime.h"

namespace vt {

// Owns a file descriptor (-1 is none) and closes it however the scope ends.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Gives the descriptor up, unclosed.
    int Release()
    {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

constexpr char PathDelim = '/';

// Folder part of a path with its trailing "/" ("/opt/vt/vantaro" gives
// "/opt/vt/"); empty when the path has no "/".
std::string ExtractFilePath(std::string_view path);
// The part after the last "/".
std::string ExtractFileName(std::string_view path);
// Full path of the running executable.
std::string ExecutablePath();

bool FileExists(const std::string& path);      // a file, or a link to one
bool DirectoryExists(const std::string& path); // a folder, or a link to one

// The whole file. Throws PlatformError ("File not found" or the system's text).
std::string ReadWholeFile(const std::string& path);

// The whole of a regular file, with its last-write time when asked. Any
// other kind of entry under the name (a FIFO, a device, a folder) is refused
// with "Not a regular file: <path>" before anything is read, so it can
// neither hang the caller nor fill the memory. Throws PlatformError naming
// the file.
std::string ReadRegularFile(const std::string& path, std::time_t* modified = nullptr);

// Lines of a text written on Windows or Linux: a line ends at LF, a CR is
// dropped wherever it stands (so CR LF and a lone LF both end a line), and
// Ctrl-Z (26) ends the text. A text with CRs and no LF at all (an old Mac
// editor's) ends its lines at CR. A last line ended by its line break is followed
// by nothing: "a\r\nb\r\n" is two lines.
std::vector<std::string> SplitTextLines(std::string_view text);

// Writes all of `data` at the descriptor's position, going on after a
// short write or EINTR: 0, or the errno value of the write that failed.
int WriteAll(int fd, std::string_view data);

// Writes `data` to a temporary file in the folder of `path`, flushes it to
// the disk and renames it over `path`, so that a crash or a full disk never
// leaves a half-written file under the final name. On failure the temporary
// file is removed, `path` is as it was, and PlatformError is thrown.
void WriteFileAtomic(const std::string& path, std::string_view data);

// One entry of a folder listing.
struct FolderEntry {
    std::string name;       // the bytes the file system gives
    bool isFolder = false;  // a folder, or a link to one
    bool isSymlink = false;
    std::int64_t size = 0;  // 0 for folders
    DateTime modified = 0;  // last write, local time
    bool hidden = false;    // the name begins with "."
};

// ASCII letters compared without case, then byte by byte: "abc" < "ABD",
// "a" < "B", and names that differ only in case keep a fixed order.
int CompareNamesCaseBlind(std::string_view a, std::string_view b);
// The shell list's order: folders first, then files, each by name.
bool ShellOrderLess(const FolderEntry& a, const FolderEntry& b);

// How much a listing looks at: everything, or only what the shell order
// needs (name and whether it is a folder), for a caller that stats the
// entries it wants itself (size and date then stay 0), or only the folders,
// each known as such (size and date 0 too).
enum class ListDetail { Full, NamesAndKinds, FoldersOnly };

// All entries of a folder but "." and "..", hidden ones included, in the
// shell list's order. Throws PlatformError when the folder cannot be read.
std::vector<FolderEntry> ListFolder(const std::string& folder, ListDetail detail = ListDetail::Full);
// Puts entries in the shell list's order (ShellOrderLess).
void SortShellOrder(std::vector<FolderEntry>& entries);

// The names of the folders in a folder (links to folders included, hidden
// ones too), in the shell list's order. The kind comes from the listing
// itself where the file system gives it, so a folder of many files costs no
// stat per file. A folder that cannot be read has none.
std::vector<std::string> ListSubfolders(const std::string& folder);

// Renames `from` to `to` without ever replacing another file: 0 on success,
// else the errno value (EEXIST when `to` exists). A change of letter case
// alone on a case-blind file system (where both spellings find the same
// entry) is a plain rename. Where the driver gives each spelling its own
// inode (exFAT and FAT through FUSE) and the folder lists the old spelling
// only, the file goes through a unique hidden name in the same folder
// (".NAME.XXXXXXXX.vtcase"), never replacing anything; any other existing
// `to`, a hard link of the same file included, is EEXIST.
//
// Where the file system refuses RENAME_NOREPLACE (some FUSE mounts), the
// file gets its new name by link() and loses the old one by unlink(): link()
// refuses an existing name atomically, so nothing created meanwhile can be
// replaced. Only where hard links are not available either (folders, file
// systems without them) a check-then-rename takes its place.
int RenameNoReplace(const std::string& from, const std::string& to);

// The system calls RenameNoReplace is made of, so that a test can play a
// file system that refuses the flag or hard links (this machine's accept
// both). Each returns 0, or -1 with errno set.
struct RenameCalls {
    int (*renameNoReplace)(const char* from, const char* to);
    int (*link)(const char* from, const char* to);
    int (*unlink)(const char* path);
};
const RenameCalls& SystemRenameCalls();
int RenameNoReplace(const std::string& from, const std::string& to, const RenameCalls& calls);

// mkdir with the usual permissions: 0 or the errno value.
int MakeFolder(const std::string& path);
// Makes every missing folder on the way to the file `file` (not the file),
// each with `mode`; throws PlatformError naming the folder that could not
// be made.
void MakeParentFolders(const std::string& file, unsigned mode);

} // namespace vt
