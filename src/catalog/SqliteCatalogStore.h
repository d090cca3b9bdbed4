#pragma once
// The catalogue in one SQLite file, the default store: it needs nothing
// but the file. The window and the CLI may use the same file at the same
// time (WAL, a busy timeout, one write transaction per change).
#include <memory>

#include "catalog/CatalogStore.h"

namespace vt {

class SqliteDb;

class SqliteCatalogStore : public CatalogStore {
public:
    // Opens the catalogue at `path`; with CreateIfMissing a missing file is
    // made, with its folder. Throws a PlatformError naming the file when it
    // is missing (Existing), is not a regular file (a device, a FIFO, a
    // folder: nothing is opened or made beside it), is on a network file
    // system, is not a database, belongs to another program, or comes from
    // a newer version; such a file is left as it is. A file the user may
    // not write, or in a folder the user may not write, is opened to be
    // read: a change then fails with a message that says so.
    explicit SqliteCatalogStore(const std::string& path, CatalogOpen how = CatalogOpen::Existing);
    ~SqliteCatalogStore() override;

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

    SqliteDb& Db() { return *db_; }

private:
    void OpenSchema(bool mayCreate);
    // Throws the read-only message before a change.
    void RequireWritable() const;
    std::unique_ptr<SqliteDb> db_;
    bool readOnly_ = false;
};

// Writes the first version of the schema into an empty database (the
// start of every migration, and a test's way to make an old file).
void WriteCatalogSchemaV1(SqliteDb& db);

} // namespace vt
