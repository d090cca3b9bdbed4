#pragma once
// The catalogue's media as the "Catalogo" window shows them, and a stored
// medium opened in the media title list with its disk unplugged.
#include <string>
#include <vector>

#include "catalog/Catalog.h"
#include "media/MediaTitles.h"
#include "platform/Regional.h"

namespace vt {

// A stored medium and where it is mounted now ("" when not plugged in).
struct CatalogMediumPlace {
    CatalogMedium medium;
    std::string mountedAt;
};

// Every medium of the catalogue by label, each looked for among the disks
// mounted now by its identity, whatever its mount point today.
std::vector<CatalogMediumPlace> ListMediaWithPlaces(Catalog& catalog);

// The texts of a medium's row: label, "Sì (mount point)" or "No", path,
// date of the scan, titles, size, free space ("?" when unknown), note.
enum CatalogMediumColumn {
    kCatLabel = 0, kCatPlugged, kCatPath, kCatDate, kCatTitles, kCatSize, kCatFree, kCatNote, kCatMediumColumns
};
std::vector<std::string> CatalogMediumTexts(const CatalogMediumPlace& m, const FormatSettings& fs);

// The texts of a title found: title, medium, folder, size in MB, date,
// resolution.
std::vector<std::string> CatalogHitTexts(const CatalogHit& h);

// "Apri nella lista titoli": the stored titles of `label` become the media
// title list, as a scan would leave them, so that the media check, CERCA,
// the sort and the details work on them. When the medium is plugged in,
// its folders are where it is mounted now, and MediaPath is that place;
// else the folders and MediaPath are those of the scan. The list is marked
// as coming from the catalogue (it cannot be stored again: MediaScanComplete
// is false). Returns where the medium is mounted, "" when not. Throws a
// PlatformError when the label is unknown; the list is then unchanged.
std::string OpenStoredMedium(Catalog& catalog, const std::string& label, MediaState& media);

// What the list says of a medium opened from the catalogue: "Dal catalogo:
// "X", collegato in P" or "..., non collegato".
std::string StoredListText(const std::string& label, const std::string& mountedAt);

// The file PLAY opens for a title of the list. For a list opened from the
// catalogue the medium is looked for again (it may have been plugged in
// since, elsewhere): empty when it is not plugged in, and PlugInMediumText
// names the medium to plug in.
std::string PlayableTitleFile(const MediaState& media, const TMediaTitle& title);
std::string PlugInMediumText(const std::string& label);

// Whether the titles of the list can be reached: always for a scanned list;
// for one opened from the catalogue, while its medium is plugged in.
bool ListedMediumPluggedIn(const MediaState& media);

// CANCELLA: DeleteMediaTitle on the title's file where its medium is
// plugged in now. For a list opened from the catalogue the medium is
// identified before the question and again before the delete: another
// disk mounted where the medium was is never touched; the delete is
// refused (Refused) with PlugInToDeleteText naming the medium to plug in.
DeleteOutcome DeleteListedTitle(MediaState& media, int row, UiServices& ui, bool permanent,
                                const SidecarTypes& sidecars = {});
std::string PlugInToDeleteText(const std::string& label);

} // namespace vt
