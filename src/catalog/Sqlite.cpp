/*
 * Wraps SQLite's C API in owners that throw PlatformError naming the file. SqliteDb holds one
 * connection, and SqliteStmt prepares, binds and steps a statement on a connection it borrows. The
 * two transaction classes issue BEGIN when built and end the transaction when destroyed.
 * Statements and transactions keep a reference to their SqliteDb, so the connection must outlive
 * them. Destructors ignore SQLite's result codes, while every other failure goes through Fail or
 * Exec.
 */
#include "catalog/Sqlite.h"

#include <sqlite3.h>

#include "platform/Error.h"

namespace vt {

namespace {

// `path` as an SQLite URI ("file:" and the path, every byte outside the
// plain ones as %HH), so that no name can add parameters of its own.
std::string FileUri(const std::string& path)
{
    static const char* hex = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : path) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
            c == '_' || c == '.' || c == '~')
            uri += static_cast<char>(c);
        else {
            uri += '%';
            uri += hex[c >> 4];
            // Each unsafe byte becomes two hex digits, high nibble first: a space (0x20) gives 2
            // and then 0, so "a b" becomes "file:a%20b".
            uri += hex[c & 15];
        }
    }
    return uri;
}

} // namespace

SqliteDb::SqliteDb(const std::string& path, SqliteOpen how) : path_(path)
{
    // NOMUTEX leaves the connection without its own mutex, so two threads must not use it at once.
    int flags = SQLITE_OPEN_NOMUTEX;
    std::string name = path;
    switch (how) {
    case SqliteOpen::Create: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    case SqliteOpen::ReadWrite: flags |= SQLITE_OPEN_READWRITE; break;
    case SqliteOpen::ReadOnly: flags |= SQLITE_OPEN_READONLY; break;
    case SqliteOpen::Immutable:
        flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
        // The escaped path keeps a "?" or "#" in the file name from being read as the start of URI
        // parameters; SQLITE_OPEN_URI is needed for "immutable" to be parsed.
        name = FileUri(path) + "?immutable=1";
        break;
    }
    const int rc = sqlite3_open_v2(name.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // On failure open_v2 may still return a handle that holds the message and must be closed;
        // with no handle only the code's generic text exists.
        const std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        db_ = nullptr;
        throw PlatformError("Catalogo non aperto: " + why + " (" + path + ")");
    }
    // Extended codes are on, which is why Busy masks the low byte: SQLITE_BUSY_SNAPSHOT (517) &
    // 0xff is SQLITE_BUSY (5).
    sqlite3_extended_result_codes(db_, 1);
}

SqliteDb::~SqliteDb() { sqlite3_close_v2(db_); }

void SqliteDb::Exec(const std::string& sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        // Exec's own message is preferred; it is allocated by SQLite and must go back through
        // sqlite3_free.
        const std::string why = err ? err : sqlite3_errmsg(db_);
        sqlite3_free(err);
        throw PlatformError("Errore del catalogo: " + why + " (" + path_ + ")");
    }
}

void SqliteDb::Fail(const std::string& what) const
{
    throw PlatformError(what + ": " + sqlite3_errmsg(db_) + " (" + path_ + ")");
}

std::int64_t SqliteDb::LastInsertId() const { return sqlite3_last_insert_rowid(db_); }
int SqliteDb::Changes() const { return sqlite3_changes(db_); }
bool SqliteDb::Busy() const { return (sqlite3_extended_errcode(db_) & 0xff) == SQLITE_BUSY; }

SqliteStmt::SqliteStmt(SqliteDb& db, std::string_view sql) : db_(db)
{
    if (sqlite3_prepare_v2(db.Handle(), sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK)
        db.Fail("Errore del catalogo");
}

SqliteStmt::~SqliteStmt() { sqlite3_finalize(stmt_); }

SqliteStmt& SqliteStmt::Bind(int i, std::int64_t v)
{
    if (sqlite3_bind_int64(stmt_, i, v) != SQLITE_OK)
        db_.Fail("Errore del catalogo");
    return *this;
}

SqliteStmt& SqliteStmt::BindReal(int i, double v)
{
    if (sqlite3_bind_double(stmt_, i, v) != SQLITE_OK)
        db_.Fail("Errore del catalogo");
    return *this;
}

SqliteStmt& SqliteStmt::Bind(int i, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view only has to live through this
    // call.
    if (sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        db_.Fail("Errore del catalogo");
    return *this;
}

SqliteStmt& SqliteStmt::BindBlob(int i, std::string_view bytes)
{
    if (sqlite3_bind_blob(stmt_, i, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        db_.Fail("Errore del catalogo");
    return *this;
}

SqliteStmt& SqliteStmt::BindNull(int i)
{
    if (sqlite3_bind_null(stmt_, i) != SQLITE_OK)
        db_.Fail("Errore del catalogo");
    return *this;
}

bool SqliteStmt::Step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Fail never returns, so no value is needed after it.
    db_.Fail("Errore del catalogo");
}

void SqliteStmt::Run()
{
    while (Step()) {
    }
    Reset();
}

void SqliteStmt::Reset()
{
    sqlite3_reset(stmt_);
    // After clearing, any parameter left unbound on the next run is NULL, and callers rely on this
    // to store NULL by binding nothing.
    sqlite3_clear_bindings(stmt_);
}

std::int64_t SqliteStmt::Int(int col) const { return sqlite3_column_int64(stmt_, col); }

std::string SqliteStmt::Text(int col) const
{
    // Reading through the blob accessor gives text and BLOB columns as raw bytes, embedded zero
    // bytes included; a NULL column yields an empty string.
    const void* p = sqlite3_column_blob(stmt_, col);
    const int n = sqlite3_column_bytes(stmt_, col);
    return p ? std::string(static_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string();
}

bool SqliteStmt::IsNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

SqliteTransaction::SqliteTransaction(SqliteDb& db) : db_(db) { db_.Exec("BEGIN IMMEDIATE"); }

SqliteTransaction::~SqliteTransaction()
{
    if (open_)
        sqlite3_exec(db_.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteTransaction::Commit()
{
    db_.Exec("COMMIT");
    // open_ is cleared only after COMMIT succeeds, so a failed commit still leaves the destructor
    // to roll back.
    open_ = false;
}

SqliteReadTransaction::SqliteReadTransaction(SqliteDb& db) : db_(db) { db_.Exec("BEGIN"); }

SqliteReadTransaction::~SqliteReadTransaction()
{
    // Nothing was written: ending it cannot lose anything.
    sqlite3_exec(db_.Handle(), "COMMIT", nullptr, nullptr, nullptr);
}

} // namespace vt
