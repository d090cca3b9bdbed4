#pragma once
// The journal of renames, so that every rename pass can be undone: the
// single rename of the rename dialog, the assisted window's pass and
// `rename-plan --apply` write each rename to it before doing it
// (write-ahead, flushed to the disk), so that even a pass cut short by a
// crash leaves the renames it made on record.
//
// The file is $XDG_STATE_HOME/vantaro/rinomine.tsv (else
// ~/.local/state/vantaro/rinomine.tsv), one record per line in the CLI's
// escaped TSV: time, folder, old name, new name, pass number, "fatta" for a
// rename about to be made or "fallita" for one that then failed, and what
// identifies the file ("device:inode:size:mtime-ns"; older journals have
// no such field). It keeps the last 100 passes.
//
// Several processes may use it at once (both windows, any number of
// `vantaro-cli`): every change (a record, a new pass number, the cut to the
// last passes, undo's rewrite) is made under one lock on the file beside it,
// rinomine.tsv.lock, which is never replaced and also keeps the last pass
// number given out. The journal itself is only ever appended to or replaced
// whole, so a reader without the lock sees it before or after a change.
#include <cstdint>
#include <string>
#include <vector>

namespace vt {

std::string DefaultRenameJournalPath();

// The button of both rename windows.
inline constexpr const char* kUndoLastRenameText = "Annulla ultima rinomina";

inline constexpr int kJournalPasses = 100;

// What tells the renamed file from another one put under its name later.
struct FileIdentity {
    bool known = false; // false in the records of older journals
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = 0, mtimeNs = 0;
};

struct JournalEntry {
    std::string time; // "yyyy-mm-dd hh:nn:ss", local time
    std::string folder;
    std::string oldName;
    std::string newName;
    std::int64_t pass = 0;
    bool failed = false; // the rename was not made
    FileIdentity file{}; // the file under oldName just before the rename
};

class RenameJournal {
public:
    explicit RenameJournal(std::string path = DefaultRenameJournalPath()) : path_(std::move(path)) {}
    const std::string& path() const { return path_; }

    const std::string LockPath() const { return path_ + ".lock"; }

    // A new pass: its number follows every one given out before (also by
    // another process at the same time). The journal is cut to the passes
    // before it that it may keep. Throws PlatformError, naming the file,
    // when the journal cannot be written or is no regular file: no rename
    // must then start.
    std::int64_t BeginPass();
    // Writes one record and flushes it, on a line of its own whatever the
    // last line holds (a line cut short by a crash or a full disk stays
    // unreadable on its own). Throws PlatformError.
    void Record(const JournalEntry& e);
    // Every entry, oldest first; an empty list when there is no journal yet.
    // Lines that cannot be read (a hand-edited file) are passed over. Takes
    // no lock: the file is only appended to or replaced whole.
    std::vector<JournalEntry> Read() const;
    // Rewrites the journal with `entries` (through a temporary file).
    void Replace(const std::vector<JournalEntry>& entries);

    // The lock every change is made under; it can be held by one object at
    // a time in the whole system. The calls above take it themselves; the
    // *Locked forms are for a caller that holds it already.
    class Lock {
    public:
        explicit Lock(const RenameJournal& journal);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        int fd() const { return fd_; }

    private:
        int fd_ = -1;
    };
    void RecordLocked(const Lock&, const JournalEntry& e);
    // Several records with one write and one flush.
    void RecordLocked(const Lock&, const std::vector<JournalEntry>& entries);
    void ReplaceLocked(const Lock&, const std::vector<JournalEntry>& entries);

private:
    std::string path_;
};

// What identifies the file (or link) at `path` now: 0, or the errno value.
int IdentifyFile(const std::string& path, FileIdentity& out);

// folder/oldName → folder/newName as RenameInFolder does it (never replacing
// anything), written to the journal first as part of `pass`, with what
// identifies the file; the journal stays locked from the record to the end
// of the rename, so an undo never sees one without the other. 0 or the
// errno value; throws PlatformError when the journal cannot be written, and
// then nothing is renamed.
int JournaledRename(RenameJournal& journal, std::int64_t pass, const std::string& folder, const std::string& oldName,
                    const std::string& newName);

struct PassInfo {
    std::int64_t pass = 0;
    std::string time; // of its first rename
    std::string folder;
    int renames = 0; // made, not failed
};
// The passes on record that can be undone, oldest first.
std::vector<PassInfo> ListPasses(const RenameJournal& journal);

struct UndoResult {
    std::int64_t pass = 0; // 0: no such pass (or nothing to undo)
    int restored = 0;  // names given back
    std::vector<std::string> leftAlone; // "folder/new: reason", in the order tried
};

// Gives back the names of `pass` (0: the last pass on record) in reverse
// order, each through a rename that never replaces anything, all under the
// journal's lock. A name is given back only to the file that was renamed:
// one whose old form was taken meanwhile, whose file is no longer under its
// new name, or whose new name now holds another file, is left alone and
// reported; the entries undone leave the journal, those left alone stay on
// record. (Records of older journals carry no identity: their names are
// given back as before.)
UndoResult UndoPass(RenameJournal& journal, std::int64_t pass = 0);

// "Annullata la rinomina n. 7: 50 nomi ripristinati." and a line per name
// left alone; "Nessuna rinomina da annullare." when there was none.
std::string UndoSummaryText(const UndoResult& r);

} // namespace vt
