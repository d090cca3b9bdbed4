#pragma once
// The film archive: the titles of the archive folder's films.txt (one line
// per title, twelve TAB-separated fields) in a table whose slot 0 holds the
// count, so that a title's slot number is its line number and its record
// number. Beside the table the archive keeps two indexes, rebuilt with
// every load: upper-cased titolo -> first record number, and title key ->
// first record number. A later title with the same name or key is never the
// one found, exactly as a scan in slot order would have it.
//
// A load reads into a new archive and replaces the old one only when the
// whole file was read: a file that fails half-way leaves the previous
// titles, count, user and status hint as they were.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DateTime.h"
#include "platform/Regional.h"

namespace vt {

// One title, one line of films.txt, fields in the file's order. The texts
// are views into the archive that handed the title out, valid while that
// archive lives unchanged; to keep one, copy it.
struct dfilm {
    std::string_view titolo;    // 1: the title's file name with its extension
    std::string_view genere;    // 2
    std::string_view attore1;   // 3
    std::string_view attore2;   // 4
    std::string_view regia;     // 5
    std::string_view posizione; // 6: in the first line it also carries the user name
    std::string_view durata;    // 7
    std::string_view datau;     // 8: the year, as text
    DateTime dataa = 0;         // 9: arrival date, a whole day
    double dimmb = 0;           // 10: size in MB as written
    std::int32_t numero = 0;    // 11; in slot 0 the number of titles
    std::string_view trama;     // 12: the rest of the line
};

// A table of first records by text: for each text, the lowest record number
// that carries it. Open addressing over record numbers alone, so that an
// archive of a million titles pays 8 bytes a slot instead of a node and a
// copy of the text per title, as a map of strings would. The caller hashes
// the text and says, through `same(record)`, whether a record's text is the
// one asked about.
class FirstRecordIndex {
public:
    void Reserve(std::size_t records);
    void Clear() { slots_.clear(); used_ = 0; }

    // Records must come in rising order: a text already there keeps its record.
    template <class Same>
    void Insert(std::uint64_t hash, std::int32_t record, Same same)
    {
        if ((used_ + 1) * 2 > slots_.size())
            Grow(slots_.empty() ? 16 : slots_.size() * 2);
        const std::uint32_t h = Fold(hash);
        std::size_t i = h & (slots_.size() - 1);
        for (; slots_[i].record != 0; i = (i + 1) & (slots_.size() - 1))
            if (slots_[i].hash == h && same(slots_[i].record))
                return;
        slots_[i] = {h, record};
        ++used_;
    }

    // The record of the text, -1 when none has it.
    template <class Same>
    std::int32_t Find(std::uint64_t hash, Same same) const
    {
        if (slots_.empty())
            return -1;
        const std::uint32_t h = Fold(hash);
        for (std::size_t i = h & (slots_.size() - 1); slots_[i].record != 0; i = (i + 1) & (slots_.size() - 1))
            if (slots_[i].hash == h && same(slots_[i].record))
                return slots_[i].record;
        return -1;
    }

private:
    struct Slot {
        std::uint32_t hash = 0;  // the folded hash: its low bits place the slot
        std::int32_t record = 0; // 0: empty
    };
    static std::uint32_t Fold(std::uint64_t h) { return static_cast<std::uint32_t>(h ^ (h >> 32)); }
    void Grow(std::size_t slots);
    std::vector<Slot> slots_; // a power of two, at most half full
    std::size_t used_ = 0;
};

class FilmArchive {
public:
    FilmArchive();

    // Number of titles; the same value as slot 0's numero.
    std::int32_t Count() const { return static_cast<std::int32_t>(records_.size()) - 1; }
    // Slot 0 (the count) to Count(); std::out_of_range for any other number.
    dfilm operator[](std::int32_t recordNumber) const;

    // Appends a title as record Count() + 1 (its texts copied) and indexes it.
    void Add(const dfilm& film);

    // First record whose upper-cased titolo is `upperTitle`; -1 when none.
    std::int32_t FirstWithUpperTitle(std::string_view upperTitle) const;
    // First record whose titolo has the title key `key`; -1 when none.
    std::int32_t FirstWithKey(std::string_view key) const;
    // SmartTitleKey of the titolo of record 1..Count().
    std::string_view TitleKey(std::int32_t recordNumber) const;

    // Set by the reader: the archive was read from a file with this
    // last-write date. An archive never loaded has no file date.
    bool FromFile() const { return fromFile_; }
    DateTime FileDate() const { return fileDate_; }
    void SetFileDate(DateTime date)
    {
        fileDate_ = date;
        fromFile_ = true;
    }

private:
    // A title: where its line is in text_, where each field ends, and the
    // three converted fields. Texts stay in the file's own buffer.
    struct Record {
        std::size_t start = 0;
        std::uint32_t ends[12] = {};
        DateTime dataa = 0;
        double dimmb = 0;
        std::int32_t numero = 0;
    };
    std::string_view Field(const Record& r, int field) const;
    std::string_view Titolo(std::int32_t n) const { return Field(records_[static_cast<std::size_t>(n)], 0); }
    std::string_view Key(std::int32_t n) const;
    void AppendKey(std::int32_t n);
    void IndexRecord(std::int32_t n);
    // films.txt is read straight into the records and the text.
    friend struct FilmsTextReader;

    std::string text_;                  // the lines of the file, then added titles
    std::vector<Record> records_;       // records_[0] unused: slot 0 is the count
    std::string keyText_;               // every title key, one after the other
    std::vector<std::uint32_t> keyEnds_; // keyEnds_[n]: end of record n's key in keyText_
    FirstRecordIndex byUpperTitle_;
    FirstRecordIndex byKey_;
    bool fromFile_ = false;
    DateTime fileDate_ = 0;
};

// Texts of films.txt after the cut at Ctrl-Z, decoded (UTF-8 when valid,
// else Windows-1252; a UTF-8 byte-order mark is dropped first), into a new
// archive. Lines end with CR LF or LF, or with CR in a file that has no LF
// at all; every line is a title. `fileName` names the file in the error messages.
// Throws PlatformError naming the file, the line and the bad field's text
// when a line lacks a field or its date, size or number does not convert.
// The archive has no file date.
FilmArchive ParseFilmsText(std::string_view bytes, const std::string& fileName,
                           const FormatSettings& fs);

// Reads the file `filmsFile` into a new archive with the file's last-write
// date. Throws PlatformError on a read or conversion error, and when the
// name holds anything but a regular file (a FIFO, a link to a device).
FilmArchive ReadFilmArchive(const std::string& filmsFile, const FormatSettings& fs);

// The user name carried by the first title's posizione: the text before its
// first "-", or "?" when it has none. "MARIO-A12" gives "MARIO".
std::string ArchiveUserOf(std::string_view posizione);

// The hint of the title check button after a load:
// "Data Archivio films: 14-set-2009 - Records # : 1250 - User = MARIO".
std::string ArchiveStatusText(DateTime fileDate, std::int32_t count, std::string_view user,
                              const FormatSettings& fs);

// The hint before any archive was loaded.
inline constexpr std::string_view kArchiveHintBeforeLoad = "Esegui controllo titoli su DataBase";

// Picture names of a title in the cover and poster folders: the titolo with
// its extension replaced by ".jpg" ("Il Gladiatore.avi" gives
// "Il Gladiatore.jpg"), the poster with "lc_" before it.
std::string CoverPictureName(std::string_view titolo);
std::string PosterPictureName(std::string_view titolo);

// --- The program's archive ----------------------------------------------

// The archive the program works with: where it lives, the titles read
// from it and its user. The type of FilmArchive is written qualified
// because the member carries the same name.
struct ArchiveState {
    std::string FilmsFile;     // archive folder + "/films.txt"
    std::string CoversFolder;  // archive folder + "/copertine/", empty when missing
    std::string PostersFolder; // archive folder + "/locandine/", empty when missing
    // Both replaced only by a load that read the whole films.txt.
    vt::FilmArchive FilmArchive;
    std::string ArchiveUser; // empty before the first load
    // The films.txt the archive was read from, as it stood when read: a
    // reload that finds it unchanged reads nothing.
    struct FileStamp {
        std::string file;
        long long size = -1, mtimeNs = 0, inode = 0;
        bool operator==(const FileStamp&) const = default;
    } LoadedStamp;
};

// FilmsFile := folder + "/films.txt"; CoversFolder := folder + "/copertine/"
// and PostersFolder := folder + "/locandine/", each empty when no such
// folder exists now. Plain text joins: a folder ending in "/" gives "//".
void SetArchivePaths(ArchiveState& state, const std::string& archiveFolder);

// Loads state.FilmsFile into state.FilmArchive with the Italian formats.
// False, and nothing changed, when the file does not exist (the title check
// is then switched off). On a read or conversion error PlatformError is
// thrown and the archive, its count, ArchiveUser and the hint are as they
// were. On success the new archive replaces the old one and ArchiveUser
// comes from its first line; a file without lines keeps the previous user.
bool LoadFilmArchive(ArchiveState& state);

// What a reload of films.txt found.
enum class ArchiveReload { Unchanged, Reloaded, Missing };

// Loads state.FilmsFile again when it differs (size, last write, or a new
// file put in its place) from the file the archive was read from: an edited
// films.txt reaches the title check without a restart. Missing when the
// file is not there (the archive loaded before stays). On a read or
// conversion error PlatformError is thrown and the archive is as it was;
// the next change of the file is read again.
ArchiveReload ReloadFilmArchiveIfChanged(ArchiveState& state);

// What the status bar says after a load: "Archivio films: 164 record
// caricati alle 10:32:05".
std::string ArchiveLoadedText(std::int32_t count, DateTime at, const FormatSettings& fs);
// After a reload that failed: "films.txt non ricaricato: " and the error.
std::string ArchiveReloadFailedText(const std::string& error);

// Hint text of the title check button: kArchiveHintBeforeLoad until an
// archive was loaded, then the status text of the archive in the state.
std::string ArchiveStatusHint(const ArchiveState& state);

} // namespace vt
