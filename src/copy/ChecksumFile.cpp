#include "copy/ChecksumFile.h"

#include <cerrno>
#include <chrono>
#include <map>
#include <sys/stat.h>

#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/Regional.h"

namespace vt {

namespace {

// The path of an escaped line ("\" at the start): "\\" is a backslash,
// "\n" a line break; false for any other escape.
bool Unescape(std::string_view in, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') {
            out += in[i];
            continue;
        }
        if (++i >= in.size())
            return false;
        if (in[i] == '\\')
            out += '\\';
        else if (in[i] == 'n')
            out += '\n';
        else
            return false;
    }
    return true;
}

bool ParseLine(std::string_view line, ChecksumLine& out)
{
    const bool escaped = !line.empty() && line[0] == '\\';
    if (escaped)
        line.remove_prefix(1);
    // "<32 hex>  <path>"; xxhsum also reads " *" for a binary read.
    if (line.size() < 35 || line[32] != ' ' || (line[33] != ' ' && line[33] != '*'))
        return false;
    if (!ParseHashHex(line.substr(0, 32), out.hash))
        return false;
    const std::string_view path = line.substr(34);
    if (escaped)
        return Unescape(path, out.path);
    out.path.assign(path);
    return true;
}

// The lines of a text, split at "\n", each without a "\r" before it; a
// last line without "\n" counts too.
std::vector<std::string_view> Lines(std::string_view text)
{
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        out.push_back(line);
        if (nl == std::string_view::npos)
            break;
        text.remove_prefix(nl + 1);
    }
    return out;
}

std::string JoinPath(const std::string& folder, const std::string& path)
{
    if (!path.empty() && path[0] == PathDelim)
        return path;
    if (!folder.empty() && folder.back() == PathDelim)
        return folder + path;
    return folder + PathDelim + path;
}

} // namespace

ParsedChecksums ParseChecksums(std::string_view text)
{
    ParsedChecksums out;
    int number = 0;
    for (std::string_view line : Lines(text)) {
        ++number;
        if (line.empty())
            continue;
        ChecksumLine l;
        if (ParseLine(line, l))
            out.lines.push_back(std::move(l));
        else
            out.badLines.push_back(number);
    }
    return out;
}

bool ChecksumPathFits(std::string_view path) { return !path.empty() && path.find('\n') == std::string_view::npos; }

std::string ChecksumLineText(const ChecksumLine& line) { return HashHex(line.hash) + "  " + line.path + "\n"; }

bool ValidChecksumFileName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find(PathDelim) == std::string_view::npos &&
           name.find('\n') == std::string_view::npos && name.size() <= 255;
}

std::string UpdateChecksumFile(const std::string& folder, const std::string& name,
                               const std::vector<ChecksumLine>& updates)
{
    const std::string path = JoinPath(folder, name);
    std::string old;
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
        try {
            old = ReadRegularFile(path);
        } catch (const PlatformError& e) {
            return "Impossibile aggiornare il file dei checksum " + path + ": " + e.what();
        }
    } else if (errno != ENOENT) {
        return "Impossibile aggiornare il file dei checksum " + path + ": " + SystemErrorText(errno);
    }

    // The newest hash of each path, in the order the paths came.
    std::map<std::string, std::size_t> index;
    std::vector<const ChecksumLine*> fresh;
    for (const auto& u : updates) {
        if (!ChecksumPathFits(u.path))
            continue;
        auto [it, added] = index.emplace(u.path, fresh.size());
        if (added)
            fresh.push_back(&u);
        else
            fresh[it->second] = &u;
    }
    std::vector<bool> written(fresh.size(), false);
    std::string text;
    text.reserve(old.size() + fresh.size() * 64);
    for (std::string_view line : Lines(old)) {
        ChecksumLine l;
        if (!line.empty() && ParseLine(line, l)) {
            if (auto it = index.find(l.path); it != index.end()) {
                if (!written[it->second])
                    text += ChecksumLineText(*fresh[it->second]);
                written[it->second] = true;
                continue;
            }
        }
        if (!line.empty()) {
            text += line;
            text += '\n';
        }
    }
    for (std::size_t i = 0; i < fresh.size(); ++i)
        if (!written[i])
            text += ChecksumLineText(*fresh[i]);
    try {
        WriteFileAtomic(path, text);
    } catch (const PlatformError& e) {
        return "Impossibile aggiornare il file dei checksum " + path + ": " + e.what();
    }
    return {};
}

const char* SumStateWord(SumState s)
{
    switch (s) {
    case SumState::Ok: return "ok";
    case SumState::Differs: return "differs";
    case SumState::Missing: return "missing";
    case SumState::Unreadable: return "unreadable";
    }
    return "?";
}

FolderCheck CheckFolder(const std::string& folder, const std::string& name, CheckMonitor& monitor)
{
    FolderCheck c;
    const std::string sums = JoinPath(folder, name);
    std::string text;
    try {
        text = ReadRegularFile(sums);
    } catch (const PlatformError& e) {
        c.error = "Impossibile leggere il file dei checksum " + sums + ": " + e.what();
        return c;
    }
    ParsedChecksums parsed = ParseChecksums(text);
    c.badLines = std::move(parsed.badLines);
    AlignedBuffer buffer;
    using Clock = std::chrono::steady_clock;
    for (const auto& line : parsed.lines) {
        if (monitor.CancelRequested()) {
            c.cancelled = true;
            break;
        }
        SummedFile f;
        f.path = line.path;
        const std::string full = JoinPath(folder, line.path);
        struct stat st {};
        const bool there = stat(full.c_str(), &st) == 0;
        monitor.FileStarted(line.path, there ? static_cast<std::int64_t>(st.st_size) : 0);
        if (!there && (errno == ENOENT || errno == ENOTDIR)) {
            f.state = SumState::Missing;
        } else if (there && S_ISDIR(st.st_mode)) {
            f.state = SumState::Unreadable;
            f.reason = SystemErrorText(EISDIR);
        } else {
            auto last = Clock::now();
            std::int64_t reported = 0;
            const ReadBackResult r = ReadBackHash(full, -1, buffer, [&](std::int64_t n) {
                const auto now = Clock::now();
                const std::int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now - last).count();
                monitor.Read(n - reported, ns);
                c.bytes += n - reported;
                c.nanos += ns;
                reported = n;
                last = now;
                return !monitor.CancelRequested();
            });
            if (r.err == ECANCELED) {
                c.cancelled = true;
                break;
            }
            f.readPath = r.path;
            if (r.err == ENOENT || r.err == ENOTDIR)
                f.state = SumState::Missing;
            else if (r.err != 0) {
                f.state = SumState::Unreadable;
                f.reason = SystemErrorText(r.err);
            } else {
                f.state = r.hash == line.hash ? SumState::Ok : SumState::Differs;
                c.throughCache += r.path == ReadPath::Cached ? 1 : 0;
            }
        }
        switch (f.state) {
        case SumState::Ok: ++c.ok; break;
        case SumState::Differs: ++c.differs; break;
        case SumState::Missing: ++c.missing; break;
        case SumState::Unreadable: ++c.unreadable; break;
        }
        monitor.FileChecked(f);
        c.files.push_back(std::move(f));
    }
    return c;
}

std::string FolderCheckText(const std::string& folder, const std::string& name, const FolderCheck& c,
                            std::size_t listMax)
{
    if (!c.error.empty())
        return c.error;
    const FormatSettings fs = ItalianFormat();
    auto count = [](int n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); };
    std::string out = std::string(c.cancelled ? "Verifica interrotta" : "Verifica") + " di " + JoinPath(folder, name) +
                      ": " + std::to_string(c.ok) + " ok, " + count(c.differs, "diverso", "diversi") + ", " +
                      count(c.missing, "mancante", "mancanti");
    if (c.unreadable > 0)
        out += ", " + count(c.unreadable, "illeggibile", "illeggibili");
    out += ".";
    if (c.nanos >= 50'000'000 && c.bytes > 0)
        out += " Riletti " + FormatSize(c.bytes, fs) + " a " +
               FormatFixed(static_cast<double>(c.bytes) / (static_cast<double>(c.nanos) / 1e9) / 1048576, 2, 3, fs) +
               " MB/s.";
    if (c.throughCache > 0)
        out += "\n" + std::to_string(c.throughCache) +
               " file letti attraverso la cache: su questo file system (FUSE) la lettura dal disco non è garantita.";
    if (!c.badLines.empty()) {
        out += "\nRighe non leggibili nel file dei checksum:";
        for (std::size_t i = 0; i < c.badLines.size() && i < listMax; ++i)
            out += " " + std::to_string(c.badLines[i]);
    }
    std::size_t listed = 0;
    for (const auto& f : c.files) {
        if (f.state == SumState::Ok || listMax == 0)
            continue;
        if (listed++ == listMax) {
            out += "\n...";
            break;
        }
        const char* word = f.state == SumState::Differs  ? "diverso"
                           : f.state == SumState::Missing ? "mancante"
                                                            : "illeggibile";
        out += "\n" + std::string(word) + ": " + f.path;
        if (!f.reason.empty())
            out += " (" + f.reason + ")";
    }
    return out;
}

std::string CountingCheckMonitor::SpeedText(const FormatSettings& fs) const
{
    if (nanos_ < 50'000'000)
        return {};
    return FormatFixed(static_cast<double>(bytes_) / (static_cast<double>(nanos_) / 1e9) / 1048576, 2, 3, fs) + " MB/s";
}

} // namespace vt
