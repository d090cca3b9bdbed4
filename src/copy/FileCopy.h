#pragma once
// The program's own copier: files and whole folder trees copied into a
// destination folder so that no final name ever holds a half-written file,
// and no entry is ever opened for writing or replaced unless the request
// asked for a replacement.
//
// Every file is written into a file without a name (O_TMPFILE) in its target
// folder, given the source's permission bits and last-write time, flushed to
// the disk and only then linked under its final name; replacing an existing
// file goes through a fresh hidden name and a rename over the old file. A
// cancel, an error, a full disk or even kill -9 leaves the old file as it was
// and nothing behind. Where the file system has no unnamed files, the file is
// written under a hidden name created for this copy alone (O_EXCL), removed
// again on every failure; only a crash can leave one behind.
//
// Small files are flushed in batches (one file-system flush for many files,
// then their names), which keeps a tree of many small files close to a plain
// copy followed by `sync`; the guarantee "durable, then named" is the same.
// The last flush and naming of a large file run on a second thread while the
// next file is copied.
//
// A verified copy (CopyTuning::verify) is read back from the disk after its
// flush (copy/ReadBack.h) and compared with the XXH3-128 of its source, taken
// as the source was read; only an equal copy gets its name. A different one
// is dropped like any failed copy: the old file stays, the entry fails with
// "verifica fallita: TARGET", and the rest goes on.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "copy/ReadBack.h"

namespace vt {

struct DestPlan;

// What the copier reports while it runs, and where it asks whether to stop.
// The calls come from the thread that runs CopyPaths.
class CopyMonitor {
public:
    virtual ~CopyMonitor() = default;
    // Once, after the sources were measured: the bytes of all their files.
    virtual void Started(std::int64_t /*totalBytes*/, int /*fileCount*/) {}
    // A file begins: its source path and its final target path.
    virtual void FileStarted(const std::string& /*source*/, const std::string& /*target*/) {}
    // More bytes were copied (or passed over: a skipped file counts as done).
    virtual void Advanced(std::int64_t /*bytes*/) {}
    // Asked before each file and each chunk, and once more at the end; true
    // stops the copy there (a file already complete still gets its name).
    virtual bool CancelRequested() { return false; }
    // A verified copy's read-back begins, and goes on by `bytes` read in
    // `nanos`. These may come from the second thread while the next file is
    // copied.
    virtual void VerifyStarted(const std::string& /*target*/) {}
    virtual void Verified(std::int64_t /*bytes*/, std::int64_t /*nanos*/) {}
};

// Changes a file's permission bits; 0 or the errno. The copier's default is
// fchmod; tests put a refusing one in to play a FAT disk.
using ChangeModeFn = int (*)(int fd, mode_t mode);

struct CopyTuning {
    // Bytes per copy_file_range call; a cancel is seen between chunks.
    std::size_t chunkBytes = 64u << 20;
    // Buffer of the read/write fallback.
    std::size_t bufferBytes = 4u << 20;
    // Try copy_file_range first; when false only read/write is used.
    bool useCopyFileRange = true;
    // Reserve each file's space before writing (fallocate) where possible.
    bool reserveSpace = true;
    // Write into unnamed files where the file system has them; when false
    // every file gets a hidden name of its own (what FAT and others need).
    bool useUnnamedFiles = true;
    // Files up to this size are flushed in batches; larger ones one by one.
    std::int64_t batchFileBytes = 16 << 20;
    // A batch is flushed when it holds this many bytes or files.
    std::int64_t batchBytes = 256 << 20;
    int batchFiles = 4000;
    ChangeModeFn changeMode = nullptr;
    // Each copy is read back from the disk and compared with its source
    // before it gets its name.
    bool verify = false;
    // Threads that read a batch of small files back at once, so that
    // several reads wait on the device together rather than one after the
    // other (each holds a read buffer).
    std::size_t readBackThreads = 4;
    // The source's hash is taken as it is read (verify takes it anyway);
    // CopyResult::hashes gives it for every file named.
    bool hashSources = false;
    // Called once a copy is flushed and before it is read back, with its
    // descriptor (open for reading and writing), its hidden name (empty for
    // an unnamed file) and its final path: the tests spoil copies here.
    std::function<void(int fd, const std::string& tempName, const std::string& target)> afterFlush;
    // Called before each write of a copy's bytes with its final path and
    // offset; an errno other than 0 is taken as that write's failure: the
    // tests play a disk that fills up or goes away there.
    std::function<int(const std::string& target, std::int64_t off)> writeFault;
    // The destination's part of the job's plan (copy/CopyPlan.h): the
    // sources it refuses are left out, and those it renames are copied
    // under their look-alike names, never over an existing file. Null: no
    // plan, every source under its own name.
    const DestPlan* plan = nullptr;
};

// A file that got its name, with its source's hash.
struct NamedHash {
    std::string target;
    Hash128 hash;
};

enum class Existing {
    Replace, // an existing file is replaced by the copy
    Skip,    // an existing file stays as it is, also inside a merged folder
};

// One thing that could not be copied: the file (empty when the failure is
// not about one file) and why, without the names.
struct FailedItem {
    std::string source;
    std::string reason;
};

struct CopyResult {
    bool failed = false;  // something could not be copied: `failures` says what and why
    bool aborted = false; // the monitor asked to stop
    std::string error;    // the failures, one a line
    std::vector<std::string> failures;
    std::vector<FailedItem> failedItems; // the same, file and reason apart
    // The destination's disk was full (ENOSPC, or the quota): the copy
    // stopped there, nothing after it was tried.
    bool diskFull = false;
    std::vector<std::string> skipped; // targets left as they were (Existing::Skip)
    int copiedFiles = 0;
    std::int64_t copiedBytes = 0; // of the files named: what this copy really wrote
    int leftOut = 0;              // sources the plan refused (listed before the copy)
    std::vector<std::string> renamed; // targets named under a look-alike name
    // Temporary files of earlier copies that no running copy held, removed
    // from the folders this copy wrote into.
    int freedFiles = 0;
    std::int64_t freedBytes = 0;
    std::vector<NamedHash> hashes; // with verify or hashSources, in the order of naming
    int verifiedFiles = 0;         // read back and found equal
    int verifiedThroughCache = 0;  // of them, read through the cache (FUSE, pages that would not go)
    bool complete = false; // every item was done (a cancel that came too late leaves it so)
};

// Copies each source (a file, or a folder with its whole tree) into
// `destFolder` under its own name. A folder merges into a folder of the same
// name; an existing file is replaced or skipped as `existing` says; a link
// to a file is copied as the file, other links are copied as links. An item
// that cannot be copied (a FIFO, an unreadable folder, a file gone meanwhile)
// is reported and the rest is still copied; a cancel ends the copy (what was
// completed stays). A folder is never copied into itself or below itself.
// Each copied file keeps its source's last-write time and, where the file
// system takes them, its permission bits; folders the copy created get their
// source's time once their content is in.
CopyResult CopyPaths(const std::vector<std::string>& sources, const std::string& destFolder, Existing existing,
                     CopyMonitor& monitor, const CopyTuning& tuning = {});

// Removes from `folder` the temporary files of this copier that no running
// copy holds (a copy keeps a lock on each while it writes it): what a crash,
// kill -9 or a pulled disk left where unnamed files are not to be had.
// Adds what it removed to `files` and `bytes`.
void RemoveStaleTempFiles(const std::string& folder, int& files, std::int64_t& bytes);

// Tells whether `path` names a temporary file of this copier: "." + name +
// "." + token + ".vtpart" (for the cleaning of a folder and for tests).
bool IsTempName(const std::string& fileName);

} // namespace vt
