#pragma once
// A film and its sidecar files (media/Sidecars.h) renamed as one: each
// sidecar gets the film's new name with its own tail («Film.ita.forced.srt»
// → «Nuovo titolo.ita.forced.srt»). If any new name of the group is taken,
// nothing of the group is renamed, and the clash is named. Every rename
// window, F2 in the browser and `rename-plan --apply` go through here.
#include <cstdint>
#include <string>
#include <vector>

#include "media/Sidecars.h"
#include "media/VideoTypes.h"
#include "rename/RenameJournal.h"

namespace vt {

struct RenameGroup {
    std::string folder;
    std::string oldName, newName;      // the film (or any item: then it has no sidecars)
    std::vector<std::string> sidecars; // their names now
    // Each rename of the group, old name → new name, the film first.
    std::vector<std::pair<std::string, std::string>> Renames() const;
};

// The group of `oldName` in `folder`: its sidecars when it is a video file
// of `types`, else none.
RenameGroup MakeRenameGroup(const std::string& folder, const std::string& oldName, const std::string& newName,
                            const VideoTypes& types, const SidecarTypes& sidecars);

struct GroupRenameResult {
    int err = 0;       // 0: every name of the group given; else the errno of the one that failed
    std::string clash; // EEXIST on a sidecar's new name: that name (empty when the film's own is taken)
};

// Renames each group as one, in order, never replacing anything. Before a
// group's first rename every one of its new names is looked at: one taken
// by another file (or given twice) fails the group with EEXIST and touches
// none of it; a rename that fails all the same (a file made meanwhile, a
// refused name) gives the group's earlier renames back.
// With a journal, every rename of every group goes on record as part of
// `pass` before the first is made (one flush for all of them), and the
// journal stays locked to the end, so that a pass cut short anywhere (even
// by kill -9) leaves a record undo restores; the renames not made are then
// written as failed. Throws PlatformError when the journal cannot be
// written, and then nothing is renamed.
std::vector<GroupRenameResult> RenameGroups(const std::vector<RenameGroup>& groups, RenameJournal* journal = nullptr,
                                            std::int64_t pass = 0);

// The line for the user under "Rinomina fallita !": which name is taken, and
// that nothing of the group was renamed; otherwise the reason of the error.
std::string GroupRenameFailureText(const GroupRenameResult& r);

} // namespace vt
