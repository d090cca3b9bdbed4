#pragma once
// The depth-first folder walk shared by the folder-size walk and the media
// scan: each folder is opened from its parent's descriptor (so the length
// of a path never matters), links to folders are never entered below the
// folder the walk starts from, one event-loop turn per folder and a stop
// test between folders. A folder that cannot be read, wholly or in part,
// is reported to the caller rather than passed over in silence.
#include <functional>
#include <string>
#include <vector>

#include "platform/UiServices.h"

namespace vt {

// Opens `path` as open(2) does, also when it is longer than the system's
// path limit (PATH_MAX): such a path is opened a stretch of folders at a
// time, each from the one before. -1 with errno set on failure.
int OpenAnyLength(const std::string& path, int flags);

// Calls `visit(dirFd, name, d_type)` for each entry of the open folder
// `dirFd` but "." and "..", from the descriptor's position on (a folder
// opened afresh lists whole). Returns 0, or the errno value when the
// listing failed part-way. The descriptor stays open and usable.
int ForEachFolderEntry(int dirFd, const std::function<void(int dirFd, const char* name, unsigned char type)>& visit);

// A folder the walk could not read, or read only in part, with the errno
// value of the failure (EACCES, ENAMETOOLONG, EMFILE...).
using SkippedFolderSink = std::function<void(const std::string& path, int err)>;

// "cartella non letta: PATH (reason)" for a folder a walk could not read.
std::string SkippedFolderText(const std::string& folder, int err);

// What the program's folder walks share (the copy list's folder sizes and
// the media scan): one walk at a time, the stop asked of the running one,
// and the main window's closing.
struct WalkFlags {
    // A folder walk is running (both hand out event turns; a second walk
    // is refused meanwhile).
    bool FolderWalkRunning = false;
    bool StopRequested = false;
    // The main window is closing: a walk in progress stops and no further
    // one starts (StopRequested alone is cleared by each new walk).
    bool Closing = false;
};

struct FolderWalkSteps {
    // The folder being walked (Label4).
    std::function<void(const std::string& path)> show;
    // Reads the open folder `dirFd` (named `path`, ending in "/") and gives
    // the names of the subfolders to enter. Returns 0, or the errno value
    // of a failure that left part of the folder uncounted.
    std::function<int(int dirFd, const std::string& path, std::vector<std::string>& subfolders)> read;
    // Optional: told of every folder that could not be read whole.
    SkippedFolderSink skipped;
};

// Walks `path` (ending in "/"; it may be reached through a link) and its
// subfolders, depth first in the order `read` gives them; after each folder
// hands the event loop a turn and stops when `stop` has been set. Below the
// top, a subfolder is opened from its parent without following a link, so
// a folder swapped for a link during the walk is not entered; one that has
// gone is passed over. True when the walk ran to its end.
bool WalkFolders(const std::string& path, UiServices& ui, const bool& stop, const FolderWalkSteps& steps);

} // namespace vt
