#pragma once
// The title check: which AVI files of the folder shown are already in the
// film archive (or on the medium scanned last), and are they the same copy.
// It marks the rows of the shell list with a state image, selects the files
// that are missing, and lists the found files whose details differ.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>
#include <sys/stat.h>

#include "archive/FilmArchive.h"
#include "archive/TitleKey.h"
#include "media/MediaTitles.h"
#include "media/VideoTypes.h"
#include "platform/DateTime.h"
#include "platform/ShellRows.h"
#include "platform/UiServices.h"

namespace vt {

// What the last check compared against. RunTitleCheck runs Archive and
// Media; Catalog is the media check against every catalogued title, which
// the catalogue runs through RunTitleCheck's Media mode.
enum class CheckMode { Archive, Media, Catalog };

// State images of the shell list rows (ImageList3).
constexpr int kOutcomeNotFound = -1;
constexpr int kOutcomeArchiveEqual = 2;
constexpr int kOutcomeArchiveDiffers = 3;
constexpr int kOutcomeMediaEqual = 4;
constexpr int kOutcomeMediaDiffers = 5;
// Not an outcome: the state image a window may ask for (markMissing) on the
// files the check did not find, so that they keep a mark of their own once
// their selection is gone.
constexpr int kOutcomeMissing = 6;

// Images of the comparison list (its own image list).
constexpr int kImgCD = 0, kImgLess = 1, kImgEqual = 2, kImgGreater = 3, kImgDatabase = 4, kImgUnknown = 5;

// The options of the "Setting" tab the check reads.
struct TitleCheckOptions {
    int checkType = -1;         // CBXTIPOCONTR: 0 "Nessuno", 1 "Titolo Smart"
    bool testDate = true;       // CBDBDATAF
    bool testSize = true;       // CBDBDIMF
    bool testResolution = true; // CBDBRIS (media check only)
    VideoTypes types = {};      // EDVIDEOEXT: the files examined
    bool anyFormat = false;     // CBANYFORMAT: keys compared without their extension
    // A file not found gets the state image kOutcomeMissing instead of none
    // (it is selected all the same); its second part ("CD2") gets it too.
    bool markMissing = false;
};

struct MatchResult {
    int outcome = kOutcomeNotFound;
    int index = 0; // record number, or media position; 0 when not found
    bool operator==(const MatchResult&) const = default;
};

// The file's side of a comparison.
struct CheckedFile {
    std::string name;
    std::string key;      // SmartTitleKey(name)
    long long day = 0;    // whole local day of the last write
    double sizeMB = 0;    // bytes / 1,000,000
    std::int32_t pixels = 0; // width x height; -1 unread; 0 in an archive check
};

// The archive's titles by key: the archive's own index, or, with
// `anyFormat`, an index of the keys without extension built over the
// archive as it is.
class ArchiveKeyIndex {
public:
    ArchiveKeyIndex(const FilmArchive& archive, bool anyFormat);
    // First record number with the key (a whole SmartTitleKey); -1 when none.
    std::int32_t First(const std::string& key) const;

private:
    const FilmArchive& archive_;
    bool anyFormat_;
    FirstTextIndex bare_;
};

// The first title with the key decides (the archive's key index keeps the
// first record of each key). With opt.anyFormat the key's extension does
// not count.
MatchResult MatchInArchive(const FilmArchive& archive, const CheckedFile& file, const TitleCheckOptions& opt);
MatchResult MatchInArchive(const FilmArchive& archive, const ArchiveKeyIndex& index, const CheckedFile& file,
                           const TitleCheckOptions& opt);

// Key index over the media titles in their current order, built once per
// check: key -> first position; with `anyFormat` the keys without their
// extension.
class MediaKeyIndex {
public:
    explicit MediaKeyIndex(const std::vector<TMediaTitle>& titles, bool anyFormat = false);
    // First position with the key (a whole SmartTitleKey); -1 when none.
    int First(const std::string& key) const;

private:
    bool anyFormat_;
    FirstTextIndex first_;
};

// Sets mediaPixels to the matched title's W x H (-1 when it has none or the
// resolution is not tested); leaves it alone when nothing matches. Throws
// PlatformError when the title's date, size or resolution text does not
// convert.
MatchResult MatchInMedia(const std::vector<TMediaTitle>& titles, const MediaKeyIndex& index, const CheckedFile& file,
                         const TitleCheckOptions& opt, std::int32_t& mediaPixels);

// One row of the comparison list: the caption ("Pos") and eight sub-items,
// the row image (always the database) and one image per column (-1 none).
struct ComparisonRow {
    std::string caption;
    std::array<std::string, 8> subItems;
    int rowImage = kImgDatabase;
    std::array<int, 9> cellImages{-1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::string medium; // a check against the catalogue: the label of the matched disk
    bool operator==(const ComparisonRow&) const = default;
};

// The last title check: its differing titles, which the comparison window
// shows, and what they were checked against.
struct CheckState {
    std::vector<ComparisonRow> ComparisonRows;
    CheckMode LastCheckMode = CheckMode::Archive;
    // After a check against the catalogue: the titles the rows' positions
    // point at (a media check's point at the media title list).
    std::vector<TMediaTitle> CatalogTitles;
};

// Captions of columns 3, 5, 7 and 8 (counted from 1) for the mode.
std::array<std::string, 4> ComparisonCaptions(CheckMode mode);

// What the window provides: the comparison list, filled row by row.
struct ComparisonSink {
    std::function<void()> clear;
    // Empty when nobody shows the differences: no row is built then.
    std::function<void(const ComparisonRow&)> addRow;
    // Optional: each examined row with what it matched.
    std::function<void(int row, const MatchResult&)> examined = {};
};

// A row's file looked at before the check (LookAtRows): whether the check
// examines it, its name and key, and its stat when it is there.
struct LookedRow {
    bool examined = false;
    bool present = false; // examined, and its stat succeeded
    CheckedFile file;     // name and key, when examined
    struct stat st {};
};

// Looks at the file of every row (its folder and the rows' captions, in
// order) as a check that reads no header (no resolution test) would, so
// that the stats can be taken on another thread while something else is
// prepared; RunTitleCheck then takes them from there.
std::vector<LookedRow> LookAtRows(const std::string& folder, const std::vector<std::string>& names,
                                  const TitleCheckOptions& opt);

// Runs the check over the rows of the shell list. Returns false, having
// changed nothing, when the check type is "Nessuno" or none. A file whose
// header cannot be read (media check with the resolution test) stops the
// check with PlatformError naming the file; what was set before it stays.
// The check also ends before the next row when ui.CancelRequested()
// (Ctrl-C in the CLI), with what was set so far.
// `looked`, when given (LookAtRows of these rows, and only without the
// resolution test), stands for the check's own look at each file.
bool RunTitleCheck(CheckMode mode, const TitleCheckOptions& opt, ShellRows& rows, const FilmArchive& archive,
                   const std::vector<TMediaTitle>& media, std::int32_t& mediaPixels, UiServices& ui,
                   const ComparisonSink& sink, const std::vector<LookedRow>* looked = nullptr);

// Gives each "CD2" file the result of its "CD1" file: selected when the
// first is (with the first's kOutcomeMissing mark, when it has one), else
// the first's state image.
void RelateCD2(ShellRows& rows);

// What a state image of the shell list says, for the row's tooltip: found
// on the archive or the medium, with the same or different details, or not
// found; `secondPart` for a "CD2" file, which takes its first part's mark.
// Empty for a row without a mark.
std::string CheckStateHint(int stateImage, bool secondPart);
// True when the name is a second part the check relates to its first
// ("CD2" anywhere, in any letter case).
bool IsSecondPartName(std::string_view name);

// The check examined no file of the folder (no video file of the chosen
// types), so there is nothing to compare.
inline constexpr const char* kNothingCheckedText =
    "Nessun file video da controllare in questa cartella: niente da confrontare";
// "Mostra dettagli" before any check, and after one that found no title
// with different details.
inline constexpr const char* kNoCheckYetText =
    "Nessun controllo titoli eseguito: eseguire prima il controllo dei titoli";
inline constexpr const char* kNoDifferencesText =
    "L'ultimo controllo non ha trovato titoli con dettagli diversi: nessuna comparazione da mostrare";

} // namespace vt
