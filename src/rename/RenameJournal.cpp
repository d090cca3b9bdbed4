#include "rename/RenameJournal.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include "platform/DateTime.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "rename/RenameTools.h"

namespace vt {

namespace {

constexpr const char* kDone = "fatta";
constexpr const char* kFailed = "fallita";
// Pass numbers of up to 18 digits: more than any number of passes.
constexpr std::size_t kPassDigits = 18;

std::string IdentityText(const FileIdentity& f)
{
    if (!f.known)
        return {};
    return std::to_string(f.device) + ":" + std::to_string(f.inode) + ":" + std::to_string(f.size) + ":" +
           std::to_string(f.mtimeNs);
}

bool AllDigits(std::string_view s, std::size_t maxDigits)
{
    return !s.empty() && s.size() <= maxDigits && s.find_first_not_of("0123456789") == std::string_view::npos;
}

bool ParseIdentity(std::string_view text, FileIdentity& f)
{
    std::uint64_t v[4] = {};
    for (int i = 0; i < 4; ++i) {
        const std::size_t colon = i < 3 ? text.find(':') : text.size();
        if (colon == std::string_view::npos)
            return false;
        const std::string_view part = text.substr(0, colon);
        if (!AllDigits(part, 20))
            return false;
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v[i]);
        if (ec != std::errc() || end != part.data() + part.size())
            return false;
        text.remove_prefix(i < 3 ? colon + 1 : colon);
    }
    f = {true, v[0], v[1], static_cast<std::int64_t>(v[2]), static_cast<std::int64_t>(v[3])};
    return true;
}

std::string LineOf(const JournalEntry& e)
{
    std::vector<std::string> fields = {e.time,  e.folder, e.oldName, e.newName, std::to_string(e.pass),
                                       e.failed ? kFailed : kDone};
    if (e.file.known)
        fields.push_back(IdentityText(e.file));
    return JoinRecord(fields) + "\n";
}

// Opens a file of the journal without waiting on it: a FIFO or a device
// under the name is refused (it would hang the open or the reads) before
// any rename starts.
int OpenRegular(const std::string& path, int flags)
{
    const int fd = open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
    if (fd < 0)
        ThrowSystemError(errno, path);
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = errno;
        close(fd);
        if (S_ISREG(st.st_mode))
            ThrowSystemError(err, path);
        throw PlatformError("Il registro delle rinomine non è un file regolare: " + path);
    }
    return fd;
}

FileIdentity IdentityOf(const struct stat& st)
{
    return {true, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::int64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

// File systems whose inode numbers are made up while mounted (FAT, exFAT,
// FUSE): the same file may come back under another number after a remount
// or once the kernel forgot it.
bool InodesMadeUp(const std::string& path)
{
    struct statfs fs {};
    if (statfs(path.c_str(), &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x4d44:     // MSDOS_SUPER_MAGIC (vfat)
    case 0x2011BAB0: // EXFAT_SUPER_MAGIC
    case 0x65735546: // FUSE_SUPER_MAGIC (exfat-fuse, ntfs-3g)
        return true;
    default:
        return false;
    }
}

// True when `now` (what lies under the new name) is the file that was
// renamed: the same device and inode; or, where those are not lasting (the
// same disk plugged in again gets another device number, some file systems
// make inode numbers up), the same size and last-write time, which a rename
// keeps.
bool SameFile(const FileIdentity& was, const FileIdentity& now, const std::string& path)
{
    if (was.device == now.device && was.inode == now.inode)
        return true;
    if (was.size != now.size || was.mtimeNs != now.mtimeNs)
        return false;
    return was.inode == now.inode || InodesMadeUp(path);
}

} // namespace

RenameJournal::Lock::Lock(const RenameJournal& journal)
{
    const std::string path = journal.LockPath();
    MakeParentFolders(path, 0700);
    fd_ = OpenRegular(path, O_RDWR | O_CREAT);
    while (flock(fd_, LOCK_EX) != 0) {
        if (errno == EINTR)
            continue;
        const int err = errno;
        close(fd_);
        ThrowSystemError(err, path);
    }
}

RenameJournal::Lock::~Lock() { close(fd_); }

std::string DefaultRenameJournalPath()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/')
        return std::string(state) + "/vantaro/rinomine.tsv";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "") + "/.local/state/vantaro/rinomine.tsv";
}

std::vector<JournalEntry> RenameJournal::Read() const
{
    std::vector<JournalEntry> out;
    if (access(path_.c_str(), F_OK) != 0 && errno == ENOENT)
        return out;
    // Lines end at LF only: a name may hold any other byte (a CR and a tab
    // come escaped, a Ctrl-Z as itself).
    const std::string text = ReadRegularFile(path_);
    for (std::size_t from = 0; from < text.size();) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos)
            end = text.size();
        const std::vector<std::string> f = SplitRecord(std::string_view(text).substr(from, end - from));
        from = end + 1;
        if ((f.size() != 6 && f.size() != 7) || !AllDigits(f[4], kPassDigits) || (f[5] != kDone && f[5] != kFailed))
            continue;
        JournalEntry e{f[0], f[1], f[2], f[3], std::stoll(f[4]), f[5] == kFailed, {}};
        if (f.size() == 7 && !ParseIdentity(f[6], e.file))
            continue;
        out.push_back(std::move(e));
    }
    return out;
}

void RenameJournal::ReplaceLocked(const Lock&, const std::vector<JournalEntry>& entries)
{
    std::string text;
    for (const auto& e : entries)
        text += LineOf(e);
    WriteFileAtomic(path_, text);
}

void RenameJournal::Replace(const std::vector<JournalEntry>& entries)
{
    Lock lock(*this);
    ReplaceLocked(lock, entries);
}

std::int64_t RenameJournal::BeginPass()
{
    Lock lock(*this);
    std::vector<JournalEntry> all = Read();
    // The lock file keeps the last number given out: a pass that has written
    // nothing yet has its number all the same.
    char buf[32] = {};
    const ssize_t n = pread(lock.fd(), buf, sizeof buf - 1, 0);
    std::int64_t last = 0;
    if (n > 0) {
        std::string_view text(buf, static_cast<std::size_t>(n));
        text = text.substr(0, text.find('\n'));
        if (AllDigits(text, kPassDigits))
            last = std::stoll(std::string(text));
    }
    std::set<std::int64_t> passes;
    for (const auto& e : all)
        passes.insert(e.pass);
    if (!passes.empty())
        last = std::max(last, *passes.rbegin());
    const std::int64_t next = last + 1;
    const std::string number = std::to_string(next) + "\n";
    const ssize_t wrote = pwrite(lock.fd(), number.data(), number.size(), 0);
    if (wrote != static_cast<ssize_t>(number.size()))
        ThrowSystemError(wrote < 0 ? errno : ENOSPC, LockPath());
    if (ftruncate(lock.fd(), static_cast<off_t>(number.size())) != 0)
        ThrowSystemError(errno, LockPath());
    if (passes.size() >= static_cast<std::size_t>(kJournalPasses)) {
        // Keep the newest passes, so that with the new one there are 100.
        std::set<std::int64_t> keep(std::prev(passes.end(), kJournalPasses - 1), passes.end());
        std::erase_if(all, [&](const JournalEntry& e) { return !keep.count(e.pass); });
        ReplaceLocked(lock, all);
    } else {
        // Refuses a journal that is no regular file before any rename.
        close(OpenRegular(path_, O_RDONLY | O_CREAT));
    }
    return next;
}

void RenameJournal::RecordLocked(const Lock& lock, const JournalEntry& e)
{
    RecordLocked(lock, std::vector<JournalEntry>{e});
}

void RenameJournal::RecordLocked(const Lock&, const std::vector<JournalEntry>& entries)
{
    if (entries.empty())
        return;
    Fd fd(OpenRegular(path_, O_RDWR | O_CREAT | O_APPEND));
    std::string line;
    for (const auto& e : entries)
        line += LineOf(e);
    // A last line cut short (a crash, a full disk) gets its end here, so
    // that it stays one unreadable line and this record starts a line.
    struct stat st {};
    char lastByte = '\n';
    if (fstat(fd.get(), &st) != 0)
        ThrowSystemError(errno, path_);
    if (st.st_size > 0) {
        const ssize_t got = pread(fd.get(), &lastByte, 1, st.st_size - 1);
        if (got != 1)
            ThrowSystemError(got < 0 ? errno : EIO, path_);
    }
    if (lastByte != '\n')
        line.insert(line.begin(), '\n');
    if (int err = WriteAll(fd.get(), line); err != 0)
        ThrowSystemError(err, path_);
    if (fdatasync(fd.get()) != 0)
        ThrowSystemError(errno, path_);
}

void RenameJournal::Record(const JournalEntry& e)
{
    Lock lock(*this);
    RecordLocked(lock, e);
}

int IdentifyFile(const std::string& path, FileIdentity& out)
{
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return errno;
    out = IdentityOf(st);
    return 0;
}

int JournaledRename(RenameJournal& journal, std::int64_t pass, const std::string& folder, const std::string& oldName,
                    const std::string& newName)
{
    RenameJournal::Lock lock(journal);
    struct stat st {};
    if (lstat(JoinPath(folder, oldName).c_str(), &st) != 0)
        return errno; // nothing to rename, nothing on record
    JournalEntry e{LocalTimeText("%Y-%m-%d %H:%M:%S"), folder, oldName, newName, pass, false, IdentityOf(st)};
    journal.RecordLocked(lock, e);
    const int err = RenameInFolder(folder, oldName, newName);
    if (err != 0) {
        e.failed = true;
        try {
            journal.RecordLocked(lock, e);
        } catch (const PlatformError&) {
            // Undo finds the old name still in place and passes it over.
        }
    }
    return err;
}

namespace {

// The renames of a pass that were made: a rename written "fatta" and not
// followed by its "fallita".
std::vector<std::size_t> MadeRenames(const std::vector<JournalEntry>& all, std::int64_t pass)
{
    std::vector<std::size_t> made;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const JournalEntry& e = all[i];
        if (e.pass != pass)
            continue;
        if (!e.failed) {
            made.push_back(i);
            continue;
        }
        for (std::size_t k = made.size(); k-- > 0;) {
            const JournalEntry& m = all[made[k]];
            if (m.folder == e.folder && m.oldName == e.oldName && m.newName == e.newName) {
                made.erase(made.begin() + static_cast<std::ptrdiff_t>(k));
                break;
            }
        }
    }
    return made;
}

} // namespace

namespace {

std::vector<PassInfo> PassesOf(const std::vector<JournalEntry>& all)
{
    std::vector<PassInfo> out;
    std::set<std::int64_t> seen;
    for (const auto& e : all) {
        if (!seen.insert(e.pass).second)
            continue;
        const std::vector<std::size_t> made = MadeRenames(all, e.pass);
        if (made.empty())
            continue;
        out.push_back({e.pass, all[made.front()].time, all[made.front()].folder, static_cast<int>(made.size())});
    }
    // Two passes at once may interleave their records: by number.
    std::stable_sort(out.begin(), out.end(), [](const PassInfo& a, const PassInfo& b) { return a.pass < b.pass; });
    return out;
}

} // namespace

std::vector<PassInfo> ListPasses(const RenameJournal& journal) { return PassesOf(journal.Read()); }

UndoResult UndoPass(RenameJournal& journal, std::int64_t pass)
{
    UndoResult r;
    // Held to the end: no record is added, and no pass cut, between the
    // reading and the rewrite.
    RenameJournal::Lock lock(journal);
    std::vector<JournalEntry> all = journal.Read();
    if (pass == 0) {
        const std::vector<PassInfo> passes = PassesOf(all);
        if (passes.empty())
            return r;
        pass = passes.back().pass;
    }
    const std::vector<std::size_t> made = MadeRenames(all, pass);
    if (made.empty())
        return r;
    r.pass = pass;
    std::set<std::size_t> undone;
    for (std::size_t k = made.size(); k-- > 0;) {
        const JournalEntry& e = all[made[k]];
        const std::string where = JoinPath(e.folder, e.newName);
        struct stat st {};
        const bool newThere = lstat(where.c_str(), &st) == 0;
        if (newThere && e.file.known && !SameFile(e.file, IdentityOf(st), where)) {
            // A rename on record that a pass cut short never made, while
            // another file has that name: the file is still under its old
            // name, and there is nothing to give back.
            struct stat was {};
            const std::string old = JoinPath(e.folder, e.oldName);
            if (lstat(old.c_str(), &was) == 0 && SameFile(e.file, IdentityOf(was), old)) {
                undone.insert(made[k]);
                continue;
            }
            r.leftAlone.push_back(where + ": non è il file rinominato (" + e.oldName + ")");
            continue;
        }
        const int err = newThere ? RenameInFolder(e.folder, e.newName, e.oldName) : ENOENT;
        if (err == 0) {
            ++r.restored;
            undone.insert(made[k]);
            continue;
        }
        if (!newThere) {
            // On record but never made (the pass was cut short right there):
            // the file is still under its old name.
            struct stat was {};
            const std::string old = JoinPath(e.folder, e.oldName);
            if (lstat(old.c_str(), &was) == 0 && (!e.file.known || SameFile(e.file, IdentityOf(was), old))) {
                undone.insert(made[k]);
                continue;
            }
            r.leftAlone.push_back(where + ": non c'è più con questo nome");
        } else {
            r.leftAlone.push_back(where + ": " + RenameFailureReason(err) + " (" + e.oldName + ")");
        }
    }
    // What was given back, and the failed attempts of the pass, leave the
    // record; what was left alone stays, to be tried again.
    std::vector<JournalEntry> keep;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const bool mine = all[i].pass == pass;
        const bool stays = std::find(made.begin(), made.end(), i) != made.end() && !undone.count(i);
        if (!mine || stays)
            keep.push_back(all[i]);
    }
    journal.ReplaceLocked(lock, keep);
    return r;
}

std::string UndoSummaryText(const UndoResult& r)
{
    if (r.pass == 0)
        return "Nessuna rinomina da annullare.";
    std::string out = "Annullata la rinomina n. " + std::to_string(r.pass) + ": " + std::to_string(r.restored) +
                      (r.restored == 1 ? " nome ripristinato." : " nomi ripristinati.");
    for (const auto& l : r.leftAlone)
        out += "\nNon ripristinato: " + l;
    return out;
}

} // namespace vt
