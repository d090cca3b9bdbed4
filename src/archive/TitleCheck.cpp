#include "archive/TitleCheck.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>
#include <sys/stat.h>

#include "archive/TitleKey.h"
#include "media/AviHeader.h"
#include "media/ContainerSize.h"
#include "media/ContainerSizePool.h"
#include "media/HeaderBatch.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/Regional.h"
#include "platform/Text.h"

namespace vt {

namespace {

bool Contains(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

int Compare3(double a, double b) { return a < b ? kImgLess : (a == b ? kImgEqual : kImgGreater); }

// The expected and the found details, as the flags of a set.
struct Details {
    bool found = false, date = false, size = false, resolution = false;
    bool operator==(const Details&) const = default;
};

Details Expected(CheckMode mode, const TitleCheckOptions& opt)
{
    return {true, opt.testDate, opt.testSize, mode == CheckMode::Media && opt.testResolution};
}

// "dd-mm-yyyy" of a media title as a whole day: day from the first two
// characters, month from the fourth and fifth, year from the last four.
long long MediaDay(const std::string& data)
{
    if (data.size() < 5)
        throw PlatformError("'" + data + "' is not a valid date");
    int d = StrToInt(data.substr(0, 2));
    int m = StrToInt(data.substr(3, 2));
    int y = StrToInt(data.size() >= 4 ? data.substr(data.size() - 4) : data);
    if (!IsValidDate(y, m, d))
        throw PlatformError("'" + data + "' is not a valid date");
    return WholeDay(EncodeDate(y, m, d));
}

// W x H of a resolution text "640 x 480"; -1 when it has no " x ".
std::int32_t MediaPixelsOf(const std::string& ris)
{
    auto p = ris.find(" x ");
    if (p == std::string::npos)
        return -1;
    long long px = static_cast<long long>(StrToInt(ris.substr(0, p))) * StrToInt(ris.substr(p + 3));
    return static_cast<std::int32_t>(px);
}

std::string DayText(long long day) { return FormatDateTime("dd-mm-yyyy", static_cast<DateTime>(day), ItalianFormat()); }

std::string KPixText(std::int32_t src, std::int32_t media)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%3.1d - %3.1d", src / 1000, media / 1000);
    return buf;
}

// The title cells' CD image: none when the key is the matched title itself.
int TitleImage(const std::string& key, const std::string& matchedTitle, const std::string& name)
{
    if (key == UpperAscii(matchedTitle))
        return -1;
    return Contains(UpperAscii(name), "- CD") ? kImgCD : -1;
}

} // namespace

ArchiveKeyIndex::ArchiveKeyIndex(const FilmArchive& archive, bool anyFormat) : archive_(archive), anyFormat_(anyFormat)
{
    if (!anyFormat)
        return;
    bare_.Reserve(static_cast<std::size_t>(archive.Count()));
    for (std::int32_t n = 1; n <= archive.Count(); ++n)
        bare_.Add(KeyWithoutExtension(archive.TitleKey(n)));
}

std::int32_t ArchiveKeyIndex::First(const std::string& key) const
{
    if (!anyFormat_)
        return archive_.FirstWithKey(key);
    const std::int32_t p = bare_.First(KeyWithoutExtension(key));
    return p < 0 ? -1 : p + 1;
}

MatchResult MatchInArchive(const FilmArchive& archive, const CheckedFile& file, const TitleCheckOptions& opt)
{
    return MatchInArchive(archive, ArchiveKeyIndex(archive, opt.anyFormat), file, opt);
}

MatchResult MatchInArchive(const FilmArchive& archive, const ArchiveKeyIndex& index, const CheckedFile& file,
                           const TitleCheckOptions& opt)
{
    std::int32_t i = index.First(file.key);
    if (i < 1)
        return {};
    const dfilm f = archive[i];
    Details got{true, opt.testDate && WholeDay(f.dataa) == file.day, opt.testSize && f.dimmb == file.sizeMB, false};
    return {got == Expected(CheckMode::Archive, opt) ? kOutcomeArchiveEqual : kOutcomeArchiveDiffers, i};
}

MediaKeyIndex::MediaKeyIndex(const std::vector<TMediaTitle>& titles, bool anyFormat) : anyFormat_(anyFormat)
{
    first_.Reserve(titles.size());
    for (const auto& t : titles)
        first_.Add(MatchKey(t.Titolo, anyFormat));
}

int MediaKeyIndex::First(const std::string& key) const
{
    return first_.First(anyFormat_ ? KeyWithoutExtension(key) : std::string_view(key));
}

MatchResult MatchInMedia(const std::vector<TMediaTitle>& titles, const MediaKeyIndex& index, const CheckedFile& file,
                         const TitleCheckOptions& opt, std::int32_t& mediaPixels)
{
    int j = index.First(file.key);
    if (j < 0)
        return {};
    const TMediaTitle& t = titles[static_cast<std::size_t>(j)];
    Details got{true};
    if (opt.testDate)
        got.date = MediaDay(t.Data) == file.day;
    if (opt.testSize)
        got.size = StrToFloat(t.DimMB, ItalianFormat()) == file.sizeMB;
    mediaPixels = -1;
    if (opt.testResolution) {
        mediaPixels = MediaPixelsOf(t.Ris);
        got.resolution = file.pixels == mediaPixels;
    }
    return {got == Expected(CheckMode::Media, opt) ? kOutcomeMediaEqual : kOutcomeMediaDiffers, j};
}

std::array<std::string, 4> ComparisonCaptions(CheckMode mode)
{
    if (mode == CheckMode::Archive)
        return {"Titolo DB", "Dim DB", "Data DB", "DB"};
    // Against the catalogue the disk gets a column of its own, named "Media".
    if (mode == CheckMode::Catalog)
        return {"Titolo Media", "Dim Media", "Data Media", "Pos"};
    return {"Titolo Media", "Dim Media", "Data Media", "Media"};
}

namespace {

ComparisonRow BuildRow(int position, const CheckedFile& file, const std::string& title, double otherSize,
                       const std::string& otherSizeText, long long otherDay, const std::string& otherDateText,
                       int matchedIndex, std::int32_t mediaPixels)
{
    const FormatSettings& fs = ItalianFormat();
    ComparisonRow r;
    r.caption = std::to_string(position);
    r.subItems = {file.name,          title, FloatToStr(file.sizeMB, fs), otherSizeText, DayText(file.day),
                  otherDateText,      std::to_string(matchedIndex),       KPixText(file.pixels, mediaPixels)};
    r.cellImages[1] = TitleImage(file.key, title, file.name);
    r.cellImages[2] = TitleImage(file.key, title, title);
    r.cellImages[3] = Compare3(file.sizeMB, otherSize);
    r.cellImages[5] = Compare3(static_cast<double>(file.day), static_cast<double>(otherDay));
    r.cellImages[8] = (file.pixels < 1 || mediaPixels < 1) ? kImgUnknown
                                                           : Compare3(file.pixels, mediaPixels);
    return r;
}

// Only titles whose key has the extension of a video type are examined;
// "CD2" ones follow their first part, in RelateCD2.
bool Examined(std::string name, const TitleCheckOptions& opt, CheckedFile& file)
{
    file.name = std::move(name);
    if (Contains(UpperAscii(file.name), "CD2"))
        return false;
    file.key = SmartTitleKey(file.name);
    return opt.types.MatchesExtension(SplitNameExt(file.key).ext);
}

std::string FolderWithDelim(std::string folder)
{
    if (folder.empty() || folder.back() != PathDelim)
        folder += PathDelim;
    return folder;
}

// Width x height as the check compares it.
std::int32_t PixelCount(std::int32_t width, std::int32_t height)
{
    return static_cast<std::int32_t>(static_cast<long long>(width) * height);
}

} // namespace

std::vector<LookedRow> LookAtRows(const std::string& folderPath, const std::vector<std::string>& names,
                                  const TitleCheckOptions& opt)
{
    const std::string folder = FolderWithDelim(folderPath);
    const int dirfd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    Fd closeFolder(dirfd);
    std::vector<LookedRow> out(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        LookedRow& r = out[i];
        r.examined = Examined(names[i], opt, r.file);
        if (!r.examined)
            continue;
        r.present = dirfd >= 0 ? fstatat(dirfd, r.file.name.c_str(), &r.st, 0) == 0
                               : fstatat(AT_FDCWD, (folder + r.file.name).c_str(), &r.st, 0) == 0;
    }
    return out;
}

bool RunTitleCheck(CheckMode mode, const TitleCheckOptions& opt, ShellRows& rows, const FilmArchive& archive,
                   const std::vector<TMediaTitle>& media, std::int32_t& mediaPixels, UiServices& ui,
                   const ComparisonSink& sink, const std::vector<LookedRow>* looked)
{
    if (opt.checkType <= 0)
        return false;
    const std::string folder = FolderWithDelim(rows.FolderPath());
    if (looked && (opt.testResolution || looked->size() != static_cast<std::size_t>(std::max(rows.RowCount(), 0))))
        looked = nullptr; // not the look this check would take
    if (sink.clear)
        sink.clear();
    // The archive check needs no media index (and no copy of the titles).
    static const std::vector<TMediaTitle> kNoTitles;
    const MediaKeyIndex mediaIndex(mode == CheckMode::Media ? media : kNoTitles, opt.anyFormat);
    const ArchiveKeyIndex archiveIndex(archive, mode == CheckMode::Archive && opt.anyFormat);
    // Without the folder's descriptor each row is looked up by its path.
    const int dirfd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    Fd closeFolder(dirfd);

    auto examined = [&rows, &opt](int i, CheckedFile& file) { return Examined(rows.Caption(i), opt, file); };
    // With resolutions the headers of a block of rows are read together
    // (each by its name from the folder's descriptor, see
    // FolderHeaderReader), with their stat, and the other containers' sizes
    // on the reader threads of a ContainerSizePool. A row whose look or
    // read did not succeed there is looked at alone below, so its outcome
    // and its error are what they always were.
    const bool readAhead = mode == CheckMode::Media && opt.testResolution && dirfd >= 0;
    std::optional<FolderHeaderReader> reader;
    std::optional<ContainerSizePool> sizes; // made at the first other container
    if (readAhead)
        reader.emplace();
    struct Ahead {
        bool examined = false;
        CheckedFile file;   // name and key, when examined
        bool ready = false; // stat and frame size both read
        struct stat st {};
        std::int32_t pixels = 0;
    };
    constexpr int kAheadRows = 256;
    std::vector<Ahead> ahead;
    int aheadFrom = 0;
    auto readBlock = [&](int from) {
        aheadFrom = from;
        const int to = std::min(rows.RowCount(), from + kAheadRows);
        ahead.assign(static_cast<std::size_t>(to - from), Ahead{});
        std::vector<const char*> names;
        std::vector<int> slotOf;
        std::vector<FileKind> kinds;
        std::vector<std::string> others;
        std::vector<std::size_t> otherSlots;
        for (int i = from; i < to; ++i) {
            Ahead& a = ahead[static_cast<std::size_t>(i - from)];
            a.examined = examined(i, a.file);
            if (!a.examined || fstatat(dirfd, a.file.name.c_str(), &a.st, 0) != 0)
                continue;
            if (!IsAviName(a.file.name)) {
                if (S_ISREG(a.st.st_mode)) {
                    others.push_back(a.file.name);
                    otherSlots.push_back(static_cast<std::size_t>(i - from));
                }
                continue;
            }
            names.push_back(a.file.name.c_str());
            slotOf.push_back(i - from);
            kinds.push_back(S_ISREG(a.st.st_mode) ? FileKind::Regular : FileKind::Other);
        }
        if (!others.empty()) {
            if (!sizes)
                sizes.emplace(ContainerSizePool::DefaultWorkers());
            sizes->Add(dirfd, others, otherSlots);
        }
        const std::vector<HeaderResult> got = reader->Read(dirfd, names, kinds);
        for (std::size_t k = 0; k < got.size(); ++k) {
            Ahead& a = ahead[static_cast<std::size_t>(slotOf[k])];
            a.ready = got[k].ok;
            a.pixels = PixelCount(got[k].header.Width(), got[k].header.Height());
        }
        if (!others.empty()) {
            for (const auto& r : sizes->Finish([&ui] { return ui.CancelRequested(); })) {
                if (!r.size)
                    continue;
                Ahead& a = ahead[r.row];
                a.ready = true;
                a.pixels = PixelCount(r.size->width, r.size->height);
            }
        }
    };

    for (int i = 0; i < rows.RowCount(); ++i) {
        // Ctrl-C in the CLI: every row costs a look-up and perhaps a header
        // read, so asking once per row is prompt enough.
        if (ui.CancelRequested())
            return true;
        CheckedFile file;
        const Ahead* known = nullptr;
        if (readAhead) {
            if (i >= aheadFrom + static_cast<int>(ahead.size()))
                readBlock(i);
            Ahead& a = ahead[static_cast<std::size_t>(i - aheadFrom)];
            if (!a.examined)
                continue;
            file = std::move(a.file);
            if (a.ready)
                known = &a;
        } else if (looked) {
            const LookedRow& l = (*looked)[static_cast<std::size_t>(i)];
            // A file gone since the list was filled is not examined: it
            // keeps its row as it was.
            if (!l.examined || !l.present)
                continue;
            file = l.file;
        } else if (!examined(i, file)) {
            continue;
        }
        // Looked up from the folder's descriptor: one name to resolve, not
        // the whole path, for each of what may be 200,000 rows. The path
        // is made only where it is used.
        const std::string path = dirfd >= 0 ? std::string() : folder + file.name;
        const auto pathText = [&] { return dirfd >= 0 ? folder + file.name : path; };
        const int at = dirfd >= 0 ? dirfd : AT_FDCWD;
        const char* name = dirfd >= 0 ? file.name.c_str() : path.c_str();
        struct stat st {};
        int headerFd = -1;
        if (known) {
            st = known->st;
        } else if (looked) {
            st = (*looked)[static_cast<std::size_t>(i)].st;
        } else if (mode == CheckMode::Media && opt.testResolution) {
            headerFd = openat(at, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
            if (headerFd < 0) {
                const int err = errno;
                // Gone since the list was filled: not examined, below.
                if (fstatat(at, name, &st, 0) == 0)
                    ThrowSystemError(err, pathText());
            }
        }
        Fd closeHeader(headerFd);
        // A file gone since the list was filled is not examined: it keeps
        // its row as it was.
        if (!known && !looked && (headerFd >= 0 ? fstat(headerFd, &st) != 0 : fstatat(at, name, &st, 0) != 0))
            continue;
        file.day = WholeDay(FromTimeT(st.st_mtime));
        file.sizeMB = S_ISDIR(st.st_mode) ? 0.0 : static_cast<double>(st.st_size) / 1000000.0;

        MatchResult m;
        if (mode == CheckMode::Archive) {
            file.pixels = 0;
            m = MatchInArchive(archive, archiveIndex, file, opt);
        } else {
            file.pixels = -1;
            if (known) {
                file.pixels = known->pixels;
            } else if (headerFd >= 0 && IsAviName(file.name)) {
                TAviHeader header;
                ReadAviHeaderFrom(headerFd, pathText(), header);
                file.pixels = PixelCount(header.Width(), header.Height());
            } else if (headerFd >= 0) {
                // A container the library cannot read has no size: 0, which
                // no title's resolution equals (an unread one is -1).
                FrameSize size;
                file.pixels = ReadContainerFrameSize(headerFd, file.name, size) ? PixelCount(size.width, size.height) : 0;
            }
            m = MatchInMedia(media, mediaIndex, file, opt, mediaPixels);
        }
        rows.SetStateImage(i, m.outcome < 0 && opt.markMissing ? kOutcomeMissing : m.outcome);
        rows.SetSelected(i, m.outcome < 0);
        if (sink.examined)
            sink.examined(i, m);
        if (m.outcome != kOutcomeArchiveDiffers && m.outcome != kOutcomeMediaDiffers)
            continue;
        ui.ProcessEvents();
        if (!sink.addRow)
            continue; // nobody lists the differences: no row to build
        ComparisonRow row;
        if (mode == CheckMode::Archive) {
            const dfilm f = archive[m.index];
            // The archive check reads no resolution: both numbers are 0.
            row = BuildRow(i, file, std::string(f.titolo), f.dimmb, FloatToStr(f.dimmb, ItalianFormat()), WholeDay(f.dataa),
                           DayText(WholeDay(f.dataa)), m.index, 0);
        } else {
            const TMediaTitle& t = media[static_cast<std::size_t>(m.index)];
            row = BuildRow(i, file, t.Titolo, StrToFloat(t.DimMB, ItalianFormat()), t.DimMB, MediaDay(t.Data), t.Data,
                           m.index, mediaPixels);
        }
        sink.addRow(row);
    }
    RelateCD2(rows);
    return true;
}

void RelateCD2(ShellRows& rows)
{
    // Each "CD1" row takes the first row, in list order, whose upper-cased
    // caption is its own with that "CD1" as "CD2" and which is still neither
    // selected nor marked. Marking only ever takes rows out of that choice,
    // so each caption keeps its rows in order with a cursor past the ones
    // already taken: the same pairs as trying every row, in linear time.
    // Only captions holding "CD2" can be a second part, so only they are
    // indexed, and only captions holding "CD1" or "CD2" are kept at all.
    const int n = rows.RowCount();
    std::vector<std::string> upper(static_cast<std::size_t>(n));
    std::unordered_map<std::string_view, std::vector<int>> byCaption;
    for (int i = 0; i < n; ++i) {
        std::string u = UpperAscii(rows.Caption(i));
        if (Contains(u, "CD1") || Contains(u, "CD2"))
            upper[static_cast<std::size_t>(i)] = std::move(u);
    }
    for (int i = 0; i < n; ++i)
        if (Contains(upper[static_cast<std::size_t>(i)], "CD2"))
            byCaption[upper[static_cast<std::size_t>(i)]].push_back(i);
    std::unordered_map<std::string_view, std::size_t> cursor;
    auto isFree = [&rows](int j) { return !rows.Selected(j) && rows.StateImage(j) == -1; };

    for (int i = 0; i < n; ++i) {
        const std::string& u = upper[static_cast<std::size_t>(i)];
        auto p = u.find("CD1");
        if (p == std::string::npos)
            continue;
        std::string t = u;
        t[p + 2] = '2';
        auto found = byCaption.find(t);
        if (found == byCaption.end())
            continue;
        const std::vector<int>& candidates = found->second;
        std::size_t& next = cursor[found->first];
        while (next < candidates.size() && !isFree(candidates[next]))
            ++next;
        if (next == candidates.size())
            continue;
        const int j = candidates[next];
        if (rows.Selected(i)) {
            rows.SetSelected(j, true);
            if (rows.StateImage(i) == kOutcomeMissing)
                rows.SetStateImage(j, kOutcomeMissing);
        } else if (rows.StateImage(i) >= 0)
            rows.SetStateImage(j, rows.StateImage(i));
    }
}

bool IsSecondPartName(std::string_view name) { return Contains(UpperAscii(std::string(name)), "CD2"); }

std::string CheckStateHint(int stateImage, bool secondPart)
{
    std::string hint;
    switch (stateImage) {
    case kOutcomeArchiveEqual: hint = "Nell'archivio, con gli stessi dettagli"; break;
    case kOutcomeArchiveDiffers: hint = "Nell'archivio, con dettagli diversi (vedi Dettagli comparazione)"; break;
    case kOutcomeMediaEqual: hint = "Sul media, con gli stessi dettagli"; break;
    case kOutcomeMediaDiffers: hint = "Sul media, con dettagli diversi (vedi Dettagli comparazione)"; break;
    case kOutcomeMissing: hint = "Mancante: non trovato, selezionato per la copia"; break;
    default: return {};
    }
    return secondPart ? "Seconda parte (CD2), come la prima: " + hint : hint;
}

} // namespace vt
