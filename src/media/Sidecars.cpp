/*
 * Sorts the file names of a folder into films, their sidecar files (built-in subtitle, .nfo and
 * art extensions plus the user's extra ones) and orphans that no film owns. Extensions and tags of
 * up to 8 bytes are packed into integers and compared against constexpr arrays of packed words.
 * MatchSidecars assigns each candidate to the film whose stem equals the candidate's stem, or that
 * stem with trailing tags (languages, "forced" and the like) dropped one at a time, as written
 * first and then blind to letter case. SortOutSidecars builds the per-film lists and SidecarsOf
 * lists a folder to return one film's list. OrphansOf pairs each orphan with the film whose title
 * key is nearest by edit distance.
 */
#include "media/Sidecars.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "archive/TitleKey.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/Text.h"

namespace vt {

namespace {

// A word of up to 8 bytes in lower case packed into one number (0 for a
// longer or empty one), so that the lists below are searched by integer
// compares: the scan asks them of every file of a medium.
constexpr std::uint64_t Pack(std::string_view w)
{
    // 0 marks a word that cannot be packed; every entry of the packed lists has 2 to 8 bytes, so 0
    // never stands for one of them.
    if (w.empty() || w.size() > 8)
        return 0;
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        // Only ASCII A–Z is folded, and byte i fills bits 8i to 8i+7, so "SRT", "Srt" and "srt"
        // all pack to the same number.
        const char c = w[i] >= 'A' && w[i] <= 'Z' ? static_cast<char>(w[i] - 'A' + 'a') : w[i];
        v |= static_cast<std::uint64_t>(static_cast<unsigned char>(c)) << (8 * i);
    }
    return v;
}

template <std::size_t N>
constexpr std::array<std::uint64_t, N> PackAll(const std::string_view (&list)[N])
{
    // Run at compile time for the constexpr tables below, so the packed lists cost nothing at
    // startup.
    std::array<std::uint64_t, N> out{};
    for (std::size_t i = 0; i < N; ++i)
        out[i] = Pack(list[i]);
    return out;
}

// A case-blind linear search for lists that hold words too long to pack, such as "clearlogo" in
// kFolderNames.
template <std::size_t N>
bool OneOf(std::string_view word, const std::string_view (&list)[N])
{
    for (std::string_view w : list)
        if (EqualsLowerAscii(word, w))
            return true;
    return false;
}

template <std::size_t N>
bool OnePacked(std::uint64_t word, const std::array<std::uint64_t, N>& list)
{
    // A word that packed to 0 (empty or longer than 8 bytes) is rejected before the search, so it
    // can match no entry.
    return word != 0 && std::find(list.begin(), list.end(), word) != list.end();
}

constexpr std::string_view kSubtitleExts[] = {"srt", "sub", "idx", "ass", "ssa", "vtt", "smi", "sup"};
constexpr std::string_view kOtherSidecarExts[] = {"nfo", "jpg", "jpeg", "png", "tbn"};
// Containers a collection holds besides the chosen types: a file of one is
// a film all the same, so that its subtitles are not taken for orphans.
constexpr std::string_view kCommonVideoExts[] = {"avi", "mkv", "mp4", "m4v", "mov", "wmv", "mpg", "mpeg", "ts",
                                                 "m2ts", "vob", "divx", "flv", "webm", "ogm", "ogv", "rm",
                                                 "rmvb", "3gp", "iso"};
constexpr std::string_view kPlainTags[] = {"forced", "sdh", "cc", "default", "poster", "fanart", "thumb"};
constexpr auto kSubtitlePacked = PackAll(kSubtitleExts);
constexpr auto kOtherSidecarPacked = PackAll(kOtherSidecarExts);
constexpr auto kCommonVideoPacked = PackAll(kCommonVideoExts);
constexpr auto kPlainTagsPacked = PackAll(kPlainTags);
// Names a folder keeps for itself (the art and the .nfo of a folder that
// holds one film, as media managers write them), not for one film.
constexpr std::string_view kFolderNames[] = {"folder", "cover", "poster", "fanart", "banner", "thumb", "logo",
                                             "clearart", "clearlogo", "landscape", "disc", "movie", "backdrop",
                                             "background"};

struct Language {
    std::string_view b, t, two, english, italian;
};
// ISO 639-2 (bibliographic, as Matroska writes it, and terminology form),
// ISO 639-1, and the names in English and in Italian.
constexpr Language kLanguages[] = {
    {"ita", "ita", "it", "italian", "italiano"},     {"eng", "eng", "en", "english", "inglese"},
    {"fre", "fra", "fr", "french", "francese"},      {"ger", "deu", "de", "german", "tedesco"},
    {"spa", "spa", "es", "spanish", "spagnolo"},     {"por", "por", "pt", "portuguese", "portoghese"},
    {"dut", "nld", "nl", "dutch", "olandese"},       {"rus", "rus", "ru", "russian", "russo"},
    {"jpn", "jpn", "ja", "japanese", "giapponese"},  {"chi", "zho", "zh", "chinese", "cinese"},
    {"kor", "kor", "ko", "korean", "coreano"},       {"ara", "ara", "ar", "arabic", "arabo"},
    {"swe", "swe", "sv", "swedish", "svedese"},      {"nor", "nor", "no", "norwegian", "norvegese"},
    {"dan", "dan", "da", "danish", "danese"},        {"fin", "fin", "fi", "finnish", "finlandese"},
    {"pol", "pol", "pl", "polish", "polacco"},       {"cze", "ces", "cs", "czech", "ceco"},
    {"slo", "slk", "sk", "slovak", "slovacco"},      {"hun", "hun", "hu", "hungarian", "ungherese"},
    {"rum", "ron", "ro", "romanian", "rumeno"},      {"gre", "ell", "el", "greek", "greco"},
    {"tur", "tur", "tr", "turkish", "turco"},        {"heb", "heb", "he", "hebrew", "ebraico"},
    {"hin", "hin", "hi", "hindi", "hindi"},          {"tha", "tha", "th", "thai", "thailandese"},
    {"vie", "vie", "vi", "vietnamese", "vietnamita"}, {"ind", "ind", "id", "indonesian", "indonesiano"},
    {"may", "msa", "ms", "malay", "malese"},         {"ukr", "ukr", "uk", "ukrainian", "ucraino"},
    {"bul", "bul", "bg", "bulgarian", "bulgaro"},    {"hrv", "hrv", "hr", "croatian", "croato"},
    {"srp", "srp", "sr", "serbian", "serbo"},        {"slv", "slv", "sl", "slovenian", "sloveno"},
    {"cat", "cat", "ca", "catalan", "catalano"},     {"baq", "eus", "eu", "basque", "basco"},
    {"glg", "glg", "gl", "galician", "galiziano"},   {"ice", "isl", "is", "icelandic", "islandese"},
    {"est", "est", "et", "estonian", "estone"},      {"lav", "lav", "lv", "latvian", "lettone"},
    {"lit", "lit", "lt", "lithuanian", "lituano"},   {"per", "fas", "fa", "persian", "persiano"},
    {"lat", "lat", "la", "latin", "latino"},         {"alb", "sqi", "sq", "albanian", "albanese"},
    {"mac", "mkd", "mk", "macedonian", "macedone"},  {"bos", "bos", "bs", "bosnian", "bosniaco"},
};

// A tag is one of the plain tags or anything LanguageCode recognises, such as "it", "ita", "fra",
// "english" or "inglese".
bool IsTag(std::string_view token) { return OnePacked(Pack(token), kPlainTagsPacked) || !LanguageCode(token).empty(); }

bool IsSeparator(char c) { return c == '.' || c == '-'; }

// The name before its extension.
std::string_view Stem(std::string_view name) { return name.substr(0, ExtensionStart(name)); }

// The stem with every trailing tag taken off: «Film.ita.forced» gives
// «Film».
std::string_view WithoutTags(std::string_view base)
{
    // Each pass finds the part after the last "." or "-" and, when it is a tag, cuts it off along
    // with its separator. "Film.ita.forced" gives "Film.ita" and then "Film"; a stem with no
    // separator, or ending in a separator (an empty last part is no tag), is returned as it is.
    for (;;) {
        std::size_t sep = base.size();
        while (sep > 0 && !IsSeparator(base[sep - 1]))
            --sep;
        if (sep == 0 || !IsTag(base.substr(sep)))
            return base;
        base = base.substr(0, sep - 1);
    }
}

std::string KeyOf(std::string_view stem)
{
    // ".x" is added so that SmartTitleKey gets a name with an extension, and KeyWithoutExtension
    // takes the key's extension off again, so the result is the key of the stem alone.
    return std::string(KeyWithoutExtension(SmartTitleKey(std::string(stem) + ".x")));
}

// Levenshtein distance kept in one row: row[j] holds the distance between a's first i bytes and
// b's first j, and diag holds the previous row's value at j-1. For example, "cat" against "cut"
// gives 1.
std::size_t EditDistance(std::string_view a, std::string_view b)
{
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diag = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diag = up;
        }
    }
    return row[b.size()];
}

} // namespace

// Empty text, or text made only of blanks, tabs, commas and semicolons, gives no extras. Anything
// else is parsed as VideoTypes parses extensions, and a parse error is thrown again with an
// Italian message that quotes the text.
SidecarTypes SidecarTypes::WithExtra(std::string_view extraText)
{
    SidecarTypes t;
    if (extraText.find_first_not_of(" \t,;") == std::string_view::npos)
        return t;
    try {
        t.extra_ = VideoTypes::Parse(extraText).Extensions();
    } catch (const PlatformError&) {
        throw PlatformError("estensione di file collegati non valida: \"" + std::string(extraText) +
                            "\" (si scrivono le estensioni, per esempio: sup txt)");
    }
    return t;
}

bool SidecarTypes::IsSidecarExtension(std::string_view ext) const
{
    // `ext` includes its leading dot, so "." alone or a name without a dot is no sidecar. The
    // built-in lists are tried first with one packed compare, then the user's extras case-blind.
    if (ext.size() < 2 || ext[0] != '.')
        return false;
    ext.remove_prefix(1);
    const std::uint64_t packed = Pack(ext);
    if (OnePacked(packed, kSubtitlePacked) || OnePacked(packed, kOtherSidecarPacked))
        return true;
    for (const auto& e : extra_)
        if (EqualsLowerAscii(ext, e))
            return true;
    return false;
}

// Checks only the built-in subtitle list: extra extensions never count as subtitles, so they play
// no part in ExternalSubtitleLanguages.
bool SidecarTypes::IsSubtitleExtension(std::string_view ext)
{
    return ext.size() >= 2 && ext[0] == '.' && OnePacked(Pack(ext.substr(1)), kSubtitlePacked);
}

std::string SidecarTypes::ExtraText() const
{
    std::string s;
    // The extra extensions are joined by single spaces.
    for (const auto& e : extra_)
        s += (s.empty() ? "" : " ") + e;
    return s;
}

bool IsFilmExtension(std::string_view ext, const VideoTypes& types)
{
    // The common containers count as films even when the chosen types leave them out, so their
    // subtitles are not reported as orphans.
    return (ext.size() >= 2 && ext[0] == '.' && OnePacked(Pack(ext.substr(1)), kCommonVideoPacked)) ||
           types.MatchesExtension(ext);
}

std::string LanguageCode(std::string_view tag)
{
    // Two letters are compared with ISO 639-1, three with either ISO 639-2 form, and longer parts
    // with the English or Italian name. The answer is always the bibliographic code, so "de",
    // "deu", "german" and "tedesco" all give "ger".
    if (tag.size() < 2)
        return {};
    // Codes are letters only: a part with anything else is no language.
    for (char c : tag)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return {};
    for (const Language& l : kLanguages) {
        const bool hit = tag.size() == 2   ? EqualsLowerAscii(tag, l.two)
                         : tag.size() == 3 ? EqualsLowerAscii(tag, l.b) || EqualsLowerAscii(tag, l.t)
                                           : EqualsLowerAscii(tag, l.english) || EqualsLowerAscii(tag, l.italian);
        if (hit)
            return std::string(l.b);
    }
    return {};
}

namespace {

// Strips one trailing tag off `base` ("Film.ita" gives "Film"); false when
// its last part is no tag.
bool DropLastTag(std::string_view& base)
{
    std::size_t sep = base.size();
    while (sep > 0 && !IsSeparator(base[sep - 1]))
        --sep;
    if (sep == 0 || !IsTag(base.substr(sep)))
        return false;
    base = base.substr(0, sep - 1);
    return true;
}

} // namespace

std::vector<int> MatchSidecars(const std::vector<std::string_view>& films,
                               const std::vector<std::string_view>& candidates, const SidecarTypes& sidecars)
{
    // owner[c] is an index into `films`, or -1 for a candidate that is no sidecar, has no film, or
    // whose film is ambiguous.
    std::vector<int> owner(candidates.size(), -1);
    if (films.empty() || candidates.empty())
        return owner;
    // A name is looked up as it is written first; blind to letter case
    // only when no film has it as written and one film alone has it so
    // (that map is made only when a name needs it).
    // A folder holds a few films as a rule: they are looked through in
    // turn; a folder of many gets a hash table.
    std::vector<std::string_view> stems;
    stems.reserve(films.size());
    for (const auto f : films)
        stems.push_back(Stem(f));
    std::unordered_map<std::string_view, int> exact;
    // Above 12 films a hash table is built; emplace keeps the first of equal stems, so it answers
    // like the linear search, which also returns the first index.
    if (films.size() > 12)
        for (std::size_t i = 0; i < films.size(); ++i)
            exact.emplace(stems[i], static_cast<int>(i)); // the first of two equal stems
    const auto findExact = [&](std::string_view base) {
        if (films.size() > 12) {
            const auto it = exact.find(base);
            return it == exact.end() ? -1 : it->second;
        }
        for (std::size_t i = 0; i < stems.size(); ++i)
            if (stems[i] == base)
                return static_cast<int>(i);
        return -1;
    };
    std::unordered_map<std::string, int> folded; // -1: two films fold alike
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        const std::string_view name = candidates[c];
        const std::size_t dot = ExtensionStart(name);
        // Names without an extension, or with one that is no sidecar's, keep -1.
        if (dot == name.size() || !sidecars.IsSidecarExtension(name.substr(dot)))
            continue;
        // The longest film name that fits wins: the whole stem first, then
        // with one tag less at a time.
        std::string_view base = name.substr(0, dot);
        // With films "Film.mkv" and "Film.ita.mkv", the candidate "Film.ita.forced.srt" tries
        // "Film.ita.forced", then "Film.ita", which matches the second film before "Film" is ever
        // tried.
        do {
            owner[c] = findExact(base);
        } while (owner[c] < 0 && DropLastTag(base));
        if (owner[c] >= 0)
            continue;
        // The folded map is built once, by the first candidate that needs it, since a map built
        // from a non-empty list of films is never empty. Two films whose different stems
        // lower-case alike are marked -1; the same stem appearing twice, as in "Film.mkv" and
        // "Film.avi", keeps the first.
        if (folded.empty())
            for (std::size_t i = 0; i < films.size(); ++i) {
                const std::string_view stem = Stem(films[i]);
                auto [it, added] = folded.emplace(LowerAscii(stem), static_cast<int>(i));
                if (!added && it->second >= 0 && Stem(films[static_cast<std::size_t>(it->second)]) != stem)
                    it->second = -1;
            }
        // The case-blind search starts again from the whole stem. Its first hit ends the search
        // even when that hit is -1, so an ambiguous longer name does not fall back to a shorter
        // film name.
        base = name.substr(0, dot);
        do {
            if (auto it = folded.find(LowerAscii(base)); it != folded.end()) {
                owner[c] = it->second; // -1 when two films fold alike
                break;
            }
        } while (DropLastTag(base));
    }
    return owner;
}

const std::vector<std::string>& FolderSidecars::Of(std::string_view film) const
{
    // A static empty list lets a film that is not in the list still be answered with a reference.
    // The comparison is exact and case-sensitive.
    static const std::vector<std::string> none;
    for (std::size_t i = 0; i < films.size(); ++i)
        if (films[i] == film)
            return sidecars[i];
    return none;
}

FolderSidecars SortOutSidecars(const std::vector<std::string>& names, const VideoTypes& types,
                               const SidecarTypes& sidecars)
{
    FolderSidecars out;
    std::vector<std::string_view> films, candidates;
    for (const auto& n : names) {
        // A name whose extension is both a film's and a sidecar's is taken as a film, since that
        // test comes first.
        const std::string_view ext = std::string_view(n).substr(ExtensionStart(n));
        if (IsFilmExtension(ext, types))
            films.push_back(n);
        else if (sidecars.IsSidecarExtension(ext))
            candidates.push_back(n);
    }
    // out.films copies `films` in the same order, so the indices in `owner` select the right
    // sidecar list.
    const std::vector<int> owner = MatchSidecars(films, candidates, sidecars);
    out.films.assign(films.begin(), films.end());
    out.sidecars.resize(films.size());
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        if (owner[c] >= 0)
            out.sidecars[static_cast<std::size_t>(owner[c])].emplace_back(candidates[c]);
        else
            out.orphans.emplace_back(candidates[c]);
    }
    // Each film's sidecars and the orphans are sorted by CompareNamesCaseBlind.
    const auto byName = [](const std::string& a, const std::string& b) { return CompareNamesCaseBlind(a, b) < 0; };
    for (auto& s : out.sidecars)
        std::sort(s.begin(), s.end(), byName);
    std::sort(out.orphans.begin(), out.orphans.end(), byName);
    return out;
}

std::vector<std::string> SidecarsOf(const std::string& folder, const std::string& name, const VideoTypes& types,
                                    const SidecarTypes& sidecars)
{
    // Only a name that matches `types` gets sidecars. Subfolders are skipped, and a folder that
    // cannot be listed gives an empty list rather than an exception. The whole folder is sorted
    // again on each call.
    if (!types.Matches(name))
        return {};
    std::vector<std::string> names;
    try {
        for (auto& e : ListFolder(folder, ListDetail::NamesAndKinds))
            if (!e.isFolder)
                names.push_back(std::move(e.name));
    } catch (const PlatformError&) {
        return {};
    }
    return SortOutSidecars(names, types, sidecars).Of(name);
}

std::string SidecarNewName(std::string_view sidecar, std::string_view oldFilm, std::string_view newFilm)
{
    // The sidecar keeps everything from the old film's stem length on: with "Old.ita.srt", oldFilm
    // "Old.mkv" and newFilm "New Title.avi", the result is "New Title.ita.srt". std::min guards a
    // sidecar shorter than the old stem.
    const std::size_t oldStem = ExtensionStart(oldFilm);
    return std::string(Stem(newFilm)) + std::string(sidecar.substr(std::min(oldStem, sidecar.size())));
}

std::string ExternalSubtitleLanguages(std::string_view film, const std::vector<std::string_view>& sidecars)
{
    // Only subtitle extensions count, and only names at least as long as the film's stem. `tags`
    // is the part between the stem and the extension, such as ".forced.ita".
    const std::size_t stem = ExtensionStart(film);
    std::string out; // "ita,eng": short enough to need no allocation
    for (const std::string_view s : sidecars) {
        const std::size_t dot = ExtensionStart(s);
        if (!SidecarTypes::IsSubtitleExtension(s.substr(dot)) || dot < stem)
            continue;
        // The first language among the tags: «Film.forced.ita.srt» too.
        std::string code;
        std::string_view tags = s.substr(stem, dot - stem);
        // Each turn drops a separator and reads one part up to the next. "Film.forced.ita.srt"
        // with film "Film.mkv" reads "forced", which is no language, then "ita"; "Film.srt" reads
        // nothing and gets "und".
        while (!tags.empty() && code.empty()) {
            tags.remove_prefix(1); // the separator
            std::size_t end = 0;
            while (end < tags.size() && !IsSeparator(tags[end]))
                ++end;
            code = LanguageCode(tags.substr(0, end));
            tags.remove_prefix(end);
        }
        if (code.empty())
            code = "und";
        // Each code once (all are three letters).
        bool seen = false;
        // `out` holds three-letter codes joined by commas, so each code starts at an offset that
        // is a multiple of 4.
        for (std::size_t at = 0; at < out.size() && !seen; at += 4)
            seen = out.compare(at, 3, code) == 0;
        if (!seen)
            out += (out.empty() ? "" : ",") + code;
    }
    return out;
}

std::vector<OrphanSidecar> OrphansOf(const std::string& folder, const FolderSidecars& sorted)
{
    // Without orphans, no film keys are computed at all.
    std::vector<OrphanSidecar> out;
    if (sorted.orphans.empty())
        return out;
    std::vector<std::string> filmKeys;
    for (const auto& f : sorted.films)
        filmKeys.push_back(KeyOf(Stem(f)));
    for (const auto& name : sorted.orphans) {
        const std::string_view base = WithoutTags(Stem(name));
        // Names that a folder keeps for itself, such as "poster.jpg" or "folder.nfo", are skipped,
        // whether they are written with tags or without.
        if (base.empty() || OneOf(base, kFolderNames) || OneOf(Stem(name), kFolderNames))
            continue;
        const std::string key = KeyOf(base);
        std::string likely;
        // The film with the smallest edit distance between keys wins, and a tie keeps the earlier
        // film. With no films, `likely` stays empty.
        std::size_t best = std::string::npos;
        for (std::size_t i = 0; i < sorted.films.size(); ++i) {
            const std::size_t d = EditDistance(key, filmKeys[i]);
            if (d < best) {
                best = d;
                likely = sorted.films[i];
            }
        }
        out.push_back({folder, name, std::move(likely)});
    }
    return out;
}

} // namespace vt
