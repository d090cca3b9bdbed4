#include "copy/DestWriter.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "copy/SourceRead.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/Regional.h"

namespace vt {

namespace {

constexpr const char* kTempSuffix = ".vtpart";
constexpr std::size_t kNameMax = 255;
// Up to this many files are flushed one by one rather than with a flush of
// the whole file system.
constexpr std::size_t kFewFiles = 16;
// Files below this size get no space reservation: it costs more than it saves.
constexpr std::int64_t kReserveFrom = 1 << 20;
// Bytes per read of a read-back: large direct reads keep the device busy.
constexpr std::size_t kReadBackChunk = 16u << 20;

// A look-alike name is given only where it is free.
constexpr const char* kRenamedTaken = "il nome sostitutivo è già di un altro file, che resta com'era";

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

} // namespace

void Tally::Fail(const CopyFailure& f)
{
    failures.push_back(f.text);
    failedItems.push_back({f.source, f.reason.empty() ? f.text : f.reason});
    diskFull = diskFull || DiskFull(f.err);
}

void Tally::Named(const Staged& s)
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

void Tally::Merge(Tally&& o)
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
    freedFiles += o.freedFiles;
    freedBytes += o.freedBytes;
}

void Finisher::Hand(Staged s)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (!thread_.joinable())
        thread_ = std::thread([this] { Loop(); });
    idle_.wait(lock, [this] { return !job_ && !busy_; });
    job_ = std::move(s);
    wake_.notify_one();
}

Tally Finisher::Drain()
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

void Finisher::Loop()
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

void Finisher::Finish(Staged& s, Tally& t)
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

Writing::~Writing()
{
    // Not staged: the copy goes, and its hidden name with it.
    if (out >= 0)
        close(out);
    if (!s.tmp.empty())
        unlink(s.tmp.c_str());
}

DestWriter::DestWriter(CopyMonitor& monitor, const CopyTuning& tuning, Existing existing)
    : monitor_(monitor), tuning_(tuning), skip_(existing == Existing::Skip), finisher_(skip_, tuning, monitor, habits_)
{
    changeMode_ = tuning.changeMode ? tuning.changeMode : DefaultChangeMode;
    // Every waiting small file holds a descriptor: stay well inside the
    // process's limit.
    struct rlimit lim {};
    maxPending_ = tuning.batchFiles;
    if (getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY)
        maxPending_ =
            std::max<long long>(1, std::min<long long>(maxPending_, static_cast<long long>(lim.rlim_cur) / 2 - 32));
}

DestWriter::~DestWriter()
{
    // Whatever was not named yet is not a copy anyone asked for.
    for (auto& p : pending_)
        Discard(p);
}

void DestWriter::CheckCancel()
{
    if (monitor_.CancelRequested())
        throw Cancelled{};
}

bool DestWriter::InFailedFolder(const std::string& dst) const
{
    for (const auto& f : failedFolders_)
        if (dst.size() > f.size() && dst.compare(0, f.size(), f) == 0 && dst[f.size()] == PathDelim)
            return true;
    return false;
}

bool DestWriter::Run(const std::vector<Item>& items, const std::function<void(const Item&)>& copyFile)
{
    try {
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
                case Kind::File: copyFile(item); break;
                case Kind::Link: CopyLink(item); break;
                }
            } catch (const CopyFailure& f) {
                tally_.Fail(f);
            }
        }
        Finish();
    } catch (const Cancelled&) {
        Complete();
        SyncDirs();
        return true;
    }
    return false;
}

void DestWriter::MakeFolder(const Item& f)
{
    CheckCancel();
    // Owner access while the content goes in, whatever the source's
    // bits; the exact bits come at the end.
    if (mkdir(f.dst.c_str(), (f.st.st_mode & 0777) | 0700) == 0) {
        folders_.created.push_back(&f);
        made_.insert(f.dst);
        cleared_.insert(f.dst); // new and empty: nothing of an earlier copy in it
        folders_.dirtyDirs.insert(FolderOf(f.dst));
        return;
    }
    int err = errno;
    struct stat st {};
    if (err == EEXIST && stat(f.dst.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return; // merge into the folder that is there
    failedFolders_.push_back(f.dst);
    FailCopy(err == EEXIST ? ENOTDIR : err, f.src, f.dst);
}

void DestWriter::FailWrite(int err, const Item& item, std::int64_t size, std::int64_t oldSize)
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

// Unnamed where the file system has them, else under a hidden name made
// for it alone.
Staged DestWriter::CreateTarget(const Item& item, const std::string& dir)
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
// earlier copies that no running copy holds: once per folder of a mounted
// disk in this process, since each entry of a job is a copy of its own and
// a folder of thousands of films is not listed again each time; left-overs
// come from a crash, which ends the process.
void DestWriter::ClearLeftovers(const std::string& dir)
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

dev_t DestWriter::DeviceOf(const std::string& dir)
{
    if (dir != lastDir_) {
        struct stat st {};
        lastDev_ = stat(dir.c_str(), &st) == 0 ? st.st_dev : 0;
        lastDir_ = dir;
    }
    return lastDev_;
}

bool DestWriter::Begin(const Item& item, std::int64_t& oldSize)
{
    CheckCancel();
    if (pendingDsts_.count(item.dst)) // the same target twice in one request
        FlushFiles();
    // What is at the final name now decides: skip, refuse, or replace.
    // A folder this copy made held nothing; a name taken there since is
    // still found when the file is named.
    oldSize = -1;
    struct stat t {};
    if (!made_.count(FolderOf(item.dst)) && lstat(item.dst.c_str(), &t) == 0) {
        if (S_ISDIR(t.st_mode))
            FailCopy(EISDIR, item.src, item.dst);
        if (skip_) {
            tally_.skipped.push_back(item.dst);
            monitor_.Advanced(static_cast<std::int64_t>(item.st.st_size));
            return false;
        }
        if (item.renamed)
            throw CopyFailure{CopyText(item.src, item.dst, kRenamedTaken)};
        oldSize = static_cast<std::int64_t>(t.st_size);
    }
    monitor_.FileStarted(item.src, item.dst);
    return true;
}

void DestWriter::Open(Writing& w, const Item& item, const struct stat& source, std::int64_t oldSize)
{
    if (oldSize >= 0) {
        struct stat tf {};
        if (stat(item.dst.c_str(), &tf) == 0 && tf.st_dev == source.st_dev && tf.st_ino == source.st_ino)
            throw Failure(item.src, item.dst, "origine e destinazione sono lo stesso file");
    }
    const std::string dir = FolderOf(item.dst);
    ClearLeftovers(dir);
    w.s = CreateTarget(item, dir);
    w.s.renamed = item.renamed;
    w.out = w.s.fd;
    w.s.fd = -1;
    w.size = static_cast<std::int64_t>(source.st_size);
    w.oldSize = oldSize;
    if (tuning_.reserveSpace && w.size >= kReserveFrom) {
        if (fallocate(w.out, 0, 0, static_cast<off_t>(w.size)) == 0)
            w.reserved = true;
        else if (ReserveRefused(errno))
            FailWrite(errno, item, w.size, oldSize);
    }
}

void DestWriter::Write(Writing& w, const Item& item, const char* buf, std::size_t n, std::int64_t off)
{
    if (tuning_.writeFault)
        if (int err = tuning_.writeFault(item.dst, off); err != 0)
            FailWrite(err, item, w.size, w.oldSize);
    std::size_t done = 0;
    while (done < n) {
        ssize_t r = pwrite(w.out, buf + done, n - done, off + static_cast<std::int64_t>(done));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            FailWrite(errno, item, w.size, w.oldSize);
        }
        done += static_cast<std::size_t>(r);
    }
    Wrote(w, off, static_cast<std::int64_t>(n));
}

// A large file is written to the disk while the copy goes on, so the flush
// before its name waits only for the last part instead of the whole file
// (cp followed by sync gets the same overlap from the kernel's own
// writeback). Small files wait for their batch's flush.
void DestWriter::Wrote(Writing& w, std::int64_t off, std::int64_t n)
{
    if (w.size > tuning_.batchFileBytes)
        sync_file_range(w.out, off, n, SYNC_FILE_RANGE_WRITE);
    monitor_.Advanced(n);
}

void DestWriter::End(Writing& w, const Item& item, const struct stat& source, std::int64_t copied,
                     const Hash128* hash, int srcFd)
{
    if (hash) {
        w.s.hash = *hash;
        w.s.hashed = true;
    }
    if (w.reserved && copied < w.size && ftruncate(w.out, static_cast<off_t>(copied)) != 0)
        FailCopy(errno, item.src, item.dst);
    w.s.dev = DeviceOf(FolderOf(item.dst));
    if (habits_.KeepsModes(w.s.dev)) {
        const int err = changeMode_(w.out, source.st_mode & 0777);
        if (err != 0 && !AttributeRefused(err))
            FailCopy(err, item.src, item.dst);
        habits_.ModeSet(w.out, w.s.dev, source.st_mode & 0777, err);
    }
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    if (futimens(w.out, times) != 0 && !AttributeRefused(errno))
        FailCopy(errno, item.src, item.dst);

    Staged& s = w.s;
    s.size = copied;
    s.oldSize = w.oldSize;
    if (srcFd >= 0) {
        s.srcFd = dup(srcFd);
        if (s.srcFd < 0)
            FailCopy(errno, item.src, item.dst);
    }
    s.fd = w.out;
    w.out = -1;
    const std::int64_t size = w.size;
    Staged staged = std::move(s);
    s.tmp.clear(); // handed on: no longer the writer's to remove
    if (size <= tuning_.batchFileBytes) {
        pendingDsts_.insert(staged.dst);
        pendingBytes_ += size;
        pending_.push_back(std::move(staged));
        if (pendingBytes_ >= tuning_.batchBytes || static_cast<long long>(pending_.size()) >= maxPending_)
            FlushFiles();
        return;
    }
    // A large file: what the finisher reports comes back with the next drain.
    tally_.Merge(finisher_.Drain());
    finisher_.Hand(std::move(staged));
}

void DestWriter::CopyLink(const Item& item)
{
    CheckCancel();
    struct stat t {};
    if (lstat(item.dst.c_str(), &t) == 0) {
        if (S_ISDIR(t.st_mode))
            FailCopy(EISDIR, item.src, item.dst);
        if (skip_) {
            tally_.skipped.push_back(item.dst);
            monitor_.Advanced(0);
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
    folders_.dirtyDirs.insert(dir);
}

// The batch: one flush makes every waiting file durable, then each gets
// its name.
void DestWriter::FlushFiles()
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
            folders_.dirtyDirs.insert(FolderOf(batch[i].dst));
        }
    }
}

// Reads the flushed files of a batch back, on a few threads at once; each
// file that differs gets its verifyError.
void DestWriter::VerifyBatch(std::vector<Staged>& batch)
{
    const std::size_t threads = std::min(std::max<std::size_t>(1, tuning_.readBackThreads), (batch.size() + 1) / 2);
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

void DestWriter::Complete()
{
    try {
        FlushFiles();
    } catch (const CopyFailure& f) {
        tally_.Fail(f);
    }
    tally_.Merge(finisher_.Drain());
}

void DestWriter::Finish()
{
    Complete();
    SetFolderTimes(folders_, tally_);
    SyncDirs();
}

void DestWriter::SyncDirs()
{
    try {
        SyncFolders(folders_, habits_);
    } catch (const CopyFailure& f) {
        tally_.Fail(f);
    }
}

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

} // namespace vt
