/*
 * Turns the user's list of video types into lower-case extensions without dots or repeats, with
 * "avi" when the list names none, and tells whether a file name or extension is one of them.
 * Comparisons ignore letter case and look only at the text after a name's last dot.
 */
#include "media/VideoTypes.h"

#include <algorithm>

#include "platform/Error.h"
#include "platform/Text.h"

namespace vt {

namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == ';'; }

} // namespace

VideoTypes::VideoTypes() : exts_{"avi"} {}

VideoTypes VideoTypes::Parse(std::string_view text)
{
    VideoTypes t;
    // The default constructor starts from "avi", so the list is emptied first; otherwise "mkv"
    // would parse as "avi mkv".
    t.exts_.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        if (IsSeparator(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !IsSeparator(text[end]))
            ++end;
        const std::string_view given = text.substr(i, end - i);
        std::string_view ext = given;
        // Only one prefix is dropped: "*.mkv" and ".mkv" give "mkv", but "..mkv" leaves ".mkv",
        // which the next check rejects for its dot.
        if (ext.starts_with("*."))
            ext.remove_prefix(2);
        else if (ext.starts_with("."))
            ext.remove_prefix(1);
        if (ext.empty() || ext.find_first_of("./\\:*?") != std::string_view::npos)
            throw PlatformError("tipo di file video non valido: \"" + std::string(given) +
                                "\" (si scrivono le estensioni, per esempio: avi mkv mp4)");
        std::string lower = LowerAscii(ext);
        // The repeat check runs on the lower-cased form, so "MKV mkv .Mkv" keeps a single "mkv".
        if (std::find(t.exts_.begin(), t.exts_.end(), lower) == t.exts_.end())
            t.exts_.push_back(std::move(lower));
        i = end;
    }
    if (t.exts_.empty())
        t.exts_.push_back("avi");
    return t;
}

bool VideoTypes::Matches(std::string_view name) const
{
    // Only the last dot counts: "Film.part1.mkv" is tested as ".mkv". A name without a dot never
    // matches, and "Film." gives ".", which MatchesExtension refuses as shorter than two
    // characters.
    const std::size_t dot = name.rfind('.');
    return dot != std::string_view::npos && MatchesExtension(name.substr(dot));
}

bool VideoTypes::MatchesExtension(std::string_view ext) const
{
    if (ext.size() < 2 || ext[0] != '.')
        return false;
    ext.remove_prefix(1);
    for (const auto& e : exts_)
        if (EqualsLowerAscii(ext, e))
            return true;
    return false;
}

std::string VideoTypes::Text() const
{
    std::string s;
    for (const auto& e : exts_) {
        if (!s.empty())
            s += ' ';
        s += e;
    }
    return s;
}

bool IsAviName(std::string_view name)
{
    // The dot must sit exactly four characters from the end, so ".avi" alone matches but
    // "Film.xavi" does not.
    return name.size() >= 4 && name[name.size() - 4] == '.' && EqualsLowerAscii(name.substr(name.size() - 3), "avi");
}

} // namespace vt
