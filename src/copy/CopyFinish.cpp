/*
 * Finishes a copy: the folders it created take their sources' modes and times, folders holding new
 * names are flushed to disk, and the planner's and tally's records merge into one CopyResult.
 * SetFolderTimes adds to the dirtyDirs set that SyncFolders flushes and then clears.
 */
#include "copy/CopyFinish.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "copy/CopyErrors.h"
#include "copy/CopyItems.h"
#include "copy/DestWriter.h"
#include "platform/Error.h"
#include "platform/Files.h"

namespace vt {

namespace {
// Up to this many folders are flushed one by one rather than with a flush
// of the whole file system.
constexpr std::size_t kFewFolders = 16;
} // namespace

void SetFolderTimes(FolderFinish& f, Tally& t)
{
    // Walking `created` backwards sets each subfolder before the parent made ahead of it.
    for (auto it = f.created.rbegin(); it != f.created.rend(); ++it) {
        const Item& item = **it;
        // Only the permission bits are applied. A refusal the file system cannot help is skipped;
        // any other error is recorded and the loop goes on.
        if (chmod(item.dst.c_str(), item.st.st_mode & 07777) != 0 && !AttributeRefused(errno))
            t.failures.push_back(CopyText(item.src, item.dst, SystemErrorText(errno)));
        const struct timespec times[2] = {item.st.st_atim, item.st.st_mtim};
        if (utimensat(AT_FDCWD, item.dst.c_str(), times, 0) != 0 && !AttributeRefused(errno))
            t.failures.push_back(CopyText(item.src, item.dst, SystemErrorText(errno)));
        // The folder itself is marked dirty, so SyncFolders flushes it with the rest.
        f.dirtyDirs.insert(item.dst);
    }
    f.created.clear();
}

void SyncFolders(FolderFinish& f)
{
    // With 16 folders or fewer, each one is fsynced on its own. With more, each device (st_dev)
    // gets one syncfs, so 40 folders on two disks cost two syncfs calls.
    if (f.dirtyDirs.size() <= kFewFolders) {
        for (const auto& d : f.dirtyDirs) {
            Fd fd(open(d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (fd.get() < 0 || fsync(fd.get()) != 0)
                throw CopyFailure{"Impossibile copiare in " + d + ": " + SystemErrorText(errno)};
        }
    } else {
        std::set<dev_t> flushed;
        for (const auto& d : f.dirtyDirs) {
            Fd fd(open(d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            struct stat st {};
            if (fd.get() < 0 || fstat(fd.get(), &st) != 0)
                throw CopyFailure{"Impossibile copiare in " + d + ": " + SystemErrorText(errno)};
            if (flushed.insert(st.st_dev).second && syncfs(fd.get()) != 0)
                throw CopyFailure{"Impossibile copiare in " + d + ": " + SystemErrorText(errno)};
        }
    }
    f.dirtyDirs.clear();
}

CopyResult MakeResult(Planner& plan, Tally& t, bool aborted, bool stoppedEarly)
{
    CopyResult result;
    result.aborted = aborted;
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
    // A cancel leaves the result incomplete without marking it failed.
    result.complete = !stoppedEarly && !result.failed;
    for (const auto& f : result.failures) {
        if (!result.error.empty())
            result.error += '\n';
        result.error += f;
    }
    return result;
}

} // namespace vt
