/*
 * Builds the smart title keys that the title check matches file names by, and the lookups that go
 * with them. SmartTitleKey upper-cases the name part, takes out the first "[DVD]" and then the
 * first "CD1", keeps only 0-9 and A-Z, and appends the upper-cased extension. FirstTextIndex keeps
 * its texts end to end in one string, with their end offsets, and passes FirstRecordIndex a hash
 * and a position plus one. Its comparison lambdas look up the stored slice, so texts with the same
 * hash are told apart. ArchiveBareNameIndex fills one such index with the archive's upper-cased
 * names without extension, in record order.
 */
#include "archive/TitleKey.h"

#include "archive/FilmArchive.h"
#include "platform/Text.h"

namespace vt {

namespace {

// Only the first occurrence goes: a name with "CD1" twice keeps the letters and digits of the
// second one in its key.
void EraseFirst(std::string& s, std::string_view what)
{
    auto pos = s.find(what);
    if (pos != std::string::npos)
        s.erase(pos, what.size());
}

} // namespace

std::string SmartTitleKey(std::string_view name)
{
    // Made in one buffer: a key is made for every file a check or a scan
    // meets, hundreds of thousands of them.
    const std::size_t dot = ExtensionStart(name);
    std::string key;
    key.reserve(name.size());
    key.assign(name.substr(0, dot));
    for (char& c : key)
        c = UpperChar(c);
    // "[DVD]" goes first, so a "CD1" that only its removal joins together
    // ("C[DVD]D1") is taken out as well.
    EraseFirst(key, "[DVD]");
    EraseFirst(key, "CD1");
    // The name part is compacted in place. kept never passes the character being read, so no
    // character is overwritten before it is read. "IL GLADIATORE  - " keeps "ILGLADIATORE".
    std::size_t kept = 0;
    for (char c : key)
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))
            key[kept++] = c;
    key.resize(kept);
    // The extension skips the filtering, so its dot and any other characters stay in the key.
    for (char c : name.substr(dot))
        key += UpperChar(c);
    return key;
}

// The filtered name part holds no dot, so the first dot, when there is one, starts the extension.
// With no dot, find gives npos and the whole key is kept.
std::string_view KeyWithoutExtension(std::string_view key) { return key.substr(0, key.find('.')); }

std::string MatchKey(std::string_view name, bool anyFormat)
{
    std::string key = SmartTitleKey(name);
    if (anyFormat)
        key.resize(KeyWithoutExtension(key).size());
    return key;
}

void FirstTextIndex::Reserve(std::size_t texts)
{
    ends_.reserve(texts);
    first_.Reserve(texts);
}

std::string_view FirstTextIndex::Text(std::int32_t position) const
{
    const std::size_t p = static_cast<std::size_t>(position);
    // Position p's text runs from the end of p-1 (0 for the first) to its own end. Texts "AB" and
    // "CDE" give ends {2, 5}, so position 1 is texts_[2, 5).
    const std::size_t from = p == 0 ? 0 : ends_[p - 1];
    return std::string_view(texts_).substr(from, ends_[p] - from);
}

void FirstTextIndex::Add(std::string_view text)
{
    const auto position = static_cast<std::int32_t>(ends_.size());
    texts_ += text;
    ends_.push_back(texts_.size());
    // The position is stored in the form of a record number (plus one). The lambda takes it back
    // by one and compares the stored text.
    first_.Insert(std::hash<std::string_view>{}(text), position + 1, [&](std::int32_t r) { return Text(r - 1) == text; });
}

std::int32_t FirstTextIndex::First(std::string_view text) const
{
    const std::int32_t r =
        first_.Find(std::hash<std::string_view>{}(text), [&](std::int32_t r) { return Text(r - 1) == text; });
    // A negative result means no text matched; otherwise the record-style number goes back to a
    // zero-based position.
    return r < 0 ? -1 : r - 1;
}

ArchiveBareNameIndex::ArchiveBareNameIndex(const FilmArchive& archive)
{
    // Position p holds record p+1, because records are numbered from 1; Find adds the one back.
    index_.Reserve(static_cast<std::size_t>(archive.Count()));
    for (std::int32_t n = 1; n <= archive.Count(); ++n)
        index_.Add(UpperAscii(SplitNameExt(archive[n].titolo).name));
}

std::int32_t ArchiveBareNameIndex::Find(std::string_view name) const
{
    const std::int32_t p = index_.First(UpperAscii(SplitNameExt(name).name));
    return p < 0 ? -1 : p + 1;
}

std::int32_t FindFilmByName(const FilmArchive& archive, std::string_view name)
{
    return archive.FirstWithUpperTitle(UpperAscii(name));
}

} // namespace vt
