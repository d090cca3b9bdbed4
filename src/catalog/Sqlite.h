#pragma once
// A small owner of SQLite's C API: the connection, a prepared statement
// and a write transaction. Every failure is thrown as a PlatformError that
// names the database file, so the user knows which file is at fault.
#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace vt {

// How a database file is opened. ReadOnly still sees what other programs
// write (it needs the "-shm" file beside it, or the right to make one);
// Immutable reads the file as it stands, for a file in a folder where
// nothing can be made beside it.
enum class SqliteOpen { Create, ReadWrite, ReadOnly, Immutable };

class SqliteDb {
public:
    // Opens the file at `path` (made when missing only with Create).
    // Nothing is read or written yet: a damaged file shows up at the first
    // statement.
    explicit SqliteDb(const std::string& path, SqliteOpen how = SqliteOpen::Create);
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    // Runs one or more statements that give no rows.
    void Exec(const std::string& sql);
    // [[noreturn]] thrower used by the statements: "<what>: <sqlite text> (<file>)".
    [[noreturn]] void Fail(const std::string& what) const;
    std::int64_t LastInsertId() const;
    int Changes() const;
    // The last call failed because another connection held a lock.
    bool Busy() const;
    const std::string& Path() const { return path_; }
    sqlite3* Handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
    std::string path_;
};

class SqliteStmt {
public:
    SqliteStmt(SqliteDb& db, std::string_view sql);
    ~SqliteStmt();
    SqliteStmt(const SqliteStmt&) = delete;
    SqliteStmt& operator=(const SqliteStmt&) = delete;

    // Parameters are numbered from 1, as in SQL's "?1".
    SqliteStmt& Bind(int i, std::int64_t v);
    SqliteStmt& Bind(int i, std::string_view text);
    SqliteStmt& BindBlob(int i, std::string_view bytes);
    SqliteStmt& BindNull(int i);
    SqliteStmt& BindReal(int i, double v);
    // True while a row is there; false at the end.
    bool Step();
    // Step() for a statement that gives no rows.
    void Run();
    // Resets the statement and its bindings for the next use.
    void Reset();

    // Columns are numbered from 0.
    std::int64_t Int(int col) const;
    std::string Text(int col) const; // a BLOB or text column, its bytes
    bool IsNull(int col) const;

private:
    SqliteDb& db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// BEGIN IMMEDIATE on construction: the write lock is taken at once (the busy
// timeout waits for another writer), so the transaction never fails half
// way for want of it. Rolled back unless Commit() was called.
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteDb& db);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;
    void Commit();

private:
    SqliteDb& db_;
    bool open_ = true;
};

// A read transaction: the reads inside it see one state of the file and
// take its shared lock once, not once per statement. Ended on destruction.
class SqliteReadTransaction {
public:
    explicit SqliteReadTransaction(SqliteDb& db);
    ~SqliteReadTransaction();
    SqliteReadTransaction(const SqliteReadTransaction&) = delete;
    SqliteReadTransaction& operator=(const SqliteReadTransaction&) = delete;

private:
    SqliteDb& db_;
};

} // namespace vt
