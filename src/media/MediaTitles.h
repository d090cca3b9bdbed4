#pragma once
// The media titles: one row per video title found by the media scan, kept as
// the texts the list window shows, in the table's current order (the list
// window LVSUC shows row i as table entry i). Sorting, the duplicate search
// and the deletion of a title's file work on this table.
//
// Handlers of the list window MediaTitlesWindow, each a few lines:
//   LVSUCColumnClick(c): SortMediaTitlesByColumn(state, c, fs); reload the model
//   SBSEARCHClick:       n = FindDuplicateTitles(state, {CBSDDATAF, CBSDDIMF, CBSDRIS}, fs);
//                        reload the model; panel 1 := DuplicatesFoundText(n)
//   SBHDDELClick:        DeleteMediaTitle(state, selectedRow, ui) == Deleted: remove the row,
//                        panel 1 := kTitleDeletedText
//   SBHDPLAYClick:       PlayVideo(player, MediaTitleFile(state.MediaTitles[row]))
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "media/AviHeader.h"
#include "media/Sidecars.h"
#include "media/MediaDetails.h"
#include "platform/Regional.h"
#include "platform/UiServices.h"

namespace vt {

struct TMediaTitle {
    std::string Titolo; // the file name, as the file system gives it
    std::string DimMB;  // bytes / 1,000,000 in the general floating format
    std::string Data;   // "dd-mm-yyyy" of the last write, local time
    std::string Path;   // the folder walked, ending with "/"
    std::string DB;     // archive record number, or "-"
    std::string Ris;    // "-", "640 x 480" or " a.d."
    bool InArchive = false;     // small image 0
    bool DuplicateMark = false; // state image 1
    // What is inside the file (MediaDetails.h), read only when asked for
    // (scan --details, the list's optional columns); null: not read. Shared
    // and never changed once read, so the table's sorts move a pointer.
    std::shared_ptr<const MediaDetails> Details{};
    // Of a film in two parts ("CD1" and "CD2" in one folder, as the title
    // check relates them), on its first part: both parts' durations added
    // up; negative otherwise.
    double PartsDuration = -1;
    // The languages of the subtitle files beside the title (ISO 639-2,
    // joined by ","), found by the walk. Kept here rather than in Details:
    // it needs no header read, so a scan without details has it too.
    std::string ExtSubs{};
    bool operator==(const TMediaTitle&) const = default;
};

// Columns of the list, in their order: the six of every scan, then the
// optional ones from the titles' details, hidden until chosen.
enum MediaColumn {
    kColTitolo = 0,
    kColDimMB,
    kColData,
    kColPath,
    kColDB,
    kColRis,
    kColDurata,
    kColVideo,
    kColAudio,
    kColSottotitoli,
    kColHDR,
    kMediaColumnCount
};
inline constexpr int kFirstDetailColumn = kColDurata;

// The text a detail column shows for a title: empty when its details were
// not read or could not be (DetailReason says why). Durata of a film's
// first part is the sum of both parts, marked "(CD1+CD2)".
std::string MediaDetailText(const TMediaTitle& t, int column);
// Why the title's details are missing; empty when they were read or not
// asked for.
std::string DetailReason(const TMediaTitle& t);
// The seconds the Durata column sorts by (the parts' sum on a first
// part); negative when unknown.
double TitleDuration(const TMediaTitle& t);

// The sort state of the list, kept for the whole run: the column sorted by
// and one direction per column (true: ascending), all descending at start
// so that the first click on a column sorts it ascending.
struct MediaSortState {
    int column = kColTitolo;
    std::array<bool, kMediaColumnCount> ascending{};
};

// The medium: the one chosen, the scan's titles and their list's sort, and
// the last header read of a file selected in the main window.
struct MediaState {
    std::string MediaPath; // the chosen medium, ending with "/"
    bool MediaScanRunning = false;
    bool MediaScanComplete = false; // the last scan walked every folder, none stopped or unread
    std::int32_t MediaPixels = 0;
    TAviHeader AviHeader;                 // the last header read
    std::vector<TMediaTitle> MediaTitles; // the last medium scanned, in the list's order
    std::vector<OrphanSidecar> Orphans;   // its sidecar files without their film, in the order found
    MediaSortState MediaSort;             // the list's sort, kept for the whole run
    // The optional detail columns the list shows, one bit each from
    // kFirstDetailColumn; kept with the window's state between runs. Any
    // of them shown makes a scan read the titles' details.
    unsigned DetailColumns = 0;
    // When the list shows a medium opened from the catalogue rather than
    // scanned: its label and identity, so that PLAY can find where it is
    // mounted. A scan clears them.
    struct StoredMedium {
        std::string label, volume, volumePath;
    } FromCatalog;
};

// Texts of the list window.
inline constexpr const char* kTitleDeletedText = "Titolo cancellato";
inline constexpr const char* kDeleteFailedText = "Errore nella cancellazione del titolo";

// "Numero titoli trovati : N" for the first status panel.
std::string MediaCountText(const MediaState& state);
// What the list window says after a scan the user stopped: "Scansione
// fermata: N titoli trovati finora".
std::string ScanStoppedText(const MediaState& state);
// "File collegati senza film : N" for the orphans' list.
std::string OrphanCountText(const MediaState& state);
// "Trovati N Titoli doppi".
std::string DuplicatesFoundText(int found);

// The full path of a title as the list window plays and deletes it:
// Path + "/" + Titolo (Path already ends in "/": the doubled separator is
// harmless).
std::string MediaTitleFile(const TMediaTitle& t);

// Compares rows A and B by one column: negative, 0 or positive, negated
// when `ascending` is false. Titolo, Path and Ris as texts with a-z taken
// as A-Z (a prefix comes first); DimMB as numbers in the format's
// notation; Data as the date dd-mm-yyyy; DB as an integer with "-" as 0.
int CompareMediaTitles(const TMediaTitle& a, const TMediaTitle& b, int column, bool ascending,
                       const FormatSettings& fs);

// The order the table would take sorted by `column` in that direction:
// the positions of its rows, equal keys keeping their order.
std::vector<std::size_t> MediaTitleOrder(const std::vector<TMediaTitle>& titles, int column, bool ascending,
                                         const FormatSettings& fs);

// Sorts the table by state.MediaSort.column in that column's direction.
// Rows with equal keys keep their order.
void SortMediaTitles(MediaState& state, const FormatSettings& fs);

// LVSUCColumnClick: makes `column` the sort column, inverts its direction
// and sorts.
void SortMediaTitlesByColumn(MediaState& state, int column, const FormatSettings& fs);

// The criteria of the duplicate search beside the title key.
struct DuplicateCriteria {
    bool date = false;       // CBSDDATAF
    bool size = false;       // CBSDDIMF
    bool resolution = false; // CBSDRIS
    bool anyFormat = false;  // CBANYFORMAT: title keys compared without their extension
};

// CERCA: sorts by Titolo ascending (column 0 becomes the sort column and
// ascending), clears every DuplicateMark, then marks rows whose title keys
// are equal and whose chosen texts are equal. A row not yet marked is
// compared with the rows after it for as long as their keys begin with the
// same character as its own (so only neighbours in Titolo order are
// found). Returns the number of pairs found: three copies of one title
// give 2. Each row's key is computed once; the search takes time in
// proportion to the rows. `cancel`, when given, is asked every few
// thousand rows (Ctrl-C in the CLI): when it answers true the search ends
// there with the marks and the count found so far.
int FindDuplicateTitles(MediaState& state, const DuplicateCriteria& criteria, const FormatSettings& fs,
                        bool (*cancel)() = nullptr);

// The search of FindDuplicateTitles on rows already in Titolo order
// (ascending), without sorting them: marks and count as it gives them.
// `pairs`, when given, receives each pair found as the positions of the
// first row of its group and of the later one.
int MarkDuplicateTitles(std::vector<TMediaTitle>& rows, const DuplicateCriteria& criteria, bool (*cancel)() = nullptr,
                        std::vector<std::pair<std::size_t, std::size_t>>* pairs = nullptr);

enum class DeleteOutcome { NoRow, Declined, Deleted, Failed, Refused };

// SBHDDEL: asks "Spostare nel Cestino il Titolo selezionato: " + line
// break + the upper-cased Titolo and on Yes moves the file to the Trash of
// its disk (platform/Trash.h); with `permanent` (the setting "Elimina
// definitivamente") asks "Eliminare definitivamente il Titolo selezionato: "
// and unlinks it. A read-only file (no write permission bit) is neither
// moved nor deleted. Deleted: the row is gone from the table. Failed: the
// row stays, after the plain box "Errore nella cancellazione del titolo"
// (read-only, or the unlink failed) or an error box saying why the Trash
// could not take the file; a failed move is never followed by a permanent
// delete. A row outside the table does nothing. The film archive is not
// touched.
inline constexpr const char* kTrashQuestionText = "Spostare nel Cestino il Titolo selezionato: \n";
inline constexpr const char* kDeleteQuestionText = "Eliminare definitivamente il Titolo selezionato: \n";
//
// `target.fileOf`, when given, says which file the row's title is now, and
// is asked before the question and again after the Yes (a disk may have
// been swapped meanwhile); empty refuses the delete: Refused, after the
// warning `target.refusal`, and nothing is touched.
//
// The title's sidecar files (media/Sidecars.h) go with it: the question
// says how many ("e 3 file collegati"), and once the title's file is gone
// they are moved or deleted as it was; one that cannot be is named in a
// warning, and the title still counts as deleted.
struct DeleteTarget {
    std::function<std::string(const TMediaTitle&)> fileOf;
    std::string refusal;
    SidecarTypes sidecars = {};
};
// " e N file collegati" ("1 file collegato"), empty for none.
std::string SidecarCountText(std::size_t sidecars);
DeleteOutcome DeleteMediaTitle(MediaState& state, int row, UiServices& ui, bool permanent = false,
                               const DeleteTarget& target = {});

} // namespace vt
