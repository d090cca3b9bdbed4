#include "rename/RenameJournal.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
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

std::string LineOf(const JournalEntry& e)
{
    return JoinRecord({e.time, e.folder, e.oldName, e.newName, std::to_string(e.pass), e.failed ? kFailed : kDone}) +
           "\n";
}

// The journal held for the length of a change, so the window and the CLI
// never write it at once.
class Locked {
public:
    explicit Locked(const std::string& path)
    {
        MakeParentFolders(path, 0700);
        fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd_ < 0)
            ThrowSystemError(errno, path);
        while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~Locked() { close(fd_); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

} // namespace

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
        if (f.size() != 6 || f[4].empty() || f[4].find_first_not_of("0123456789") != std::string::npos ||
            f[4].size() > 9)
            continue;
        out.push_back({f[0], f[1], f[2], f[3], std::atoi(f[4].c_str()), f[5] == kFailed});
    }
    return out;
}

void RenameJournal::Replace(const std::vector<JournalEntry>& entries)
{
    std::string text;
    for (const auto& e : entries)
        text += LineOf(e);
    WriteFileAtomic(path_, text);
}

int RenameJournal::BeginPass()
{
    Locked lock(path_);
    std::vector<JournalEntry> all = Read();
    std::vector<int> passes;
    for (const auto& e : all)
        if (passes.empty() || passes.back() != e.pass)
            passes.push_back(e.pass);
    const int next = passes.empty() ? 1 : *std::max_element(passes.begin(), passes.end()) + 1;
    if (static_cast<int>(passes.size()) >= kJournalPasses) {
        // Keep the newest passes, so that with the new one there are 100.
        const std::set<int> keep(passes.end() - (kJournalPasses - 1), passes.end());
        std::erase_if(all, [&](const JournalEntry& e) { return !keep.count(e.pass); });
        Replace(all);
    }
    return next;
}

void RenameJournal::Record(const JournalEntry& e)
{
    Locked lock(path_);
    if (int err = WriteAll(lock.fd(), LineOf(e)); err != 0)
        ThrowSystemError(err, path_);
    if (fdatasync(lock.fd()) != 0)
        ThrowSystemError(errno, path_);
}

int JournaledRename(RenameJournal& journal, int pass, const std::string& folder, const std::string& oldName,
                    const std::string& newName)
{
    JournalEntry e{LocalTimeText("%Y-%m-%d %H:%M:%S"), folder, oldName, newName, pass, false};
    journal.Record(e);
    const int err = RenameInFolder(folder, oldName, newName);
    if (err != 0) {
        e.failed = true;
        try {
            journal.Record(e);
        } catch (const PlatformError&) {
            // Undo finds the old name still in place and passes it over.
        }
    }
    return err;
}

namespace {

// The renames of a pass that were made: a rename written "fatta" and not
// followed by its "fallita".
std::vector<std::size_t> MadeRenames(const std::vector<JournalEntry>& all, int pass)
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

std::vector<PassInfo> ListPasses(const RenameJournal& journal)
{
    const std::vector<JournalEntry> all = journal.Read();
    std::vector<PassInfo> out;
    std::set<int> seen;
    for (const auto& e : all) {
        if (!seen.insert(e.pass).second)
            continue;
        const std::vector<std::size_t> made = MadeRenames(all, e.pass);
        if (made.empty())
            continue;
        out.push_back({e.pass, all[made.front()].time, all[made.front()].folder, static_cast<int>(made.size())});
    }
    return out;
}

UndoResult UndoPass(RenameJournal& journal, int pass)
{
    UndoResult r;
    std::vector<JournalEntry> all = journal.Read();
    if (pass == 0) {
        const std::vector<PassInfo> passes = ListPasses(journal);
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
        const int err = RenameInFolder(e.folder, e.newName, e.oldName);
        if (err == 0) {
            ++r.restored;
            undone.insert(made[k]);
            continue;
        }
        const std::string where = JoinPath(e.folder, e.newName);
        struct stat st {};
        const bool newThere = lstat(where.c_str(), &st) == 0;
        if (!newThere && lstat(JoinPath(e.folder, e.oldName).c_str(), &st) == 0) {
            // On record but never made: the pass was cut short right there.
            undone.insert(made[k]);
            continue;
        }
        if (!newThere)
            r.leftAlone.push_back(where + ": non c'è più con questo nome");
        else
            r.leftAlone.push_back(where + ": " + RenameFailureReason(err) + " (" + e.oldName + ")");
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
    journal.Replace(keep);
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
