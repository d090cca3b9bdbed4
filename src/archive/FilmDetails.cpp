/*
 * Builds the details window's view of one archive record, with dates and sizes in Italian format
 * and a cover or poster picture path. It also applies the comparison window's selection to the
 * shell rows, pairing each "CD1" source with a "CD2" row.
 */
#include "archive/FilmDetails.h"

#include <stdexcept>

#include "archive/FilmArchive.h"
#include "platform/Files.h"
#include "platform/Regional.h"
#include "platform/Text.h"

namespace vt {

FilmDetails DetailsOf(const ArchiveState& state, std::int32_t n)
{
    // Records are numbered from 1, so both 0 and Count()+1 are rejected.
    if (n < 1 || n > state.FilmArchive.Count())
        throw std::out_of_range("record " + std::to_string(n));
    const dfilm f = state.FilmArchive[n];
    const FormatSettings& fs = ItalianFormat();
    using S = std::string;
    FilmDetails d{S(f.titolo),    S(f.genere),      S(f.durata),
                  S(f.datau),     DateToStr(f.dataa, fs), S(f.attore1),
                  S(f.attore2),   S(f.regia),       S(f.posizione),
                  FormatNumber(f.dimmb, 2, 4, fs), S(f.trama), {}};
    if (state.ArchiveUser.empty())
        return d;
    // The cover comes first.
    std::string cover = state.CoversFolder + CoverPictureName(f.titolo);
    std::string poster = state.PostersFolder + PosterPictureName(f.titolo);
    // An empty folder would leave only a bare picture name, so that folder is skipped rather than
    // looked up.
    if (!state.CoversFolder.empty() && FileExists(cover))
        d.picture = cover;
    else if (!state.PostersFolder.empty() && FileExists(poster))
        d.picture = poster;
    return d;
}

void SelectComparedFiles(ShellRows& rows, const std::vector<std::pair<int, std::string>>& selected)
{
    for (const auto& [pos, source] : selected) {
        if (pos >= 0 && pos < rows.RowCount())
            rows.SetSelected(pos, true);
        auto p = source.find("- CD1");
        if (p == std::string::npos)
            continue;
        std::string t = UpperAscii(source);
        // With "- CD1" at p, p+4 is the '1'. "Film - CD1.avi" becomes "FILM - CD2.AVI", which is
        // compared against upper-cased captions.
        t[p + 4] = '2';
        // Only the first unselected match is taken, so a second identical source picks the next
        // row.
        for (int j = 0; j < rows.RowCount(); ++j)
            if (!rows.Selected(j) && UpperAscii(rows.Caption(j)) == t) {
                rows.SetSelected(j, true);
                break;
            }
    }
}

} // namespace vt
