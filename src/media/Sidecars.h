#pragma once
// A film's sidecar files: the files of the same name beside it that a
// player or a media manager reads with it (subtitles, the .nfo, posters).
// They travel with the film: renamed, moved to the Trash and copied with
// it. One rule, here, says which files they are:
//
//   same folder, the film's name without its extension (letter case as it
//   is, or else blind to it), then "." or "-", then any number of tags
//   separated by "." or "-" (a language as a 2- or 3-letter code or as an
//   English or Italian name, "forced", "sdh", "cc", "default", "poster",
//   "fanart", "thumb"), then a sidecar extension; or the film's name and
//   the extension with no tags at all.
//
// «Film.avi» owns «Film.srt», «Film.it.srt», «Film.ita.forced.srt»,
// «Film.idx» with «Film.sub», «Film.nfo», «Film-poster.jpg»; not «Film
// 2.srt» nor «Film.CD1.srt». A sidecar belongs to one film only: the one
// whose name is the longest that fits, so with «Film.avi» and
// «Film.CD1.avi» side by side «Film.CD1.srt» is the second one's. A file
// with a video extension is never a sidecar.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "media/VideoTypes.h"

namespace vt {

// The extensions taken for sidecars: subtitles, .nfo and pictures, and any
// the user adds (the setting "Altri file collegati", `--sidecar-ext`).
class SidecarTypes {
public:
    SidecarTypes() = default;
    // "sup txt" or "*.sup, .TXT": read as VideoTypes::Parse reads a list;
    // an empty text adds nothing. Throws PlatformError for an entry that is
    // no extension.
    static SidecarTypes WithExtra(std::string_view extraText);

    // `ext` with its dot (".SRT"), any letter case.
    bool IsSidecarExtension(std::string_view ext) const;
    // The subtitle formats among them, which give a title its external
    // subtitle languages.
    static bool IsSubtitleExtension(std::string_view ext);
    // The extra extensions as the setting writes them ("sup txt").
    std::string ExtraText() const;

private:
    std::vector<std::string> extra_; // lower case, no dot
};

// True for an extension (dot included) of a video file: the user's types
// and the common containers. Such a file is a film, never a sidecar, and a
// sidecar beside it is not an orphan even when its type is not scanned.
bool IsFilmExtension(std::string_view ext, const VideoTypes& types);

// The rule itself. For each candidate name, the position in `films` of the
// film that owns it, or -1. `films` are names of video files of one
// folder, `candidates` other names of the same folder; a candidate that has
// no sidecar extension gets -1.
std::vector<int> MatchSidecars(const std::vector<std::string_view>& films,
                               const std::vector<std::string_view>& candidates, const SidecarTypes& sidecars);

// A folder's names sorted out: which are films, the sidecars of each, and
// the sidecar files no film of the folder owns.
struct FolderSidecars {
    std::vector<std::string> films;                 // in the order given
    std::vector<std::vector<std::string>> sidecars; // beside `films`: each film's, in name order
    std::vector<std::string> orphans;               // in name order
    // The sidecars of the film named `film` (exactly), none when it is not
    // one of `films`.
    const std::vector<std::string>& Of(std::string_view film) const;
};
FolderSidecars SortOutSidecars(const std::vector<std::string>& names, const VideoTypes& types,
                               const SidecarTypes& sidecars);

// The sidecars of the file `name` in `folder`, in name order: none when it
// is not a video file of `types` or the folder cannot be read.
std::vector<std::string> SidecarsOf(const std::string& folder, const std::string& name, const VideoTypes& types,
                                    const SidecarTypes& sidecars);

// The name a sidecar gets when its film goes from `oldFilm` to `newFilm`:
// the new film's name without its extension, then the sidecar's own tail
// («Film.ita.forced.srt», «Film.avi» → «Nuovo.avi» gives
// «Nuovo.ita.forced.srt»).
std::string SidecarNewName(std::string_view sidecar, std::string_view oldFilm, std::string_view newFilm);

// The ISO 639-2 code of a language tag: a 2-letter code, a 3-letter code
// (bibliographic or terminology form) or an English or Italian name, in
// any letter case ("it", "ITA", "italian", "Italiano" give "ita"); empty
// when the tag is no language the rule knows.
std::string LanguageCode(std::string_view tag);

// A title's external subtitle languages from its sidecars: the ISO 639-2
// codes of the subtitle files, in the order of the sidecars, each once,
// joined by "," ("ita,eng"); "und" for a subtitle file with no language
// tag; empty when there is no subtitle file.
std::string ExternalSubtitleLanguages(std::string_view film, const std::vector<std::string_view>& sidecars);

// A sidecar without its film, and the film of the same folder it most
// likely belongs to: the one whose title key is nearest to its own (empty
// when the folder holds no film).
struct OrphanSidecar {
    std::string folder; // ending in "/"
    std::string name;
    std::string likelyFilm;
};
// The orphans of one folder's sorted-out names. Names a folder has for
// itself rather than for one film («folder.jpg», «poster.jpg»,
// «movie.nfo») are not orphans.
std::vector<OrphanSidecar> OrphansOf(const std::string& folder, const FolderSidecars& sorted);

} // namespace vt
