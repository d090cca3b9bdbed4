#include "catalog/Catalog.h"

#include <algorithm>
#include <random>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <unordered_map>

#include "archive/TitleKey.h"
#include "catalog/Sqlite.h"
#include "catalog/TextFold.h"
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

// The label, the six columns of a title, its medium's folder.
const char* kTitleColumns = "m.label, t.name, t.dim_mb, t.data, t.path, t.db, t.ris, m.path";

CatalogHit HitOf(const SqliteStmt& st) { return {st.Text(0), StoredTitleOf(st, 1, st.Text(7))}; }

// A token no other medium holds, for the identity of one that could not
// be identified.
std::string UnknownVolume()
{
    std::random_device rd;
    char text[64];
    std::snprintf(text, sizeof text, "%s%08x%08x%08x%08x", kUnknownVolumePrefix, rd(), rd(), rd(), rd());
    return text;
}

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
            const std::string name = read.Text(1);
            std::int64_t w = -1, h = -1;
            ParseResolution(read.Text(2), w, h);
            write.Bind(1, read.Int(0)).Bind(2, DisplayText(name)).Bind(3, FoldForSearch(name));
            if (w >= 0)
                write.Bind(4, w).Bind(5, h);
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

Catalog::Catalog(const std::string& path, CatalogOpen how)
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

Catalog::~Catalog() = default;

void Catalog::RequireWritable() const
{
    if (readOnly_)
        throw PlatformError("Il catalogo è in sola lettura: " + db_->Path());
}

void Catalog::OpenSchema(bool mayCreate)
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
    tx.Commit();
}

CatalogMedium Catalog::MediumById(std::int64_t id)
{
    SqliteStmt st(*db_, std::string(kMediumColumns) + "WHERE id = ?1");
    st.Bind(1, id);
    return st.Step() ? MediumOf(st) : CatalogMedium{};
}

CatalogMedium Catalog::MediumByLabel(const std::string& label)
{
    SqliteStmt st(*db_, std::string(kMediumColumns) + "WHERE label = ?1");
    st.Bind(1, label);
    return st.Step() ? MediumOf(st) : CatalogMedium{};
}

CatalogMedium Catalog::FindMedium(const std::string& volume, const std::string& volumePath)
{
    SqliteStmt st(*db_, std::string(kMediumColumns) + "WHERE identity = ?1 AND volume_path = ?2");
    st.Bind(1, volume).Bind(2, volumePath);
    return st.Step() ? MediumOf(st) : CatalogMedium{};
}

CatalogAddResult Catalog::AddMedium(const CatalogMedium& medium, const std::vector<CatalogTitleInput>& titles)
{
    RequireWritable();
    SqliteDb& db = *db_;
    SqliteTransaction tx(db);
    CatalogAddResult r;
    r.label = medium.label;
    r.titleCount = static_cast<std::int64_t>(titles.size());
    const bool identified = IsDiskIdentity(medium.volume);
    // The medium updated: the one the caller names (a medium the user said
    // this is), else the one of this disk and folder. A medium that could
    // not be identified is never found by its identity.
    CatalogMedium old;
    if (medium.id != 0) {
        old = MediumById(medium.id);
        if (old.id == 0)
            throw PlatformError("Media non presente nel catalogo: " + medium.label);
        if (identified) {
            const CatalogMedium holder = FindMedium(medium.volume, medium.volumePath);
            if (holder.id != 0 && holder.id != old.id)
                throw PlatformError("Il disco è già nel catalogo come \"" + holder.label + "\"");
        }
    } else if (identified)
        old = FindMedium(medium.volume, medium.volumePath);
    {
        SqliteStmt other(db, "SELECT 1 FROM media WHERE label = ?1 AND id <> ?2");
        other.Bind(1, medium.label).Bind(2, old.id);
        if (other.Step())
            throw PlatformError("L'etichetta \"" + medium.label +
                                "\" è già di un altro media del catalogo: sceglierne un'altra o togliere prima quel media");
    }
    // A medium identified now keeps its disk's identity from now on.
    const std::string identity = identified ? medium.volume : old.id != 0 ? old.volume : UnknownVolume();
    const std::string volumePath = identified || old.id == 0 ? medium.volumePath : old.volumePath;
    r.unknownIdentity = !IsDiskIdentity(identity);
    std::int64_t total = 0;
    for (const auto& t : titles)
        total += t.bytes > 0 ? t.bytes : 0;

    std::int64_t mediumId = old.id;
    if (mediumId == 0) {
        SqliteStmt ins(db, "INSERT INTO media(label, identity, volume_path, path, scan_time, free_bytes, note, "
                           "title_count, total_bytes) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
        ins.Bind(1, medium.label).Bind(2, identity).Bind(3, volumePath).BindBlob(4, medium.path);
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
        upd.Bind(6, r.titleCount).Bind(7, total).Bind(8, medium.note).Bind(9, identity).Bind(10, volumePath);
        upd.Run();
    }

    // The titles stored, by folder and name, with what their fields said.
    struct Stored {
        std::int64_t id;
        std::string fields;
        bool seen = false;
    };
    std::unordered_map<std::string, Stored> stored;
    auto keyOf = [](const std::string& path, const std::string& name) { return path + '\0' + name; };
    if (r.rescan) {
        SqliteStmt st(db, "SELECT id, path, name, dim_mb, data, db, ris, size_bytes FROM titles WHERE medium_id = ?1");
        st.Bind(1, mediumId);
        while (st.Step()) {
            TMediaTitle t;
            t.DimMB = st.Text(3);
            t.Data = st.Text(4);
            t.DB = st.Text(5);
            t.Ris = st.Text(6);
            const std::int64_t bytes = st.IsNull(7) ? -1 : st.Int(7);
            stored.emplace(keyOf(st.Text(1), st.Text(2)), Stored{st.Int(0), FieldsOf(t, bytes)});
        }
    }

    SqliteStmt ins(db, "INSERT INTO titles(medium_id, name, dim_mb, data, path, db, ris, title_key, display, folded, "
                       "width, height, size_bytes, sort_name) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, "
                       "?12, ?13, ?14)");
    SqliteStmt upd(db, "UPDATE titles SET dim_mb = ?2, data = ?3, db = ?4, ris = ?5, width = ?6, height = ?7, "
                       "size_bytes = ?8 WHERE id = ?1");
    for (const auto& in : titles) {
        const TMediaTitle& t = in.title;
        std::int64_t w = -1, h = -1;
        ParseResolution(t.Ris, w, h);
        const std::string folder = StoredFolderOf(t.Path, medium.path);
        auto it = stored.find(keyOf(folder, t.Titolo));
        if (it != stored.end() && !it->second.seen) {
            it->second.seen = true;
            if (it->second.fields == FieldsOf(t, in.bytes))
                continue;
            upd.Bind(1, it->second.id).Bind(2, t.DimMB).Bind(3, t.Data).Bind(4, t.DB).Bind(5, t.Ris);
            if (w >= 0)
                upd.Bind(6, w).Bind(7, h);
            if (in.bytes >= 0)
                upd.Bind(8, in.bytes);
            upd.Run();
            ++r.changed;
            continue;
        }
        ins.Bind(1, mediumId).BindBlob(2, t.Titolo).Bind(3, t.DimMB).Bind(4, t.Data).BindBlob(5, folder);
        ins.Bind(6, t.DB).Bind(7, t.Ris).Bind(8, SmartTitleKey(t.Titolo)).Bind(9, DisplayText(t.Titolo));
        ins.Bind(10, FoldForSearch(t.Titolo));
        if (w >= 0)
            ins.Bind(11, w).Bind(12, h);
        if (in.bytes >= 0)
            ins.Bind(13, in.bytes);
        ins.BindBlob(14, UpperAscii(t.Titolo));
        ins.Run();
        if (r.rescan)
            ++r.added;
    }
    SqliteStmt del(db, "DELETE FROM titles WHERE id = ?1");
    for (const auto& [key, s] : stored) {
        if (s.seen)
            continue;
        del.Bind(1, s.id).Run();
        ++r.removed;
    }
    tx.Commit();
    return r;
}

std::vector<CatalogMedium> Catalog::ListMedia()
{
    SqliteStmt st(*db_, std::string(kMediumColumns) + "ORDER BY label");
    std::vector<CatalogMedium> out;
    while (st.Step())
        out.push_back(MediumOf(st));
    return out;
}

std::vector<CatalogHit> Catalog::FindTitles(const std::vector<std::string>& words, std::size_t limit)
{
    std::vector<std::string> longWords, shortWords;
    for (const auto& w : words) {
        // A word with spaces is several words.
        std::size_t i = 0;
        while (i < w.size()) {
            const std::size_t j = std::min(w.find(' ', i), w.size());
            if (j > i) {
                std::string f = FoldForSearch(w.substr(i, j - i));
                if (!f.empty())
                    (CodePointCount(f) >= 3 ? longWords : shortWords).push_back(std::move(f));
            }
            i = j + 1;
        }
    }
    if (longWords.empty() && shortWords.empty())
        return {};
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

bool Catalog::RemoveMedium(const std::string& label)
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

bool Catalog::EditMedium(const std::string& label, const std::string& newLabel, const std::string& note)
{
    RequireWritable();
    if (newLabel.empty())
        throw PlatformError("L'etichetta del media non può essere vuota");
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

std::vector<TMediaTitle> Catalog::LoadMediumTitles(const std::string& label)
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

namespace {

// CERCA as the list window runs it, over every title of the catalogue: for
// "Stesso film in altro formato", whose pairs can hold two different keys,
// so that the count of each key cannot narrow the titles read.
std::vector<CatalogDuplicate> DuplicatesOverEveryTitle(std::vector<CatalogHit> all, const DuplicateCriteria& criteria,
                                                       const FormatSettings& fs)
{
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

} // namespace

std::vector<CatalogDuplicate> Catalog::FindDuplicates(const DuplicateCriteria& criteria, const FormatSettings& fs)
{
    if (criteria.anyFormat) {
        SqliteReadTransaction read(*db_);
        return DuplicatesOverEveryTitle(AllTitles(), criteria, fs);
    }
    // CERCA puts every title in Titolo order and, within each run of
    // neighbours whose keys start with the same character, pairs the first
    // title of each class (key and chosen fields) with each later one. Only
    // a title whose key is held twice can be in a pair: those are read, in
    // that order (the stored sort name, then label and number, as the
    // stable sort of the list would leave them), and whether two of them
    // share a run is asked of the sort index between them.
    SqliteDb& db = *db_;
    SqliteReadTransaction read(db); // one state of the file, one shared lock
    std::unordered_map<std::int64_t, std::string> labels, paths;
    for (const auto& m : ListMedia()) {
        labels.emplace(m.id, m.label);
        paths.emplace(m.id, m.path);
    }
    struct Row {
        std::string sortName, key;
        std::int64_t id = 0;
        CatalogHit hit;
    };
    std::vector<Row> rows;
    {
        SqliteStmt st(db, "SELECT t.sort_name, t.title_key, t.id, t.medium_id, t.name, t.dim_mb, t.data, t.path, t.db, "
                          "t.ris FROM key_counts k INDEXED BY key_counts_held_again JOIN titles t ON t.title_key = k.key "
                          "WHERE k.n > 1");
        while (st.Step()) {
            Row r;
            r.sortName = st.Text(0);
            r.key = st.Text(1);
            r.id = st.Int(2);
            r.hit.label = labels[st.Int(3)];
            r.hit.title = StoredTitleOf(st, 4, paths[st.Int(3)]);
            rows.push_back(std::move(r));
        }
    }
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (int c = a.sortName.compare(b.sortName); c != 0)
            return c < 0;
        if (a.hit.label != b.hit.label)
            return a.hit.label < b.hit.label;
        return a.id < b.id;
    });
    // A title whose key starts with another character than `first`, sorted
    // from `from` to `to`: it ends the run between them.
    SqliteStmt between(db, "SELECT 1 FROM titles INDEXED BY titles_sort WHERE sort_name >= ?1 AND sort_name <= ?2 "
                           "AND substr(title_key, 1, 1) <> ?3 LIMIT 1");
    auto runEndsBetween = [&](const Row& a, const Row& b) {
        if (a.sortName == b.sortName)
            return false; // every title between has that name, and so that key
        between.BindBlob(1, a.sortName).BindBlob(2, b.sortName).Bind(3, a.key.substr(0, 1));
        const bool ends = between.Step();
        between.Reset();
        return ends;
    };
    auto classOf = [&](const Row& r) {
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
        if (runEndsBetween(rows[open.last], rows[i]))
            open.first = i;
        else
            out.push_back({rows[open.first].hit, rows[i].hit});
        open.last = i;
    }
    return out;
}

std::vector<CatalogHit> Catalog::AllTitles()
{
    SqliteStmt st(*db_, std::string("SELECT ") + kTitleColumns +
                            " FROM titles t JOIN media m ON m.id = t.medium_id ORDER BY m.label, t.id");
    std::vector<CatalogHit> out;
    while (st.Step())
        out.push_back(HitOf(st));
    return out;
}

std::vector<CatalogHit> Catalog::TitlesWithKey(const std::string& key)
{
    SqliteStmt st(*db_, std::string("SELECT ") + kTitleColumns +
                            " FROM titles t JOIN media m ON m.id = t.medium_id WHERE t.title_key = ?1 ORDER BY m.label, t.id");
    st.Bind(1, key);
    std::vector<CatalogHit> out;
    while (st.Step())
        out.push_back(HitOf(st));
    return out;
}

std::string StoredFolderOf(const std::string& folder, const std::string& mediumPath)
{
    if (mediumPath.empty() || folder.compare(0, mediumPath.size(), mediumPath) != 0)
        return folder;
    std::size_t i = mediumPath.size();
    while (i < folder.size() && folder[i] == '/')
        ++i;
    return folder.substr(i);
}

std::string FolderFromStored(const std::string& stored, const std::string& mediumPath)
{
    return !stored.empty() && stored[0] == '/' ? stored : mediumPath + stored;
}

TMediaTitle StoredTitleOf(const SqliteStmt& st, int first, const std::string& mediumPath)
{
    TMediaTitle t;
    t.Titolo = st.Text(first);
    t.DimMB = st.Text(first + 1);
    t.Data = st.Text(first + 2);
    t.Path = FolderFromStored(st.Text(first + 3), mediumPath);
    t.DB = st.Text(first + 4);
    t.Ris = st.Text(first + 5);
    t.InArchive = t.DB != "-";
    return t;
}

CatalogMedium DescribeMedium(const std::string& folder, const std::string& label)
{
    const MediumIdentity id = IdentifyMedium(folder);
    CatalogMedium m;
    m.volume = id.volume;
    m.volumePath = id.volumePath;
    m.label = label.empty() ? id.label : label;
    m.path = folder.empty() || folder.back() != '/' ? folder + "/" : folder;
    m.scanTime = static_cast<std::int64_t>(std::time(nullptr));
    struct statvfs sv {};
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
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    CatalogMedium medium = DescribeMedium(folder, label);
    const auto titles = CatalogTitlesFromScan(media.MediaTitles);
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
    if (r.rescan)
        out += "\naggiunti " + std::to_string(r.added) + ", tolti " + std::to_string(r.removed) + ", cambiati " +
               std::to_string(r.changed);
    if (r.unknownIdentity)
        out += std::string("\n") + kUnknownIdentityText;
    return out;
}

} // namespace vt
