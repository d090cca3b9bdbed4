#pragma once
// The catalogue on a PostgreSQL server, shared by the computers of a
// household: the same operations and answers as the SQLite file. Its
// tables live in their own schema, "vantaro", made on first use; names,
// folders and labels are kept as bytes (a name need not be valid UTF-8),
// the folded name as text with a trigram index (pg_trgm). Every value
// travels as a parameter of its statement.
#include <memory>

#include "catalog/CatalogStore.h"

namespace vt {

class PgConnection;

// The schema the program writes on a server; an older one is migrated, a
// newer one refused.
inline constexpr int kPgCatalogSchemaVersion = 2;

// How long an add waits for another computer storing the same disk (or
// the same label) before it gives up, in milliseconds.
inline constexpr int kPgAddWaitMs = 30000;

class PgCatalogStore : public CatalogStore {
public:
    // Connects to `uri` (postgresql://...). With CreateIfMissing a missing
    // schema is made; else a database without one is "not found". A schema
    // "vantaro" that is not this program's, or of a newer version, is
    // refused and left untouched.
    explicit PgCatalogStore(const std::string& uri, CatalogOpen how = CatalogOpen::Existing, int addWaitMs = kPgAddWaitMs);
    ~PgCatalogStore() override;

    std::string Name() const override;
    bool ReadOnly() const override { return readOnly_; }
    CatalogAddResult AddMedium(const CatalogMedium& medium, const std::vector<CatalogTitleInput>& titles) override;
    std::vector<CatalogMedium> ListMedia() override;
    CatalogMedium FindMedium(const std::string& volume, const std::string& volumePath) override;
    CatalogMedium MediumById(std::int64_t id) override;
    CatalogMedium MediumByLabel(const std::string& label) override;
    bool RemoveMedium(const std::string& label) override;
    bool EditMedium(const std::string& label, const std::string& newLabel, const std::string& note) override;
    std::vector<TMediaTitle> LoadMediumTitles(const std::string& label) override;
    std::vector<CatalogTitleInput> MediumTitleInputs(const std::string& label) override;
    std::vector<CatalogDuplicate> FindDuplicates(const DuplicateCriteria& criteria, const FormatSettings& fs) override;
    std::vector<CatalogHit> AllTitles() override;
    std::vector<CatalogHit> TitlesWithKey(const std::string& key) override;
    std::vector<CatalogHit> FindFolded(const std::vector<std::string>& longWords,
                                       const std::vector<std::string>& shortWords, std::size_t limit) override;
    CatalogMatches MatchesForKeys(const std::vector<std::string>& keys, bool anyFormat) override;

    PgConnection& Connection() { return *c_; }

private:
    void OpenSchema(bool mayCreate);
    CatalogAddResult AddInTransaction(const CatalogMedium& medium, const std::vector<CatalogTitleInput>& titles);
    void RequireWritable() const;
    std::unique_ptr<PgConnection> c_;
    bool readOnly_ = false;
    int addWaitMs_;
};

} // namespace vt
