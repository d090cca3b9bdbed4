#include "catalog/PgCatalogStore.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <unordered_map>

#include "catalog/Postgres.h"
#include "media/MediaDetails.h"
#include "platform/Error.h"
#include "platform/TextCodec.h"

namespace vt {

namespace {

// What the schema's marker row says: the tables are this program's.
constexpr const char* kApplication = "vantaro-catalogo";

// The first of the two numbers of every advisory lock this program takes
// ("VTCA"), so that they meet no other program's.
constexpr std::int64_t kLockClass = 0x56544341;

constexpr const char* kMediumColumns = "SELECT id, label, identity, volume_path, path, scan_time, free_bytes, note, "
                                       "title_count, total_bytes FROM vantaro.media ";

CatalogMedium MediumOf(const PgResult& r, int row)
{
    CatalogMedium m;
    m.id = r.Int(row, 0);
    m.label = r.Text(row, 1);
    m.volume = r.Text(row, 2);
    m.volumePath = r.Text(row, 3);
    m.path = r.Text(row, 4);
    m.scanTime = r.Int(row, 5);
    m.freeBytes = r.IsNull(row, 6) ? -1 : r.Int(row, 6);
    m.note = r.Text(row, 7);
    m.titleCount = r.Int(row, 8);
    m.totalBytes = r.Int(row, 9);
    return m;
}

CatalogMedium FirstMedium(const PgResult& r) { return r.Rows() > 0 ? MediumOf(r, 0) : CatalogMedium{}; }

// The label, the six columns of a title, its medium's folder, its details
// and external subtitles.
constexpr const char* kTitleColumns = "m.label, t.name, t.dim_mb, t.data, t.path, t.db, t.ris, m.path, t.details, "
                                      "t.ext_subs";

// A stored title from the six columns name, dim_mb, data, path, db, ris
// starting at column `first`, and its details and external subtitles from
// the two columns at `detailsAt`.
TMediaTitle TitleOf(const PgResult& r, int row, int first, const std::string& mediumPath, int detailsAt)
{
    TMediaTitle t = StoredTitle(r.Text(row, first), r.Text(row, first + 1), r.Text(row, first + 2),
                                r.Text(row, first + 3), r.Text(row, first + 4), r.Text(row, first + 5), mediumPath);
    if (detailsAt < 0) // the query left them out
        return t;
    MediaDetails d;
    if (!r.IsNull(row, detailsAt) && DecodeDetails(r.Text(row, detailsAt), d))
        t.Details = std::make_shared<const MediaDetails>(std::move(d));
    t.ExtSubs = r.Text(row, detailsAt + 1);
    return t;
}

std::vector<CatalogHit> HitsOf(const PgResult& r)
{
    std::vector<CatalogHit> out;
    out.reserve(static_cast<std::size_t>(r.Rows()));
    for (int i = 0; i < r.Rows(); ++i)
        out.push_back({r.Text(i, 0), TitleOf(r, i, 1, r.Text(i, 7), 8)});
    return out;
}

// The columns details, ext_subs, duration, video_codec, hdr, audio_langs,
// sub_langs of a title, in that order (see kDetailColumns): the details as
// stored (NULL: not read), the external subtitles, and what a query by hand
// would look for (duration in seconds, video codec, HDR kind, audio and
// subtitle languages joined by ","). A file's tags may hold any bytes: a
// text column whose value is not UTF-8 is left NULL, the details keep it.
std::vector<PgValue> DetailValues(const TMediaTitle& t)
{
    std::vector<PgValue> v(7, PgValue::N());
    v[1] = PgValue::B(t.ExtSubs);
    if (!t.Details)
        return v;
    const MediaDetails& d = *t.Details;
    v[0] = PgValue::B(EncodeDetails(d));
    if (!d.read)
        return v;
    if (d.duration >= 0) {
        char buf[64];
        const auto end = std::to_chars(buf, buf + sizeof buf, d.duration).ptr; // never the locale's comma
        v[2] = PgValue::T(std::string_view(buf, static_cast<std::size_t>(end - buf)));
    }
    const std::string texts[] = {d.videoCodec, HdrText(d.hdr), AudioLanguages(d), SubtitleLanguages(d)};
    for (int i = 0; i < 4; ++i)
        if (IsValidUtf8(texts[i]))
            v[3 + i] = PgValue::T(texts[i]);
    return v;
}

constexpr const char* kDetailColumns = "details, ext_subs, duration, video_codec, hdr, audio_langs, sub_langs";

// "details = $N, ..., sub_langs = $N+6" for an UPDATE.
std::string DetailAssignments(int first)
{
    const char* names[] = {"details", "ext_subs", "duration", "video_codec", "hdr", "audio_langs", "sub_langs"};
    const char* casts[] = {"", "", "::double precision", "::text", "::text", "::text", "::text"};
    std::string out;
    for (int i = 0; i < 7; ++i)
        out += std::string(i ? ", " : "") + names[i] + " = $" + std::to_string(first + i) + casts[i];
    return out;
}

// The same values as columns of a COPY row, each after a tab.
void AppendCopyDetails(std::string& row, const TMediaTitle& t)
{
    for (const PgValue& v : DetailValues(t)) {
        row += '\t';
        if (v.kind == PgValue::Bytes)
            AppendCopyBytes(row, v.bytes);
        else if (v.kind == PgValue::Text)
            AppendCopyText(row, v.bytes);
        else
            row += "\\N";
    }
}

// A stable number for a lock's name, the same on every computer.
std::int64_t LockKey(const std::string& name)
{
    std::uint32_t h = 2166136261u;
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    return static_cast<std::int32_t>(h);
}

// A LIKE pattern that matches `word` anywhere.
std::string ContainsPattern(const std::string& word)
{
    std::string p = "%";
    for (char c : word) {
        if (c == '%' || c == '_' || c == '\\')
            p += '\\';
        p += c;
    }
    return p + "%";
}

std::string Hex(const std::string& bytes)
{
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

// How many titles hold each key, changed by `delta` (key -> change), so
// that the duplicate search reads only the keys held more than once. The
// rows are taken in key order: two adds that share keys wait for each
// other, never for each other at once.
void ChangeKeyCounts(PgConnection& c, const std::map<std::string, std::int64_t>& delta)
{
    std::string keys, changes;
    for (const auto& [key, d] : delta) {
        if (d == 0)
            continue;
        keys += (keys.empty() ? "k" : ",k") + Hex(key);
        changes += (changes.empty() ? "" : ",") + std::to_string(d);
    }
    if (keys.empty())
        return;
    c.Exec("INSERT INTO vantaro.key_counts(key, n) SELECT decode(substr(k, 2), 'hex'), d FROM "
           "unnest(string_to_array($1, ','), string_to_array($2, ',')::integer[]) AS x(k, d) ORDER BY 1 "
           "ON CONFLICT (key) DO UPDATE SET n = key_counts.n + excluded.n",
           {PgValue::T(keys), PgValue::T(changes)});
    c.Exec("DELETE FROM vantaro.key_counts WHERE n <= 0 AND key IN (SELECT decode(substr(k, 2), 'hex') FROM "
           "unnest(string_to_array($1, ',')) k)",
           {PgValue::T(keys)});
}

void WriteSchemaV1(PgConnection& c, const std::string& trigramSchema)
{
    c.Script(R"(
        CREATE TABLE vantaro.catalogue(application text NOT NULL, version integer NOT NULL);
        CREATE TABLE vantaro.media(
          id bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
          label bytea NOT NULL UNIQUE,
          identity bytea NOT NULL,
          volume_path bytea NOT NULL,
          path bytea NOT NULL,
          scan_time bigint NOT NULL,
          free_bytes bigint,
          note bytea NOT NULL DEFAULT ''::bytea,
          title_count bigint NOT NULL DEFAULT 0,
          total_bytes bigint NOT NULL DEFAULT 0,
          UNIQUE (identity, volume_path));
        CREATE TABLE vantaro.titles(
          id bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
          medium_id bigint NOT NULL REFERENCES vantaro.media(id) ON DELETE CASCADE,
          name bytea NOT NULL,
          dim_mb bytea NOT NULL,
          data bytea NOT NULL,
          path bytea NOT NULL,
          db bytea NOT NULL,
          ris bytea NOT NULL,
          title_key bytea NOT NULL,
          display text NOT NULL,
          folded text NOT NULL,
          width integer,
          height integer,
          size_bytes bigint,
          sort_name bytea NOT NULL);
        CREATE INDEX titles_medium ON vantaro.titles(medium_id);
        CREATE INDEX titles_check ON vantaro.titles(title_key, medium_id);
        CREATE INDEX titles_sort ON vantaro.titles(sort_name, title_key);
        CREATE TABLE vantaro.key_counts(key bytea PRIMARY KEY, n integer NOT NULL);
        CREATE INDEX key_counts_held_again ON vantaro.key_counts(key) WHERE n > 1;
    )");
    // The search of 3 characters or more: the folded names' trigrams.
    c.Exec("CREATE INDEX titles_folded ON vantaro.titles USING gin (folded " + trigramSchema + ".gin_trgm_ops)");
    c.Exec("INSERT INTO vantaro.catalogue(application, version) VALUES ($1, 1)", {PgValue::T(kApplication)});
}

// Columns of many rows as array values, one row added at a time: bytes in
// hex (the statement decodes them), texts and numbers as they are.
class ArrayColumns {
public:
    explicit ArrayColumns(std::size_t columns) : items_(columns) {}
    void AddRow(const std::vector<PgValue>& row)
    {
        for (std::size_t i = 0; i < items_.size(); ++i) {
            std::string& out = items_[i];
            if (!out.empty())
                out += ',';
            const PgValue& v = row[i];
            if (v.kind == PgValue::Null) {
                out += "NULL";
                continue;
            }
            const std::string text = v.kind == PgValue::Bytes ? Hex(v.bytes)
                                     : v.kind == PgValue::Int ? std::to_string(v.number)
                                                              : v.bytes;
            out += '"';
            for (char ch : text) {
                if (ch == '"' || ch == '\\')
                    out += '\\';
                out += ch;
            }
            out += '"';
        }
        ++rows_;
    }
    std::size_t Rows() const { return rows_; }
    std::vector<PgValue> Values() const
    {
        std::vector<PgValue> v;
        for (const auto& items : items_)
            v.push_back(PgValue::T("{" + items + "}"));
        return v;
    }

private:
    std::vector<std::string> items_;
    std::size_t rows_ = 0;
};

// Version 2: what is inside each title (its details, NULL until a scan that
// reads them stores the medium again) and the languages of the subtitle
// files beside it. IF NOT EXISTS: a schema whose number was set back by
// hand may have some of the columns already.
void AddVersion2(PgConnection& c)
{
    c.Script(R"(
        ALTER TABLE vantaro.titles
          ADD COLUMN IF NOT EXISTS details bytea,
          ADD COLUMN IF NOT EXISTS ext_subs bytea NOT NULL DEFAULT ''::bytea,
          ADD COLUMN IF NOT EXISTS duration double precision,
          ADD COLUMN IF NOT EXISTS video_codec text,
          ADD COLUMN IF NOT EXISTS hdr text,
          ADD COLUMN IF NOT EXISTS audio_langs text,
          ADD COLUMN IF NOT EXISTS sub_langs text;
    )");
}

} // namespace

PgCatalogStore::PgCatalogStore(const std::string& uri, CatalogOpen how, int addWaitMs)
    : c_(std::make_unique<PgConnection>(uri)), addWaitMs_(addWaitMs)
{
    OpenSchema(how == CatalogOpen::CreateIfMissing);
}

PgCatalogStore::~PgCatalogStore() = default;

std::string PgCatalogStore::Name() const { return c_->Name(); }

void PgCatalogStore::RequireWritable() const
{
    if (readOnly_)
        throw PlatformError("Il catalogo è in sola lettura: " + c_->Name());
}

void PgCatalogStore::OpenSchema(bool mayCreate)
{
    PgConnection& c = *c_;
    const std::string& name = c.Name();
    // What the database holds of the schema: whether it is there, how many
    // tables it has, and the marker row's words when it has that table.
    // (One statement: opening the catalogue is part of every search's time.)
    auto look = [&](int& relations, std::string& application, std::int64_t& version) {
        PgResult r = c.Exec("SELECT (SELECT count(*) FROM pg_class k JOIN pg_namespace n ON n.oid = k.relnamespace "
                            "WHERE n.nspname = 'vantaro' AND k.relkind IN ('r', 'v', 'm', 'f', 'p')), "
                            "to_regclass('vantaro.catalogue') IS NOT NULL, "
                            "current_setting('transaction_read_only') = 'on'");
        relations = static_cast<int>(r.Int(0, 0));
        readOnly_ = r.Int(0, 2) != 0;
        application.clear();
        version = 0;
        if (r.Int(0, 1)) {
            try {
                PgResult marker = c.Exec("SELECT application, version FROM vantaro.catalogue");
                if (marker.Rows() == 1) {
                    application = marker.Text(0, 0);
                    version = marker.Int(0, 1);
                }
            } catch (const PlatformError&) {
                if (c.Lost())
                    throw;
                application = "?"; // a table of that name, but not ours
            }
        }
    };
    auto refuseForeign = [&] {
        throw PlatformError("Il database ha già uno schema \"vantaro\" con tabelle di un altro programma: non è un "
                            "catalogo di Vantaro, lasciato com'è (" + name + ")");
    };
    int relations = 0;
    std::string application;
    std::int64_t version = 0;
    look(relations, application, version);
    if (relations > 0 && application != kApplication)
        refuseForeign();
    if (version > kPgCatalogSchemaVersion)
        throw PlatformError("Il catalogo è di una versione più recente del programma: " + name);
    if (relations > 0 && version == kPgCatalogSchemaVersion)
        return;
    if (relations == 0 && !mayCreate)
        throw PlatformError(kCatalogNotFoundText + name);
    const std::string encoding = c.Exec("SELECT pg_encoding_to_char(encoding) FROM pg_database WHERE datname = "
                                        "current_database()").Text(0, 0);
    if (encoding != "UTF8")
        throw PlatformError("Il database del catalogo deve essere in UTF8 (createdb -E UTF8), non in " + encoding +
                            ": " + name);
    PgTransaction tx(c);
    // One computer makes or migrates the schema; the others wait for it
    // and then find it done.
    c.Exec("SELECT pg_advisory_xact_lock($1::int, 0)", {PgValue::I(kLockClass)});
    look(relations, application, version);
    if (relations > 0 && application != kApplication)
        refuseForeign();
    if (version > kPgCatalogSchemaVersion)
        throw PlatformError("Il catalogo è di una versione più recente del programma: " + name);
    if (relations == 0) {
        c.Exec("CREATE SCHEMA IF NOT EXISTS vantaro");
        // The trigram operators, where the database has them already, else
        // in the catalogue's own schema.
        PgResult ext = c.Exec("SELECT n.nspname FROM pg_extension e JOIN pg_namespace n ON n.oid = e.extnamespace "
                              "WHERE e.extname = 'pg_trgm'");
        std::string trigramSchema = "vantaro";
        if (ext.Rows() > 0)
            trigramSchema = ext.Text(0, 0);
        else
            c.Exec("CREATE EXTENSION pg_trgm WITH SCHEMA vantaro");
        std::string quoted = "\"";
        for (char ch : trigramSchema)
            quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
        WriteSchemaV1(c, quoted + "\"");
        version = 1;
    }
    // Later versions are added here, each from the one before.
    if (version < 2)
        AddVersion2(c);
    c.Exec("UPDATE vantaro.catalogue SET version = $1::int", {PgValue::I(kPgCatalogSchemaVersion)});
    tx.Commit();
}

CatalogMedium PgCatalogStore::MediumById(std::int64_t id)
{
    return FirstMedium(c_->Exec(std::string(kMediumColumns) + "WHERE id = $1", {PgValue::I(id)}));
}

CatalogMedium PgCatalogStore::MediumByLabel(const std::string& label)
{
    return FirstMedium(c_->Exec(std::string(kMediumColumns) + "WHERE label = $1", {PgValue::B(label)}));
}

CatalogMedium PgCatalogStore::FindMedium(const std::string& volume, const std::string& volumePath)
{
    return FirstMedium(c_->Exec(std::string(kMediumColumns) + "WHERE identity = $1 AND volume_path = $2",
                                {PgValue::B(volume), PgValue::B(volumePath)}));
}

std::vector<CatalogMedium> PgCatalogStore::ListMedia()
{
    PgResult r = c_->Exec(std::string(kMediumColumns) + "ORDER BY label");
    std::vector<CatalogMedium> out;
    for (int i = 0; i < r.Rows(); ++i)
        out.push_back(MediumOf(r, i));
    return out;
}

CatalogAddResult PgCatalogStore::AddMedium(const CatalogMedium& medium, const std::vector<CatalogTitleInput>& titles)
{
    RequireWritable();
    try {
        return AddInTransaction(medium, titles);
    } catch (const PlatformError&) {
        // A lock held longer than the add waits: another computer is
        // storing that disk, or a medium of that label, or holds the tables.
        if (c_->LastState() == "55P03")
            throw PlatformError("Un altro computer sta salvando nel catalogo lo stesso disco (o un media con "
                                "l'etichetta \"" + medium.label + "\"): catalogo non modificato, riprovare tra poco (" +
                                c_->Name() + ")");
        throw;
    }
}

CatalogAddResult PgCatalogStore::AddInTransaction(const CatalogMedium& medium, const std::vector<CatalogTitleInput>& titles)
{
    PgConnection& c = *c_;
    PgTransaction tx(c);
    // Another computer storing the same disk, or a medium of the same
    // label, is waited for, for a while: then this add sees what it stored
    // (and becomes a re-scan of it) instead of making a second copy.
    c.Exec("SELECT set_config('lock_timeout', $1, true)", {PgValue::T(std::to_string(addWaitMs_) + "ms")});
    std::vector<std::int64_t> keys{LockKey("label\n" + medium.label)};
    if (IsDiskIdentity(medium.volume))
        keys.push_back(LockKey("disk\n" + medium.volume + '\n' + medium.volumePath));
    if (medium.id != 0)
        keys.push_back(LockKey("id\n" + std::to_string(medium.id)));
    std::sort(keys.begin(), keys.end()); // always in one order: no two adds wait for each other
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    for (std::int64_t k : keys)
        c.Exec("SELECT pg_advisory_xact_lock($1::int, $2::int)", {PgValue::I(kLockClass), PgValue::I(k)});
    CatalogAddResult r;
    r.label = medium.label;
    r.titleCount = static_cast<std::int64_t>(titles.size());
    const AddTarget target = ChooseAddTarget(*this, medium);
    r.unknownIdentity = !IsDiskIdentity(target.identity);
    std::int64_t total = 0;
    for (const auto& t : titles)
        total += t.bytes > 0 ? t.bytes : 0;
    const PgValue freeBytes = medium.freeBytes >= 0 ? PgValue::I(medium.freeBytes) : PgValue::N();

    std::int64_t mediumId = target.old.id;
    if (mediumId == 0) {
        mediumId = c.Exec("INSERT INTO vantaro.media(label, identity, volume_path, path, scan_time, free_bytes, note, "
                          "title_count, total_bytes) VALUES ($1, $2, $3, $4, $5, $6::bigint, $7, $8, $9) RETURNING id",
                          {PgValue::B(medium.label), PgValue::B(target.identity), PgValue::B(target.volumePath),
                           PgValue::B(medium.path), PgValue::I(medium.scanTime), freeBytes, PgValue::B(medium.note),
                           PgValue::I(r.titleCount), PgValue::I(total)})
                       .Int(0, 0);
    } else {
        r.rescan = true;
        c.Exec("UPDATE vantaro.media SET label = $2, path = $3, scan_time = $4, free_bytes = $5::bigint, "
               "title_count = $6, total_bytes = $7, note = CASE WHEN $8 = ''::bytea THEN note ELSE $8 END, "
               "identity = $9, volume_path = $10 WHERE id = $1",
               {PgValue::I(mediumId), PgValue::B(medium.label), PgValue::B(medium.path), PgValue::I(medium.scanTime),
                freeBytes, PgValue::I(r.titleCount), PgValue::I(total), PgValue::B(medium.note),
                PgValue::B(target.identity), PgValue::B(target.volumePath)});
    }

    std::vector<StoredTitleFields> stored;
    std::unordered_map<std::int64_t, std::string> storedKeys;
    std::map<std::string, std::int64_t> keyDelta;
    if (r.rescan) {
        PgResult st = c.Exec("SELECT id, path, name, dim_mb, data, db, ris, size_bytes, title_key FROM vantaro.titles WHERE "
                             "medium_id = $1",
                             {PgValue::I(mediumId)});
        stored.reserve(static_cast<std::size_t>(st.Rows()));
        for (int i = 0; i < st.Rows(); ++i) {
            StoredTitleFields f;
            f.id = st.Int(i, 0);
            f.folder = st.Text(i, 1);
            f.name = st.Text(i, 2);
            f.fields.DimMB = st.Text(i, 3);
            f.fields.Data = st.Text(i, 4);
            f.fields.DB = st.Text(i, 5);
            f.fields.Ris = st.Text(i, 6);
            f.bytes = st.IsNull(i, 7) ? -1 : st.Int(i, 7);
            storedKeys.emplace(f.id, st.Text(i, 8));
            stored.push_back(std::move(f));
        }
    }
    const TitleChanges changes = CompareTitles(stored, titles, medium.path);

    std::vector<bool> updated(titles.size(), false);
    for (const auto& [id, i] : changes.updates) {
        const CatalogTitleInput& in = titles[i];
        const TMediaTitle& t = in.title;
        const TitleRow row = TitleRowOf(t, medium.path);
        std::vector<PgValue> values{PgValue::I(id), PgValue::B(t.DimMB), PgValue::B(t.Data), PgValue::B(t.DB),
                                    PgValue::B(t.Ris), row.width >= 0 ? PgValue::I(row.width) : PgValue::N(),
                                    row.width >= 0 ? PgValue::I(row.height) : PgValue::N(),
                                    in.bytes >= 0 ? PgValue::I(in.bytes) : PgValue::N()};
        for (PgValue& v : DetailValues(t))
            values.push_back(std::move(v));
        c.Exec("UPDATE vantaro.titles SET dim_mb = $2, data = $3, db = $4, ris = $5, width = $6::int, height = "
               "$7::int, size_bytes = $8::bigint, " + DetailAssignments(9) + " WHERE id = $1",
               values);
        updated[i] = true;
    }
    if (r.rescan) {
        // A title the scan did not change keeps the details stored for it,
        // unless the scan read them: the details of a catalogue from before
        // they were read come with the next add of its disk that reads them.
        std::unordered_map<std::string, std::int64_t> idOf;
        for (const auto& f : stored)
            idOf.emplace(f.folder + '\0' + f.name, f.id);
        std::vector<bool> inserted(titles.size(), false);
        for (std::size_t i : changes.inserts)
            inserted[i] = true;
        // In two statements however many titles: a disk holds thousands.
        ArrayColumns refresh(8), subsOnly(2);
        for (std::size_t i = 0; i < titles.size(); ++i) {
            if (updated[i] || inserted[i])
                continue;
            const TMediaTitle& t = titles[i].title;
            const auto it = idOf.find(StoredFolderOf(t.Path, medium.path) + '\0' + t.Titolo);
            if (it == idOf.end())
                continue;
            if (t.Details) {
                std::vector<PgValue> row{PgValue::I(it->second)};
                for (PgValue& v : DetailValues(t))
                    row.push_back(std::move(v));
                refresh.AddRow(row);
            } else {
                subsOnly.AddRow({PgValue::I(it->second), PgValue::B(t.ExtSubs)});
            }
        }
        if (refresh.Rows() > 0)
            c.Exec("UPDATE vantaro.titles t SET details = decode(x.d, 'hex'), ext_subs = decode(x.e, 'hex'), "
                   "duration = x.du, video_codec = x.vc, hdr = x.h, audio_langs = x.a, sub_langs = x.s FROM "
                   "unnest($1::text::bigint[], $2::text::text[], $3::text::text[], $4::text::double precision[], "
                   "$5::text::text[], $6::text::text[], $7::text::text[], $8::text::text[]) AS x(id, d, e, du, vc, h, "
                   "a, s) WHERE t.id = x.id",
                   refresh.Values());
        if (subsOnly.Rows() > 0)
            c.Exec("UPDATE vantaro.titles t SET ext_subs = decode(x.e, 'hex') FROM unnest($1::text::bigint[], "
                   "$2::text::text[]) AS x(id, e) WHERE t.id = x.id AND t.ext_subs <> decode(x.e, 'hex')",
                   subsOnly.Values());
    }
    if (!changes.inserts.empty()) {
        // New titles in one COPY, in the scan's order (their numbers too).
        std::string rows;
        const std::string id = std::to_string(mediumId);
        for (std::size_t i : changes.inserts) {
            const CatalogTitleInput& in = titles[i];
            const TMediaTitle& t = in.title;
            const TitleRow row = TitleRowOf(t, medium.path);
            ++keyDelta[row.key];
            rows += id;
            for (const std::string* b : {&t.Titolo, &t.DimMB, &t.Data, &row.folder, &t.DB, &t.Ris, &row.key}) {
                rows += '\t';
                AppendCopyBytes(rows, *b);
            }
            rows += '\t';
            AppendCopyText(rows, row.display);
            rows += '\t';
            AppendCopyText(rows, row.folded);
            rows += '\t';
            rows += row.width >= 0 ? std::to_string(row.width) + '\t' + std::to_string(row.height) : "\\N\t\\N";
            rows += '\t';
            rows += in.bytes >= 0 ? std::to_string(in.bytes) : "\\N";
            rows += '\t';
            AppendCopyBytes(rows, row.sortName);
            AppendCopyDetails(rows, t);
            rows += '\n';
        }
        c.CopyIn(std::string("COPY vantaro.titles(medium_id, name, dim_mb, data, path, db, ris, title_key, display, "
                             "folded, width, height, size_bytes, sort_name, ") +
                     kDetailColumns + ") FROM STDIN",
                 rows);
    }
    if (!changes.deletes.empty()) {
        std::string ids;
        for (std::int64_t id : changes.deletes) {
            ids += (ids.empty() ? "" : ",") + std::to_string(id);
            --keyDelta[storedKeys[id]];
        }
        c.Exec("DELETE FROM vantaro.titles WHERE id = ANY(string_to_array($1, ',')::bigint[])", {PgValue::T(ids)});
    }
    ChangeKeyCounts(c, keyDelta);
    if (r.rescan) {
        r.added = static_cast<int>(changes.inserts.size());
        r.changed = static_cast<int>(changes.updates.size());
        r.removed = static_cast<int>(changes.deletes.size());
    }
    tx.Commit();
    return r;
}

std::vector<CatalogHit> PgCatalogStore::FindFolded(const std::vector<std::string>& longWords,
                                                   const std::vector<std::string>& shortWords, std::size_t limit)
{
    std::string sql = std::string("SELECT ") + kTitleColumns +
                      " FROM vantaro.titles t JOIN vantaro.media m ON m.id = t.medium_id WHERE true";
    std::vector<PgValue> values;
    // LIKE goes through the trigram index; the shorter words are looked
    // for in the names it leaves.
    for (const auto& w : longWords) {
        values.push_back(PgValue::T(ContainsPattern(w)));
        sql += " AND t.folded LIKE $" + std::to_string(values.size());
    }
    for (const auto& w : shortWords) {
        values.push_back(PgValue::T(w));
        sql += " AND strpos(t.folded, $" + std::to_string(values.size()) + ") > 0";
    }
    sql += " ORDER BY m.label, t.folded COLLATE \"C\", t.id";
    if (limit > 0)
        sql += " LIMIT " + std::to_string(limit);
    return HitsOf(c_->Exec(sql, values));
}

bool PgCatalogStore::RemoveMedium(const std::string& label)
{
    RequireWritable();
    PgTransaction tx(*c_);
    PgResult m = c_->Exec("SELECT id FROM vantaro.media WHERE label = $1 FOR UPDATE", {PgValue::B(label)});
    if (m.Rows() == 0)
        return false;
    const PgValue id = PgValue::I(m.Int(0, 0));
    // The counts of its titles' keys go down first; the titles go with
    // their medium.
    c_->Exec("UPDATE vantaro.key_counts k SET n = k.n - g.n FROM (SELECT title_key, count(*) AS n FROM vantaro.titles "
             "WHERE medium_id = $1 GROUP BY title_key) g WHERE k.key = g.title_key",
             {id});
    c_->Exec("DELETE FROM vantaro.key_counts k USING (SELECT DISTINCT title_key FROM vantaro.titles WHERE medium_id = "
             "$1) g WHERE k.key = g.title_key AND k.n <= 0",
             {id});
    c_->Exec("DELETE FROM vantaro.media WHERE id = $1", {id});
    tx.Commit();
    return true;
}

bool PgCatalogStore::EditMedium(const std::string& label, const std::string& newLabel, const std::string& note)
{
    RequireWritable();
    PgTransaction tx(*c_);
    c_->Exec("SELECT set_config('lock_timeout', $1, true)", {PgValue::T(std::to_string(addWaitMs_) + "ms")});
    c_->Exec("SELECT pg_advisory_xact_lock($1::int, $2::int)",
             {PgValue::I(kLockClass), PgValue::I(LockKey("label\n" + newLabel))});
    const CatalogMedium m = MediumByLabel(label);
    if (m.id == 0)
        return false;
    if (const CatalogMedium other = MediumByLabel(newLabel); other.id != 0 && other.id != m.id)
        throw PlatformError("L'etichetta \"" + newLabel + "\" è già di un altro media del catalogo");
    c_->Exec("UPDATE vantaro.media SET label = $2, note = $3 WHERE id = $1",
             {PgValue::I(m.id), PgValue::B(newLabel), PgValue::B(note)});
    tx.Commit();
    return true;
}

std::vector<TMediaTitle> PgCatalogStore::LoadMediumTitles(const std::string& label)
{
    PgTransaction read(*c_, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    if (MediumByLabel(label).id == 0)
        throw PlatformError("Media non presente nel catalogo: " + label);
    PgResult r = c_->Exec(std::string("SELECT ") + kTitleColumns +
                              " FROM vantaro.titles t JOIN vantaro.media m ON m.id = t.medium_id WHERE m.label = $1 "
                              "ORDER BY t.id",
                          {PgValue::B(label)});
    std::vector<TMediaTitle> out;
    for (auto& h : HitsOf(r))
        out.push_back(std::move(h.title));
    return out;
}

std::vector<CatalogTitleInput> PgCatalogStore::MediumTitleInputs(const std::string& label)
{
    PgTransaction read(*c_, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    if (MediumByLabel(label).id == 0)
        throw PlatformError("Media non presente nel catalogo: " + label);
    PgResult r = c_->Exec(std::string("SELECT ") + kTitleColumns +
                              ", t.size_bytes FROM vantaro.titles t JOIN vantaro.media m ON m.id = t.medium_id "
                              "WHERE m.label = $1 ORDER BY t.id",
                          {PgValue::B(label)});
    std::vector<CatalogTitleInput> out;
    for (int i = 0; i < r.Rows(); ++i)
        out.push_back({TitleOf(r, i, 1, r.Text(i, 7), 8), r.IsNull(i, 10) ? -1 : r.Int(i, 10)});
    return out;
}

std::vector<CatalogDuplicate> PgCatalogStore::FindDuplicates(const DuplicateCriteria& criteria, const FormatSettings& fs)
{
    PgConnection& c = *c_;
    PgTransaction read(c, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"); // one state of the catalogue
    if (criteria.anyFormat)
        return DuplicatesOverEveryTitle(AllTitles(), criteria, fs);
    std::unordered_map<std::int64_t, std::string> labels, paths;
    for (const auto& m : ListMedia()) {
        labels.emplace(m.id, m.label);
        paths.emplace(m.id, m.path);
    }
    std::vector<DuplicateCandidate> rows;
    {
        PgResult r = c.Exec("SELECT t.sort_name, t.title_key, t.id, t.medium_id, t.name, t.dim_mb, t.data, t.path, "
                            "t.db, t.ris, t.details, t.ext_subs FROM vantaro.key_counts k JOIN vantaro.titles t ON t.title_key = k.key "
                            "WHERE k.n > 1");
        rows.reserve(static_cast<std::size_t>(r.Rows()));
        for (int i = 0; i < r.Rows(); ++i) {
            DuplicateCandidate d;
            d.sortName = r.Text(i, 0);
            d.key = r.Text(i, 1);
            d.id = r.Int(i, 2);
            d.hit.label = labels[r.Int(i, 3)];
            d.hit.title = TitleOf(r, i, 4, paths[r.Int(i, 3)], 10);
            rows.push_back(std::move(d));
        }
    }
    return PairDuplicates(std::move(rows), criteria, [&](const std::string& from, const std::string& to,
                                                         const std::string& first) {
        return c.Exec("SELECT 1 FROM vantaro.titles WHERE sort_name >= $1 AND sort_name <= $2 AND "
                      "substr(title_key, 1, 1) <> $3 LIMIT 1",
                      {PgValue::B(from), PgValue::B(to), PgValue::B(first)})
                   .Rows() > 0;
    });
}

std::vector<CatalogHit> PgCatalogStore::AllTitles()
{
    return HitsOf(c_->Exec(std::string("SELECT ") + kTitleColumns +
                           " FROM vantaro.titles t JOIN vantaro.media m ON m.id = t.medium_id ORDER BY m.label, t.id"));
}

std::vector<CatalogHit> PgCatalogStore::TitlesWithKey(const std::string& key)
{
    return HitsOf(c_->Exec(std::string("SELECT ") + kTitleColumns +
                               " FROM vantaro.titles t JOIN vantaro.media m ON m.id = t.medium_id WHERE t.title_key = "
                               "$1 ORDER BY m.label, t.id",
                           {PgValue::B(key)}));
}

CatalogMatches PgCatalogStore::MatchesForKeys(const std::vector<std::string>& keys, bool anyFormat)
{
    CatalogMatches out;
    if (keys.empty())
        return out;
    // The keys travel as one value, each in hex, so that any byte of a
    // name's extension passes; for each the first title by label and
    // number. A key's titles with any extension are KEY up to KEY + "/"
    // ("." < "/" < "0", and a key holds only 0-9 and A-Z before its dot).
    std::string joined;
    for (const auto& k : keys)
        joined += (joined.empty() ? "k" : ",k") + Hex(k); // "k": an empty key is a value too
    const std::string match = anyFormat ? "t.title_key >= k.key AND t.title_key < k.key || '\\x2f'::bytea"
                                        : "t.title_key = k.key";
    PgResult r = c_->Exec("WITH k(key) AS (SELECT decode(substr(x, 2), 'hex') FROM unnest(string_to_array($1, ',')) x) "
                          "SELECT DISTINCT ON (k.key) m.label, t.id, t.name, t.dim_mb, t.data, t.path, t.db, t.ris, "
                          "m.path FROM k JOIN vantaro.titles t ON " + match +
                              " JOIN vantaro.media m ON m.id = t.medium_id ORDER BY k.key, m.label, t.id",
                          {PgValue::T(joined)});
    for (int i = 0; i < r.Rows(); ++i) {
        out.labels.push_back(r.Text(i, 0));
        out.ids.push_back(r.Int(i, 1));
        out.titles.push_back(TitleOf(r, i, 2, r.Text(i, 8), -1));
    }
    return out;
}

} // namespace vt
