#pragma once
// The media titles and their details as other programs read them: the
// fields that `scan --details` and `info --details` add to a record, one
// JSON object per title, and CSV for a spreadsheet (the list window's
// "Esporta CSV…", `scan --csv`).
#include <string>
#include <vector>

#include "media/MediaTitles.h"

namespace vt {

// The fields of a title's details, in the order of DetailFieldNames:
// Durata ("1:52:07"), Contenitore, Video (codec), Fps ("23,976"), kb/s,
// HDR, the audio tracks' codecs, channels and languages, the subtitle
// tracks' codecs and languages, the languages of the forced ones (each
// list joined by ","), the external subtitles' languages and the reason
// the details are missing. All empty but the last when the file could
// not be read; all empty when the details were not read.
std::vector<std::string> DetailFields(const MediaDetails* d, const std::string& extSubs, const std::string& fileName);
const std::vector<std::string>& DetailFieldNames();

// One JSON object on one line: the six texts of the list, then the
// details as numbers, strings, booleans and arrays (null where unknown).
std::string MediaTitleJson(const TMediaTitle& t);
// The details alone, as members to put in an object (no braces).
std::string DetailsJsonMembers(const MediaDetails* d, const std::string& extSubs, const std::string& fileName);
// A JSON string literal; bytes that are not UTF-8 are taken as Latin-1.
std::string JsonString(const std::string& s);

// A CSV record: fields separated by ",", each in double quotes when it
// holds a comma, a quote, a line break or a leading space; ends in CRLF.
std::string CsvRecord(const std::vector<std::string>& fields);
// The whole list: a byte-order mark (so that LibreOffice and Excel take it
// as UTF-8), one header line, one line per title with the list's six
// columns and the detail fields. `labels`, when given (one per title),
// makes a first column "Media": the catalogue's label of each title.
std::string MediaTitlesCsv(const std::vector<TMediaTitle>& titles, const std::vector<std::string>* labels = nullptr);

} // namespace vt
