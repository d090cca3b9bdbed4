#include "copy/FileCopy.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <stdio.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "copy/CopyPlan.h"
#include "copy/DiskHabits.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/Regional.h"
#include "platform/ListRow.h"
#include "platform/Regional.h"
#include "platform/Text.h"

namespace vt {

namespace {

constexpr const char* kTempSuffix = ".vtpart";
constexpr std::size_t kNameMax = 255;
// Up to this many files (or folders) are flushed one by one rather than
// with a flush of the whole file system.
constexpr std::size_t kFewFiles = 16;
// Files below this size get no space reservation: it costs more than it saves.
constexpr std::int64_t kReserveFrom = 1 << 20;
// Bytes per read of a read-back: large direct reads keep the device busy.
constexpr std::size_t kReadBackChunk = 16u << 20;
// Threads that read a batch of small files back at once, so that several
// reads wait on the device together rather than one after the other.
constexpr std::size_t kReadBackThreads = 4;

struct Cancelled {};
struct CopyFailure {
    explicit CopyFailure(std::string t, int e = 0, std::string s = {}, std::string r = {})
        : text(std::move(t)), err(e), source(std::move(s)), reason(std::move(r))
    {
    }
    std::string text;
    int err = 0;        // the system's error, when one caused it
    std::string source; // the file it is about, when known
    std::string reason; // the text without the names
};

std::string FolderOf(const std::string& path)
{
    auto p = path.rfind(PathDelim);
    if (p == std::string::npos)
        return ".";
    return p == 0 ? std::string("/") : path.substr(0, p);
}

std::string NameOf(const std::string& path)
{
    auto p = path.rfind(PathDelim);
    return p == std::string::npos ? path : path.substr(p + 1);
}

std::string CopyText(const std::string& source, const std::string& target, const std::string& reason)
{
    return "Impossibile copiare " + source + " in " + FolderOf(target) + ": " + reason;
}

CopyFailure Failure(const std::string& source, const std::string& target, const std::string& reason, int err = 0)
{
    return CopyFailure(CopyText(source, target, reason), err, source, reason);
}

[[noreturn]] void FailCopy(int err, const std::string& source, const std::string& target)
{
    throw Failure(source, target, SystemErrorText(err), err);
}

// A look-alike name is given only where it is free.
constexpr const char* kRenamedTaken = "il nome sostitutivo è già di un altro file, che resta com'era";

// A disk with no room left for the copy (or the user's quota used up):
// nothing more can be written there.
bool DiskFull(int err) { return err == ENOSPC || err == EDQUOT; }

std::string ReadText(int err, const std::string& path) { return "Impossibile leggere " + path + ": " + SystemErrorText(err); }

// Mode and date changes that the file system does not take (FAT, exFAT,
// NTFS through FUSE, some network shares; fusefat answers ENOSYS): the copy
// is whole without them.
bool AttributeRefused(int err) { return err == EPERM || err == ENOTSUP || err == EOPNOTSUPP || err == ENOSYS; }

// Errors of copy_file_range that mean "not here": the read/write loop takes
// over from the same offset.
bool CopyRangeRefused(int err)
{
    return err == EXDEV || err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == ENOTSUP || err == EPERM ||
           err == EBADF || err == ETXTBSY;
}

// Errors of fallocate that say the file cannot fit; the others only mean the
// file system cannot reserve space, and the copy goes on without it.
bool ReserveRefused(int err) { return err == ENOSPC || err == EFBIG || err == EDQUOT; }

// Answers of open(O_TMPFILE) from a file system (or kernel) without unnamed files.
bool UnnamedRefused(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL || err == ENOENT; }

int DefaultChangeMode(int fd, mode_t mode) { return fchmod(fd, mode) == 0 ? 0 : errno; }

// The byte length of the longest prefix of `s` no longer than `max` bytes
// that does not cut a UTF-8 sequence.
std::size_t CharBoundary(const std::string& s, std::size_t max)
{
    if (s.size() <= max)
        return s.size();
    std::size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

// A hidden name for `name` that no other copy uses: a random token, so that
// neither a file of the source nor one of another copy can be hit; the
// creation itself is exclusive, so a clash only means another try.
std::string UniqueTempName(const std::string& name)
{
    static std::atomic<std::uint64_t> counter{0};
    static const std::uint64_t seed = [] {
        std::uint64_t s = 0;
        if (getrandom(&s, sizeof s, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof s))
            s = static_cast<std::uint64_t>(getpid()) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(time(nullptr));
        return s;
    }();
    std::uint64_t x = seed + 0x9E3779B97F4A7C15ull * ++counter;
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 29;
    char token[16];
    std::snprintf(token, sizeof token, ".%08x", static_cast<unsigned>(x));
    const std::size_t fixed = 1 + std::strlen(token) + std::strlen(kTempSuffix);
    return "." + name.substr(0, CharBoundary(name, kNameMax - fixed)) + token + kTempSuffix;
}

enum class Kind { Folder, File, Link };

struct Item {
    Kind kind = Kind::File;
    std::string src, dst;
    struct stat st {};
    std::string linkText; // Link only
    bool renamed = false; // under a look-alike name: it never replaces anything
};

// The real path of a folder, or empty.
std::string RealPath(const std::string& path)
{
    char* p = realpath(path.c_str(), nullptr);
    if (!p)
        return {};
    std::string s(p);
    std::free(p);
    return s;
}

// Everything the sources hold, folders before their content. Measuring the
// whole request first gives the progress window its total, and a copy into
// a folder below the source cannot chase its own new entries. What cannot
// be copied is noted and left out; the rest is planned as usual.
class Planner {
public:
    explicit Planner(const DestPlan* plan) : plan_(plan) {}

    std::vector<Item> items;
    std::vector<std::string> failures;
    std::int64_t totalBytes = 0;
    int fileCount = 0;
    int leftOut = 0;

    void AddSource(std::string src, const std::string& destFolder)
    {
        while (src.size() > 1 && src.back() == PathDelim)
            src.pop_back();
        const std::string name = NameOf(src);
        std::string dst = (destFolder == "/" ? std::string() : destFolder) + PathDelim + name;
        if (name.empty() || name == "." || name == "..") {
            failures.push_back("Impossibile copiare " + src + ": indicare il file o la cartella per nome");
            return;
        }
        if (!Route(src, dst))
            return;
        struct stat st {};
        if (stat(src.c_str(), &st) != 0) {
            int err = errno;
            if (lstat(src.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
                AddLink(src, dst, st);
                return;
            }
            failures.push_back(CopyText(src, dst, SystemErrorText(err)));
            return;
        }
        if (S_ISDIR(st.st_mode)) {
            // A folder copied into itself or below itself would hold a new
            // copy of itself at every run (and chase its own entries).
            const std::string real = RealPath(src), dest = RealPath(destFolder);
            if (!real.empty() && !dest.empty() &&
                (dest == real || dest.starts_with(real == "/" ? real : real + PathDelim))) {
                failures.push_back("Impossibile copiare " + src + " in " + destFolder +
                                   ": la destinazione è dentro la cartella da copiare");
                return;
            }
            if (!real.empty() && RealPath(dst) == real) {
                failures.push_back(CopyText(src, dst, "origine e destinazione sono la stessa cartella"));
                return;
            }
            AddTree(src, dst, st);
        } else if (S_ISREG(st.st_mode)) {
            AddFile(src, dst, st);
        } else {
            failures.push_back(CopyText(src, dst, "non è un file né una cartella"));
        }
    }

private:
    // Applies the plan to one source: false when it is left out; a
    // look-alike name replaces the last part of `dst`.
    bool Route(const std::string& src, std::string& dst)
    {
        renamedNext_ = false;
        if (!plan_)
            return true;
        if (plan_->Refused(src)) {
            ++leftOut;
            return false;
        }
        if (const std::string* n = plan_->NewName(src)) {
            dst = FolderOf(dst) + PathDelim + *n;
            renamedNext_ = true;
        }
        return true;
    }

    void Push(Item item)
    {
        item.renamed = renamedNext_;
        renamedNext_ = false;
        items.push_back(std::move(item));
    }

    void AddFile(const std::string& src, const std::string& dst, const struct stat& st)
    {
        Push({Kind::File, src, dst, st, {}});
        totalBytes += static_cast<std::int64_t>(st.st_size);
        ++fileCount;
    }

    void AddLink(const std::string& src, const std::string& dst, const struct stat& st)
    {
        std::string text(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 0) + 256, '\0');
        ssize_t n = readlink(src.c_str(), text.data(), text.size());
        if (n < 0) {
            failures.push_back(ReadText(errno, src));
            return;
        }
        text.resize(static_cast<std::size_t>(n));
        Push({Kind::Link, src, dst, st, std::move(text)});
    }

    void AddTree(const std::string& src, const std::string& dst, const struct stat& st)
    {
        Push({Kind::Folder, src, dst, st, {}});
        DIR* dir = opendir(src.c_str());
        if (!dir) {
            failures.push_back(ReadText(errno, src));
            return;
        }
        std::vector<std::string> names;
        errno = 0;
        while (dirent* de = readdir(dir)) {
            const char* n = de->d_name;
            if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
                continue;
            names.emplace_back(n);
            errno = 0;
        }
        int readErr = errno;
        closedir(dir);
        if (readErr != 0)
            failures.push_back(ReadText(readErr, src));
        std::sort(names.begin(), names.end());
        for (const auto& n : names) {
            const std::string s = src + PathDelim + n;
            std::string d = dst + PathDelim + n;
            if (!Route(s, d))
                continue;
            struct stat cst {};
            if (lstat(s.c_str(), &cst) != 0) {
                failures.push_back(CopyText(s, d, SystemErrorText(errno)));
            } else if (S_ISDIR(cst.st_mode)) {
                AddTree(s, d, cst);
            } else if (S_ISREG(cst.st_mode)) {
                AddFile(s, d, cst);
            } else if (S_ISLNK(cst.st_mode)) {
                // A link to a file is copied as the file it shows (the size
                // of the folder counts it so); a link to a folder is never
                // followed, so it is copied as a link, as is a broken one.
                struct stat target {};
                if (stat(s.c_str(), &target) == 0 && S_ISREG(target.st_mode))
                    AddFile(s, d, target);
                else
                    AddLink(s, d, cst);
            } else {
                failures.push_back(CopyText(s, d, "non è un file né una cartella"));
            }
        }
    }

    const DestPlan* plan_;
    bool renamedNext_ = false;
};

// A complete copy waiting to be made durable and named.
struct Staged {
    int fd = -1;         // open for the flush; an unnamed file has no other handle
    std::string tmp;     // its hidden name; empty for an unnamed file
    std::string src, dst;
    std::int64_t size = 0;
    std::int64_t oldSize = -1; // the file it replaces, -1 when there was none
    dev_t dev = 0;
    bool hashed = false; // `hash` is the source's
    Hash128 hash;
    int srcFd = -1;      // the source, still to be hashed where the copy is finished
    bool verified = false, throughCache = false;
    std::string verifyError; // the read-back of a batch found it different
    bool renamed = false;    // a look-alike name: placed only where the name is free
};

// Drops a staged copy that will not be named: an unnamed file vanishes
// with its descriptor, a hidden name is removed.
void Discard(Staged& s)
{
    if (s.fd >= 0)
        close(s.fd);
    s.fd = -1;
    if (s.srcFd >= 0)
        close(s.srcFd);
    s.srcFd = -1;
    if (!s.tmp.empty())
        unlink(s.tmp.c_str());
    s.tmp.clear();
}

// Links an unnamed file under `path`; 0 or the errno (EEXIST when the name
// is taken: a link never replaces anything).
int LinkUnnamed(int fd, const std::string& path)
{
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    if (linkat(AT_FDCWD, proc, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    int err = errno;
    if (err != ENOENT)
        return err;
    // Without /proc, the direct form (which needs a capability).
    if (linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0)
        return 0;
    return errno == ENOENT ? err : errno;
}

// Holds a write lock on a temporary file for as long as the descriptor is
// open (an open-file-description lock: it tells apart two copies in one
// process too). False when the name no longer leads to the descriptor's
// file: another copy removed it as a left-over just before the lock. A
// file system without locks gives no lock, and its files are then never
// cleared by another copy.
bool LockTemp(int fd, const std::string& path)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    while (fcntl(fd, F_OFD_SETLKW, &lock) != 0)
        if (errno != EINTR)
            return true;
    struct stat mine {}, named {};
    return fstat(fd, &mine) == 0 && lstat(path.c_str(), &named) == 0 && mine.st_ino == named.st_ino &&
           mine.st_dev == named.st_dev;
}

enum class Placed { Named, Skipped };

// Gives a durable copy its final name: in skip mode only where the name is
// free at that moment, otherwise replacing what is there by one rename.
Placed Place(Staged& s, bool skip, DiskHabits& habits)
{
    const std::string dir = FolderOf(s.dst);
    if (s.tmp.empty()) {
        int err = LinkUnnamed(s.fd, s.dst);
        if (err == 0)
            return Placed::Named;
        if (err != EEXIST)
            FailCopy(err, s.src, s.dst);
        if (skip)
            return Placed::Skipped;
        // The name is taken and is to be replaced: through a hidden name of
        // its own, then one rename over the old file.
        for (int tries = 0;; ++tries) {
            std::string tmp = dir + PathDelim + UniqueTempName(NameOf(s.dst));
            err = LinkUnnamed(s.fd, tmp);
            if (err == 0) {
                LockTemp(s.fd, tmp);
                s.tmp = std::move(tmp);
                break;
            }
            if (err != EEXIST || tries > 100)
                FailCopy(err, s.src, s.dst);
        }
    } else if (skip) {
        int err = habits.RenameNoReplace(s.tmp, s.dst, s.dev);
        if (err == 0) {
            s.tmp.clear();
            return Placed::Named;
        }
        if (err == EEXIST)
            return Placed::Skipped;
        if (err != EINVAL && err != ENOSYS && err != ENOTSUP && err != EOPNOTSUPP)
            FailCopy(err, s.src, s.dst);
        // A file system without the flag: look, then rename.
        struct stat st {};
        if (lstat(s.dst.c_str(), &st) == 0)
            return Placed::Skipped;
    }
    if (rename(s.tmp.c_str(), s.dst.c_str()) != 0)
        FailCopy(errno, s.src, s.dst);
    s.tmp.clear();
    return Placed::Named;
}

// The outcome of one file, collected where the work happened.
struct Tally {
    int freedFiles = 0;
    std::int64_t freedBytes = 0;
    std::vector<std::string> failures;
    std::vector<FailedItem> failedItems; // the same failures, file and reason apart
    bool diskFull = false;
    void Fail(const CopyFailure& f)
    {
        failures.push_back(f.text);
        failedItems.push_back({f.source, f.reason.empty() ? f.text : f.reason});
        diskFull = diskFull || DiskFull(f.err);
    }
    std::vector<std::string> skipped;
    int copied = 0;
    std::int64_t copiedBytes = 0;
    std::vector<std::string> renamed;
    std::vector<NamedHash> hashes;
    int verified = 0, throughCache = 0;
    void Named(const Staged& s)
    {
        ++copied;
        copiedBytes += s.size;
        if (s.renamed)
            renamed.push_back(s.dst);
        if (s.hashed)
            hashes.push_back({s.dst, s.hash});
        verified += s.verified ? 1 : 0;
        throughCache += s.verified && s.throughCache ? 1 : 0;
    }
    void Merge(Tally&& o)
    {
        hashes.insert(hashes.end(), std::make_move_iterator(o.hashes.begin()), std::make_move_iterator(o.hashes.end()));
        verified += o.verified;
        throughCache += o.throughCache;
        failures.insert(failures.end(), std::make_move_iterator(o.failures.begin()),
                        std::make_move_iterator(o.failures.end()));
        failedItems.insert(failedItems.end(), std::make_move_iterator(o.failedItems.begin()),
                           std::make_move_iterator(o.failedItems.end()));
        diskFull = diskFull || o.diskFull;
        skipped.insert(skipped.end(), std::make_move_iterator(o.skipped.begin()),
                       std::make_move_iterator(o.skipped.end()));
        copied += o.copied;
        copiedBytes += o.copiedBytes;
        renamed.insert(renamed.end(), std::make_move_iterator(o.renamed.begin()),
                       std::make_move_iterator(o.renamed.end()));
    }
};

// Hashes a source on a thread of its own; the destructor stops and waits
// for it however the copy ends.
class SourceHasher {
public:
    explicit SourceHasher(int fd)
    {
        if (fd >= 0)
            thread_ = std::thread([this, fd] {
                result_ = HashDescriptor(fd, buffer_, [this](std::int64_t) { return !stop_.load(); });
            });
    }
    ~SourceHasher()
    {
        stop_.store(true);
        if (thread_.joinable())
            thread_.join();
    }
    SourceHasher(const SourceHasher&) = delete;
    SourceHasher& operator=(const SourceHasher&) = delete;
    bool Running() const { return thread_.joinable(); }
    ReadBackResult Result()
    {
        thread_.join();
        return result_;
    }

private:
    std::atomic<bool> stop_{false};
    AlignedBuffer buffer_;
    ReadBackResult result_;
    std::thread thread_;
};

// Takes the source's hash from the thread that read it; a source that
// could not be read, or changed its length, is a failed copy.
void TakeSourceHash(Staged& s, SourceHasher& source)
{
    const ReadBackResult h = source.Result();
    if (h.err != 0)
        FailCopy(h.err, s.src, s.dst);
    if (h.bytes != s.size)
        throw Failure(s.src, s.dst, "il file è cambiato durante la copia");
    s.hash = h.hash;
    s.hashed = true;
}

// Reads a flushed copy back from the disk and compares it with its source
// (whose hash `source` may still be working out): a difference, or a read
// that fails, is a failed copy.
void VerifyStaged(Staged& s, const CopyTuning& tuning, CopyMonitor& monitor, AlignedBuffer& buffer,
                  SourceHasher* source = nullptr)
{
    if (tuning.afterFlush)
        tuning.afterFlush(s.fd, s.tmp, s.dst);
    monitor.VerifyStarted(s.dst);
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    std::int64_t reported = 0;
    const std::string path = s.tmp.empty() ? "/proc/self/fd/" + std::to_string(s.fd) : s.tmp;
    const ReadBackResult r = ReadBackHash(
        path, s.fd, buffer,
        [&](std::int64_t n) {
            const auto now = Clock::now();
            monitor.Verified(n - reported, std::chrono::duration_cast<std::chrono::nanoseconds>(now - last).count());
            reported = n;
            last = now;
            return true;
        },
        kReadBackChunk);
    if (source && source->Running())
        TakeSourceHash(s, *source);
    if (r.err != 0)
        throw CopyFailure{"verifica fallita: " + s.dst + ": " + SystemErrorText(r.err)};
    if (r.bytes != s.size || r.hash != s.hash)
        throw CopyFailure{"verifica fallita: " + s.dst};
    s.verified = true;
    s.throughCache = r.path == ReadPath::Cached;
}

// The last steps of a large file (its final flush, its name, the flush of
// its folder) on a second thread, so the next file is copied meanwhile.
// One file at most waits, so the order of the files on the disk stays the
// order of the copy.
class Finisher {
public:
    Finisher(bool skip, const CopyTuning& tuning, CopyMonitor& monitor, DiskHabits& habits)
        : skip_(skip), tuning_(tuning), monitor_(monitor), habits_(habits) {}
    ~Finisher() { Drain(); }

    void Hand(Staged s)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!thread_.joinable())
            thread_ = std::thread([this] { Loop(); });
        idle_.wait(lock, [this] { return !job_ && !busy_; });
        job_ = std::move(s);
        wake_.notify_one();
    }

    // Waits for the file in hand; returns what was done since the last call.
    Tally Drain()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (thread_.joinable()) {
            idle_.wait(lock, [this] { return !job_ && !busy_; });
            stop_ = true;
            wake_.notify_one();
            lock.unlock();
            thread_.join();
            lock.lock();
            stop_ = false;
        }
        Tally t = std::move(tally_);
        tally_ = {};
        return t;
    }

private:
    void Loop()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return job_ || stop_; });
            if (!job_)
                return;
            Staged s = std::move(*job_);
            job_.reset();
            busy_ = true;
            lock.unlock();
            Tally t;
            Finish(s, t);
            lock.lock();
            busy_ = false;
            tally_.Merge(std::move(t));
            idle_.notify_all();
        }
    }

    void Finish(Staged& s, Tally& t)
    {
        try {
            if (fsync(s.fd) != 0)
                FailCopy(errno, s.src, s.dst);
            // A source whose bytes the kernel moved is hashed meanwhile: its
            // pages are in memory, while the read-back waits on the disk.
            SourceHasher source(s.srcFd);
            if (tuning_.verify)
                VerifyStaged(s, tuning_, monitor_, buffer_, &source);
            else if (source.Running())
                TakeSourceHash(s, source);
            if (Place(s, skip_ || s.renamed, habits_) == Placed::Skipped) {
                t.skipped.push_back(s.dst);
            } else {
                t.Named(s);
                Fd dir(open(FolderOf(s.dst).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
                if (dir.get() < 0 || fsync(dir.get()) != 0)
                    FailCopy(errno, s.src, s.dst);
            }
        } catch (const CopyFailure& f) {
            t.Fail(f);
        }
        Discard(s);
    }

    const bool skip_;
    const CopyTuning& tuning_;
    CopyMonitor& monitor_;
    DiskHabits& habits_;
    AlignedBuffer buffer_; // the read-backs of this thread
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::optional<Staged> job_;
    bool busy_ = false, stop_ = false;
    Tally tally_;
    std::thread thread_;
};

class Executor {
public:
    Executor(CopyMonitor& monitor, const CopyTuning& tuning, Existing existing)
        : monitor_(monitor), tuning_(tuning), skip_(existing == Existing::Skip), finisher_(skip_, tuning, monitor, habits_)
    {
        changeMode_ = tuning.changeMode ? tuning.changeMode : DefaultChangeMode;
        // Every waiting small file holds a descriptor: stay well inside the
        // process's limit.
        struct rlimit lim {};
        maxPending_ = tuning.batchFiles;
        if (getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY)
            maxPending_ = std::max<long long>(1, std::min<long long>(maxPending_, static_cast<long long>(lim.rlim_cur) / 2 - 32));
    }

    ~Executor()
    {
        // Whatever was not named yet is not a copy anyone asked for.
        for (auto& p : pending_)
            Discard(p);
    }

    Tally& tally() { return tally_; }

    void Run(const std::vector<Item>& items)
    {
        for (const auto& item : items) {
            // A full disk takes nothing more: each further file would only
            // fail the same way, after reading its source for nothing.
            if (tally_.diskFull)
                break;
            if (InFailedFolder(item.dst))
                continue;
            try {
                switch (item.kind) {
                case Kind::Folder: MakeFolder(item); break;
                case Kind::File: CopyFile(item); break;
                case Kind::Link: CopyLink(item); break;
                }
            } catch (const CopyFailure& f) {
                tally_.Fail(f);
            }
        }
        Complete();
        // Each created folder gets its source's time after the last change
        // of its entries, the deepest first, since creating a subfolder
        // changes the parent's time.
        for (auto it = created_.rbegin(); it != created_.rend(); ++it) {
            const Item& f = **it;
            if (chmod(f.dst.c_str(), f.st.st_mode & 07777) != 0 && !AttributeRefused(errno))
                tally_.failures.push_back(CopyText(f.src, f.dst, SystemErrorText(errno)));
            const struct timespec times[2] = {f.st.st_atim, f.st.st_mtim};
            if (utimensat(AT_FDCWD, f.dst.c_str(), times, 0) != 0 && !AttributeRefused(errno))
                tally_.failures.push_back(CopyText(f.src, f.dst, SystemErrorText(errno)));
            dirtyDirs_.insert(f.dst);
        }
        SyncDirs();
    }

    // After a cancel: the files already complete still reach their final
    // names; one that fails now is reported.
    void Complete()
    {
        try {
            FlushFiles();
        } catch (const CopyFailure& f) {
            tally_.Fail(f);
        }
        tally_.Merge(finisher_.Drain());
    }

    void SyncDirs()
    {
        try {
            SyncFolders();
        } catch (const CopyFailure& f) {
            tally_.Fail(f);
        }
    }

private:
    void CheckCancel()
    {
        if (monitor_.CancelRequested())
            throw Cancelled{};
    }

    bool InFailedFolder(const std::string& dst) const
    {
        for (const auto& f : failedFolders_)
            if (dst.size() > f.size() && dst.compare(0, f.size(), f) == 0 && dst[f.size()] == PathDelim)
                return true;
        return false;
    }

    void MakeFolder(const Item& f)
    {
        CheckCancel();
        // Owner access while the content goes in, whatever the source's
        // bits; the exact bits come at the end.
        if (mkdir(f.dst.c_str(), (f.st.st_mode & 0777) | 0700) == 0) {
            created_.push_back(&f);
            made_.insert(f.dst);
            cleared_.insert(f.dst); // new and empty: nothing of an earlier copy in it
            dirtyDirs_.insert(FolderOf(f.dst));
            return;
        }
        int err = errno;
        struct stat st {};
        if (err == EEXIST && stat(f.dst.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return; // merge into the folder that is there
        failedFolders_.push_back(f.dst);
        FailCopy(err == EEXIST ? ENOTDIR : err, f.src, f.dst);
    }

    void Skipped(const Item& item, std::int64_t size)
    {
        tally_.skipped.push_back(item.dst);
        monitor_.Advanced(size);
    }

    // A write that found the disk full while an old file still holds its
    // space: the safe replacement needs room for both for a moment.
    [[noreturn]] void FailWrite(int err, const Item& item, std::int64_t size, std::int64_t oldSize)
    {
        if ((err == ENOSPC || err == EDQUOT) && oldSize >= 0) {
            const FormatSettings fs = ItalianFormat();
            auto sz = [&](std::int64_t n) { return n > 0 ? FormatSize(n, fs) : std::string("0  B"); };
            throw Failure(item.src, item.dst,
                          "spazio insufficiente: la sostituzione sicura richiede lo spazio del nuovo "
                          "file (" + sz(size) + ") oltre a quello del file da sostituire (" + sz(oldSize) +
                              "), che resta intatto fino alla fine della copia",
                          err);
        }
        FailCopy(err, item.src, item.dst);
    }

    // A file to write the copy into: unnamed where the file system has
    // them, else under a hidden name made for it alone.
    Staged CreateTarget(const Item& item, const std::string& dir)
    {
        Staged s;
        s.src = item.src;
        s.dst = item.dst;
        if (tuning_.useUnnamedFiles && !noUnnamed_.count(dir)) {
            s.fd = open(dir.c_str(), O_TMPFILE | (tuning_.verify ? O_RDWR : O_WRONLY) | O_CLOEXEC, 0600);
            if (s.fd >= 0)
                return s;
            if (!UnnamedRefused(errno))
                FailCopy(errno, item.src, item.dst);
            noUnnamed_.insert(dir);
        }
        for (int tries = 0;; ++tries) {
            std::string tmp = dir + PathDelim + UniqueTempName(NameOf(item.dst));
            // O_EXCL with O_NOFOLLOW: nothing that is there already, not even
            // a link planted under the name, is ever written. A named
            // temporary file is locked while it exists (O_RDWR: a write lock
            // needs it), so that the clearing of left-overs by another copy
            // passes it by.
            s.fd = open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (s.fd >= 0) {
                if (!LockTemp(s.fd, tmp)) {
                    // Another copy's clearing took the fresh file for a
                    // left-over and removed it before the lock: a new name.
                    close(s.fd);
                    s.fd = -1;
                    continue;
                }
                s.tmp = std::move(tmp);
                return s;
            }
            if (errno != EEXIST || tries > 100)
                FailCopy(errno, item.src, item.dst);
        }
    }

    // Clears each folder this copy writes into of the temporary files of
    // earlier copies that no running copy holds: once per folder of a
    // mounted disk in this process, since each entry of a job is a copy of
    // its own and a folder of thousands of films is not listed again each
    // time; left-overs come from a crash, which ends the process.
    void ClearLeftovers(const std::string& dir)
    {
        if (!cleared_.insert(dir).second)
            return;
        struct stat st {};
        if (stat(dir.c_str(), &st) != 0)
            return;
        static std::mutex mutex;
        static std::set<std::pair<dev_t, std::string>> seen;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!seen.emplace(st.st_dev, dir).second)
                return;
        }
        RemoveStaleTempFiles(dir, tally_.freedFiles, tally_.freedBytes);
    }

    dev_t DeviceOf(const std::string& dir)
    {
        if (dir != lastDir_) {
            struct stat st {};
            lastDev_ = stat(dir.c_str(), &st) == 0 ? st.st_dev : 0;
            lastDir_ = dir;
        }
        return lastDev_;
    }

    void CopyFile(const Item& item)
    {
        CheckCancel();
        if (pendingDsts_.count(item.dst)) // the same target twice in one request
            FlushFiles();

        // What is at the final name now decides: skip, refuse, or replace.
        // A folder this copy made held nothing; a name taken there since
        // is still found when the file is named.
        std::int64_t oldSize = -1;
        struct stat t {};
        if (!made_.count(FolderOf(item.dst)) && lstat(item.dst.c_str(), &t) == 0) {
            if (S_ISDIR(t.st_mode))
                FailCopy(EISDIR, item.src, item.dst);
            if (skip_) {
                Skipped(item, static_cast<std::int64_t>(item.st.st_size));
                return;
            }
            if (item.renamed)
                throw CopyFailure{CopyText(item.src, item.dst, kRenamedTaken)};
            oldSize = static_cast<std::int64_t>(t.st_size);
        }
        monitor_.FileStarted(item.src, item.dst);

        Fd in(open(item.src.c_str(), O_RDONLY | O_CLOEXEC));
        if (in.get() < 0)
            FailCopy(errno, item.src, item.dst);
        struct stat st {};
        if (fstat(in.get(), &st) != 0)
            FailCopy(errno, item.src, item.dst);
        if (oldSize >= 0) {
            struct stat tf {};
            if (stat(item.dst.c_str(), &tf) == 0 && tf.st_dev == st.st_dev && tf.st_ino == st.st_ino)
                throw Failure(item.src, item.dst, "origine e destinazione sono lo stesso file");
        }

        const std::string dir = FolderOf(item.dst);
        ClearLeftovers(dir);
        Staged s = CreateTarget(item, dir);
        s.renamed = item.renamed;
        Fd out(s.fd);
        s.fd = -1;
        struct TempName { // the hidden name goes with any failure below
            std::string* name;
            ~TempName()
            {
                if (name && !name->empty())
                    unlink(name->c_str());
            }
        } tempName{&s.tmp};

        posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
        const std::int64_t size = static_cast<std::int64_t>(st.st_size);
        bool reserved = false;
        if (tuning_.reserveSpace && size >= kReserveFrom) {
            if (fallocate(out.get(), 0, 0, static_cast<off_t>(size)) == 0)
                reserved = true;
            else if (ReserveRefused(errno))
                FailWrite(errno, item, size, oldSize);
        }
        const bool hashing = tuning_.verify || tuning_.hashSources;
        bool kernelMoved = false;
        if (hashing)
            sourceHash_.Reset();
        const std::int64_t copied =
            MoveBytes(in.get(), out.get(), size, item, oldSize, hashing ? &sourceHash_ : nullptr, kernelMoved);
        // Where the kernel moved the bytes they never came up here, so the
        // source is read once more for its hash, from the cache where it
        // still is: a large file's by the finisher, beside its flush and
        // read-back; a small one's now.
        const bool hashLater = hashing && kernelMoved && size > tuning_.batchFileBytes;
        if (hashing && !hashLater) {
            if (kernelMoved) {
                const ReadBackResult h = HashDescriptor(in.get(), hashBuffer_);
                if (h.err != 0)
                    FailCopy(h.err, item.src, item.dst);
                if (h.bytes != copied)
                    throw Failure(item.src, item.dst, "il file è cambiato durante la copia");
                s.hash = h.hash;
            } else {
                s.hash = sourceHash_.Digest();
            }
            s.hashed = true;
        }
        if (reserved && copied < size && ftruncate(out.get(), static_cast<off_t>(copied)) != 0)
            FailCopy(errno, item.src, item.dst);
        s.dev = DeviceOf(dir);
        if (habits_.KeepsModes(s.dev)) {
            int err = changeMode_(out.get(), st.st_mode & 0777);
            if (err != 0 && !AttributeRefused(err))
                FailCopy(err, item.src, item.dst);
            habits_.ModeSet(out.get(), s.dev, st.st_mode & 0777, err);
        }
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (futimens(out.get(), times) != 0 && !AttributeRefused(errno))
            FailCopy(errno, item.src, item.dst);

        s.size = copied;
        s.oldSize = oldSize;
        if (hashLater) {
            s.srcFd = dup(in.get());
            if (s.srcFd < 0)
                FailCopy(errno, item.src, item.dst);
        }
        s.fd = out.Release();
        tempName.name = nullptr;
        if (size <= tuning_.batchFileBytes) {
            pendingDsts_.insert(s.dst);
            pendingBytes_ += size;
            pending_.push_back(std::move(s));
            if (pendingBytes_ >= tuning_.batchBytes || static_cast<long long>(pending_.size()) >= maxPending_)
                FlushFiles();
            return;
        }
        // A large file: what the finisher reports comes back with the next drain.
        tally_.Merge(finisher_.Drain());
        finisher_.Hand(std::move(s));
    }

    std::int64_t MoveBytes(int in, int out, std::int64_t size, const Item& item, std::int64_t oldSize,
                           StreamHash* hash, bool& kernelMoved)
    {
        bool useRange = tuning_.useCopyFileRange;
        std::int64_t off = 0;
        for (;;) {
            CheckCancel();
            if (useRange) {
                loff_t inOff = off, outOff = off;
                ssize_t n = copy_file_range(in, &inOff, out, &outOff, tuning_.chunkBytes, 0);
                if (n < 0) {
                    if (errno == EINTR)
                        continue;
                    if (CopyRangeRefused(errno)) {
                        useRange = false;
                        continue;
                    }
                    FailWrite(errno, item, size, oldSize);
                }
                if (n == 0) {
                    // Some file systems answer 0 instead of an error; the
                    // read loop finds out whether this really is the end.
                    if (off < size) {
                        useRange = false;
                        continue;
                    }
                    return off;
                }
                StartWriteback(out, off, n, size);
                kernelMoved = true;
                off += n;
                monitor_.Advanced(n);
                continue;
            }
            char* buf = Buffer();
            ssize_t r = pread(in, buf, tuning_.bufferBytes, off);
            if (r < 0) {
                if (errno == EINTR)
                    continue;
                FailCopy(errno, item.src, item.dst);
            }
            if (r == 0)
                return off;
            if (hash)
                hash->Update(buf, static_cast<std::size_t>(r));
            ssize_t done = 0;
            while (done < r) {
                ssize_t w = pwrite(out, buf + done, static_cast<std::size_t>(r - done), off + done);
                if (w < 0) {
                    if (errno == EINTR)
                        continue;
                    FailWrite(errno, item, size, oldSize);
                }
                done += w;
            }
            StartWriteback(out, off, r, size);
            off += r;
            monitor_.Advanced(r);
        }
    }

    // A large file is written to the disk while the copy goes on, so the
    // flush before its name waits only for the last part instead of the
    // whole file (cp followed by sync gets the same overlap from the
    // kernel's own writeback). Small files wait for their batch's flush.
    void StartWriteback(int out, std::int64_t off, std::int64_t n, std::int64_t size)
    {
        if (size > tuning_.batchFileBytes)
            sync_file_range(out, off, n, SYNC_FILE_RANGE_WRITE);
    }

    void CopyLink(const Item& item)
    {
        CheckCancel();
        struct stat t {};
        if (lstat(item.dst.c_str(), &t) == 0) {
            if (S_ISDIR(t.st_mode))
                FailCopy(EISDIR, item.src, item.dst);
            if (skip_) {
                Skipped(item, 0);
                return;
            }
            if (item.renamed)
                throw CopyFailure{CopyText(item.src, item.dst, kRenamedTaken)};
        }
        const std::string dir = FolderOf(item.dst);
        if (pendingDsts_.count(item.dst))
            FlushFiles();
        Staged s;
        s.src = item.src;
        s.dst = item.dst;
        for (int tries = 0;; ++tries) {
            std::string tmp = dir + PathDelim + UniqueTempName(NameOf(item.dst));
            if (symlink(item.linkText.c_str(), tmp.c_str()) == 0) {
                s.tmp = std::move(tmp);
                break;
            }
            if (errno != EEXIST || tries > 100)
                FailCopy(errno, item.src, item.dst);
        }
        const struct timespec times[2] = {item.st.st_atim, item.st.st_mtim};
        utimensat(AT_FDCWD, s.tmp.c_str(), times, AT_SYMLINK_NOFOLLOW);
        try {
            if (Place(s, skip_ || item.renamed, habits_) == Placed::Skipped)
                tally_.skipped.push_back(item.dst);
            else
                ++tally_.copied; // a link: nothing to hash or read back
        } catch (...) {
            Discard(s);
            throw;
        }
        Discard(s);
        dirtyDirs_.insert(dir);
    }

    // The batch: one flush makes every waiting file durable, then each gets
    // its name.
    void FlushFiles()
    {
        if (pending_.empty())
            return;
        std::vector<Staged> batch = std::move(pending_);
        pending_.clear();
        pendingDsts_.clear();
        pendingBytes_ = 0;
        struct Drop {
            std::vector<Staged>& b;
            ~Drop()
            {
                for (auto& s : b)
                    Discard(s);
            }
        } drop{batch};

        if (batch.size() <= kFewFiles) {
            // A flush of the whole file system would also write whatever
            // other programs left dirty: a few files go one by one.
            for (auto& s : batch)
                if (fsync(s.fd) != 0)
                    FailCopy(errno, s.src, s.dst);
        } else {
            std::map<dev_t, int> flushed; // ENOTSUP: each file of that disk needs its own fsync
            for (auto& s : batch) {
                auto [it, first] = flushed.emplace(s.dev, 0);
                if (first && (it->second = habits_.FlushFileSystem(s.fd, s.dev, FolderOf(s.dst))) != 0 &&
                    it->second != ENOTSUP)
                    throw CopyFailure{"Impossibile copiare in " + FolderOf(s.dst) + ": " + SystemErrorText(it->second)};
                if (it->second == ENOTSUP && fsync(s.fd) != 0)
                    FailCopy(errno, s.src, s.dst);
            }
        }
        if (tuning_.verify)
            VerifyBatch(batch);
        // Naming a file takes a few round trips through a FUSE driver: on
        // two threads the driver has the next request at hand while a
        // thread waits for its answer. Outcomes are counted in order.
        std::vector<std::optional<Placed>> placed(batch.size());
        std::vector<std::optional<CopyFailure>> failed(batch.size());
        std::atomic<std::size_t> next{0};
        auto name = [&] {
            for (std::size_t i; (i = next.fetch_add(1)) < batch.size();) {
                try {
                    if (!batch[i].verifyError.empty())
                        throw CopyFailure{batch[i].verifyError};
                    placed[i] = Place(batch[i], skip_ || batch[i].renamed, habits_);
                } catch (const CopyFailure& f) {
                    failed[i] = f;
                } catch (const std::exception& e) {
                    failed[i] = Failure(batch[i].src, batch[i].dst, e.what());
                }
                Discard(batch[i]);
            }
        };
        std::optional<std::thread> helper;
        if (batch.size() > kFewFiles)
            helper.emplace(name);
        name();
        if (helper)
            helper->join();
        for (std::size_t i = 0; i < batch.size(); ++i) {
            if (failed[i])
                tally_.Fail(*failed[i]);
            else if (*placed[i] == Placed::Skipped)
                tally_.skipped.push_back(batch[i].dst);
            else {
                tally_.Named(batch[i]);
                dirtyDirs_.insert(FolderOf(batch[i].dst));
            }
        }
    }

    // Reads the flushed files of a batch back, on a few threads at once;
    // each file that differs gets its verifyError.
    void VerifyBatch(std::vector<Staged>& batch)
    {
        const std::size_t threads = std::min(kReadBackThreads, (batch.size() + 1) / 2);
        std::atomic<std::size_t> next{0};
        auto work = [&](AlignedBuffer& buffer) {
            for (std::size_t i; (i = next.fetch_add(1)) < batch.size();) {
                try {
                    VerifyStaged(batch[i], tuning_, monitor_, buffer);
                } catch (const CopyFailure& f) {
                    batch[i].verifyError = f.text;
                } catch (const std::exception& e) {
                    batch[i].verifyError = "verifica fallita: " + batch[i].dst + ": " + e.what();
                }
            }
        };
        std::vector<AlignedBuffer> buffers(threads > 1 ? threads - 1 : 0);
        std::vector<std::thread> pool;
        for (auto& b : buffers)
            pool.emplace_back(work, std::ref(b));
        work(hashBuffer_);
        for (auto& t : pool)
            t.join();
    }

    // The new names become durable: folder by folder when they are few,
    // else by one flush of each file system.
    void SyncFolders()
    {
        if (dirtyDirs_.size() <= kFewFiles) {
            for (const auto& d : dirtyDirs_) {
                Fd fd(open(d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
                if (fd.get() < 0 || fsync(fd.get()) != 0)
                    throw CopyFailure{"Impossibile copiare in " + d + ": " + SystemErrorText(errno)};
            }
        } else {
            std::set<dev_t> flushed;
            for (const auto& d : dirtyDirs_) {
                Fd fd(open(d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
                struct stat st {};
                if (fd.get() < 0 || fstat(fd.get(), &st) != 0)
                    throw CopyFailure{"Impossibile copiare in " + d + ": " + SystemErrorText(errno)};
                if (!flushed.insert(st.st_dev).second)
                    continue;
                // A FUSE driver not known to flush its whole volume gets
                // each folder's own fsync.
                int err = habits_.FlushFileSystem(fd.get(), st.st_dev, d);
                if (err == ENOTSUP) {
                    flushed.erase(st.st_dev);
                    err = fsync(fd.get()) == 0 ? 0 : errno;
                }
                if (err != 0)
                    throw CopyFailure{"Impossibile copiare in " + d + ": " + SystemErrorText(err)};
            }
        }
        dirtyDirs_.clear();
    }

    char* Buffer()
    {
        if (!buffer_) {
            // Page-aligned, as direct transfers and the page cache like it.
            void* p = std::aligned_alloc(4096, (tuning_.bufferBytes + 4095) / 4096 * 4096);
            if (!p)
                throw std::bad_alloc();
            buffer_.reset(static_cast<char*>(p));
        }
        return buffer_.get();
    }

    struct FreeDeleter {
        void operator()(char* p) const { std::free(p); }
    };

    CopyMonitor& monitor_;
    const CopyTuning& tuning_;
    const bool skip_;
    ChangeModeFn changeMode_;
    long long maxPending_;
    Tally tally_;
    std::vector<Staged> pending_;
    std::set<std::string> pendingDsts_;
    std::int64_t pendingBytes_ = 0;
    std::vector<const Item*> created_;
    std::vector<std::string> failedFolders_;
    std::set<std::string> dirtyDirs_;
    std::set<std::string> noUnnamed_;
    std::set<std::string> cleared_; // folders cleared of left-overs, or made by this copy
    std::set<std::string> made_;    // folders made by this copy
    std::string lastDir_;
    dev_t lastDev_ = 0;
    std::unique_ptr<char, FreeDeleter> buffer_;
    StreamHash sourceHash_;
    AlignedBuffer hashBuffer_; // the read-backs and source hashes of this thread
    DiskHabits habits_;
    Finisher finisher_; // last: it is drained before the rest goes
};

} // namespace

void RemoveStaleTempFiles(const std::string& folder, int& files, std::int64_t& bytes)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> names;
    while (dirent* de = readdir(dir))
        if (IsTempName(de->d_name))
            names.emplace_back(de->d_name);
    closedir(dir);
    for (const auto& n : names) {
        const std::string path = folder + PathDelim + n;
        Fd fd(open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st {}, now {};
        if (fd.get() < 0 || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (fcntl(fd.get(), F_OFD_SETLK, &lock) != 0)
            continue; // a running copy writes it, or locks cannot tell
        if (lstat(path.c_str(), &now) != 0 || now.st_ino != st.st_ino || now.st_dev != st.st_dev)
            continue;
        if (unlink(path.c_str()) == 0) {
            ++files;
            bytes += static_cast<std::int64_t>(st.st_size);
        }
    }
}

bool IsTempName(const std::string& fileName)
{
    // "." name "." 8 hex digits ".vtpart"
    const std::size_t suffix = std::strlen(kTempSuffix);
    if (fileName.size() < 1 + 1 + 9 + suffix || fileName[0] != '.' || !fileName.ends_with(kTempSuffix))
        return false;
    const std::size_t dot = fileName.size() - suffix - 9;
    if (fileName[dot] != '.')
        return false;
    for (std::size_t i = dot + 1; i < dot + 9; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(fileName[i])))
            return false;
    return true;
}

CopyResult CopyPaths(const std::vector<std::string>& sources, const std::string& destFolder, Existing existing,
                     CopyMonitor& monitor, const CopyTuning& tuning)
{
    CopyResult result;
    Planner plan(tuning.plan);
    for (const auto& s : sources)
        plan.AddSource(s, destFolder);
    monitor.Started(plan.totalBytes, plan.fileCount);
    Executor exec(monitor, tuning, existing);
    try {
        exec.Run(plan.items);
    } catch (const Cancelled&) {
        result.aborted = true;
        exec.Complete();
        exec.SyncDirs();
    }
    const bool stoppedEarly = result.aborted;
    // A cancel that came during the last flush or naming still ends the
    // job that asked for this copy; what was completed stays.
    if (!result.aborted && monitor.CancelRequested())
        result.aborted = true;

    Tally& t = exec.tally();
    for (const auto& f : plan.failures)
        result.failedItems.push_back({{}, f});
    result.failedItems.insert(result.failedItems.end(), t.failedItems.begin(), t.failedItems.end());
    result.diskFull = t.diskFull;
    result.failures = std::move(plan.failures);
    result.failures.insert(result.failures.end(), t.failures.begin(), t.failures.end());
    result.skipped = std::move(t.skipped);
    result.copiedFiles = t.copied;
    result.copiedBytes = t.copiedBytes;
    result.renamed = std::move(t.renamed);
    result.leftOut = plan.leftOut;
    result.freedFiles = t.freedFiles;
    result.freedBytes = t.freedBytes;
    result.hashes = std::move(t.hashes);
    result.verifiedFiles = t.verified;
    result.verifiedThroughCache = t.throughCache;
    // What the plan left out was listed before the copy: it makes the copy
    // incomplete without a message of its own.
    result.failed = !result.failures.empty() || result.leftOut > 0;
    result.complete = !stoppedEarly && !result.failed;
    for (const auto& f : result.failures) {
        if (!result.error.empty())
            result.error += '\n';
        result.error += f;
    }
    return result;
}

} // namespace vt
