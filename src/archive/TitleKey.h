#pragma once
// The two ways a file name is compared with a title: the smart title key,
// which keeps only letters and digits and leaves the "[DVD]" and "CD1"
// markers out, and the exact lookup of a name, letter case ignored.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive/FilmArchive.h"

namespace vt {

// The key of a name: the characters 0-9 and A-Z of its upper-cased name
// part, after the first "[DVD]" and then the first "CD1" were taken out,
// followed by the upper-cased extension as it is (dot and all).
// "Il Gladiatore [DVD] - CD1.avi" gives "ILGLADIATORE.AVI". Never fails.
std::string SmartTitleKey(std::string_view name);

// The key without its extension (the text before its first "."), which is
// how titles are compared with "Stesso film in altro formato": "FILM.MKV"
// gives "FILM", as does "FILM.AVI".
std::string_view KeyWithoutExtension(std::string_view key);

// The key two names are matched by: SmartTitleKey, or without its
// extension when `anyFormat`.
std::string MatchKey(std::string_view name, bool anyFormat);

// Texts added one by one (positions 0, 1, ...), each text to the first
// position that holds it; the texts are kept end to end in one string.
class FirstTextIndex {
public:
    void Reserve(std::size_t texts);
    void Add(std::string_view text);
    // The first position holding `text`; -1 when none does.
    std::int32_t First(std::string_view text) const;

private:
    std::string_view Text(std::int32_t position) const;
    std::string texts_;
    std::vector<std::size_t> ends_;
    FirstRecordIndex first_; // "records" are positions + 1
};

// FindFilmByName with "Stesso film in altro formato": the first archive
// title whose name without extension equals the name's, letter case
// ignored, so that "Film.mkv" finds "Film.avi". Built once over the archive
// as it is.
class ArchiveBareNameIndex {
public:
    explicit ArchiveBareNameIndex(const FilmArchive& archive);
    // Record number, -1 when none.
    std::int32_t Find(std::string_view name) const;

private:
    FirstTextIndex index_;
};

// Record number of the first archive title whose titolo equals the name,
// ASCII letter case ignored; -1 when there is none.
std::int32_t FindFilmByName(const FilmArchive& archive, std::string_view name);

} // namespace vt
