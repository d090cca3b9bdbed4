#pragma once
// Files and folders dropped on the copy list from another program: each
// is added as if it had been selected in its own folder and added with "+".
#include <string>
#include <vector>

#include "platform/FolderWalk.h"
#include "platform/UiServices.h"
#include "selection/CopyList.h"

namespace vt {

// `paths` are absolute; they are grouped by folder, in the order given.
// True when anything was added. A path that is not there is passed over and
// named in `missing`.
bool AddDroppedPaths(SelectionState& state, WalkFlags& walk, const std::vector<std::string>& paths, UiServices& ui,
                     const AddFilesOptions& options, std::vector<std::string>* missing = nullptr);

} // namespace vt
