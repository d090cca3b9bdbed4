#pragma once
// The last step of a copy: the folders it created take their sources'
// times once their content is in, the new names are made durable (folder
// by folder, or one flush of each disk when they are many), and what
// happened becomes the request's CopyResult. Internal to the copier.
#include <set>
#include <string>
#include <vector>

#include "copy/FileCopy.h"

namespace vt {

struct Item;
struct Tally;
class Planner;

struct FolderFinish {
    std::vector<const Item*> created; // in the order they were made
    std::set<std::string> dirtyDirs;  // folders with new names not yet durable
};

// Each created folder gets its source's mode and time, the deepest first,
// since creating a subfolder changes the parent's time; a refusal the disk
// cannot help (FAT) is no failure.
void SetFolderTimes(FolderFinish& f, Tally& t);

// The new names become durable; throws CopyFailure.
void SyncFolders(FolderFinish& f);

// The request's result: what the plan found, what was done, and whether it
// was all (`stoppedEarly`: a cancel ended it before its end).
CopyResult MakeResult(Planner& plan, Tally& t, bool aborted, bool stoppedEarly);

} // namespace vt
