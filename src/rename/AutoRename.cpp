#include "rename/AutoRename.h"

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

std::vector<TRenameRow> RenameRowsOf(const ShellRows& shell, const VideoTypes& types)
{
    std::vector<TRenameRow> rows;
    for (int i = 0; i < shell.RowCount(); ++i) {
        std::string caption = shell.Caption(i);
        NameExt parts = SplitNameExt(caption);
        if (!types.MatchesExtension(parts.ext))
            continue;
        TRenameRow row;
        row.Ext = LowerAscii(parts.ext);
        row.NewTitle = parts.name;
        row.OldTitle = parts.name;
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
    int pass = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        TRenameRow& row = rows[i];
        if (!row.Ticked)
            continue;
        if (journal && pass == 0)
            pass = journal->BeginPass();
        ++r.attempts;
        const int err = journal ? JournaledRename(*journal, pass, folder, row.FileName, row.NewFileName())
                                : RenameInFolder(folder, row.FileName, row.NewFileName());
        if (err == 0) {
            row.Ticked = false;
            ++r.succeeded;
        } else {
            r.failedRows.push_back(static_cast<int>(i));
            r.failedErrors.push_back(err);
        }
    }
    return r;
}

std::string RenameFailedMessage(int failed)
{
    return "ERRORE ! : " + std::to_string(failed) + " files NON rinominati !\r   (rimasti spuntati nella lista";
}

} // namespace vt
