/*
 * Formats the catalogue window's media rows and found titles, and opens a stored medium as the
 * media title list, with each title's folder moved to where that medium is mounted now. MountTable
 * finds a medium by its volume identity, whatever its mount point, and Rebased swaps one folder
 * prefix for another. OpenStoredMedium fills MediaState.FromCatalog; after that,
 * PlayableTitleFile, ListedMediumPluggedIn and DeleteListedTitle look the medium up again on each
 * call and rebase from MediaPath. An empty FromCatalog.label marks a scanned list, which they pass
 * straight to the plain media functions.
 */
#include "catalog/StoredMedia.h"

#include <ctime>

#include "platform/DateTime.h"
#include "platform/Error.h"

namespace vt {

namespace {

// `path` moved from under `from` to under `to` (both ending with "/").
std::string Rebased(const std::string& path, const std::string& from, const std::string& to)
{
    // Since both prefixes end with "/", "/mnt/a/" does not match "/mnt/ab/x". Example:
    // "/mnt/a/film/x.mkv" from "/mnt/a/" to "/media/b/" gives "/media/b/film/x.mkv"; a path
    // outside `from` is returned as it is.
    if (from == to || path.compare(0, from.size(), from) != 0)
        return path;
    return to + path.substr(from.size());
}

} // namespace

std::vector<CatalogMediumPlace> ListMediaWithPlaces(Catalog& catalog)
{
    const MountTable mounts;
    std::vector<CatalogMediumPlace> out;
    for (auto& m : catalog.ListMedia()) {
        std::string at = mounts.Locate(m.volume, m.volumePath, m.path);
        out.push_back({std::move(m), std::move(at)});
    }
    return out;
}

std::vector<std::string> CatalogMediumTexts(const CatalogMediumPlace& p, const FormatSettings& fs)
{
    const CatalogMedium& m = p.medium;
    std::vector<std::string> t(kCatMediumColumns);
    t[kCatLabel] = m.label;
    t[kCatPath] = m.path;
    // scanTime is taken as seconds since the epoch (a time_t).
    t[kCatDate] = FormatDateTime("dd-mm-yyyy hh:nn", FromTimeT(static_cast<std::time_t>(m.scanTime)), fs);
    t[kCatTitles] = std::to_string(m.titleCount);
    t[kCatSize] = FormatSize(m.totalBytes, fs);
    // A negative freeBytes stands for unknown free space.
    t[kCatFree] = m.freeBytes < 0 ? "?" : FormatSize(m.freeBytes, fs);
    t[kCatNote] = m.note;
    t[kCatPlugged] = p.mountedAt.empty() ? "No" : "Sì (" + p.mountedAt + ")";
    return t;
}

std::vector<std::string> CatalogHitTexts(const CatalogHit& h)
{
    return {h.title.Titolo, h.label, h.title.Path, h.title.DimMB, h.title.Data, h.title.Ris};
}

std::string OpenStoredMedium(Catalog& catalog, const std::string& label, MediaState& media)
{
    CatalogMedium medium;
    // Finds the medium by label in the full list; if several matched, the last would be kept.
    for (auto& m : catalog.ListMedia())
        if (m.label == label)
            medium = std::move(m);
    // An id of 0 means no stored medium matched. The throw comes before `media` is touched, so the
    // list is left unchanged.
    if (medium.id == 0)
        throw PlatformError("Media non presente nel catalogo: " + label);
    std::vector<TMediaTitle> titles = catalog.LoadMediumTitles(label);
    const std::string at = MountTable().Locate(medium.volume, medium.volumePath, medium.path);
    // Unplugged: base equals medium.path, so Rebased leaves every title path as stored at the
    // scan.
    const std::string base = at.empty() ? medium.path : at;
    for (auto& t : titles)
        t.Path = Rebased(t.Path, medium.path, base);
    media.MediaTitles = std::move(titles);
    // Orphans belong to the last scan and would not match the titles loaded here.
    media.Orphans.clear(); // of the last scan, not of this medium
    media.MediaPath = base;
    media.MediaScanComplete = false;
    media.FromCatalog = {medium.label, medium.volume, medium.volumePath};
    return at;
}

std::string StoredListText(const std::string& label, const std::string& mountedAt)
{
    return "Dal catalogo: \"" + label + "\", " + (mountedAt.empty() ? "non collegato" : "collegato in " + mountedAt);
}

std::string PlugInMediumText(const std::string& label)
{
    return "Il media \"" + label + "\" non è collegato: collegarlo per riprodurre il titolo";
}

std::string PlugInToDeleteText(const std::string& label)
{
    return "Il media \"" + label + "\" non è collegato: collegarlo per cancellare il titolo. Nessun file è stato toccato";
}

bool ListedMediumPluggedIn(const MediaState& media)
{
    if (media.FromCatalog.label.empty())
        return true;
    const auto& from = media.FromCatalog;
    // MediaPath is passed so that another disk now mounted at the old place is not taken for this
    // medium.
    return !MountTable().Locate(from.volume, from.volumePath, media.MediaPath).empty();
}

DeleteOutcome DeleteListedTitle(MediaState& media, int row, UiServices& ui, bool permanent, const SidecarTypes& sidecars)
{
    DeleteTarget target;
    target.sidecars = sidecars;
    if (!media.FromCatalog.label.empty()) {
        // The lambda holds `media` by reference, so `media` must outlive the DeleteMediaTitle
        // call. The file is worked out afresh each time fileOf is called.
        target.fileOf = [&media](const TMediaTitle& t) { return PlayableTitleFile(media, t); };
        target.refusal = PlugInToDeleteText(media.FromCatalog.label);
    }
    return DeleteMediaTitle(media, row, ui, permanent, target);
}

std::string PlayableTitleFile(const MediaState& media, const TMediaTitle& title)
{
    if (media.FromCatalog.label.empty())
        return MediaTitleFile(title);
    const auto& from = media.FromCatalog;
    const std::string at = MountTable().Locate(from.volume, from.volumePath, media.MediaPath);
    if (at.empty())
        return {};
    TMediaTitle moved = title;
    // MediaPath is the base OpenStoredMedium set: the scan path, or the mount point of that
    // moment. The title is moved from there to today's mount point.
    moved.Path = Rebased(title.Path, media.MediaPath, at);
    return MediaTitleFile(moved);
}

} // namespace vt
