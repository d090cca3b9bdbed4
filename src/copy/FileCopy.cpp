// The copy to one destination, driving the copier's steps in the order a
// byte travels: the walk of the sources (copy/CopyItems.h), the source read
// (copy/SourceRead.h), the destination's writer (copy/DestWriter.h) and the
// finishing (copy/CopyFinish.h). Bytes move by copy_file_range where the
// kernel can (no copy through this process), else by read and write.
#include "copy/FileCopy.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <new>
#include <unistd.h>

#include "copy/CopyFinish.h"
#include "copy/CopyItems.h"
#include "copy/DestWriter.h"
#include "copy/SourceRead.h"

namespace vt {

namespace {

class InTurnCopy {
public:
    InTurnCopy(CopyMonitor& monitor, const CopyTuning& tuning, Existing existing)
        : tuning_(tuning), writer_(monitor, tuning, existing)
    {
    }

    DestWriter& writer() { return writer_; }

    // True when a cancel stopped it.
    bool Run(const std::vector<Item>& items)
    {
        return writer_.Run(items, [this](const Item& item) { CopyFile(item); });
    }

private:
    void CopyFile(const Item& item)
    {
        std::int64_t oldSize = -1;
        if (!writer_.Begin(item, oldSize))
            return;
        SourceFile in;
        OpenSource(item, in);
        Writing out;
        writer_.Open(out, item, in.st, oldSize);
        const std::int64_t size = static_cast<std::int64_t>(in.st.st_size);
        const bool hashing = tuning_.verify || tuning_.hashSources;
        bool kernelMoved = false;
        if (hashing)
            sourceHash_.Reset();
        const std::int64_t copied = MoveBytes(in.fd, out, item, hashing ? &sourceHash_ : nullptr, kernelMoved);
        // Where the kernel moved the bytes they never came up here, so the
        // source is read once more for its hash, from the cache where it
        // still is: a large file's by the finisher, beside its flush and
        // read-back; a small one's now.
        const bool hashLater = hashing && kernelMoved && size > tuning_.batchFileBytes;
        Hash128 hash;
        if (hashing && !hashLater)
            hash = kernelMoved ? HashSourceAgain(in.fd, hashBuffer_, copied, item) : sourceHash_.Digest();
        writer_.End(out, item, in.st, copied, hashing && !hashLater ? &hash : nullptr, hashLater ? in.fd : -1);
    }

    std::int64_t MoveBytes(int in, Writing& out, const Item& item, StreamHash* hash, bool& kernelMoved)
    {
        bool useRange = tuning_.useCopyFileRange;
        std::int64_t off = 0;
        for (;;) {
            writer_.CheckCancel();
            if (useRange) {
                loff_t inOff = off, outOff = off;
                ssize_t n = copy_file_range(in, &inOff, out.out, &outOff, tuning_.chunkBytes, 0);
                if (n < 0) {
                    if (errno == EINTR)
                        continue;
                    if (CopyRangeRefused(errno)) {
                        useRange = false;
                        continue;
                    }
                    writer_.FailWrite(errno, item, out.size, out.oldSize);
                }
                if (n == 0) {
                    // Some file systems answer 0 instead of an error; the
                    // read loop finds out whether this really is the end.
                    if (off < out.size) {
                        useRange = false;
                        continue;
                    }
                    return off;
                }
                kernelMoved = true;
                writer_.Wrote(out, off, n);
                off += n;
                continue;
            }
            char* buf = Buffer();
            const std::size_t r = ReadSource(in, buf, tuning_.bufferBytes, off, item);
            if (r == 0)
                return off;
            if (hash)
                hash->Update(buf, r);
            writer_.Write(out, item, buf, r, off);
            off += static_cast<std::int64_t>(r);
        }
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

    const CopyTuning& tuning_;
    std::unique_ptr<char, FreeDeleter> buffer_;
    StreamHash sourceHash_;
    AlignedBuffer hashBuffer_;
    DestWriter writer_; // last: its finisher is drained before the rest goes
};

} // namespace

CopyResult CopyPaths(const std::vector<std::string>& sources, const std::string& destFolder, Existing existing,
                     CopyMonitor& monitor, const CopyTuning& tuning)
{
    Planner plan(tuning.plan);
    for (const auto& s : sources)
        plan.AddSource(s, destFolder);
    monitor.Started(plan.totalBytes, plan.fileCount);
    InTurnCopy copy(monitor, tuning, existing);
    const bool stoppedEarly = copy.Run(plan.items);
    // A cancel that came during the last flush or naming still ends the
    // job that asked for this copy; what was completed stays.
    const bool aborted = stoppedEarly || monitor.CancelRequested();
    return MakeResult(plan, copy.writer().tally(), aborted, stoppedEarly);
}

} // namespace vt
