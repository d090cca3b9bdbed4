#include "archive/FilmArchive.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <stdexcept>
#include <sys/stat.h>

#include "archive/TitleKey.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/TextCodec.h"
#include "platform/Text.h"

namespace vt {

// ---------------------------------------------------------------- table

namespace {

char UpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// FNV-1a over the upper-cased bytes, so that a title and its upper-cased
// form hash alike without a copy of either.
std::uint64_t HashNoCase(std::string_view s)
{
    std::uint64_t h = 14695981039346656037ull;
    for (char c : s) {
        h ^= static_cast<unsigned char>(UpperChar(c));
        h *= 1099511628211ull;
    }
    return h;
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperChar(a[i]) != UpperChar(b[i]))
            return false;
    return true;
}

std::uint64_t HashExact(std::string_view s) { return std::hash<std::string_view>{}(s); }

// Offsets are kept in 32 bits; nothing near that size is a title list.
std::uint32_t Offset32(std::size_t n)
{
    if (n > UINT32_MAX)
        throw PlatformError("Archivio films troppo grande");
    return static_cast<std::uint32_t>(n);
}

} // namespace

void FirstRecordIndex::Reserve(std::size_t records)
{
    std::size_t want = 16;
    while (want < records * 2)
        want *= 2;
    if (want > slots_.size())
        Grow(want);
}

void FirstRecordIndex::Grow(std::size_t slots)
{
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(slots, Slot{});
    // Rising slot order is not rising record order, but every text is in
    // the table once, so placing the old entries needs no comparison.
    for (const Slot& e : old) {
        if (e.record == 0)
            continue;
        std::size_t i = e.hash & (slots_.size() - 1);
        while (slots_[i].record != 0)
            i = (i + 1) & (slots_.size() - 1);
        slots_[i] = e;
    }
}

FilmArchive::FilmArchive() : records_(1), keyEnds_(1, 0) {}

std::string_view FilmArchive::Field(const Record& r, int field) const
{
    const std::uint32_t begin = field == 0 ? 0 : r.ends[field - 1] + 1;
    return std::string_view(text_).substr(r.start + begin, r.ends[field] - begin);
}

std::string_view FilmArchive::Key(std::int32_t n) const
{
    const auto i = static_cast<std::size_t>(n);
    return std::string_view(keyText_).substr(keyEnds_[i - 1], keyEnds_[i] - keyEnds_[i - 1]);
}

dfilm FilmArchive::operator[](std::int32_t recordNumber) const
{
    if (recordNumber < 0 || recordNumber > Count())
        throw std::out_of_range("record number " + std::to_string(recordNumber) + " out of range");
    dfilm f;
    if (recordNumber == 0) {
        f.numero = Count();
        return f;
    }
    const Record& r = records_[static_cast<std::size_t>(recordNumber)];
    std::string_view* texts[8] = {&f.titolo, &f.genere,    &f.attore1, &f.attore2,
                                  &f.regia,  &f.posizione, &f.durata,  &f.datau};
    for (int i = 0; i < 8; ++i)
        *texts[i] = Field(r, i);
    f.dataa = r.dataa;
    f.dimmb = r.dimmb;
    f.numero = r.numero;
    f.trama = Field(r, 11);
    return f;
}

void FilmArchive::AppendKey(std::int32_t n)
{
    keyText_ += SmartTitleKey(Titolo(n));
    keyEnds_.push_back(Offset32(keyText_.size()));
}

void FilmArchive::IndexRecord(std::int32_t n)
{
    const std::string_view title = Titolo(n);
    const std::string_view key = Key(n);
    // The first title in record order wins.
    byUpperTitle_.Insert(HashNoCase(title), n, [&](std::int32_t r) { return EqualNoCase(Titolo(r), title); });
    byKey_.Insert(HashExact(key), n, [&](std::int32_t r) { return Key(r) == key; });
}

void FilmArchive::Add(const dfilm& film)
{
    // The texts go after the file's lines, one byte between fields, as a
    // line of the file would hold them; the converted fields take no text.
    Record r;
    r.start = text_.size();
    const std::string_view texts[12] = {film.titolo, film.genere, film.attore1, film.attore2, film.regia,
                                        film.posizione, film.durata, film.datau, {}, {}, {}, film.trama};
    std::size_t at = 0;
    for (int i = 0; i < 12; ++i) {
        text_ += texts[i];
        at += texts[i].size();
        r.ends[i] = Offset32(at);
        text_ += '\t';
        ++at;
    }
    r.dataa = film.dataa;
    r.dimmb = film.dimmb;
    r.numero = film.numero;
    records_.push_back(r);
    const std::int32_t n = Count();
    AppendKey(n);
    IndexRecord(n);
}

std::int32_t FilmArchive::FirstWithUpperTitle(std::string_view upperTitle) const
{
    // No upper-cased title holds a small letter.
    for (char c : upperTitle)
        if (c >= 'a' && c <= 'z')
            return -1;
    return byUpperTitle_.Find(HashNoCase(upperTitle),
                              [&](std::int32_t r) { return EqualNoCase(Titolo(r), upperTitle); });
}

std::int32_t FilmArchive::FirstWithKey(std::string_view key) const
{
    return byKey_.Find(HashExact(key), [&](std::int32_t r) { return Key(r) == key; });
}

std::string_view FilmArchive::TitleKey(std::int32_t recordNumber) const
{
    if (recordNumber < 1 || recordNumber > Count())
        throw std::out_of_range("record number " + std::to_string(recordNumber) + " out of range");
    return Key(recordNumber);
}

// ---------------------------------------------------------------- reader

namespace {

// After each field only the first 10000 characters of the rest of the line
// are kept, so an overlong line loses its tail (normally the end of the
// plot). Characters, not bytes: the Windows archives count one byte per
// character, and a UTF-8 character is never cut in two.
constexpr std::size_t kRestLimit = 10000;

std::string_view FirstChars(std::string_view s, std::size_t limit)
{
    if (s.size() <= limit)
        return s; // no more characters than bytes
    std::size_t chars = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
            continue; // continuation byte of the character before
        if (chars == limit)
            return s.substr(0, i);
        ++chars;
    }
    return s;
}

// The field's text as the error message shows it: a long one is shortened.
std::string Quoted(std::string_view text)
{
    std::string_view shown = FirstChars(text, 80);
    std::string out = "\"" + std::string(shown);
    if (shown.size() < text.size())
        out += "...";
    return out + "\"";
}

struct LineReader {
    std::string_view rest;
    bool tab = false; // the last field taken ended at a TAB

    // The text before the first TAB (empty when there is none); the rest
    // becomes what follows that TAB, cut to its first 10000 characters.
    std::string_view Next()
    {
        auto p = rest.find('\t');
        tab = p != std::string_view::npos;
        std::string_view field = tab ? rest.substr(0, p) : std::string_view{};
        rest = FirstChars(tab ? rest.substr(p + 1) : rest, kRestLimit);
        return field;
    }
};

} // namespace

// Reads the lines of a decoded films.txt into an archive that keeps the
// text itself: each record holds where its fields end, not copies of them.
struct FilmsTextReader {
    const std::string& fileName;
    const FormatSettings& fs;

    void ParseLine(FilmArchive& archive, std::size_t start, std::string_view line, std::size_t lineNo) const
    {
        auto fail = [&](const char* field, const std::string& detail) {
            throw PlatformError("Archivio films \"" + fileName + "\", riga " + std::to_string(lineNo) +
                                ": " + field + detail);
        };
        LineReader r{line};
        FilmArchive::Record rec;
        rec.start = start;
        auto endOf = [&](std::string_view field) { return Offset32(field.data() + field.size() - line.data()); };
        // A field without its TAB leaves the rest as it is, so every later
        // one finds none either: a line that gets past field 11 had a TAB
        // after each of the first eleven.
        for (int i = 0; i < 8; ++i) {
            std::string_view text = r.Next();
            if (r.tab)
                rec.ends[i] = endOf(text);
        }
        // Fields 9 to 11 must each end at a TAB: without it the field is empty
        // and cannot convert, so a line needs at least 11 TABs.
        auto take = [&](const char* field, int i) {
            std::string_view text = r.Next();
            if (!r.tab)
                fail(field, " manca: la riga ha meno di 11 TAB");
            rec.ends[i] = endOf(text);
            return text;
        };
        std::string_view date = take("la data di arrivo (campo 9)", 8);
        if (!TryStrToDate(date, fs, rec.dataa))
            fail("la data di arrivo (campo 9) ", Quoted(date) + " non è una data valida");
        std::string_view size = take("la dimensione in MB (campo 10)", 9);
        if (!TryStrToFloat(size, fs, rec.dimmb))
            fail("la dimensione in MB (campo 10) ", Quoted(size) + " non è un numero valido");
        std::string_view number = take("il numero (campo 11)", 10);
        if (!TryStrToInt(number, rec.numero))
            fail("il numero (campo 11) ", Quoted(number) + " non è un numero intero valido");
        rec.ends[11] = endOf(r.rest);
        archive.records_.push_back(rec);
    }

    FilmArchive Parse(std::string text) const
    {
        // Ctrl-Z ends the file; what follows it is no text, so it must not make
        // the file look like something other than UTF-8 either.
        auto eof = text.find('\x1A');
        if (eof != std::string::npos)
            text.resize(eof);
        // A file saved by a text editor may begin with a UTF-8 byte-order
        // mark, even before a Windows-1252 body: it is no part of the first
        // title, which would otherwise never match.
        if (text.starts_with("\xEF\xBB\xBF"))
            text.erase(0, 3);
        if (!IsValidUtf8(text))
            text = Windows1252ToUtf8(text);
        // Lines end at LF and a CR is dropped wherever it stands (CR LF and
        // LF both end a line), except in a file of old Mac editors that has
        // CRs and no LF at all: there CR ends the line. Done in place, so
        // the file's text is held once.
        if (text.find('\n') == std::string::npos)
            std::replace(text.begin(), text.end(), '\r', '\n');
        else
            std::erase(text, '\r');

        FilmArchive archive;
        std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
        archive.records_.reserve(lines + 1);
        std::size_t lineNo = 0;
        for (std::size_t pos = 0; pos < text.size();) {
            std::size_t nl = text.find('\n', pos);
            if (nl == std::string::npos)
                nl = text.size();
            ParseLine(archive, pos, std::string_view(text).substr(pos, nl - pos), ++lineNo);
            pos = nl + 1;
        }
        archive.text_ = std::move(text);
        archive.keyEnds_.reserve(archive.records_.size());
        archive.byUpperTitle_.Reserve(archive.records_.size());
        archive.byKey_.Reserve(archive.records_.size());
        for (std::int32_t n = 1; n <= archive.Count(); ++n)
            archive.AppendKey(n);
        for (std::int32_t n = 1; n <= archive.Count(); ++n)
            archive.IndexRecord(n);
        return archive;
    }
};

FilmArchive ParseFilmsText(std::string_view bytes, const std::string& fileName,
                           const FormatSettings& fs)
{
    return FilmsTextReader{fileName, fs}.Parse(std::string(bytes));
}

FilmArchive ReadFilmArchive(const std::string& filmsFile, const FormatSettings& fs)
{
    // Only a regular file is read: a FIFO or a link to a device under the
    // name would hang the start-up or fill the memory.
    std::time_t modified = 0;
    std::string bytes = ReadRegularFile(filmsFile, &modified);
    FilmArchive archive = FilmsTextReader{filmsFile, fs}.Parse(std::move(bytes));
    archive.SetFileDate(FromTimeT(modified));
    return archive;
}

std::string ArchiveUserOf(std::string_view posizione)
{
    auto dash = posizione.find('-');
    if (dash == std::string_view::npos)
        return "?";
    return std::string(posizione.substr(0, dash));
}

std::string ArchiveStatusText(DateTime fileDate, std::int32_t count, std::string_view user,
                              const FormatSettings& fs)
{
    return "Data Archivio films: " + FormatDateTime("dd-mmm-yyyy", fileDate, fs) + " - " +
           "Records # : " + std::to_string(count) + " - User = " + std::string(user);
}

std::string CoverPictureName(std::string_view titolo)
{
    return SplitNameExt(titolo).name + ".jpg";
}

std::string PosterPictureName(std::string_view titolo)
{
    return "lc_" + CoverPictureName(titolo);
}

// ---------------------------------------------------------- program state

void SetArchivePaths(ArchiveState& state, const std::string& archiveFolder)
{
    state.FilmsFile = archiveFolder + PathDelim + "films.txt";
    std::string covers = archiveFolder + PathDelim + "copertine" + PathDelim;
    std::string posters = archiveFolder + PathDelim + "locandine" + PathDelim;
    state.CoversFolder = DirectoryExists(covers) ? covers : std::string();
    state.PostersFolder = DirectoryExists(posters) ? posters : std::string();
}

namespace {

ArchiveState::FileStamp StampOf(const std::string& file)
{
    ArchiveState::FileStamp s;
    s.file = file;
    struct stat st {};
    if (stat(file.c_str(), &st) == 0) {
        s.size = st.st_size;
        s.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
        s.inode = static_cast<long long>(st.st_ino);
    }
    return s;
}

} // namespace

bool LoadFilmArchive(ArchiveState& state)
{
    if (!FileExists(state.FilmsFile))
        return false;
    // Taken before the read: a change made while it reads is seen as a
    // change by the next reload.
    ArchiveState::FileStamp stamp = StampOf(state.FilmsFile);
    FilmArchive fresh = ReadFilmArchive(state.FilmsFile, ItalianFormat());
    // Everything that can fail is done; from here on the state only takes
    // the new values.
    std::string user = fresh.Count() > 0 ? ArchiveUserOf(fresh[1].posizione) : state.ArchiveUser;
    state.FilmArchive = std::move(fresh);
    state.ArchiveUser = std::move(user);
    state.LoadedStamp = std::move(stamp);
    return true;
}

ArchiveReload ReloadFilmArchiveIfChanged(ArchiveState& state)
{
    if (!FileExists(state.FilmsFile))
        return ArchiveReload::Missing;
    if (StampOf(state.FilmsFile) == state.LoadedStamp)
        return ArchiveReload::Unchanged;
    return LoadFilmArchive(state) ? ArchiveReload::Reloaded : ArchiveReload::Missing;
}

std::string ArchiveLoadedText(std::int32_t count, DateTime at, const FormatSettings& fs)
{
    return "Archivio films: " + std::to_string(count) + " record caricati alle " + FormatDateTime("hh:nn:ss", at, fs);
}

std::string ArchiveReloadFailedText(const std::string& error) { return "films.txt non ricaricato: " + error; }

std::string ArchiveStatusHint(const ArchiveState& state)
{
    const FilmArchive& a = state.FilmArchive;
    if (!a.FromFile())
        return std::string(kArchiveHintBeforeLoad);
    return ArchiveStatusText(a.FileDate(), a.Count(), state.ArchiveUser, ItalianFormat());
}

} // namespace vt
