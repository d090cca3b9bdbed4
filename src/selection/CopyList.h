#pragma once
// The copy list: adding the selected rows of the shell list (with the
// folder-size walk), the duplicate test, removal, clearing, the rows and
// labels of its two list views, and the size formatter every size on the
// screen goes through.
//
// Window handlers, each a few lines:
//   ADDNAMESClick:  if (AddSelectedFiles(state, slv1, ui, {CBVERINFILE, setLabel4})) ShowFileList();
//   SBREMOVEClck:   RemoveSelected(state, selectedRowsOfLISTANOMI); ShowFileList();
//   CLEARNAMESClic: ClearList(state); ShowFileList();
//   ShowFileList:   copy BuildFileListView(state, fmt) into the views and labels; ShowDestList();
//   SLV1FillComplete: LBDFREE := FreeSpaceText(slv1.FolderPath(), fmt);
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "media/Sidecars.h"
#include "media/VideoTypes.h"
#include "platform/FolderWalk.h"
#include "platform/ListRow.h"
#include "platform/Regional.h"
#include "platform/ShellRows.h"
#include "platform/Text.h"
#include "platform/UiServices.h"
#include "selection/SelectionTypes.h"

namespace vt {

// Small images of LISTANOMI and LISTASORG, and the state image of a
// LISTASORG row before a copy.
constexpr int kImageFile = 0;
constexpr int kImageFolder = 1;
constexpr int kStateWaiting = 0;

// The text of Label4 while no walk runs.
inline constexpr const char* kIdlePathText = "Path...";

// FormatSize is in platform/Regional.h, FileExtOf in platform/Text.h.

// Index of the first entry named `name` exactly whose kind matches (0 file,
// 1 folder), -1 when none; always -1 when the test is off (CBVERINFILE
// unchecked).
int FindFileItem(const SelectionState& state, const std::string& name, int kind, bool verifyInFile);

// Called with the folder being walked, and with "Path..." when the walk
// ends: the window shows it in Label4.
using WalkPathSink = std::function<void(const std::string&)>;

// Size of the files below `path` (a folder path ending in "/"): files at
// every level, hidden ones included, while hidden subfolders and links to
// folders are not entered and a folder that cannot be read adds nothing.
// Each folder is opened from its parent, so no path is too long. A folder
// that could not be read whole (no permission, no descriptor left) is told
// to `skipped`, which the window leaves empty and the CLI reports.
// Clears StopRequested first, shows the busy cursor, hands the event loop
// one turn per folder and stops between folders when StopRequested is set
// (the window sets it for the media-scan button and when it closes). The
// total so far is left in FolderBytes also when stopped; returns true when
// the walk ran to its end.
bool GetFolderSize(SelectionState& state, WalkFlags& walk, const std::string& path, UiServices& ui,
                   const WalkPathSink& showPath = {}, const SkippedFolderSink& skipped = {});

// What the file system says about one entry, as AddSelectedFiles stores it.
struct MeasuredEntry {
    bool found = false;
    bool isFolder = false;
    std::int64_t size = 0; // the file's size, or the walk's total
    DateTime date = 0;
    bool walkCompleted = true;
};

// Looks up `path` (links resolved, as the shell list shows them) and, for a
// folder, runs GetFolderSize on it. The CLI's "size" uses it too, so both
// give the same number.
MeasuredEntry MeasureEntry(SelectionState& state, WalkFlags& walk, const std::string& path, UiServices& ui,
                           const WalkPathSink& showPath = {}, const SkippedFolderSink& skipped = {});

struct AddFilesOptions {
    bool verifyInFile = true; // CBVERINFILE
    WalkPathSink showPath;    // Label4
    // "Porta con sé i file collegati": a film (a file of `videoTypes`) comes
    // with its sidecar files (media/Sidecars.h), each an entry of its own
    // right after it.
    bool withSidecars = false;
    VideoTypes videoTypes = {};
    SidecarTypes sidecarTypes = {};
};

// ADDNAMES: adds every selected row of the shell list, first to last, to
// the copy list. A row not found on disk is skipped silently; a duplicate
// (see FindFileItem) beeps once and is skipped. With withSidecars, each
// film added brings its sidecars along (IsSidecar), those already listed
// or selected too left out without a beep. The list takes any number
// of entries. When the main window closes (state.Closing) the add
// ends there: no further row is measured or added.
// The rows and the folder are read once at the start, so browsing elsewhere
// during a walk does not change what is added. A press while an earlier
// one is still walking is refused with a beep.
// Returns true when the window should run ShowFileList; false when the
// list is empty afterwards (it has beeped) or the press was refused.
bool AddSelectedFiles(SelectionState& state, WalkFlags& walk, const ShellRows& rows, UiServices& ui, const AddFilesOptions& options);

// SBREMOVE: keeps, in their order, the entries whose LISTANOMI row is not
// among `selectedRows` (row i stands for entry i).
void RemoveSelected(SelectionState& state, const std::vector<int>& selectedRows);

// CLEARNAMES.
void ClearList(SelectionState& state);

// A sidecar's caption in both views: indented under its film.
inline constexpr const char* kSidecarIndent = "      ";

struct FileListView {
    std::vector<ListRow> listaNomi; // LISTANOMI: caption only
    std::vector<ListRow> listaSorg; // LISTASORG: size, date; state image 0
    bool selectFirstRow = false;    // select row 0 of LISTANOMI
    std::string lbNum, nfdc;        // FileCount
    std::string lbDim, mbdc;        // FormatSize(TotalBytes)
};

// The redisplay of the copy list: recomputes TotalBytes from the table and
// gives the rows and the four labels. The window runs ShowDestList after
// it, since the space marks depend on TotalBytes.
FileListView BuildFileListView(SelectionState& state, const FormatSettings& fs);

// LBDFREE: free space of the file system that holds the shown folder,
// through FormatSize (empty when it cannot be read).
std::string FreeSpaceText(const std::string& folder, const FormatSettings& fs);

} // namespace vt
