#pragma once
// The kinds of file taken for films, by extension: the setting "Tipi di
// file video" ("avi mkv mp4"), `--ext avi,mkv,mp4` in the CLI. AVI alone
// unless the user adds more, which is how the program always behaved.
#include <string>
#include <string_view>
#include <vector>

namespace vt {

class VideoTypes {
public:
    VideoTypes(); // "avi"

    // Reads a list such as "avi mkv mp4", "avi,mkv,.MP4" or "*.mkv; *.ts":
    // blanks, commas and semicolons separate the types, a leading "*." or
    // "." is dropped, letter case does not count, a repeat is dropped. An
    // empty list is AVI alone. Throws PlatformError, in Italian and naming
    // the entry, for one that is no extension (it holds ".", "/", "\", ":",
    // "*" or "?").
    static VideoTypes Parse(std::string_view text);

    // True when the name ends in "." and one of the types, in any letter
    // case ("Film.MKV" for "mkv").
    bool Matches(std::string_view name) const;
    // The same for an extension as SplitNameExt gives it, dot included.
    bool MatchesExtension(std::string_view ext) const;

    // The types, lower-case, in the order given.
    const std::vector<std::string>& Extensions() const { return exts_; }
    // "avi mkv mp4": the types as the setting writes them.
    std::string Text() const;

private:
    std::vector<std::string> exts_;
};

// True when the name ends in ".avi" in any letter case: the files whose
// frame size comes from their own AVI header.
bool IsAviName(std::string_view name);

} // namespace vt
