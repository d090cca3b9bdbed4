#pragma once
// Where the catalogue is kept. Every store answers the same operations
// with the same results; the rules that do not depend on how the rows are
// kept (which stored medium an add updates, what a re-scan changes, how
// duplicates pair up, the derived columns of a title) are the shared
// functions below, so that no store has a copy of them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalog/Catalog.h"
#include "catalog/CatalogCheck.h"

namespace vt {

class CatalogStore {
public:
    virtual ~CatalogStore() = default;

    // The file or address of the store, for messages (never a password).
    virtual std::string Name() const = 0;
    virtual bool ReadOnly() const = 0;

    // As Catalog's operations of the same names.
    virtual CatalogAddResult AddMedium(const CatalogMedium& medium, const std::vector<CatalogTitleInput>& titles) = 0;
    virtual std::vector<CatalogMedium> ListMedia() = 0;
    virtual CatalogMedium FindMedium(const std::string& volume, const std::string& volumePath) = 0;
    virtual CatalogMedium MediumById(std::int64_t id) = 0;
    virtual CatalogMedium MediumByLabel(const std::string& label) = 0;
    virtual bool RemoveMedium(const std::string& label) = 0;
    virtual bool EditMedium(const std::string& label, const std::string& newLabel, const std::string& note) = 0;
    virtual std::vector<TMediaTitle> LoadMediumTitles(const std::string& label) = 0;
    // LoadMediumTitles with each title's size in bytes as stored (-1 when
    // unknown): what copying a medium into another catalogue needs.
    virtual std::vector<CatalogTitleInput> MediumTitleInputs(const std::string& label) = 0;
    virtual std::vector<CatalogDuplicate> FindDuplicates(const DuplicateCriteria& criteria, const FormatSettings& fs) = 0;
    virtual std::vector<CatalogHit> AllTitles() = 0;
    virtual std::vector<CatalogHit> TitlesWithKey(const std::string& key) = 0;

    // Titles whose folded name holds every word: `longWords` (3 characters
    // or more) and `shortWords`, already folded; by label, folded name and
    // the order stored; at most `limit` when not 0.
    virtual std::vector<CatalogHit> FindFolded(const std::vector<std::string>& longWords,
                                               const std::vector<std::string>& shortWords, std::size_t limit) = 0;

    // For each of `keys` (sorted, each once) the first title of that key,
    // or with `anyFormat` of that key with any extension, by medium label
    // and then the order stored: what CatalogMatchesFor gives. The titles
    // carry what the check compares, not their details nor their subtitle
    // files.
    virtual CatalogMatches MatchesForKeys(const std::vector<std::string>& keys, bool anyFormat) = 0;
};

// ---- the rules every store follows

// A token no other medium holds, for the identity of one that could not
// be identified.
std::string UnknownVolume();

// What an add does to the catalogue's media: the medium it updates (id 0:
// a new one) and the identity stored. Asks the store inside the add's
// transaction; throws the add's refusals (an unknown medium number, a disk
// stored as another medium, a label held by another medium).
struct AddTarget {
    CatalogMedium old;
    std::string identity, volumePath;
};
AddTarget ChooseAddTarget(CatalogStore& store, const CatalogMedium& medium);

// The columns a title's row holds besides what the scan gave.
struct TitleRow {
    std::string folder;   // inside the medium (StoredFolderOf)
    std::string key;      // SmartTitleKey
    std::string display;  // DisplayText
    std::string folded;   // FoldForSearch
    std::string sortName; // the name as the list sorts it: a-z as A-Z, bytes in order
    std::int64_t width = -1, height = -1; // -1: no resolution
};
TitleRow TitleRowOf(const TMediaTitle& t, const std::string& mediumPath);

// A title already stored for a medium, as a re-scan compares it.
struct StoredTitleFields {
    std::int64_t id = 0;
    std::string folder, name;
    TMediaTitle fields; // DimMB, Data, DB, Ris
    std::int64_t bytes = -1;
};
// What a re-scan does: the scan's titles to insert (in the scan's order),
// the stored ones to update with a scan's title, and those to delete.
struct TitleChanges {
    std::vector<std::size_t> inserts;
    std::vector<std::pair<std::int64_t, std::size_t>> updates;
    std::vector<std::int64_t> deletes;
};
TitleChanges CompareTitles(const std::vector<StoredTitleFields>& stored, const std::vector<CatalogTitleInput>& titles,
                           const std::string& mediumPath);

// A title whose key is held more than once, for the duplicate search.
struct DuplicateCandidate {
    std::string sortName, key;
    std::int64_t id = 0;
    CatalogHit hit;
};
// Whether a title whose key starts with another character than `first`
// lies, in sort-name order, between `from` and `to`.
using RunEndsBetween = std::function<bool(const std::string& from, const std::string& to, const std::string& first)>;
// The pairs CERCA finds among the candidates (sorted here).
std::vector<CatalogDuplicate> PairDuplicates(std::vector<DuplicateCandidate> rows, const DuplicateCriteria& criteria,
                                             const RunEndsBetween& runEndsBetween);
// CERCA over every title, for "Stesso film in altro formato".
std::vector<CatalogDuplicate> DuplicatesOverEveryTitle(std::vector<CatalogHit> all, const DuplicateCriteria& criteria,
                                                       const FormatSettings& fs);

// A stored title as the list holds it, from its stored columns.
TMediaTitle StoredTitle(std::string name, std::string dimMb, std::string data, const std::string& storedFolder,
                        std::string db, std::string ris, const std::string& mediumPath);

} // namespace vt
