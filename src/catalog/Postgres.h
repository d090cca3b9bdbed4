#pragma once
// A small owner of libpq: the connection, a result, and parameterised
// statements whose values always travel apart from the SQL text. Every
// failure is thrown as a PlatformError that names the server (never with
// its password), and says when the connection itself was lost.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;
struct pg_result;

namespace vt {

// True for a catalogue given as "postgresql://..." or "postgres://...".
bool IsPostgresUri(const std::string& place);

// The address with any password in it taken out, for messages and titles.
std::string UriWithoutPassword(const std::string& uri);

// Whether the address carries a password of its own (user:password@...).
bool UriHasPassword(const std::string& uri);

// Whether every host the address names is this machine (a Unix socket
// folder, localhost, 127.x, ::1): only then may TLS be left to the server.
bool UriHostsAreLocal(const std::string& uri);

// How the program asks for a password the server wants when ~/.pgpass and
// the environment give none: the window sets it; empty means the question
// cannot be asked (the CLI), and the connection is refused with a message
// that says where to put it. The answer is kept in memory for the run only.
using PasswordAsk = std::function<std::optional<std::string>(const std::string& server)>;
void SetPostgresPasswordAsk(PasswordAsk ask);

// One value of a statement: bytes (bytea), text or a 64-bit integer.
struct PgValue {
    enum Kind { Bytes, Text, Int, Null } kind = Null;
    std::string bytes;
    std::int64_t number = 0;
    static PgValue B(std::string_view b) { return {Bytes, std::string(b), 0}; }
    static PgValue T(std::string_view t) { return {Text, std::string(t), 0}; }
    static PgValue I(std::int64_t v) { return {Int, {}, v}; }
    static PgValue N() { return {}; }
};

class PgResult {
public:
    explicit PgResult(pg_result* r) : r_(r) {}
    ~PgResult();
    PgResult(PgResult&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;
    int Rows() const;
    // Columns numbered from 0. Text gives a bytea's or a text's bytes.
    std::string Text(int row, int col) const;
    std::int64_t Int(int row, int col) const;
    bool IsNull(int row, int col) const;

private:
    pg_result* r_;
};

class PgConnection {
public:
    // Connects to `uri`: TLS whenever the server offers it, required for a
    // host that is not this machine unless the address says otherwise.
    explicit PgConnection(const std::string& uri);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Runs a statement with its values; results come in binary form.
    PgResult Exec(const std::string& sql, const std::vector<PgValue>& values = {});
    // Runs several statements of no values and no rows (a schema).
    void Script(const std::string& sql);
    // COPY ... FROM STDIN of rows already in COPY's text form.
    void CopyIn(const std::string& sql, const std::string& rows);

    // The SQLSTATE of the last failure ("" when none or unknown).
    const std::string& LastState() const { return lastState_; }
    // The server address without its password.
    const std::string& Name() const { return name_; }
    bool Lost() const;
    // Ends the transaction open, whatever its state, keeping what the
    // last failure said.
    void Rollback();

    [[noreturn]] void Fail(const std::string& what, pg_result* r);

private:
    pg_conn* c_ = nullptr;
    std::string name_;
    std::string lastState_;
};

// A transaction rolled back unless Commit() was called.
class PgTransaction {
public:
    PgTransaction(PgConnection& c, const char* begin = "BEGIN");
    ~PgTransaction();
    PgTransaction(const PgTransaction&) = delete;
    PgTransaction& operator=(const PgTransaction&) = delete;
    void Commit();

private:
    PgConnection& c_;
    bool open_ = true;
};

// A field of COPY's text form: bytes as "\\x" and hex, text escaped.
void AppendCopyBytes(std::string& out, std::string_view bytes);
void AppendCopyText(std::string& out, std::string_view text);

} // namespace vt
