#include "copy/ChecksumFile.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <set>
#include <unistd.h>
#include <algorithm>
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

// Reads a file a line at a time through one fixed buffer, so that any file
// named as the checksum file (a film of some GB included) costs the same
// memory. Lines end at LF alone: a CR before it stays part of the line,
// since a name may end in one. A line longer than any checksum line can be
// is handed out cut short, marked as such.
class LineReader {
public:
    static constexpr std::size_t kMaxLine = 16384;
    explicit LineReader(int fd) : fd_(fd) {}
    // The next line into `line`: false at the end or on a read error (then
    // Error() is its errno value).
    bool Next(std::string& line, bool& cut)
    {
        line.clear();
        cut = false;
        bool any = false;
        for (;;) {
            if (pos_ == len_) {
                if (eof_)
                    return any;
                const ssize_t n = read(fd_, buf_, sizeof buf_);
                if (n < 0) {
                    if (errno == EINTR)
                        continue;
                    err_ = errno;
                    eof_ = true;
                    return false;
                }
                pos_ = 0;
                len_ = static_cast<std::size_t>(n);
                if (n == 0) {
                    eof_ = true;
                    return any;
                }
            }
            any = true;
            const char* from = buf_ + pos_;
            const void* nl = std::memchr(from, '\n', len_ - pos_);
            const std::size_t take = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - from) : len_ - pos_;
            const std::size_t room = kMaxLine - std::min(kMaxLine, line.size());
            line.append(from, std::min(take, room));
            cut = cut || take > room;
            pos_ += take;
            if (nl) {
                ++pos_;
                return true;
            }
        }
    }
    int Error() const { return err_; }

private:
    int fd_;
    char buf_[65536];
    std::size_t pos_ = 0, len_ = 0;
    bool eof_ = false;
    int err_ = 0;
};

bool BlankLine(std::string_view line) { return line.empty() || line == "\r"; }

// Opens the checksum file for reading: the descriptor, or -1 with `problem`
// saying why (for the user) or `absent` when nothing has that name. A
// symbolic link under the name is never followed (it could lead anywhere, to
// a private key as well), and only a regular file is taken, so that a FIFO
// cannot hang the open nor a device feed it for ever.
int OpenSums(const std::string& path, bool& absent, std::string& problem)
{
    absent = false;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        struct stat st {};
        if (err == ENOENT)
            absent = true;
        else if (err == ELOOP && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            problem = "è un collegamento simbolico, che non viene seguito";
        else
            problem = SystemErrorText(err);
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0)
        problem = SystemErrorText(errno);
    else if (!S_ISREG(st.st_mode))
        problem = "non è un file regolare";
    else
        return fd;
    close(fd);
    return -1;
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
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        const std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        ++number;
        if (BlankLine(line))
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
    auto refused = [&](const std::string& why) {
        return "Impossibile aggiornare il file dei checksum " + path + ": " + why + ". Il file non è stato toccato.";
    };

    // The file is rewritten only when it reads as a checksum file, every
    // line that is not blank a checksum line: anything else under the name
    // (a film, a copied file that happens to have it, a note) stays as it
    // is. The first line that is not one ends the reading, so a large file
    // costs no more than its first lines.
    std::vector<std::string> old;
    {
        bool absent = false;
        std::string problem;
        Fd fd(OpenSums(path, absent, problem));
        if (fd.get() < 0 && !absent)
            return refused(problem);
        if (fd.get() >= 0) {
            LineReader reader(fd.get());
            std::string line;
            bool cut = false;
            ChecksumLine l;
            while (reader.Next(line, cut)) {
                if (cut || (!BlankLine(line) && !ParseLine(line, l)))
                    return refused("la riga " + std::to_string(old.size() + 1) +
                                   " non è una riga di checksum: non è un file dei checksum");
                old.push_back(line);
            }
            if (reader.Error() != 0)
                return refused(SystemErrorText(reader.Error()));
        }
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
    for (const std::string& line : old) {
        ChecksumLine l;
        if (!BlankLine(line) && ParseLine(line, l)) {
            auto it = index.find(l.path);
            // A line written with CR LF names the file without its CR.
            if (it == index.end() && l.path.ends_with('\r'))
                it = index.find(l.path.substr(0, l.path.size() - 1));
            if (it != index.end()) {
                if (!written[it->second])
                    text += ChecksumLineText(*fresh[it->second]);
                written[it->second] = true;
                continue;
            }
        }
        // Every other line byte for byte, blank ones and CR LF ends too.
        text += line;
        text += '\n';
    }
    for (std::size_t i = 0; i < fresh.size(); ++i)
        if (!written[i])
            text += ChecksumLineText(*fresh[i]);
    try {
        WriteFileAtomic(path, text);
    } catch (const PlatformError& e) {
        return refused(e.what());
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
    case SumState::NoChecksum: return "nochecksum";
    }
    return "?";
}

namespace {

// Why an entry that is no regular file is not read, for the user.
std::string NotRegularText(mode_t mode)
{
    if (S_ISDIR(mode))
        return SystemErrorText(EISDIR);
    const char* kind = S_ISLNK(mode)    ? "un collegamento simbolico, che non viene seguito"
                       : S_ISFIFO(mode) ? "una FIFO"
                       : S_ISSOCK(mode) ? "un socket"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "un dispositivo"
                                                         : "di un tipo sconosciuto";
    return std::string("non è un file regolare: è ") + kind;
}

// The video files under `folder` (not in hidden folders, no symbolic links)
// that `covered` does not name, as paths relative to it, in order.
std::vector<std::string> UncoveredVideos(const std::string& folder, const std::set<std::string>& covered,
                                         const VideoNamePredicate& isVideo)
{
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    std::error_code ec;
    const fs::path base(folder);
    fs::recursive_directory_iterator it(base, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string leaf = it->path().filename().string();
        if (!leaf.empty() && leaf[0] == '.') {
            it.disable_recursion_pending();
            continue;
        }
        std::error_code kindError;
        if (!it->is_regular_file(kindError) || it->is_symlink(kindError) || !isVideo(leaf))
            continue;
        std::string rel = it->path().lexically_relative(base).string();
        if (!covered.count(rel))
            out.push_back(std::move(rel));
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

FolderCheck CheckFolder(const std::string& folder, const std::string& name, CheckMonitor& monitor,
                        const VideoNamePredicate& isVideo)
{
    FolderCheck c;
    const std::string sums = JoinPath(folder, name);
    bool absent = false;
    std::string problem;
    Fd fd(OpenSums(sums, absent, problem));
    if (fd.get() < 0) {
        c.error = "Impossibile leggere il file dei checksum " + sums + ": " +
                  (absent ? std::string("il file non c'è") : problem);
        return c;
    }
    auto tally = [&](SummedFile&& f) {
        switch (f.state) {
        case SumState::Ok: ++c.ok; break;
        case SumState::Differs: ++c.differs; break;
        case SumState::Missing: ++c.missing; break;
        case SumState::Unreadable: ++c.unreadable; break;
        case SumState::NoChecksum: ++c.noChecksum; break;
        }
        monitor.FileChecked(f);
        c.files.push_back(std::move(f));
    };
    std::set<std::string> covered; // the paths named, for the files no line names
    AlignedBuffer buffer;
    using Clock = std::chrono::steady_clock;
    LineReader reader(fd.get());
    std::string text;
    bool cut = false;
    for (int number = 1; reader.Next(text, cut); ++number) {
        if (BlankLine(text) && !cut)
            continue;
        ChecksumLine line;
        if (cut || !ParseLine(text, line)) {
            if (c.badLines.size() < FolderCheck::kKeptBadLines)
                c.badLines.push_back(number);
            ++c.badLineCount;
            continue;
        }
        if (monitor.CancelRequested()) {
            c.cancelled = true;
            break;
        }
        SummedFile f;
        f.path = line.path;
        std::string full = JoinPath(folder, line.path);
        // What the line names is looked at before anything is opened: only
        // a regular file is read.
        struct stat st {};
        int err = lstat(full.c_str(), &st) == 0 ? 0 : errno;
        if (err == ENOENT && line.path.ends_with('\r')) {
            // Written with CR LF: the name without its CR. A name that does
            // end in CR was found above, as xxhsum finds it.
            f.path.pop_back();
            full.pop_back();
            err = lstat(full.c_str(), &st) == 0 ? 0 : errno;
        }
        if (isVideo)
            covered.insert(f.path);
        monitor.FileStarted(f.path, err == 0 && S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : 0);
        if (err == ENOENT || err == ENOTDIR) {
            f.state = SumState::Missing;
        } else if (err != 0) {
            f.state = SumState::Unreadable;
            f.reason = SystemErrorText(err);
        } else if (!S_ISREG(st.st_mode)) {
            f.state = SumState::Unreadable;
            f.reason = NotRegularText(st.st_mode);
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
        tally(std::move(f));
    }
    if (reader.Error() != 0 && !c.cancelled) {
        c.error = "Impossibile leggere il file dei checksum " + sums + ": " + SystemErrorText(reader.Error());
        return c;
    }
    if (isVideo && !c.cancelled)
        for (std::string& path : UncoveredVideos(folder, covered, isVideo)) {
            SummedFile f;
            f.path = std::move(path);
            f.state = SumState::NoChecksum;
            tally(std::move(f));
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
    if (c.noChecksum > 0)
        out += ", " + std::to_string(c.noChecksum) + " senza checksum";
    out += ".";
    if (c.nanos >= 50'000'000 && c.bytes > 0)
        out += " Riletti " + FormatSize(c.bytes, fs) + " a " +
               FormatFixed(static_cast<double>(c.bytes) / (static_cast<double>(c.nanos) / 1e9) / 1048576, 2, 3, fs) +
               " MB/s.";
    if (c.throughCache > 0)
        out += "\n" + std::to_string(c.throughCache) +
               " file letti attraverso la cache: su questo file system (FUSE) la lettura dal disco non è garantita.";
    if (c.badLineCount > 0) {
        // The numbers whatever `listMax` says: no other line shows them.
        constexpr std::size_t kShownLines = 20;
        out += "\nRighe non leggibili nel file dei checksum:";
        for (std::size_t i = 0; i < c.badLines.size() && i < kShownLines; ++i)
            out += " " + std::to_string(c.badLines[i]);
        if (static_cast<std::size_t>(c.badLineCount) > kShownLines)
            out += " ... (" + std::to_string(c.badLineCount) + " in tutto)";
    }
    std::size_t listed = 0;
    for (const auto& f : c.files) {
        if (f.state == SumState::Ok || listMax == 0)
            continue;
        if (listed++ == listMax) {
            out += "\n...";
            break;
        }
        const char* word = f.state == SumState::Differs      ? "diverso"
                           : f.state == SumState::Missing    ? "mancante"
                           : f.state == SumState::NoChecksum ? "senza checksum"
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
