/*
 * Implements Catalog as a thin front over a CatalogStore, chosen from the path, together with the
 * rules that do not depend on the store. These rules cover filtering titles by what is inside
 * them, reading durations, cutting search text into folded words, relating stored folders to a
 * medium's mount folder, and choosing which stored medium a scan updates. FindTitles takes one of
 * two routes: with an active filter it loads the hits, relates title parts and filters them in
 * memory; otherwise it hands the folded words to the store. StoreScan describes the medium and
 * reads file sizes, then updates the medium matched by disk identity, by the user's label, or by
 * the user's answer, and otherwise stores a new medium under a free label.
 */
#include "catalog/Catalog.h"

#include "media/TitleDetails.h"

#include <algorithm>
#include <ctime>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include "catalog/CatalogStore.h"
#include "catalog/PgCatalogStore.h"
#include "catalog/Postgres.h"
#include "catalog/SqliteCatalogStore.h"
#include "catalog/TextFold.h"
#include "platform/Error.h"
#include "platform/Text.h"

namespace vt {

Catalog::Catalog(const std::string& path, CatalogOpen how)
{
    // Any path that is not a PostgreSQL URI is taken as an SQLite file.
    if (IsPostgresUri(path))
        store_ = std::make_unique<PgCatalogStore>(path, how);
    else
        store_ = std::make_unique<SqliteCatalogStore>(path, how);
}

Catalog::Catalog(std::unique_ptr<CatalogStore> store) : store_(std::move(store)) {}

Catalog::~Catalog() = default;

SqliteDb& Catalog::Db()
{
    // dynamic_cast yields null for any store that is not the SQLite one, which leads to the throw.
    auto* file = dynamic_cast<SqliteCatalogStore*>(store_.get());
    if (!file)
        throw PlatformError("Il catalogo non è un file SQLite: " + store_->Name());
    return file->Db();
}

bool Catalog::ReadOnly() const { return store_->ReadOnly(); }

CatalogAddResult Catalog::AddMedium(const CatalogMedium& medium, const std::vector<CatalogTitleInput>& titles)
{
    return store_->AddMedium(medium, titles);
}

std::vector<CatalogMedium> Catalog::ListMedia() { return store_->ListMedia(); }

CatalogMedium Catalog::FindMedium(const std::string& volume, const std::string& volumePath)
{
    return store_->FindMedium(volume, volumePath);
}

CatalogMedium Catalog::MediumById(std::int64_t id) { return store_->MediumById(id); }

CatalogMedium Catalog::MediumByLabel(const std::string& label) { return store_->MediumByLabel(label); }

bool CatalogFilter::Active() const
{
    return maxHeight > 0 || !codec.empty() || !audio.empty() || !noAudio.empty() || !sub.empty() || !noSub.empty() ||
           hdr || shorterThan > 0 || longerThan > 0;
}

namespace {

bool HasLanguage(const std::string& joined, const std::string& language)
{
    // Wrapping both strings in commas matches whole entries only: ",ita,eng," holds ",eng," (also
    // for "ENG") but not ",en,".
    return ("," + LowerAscii(joined) + ",").find("," + LowerAscii(language) + ",") != std::string::npos;
}

int HeightOf(const TMediaTitle& t)
{
    // Reads the height from a resolution text such as "1920 x 1080", giving 1080. When that cannot
    // be read, it falls back to the height in the read details, else 0.
    const auto x = t.Ris.find(" x ");
    std::int32_t h = 0;
    if (x != std::string::npos && TryStrToInt(t.Ris.substr(x + 3), h) && h > 0)
        return h;
    return t.Details && t.Details->read ? t.Details->height : 0;
}

} // namespace

bool MatchesCatalogFilter(const TMediaTitle& t, const CatalogFilter& f)
{
    // d is null unless the details were read; every filter that needs details then fails.
    const MediaDetails* d = t.Details && t.Details->read ? t.Details.get() : nullptr;
    if (f.maxHeight > 0) {
        const int h = HeightOf(t);
        // An unknown height (0) fails any height bound.
        if (h <= 0 || h > f.maxHeight)
            return false;
    }
    if (!f.codec.empty() && (!d || LowerAscii(d->videoCodec) != LowerAscii(f.codec)))
        return false;
    if (f.hdr && (!d || d->hdr == HdrKind::None))
        return false;
    if (f.shorterThan > 0 || f.longerThan > 0) {
        const double s = TitleDuration(t);
        // The bounds are strict: shorterThan 3600 rejects a title of exactly 3600 s. A negative,
        // unknown duration fails both bounds.
        if (s < 0 || (f.shorterThan > 0 && s >= f.shorterThan) || (f.longerThan > 0 && s <= f.longerThan))
            return false;
    }
    if (!f.audio.empty() || !f.noAudio.empty()) {
        if (!d)
            return false;
        const std::string langs = AudioLanguages(*d);
        for (const auto& l : f.audio)
            if (!HasLanguage(langs, l))
                return false;
        for (const auto& l : f.noAudio)
            if (HasLanguage(langs, l))
                return false;
    }
    if (!f.sub.empty() || !f.noSub.empty()) {
        // Embedded or in a file beside the title; with neither known
        // (details not read, no subtitle file) nothing is said.
        const std::string inside = d ? SubtitleLanguages(*d) : "";
        for (const auto& l : f.sub)
            if (!HasLanguage(inside, l) && !HasLanguage(t.ExtSubs, l))
                return false;
        // A language found only in a file beside the title can satisfy sub, but noSub still needs
        // the embedded tracks to be known.
        if (!f.noSub.empty() && !d)
            return false;
        for (const auto& l : f.noSub)
            if (HasLanguage(inside, l) || HasLanguage(t.ExtSubs, l))
                return false;
    }
    return true;
}

bool ParseDurationText(const std::string& text, double& seconds)
{
    if (text.empty())
        return false;
    double total = 0;
    std::size_t i = 0;
    bool any = false;
    while (i < text.size()) {
        std::size_t j = i;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9')
            ++j;
        // Fails on a unit with no digits before it ("h", "1hm") or on a run longer than 6 digits,
        // so stod only ever sees a short, non-empty run of digits.
        if (j == i || j - i > 6)
            return false;
        const double n = std::stod(text.substr(i, j - i));
        if (j == text.size()) {
            if (any)
                return false; // "1h30" is not a length
            // Worked examples: "95" gives 5700 s, and "1h30m" gives 3600 + 1800 = 5400 s.
            total += n * 60;
        } else {
            const char u = text[j];
            if (u == 'h')
                total += n * 3600;
            else if (u == 'm')
                total += n * 60;
            else if (u == 's')
                total += n;
            else
                return false;
            ++j;
        }
        any = true;
        i = j;
    }
    // "0m" and "0" are rejected, since a length must be positive.
    if (total <= 0)
        return false;
    seconds = total;
    return true;
}

std::vector<CatalogHit> Catalog::FindTitles(const std::vector<std::string>& words, std::size_t limit,
                                            const CatalogFilter& filter)
{
    if (filter.Active()) {
        std::vector<CatalogHit> hits;
        bool anyWord = false;
        for (const auto& w : words)
            anyWord = anyWord || w.find_first_not_of(' ') != std::string::npos;
        hits = anyWord ? FindTitles(words) : AllTitles();
        // A film's first part is filtered by both parts' length.
        std::vector<TMediaTitle> titles;
        titles.reserve(hits.size());
        for (auto& h : hits)
            titles.push_back(std::move(h.title));
        RelateTitleParts(titles);
        std::vector<CatalogHit> out;
        for (std::size_t i = 0; i < hits.size(); ++i)
            if (MatchesCatalogFilter(titles[i], filter)) {
                // The limit counts titles that pass the filter, not titles read; the loop stops at
                // the first passing title beyond the limit.
                if (limit != 0 && out.size() >= limit)
                    break;
                // Only the title was moved out of hits[i] earlier, so its label is still there to
                // move.
                out.push_back({std::move(hits[i].label), std::move(titles[i])});
            }
        return out;
    }
    std::vector<std::string> longWords, shortWords;
    for (const auto& w : words) {
        // A word with spaces is several words.
        std::size_t i = 0;
        while (i < w.size()) {
            // When no space is left, j becomes w.size(); i = j + 1 then ends the loop.
            const std::size_t j = std::min(w.find(' ', i), w.size());
            if (j > i) {
                std::string f = FoldForSearch(w.substr(i, j - i));
                if (!f.empty())
                    (CodePointCount(f) >= 3 ? longWords : shortWords).push_back(std::move(f));
            }
            i = j + 1;
        }
    }
    // Text with no usable word returns nothing without querying the store.
    if (longWords.empty() && shortWords.empty())
        return {};
    return store_->FindFolded(longWords, shortWords, limit);
}

bool Catalog::RemoveMedium(const std::string& label) { return store_->RemoveMedium(label); }

bool Catalog::EditMedium(const std::string& label, const std::string& newLabel, const std::string& note)
{
    // A read-only store says so first.
    if (newLabel.empty() && !store_->ReadOnly())
        throw PlatformError("L'etichetta del media non può essere vuota");
    return store_->EditMedium(label, newLabel, note);
}

std::vector<TMediaTitle> Catalog::LoadMediumTitles(const std::string& label) { return store_->LoadMediumTitles(label); }

std::vector<CatalogDuplicate> Catalog::FindDuplicates(const DuplicateCriteria& criteria, const FormatSettings& fs)
{
    return store_->FindDuplicates(criteria, fs);
}

std::vector<CatalogHit> Catalog::AllTitles() { return store_->AllTitles(); }

std::vector<CatalogHit> Catalog::TitlesWithKey(const std::string& key) { return store_->TitlesWithKey(key); }

std::string StoredFolderOf(const std::string& folder, const std::string& mediumPath)
{
    // The prefix test is on text: with mediumPath "/mnt/d/", the folder "/mnt/d/Film/" gives
    // "Film/", while "/mnt/e/Film/" stays whole.
    if (mediumPath.empty() || folder.compare(0, mediumPath.size(), mediumPath) != 0)
        return folder;
    std::size_t i = mediumPath.size();
    while (i < folder.size() && folder[i] == '/')
        ++i;
    return folder.substr(i);
}

std::string FolderFromStored(const std::string& stored, const std::string& mediumPath)
{
    // With mediumPath "/media/x/", a stored "Film/" gives "/media/x/Film/"; a stored folder that
    // begins with "/" is returned as it is.
    return !stored.empty() && stored[0] == '/' ? stored : mediumPath + stored;
}

CatalogMedium DescribeMedium(const std::string& folder, const std::string& label)
{
    const MediumIdentity id = IdentifyMedium(folder);
    CatalogMedium m;
    m.volume = id.volume;
    m.volumePath = id.volumePath;
    m.label = label.empty() ? id.label : label;
    // The stored path always ends with "/", as CatalogMedium::path requires; an empty folder
    // becomes "/".
    m.path = folder.empty() || folder.back() != '/' ? folder + "/" : folder;
    m.scanTime = static_cast<std::int64_t>(std::time(nullptr));
    struct statvfs sv {};
    // freeBytes stays -1 when statvfs fails. Otherwise it is the blocks available to unprivileged
    // users times the fragment size.
    if (statvfs(folder.c_str(), &sv) == 0)
        m.freeBytes = static_cast<std::int64_t>(sv.f_bavail) * static_cast<std::int64_t>(sv.f_frsize);
    return m;
}

std::vector<CatalogTitleInput> CatalogTitlesFromScan(const std::vector<TMediaTitle>& titles)
{
    std::vector<CatalogTitleInput> out;
    out.reserve(titles.size());
    for (const auto& t : titles) {
        struct stat st {};
        // A missing file, or one that is not a regular file, gets -1, so its size is taken from
        // DimMB.
        const std::int64_t bytes =
            stat(MediaTitleFile(t).c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : -1;
        out.push_back({t, bytes});
    }
    return out;
}

namespace {

// `label`, else the first of "label (2)", "label (3)", ... that no medium holds.
std::string FreeLabel(Catalog& catalog, const std::string& label)
{
    std::string free = label;
    // An id of 0 means the label is free: with "Disco" and "Disco (2)" taken, the result is "Disco
    // (3)".
    for (int n = 2; catalog.MediumByLabel(free).id != 0; ++n)
        free = label + " (" + std::to_string(n) + ")";
    return free;
}

} // namespace

std::string SameMediumQuestionText(const std::string& folder, const std::string& label)
{
    return "Il disco in " + folder + " non si può riconoscere con certezza (la sua identità non si legge, o non era "
           "stata letta quando fu salvato).\nÈ il media \"" + label + "\" del catalogo?\n\nSì: aggiornarlo.\nNo: "
           "salvarlo come un media nuovo.";
}

CatalogAddResult StoreScan(Catalog& catalog, const MediaState& media, const std::string& label,
                           const SameMediumAsk& ask)
{
    if (!media.MediaScanComplete)
        throw PlatformError(kIncompleteScanText);
    std::string folder = media.MediaPath;
    // Trailing slashes are stripped, but a bare "/" is kept.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    CatalogMedium medium = DescribeMedium(folder, label);
    const auto titles = CatalogTitlesFromScan(media.MediaTitles);
    // A readable disk identity that is already stored settles the match before any label is looked
    // at.
    if (IsDiskIdentity(medium.volume))
        if (const CatalogMedium old = catalog.FindMedium(medium.volume, medium.volumePath); old.id != 0) {
            if (label.empty())
                medium.label = old.label; // a re-scan keeps the label the user gave
            return catalog.AddMedium(medium, titles);
        }
    if (!label.empty()) {
        // The user named the medium: a stored one of that label whose disk
        // was never identified is this one. A disk's label is refused.
        if (const CatalogMedium named = catalog.MediumByLabel(label); named.id != 0 && !IsDiskIdentity(named.volume))
            medium.id = named.id;
        return catalog.AddMedium(medium, titles);
    }
    // A stored medium whose disk was never identified, of this label or
    // last seen at this place, may be this one: only the user can say.
    CatalogMedium candidate = catalog.MediumByLabel(medium.label);
    if (candidate.id == 0 || IsDiskIdentity(candidate.volume)) {
        candidate = {};
        for (const auto& m : catalog.ListMedia())
            if (!IsDiskIdentity(m.volume) && m.path == medium.path) {
                candidate = m;
                break;
            }
    }
    if (candidate.id != 0) {
        if (!ask)
            throw PlatformError("Non si può dire se il disco in " + folder + " è il media \"" + candidate.label +
                                "\" del catalogo (la sua identità non si legge, o non era stata letta): indicare "
                                "con --label l'etichetta di quel media per aggiornarlo, o un'etichetta nuova");
        // A yes updates the candidate and keeps its label; a no falls through and stores a new
        // medium.
        if (ask(SameMediumQuestionText(folder, candidate.label))) {
            medium.id = candidate.id;
            medium.label = candidate.label;
            return catalog.AddMedium(medium, titles);
        }
    }
    // A new medium; two disks that share a label stay two media.
    medium.label = FreeLabel(catalog, medium.label);
    return catalog.AddMedium(medium, titles);
}

std::string StoreSummaryText(const CatalogAddResult& r)
{
    std::string out = "Salvato nel catalogo come \"" + r.label + "\": " + std::to_string(r.titleCount) + " titoli";
    // The added, removed and changed counts are shown only when an existing medium was updated.
    if (r.rescan)
        out += "\naggiunti " + std::to_string(r.added) + ", tolti " + std::to_string(r.removed) + ", cambiati " +
               std::to_string(r.changed);
    if (r.unknownIdentity)
        out += std::string("\n") + kUnknownIdentityText;
    return out;
}

} // namespace vt
