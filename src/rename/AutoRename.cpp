#include "rename/AutoRename.h"

#include "rename/GroupRename.h"
#include "rename/NameTransforms.h"
#include "rename/RenameTools.h"

namespace vt {

namespace {

// Where the title carries the marker already, in any letter case: "[DVD]"
// in «Titolo [dvd]», "- CD1" in «Titolo - cd1»; npos when it does not. The
// marker's leading blank is not asked for. A CD mark set by a button
// ("CD1") stands for its marker " - CD1". `found` gets the marker's text as
// it is written.
std::size_t CarriedMarker(std::string_view title, std::string_view marker, std::string& found)
{
    std::string m(marker);
    if (m == "CD1" || m == "CD2")
        m = "- " + m;
    const std::size_t start = m.find_first_not_of(' ');
    found = start == std::string::npos ? std::string() : m.substr(start);
    if (found.empty())
        return std::string::npos;
    return UpperAscii(std::string(title)).find(UpperAscii(found));
}

// Appends the marker unless the title carries it, so that a second pass
// over renamed files, or a mark on a title that already shows it, does not
// write it twice («Titolo [DVD] [DVD]»). A marker carried in another letter
// case (lowered by the case option, typed by hand) is written as markers
// always are.
void AppendMarker(std::string& title, std::string_view marker)
{
    std::string text;
    const std::size_t at = CarriedMarker(title, marker, text);
    if (at == std::string::npos)
        title = DropTrailingBlanks(title) + std::string(marker);
    else
        title.replace(at, text.size(), text);
}

} // namespace

std::vector<TRenameRow> RenameRowsOf(const ShellRows& shell, const VideoTypes& types, const SidecarTypes* sidecars)
{
    std::vector<TRenameRow> rows;
    std::vector<std::string> captions;
    for (int i = 0; i < shell.RowCount(); ++i)
        captions.push_back(shell.Caption(i));
    FolderSidecars sorted;
    if (sidecars)
        sorted = SortOutSidecars(captions, types, *sidecars);
    std::size_t film = 0; // the films of `sorted`, in the same order as the list
    for (std::string& caption : captions) {
        NameExt parts = SplitNameExt(caption);
        if (!types.MatchesExtension(parts.ext))
            continue;
        TRenameRow row;
        row.Ext = LowerAscii(parts.ext);
        row.NewTitle = parts.name;
        row.OldTitle = parts.name;
        if (sidecars) {
            while (film < sorted.films.size() && sorted.films[film] != caption)
                ++film;
            if (film < sorted.films.size())
                row.Sidecars = sorted.sidecars[film];
        }
        row.FileName = std::move(caption);
        rows.push_back(std::move(row));
    }
    return rows;
}

void ApplyAutoFunctions(std::vector<TRenameRow>& rows, const AutoOptions& o)
{
    for (auto& row : rows) {
        if (row.Ticked)
            continue;
        std::string text = o.dotsToBlanks ? DotsToSpaces(row.OldTitle) : row.OldTitle;
        switch (o.letterCase) {
        case TitleCase::AsIs: break;
        case TitleCase::FirstUpper: text = FirstUpper(text); break;
        case TitleCase::Upper: text = UpperAscii(text); break;
        case TitleCase::Lower: text = LowerAscii(text); break;
        }
        // «Titolo.» gives «Titolo », which would be written «Titolo .avi».
        text = DropTrailingBlanks(text);
        // Any "DVD" of the old title counts ("dvdrip" too); a title that
        // carries the marker already keeps the one it has.
        if (o.markDvd && UpperAscii(row.OldTitle).find("DVD") != std::string::npos) {
            row.DVDMark = "DVD";
            if (o.dvdMarking == DvdMarking::Capitals)
                text = UpperAscii(text);
            else
                AppendMarker(text, MarkDVD);
        } else {
            row.DVDMark.clear();
        }
        row.CDMark.clear();
        if (o.markCd) {
            int n = CDNumber(text);
            if (n == 1 || n == 2) {
                std::string_view marker = n == 1 ? MarkCD1 : MarkCD2;
                // The title part ends before the CD number, so a " [DVD]"
                // appended above is dropped with it.
                text = CDTitlePart(text) + std::string(marker);
                row.CDMark = marker;
            }
        }
        row.NewTitle = DropTrailingBlanks(text);
    }
}

void ComposeFromSelection(TRenameRow& row, const std::string& selected, const AutoOptions& o)
{
    std::string text = DropTrailingBlanks(selected);
    if (o.markDvd && !row.DVDMark.empty()) {
        if (o.dvdMarking == DvdMarking::Capitals)
            text = UpperAscii(text);
        else
            AppendMarker(text, MarkDVD);
    }
    // The mark as it stands: " - CD1" from the automatic pass, "CD1" from a button.
    if (o.markCd && !row.CDMark.empty())
        AppendMarker(text, row.CDMark);
    row.NewTitle = std::move(text);
    row.Ticked = true;
}

std::string ApplyMarkButton(TRenameRow& row, MarkButton button, DvdMarking dvdMarking)
{
    switch (button) {
    case MarkButton::CD1Add:
    case MarkButton::CD2Add:
        if (!row.CDMark.empty())
            return std::string(kCDMarkPresentText);
        row.CDMark = button == MarkButton::CD1Add ? "CD1" : "CD2";
        AppendMarker(row.NewTitle, button == MarkButton::CD1Add ? MarkCD1 : MarkCD2);
        return {};
    case MarkButton::CDCut:
        if (row.CDMark.empty())
            return std::string(kCDMarkAbsentText);
        row.CDMark.clear();
        return {};
    case MarkButton::DVDAdd:
        if (!row.DVDMark.empty())
            return std::string(kDVDMarkPresentText);
        row.DVDMark = "DVD";
        if (dvdMarking == DvdMarking::Capitals)
            row.NewTitle = UpperAscii(row.NewTitle);
        else
            AppendMarker(row.NewTitle, MarkDVD);
        return {};
    case MarkButton::DVDCut:
        if (row.DVDMark.empty())
            return std::string(kDVDMarkAbsentText);
        row.DVDMark.clear();
        return {};
    }
    return {};
}

void ChangeTicks(std::vector<TRenameRow>& rows, TickChange change)
{
    for (auto& row : rows)
        row.Ticked = change == TickChange::All ? true : change == TickChange::None ? false : !row.Ticked;
}

RenamePassResult RenameTickedRows(std::vector<TRenameRow>& rows, const std::string& folder, RenameJournal* journal)
{
    RenamePassResult r;
    std::vector<RenameGroup> groups;
    std::vector<std::size_t> rowOf;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].Ticked)
            continue;
        groups.push_back({folder, rows[i].FileName, rows[i].NewFileName(), rows[i].Sidecars});
        rowOf.push_back(i);
    }
    if (groups.empty())
        return r;
    const std::int64_t pass = journal ? journal->BeginPass() : 0;
    const std::vector<GroupRenameResult> done = RenameGroups(groups, journal, pass);
    for (std::size_t g = 0; g < done.size(); ++g) {
        ++r.attempts;
        if (done[g].err == 0) {
            rows[rowOf[g]].Ticked = false;
            ++r.succeeded;
        } else {
            r.failedRows.push_back(static_cast<int>(rowOf[g]));
            r.failedErrors.push_back(done[g].err);
            r.failedClashes.push_back(done[g].clash);
        }
    }
    return r;
}

std::string RenameFailedMessage(int failed)
{
    return "ERRORE ! : " + std::to_string(failed) + " files NON rinominati !\r   (rimasti spuntati nella lista";
}

} // namespace vt
