#include "catalog/CatalogStore.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <unordered_map>

#include "archive/TitleKey.h"
#include "catalog/TextFold.h"
#include "platform/Error.h"
#include "platform/Text.h"

namespace vt {

namespace {

void ParseResolution(const std::string& ris, std::int64_t& w, std::int64_t& h)
{
    int a = 0, b = 0;
    if (std::sscanf(ris.c_str(), "%d x %d", &a, &b) == 2) {
        w = a;
        h = b;
    } else
        w = h = -1;
}

// What the title fields say, joined so that two rows compare in one go.
std::string FieldsOf(const TMediaTitle& t, std::int64_t bytes)
{
    std::string s;
    for (const std::string* f : {&t.DimMB, &t.Data, &t.DB, &t.Ris})
        s.append(std::to_string(f->size())).append(1, ':').append(*f);
    return s + std::to_string(bytes);
}

} // namespace

std::string UnknownVolume()
{
    std::random_device rd;
    char text[64];
    std::snprintf(text, sizeof text, "%s%08x%08x%08x%08x", kUnknownVolumePrefix, rd(), rd(), rd(), rd());
    return text;
}

AddTarget ChooseAddTarget(CatalogStore& store, const CatalogMedium& medium)
{
    const bool identified = IsDiskIdentity(medium.volume);
    // The medium updated: the one the caller names (a medium the user said
    // this is), else the one of this disk and folder. A medium that could
    // not be identified is never found by its identity.
    AddTarget t;
    if (medium.id != 0) {
        t.old = store.MediumById(medium.id);
        if (t.old.id == 0)
            throw PlatformError("Media non presente nel catalogo: " + medium.label);
        if (identified) {
            const CatalogMedium holder = store.FindMedium(medium.volume, medium.volumePath);
            if (holder.id != 0 && holder.id != t.old.id)
                throw PlatformError("Il disco è già nel catalogo come \"" + holder.label + "\"");
        }
    } else if (identified)
        t.old = store.FindMedium(medium.volume, medium.volumePath);
    if (const CatalogMedium other = store.MediumByLabel(medium.label); other.id != 0 && other.id != t.old.id)
        throw PlatformError("L'etichetta \"" + medium.label +
                            "\" è già di un altro media del catalogo: sceglierne un'altra o togliere prima quel media");
    // A medium identified now keeps its disk's identity from now on.
    t.identity = identified ? medium.volume : t.old.id != 0 ? t.old.volume : UnknownVolume();
    t.volumePath = identified || t.old.id == 0 ? medium.volumePath : t.old.volumePath;
    return t;
}

TitleRow TitleRowOf(const TMediaTitle& t, const std::string& mediumPath)
{
    TitleRow r;
    r.folder = StoredFolderOf(t.Path, mediumPath);
    r.key = SmartTitleKey(t.Titolo);
    r.display = DisplayText(t.Titolo);
    r.folded = FoldForSearch(t.Titolo);
    r.sortName = UpperAscii(t.Titolo);
    ParseResolution(t.Ris, r.width, r.height);
    return r;
}

TitleChanges CompareTitles(const std::vector<StoredTitleFields>& stored, const std::vector<CatalogTitleInput>& titles,
                           const std::string& mediumPath)
{
    // The titles stored, by folder and name, with what their fields said.
    struct Stored {
        std::int64_t id;
        std::string fields;
        bool seen = false;
    };
    auto keyOf = [](const std::string& path, const std::string& name) { return path + '\0' + name; };
    std::unordered_map<std::string, Stored> byPlace;
    for (const auto& s : stored)
        byPlace.emplace(keyOf(s.folder, s.name), Stored{s.id, FieldsOf(s.fields, s.bytes)});
    TitleChanges c;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const TMediaTitle& t = titles[i].title;
        auto it = byPlace.find(keyOf(StoredFolderOf(t.Path, mediumPath), t.Titolo));
        if (it != byPlace.end() && !it->second.seen) {
            it->second.seen = true;
            if (it->second.fields != FieldsOf(t, titles[i].bytes))
                c.updates.emplace_back(it->second.id, i);
            continue;
        }
        c.inserts.push_back(i);
    }
    for (const auto& s : stored)
        if (auto it = byPlace.find(keyOf(s.folder, s.name)); it != byPlace.end() && !it->second.seen && it->second.id == s.id)
            c.deletes.push_back(s.id);
    return c;
}

std::vector<CatalogDuplicate> PairDuplicates(std::vector<DuplicateCandidate> rows, const DuplicateCriteria& criteria,
                                             const RunEndsBetween& runEndsBetween)
{
    // CERCA puts every title in Titolo order and, within each run of
    // neighbours whose keys start with the same character, pairs the first
    // title of each class (key and chosen fields) with each later one. Only
    // a title whose key is held twice can be in a pair: those come here,
    // put in that order (the stored sort name, then label and number, as
    // the stable sort of the list would leave them), and whether two of
    // them share a run is asked of the store's sort index between them.
    std::sort(rows.begin(), rows.end(), [](const DuplicateCandidate& a, const DuplicateCandidate& b) {
        if (int c = a.sortName.compare(b.sortName); c != 0)
            return c < 0;
        if (a.hit.label != b.hit.label)
            return a.hit.label < b.hit.label;
        return a.id < b.id;
    });
    auto endsBetween = [&](const DuplicateCandidate& a, const DuplicateCandidate& b) {
        if (a.sortName == b.sortName)
            return false; // every title between has that name, and so that key
        return runEndsBetween(a.sortName, b.sortName, a.key.substr(0, 1));
    };
    auto classOf = [&](const DuplicateCandidate& r) {
        std::string c = r.key;
        auto add = [&c](bool on, const std::string& text) {
            if (on)
                c.append(1, '\0').append(std::to_string(text.size())).append(1, ':').append(text);
        };
        add(criteria.date, r.hit.title.Data);
        add(criteria.size, r.hit.title.DimMB);
        add(criteria.resolution, r.hit.title.Ris);
        return c;
    };
    struct Open {
        std::size_t first, last; // the class's first title in the current run, and its latest
    };
    std::unordered_map<std::string, Open> classes;
    std::vector<CatalogDuplicate> out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto [it, isNew] = classes.try_emplace(classOf(rows[i]), Open{i, i});
        if (isNew)
            continue;
        Open& open = it->second;
        if (endsBetween(rows[open.last], rows[i]))
            open.first = i;
        else
            out.push_back({rows[open.first].hit, rows[i].hit});
        open.last = i;
    }
    return out;
}

std::vector<CatalogDuplicate> DuplicatesOverEveryTitle(std::vector<CatalogHit> all, const DuplicateCriteria& criteria,
                                                       const FormatSettings& fs)
{
    // "Stesso film in altro formato" pairs can hold two different keys, so
    // the count of each key cannot narrow the titles read.
    std::vector<TMediaTitle> rows;
    std::vector<std::string> labels;
    rows.reserve(all.size());
    labels.reserve(all.size());
    for (auto& h : all) {
        labels.push_back(std::move(h.label));
        rows.push_back(std::move(h.title));
    }
    // The rows in the order CERCA sorts them, with their labels alongside.
    const auto order = MediaTitleOrder(rows, kColTitolo, true, fs);
    std::vector<TMediaTitle> sorted;
    std::vector<std::string> sortedLabels;
    sorted.reserve(rows.size());
    sortedLabels.reserve(rows.size());
    for (std::size_t i : order) {
        sorted.push_back(std::move(rows[i]));
        sortedLabels.push_back(std::move(labels[i]));
    }
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    MarkDuplicateTitles(sorted, criteria, nullptr, &pairs);
    std::vector<CatalogDuplicate> out;
    out.reserve(pairs.size());
    for (auto [a, b] : pairs)
        out.push_back({{sortedLabels[a], sorted[a]}, {sortedLabels[b], sorted[b]}});
    return out;
}

TMediaTitle StoredTitle(std::string name, std::string dimMb, std::string data, const std::string& storedFolder,
                        std::string db, std::string ris, const std::string& mediumPath)
{
    TMediaTitle t;
    t.Titolo = std::move(name);
    t.DimMB = std::move(dimMb);
    t.Data = std::move(data);
    t.Path = FolderFromStored(storedFolder, mediumPath);
    t.DB = std::move(db);
    t.Ris = std::move(ris);
    t.InArchive = t.DB != "-";
    return t;
}

} // namespace vt
