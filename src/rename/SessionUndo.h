#pragma once
// The browser's own undo: the last rename made in place (F2) or the last
// move to the Trash (Delete) of this run can be taken back, one at a time,
// newest first. A rename goes through the rename journal as the rename
// dialog's do, so it is also on record for "Annulla ultima rinomina".
#include <string>
#include <vector>

#include "media/Sidecars.h"
#include "platform/Trash.h"
#include "rename/RenameJournal.h"

namespace vt {

struct TrashedItem {
    std::string original; // where it was
    TrashResult where;    // where it went
};

struct TrashOutcome {
    std::vector<TrashedItem> moved;
    std::vector<std::string> failed; // "name: reason"
};

// Moves each name of `folder` to the Trash of its disk (never a permanent
// delete); those that cannot go are reported and stay where they are.
TrashOutcome MoveNamesToTrash(const std::string& folder, const std::vector<std::string>& names);

// The names to move: `names`, then the sidecar files (media/Sidecars.h) of
// the films among them that are not among them already; `sidecars` counts
// those.
struct TrashSelection {
    std::vector<std::string> names;
    std::size_t sidecars = 0;
};
TrashSelection WithSidecars(const std::string& folder, const std::vector<std::string>& names,
                            const VideoTypes& types, const SidecarTypes& sidecarTypes);

// The one question asked before: 'Spostare "x" nel Cestino?' or
// "Spostare 3 elementi nel Cestino?"; with sidecars 'Spostare "x" e 3 file
// collegati nel Cestino?'.
std::string TrashQuestion(const std::vector<std::string>& names, std::size_t sidecars = 0);

// "Spostati nel Cestino 2 elementi." and a line per failure.
std::string TrashOutcomeText(const TrashOutcome& r);

// Puts a trashed item back under its old name (never replacing anything
// that took the name meanwhile) and drops its info file. 0 or the errno
// value.
int RestoreFromTrash(const TrashedItem& item);

class SessionUndo {
public:
    void RecordRename(int pass) { steps_.push_back({pass, {}}); }
    void RecordTrash(std::vector<TrashedItem> items)
    {
        if (!items.empty())
            steps_.push_back({0, std::move(items)});
    }
    bool Empty() const { return steps_.empty(); }
    // Takes back the newest step and says what was done; "Niente da
    // annullare." when there is none.
    std::string Undo(RenameJournal& journal);

private:
    struct Step {
        int pass = 0; // a rename pass, or 0 for a move to the Trash
        std::vector<TrashedItem> trashed;
    };
    std::vector<Step> steps_;
};

} // namespace vt
