#pragma once
// The catalogue: every medium scanned and stored, with its titles, so that
// titles can be found and checked against with the disk unplugged. It is
// kept by a store (catalog/CatalogStore.h): an SQLite file by default.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalog/MediumIdentity.h"
#include "media/MediaTitles.h"
#include "platform/Regional.h"

namespace vt {

class SqliteDb;

// The schema the program writes; a file of an older version is migrated
// when opened, a newer one is refused.
inline constexpr int kCatalogSchemaVersion = 6;

// A medium as it is stored.
struct CatalogMedium {
    std::int64_t id = 0;
    std::string label;
    std::string volume;     // MediumIdentity::volume
    std::string volumePath; // MediumIdentity::volumePath
    std::string path;       // where it was mounted at the scan, ending with "/"
    std::int64_t scanTime = 0;   // seconds since the epoch
    std::int64_t freeBytes = -1; // free space at the scan; -1 unknown
    std::string note;
    std::int64_t titleCount = 0;
    std::int64_t totalBytes = 0;
};

// A title to store: the scan's row and the size of its file in bytes (-1
// when unknown; the size then comes from DimMB).
struct CatalogTitleInput {
    TMediaTitle title;
    std::int64_t bytes = -1;
};

// A title found, with the label of its medium.
struct CatalogHit {
    std::string label;
    TMediaTitle title;
};

// What a store did to a medium already there (all 0 for a new one).
struct CatalogAddResult {
    std::string label;
    std::int64_t titleCount = 0;
    bool rescan = false;
    int added = 0, removed = 0, changed = 0;
    bool unknownIdentity = false; // stored without an identity of its disk
};

// One pair of duplicates across the catalogue: the first title of its
// group and the later one, each with its medium's label.
struct CatalogDuplicate {
    CatalogHit first, second;
};

// Only storing a scan makes a catalogue; everything else reads one that is
// there, so that a mistyped file name is said, not taken for an empty
// catalogue.
enum class CatalogOpen { Existing, CreateIfMissing };

inline constexpr const char* kCatalogNotFoundText = "catalogo non trovato: ";

class CatalogStore;

// The filters beside the search words (`catalog find`, the Catalogo
// window), from what is inside each title. A title whose details were
// never read passes no filter that needs them: what is not known is
// neither "with" nor "without".
struct CatalogFilter {
    int maxHeight = 0;      // frame height at most this; 0: any
    std::string codec{};    // the video codec as the library names it ("mpeg4", "h264"), case-blind
    std::vector<std::string> audio{}, noAudio{}; // an audio track in each language / in none of them
    std::vector<std::string> sub{}, noSub{};     // the same for subtitles, embedded or in a file beside
    bool hdr = false;       // HDR of any kind
    double shorterThan = 0; // seconds; 0: no bound. A film's first part counts both parts.
    double longerThan = 0;
    bool Active() const;
};
bool MatchesCatalogFilter(const TMediaTitle& t, const CatalogFilter& f);
// A length as the filters take it: "80m", "3h", "1h30m", "90s", a bare
// number of minutes ("95"). False for anything else.
bool ParseDurationText(const std::string& text, double& seconds);

// The catalogue the program works on, whichever store holds it: the rules
// that do not depend on the store (how a search text is cut into folded
// words) live here, the rest in the store.
class Catalog {
public:
    // Opens the catalogue at `path`: a file (see SqliteCatalogStore for its
    // rules), or a PostgreSQL server given as "postgresql://..." (see
    // PgCatalogStore). With CreateIfMissing a missing catalogue is made.
    explicit Catalog(const std::string& path, CatalogOpen how = CatalogOpen::Existing);
    explicit Catalog(std::unique_ptr<CatalogStore> store);
    ~Catalog();
    Catalog(const Catalog&) = delete;
    Catalog& operator=(const Catalog&) = delete;

    // Stores the scan of a medium in one transaction. The medium `medium.id`
    // when not 0, else a medium of the same identity (volume and path
    // inside it), is updated: titles added, removed and changed (same name
    // and folder inside the medium, other size, date, record or resolution)
    // are counted; its label changes to `medium.label`, its identity to
    // `medium.volume` when that names a disk. A medium whose volume names no
    // disk is stored with an unknown identity of its own. A label held by
    // another medium is refused with a PlatformError and nothing changes.
    CatalogAddResult AddMedium(const CatalogMedium& medium, const std::vector<CatalogTitleInput>& titles);

    std::vector<CatalogMedium> ListMedia();
    // The medium of that identity, if stored (id 0 when not).
    CatalogMedium FindMedium(const std::string& volume, const std::string& volumePath);
    // The medium of that number or label (id 0 when none).
    CatalogMedium MediumById(std::int64_t id);
    CatalogMedium MediumByLabel(const std::string& label);

    // Titles whose folded name holds every folded word, ordered by label
    // and name. Words of 3 characters or more go through the trigram index,
    // shorter ones by a scan of the folded names. No words: nothing.
    // At most `limit` of them when it is not 0.
    // With an active `filter` only the titles it lets pass, and no words
    // mean every title.
    std::vector<CatalogHit> FindTitles(const std::vector<std::string>& words, std::size_t limit = 0,
                                       const CatalogFilter& filter = {});

    // False when no medium has that label.
    bool RemoveMedium(const std::string& label);
    // Gives the medium `label` a new label and note. A new label held by
    // another medium, or an empty one, is refused with a PlatformError;
    // false when no medium has `label`.
    bool EditMedium(const std::string& label, const std::string& newLabel, const std::string& note);

    // The stored titles of a medium as the media title list holds them, in
    // the order they were stored (a re-scan's new titles last); throws a
    // PlatformError when the label is unknown.
    std::vector<TMediaTitle> LoadMediumTitles(const std::string& label);

    // CERCA over every title of every medium, with the same rules as the
    // list window's duplicate search: the pairs MarkDuplicateTitles finds
    // in all the titles put in Titolo order, in the order it finds them.
    // Only titles whose key is held more than once are read.
    std::vector<CatalogDuplicate> FindDuplicates(const DuplicateCriteria& criteria, const FormatSettings& fs);

    // Every title of the catalogue, by label and in the order stored.
    std::vector<CatalogHit> AllTitles();

    // Every catalogued title whose title key is `key`.
    std::vector<CatalogHit> TitlesWithKey(const std::string& key);

    CatalogStore& Store() { return *store_; }
    // The connection of a catalogue kept in an SQLite file; throws a
    // PlatformError for another store.
    SqliteDb& Db();
    bool ReadOnly() const;

private:
    std::unique_ptr<CatalogStore> store_;
};

// A title's folder as it is stored: inside its medium's folder `mediumPath`
// (ending with "/"), relative to it ("" for that folder, "Film/" below it),
// so that the same disk scanned at another place holds the same titles. A
// folder outside the medium's stays whole (it begins with "/").
std::string StoredFolderOf(const std::string& folder, const std::string& mediumPath);
// The folder back from what is stored.
std::string FolderFromStored(const std::string& stored, const std::string& mediumPath);

// The identity, label and free space of a medium folder about to be stored;
// `label` when not empty replaces the one found.
CatalogMedium DescribeMedium(const std::string& folder, const std::string& label);

// The scan's rows with the size of each file read from the disk.
std::vector<CatalogTitleInput> CatalogTitlesFromScan(const std::vector<TMediaTitle>& titles);

// "Salva nel catalogo" and `catalog add`: stores the last scan of
// media.MediaPath under `label` (empty: the label already stored for that
// medium, else the one found). A scan that was stopped or left folders
// unread is refused with a PlatformError (kIncompleteScanText), since its
// missing titles would count as removed; nothing changes then.
//
// The medium stored is the one of the same disk and folder, wherever it is
// mounted now. Where that cannot be known (the disk's identity cannot be
// read now, or was not when a medium was stored) and the catalogue holds a
// medium of no identity with the same label or last seen at the same
// place, `ask` is asked whether it is that one (the window); without `ask`
// (the CLI) the store is refused unless `label` names the medium. A new
// medium whose label another one holds gets "label (2)" and so on.
inline constexpr const char* kIncompleteScanText = "scansione incompleta: catalogo non modificato";
inline constexpr const char* kUnknownIdentityText =
    "Identità del disco non leggibile: il media è salvato con identità sconosciuta e non risulterà collegato";
using SameMediumAsk = std::function<bool(const std::string& question)>;
CatalogAddResult StoreScan(Catalog& catalog, const MediaState& media, const std::string& label = {},
                           const SameMediumAsk& ask = {});
// The question `ask` gets.
std::string SameMediumQuestionText(const std::string& folder, const std::string& label);
// What the window says after a store: "Salvato nel catalogo come "X": N
// titoli" and, on a re-scan, "aggiunti A, tolti T, cambiati C"; then
// kUnknownIdentityText for a medium of no identity.
std::string StoreSummaryText(const CatalogAddResult& r);

} // namespace vt
