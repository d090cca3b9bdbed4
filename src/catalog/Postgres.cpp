/*
 * Wraps libpq, loaded on first use, into a connection, a result and a transaction guard that the
 * catalogue store builds its queries on. Pq() resolves the library's functions once; everything
 * else calls through it, so the first use of any function here may throw when libpq is absent.
 * PgConnection builds the connection options, asks for and caches passwords under the shared
 * passwordsMutex, and turns every failed statement into a PlatformError through Fail(). Statements
 * send parameters and receive results in binary form, which is why PgResult::Int decodes
 * big-endian integers. The COPY helpers build rows in COPY's text form for CopyIn.
 */
#include "catalog/Postgres.h"

#include <cstdlib>
#include <cstring>
#include <endian.h>
#include <libpq-fe.h>
#include <map>
#include <mutex>

#include "platform/Error.h"
#include "platform/LoadedLibrary.h"
#include "platform/Text.h"

namespace vt {

namespace {

// libpq is loaded the first time a catalogue on a server is opened, not
// with the program: it brings some twenty shared libraries (TLS, Kerberos,
// LDAP) whose loading cost every start of the program and of each command
// of vantaro-cli some 4 ms of processor time, for a catalogue most users
// keep in a file. The headers give each function's type; the library's
// name is its soname, unchanged since PostgreSQL 8.
struct PqLibrary {
    // Each pointer stays null until Pq() resolves it; none is called unless ready is true.
    decltype(&::PQclear) PQclear = nullptr;
    decltype(&::PQresultStatus) PQresultStatus = nullptr;
    decltype(&::PQgetResult) PQgetResult = nullptr;
    decltype(&::PQexec) PQexec = nullptr;
    decltype(&::PQstatus) PQstatus = nullptr;
    decltype(&::PQgetvalue) PQgetvalue = nullptr;
    decltype(&::PQgetisnull) PQgetisnull = nullptr;
    decltype(&::PQfinish) PQfinish = nullptr;
    decltype(&::PQerrorMessage) PQerrorMessage = nullptr;
    decltype(&::PQresultErrorMessage) PQresultErrorMessage = nullptr;
    decltype(&::PQresultErrorField) PQresultErrorField = nullptr;
    decltype(&::PQputCopyEnd) PQputCopyEnd = nullptr;
    decltype(&::PQputCopyData) PQputCopyData = nullptr;
    decltype(&::PQntuples) PQntuples = nullptr;
    decltype(&::PQgetlength) PQgetlength = nullptr;
    decltype(&::PQftype) PQftype = nullptr;
    decltype(&::PQfreemem) PQfreemem = nullptr;
    decltype(&::PQexecParams) PQexecParams = nullptr;
    decltype(&::PQconninfoParse) PQconninfoParse = nullptr;
    decltype(&::PQconninfoFree) PQconninfoFree = nullptr;
    decltype(&::PQconnectionUsedPassword) PQconnectionUsedPassword = nullptr;
    decltype(&::PQconnectionNeedsPassword) PQconnectionNeedsPassword = nullptr;
    decltype(&::PQconnectdbParams) PQconnectdbParams = nullptr;
    bool ready = false;
};

// Loaded once, by whichever thread asks first; never unloaded. Throws when
// the library cannot be loaded.
const PqLibrary& Pq()
{
    // A function-local static, so C++ runs this initialiser once even when several threads call
    // Pq() at the same time. A failed load is not retried: every later call throws again.
    static const PqLibrary lib = [] {
        PqLibrary l;
        // The handle is never closed, so the resolved pointers stay valid for the whole run.
        void* h = dlopen("libpq.so.5", RTLD_NOW | RTLD_LOCAL);
        if (!h)
            return l;
        // The && chain stops at the first symbol that cannot be resolved, leaving ready false and
        // the whole library unusable.
        l.ready = ResolveSymbol(h, "PQclear", l.PQclear) && ResolveSymbol(h, "PQresultStatus", l.PQresultStatus) &&
                  ResolveSymbol(h, "PQgetResult", l.PQgetResult) && ResolveSymbol(h, "PQexec", l.PQexec) &&
                  ResolveSymbol(h, "PQstatus", l.PQstatus) && ResolveSymbol(h, "PQgetvalue", l.PQgetvalue) &&
                  ResolveSymbol(h, "PQgetisnull", l.PQgetisnull) && ResolveSymbol(h, "PQfinish", l.PQfinish) &&
                  ResolveSymbol(h, "PQerrorMessage", l.PQerrorMessage) &&
                  ResolveSymbol(h, "PQresultErrorMessage", l.PQresultErrorMessage) &&
                  ResolveSymbol(h, "PQresultErrorField", l.PQresultErrorField) &&
                  ResolveSymbol(h, "PQputCopyEnd", l.PQputCopyEnd) &&
                  ResolveSymbol(h, "PQputCopyData", l.PQputCopyData) && ResolveSymbol(h, "PQntuples", l.PQntuples) &&
                  ResolveSymbol(h, "PQgetlength", l.PQgetlength) && ResolveSymbol(h, "PQftype", l.PQftype) &&
                  ResolveSymbol(h, "PQfreemem", l.PQfreemem) && ResolveSymbol(h, "PQexecParams", l.PQexecParams) &&
                  ResolveSymbol(h, "PQconninfoParse", l.PQconninfoParse) &&
                  ResolveSymbol(h, "PQconninfoFree", l.PQconninfoFree) &&
                  ResolveSymbol(h, "PQconnectionUsedPassword", l.PQconnectionUsedPassword) &&
                  ResolveSymbol(h, "PQconnectionNeedsPassword", l.PQconnectionNeedsPassword) &&
                  ResolveSymbol(h, "PQconnectdbParams", l.PQconnectdbParams);
        return l;
    }();
    if (!lib.ready)
        throw PlatformError("Libreria PostgreSQL (libpq) non disponibile: installare il pacchetto libpq5");
    return lib;
}

// The type numbers of the values sent and read (pg_type's oids).
constexpr Oid kBoolOid = 16, kByteaOid = 17, kInt8Oid = 20, kInt2Oid = 21, kInt4Oid = 23, kTextOid = 25;

// Guards both passwordAsk and passwords, which connections on any thread may read or change.
std::mutex passwordsMutex;
PasswordAsk passwordAsk;
// Passwords given in the window, for this run only, by server.
std::map<std::string, std::string> passwords;

// The options of a connection string or address, as libpq reads them.
std::map<std::string, std::string> ParseOptions(const std::string& uri)
{
    std::map<std::string, std::string> out;
    char* err = nullptr;
    // Returns an array ending at an entry with a null keyword; only options that carry a value are
    // kept below.
    PQconninfoOption* opts = Pq().PQconninfoParse(uri.c_str(), &err);
    if (!opts) {
        std::string why = err ? err : "indirizzo non valido";
        // The error text is allocated by libpq, so it is freed with PQfreemem rather than free.
        Pq().PQfreemem(err);
        while (!why.empty() && why.back() == '\n')
            why.pop_back();
        throw PlatformError("Indirizzo del catalogo non valido: " + why + " (" + UriWithoutPassword(uri) + ")");
    }
    for (PQconninfoOption* o = opts; o->keyword; ++o)
        if (o->val)
            out[o->keyword] = o->val;
    Pq().PQconninfoFree(opts);
    return out;
}

// An empty host is libpq's default socket; a name starting with '/' or '@' is treated as a local
// socket, like localhost, any 127.x address and ::1.
bool LocalHost(const std::string& h)
{
    return h.empty() || h[0] == '/' || h[0] == '@' || h == "localhost" || h.rfind("127.", 0) == 0 || h == "::1";
}

// libpq's messages end with a newline; stripping it keeps the thrown messages on one line before
// the server name is appended.
std::string TrimmedError(const char* text)
{
    std::string s = text ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

} // namespace

bool IsPostgresUri(const std::string& place)
{
    return place.rfind("postgresql://", 0) == 0 || place.rfind("postgres://", 0) == 0;
}

std::string UriWithoutPassword(const std::string& uri)
{
    std::string out = uri;
    const std::size_t scheme = out.find("://");
    if (scheme != std::string::npos) {
        const std::size_t start = scheme + 3;
        const std::size_t end = std::min(out.find_first_of("/?", start), out.size());
        const std::size_t at = out.rfind('@', end == out.size() ? std::string::npos : end);
        if (at != std::string::npos && at >= start) {
            const std::size_t colon = out.find(':', start);
            if (colon != std::string::npos && colon < at)
                out.erase(colon, at - colon);
        }
    }
    // A password given as a parameter of the address.
    for (std::size_t p = out.find("password="); p != std::string::npos; p = out.find("password=", p)) {
        // Only a "password=" that starts the address or follows '?', '&' or a space is a
        // parameter; in "dbpassword=x" it is skipped by stepping past its 9 characters.
        if (p > 0 && out[p - 1] != '?' && out[p - 1] != '&' && out[p - 1] != ' ') {
            p += 9;
            continue;
        }
        const std::size_t end = std::min(out.find_first_of("& ", p), out.size());
        // "?password=abc&x=1" becomes "?password=***&x=1"; stepping 12 moves past "password=***"
        // so the search does not find the same match again.
        out.replace(p + 9, end - p - 9, "***");
        p += 12;
    }
    return out;
}

bool UriHasPassword(const std::string& uri)
{
    // Any PlatformError gives false, including the one Pq() throws when libpq cannot be loaded.
    try {
        return ParseOptions(uri).count("password") > 0;
    } catch (const PlatformError&) {
        return false;
    }
}

bool UriHostsAreLocal(const std::string& uri)
{
    const auto opts = ParseOptions(uri);
    std::string hosts;
    // hostaddr is preferred over host, and PGHOST is used only when the address names neither,
    // which mirrors the order libpq itself uses.
    if (auto it = opts.find("hostaddr"); it != opts.end())
        hosts = it->second;
    else if (auto h = opts.find("host"); h != opts.end())
        hosts = h->second;
    else if (const char* env = std::getenv("PGHOST"))
        hosts = env;
    std::size_t i = 0;
    // Walks the comma-separated list: "a,b" checks "a" (i 0, j 1) and then "b" (i 2, j 3) and
    // stops at i 4. An empty list or a trailing comma yields an empty entry, which counts as
    // local.
    do {
        const std::size_t j = std::min(hosts.find(',', i), hosts.size());
        if (!LocalHost(hosts.substr(i, j - i)))
            return false;
        i = j + 1;
    } while (i <= hosts.size());
    return true;
}

void SetPostgresPasswordAsk(PasswordAsk ask)
{
    std::lock_guard<std::mutex> lock(passwordsMutex);
    passwordAsk = std::move(ask);
}

PgResult::~PgResult() { Pq().PQclear(r_); }

int PgResult::Rows() const { return Pq().PQntuples(r_); }

std::string PgResult::Text(int row, int col) const
{
    // The length is taken from libpq, so bytea values with zero bytes come back whole.
    return std::string(Pq().PQgetvalue(r_, row, col), static_cast<std::size_t>(Pq().PQgetlength(r_, row, col)));
}

std::int64_t PgResult::Int(int row, int col) const
{
    // A NULL reads as 0; callers that must tell the two apart check IsNull.
    if (Pq().PQgetisnull(r_, row, col))
        return 0;
    const char* v = Pq().PQgetvalue(r_, row, col);
    // Exec asks for binary results, so integers arrive in network byte order and are converted to
    // host order, sign-extended through the matching signed type. Any other type is parsed as
    // decimal text.
    switch (Pq().PQftype(r_, col)) {
    case kInt8Oid: {
        std::uint64_t x;
        std::memcpy(&x, v, 8);
        return static_cast<std::int64_t>(be64toh(x));
    }
    case kInt4Oid: {
        std::uint32_t x;
        std::memcpy(&x, v, 4);
        return static_cast<std::int32_t>(be32toh(x));
    }
    case kInt2Oid: {
        std::uint16_t x;
        std::memcpy(&x, v, 2);
        return static_cast<std::int16_t>(be16toh(x));
    }
    case kBoolOid: return v[0] != 0;
    default: return std::strtoll(Text(row, col).c_str(), nullptr, 10);
    }
}

bool PgResult::IsNull(int row, int col) const { return Pq().PQgetisnull(r_, row, col) != 0; }

// name_ is set first so every message, and the password cache, use the address without its
// password.
PgConnection::PgConnection(const std::string& uri) : name_(UriWithoutPassword(uri))
{
    const auto opts = ParseOptions(uri);
    // TLS whenever the server offers it (libpq's "prefer"); for another
    // machine a connection without it is refused, unless the address or
    // the environment chooses otherwise.
    const bool chosen = opts.count("sslmode") || std::getenv("PGSSLMODE");
    // These defaults go before dbname: with expand_dbname set to 1, the address's own settings,
    // expanded from dbname, override them.
    std::vector<const char*> keys, values;
    if (!chosen && !UriHostsAreLocal(uri)) {
        keys.push_back("sslmode");
        values.push_back("require");
    }
    if (!opts.count("connect_timeout") && !std::getenv("PGCONNECT_TIMEOUT")) {
        keys.push_back("connect_timeout");
        values.push_back("10");
    }
    keys.push_back("application_name");
    values.push_back("vantaro");
    // The whole address is passed as dbname so libpq expands it as a connection string.
    keys.push_back("dbname");
    values.push_back(uri.c_str());
    // Set with the connection, not by statements after it (each one a
    // round trip): text in UTF-8, only the system's names looked up
    // unqualified, whatever another user put in a schema of the search path,
    // and no JIT, whose compiling costs more than the catalogue's queries.
    keys.push_back("client_encoding");
    values.push_back("UTF8");
    auto given = opts.find("options");
    const std::string options = (given != opts.end() ? given->second + " " : std::string()) + "-c search_path=pg_catalog -c jit=off";
    keys.push_back("options");
    values.push_back(options.c_str());
    // A password cached earlier in this run for the same server is tried first.
    std::string password;
    {
        std::lock_guard<std::mutex> lock(passwordsMutex);
        if (auto it = passwords.find(name_); it != passwords.end())
            password = it->second;
    }
    // The vectors hold pointers into uri, options and password, so each of these strings must stay
    // alive and unchanged during PQconnectdbParams.
    for (int attempt = 0;; ++attempt) {
        std::vector<const char*> k = keys, v = values;
        if (!password.empty()) {
            k.push_back("password");
            v.push_back(password.c_str());
        }
        k.push_back(nullptr);
        v.push_back(nullptr);
        c_ = Pq().PQconnectdbParams(k.data(), v.data(), 1);
        if (c_ && Pq().PQstatus(c_) == CONNECTION_OK)
            break;
        const std::string why = c_ ? TrimmedError(Pq().PQerrorMessage(c_)) : "memoria esaurita";
        // No password found, or the one given in the window was refused.
        const bool wantsPassword =
            c_ && (Pq().PQconnectionNeedsPassword(c_) || (!password.empty() && Pq().PQconnectionUsedPassword(c_)));
        Pq().PQfinish(c_);
        c_ = nullptr;
        if (!wantsPassword)
            throw PlatformError("Server del catalogo non raggiungibile: " + why + " (" + name_ + ")");
        PasswordAsk ask;
        {
            std::lock_guard<std::mutex> lock(passwordsMutex);
            // A cached password that failed is dropped before asking, so other connections do not
            // retry it.
            passwords.erase(name_);
            ask = passwordAsk;
        }
        std::optional<std::string> given;
        // The window is asked at most five times (attempts 0 to 4); after that, given stays empty
        // and the constructor throws.
        if (ask && attempt < 5)
            given = ask(name_);
        if (!given || given->empty())
            throw PlatformError(ask ? "Password del server del catalogo non data: " + name_
                                    : "Il server del catalogo chiede una password: metterla in ~/.pgpass (o in "
                                      "PGPASSWORD), mai nell'indirizzo (" + name_ + ")");
        password = *given;
    }
    // Only a password that led to a connection is cached, under the address without its password.
    if (!password.empty()) {
        std::lock_guard<std::mutex> lock(passwordsMutex);
        passwords[name_] = password;
    }
}

PgConnection::~PgConnection() { Pq().PQfinish(c_); }

bool PgConnection::Lost() const { return Pq().PQstatus(c_) != CONNECTION_OK; }

void PgConnection::Rollback()
{
    // ROLLBACK is skipped on a lost connection, and its result is discarded, so lastState_ still
    // holds the failure that caused it.
    if (!Lost())
        Pq().PQclear(Pq().PQexec(c_, "ROLLBACK"));
}

void PgConnection::Fail(const std::string& what, pg_result* r)
{
    // The SQLSTATE is read before PQclear frees r; with no result, the message comes from the
    // connection instead.
    const char* state = r ? Pq().PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    lastState_ = state ? state : "";
    const std::string why = TrimmedError(r ? Pq().PQresultErrorMessage(r) : Pq().PQerrorMessage(c_));
    Pq().PQclear(r);
    // A lost connection gets its own message, saying the catalogue was left unchanged, because the
    // server discards the open transaction.
    if (Lost())
        throw PlatformError("Connessione al server del catalogo persa: " + why +
                            "\nIl catalogo è rimasto com'era prima di questa operazione (" + name_ + ")");
    throw PlatformError(what + ": " + why + " (" + name_ + ")");
}

PgResult PgConnection::Exec(const std::string& sql, const std::vector<PgValue>& values)
{
    const int n = static_cast<int>(values.size());
    std::vector<Oid> types(values.size());
    std::vector<const char*> data(values.size());
    // Every parameter is sent in binary format: text and bytea as raw bytes, integers as 8
    // big-endian bytes.
    std::vector<int> lengths(values.size()), formats(values.size(), 1);
    // Sized before the loop so that the pointers taken to its elements stay valid until
    // PQexecParams returns.
    std::vector<std::uint64_t> ints(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const PgValue& v = values[i];
        switch (v.kind) {
        case PgValue::Bytes:
        case PgValue::Text:
            types[i] = v.kind == PgValue::Bytes ? kByteaOid : kTextOid;
            data[i] = v.bytes.data();
            lengths[i] = static_cast<int>(v.bytes.size());
            break;
        case PgValue::Int:
            types[i] = kInt8Oid;
            ints[i] = htobe64(static_cast<std::uint64_t>(v.number));
            data[i] = reinterpret_cast<const char*>(&ints[i]);
            lengths[i] = 8;
            break;
        // Type 0 lets the server infer the type of a NULL parameter from the statement.
        case PgValue::Null: types[i] = 0; data[i] = nullptr; break;
        }
    }
    // The final 1 asks for binary results, which PgResult::Int depends on.
    pg_result* r = Pq().PQexecParams(c_, sql.c_str(), n, types.data(), data.data(), lengths.data(), formats.data(), 1);
    const ExecStatusType st = r ? Pq().PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        Fail("Errore del catalogo", r);
    lastState_.clear();
    return PgResult(r);
}

void PgConnection::Script(const std::string& sql)
{
    // PQexec accepts several statements separated by semicolons and returns only the last result;
    // an earlier failure stops the script and is reported.
    pg_result* r = Pq().PQexec(c_, sql.c_str());
    if (!r || Pq().PQresultStatus(r) != PGRES_COMMAND_OK)
        Fail("Errore del catalogo", r);
    Pq().PQclear(r);
    lastState_.clear();
}

void PgConnection::CopyIn(const std::string& sql, const std::string& rows)
{
    pg_result* r = Pq().PQexec(c_, sql.c_str());
    if (!r || Pq().PQresultStatus(r) != PGRES_COPY_IN)
        Fail("Errore del catalogo", r);
    Pq().PQclear(r);
    // Rows are sent in 1 MiB chunks, so each length fits the int that PQputCopyData takes.
    constexpr std::size_t kChunk = 1 << 20;
    for (std::size_t i = 0; i < rows.size(); i += kChunk) {
        const std::size_t len = std::min(kChunk, rows.size() - i);
        if (Pq().PQputCopyData(c_, rows.data() + i, static_cast<int>(len)) != 1)
            Fail("Errore del catalogo", nullptr);
    }
    if (Pq().PQputCopyEnd(c_, nullptr) != 1)
        Fail("Errore del catalogo", nullptr);
    // After PQputCopyEnd, the first result is the COPY's own status; the remaining ones are
    // drained so the connection can take the next command.
    r = Pq().PQgetResult(c_);
    const bool ok = r && Pq().PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok) {
        // Drain what is left of the command before reporting it.
        for (pg_result* more = Pq().PQgetResult(c_); more; more = Pq().PQgetResult(c_))
            Pq().PQclear(more);
        Fail("Errore del catalogo", r);
    }
    Pq().PQclear(r);
    while (pg_result* more = Pq().PQgetResult(c_))
        Pq().PQclear(more);
}

// When BEGIN fails, Exec throws from the constructor, so the destructor never runs and no ROLLBACK
// is sent.
PgTransaction::PgTransaction(PgConnection& c, const char* begin) : c_(c) { c_.Exec(begin); }

PgTransaction::~PgTransaction()
{
    if (open_)
        c_.Rollback();
}

void PgTransaction::Commit()
{
    // Cleared before COMMIT so that the destructor does not send a ROLLBACK after a failed COMMIT.
    open_ = false;
    try {
        c_.Exec("COMMIT");
    } catch (const PlatformError& e) {
        // When the connection drops during COMMIT, the server may or may not have recorded the
        // transaction, so the message says it is unknown.
        if (c_.Lost())
            throw PlatformError("Connessione al server del catalogo persa mentre si confermava l'operazione: non si "
                                "sa se è stata registrata; riaprire il catalogo per vederlo (" + c_.Name() + ")");
        throw;
    }
}

void AppendCopyBytes(std::string& out, std::string_view bytes)
{
    static const char* hex = "0123456789abcdef";
    // COPY's text form turns "\\" into one backslash, so the server receives bytea hex input: the
    // bytes 0x41 0x42 are written as \\x4142.
    out += "\\\\x";
    for (unsigned char c : bytes) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
}

// Text fields go through AppendEscapedRecordField, the program's own escaping for record fields.
void AppendCopyText(std::string& out, std::string_view text) { AppendEscapedRecordField(out, text); }

} // namespace vt
