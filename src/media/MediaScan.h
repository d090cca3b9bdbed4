#pragma once
// The media scan: a medium (a disk or a folder) is walked depth-first for
// video titles (".avi" files unless more types are chosen), which fill
// state.MediaTitles with their size, date, folder, archive record number
// and, optionally, their frame size.
//
// Handlers of the main window, each a few lines:
//   PUMHDSELMEDIAClick: if (!FD1->Execute()) return;
//                       state.MediaPath = MediaPathFor(FD1->SelectedFolder());
//                       enable SBMAPDISK and PUMHDEXEC; PUMHDSELMEDIA's hint := MediaPath
//   PUMHDEXECClick:     if (!StartMediaScan(state, ui, {CBDBRIS->isChecked(), showInLabel4})) return;
//                       mediaTitlesWindow->ShowAfterScan();   // panel 0 := MediaCountText, shown modally
//                       FinishMediaScan(state); enable PUMHDTEST and PUMHDSHOWLIST
//   PUMHDSHOWLISTClick: mediaTitlesWindow->ShowList();
//   SBMAPDISKClick:     RequestMediaScanStop(state);
#include <cstdint>
#include <functional>
#include <string>

#include "archive/FilmArchive.h"
#include "media/MediaTitles.h"
#include "media/VideoTypes.h"
#include "platform/FolderWalk.h"
#include "platform/Regional.h"
#include "platform/UiServices.h"

namespace vt {

// Called with every folder as the walk enters it; the window shows it in
// Label4, which keeps the last one when the scan ends.
using MediaPathSink = std::function<void(const std::string&)>;

// How far a scan has come, told after each folder's titles.
struct MediaScanProgress {
    int folders = 0;          // folders walked
    std::size_t titles = 0;   // titles found
    std::int64_t bytes = 0;   // their bytes (files only)
    std::string folder;       // the folder just walked
};
using MediaProgressSink = std::function<void(const MediaScanProgress&)>;

struct MediaScanOptions {
    bool readResolution = false; // CBDBRIS: read every title's frame size
    MediaPathSink showPath;      // Label4
    // Told of every folder that could not be read whole; the window leaves
    // it empty (such a folder gives what could be read), the CLI reports it.
    SkippedFolderSink skipped = {};
    // The files listed as titles: the setting "Tipi di file video".
    VideoTypes types = {};
    // "Stesso film in altro formato": a title's record number is that of
    // the first archive title with the same name whatever its extension.
    bool anyFormat = false;
    // Told after each folder (the CLI's progress line); may stay empty.
    MediaProgressSink progress = {};
    // Read what is inside each title (MediaDetails.h) once the walk is
    // over: scan --details, or the list window showing a detail column.
    // Without it the scan reads no more than the frame sizes.
    bool readDetails = false;
};

inline constexpr const char* kNoMediumText = "Selezionare un Media";

// MediaPath for the folder chosen in the folder dialog: the folder and
// "/" (the root "/" gives "//").
std::string MediaPathFor(const std::string& selectedFolder);

// "2,5" for 2,500,000 bytes, "5E-6" for 5, "0,0001" for 100, "0" for 0.
std::string MediaSizeText(std::int64_t bytes, const FormatSettings& fs);

// Walks the folder `path` (ending in "/") and everything below it,
// appending a title for each entry whose name ends in "." and one of
// options.types in any letter case (".avi" by default): files (hidden ones too) and folders with such a name, each folder's
// titles in name order before those of its subfolders. Hidden folders
// (name beginning with ".") and links to folders are not entered; a folder
// that cannot be read gives nothing and is told to options.skipped. Each
// folder is opened from its parent, so no path is too long. Hands the event loop one turn per
// folder, after its titles; when StopRequested is set then, no further
// folder is entered. True when the walk was not stopped.
bool ScanFolder(MediaState& media, WalkFlags& walk, const FilmArchive& archive, const std::string& path,
                UiServices& ui, const MediaScanOptions& options);

// Clears StopRequested and walks `path` under the busy cursor (ScanFolder).
// When readResolution is set each title's header is read as its folder is
// walked (an AVI file's own header, any other container's through
// ContainerSize.h): Ris becomes "W x H", or " a.d." when it cannot be
// read; the reads
// end when ui.CancelRequested() (Ctrl-C in the CLI), leaving "-" in the
// titles they did not reach. Record numbers come from the name index of
// `archive`. While the walk runs FolderWalkRunning is set, so the
// copy list's folder walk is refused meanwhile. With readDetails the
// titles' details are then read (ReadTitleDetails), unless the user
// cancelled. Returns the walk's result.
bool ScanMedium(MediaState& media, WalkFlags& walk, const FilmArchive& archive, const std::string& path,
                UiServices& ui, const MediaScanOptions& options);

// PUMHDEXEC: "Selezionare un Media" when no medium was chosen; a beep and
// nothing else while a walk (this one or the copy list's) is running;
// otherwise empties the table, sets MediaScanRunning and runs ScanMedium on
// MediaPath. True when the window should now show the list and then call
// FinishMediaScan. MediaScanRunning is cleared again when the scan fails.
bool StartMediaScan(MediaState& state, WalkFlags& walk, const FilmArchive& archive, UiServices& ui,
                    const MediaScanOptions& options);

// After the list window of a scan closed: MediaScanRunning := false.
void FinishMediaScan(MediaState& state);

// The scan's last message in the list window: how it ended, with the count
// of the folders it could not read ("Scansione finita: 12 titoli, 2
// cartelle non lette"); a stopped scan says so.
std::string ScanEndText(std::size_t titles, int unreadFolders, bool stopped);

// SBMAPDISK: asks a running scan to stop at the next folder boundary.
void RequestMediaScanStop(const MediaState& state, WalkFlags& walk);

} // namespace vt
