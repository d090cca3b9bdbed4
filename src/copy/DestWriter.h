#pragma once
// The third step of a copy: writing one destination. Each file goes into a
// file without a name (O_TMPFILE) or under a hidden name of its own, takes
// its source's mode and time, is made durable (small files in batches, one
// flush for many; a large file's last flush and naming on a second thread
// while the next file is written), read back and compared where the copy
// is verified, and only then named: never over a file the request keeps,
// never over a folder. Folders, links and the left-overs of earlier copies
// are handled here too. One DestWriter serves one destination folder; it
// does not care where the bytes come from (copy/SourceRead.h,
// copy/SharedSource.h). Internal to the copier.
#include <condition_variable>
#include <functional>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

#include "copy/CopyErrors.h"
#include "copy/DiskHabits.h"
#include "copy/CopyFinish.h"
#include "copy/CopyItems.h"
#include "copy/FileCopy.h"
#include "copy/ReadBack.h"

namespace vt {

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

// The outcome of one destination's files, collected where the work happened.
struct Tally {
    int freedFiles = 0;
    std::int64_t freedBytes = 0;
    std::vector<std::string> failures;
    std::vector<FailedItem> failedItems; // the same failures, file and reason apart
    bool diskFull = false;
    std::vector<std::string> skipped;
    int copied = 0;
    std::int64_t copiedBytes = 0;
    std::vector<std::string> renamed;
    std::vector<NamedHash> hashes;
    int verified = 0, throughCache = 0;
    void Fail(const CopyFailure& f);
    void Named(const Staged& s);
    void Merge(Tally&& o);
};

// The last steps of a large file (its final flush, its name, the flush of
// its folder) on a second thread, so the next file is copied meanwhile.
// One file at most waits, so the order of the files on the disk stays the
// order of the copy.
class Finisher {
public:
    Finisher(bool skip, const CopyTuning& tuning, CopyMonitor& monitor, DiskHabits& habits)
        : skip_(skip), tuning_(tuning), monitor_(monitor), habits_(habits)
    {
    }
    ~Finisher() { Drain(); }
    void Hand(Staged s);
    // Waits for the file in hand; returns what was done since the last call.
    Tally Drain();

private:
    void Loop();
    void Finish(Staged& s, Tally& t);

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

// A file being written: its copy, the descriptor it is written through,
// and its hidden name, which goes with any failure before it is staged.
struct Writing {
    Writing() = default;
    ~Writing();
    Writing(const Writing&) = delete;
    Writing& operator=(const Writing&) = delete;
    Staged s;
    int out = -1;
    std::int64_t size = 0;    // the source's, when opened
    std::int64_t oldSize = -1;
    bool reserved = false;
};

class DestWriter {
public:
    DestWriter(CopyMonitor& monitor, const CopyTuning& tuning, Existing existing);
    ~DestWriter();

    Tally& tally() { return tally_; }
    CopyMonitor& monitor() { return monitor_; }
    const CopyTuning& tuning() const { return tuning_; }
    void CheckCancel();
    // An item below a folder that could not be made is not tried.
    bool InFailedFolder(const std::string& dst) const;

    // Each item in order (a file through `copyFile`, which reads its
    // source), each failure counted; then Finish. True when a cancel
    // stopped it: the files complete by then have their names.
    bool Run(const std::vector<Item>& items, const std::function<void(const Item&)>& copyFile);

    void MakeFolder(const Item& f);
    void CopyLink(const Item& item);

    // What is at a file's final name decides: false when it stays as it is
    // (skip mode; counted and passed over in the progress), else `oldSize`
    // is the size of the file the copy replaces (-1: none).
    bool Begin(const Item& item, std::int64_t& oldSize);
    // The file to write the copy into, its space reserved where that helps.
    void Open(Writing& w, const Item& item, const struct stat& source, std::int64_t oldSize);
    // Writes `n` bytes at `off`, and moves the progress.
    void Write(Writing& w, const Item& item, const char* buf, std::size_t n, std::int64_t off);
    // After bytes reached the file some other way (copy_file_range).
    void Wrote(Writing& w, std::int64_t off, std::int64_t n);
    // A write that failed: a full disk while an old file still holds its
    // space says that the safe replacement needs room for both.
    [[noreturn]] void FailWrite(int err, const Item& item, std::int64_t size, std::int64_t oldSize);
    // The copy is whole (`copied` bytes): mode, time, then durable and named
    // in its turn. `hash`: the source's, when taken; `srcFd`: a source to
    // hash where the copy is finished (the kernel moved its bytes).
    void End(Writing& w, const Item& item, const struct stat& source, std::int64_t copied,
             const Hash128* hash, int srcFd);

    // The files complete so far get their names (also after a cancel).
    void Complete();
    // The created folders get their sources' times, and the new names are
    // made durable.
    void Finish();
    void SyncDirs();

private:
    Staged CreateTarget(const Item& item, const std::string& dir);
    void ClearLeftovers(const std::string& dir);
    dev_t DeviceOf(const std::string& dir);
    void FlushFiles();
    void VerifyBatch(std::vector<Staged>& batch);

    CopyMonitor& monitor_;
    const CopyTuning& tuning_;
    const bool skip_;
    ChangeModeFn changeMode_;
    long long maxPending_;
    Tally tally_;
    std::vector<Staged> pending_;
    std::set<std::string> pendingDsts_;
    std::int64_t pendingBytes_ = 0;
    std::vector<std::string> failedFolders_;
    FolderFinish folders_;
    std::set<std::string> noUnnamed_;
    std::set<std::string> cleared_; // folders cleared of left-overs, or made by this copy
    std::set<std::string> made_;    // folders made by this copy
    std::string lastDir_;
    dev_t lastDev_ = 0;
    AlignedBuffer hashBuffer_; // the read-backs and source hashes of this thread
    DiskHabits habits_;
    Finisher finisher_; // last: it is drained before the rest goes
};

} // namespace vt
