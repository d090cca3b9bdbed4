#pragma once
// The journal of renames, so that every rename pass can be undone: the
// single rename of the rename dialog, the assisted window's pass and
// `rename-plan --apply` write each rename to it before doing it
// (write-ahead, flushed to the disk), so that even a pass cut short by a
// crash leaves the renames it made on record.
//
// The file is $XDG_STATE_HOME/vantaro/rinomine.tsv (else
// ~/.local/state/vantaro/rinomine.tsv), one record per line in the CLI's
// escaped TSV: time, folder, old name, new name, pass number, and "fatta"
// for a rename about to be made or "fallita" for one that then failed. It
// keeps the last 100 passes.
#include <string>
#include <vector>

namespace vt {

std::string DefaultRenameJournalPath();

// The button of both rename windows.
inline constexpr const char* kUndoLastRenameText = "Annulla ultima rinomina";

inline constexpr int kJournalPasses = 100;

struct JournalEntry {
    std::string time; // "yyyy-mm-dd hh:nn:ss", local time
    std::string folder;
    std::string oldName;
    std::string newName;
    int pass = 0;
    bool failed = false; // the rename was not made
};

class RenameJournal {
public:
    explicit RenameJournal(std::string path = DefaultRenameJournalPath()) : path_(std::move(path)) {}
    const std::string& path() const { return path_; }

    // A new pass: its number follows the last one on record. The journal is
    // cut to the passes before it that it may keep. Throws PlatformError,
    // naming the file, when the journal cannot be written: no rename must
    // then start.
    int BeginPass();
    // Writes one rename and flushes it before the rename is made; a failed
    // rename is written again with `failed`. Throws PlatformError.
    void Record(const JournalEntry& e);
    // Every entry, oldest first; an empty list when there is no journal yet.
    // Lines that cannot be read (a hand-edited file) are passed over.
    std::vector<JournalEntry> Read() const;
    // Rewrites the journal with `entries` (through a temporary file).
    void Replace(const std::vector<JournalEntry>& entries);

private:
    std::string path_;
};

// folder/oldName → folder/newName as RenameInFolder does it (never replacing
// anything), written to the journal first as part of `pass`. 0 or the errno
// value; throws PlatformError when the journal cannot be written, and then
// nothing is renamed.
int JournaledRename(RenameJournal& journal, int pass, const std::string& folder, const std::string& oldName,
                    const std::string& newName);

struct PassInfo {
    int pass = 0;
    std::string time; // of its first rename
    std::string folder;
    int renames = 0; // made, not failed
};
// The passes on record that can be undone, oldest first.
std::vector<PassInfo> ListPasses(const RenameJournal& journal);

struct UndoResult {
    int pass = 0;      // 0: no such pass (or nothing to undo)
    int restored = 0;  // names given back
    std::vector<std::string> leftAlone; // "folder/new: reason", in the order tried
};

// Gives back the names of `pass` (0: the last pass on record) in reverse
// order, each through a rename that never replaces anything. A name whose
// old form was taken meanwhile, or whose file is no longer under its new
// name, is left alone and reported; the entries undone leave the journal,
// those left alone stay on record.
UndoResult UndoPass(RenameJournal& journal, int pass = 0);

// "Annullata la rinomina n. 7: 50 nomi ripristinati." and a line per name
// left alone; "Nessuna rinomina da annullare." when there was none.
std::string UndoSummaryText(const UndoResult& r);

} // namespace vt
