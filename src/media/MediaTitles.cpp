#include "media/MediaTitles.h"

#include <algorithm>
#include <cerrno>
#include <numeric>
#include <sys/stat.h>
#include <unordered_map>
#include <unistd.h>

#include "archive/TitleKey.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/Trash.h"

namespace vt {

namespace {

char UpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Bytes compared after a-z became A-Z; the first difference decides, a
// prefix comes first.
int CompareTextNoCase(const std::string& a, const std::string& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(UpperChar(a[i]));
        const auto cb = static_cast<unsigned char>(UpperChar(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

template <class T>
int Sign(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The texts are the scan's own, so they always convert; a text edited into
// something else counts as 0 rather than failing in the middle of a sort.
double SizeKey(const std::string& s, const FormatSettings& fs)
{
    double v = 0;
    return TryStrToFloat(s, fs, v) ? v : 0;
}

int Digits(const std::string& s, std::size_t from, std::size_t count)
{
    int v = 0;
    for (std::size_t i = from; i < from + count && i < s.size(); ++i)
        if (s[i] >= '0' && s[i] <= '9')
            v = v * 10 + (s[i] - '0');
    return v;
}

// "dd-mm-yyyy": day from characters 1-2, month from 4-5, year from the
// last four, as one comparable number.
long DateKey(const std::string& s)
{
    const int day = Digits(s, 0, 2);
    const int month = Digits(s, 3, 2);
    const int year = s.size() >= 4 ? Digits(s, s.size() - 4, 4) : 0;
    return static_cast<long>(year) * 10000 + month * 100 + day;
}

long RecordKey(const std::string& s)
{
    std::int32_t v = 0;
    return s == "-" || !TryStrToInt(s, v) ? 0 : v;
}

// The key of one row for one column, computed once per sort: a text of
// the row, a text made for the sort, or a number.
struct SortKey {
    const std::string* text = nullptr;
    double number = 0;
    std::string own{};
    bool owned = false;
};

SortKey KeyOf(const TMediaTitle& t, int column, const FormatSettings& fs)
{
    switch (column) {
    case kColDurata: return {nullptr, TitleDuration(t)};
    case kColVideo:
    case kColAudio:
    case kColSottotitoli:
    case kColHDR: return {nullptr, 0, MediaDetailText(t, column), true};
    case kColDimMB: return {nullptr, SizeKey(t.DimMB, fs)};
    case kColData: return {nullptr, static_cast<double>(DateKey(t.Data))};
    case kColDB: return {nullptr, static_cast<double>(RecordKey(t.DB))};
    case kColPath: return {&t.Path, 0};
    case kColRis: return {&t.Ris, 0};
    default: return {&t.Titolo, 0};
    }
}

int CompareKeys(const SortKey& a, const SortKey& b)
{
    if (a.owned)
        return CompareTextNoCase(a.own, b.own);
    return a.text ? CompareTextNoCase(*a.text, *b.text) : Sign(a.number, b.number);
}

} // namespace

std::vector<std::size_t> MediaTitleOrder(const std::vector<TMediaTitle>& titles, int column, bool ascending,
                                         const FormatSettings& fs)
{
    std::vector<SortKey> keys;
    keys.reserve(titles.size());
    for (const auto& t : titles)
        keys.push_back(KeyOf(t, column, fs));
    std::vector<std::size_t> order(titles.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int c = CompareKeys(keys[a], keys[b]);
        return ascending ? c < 0 : c > 0;
    });
    return order;
}

namespace {

void SortBy(std::vector<TMediaTitle>& titles, int column, bool ascending, const FormatSettings& fs)
{
    const std::vector<std::size_t> order = MediaTitleOrder(titles, column, ascending, fs);
    std::vector<TMediaTitle> sorted;
    sorted.reserve(titles.size());
    for (std::size_t i : order)
        sorted.push_back(std::move(titles[i]));
    titles = std::move(sorted);
}

int ValidColumn(int column) { return column >= 0 && column < kMediaColumnCount ? column : kColTitolo; }

} // namespace

double TitleDuration(const TMediaTitle& t)
{
    if (t.PartsDuration >= 0)
        return t.PartsDuration;
    return t.Details && t.Details->read ? t.Details->duration : -1;
}

std::string MediaDetailText(const TMediaTitle& t, int column)
{
    if (column == kColSottotitoli && !t.ExtSubs.empty()) {
        const std::string inside = t.Details ? SubtitleText(*t.Details) : std::string();
        return inside + (inside.empty() ? "" : "; ") + "esterni: " + t.ExtSubs;
    }
    if (!t.Details || !t.Details->read)
        return {};
    const MediaDetails& d = *t.Details;
    switch (column) {
    case kColDurata:
        return t.PartsDuration >= 0 ? DurationText(t.PartsDuration) + " (CD1+CD2)" : DurationText(d.duration);
    case kColVideo: return VideoText(d);
    case kColAudio: return AudioText(d);
    case kColSottotitoli: return SubtitleText(d);
    case kColHDR: return HdrText(d.hdr);
    default: return {};
    }
}

std::string DetailReason(const TMediaTitle& t) { return t.Details && !t.Details->read ? t.Details->reason : ""; }

std::string MediaCountText(const MediaState& state)
{
    return "Numero titoli trovati : " + std::to_string(state.MediaTitles.size());
}

std::string ScanStoppedText(const MediaState& state)
{
    return "Scansione fermata: " + std::to_string(state.MediaTitles.size()) + " titoli trovati finora";
}

std::string OrphanCountText(const MediaState& state)
{
    return "File collegati senza film : " + std::to_string(state.Orphans.size());
}

std::string DuplicatesFoundText(int found) { return "Trovati " + std::to_string(found) + " Titoli doppi"; }

std::string MediaTitleFile(const TMediaTitle& t) { return t.Path + PathDelim + t.Titolo; }

int CompareMediaTitles(const TMediaTitle& a, const TMediaTitle& b, int column, bool ascending,
                       const FormatSettings& fs)
{
    column = ValidColumn(column);
    const int c = CompareKeys(KeyOf(a, column, fs), KeyOf(b, column, fs));
    return ascending ? c : -c;
}

void SortMediaTitles(MediaState& state, const FormatSettings& fs)
{
    const int column = ValidColumn(state.MediaSort.column);
    SortBy(state.MediaTitles, column, state.MediaSort.ascending[static_cast<std::size_t>(column)], fs);
}

void SortMediaTitlesByColumn(MediaState& state, int column, const FormatSettings& fs)
{
    column = ValidColumn(column);
    state.MediaSort.column = column;
    auto& asc = state.MediaSort.ascending[static_cast<std::size_t>(column)];
    asc = !asc;
    SortMediaTitles(state, fs);
}

int FindDuplicateTitles(MediaState& state, const DuplicateCriteria& criteria, const FormatSettings& fs,
                        bool (*cancel)())
{
    state.MediaSort.column = kColTitolo;
    state.MediaSort.ascending[kColTitolo] = true;
    SortMediaTitles(state, fs);
    return MarkDuplicateTitles(state.MediaTitles, criteria, cancel);
}

int MarkDuplicateTitles(std::vector<TMediaTitle>& rows, const DuplicateCriteria& criteria, bool (*cancel)(),
                        std::vector<std::pair<std::size_t, std::size_t>>* pairs)
{
    // Ctrl-C is asked every few thousand rows: well under 100 ms apart.
    constexpr unsigned kCancelEvery = 4096;
    unsigned sinceAsked = 0;
    auto cancelled = [&] {
        if (!cancel || ++sinceAsked < kCancelEvery)
            return false;
        sinceAsked = 0;
        return cancel();
    };
    for (auto& r : rows)
        r.DuplicateMark = false;
    std::vector<std::string> keys;
    keys.reserve(rows.size());
    for (const auto& r : rows) {
        if (cancelled())
            return 0;
        keys.push_back(MatchKey(r.Titolo, criteria.anyFormat));
    }
    // Row i is compared with the rows after it up to and including the first
    // one whose key starts with another character. That row can never match
    // (its key differs), so the rows compared are those of i's run: the
    // maximal stretch of neighbours whose keys share their first character.
    // Equality of keys and chosen texts is an equivalence, so within a run the
    // first row of each class of equal rows marks every other member, one pair
    // each, and the later members, already marked, find nothing more. Grouping
    // each run through a hash gives the same marks and count in linear time.
    auto firstChar = [](const std::string& k) { return k.empty() ? '\0' : k[0]; };
    auto classOf = [&](std::size_t i) {
        std::string c = keys[i];
        // Fields joined behind their length, so no two different rows meet.
        auto add = [&c](bool on, const std::string& text) {
            if (on)
                c.append(1, '\0').append(std::to_string(text.size())).append(1, ':').append(text);
        };
        add(criteria.date, rows[i].Data);
        add(criteria.size, rows[i].DimMB);
        add(criteria.resolution, rows[i].Ris);
        return c;
    };
    int found = 0;
    std::unordered_map<std::string, std::size_t> firstOfClass;
    for (std::size_t start = 0; start < rows.size();) {
        const char c = firstChar(keys[start]);
        std::size_t end = start + 1;
        while (end < rows.size() && firstChar(keys[end]) == c)
            ++end;
        firstOfClass.clear();
        for (std::size_t i = start; i < end; ++i) {
            if (cancelled())
                return found;
            auto [it, isNew] = firstOfClass.try_emplace(classOf(i), i);
            if (isNew)
                continue;
            rows[it->second].DuplicateMark = true;
            rows[i].DuplicateMark = true;
            if (pairs)
                pairs->emplace_back(it->second, i);
            ++found;
        }
        start = end;
    }
    return found;
}

namespace {
// A file without any write permission bit is read-only, as the Windows
// attribute is: the delete refuses it, whoever runs the program (unlink
// asks only for a writable folder, and root passes even that). A link
// counts by the file it points to.
bool IsReadOnlyFile(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}
} // namespace

std::string SidecarCountText(std::size_t sidecars)
{
    if (sidecars == 0)
        return {};
    return " e " + std::to_string(sidecars) + (sidecars == 1 ? " file collegato" : " file collegati");
}

namespace {

std::vector<std::string> SidecarsOfTitle(const std::string& path, const SidecarTypes& sidecars)
{
    const std::string name = ExtractFileName(path);
    const std::string ext = FileExtOf(name);
    if (ext.size() < 2)
        return {};
    return SidecarsOf(ExtractFilePath(path), name, VideoTypes::Parse(ext), sidecars);
}

} // namespace

DeleteOutcome DeleteMediaTitle(MediaState& state, int row, UiServices& ui, bool permanent, const DeleteTarget& target)
{
    if (row < 0 || static_cast<std::size_t>(row) >= state.MediaTitles.size())
        return DeleteOutcome::NoRow;
    const TMediaTitle& t = state.MediaTitles[static_cast<std::size_t>(row)];
    const auto fileNow = [&] { return target.fileOf ? target.fileOf(t) : MediaTitleFile(t); };
    const std::string asked = fileNow();
    if (asked.empty()) {
        ui.ShowWarning(target.refusal);
        return DeleteOutcome::Refused;
    }
    // The question's line break: a Linux message box breaks lines at LF.
    const char* question = permanent ? kDeleteQuestionText : kTrashQuestionText;
    if (!ui.Confirm(MsgIcon::None, question + UpperAscii(t.Titolo) +
                                       SidecarCountText(SidecarsOfTitle(asked, target.sidecars).size())))
        return DeleteOutcome::Declined;
    const std::string path = fileNow();
    if (path.empty()) {
        ui.ShowWarning(target.refusal);
        return DeleteOutcome::Refused;
    }
    const std::vector<std::string> sidecars = SidecarsOfTitle(path, target.sidecars);
    if (IsReadOnlyFile(path) || (permanent && unlink(path.c_str()) != 0)) {
        ui.Message(MsgIcon::None, kDeleteFailedText);
        return DeleteOutcome::Failed;
    }
    if (!permanent) {
        if (const TrashResult moved = MoveToTrash(path); moved.error != 0) {
            // A file that is gone fails as a delete does; anything else is
            // the Trash's own failure, said as such.
            if (moved.error == ENOENT)
                ui.Message(MsgIcon::None, kDeleteFailedText);
            else
                ui.ShowError(TrashErrorText(moved));
            return DeleteOutcome::Failed;
        }
    }
    // The sidecars follow the film, never before it: a film that stays
    // keeps them.
    std::string left;
    const std::string folder = ExtractFilePath(path);
    for (const auto& name : sidecars) {
        const std::string side = folder + name;
        std::string why;
        if (IsReadOnlyFile(side))
            why = "file di sola lettura";
        else if (permanent && unlink(side.c_str()) != 0)
            why = SystemErrorText(errno);
        else if (!permanent)
            if (const TrashResult moved = MoveToTrash(side); moved.error != 0)
                why = TrashErrorText(moved);
        if (!why.empty())
            left += "\n" + name + ": " + why;
    }
    if (!left.empty())
        ui.ShowWarning("Titolo cancellato, ma non i file collegati:" + left);
    // The table may have changed while the question was open only through
    // this window, which is modal; the row is still the one asked about.
    state.MediaTitles.erase(state.MediaTitles.begin() + row);
    return DeleteOutcome::Deleted;
}

} // namespace vt
