#include "catalog/SqliteCatalogStore.h"

#include <algorithm>
#include <cerrno>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

#include "catalog/Sqlite.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/Text.h"

namespace vt {

namespace {


// "VTCA": marks the file as a catalogue of this program.
constexpr std::int64_t kApplicationId = 0x56544341;

// The columns of a medium, in the order MediumOf reads them.
constexpr const char* kMediumColumns = "SELECT id, label, identity, volume_path, path, scan_time, free_bytes, note, "
                                       "title_count, total_bytes FROM media ";

CatalogMedium MediumOf(SqliteStmt& st)
{
    CatalogMedium m;
    m.id = st.Int(0);
    m.label = st.Text(1);
    m.volume = st.Text(2);
    m.volumePath = st.Text(3);
    m.path = st.Text(4);
    m.scanTime = st.Int(5);
    m.freeBytes = st.IsNull(6) ? -1 : st.Int(6);
    m.note = st.Text(7);
    m.titleCount = st.Int(8);
    m.totalBytes = st.Int(9);
    return m;
}

std::int64_t PragmaInt(SqliteDb& db, const char* sql)
{
    SqliteStmt st(db, sql);
    return st.Step() ? st.Int(0) : 0;
}

// The label, the six columns of a title, its medium's folder, its details
// and external subtitles.
const char* kTitleColumns = "m.label, t.name, t.dim_mb, t.data, t.path, t.db, t.ris, m.path, t.details, t.ext_subs";

// A stored title from the six columns name, dim_mb, data, path, db, ris of
// a row, starting at column `first`.
TMediaTitle StoredTitleOf(const SqliteStmt& st, int first, const std::string& mediumPath)
{
    return StoredTitle(st.Text(first), st.Text(first + 1), st.Text(first + 2), st.Text(first + 3), st.Text(first + 4),
                       st.Text(first + 5), mediumPath);
}

// A title's details and external subtitles from the two columns at `at`.
void ReadDetails(const SqliteStmt& st, int at, TMediaTitle& t)
{
    MediaDetails d;
    if (!st.IsNull(at) && DecodeDetails(st.Text(at), d))
        t.Details = std::make_shared<const MediaDetails>(std::move(d));
    t.ExtSubs = st.Text(at + 1);
}

CatalogHit HitOf(const SqliteStmt& st)
{
    CatalogHit h{st.Text(0), StoredTitleOf(st, 1, st.Text(7))};
    ReadDetails(st, 8, h.title);
    return h;
}

// The detail columns of a title's row, parameters `first` to first + 6:
// the details as stored (NULL: not read), the external subtitles, and
// what a query of the file by hand would look for (duration in seconds,
// video codec, HDR kind, audio and subtitle languages joined by ",").
void BindDetails(SqliteStmt& st, int first, const TMediaTitle& t)
{
    st.Bind(first + 1, t.ExtSubs);
    if (!t.Details)
        return;
    const MediaDetails& d = *t.Details;
    st.Bind(first, EncodeDetails(d));
    if (!d.read)
        return;
    if (d.duration >= 0)
        st.BindReal(first + 2, d.duration);
    st.Bind(first + 3, d.videoCodec).Bind(first + 4, HdrText(d.hdr));
    st.Bind(first + 5, AudioLanguages(d)).Bind(first + 6, SubtitleLanguages(d));
}

// The connection's page cache made small for as long as it lives.
class SmallPageCache {
public:
    explicit SmallPageCache(SqliteDb& db) : db_(db)
    {
        {
            SqliteStmt st(db_, "PRAGMA cache_size");
            before_ = st.Step() ? st.Int(0) : -2000;
        }
        db_.Exec("PRAGMA cache_size = -256"); // KiB: some 60 pages
    }
    ~SmallPageCache()
    {
        const std::string restore = "PRAGMA cache_size = " + std::to_string(before_);
        sqlite3_exec(db_.Handle(), restore.c_str(), nullptr, nullptr, nullptr);
    }
    SmallPageCache(const SmallPageCache&) = delete;
    SmallPageCache& operator=(const SmallPageCache&) = delete;

private:
    SqliteDb& db_;
    std::int64_t before_ = 0;
};

// The shape of version 2 that version 1 lacks: the path inside the volume,
// the name's display and folded texts, the frame size, the size in bytes,
// and the trigram index on the folded names kept by triggers.
void AddVersion2(SqliteDb& db)
{
    db.Exec(R"(
        ALTER TABLE media ADD COLUMN volume_path TEXT NOT NULL DEFAULT '/';
        CREATE UNIQUE INDEX media_identity ON media(identity, volume_path);
        ALTER TABLE titles ADD COLUMN display TEXT NOT NULL DEFAULT '';
        ALTER TABLE titles ADD COLUMN folded TEXT NOT NULL DEFAULT '';
        ALTER TABLE titles ADD COLUMN width INTEGER;
        ALTER TABLE titles ADD COLUMN height INTEGER;
        ALTER TABLE titles ADD COLUMN size_bytes INTEGER;
        CREATE INDEX titles_key ON titles(title_key);
    )");
    // The search of 1-2 characters reads the folded names from this index,
    // a fraction of the width of the table's rows.
    db.Exec("CREATE INDEX titles_folded ON titles(folded)");
    // Fill the new columns of titles stored by version 1.
    {
        SqliteStmt read(db, "SELECT id, name, ris FROM titles");
        SqliteStmt write(db, "UPDATE titles SET display = ?2, folded = ?3, width = ?4, height = ?5 WHERE id = ?1");
        while (read.Step()) {
            TMediaTitle t;
            t.Titolo = read.Text(1);
            t.Ris = read.Text(2);
            const TitleRow row = TitleRowOf(t, "");
            write.Bind(1, read.Int(0)).Bind(2, row.display).Bind(3, row.folded);
            if (row.width >= 0)
                write.Bind(4, row.width).Bind(5, row.height);
            write.Run();
        }
    }
    db.Exec(R"(
        CREATE VIRTUAL TABLE title_fts USING fts5(folded, content='titles', content_rowid='id', tokenize='trigram');
        INSERT INTO title_fts(title_fts) VALUES('rebuild');
        CREATE TRIGGER titles_ai AFTER INSERT ON titles BEGIN
          INSERT INTO title_fts(rowid, folded) VALUES (new.id, new.folded);
        END;
        CREATE TRIGGER titles_ad AFTER DELETE ON titles BEGIN
          INSERT INTO title_fts(title_fts, rowid, folded) VALUES ('delete', old.id, old.folded);
        END;
        CREATE TRIGGER titles_au AFTER UPDATE OF folded ON titles BEGIN
          INSERT INTO title_fts(title_fts, rowid, folded) VALUES ('delete', old.id, old.folded);
          INSERT INTO title_fts(rowid, folded) VALUES (new.id, new.folded);
        END;
        PRAGMA user_version = 2;
    )");
}

// Version 3: what the duplicate search needs to read only the titles that
// can be duplicates. The name as the list sorts it (a-z as A-Z, BLOB order
// is then the list's order) with the key, indexed; and how many titles hold
// each key, kept by triggers, with the keys held more than once indexed.
void AddVersion3(SqliteDb& db)
{
    db.Exec("ALTER TABLE titles ADD COLUMN sort_name BLOB NOT NULL DEFAULT x''");
    {
        SqliteStmt read(db, "SELECT id, name FROM titles");
        SqliteStmt write(db, "UPDATE titles SET sort_name = ?2 WHERE id = ?1");
        while (read.Step())
            write.Bind(1, read.Int(0)).BindBlob(2, UpperAscii(read.Text(1))).Run();
    }
    db.Exec(R"(
        CREATE INDEX titles_sort ON titles(sort_name, title_key);
        CREATE TABLE key_counts(key TEXT PRIMARY KEY, n INTEGER NOT NULL) WITHOUT ROWID;
        INSERT INTO key_counts(key, n) SELECT title_key, count(*) FROM titles GROUP BY title_key;
        CREATE INDEX key_counts_held_again ON key_counts(key) WHERE n > 1;
        CREATE TRIGGER titles_key_ai AFTER INSERT ON titles BEGIN
          INSERT INTO key_counts(key, n) VALUES (new.title_key, 1) ON CONFLICT(key) DO UPDATE SET n = n + 1;
        END;
        CREATE TRIGGER titles_key_ad AFTER DELETE ON titles BEGIN
          UPDATE key_counts SET n = n - 1 WHERE key = old.title_key;
          DELETE FROM key_counts WHERE key = old.title_key AND n = 0;
        END;
        PRAGMA user_version = 3;
    )");
}

// Version 4: the check of a folder against the catalogue finds, for each
// key, every field it reads in the key's index, one page of it, without a
// read of the titles' rows. The index serves every other look-up by key
// too, so it replaces the one of the key alone.
void AddVersion4(SqliteDb& db)
{
    db.Exec(R"(
        CREATE INDEX titles_check ON titles(title_key, medium_id, name, dim_mb, data, path, db, ris);
        DROP INDEX titles_key;
        PRAGMA user_version = 4;
    )");
}

// Version 5: a title's folder is kept inside its medium's folder, so that
// the same disk scanned at another mount point holds the same titles; and
// a medium whose identity was the name of its mount folder, or a file
// system id that follows the device's number, counts as unidentified: the
// next add of its disk asks which medium it is.
void AddVersion5(SqliteDb& db)
{
    {
        SqliteStmt read(db, "SELECT t.id, t.path, m.path FROM titles t JOIN media m ON m.id = t.medium_id");
        SqliteStmt write(db, "UPDATE titles SET path = ?2 WHERE id = ?1");
        while (read.Step()) {
            const std::string path = read.Text(1), inside = StoredFolderOf(path, read.Text(2));
            if (inside != path)
                write.Bind(1, read.Int(0)).BindBlob(2, inside).Run();
        }
    }
    {
        SqliteStmt read(db, "SELECT id, identity FROM media");
        SqliteStmt write(db, "UPDATE media SET identity = ?2 WHERE id = ?1");
        while (read.Step())
            if (!IsDiskIdentity(read.Text(1)))
                write.Bind(1, read.Int(0)).Bind(2, UnknownVolume()).Run();
    }
    db.Exec("PRAGMA user_version = 5");
}

// Version 6: what is inside each title (its details, NULL until a scan
// that reads them stores the medium again) and the languages of the
// subtitle files beside it.
void AddVersion6(SqliteDb& db)
{
    // Each column once: a file whose version number was set back (by hand,
    // or by an older program's restore) may have some of them already.
    std::vector<std::string> have;
    {
        SqliteStmt info(db, "SELECT name FROM pragma_table_info('titles')");
        while (info.Step())
            have.push_back(info.Text(0));
    }
    const char* const columns[][2] = {{"details", "TEXT"},     {"ext_subs", "TEXT NOT NULL DEFAULT ''"},
                                      {"duration", "REAL"},    {"video_codec", "TEXT"},
                                      {"hdr", "TEXT"},         {"audio_langs", "TEXT"},
                                      {"sub_langs", "TEXT"}};
    for (const auto& c : columns)
        if (std::find(have.begin(), have.end(), c[0]) == have.end())
            db.Exec(std::string("ALTER TABLE titles ADD COLUMN ") + c[0] + " " + c[1]);
    db.Exec("PRAGMA user_version = 6");
}

} // namespace

void WriteCatalogSchemaV1(SqliteDb& db)
{
    db.Exec(R"(
        CREATE TABLE media(
          id INTEGER PRIMARY KEY,
          label TEXT NOT NULL UNIQUE,
          identity TEXT NOT NULL,
          path BLOB NOT NULL,
          scan_time INTEGER NOT NULL,
          free_bytes INTEGER,
          note TEXT NOT NULL DEFAULT '',
          title_count INTEGER NOT NULL DEFAULT 0,
          total_bytes INTEGER NOT NULL DEFAULT 0);
        CREATE TABLE titles(
          id INTEGER PRIMARY KEY,
          medium_id INTEGER NOT NULL REFERENCES media(id),
          name BLOB NOT NULL,
          dim_mb TEXT NOT NULL,
          data TEXT NOT NULL,
          path BLOB NOT NULL,
          db TEXT NOT NULL,
          ris TEXT NOT NULL,
          title_key TEXT NOT NULL);
        CREATE INDEX titles_medium ON titles(medium_id);
        PRAGMA application_id = 1448362817;
        PRAGMA user_version = 1;
    )");
}

namespace {

// What a path that is not a regular file is, for the message.
std::string FileKindText(mode_t mode)
{
    if (S_ISDIR(mode))
        return "una cartella";
    if (S_ISBLK(mode))
        return "un dispositivo a blocchi";
    if (S_ISCHR(mode))
        return "un dispositivo a caratteri";
    if (S_ISFIFO(mode))
        return "una FIFO";
    if (S_ISSOCK(mode))
        return "un socket";
    return "un file speciale";
}

} // namespace

SqliteCatalogStore::SqliteCatalogStore(const std::string& path, CatalogOpen how)
{
    struct stat st {};
    const bool exists = stat(path.c_str(), &st) == 0;
    if (!exists) {
        const int err = errno;
        const bool missing = err == ENOENT || err == ENOTDIR;
        if (missing && how != CatalogOpen::CreateIfMissing)
            throw PlatformError(kCatalogNotFoundText + path);
        if (!missing)
            ThrowSystemError(err, path);
        MakeParentFolders(path, 0777);
    } else if (!S_ISREG(st.st_mode)) {
        // SQLite would write its header over a device, and make its
        // "-wal", "-shm" or "-journal" beside whatever it is.
        throw PlatformError("Il catalogo non è un file normale (" + FileKindText(st.st_mode) + "): " + path);
    }
    RefuseNetworkCatalog(path);
    if (exists) {
        std::string folder = ExtractFilePath(path);
        if (folder.empty())
            folder = ".";
        readOnly_ = access(path.c_str(), W_OK) != 0 || access(folder.c_str(), W_OK) != 0;
    }
    if (readOnly_) {
        db_ = std::make_unique<SqliteDb>(path, SqliteOpen::ReadOnly);
        // A file in WAL mode is read through its "-shm" file; where that
        // cannot be made, the file is read as it stands.
        try {
            PragmaInt(*db_, "SELECT count(*) FROM sqlite_master");
        } catch (const PlatformError&) {
            db_ = std::make_unique<SqliteDb>(path, SqliteOpen::Immutable);
        }
    } else {
        db_ = std::make_unique<SqliteDb>(path, how == CatalogOpen::CreateIfMissing ? SqliteOpen::Create
                                                                                    : SqliteOpen::ReadWrite);
    }
    OpenSchema(how == CatalogOpen::CreateIfMissing);
}

SqliteCatalogStore::~SqliteCatalogStore() = default;

std::string SqliteCatalogStore::Name() const { return db_->Path(); }

void SqliteCatalogStore::RequireWritable() const
{
    if (readOnly_)
        throw PlatformError("Il catalogo è in sola lettura: " + db_->Path());
}

void SqliteCatalogStore::OpenSchema(bool mayCreate)
{
    SqliteDb& db = *db_;
    const std::string& file = db.Path();
    db.Exec("PRAGMA busy_timeout = 5000");
    std::int64_t appId = 0, version = 0, objects = 0;
    auto readHeader = [&] {
        appId = PragmaInt(db, "PRAGMA application_id");
        version = PragmaInt(db, "PRAGMA user_version");
        objects = PragmaInt(db, "SELECT count(*) FROM sqlite_master");
    };
    try {
        // One state of the file: another program may be writing the schema
        // of a new catalogue between two of the reads.
        SqliteReadTransaction read(db);
        readHeader();
    } catch (const PlatformError&) {
        throw PlatformError("Il file non è un catalogo leggibile (danneggiato o di altro tipo): " + file);
    }
    const bool fresh = appId == 0 && version == 0 && objects == 0;
    // An empty file becomes a catalogue only where one is being made.
    if ((!fresh && appId != kApplicationId) || (fresh && !mayCreate))
        throw PlatformError("Il file non è un catalogo di Vantaro: " + file);
    if (version > kCatalogSchemaVersion)
        throw PlatformError("Il catalogo è di una versione più recente del programma: " + file);
    if (readOnly_) {
        if (version < kCatalogSchemaVersion)
            throw PlatformError("Il catalogo è di una versione precedente e, in sola lettura, non si può aggiornare: " +
                                file);
        return;
    }
    // WAL lets the window read while the CLI writes, and the other way round.
    // Switching a new file to it takes the file's exclusive lock without
    // waiting for it, so while other programs open the same new catalogue
    // it is tried again.
    for (int tries = 0;; ++tries) {
        try {
            SqliteStmt mode(db, "PRAGMA journal_mode");
            if (mode.Step() && mode.Text(0) == "wal")
                break;
            mode.Reset();
            db.Exec("PRAGMA journal_mode = WAL");
            break;
        } catch (const PlatformError&) {
            if (!db.Busy() || tries >= 500)
                throw;
            usleep(10000);
        }
    }
    db.Exec("PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON");
    if (version == kCatalogSchemaVersion)
        return;
    SqliteTransaction tx(db);
    // Another program may have done it while we waited for the lock.
    readHeader();
    if (appId != kApplicationId && !(appId == 0 && version == 0 && objects == 0))
        throw PlatformError("Il file non è un catalogo di Vantaro: " + file);
    if (version == 0)
        WriteCatalogSchemaV1(db);
    if (version < 2)
        AddVersion2(db);
    if (version < 3)
        AddVersion3(db);
    if (version < 4)
        AddVersion4(db);
    if (version < 5)
        AddVersion5(db);
    if (version < 6)
        AddVersion6(db);
    tx.Commit();
}

CatalogMedium SqliteCatalogStore::MediumById(std::int64_t id)
{
    SqliteStmt st(*db_, std::string(kMediumColumns) + "WHERE id = ?1");
    st.Bind(1, id);
    return st.Step() ? MediumOf(st) : CatalogMedium{};
}

CatalogMedium SqliteCatalogStore::MediumByLabel(const std::string& label)
{
    SqliteStmt st(*db_, std::string(kMediumColumns) + "WHERE label = ?1");
    st.Bind(1, label);
    return st.Step() ? MediumOf(st) : CatalogMedium{};
}

CatalogMedium SqliteCatalogStore::FindMedium(const std::string& volume, const std::string& volumePath)
{
    SqliteStmt st(*db_, std::string(kMediumColumns) + "WHERE identity = ?1 AND volume_path = ?2");
    st.Bind(1, volume).Bind(2, volumePath);
    return st.Step() ? MediumOf(st) : CatalogMedium{};
}


CatalogAddResult SqliteCatalogStore::AddMedium(const CatalogMedium& medium, const std::vector<CatalogTitleInput>& titles)
{
    RequireWritable();
    SqliteDb& db = *db_;
    SqliteTransaction tx(db);
    CatalogAddResult r;
    r.label = medium.label;
    r.titleCount = static_cast<std::int64_t>(titles.size());
    const AddTarget target = ChooseAddTarget(*this, medium);
    r.unknownIdentity = !IsDiskIdentity(target.identity);
    std::int64_t total = 0;
    for (const auto& t : titles)
        total += t.bytes > 0 ? t.bytes : 0;

    std::int64_t mediumId = target.old.id;
    if (mediumId == 0) {
        SqliteStmt ins(db, "INSERT INTO media(label, identity, volume_path, path, scan_time, free_bytes, note, "
                           "title_count, total_bytes) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
        ins.Bind(1, medium.label).Bind(2, target.identity).Bind(3, target.volumePath).BindBlob(4, medium.path);
        ins.Bind(5, medium.scanTime).Bind(7, medium.note).Bind(8, r.titleCount).Bind(9, total);
        if (medium.freeBytes >= 0)
            ins.Bind(6, medium.freeBytes);
        ins.Run();
        mediumId = db.LastInsertId();
    } else {
        r.rescan = true;
        SqliteStmt upd(db, "UPDATE media SET label = ?2, path = ?3, scan_time = ?4, free_bytes = ?5, "
                           "title_count = ?6, total_bytes = ?7, note = CASE WHEN ?8 = '' THEN note ELSE ?8 END, "
                           "identity = ?9, volume_path = ?10 WHERE id = ?1");
        upd.Bind(1, mediumId).Bind(2, medium.label).BindBlob(3, medium.path).Bind(4, medium.scanTime);
        if (medium.freeBytes >= 0)
            upd.Bind(5, medium.freeBytes);
        upd.Bind(6, r.titleCount).Bind(7, total).Bind(8, medium.note).Bind(9, target.identity).Bind(10, target.volumePath);
        upd.Run();
    }

    std::vector<StoredTitleFields> stored;
    if (r.rescan) {
        SqliteStmt st(db, "SELECT id, path, name, dim_mb, data, db, ris, size_bytes FROM titles WHERE medium_id = ?1");
        st.Bind(1, mediumId);
        while (st.Step()) {
            StoredTitleFields f;
            f.id = st.Int(0);
            f.folder = st.Text(1);
            f.name = st.Text(2);
            f.fields.DimMB = st.Text(3);
            f.fields.Data = st.Text(4);
            f.fields.DB = st.Text(5);
            f.fields.Ris = st.Text(6);
            f.bytes = st.IsNull(7) ? -1 : st.Int(7);
            stored.push_back(std::move(f));
        }
    }
    const TitleChanges changes = CompareTitles(stored, titles, medium.path);

    SqliteStmt upd(db, "UPDATE titles SET dim_mb = ?2, data = ?3, db = ?4, ris = ?5, width = ?6, height = ?7, "
                       "size_bytes = ?8, details = ?9, ext_subs = ?10, duration = ?11, video_codec = ?12, hdr = ?13, "
                       "audio_langs = ?14, sub_langs = ?15 WHERE id = ?1");
    // A title the scan did not change keeps the details stored for it,
    // unless the scan read them: the details of a catalogue from before
    // they were read come with the next add of its disk that reads them.
    std::vector<bool> updated(titles.size(), false);
    for (const auto& [id, i] : changes.updates) {
        const CatalogTitleInput& in = titles[i];
        const TMediaTitle& t = in.title;
        const TitleRow row = TitleRowOf(t, medium.path);
        upd.Bind(1, id).Bind(2, t.DimMB).Bind(3, t.Data).Bind(4, t.DB).Bind(5, t.Ris);
        if (row.width >= 0)
            upd.Bind(6, row.width).Bind(7, row.height);
        if (in.bytes >= 0)
            upd.Bind(8, in.bytes);
        BindDetails(upd, 9, t);
        upd.Run();
        updated[i] = true;
    }
    if (r.rescan) {
        std::unordered_map<std::string, std::int64_t> idOf;
        for (const auto& f : stored)
            idOf.emplace(f.folder + '\0' + f.name, f.id);
        SqliteStmt keep(db, "UPDATE titles SET details = ?2, ext_subs = ?3, duration = ?4, video_codec = ?5, hdr = ?6, "
                            "audio_langs = ?7, sub_langs = ?8 WHERE id = ?1");
        SqliteStmt subsOnly(db, "UPDATE titles SET ext_subs = ?2 WHERE id = ?1 AND ext_subs <> ?2");
        std::vector<bool> inserted(titles.size(), false);
        for (std::size_t i : changes.inserts)
            inserted[i] = true;
        for (std::size_t i = 0; i < titles.size(); ++i) {
            if (updated[i] || inserted[i])
                continue;
            const TMediaTitle& t = titles[i].title;
            const auto it = idOf.find(StoredFolderOf(t.Path, medium.path) + '\0' + t.Titolo);
            if (it == idOf.end())
                continue;
            if (t.Details) {
                keep.Bind(1, it->second);
                BindDetails(keep, 2, t);
                keep.Run();
            } else {
                subsOnly.Bind(1, it->second).Bind(2, t.ExtSubs).Run();
            }
        }
    }
    SqliteStmt ins(db, "INSERT INTO titles(medium_id, name, dim_mb, data, path, db, ris, title_key, display, folded, "
                       "width, height, size_bytes, sort_name, details, ext_subs, duration, video_codec, hdr, "
                       "audio_langs, sub_langs) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, "
                       "?15, ?16, ?17, ?18, ?19, ?20, ?21)");
    for (std::size_t i : changes.inserts) {
        const CatalogTitleInput& in = titles[i];
        const TMediaTitle& t = in.title;
        const TitleRow row = TitleRowOf(t, medium.path);
        ins.Bind(1, mediumId).BindBlob(2, t.Titolo).Bind(3, t.DimMB).Bind(4, t.Data).BindBlob(5, row.folder);
        ins.Bind(6, t.DB).Bind(7, t.Ris).Bind(8, row.key).Bind(9, row.display).Bind(10, row.folded);
        if (row.width >= 0)
            ins.Bind(11, row.width).Bind(12, row.height);
        if (in.bytes >= 0)
            ins.Bind(13, in.bytes);
        ins.BindBlob(14, row.sortName);
        BindDetails(ins, 15, t);
        ins.Run();
    }
    SqliteStmt del(db, "DELETE FROM titles WHERE id = ?1");
    for (std::int64_t id : changes.deletes)
        del.Bind(1, id).Run();
    if (r.rescan) {
        r.added = static_cast<int>(changes.inserts.size());
        r.changed = static_cast<int>(changes.updates.size());
        r.removed = static_cast<int>(changes.deletes.size());
    }
    tx.Commit();
    return r;
}

std::vector<CatalogMedium> SqliteCatalogStore::ListMedia()
{
    SqliteStmt st(*db_, std::string(kMediumColumns) + "ORDER BY label");
    std::vector<CatalogMedium> out;
    while (st.Step())
        out.push_back(MediumOf(st));
    return out;
}


std::vector<CatalogHit> SqliteCatalogStore::FindFolded(const std::vector<std::string>& longWords,
                                                   const std::vector<std::string>& shortWords, std::size_t limit)
{
    std::string sql = std::string("SELECT ") + kTitleColumns + " FROM titles t JOIN media m ON m.id = t.medium_id WHERE 1";
    std::string match;
    for (const auto& w : longWords) {
        std::string quoted = "\"";
        for (char c : w)
            quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        match += (match.empty() ? "" : " AND ") + quoted + "\"";
    }
    int n = 0;
    if (!match.empty())
        sql += " AND t.id IN (SELECT rowid FROM title_fts WHERE title_fts MATCH ?" + std::to_string(++n) + ")";
    if (!shortWords.empty()) {
        sql += " AND t.id IN (SELECT id FROM titles INDEXED BY titles_folded WHERE 1";
        for (std::size_t i = 0; i < shortWords.size(); ++i)
            sql += " AND instr(folded, ?" + std::to_string(++n) + ") > 0";
        sql += ")";
    }
    sql += " ORDER BY m.label, t.folded, t.id";
    if (limit > 0)
        sql += " LIMIT " + std::to_string(limit);
    SqliteStmt st(*db_, sql);
    n = 0;
    if (!match.empty())
        st.Bind(++n, match);
    for (const auto& w : shortWords)
        st.Bind(++n, w);
    std::vector<CatalogHit> out;
    while (st.Step())
        out.push_back(HitOf(st));
    return out;
}


bool SqliteCatalogStore::RemoveMedium(const std::string& label)
{
    RequireWritable();
    SqliteTransaction tx(*db_);
    std::int64_t id = 0;
    {
        SqliteStmt st(*db_, "SELECT id FROM media WHERE label = ?1");
        st.Bind(1, label);
        if (!st.Step())
            return false;
        id = st.Int(0);
    }
    SqliteStmt(*db_, "DELETE FROM titles WHERE medium_id = ?1").Bind(1, id).Run();
    SqliteStmt(*db_, "DELETE FROM media WHERE id = ?1").Bind(1, id).Run();
    tx.Commit();
    return true;
}

bool SqliteCatalogStore::EditMedium(const std::string& label, const std::string& newLabel, const std::string& note)
{
    RequireWritable();
    SqliteTransaction tx(*db_);
    std::int64_t id = 0;
    {
        SqliteStmt st(*db_, "SELECT id FROM media WHERE label = ?1");
        if (!st.Bind(1, label).Step())
            return false;
        id = st.Int(0);
    }
    {
        SqliteStmt st(*db_, "SELECT 1 FROM media WHERE label = ?1 AND id <> ?2");
        if (st.Bind(1, newLabel).Bind(2, id).Step())
            throw PlatformError("L'etichetta \"" + newLabel + "\" è già di un altro media del catalogo");
    }
    SqliteStmt(*db_, "UPDATE media SET label = ?2, note = ?3 WHERE id = ?1").Bind(1, id).Bind(2, newLabel).Bind(3, note).Run();
    tx.Commit();
    return true;
}

std::vector<TMediaTitle> SqliteCatalogStore::LoadMediumTitles(const std::string& label)
{
    {
        SqliteStmt st(*db_, "SELECT 1 FROM media WHERE label = ?1");
        if (!st.Bind(1, label).Step())
            throw PlatformError("Media non presente nel catalogo: " + label);
    }
    SqliteStmt st(*db_, std::string("SELECT ") + kTitleColumns +
                            " FROM titles t JOIN media m ON m.id = t.medium_id WHERE m.label = ?1 ORDER BY t.id");
    st.Bind(1, label);
    std::vector<TMediaTitle> out;
    while (st.Step())
        out.push_back(HitOf(st).title);
    return out;
}


std::vector<CatalogTitleInput> SqliteCatalogStore::MediumTitleInputs(const std::string& label)
{
    SqliteReadTransaction read(*db_);
    {
        SqliteStmt st(*db_, "SELECT 1 FROM media WHERE label = ?1");
        if (!st.Bind(1, label).Step())
            throw PlatformError("Media non presente nel catalogo: " + label);
    }
    SqliteStmt st(*db_, std::string("SELECT ") + kTitleColumns +
                            ", t.size_bytes FROM titles t JOIN media m ON m.id = t.medium_id WHERE m.label = ?1 "
                            "ORDER BY t.id");
    st.Bind(1, label);
    std::vector<CatalogTitleInput> out;
    while (st.Step())
        out.push_back({HitOf(st).title, st.IsNull(10) ? -1 : st.Int(10)});
    return out;
}

std::vector<CatalogDuplicate> SqliteCatalogStore::FindDuplicates(const DuplicateCriteria& criteria, const FormatSettings& fs)
{
    if (criteria.anyFormat) {
        SqliteReadTransaction read(*db_);
        return DuplicatesOverEveryTitle(AllTitles(), criteria, fs);
    }
    SqliteDb& db = *db_;
    SqliteReadTransaction read(db); // one state of the file, one shared lock
    std::unordered_map<std::int64_t, std::string> labels, paths;
    for (const auto& m : ListMedia()) {
        labels.emplace(m.id, m.label);
        paths.emplace(m.id, m.path);
    }
    std::vector<DuplicateCandidate> rows;
    {
        SqliteStmt st(db, "SELECT t.sort_name, t.title_key, t.id, t.medium_id, t.name, t.dim_mb, t.data, t.path, t.db, "
                          "t.ris, t.details, t.ext_subs FROM key_counts k INDEXED BY key_counts_held_again JOIN titles t ON t.title_key = k.key "
                          "WHERE k.n > 1");
        while (st.Step()) {
            DuplicateCandidate r;
            r.sortName = st.Text(0);
            r.key = st.Text(1);
            r.id = st.Int(2);
            r.hit.label = labels[st.Int(3)];
            r.hit.title = StoredTitleOf(st, 4, paths[st.Int(3)]);
            ReadDetails(st, 10, r.hit.title);
            rows.push_back(std::move(r));
        }
    }
    SqliteStmt between(db, "SELECT 1 FROM titles INDEXED BY titles_sort WHERE sort_name >= ?1 AND sort_name <= ?2 "
                           "AND substr(title_key, 1, 1) <> ?3 LIMIT 1");
    return PairDuplicates(std::move(rows), criteria, [&](const std::string& from, const std::string& to,
                                                         const std::string& first) {
        between.BindBlob(1, from).BindBlob(2, to).Bind(3, first);
        const bool ends = between.Step();
        between.Reset();
        return ends;
    });
}

std::vector<CatalogHit> SqliteCatalogStore::AllTitles()
{
    SqliteStmt st(*db_, std::string("SELECT ") + kTitleColumns +
                            " FROM titles t JOIN media m ON m.id = t.medium_id ORDER BY m.label, t.id");
    std::vector<CatalogHit> out;
    while (st.Step())
        out.push_back(HitOf(st));
    return out;
}

std::vector<CatalogHit> SqliteCatalogStore::TitlesWithKey(const std::string& key)
{
    SqliteStmt st(*db_, std::string("SELECT ") + kTitleColumns +
                            " FROM titles t JOIN media m ON m.id = t.medium_id WHERE t.title_key = ?1 ORDER BY m.label, t.id");
    st.Bind(1, key);
    std::vector<CatalogHit> out;
    while (st.Step())
        out.push_back(HitOf(st));
    return out;
}


CatalogMatches SqliteCatalogStore::MatchesForKeys(const std::vector<std::string>& keys, bool anyFormat)
{
    // One shared lock for all the look-ups, and one state of the file.
    SqliteReadTransaction read(*db_);
    // In key order the only pages read again are the few on the way down
    // from the root: a small cache holds them, and thousands of pages read
    // once each then reuse a few buffers instead of taking new memory.
    SmallPageCache cache(*db_);
    std::unordered_map<std::int64_t, std::string> labels, paths;
    for (const auto& m : ListMedia()) {
        labels.emplace(m.id, m.label);
        paths.emplace(m.id, m.path);
    }

    CatalogMatches out;
    // A key holds only 0-9 and A-Z before the dot of its extension, and
    // "." < "/" < "0": the keys from KEY up to KEY + "/" are KEY itself and
    // KEY with any extension, one range of the key index.
    // The columns are those of the key index (titles_check), which answers
    // alone: no page of the table is read. The check compares no details.
    SqliteStmt st(*db_, anyFormat ? "SELECT medium_id, id, name, dim_mb, data, path, db, ris FROM titles "
                                    "WHERE title_key >= ?1 AND title_key < ?1 || '/'"
                                  : "SELECT medium_id, id, name, dim_mb, data, path, db, ris FROM titles "
                                    "WHERE title_key = ?1");
    for (const auto& key : keys) {
        st.Bind(1, key);
        bool found = false;
        std::string bestLabel;
        std::int64_t bestId = 0;
        while (st.Step()) {
            const std::int64_t medium = st.Int(0), id = st.Int(1);
            const std::string& label = labels[medium];
            if (found && (label > bestLabel || (label == bestLabel && id > bestId)))
                continue;
            found = true;
            bestLabel = label;
            bestId = id;
            TMediaTitle t = StoredTitleOf(st, 2, paths[medium]);
            if (out.titles.size() == out.ids.size())
                out.titles.push_back(std::move(t));
            else
                out.titles.back() = std::move(t);
        }
        st.Reset();
        if (found) {
            out.labels.push_back(bestLabel);
            out.ids.push_back(bestId);
        }
    }
    return out;
}

} // namespace vt
