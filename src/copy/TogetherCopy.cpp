/*
 * Copies a list of source entries to several destinations at once, with one shared reader thread
 * and one writer thread per device group. Start walks the taken entries into one flat list of
 * files for SharedSource, records where each entry's files begin in entryStart_, groups
 * destinations by device and launches the threads. Each writer runs its destinations in turn and
 * copies every entry through StreamCopy, which takes chunks from the shared reader or reads the
 * source itself. Writers post events to a queue under mutex_; the calling thread drains it with
 * Take and polls Progress, and Finished tells when the writers and the queue are both done.
 */
#include "copy/TogetherCopy.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sys/stat.h>

#include "copy/CopyFinish.h"
#include "copy/CopyItems.h"
#include "copy/DestWriter.h"
#include "copy/SharedSource.h"
#include "copy/SourceRead.h"

namespace vt {

// One destination's progress, written by its writer and read by the
// calling thread.
class TogetherCopy::DestMonitor : public CopyMonitor {
public:
    // total is set by Start before any writer runs and is not changed after. done_ and failed_ are
    // atomics updated by the writer, while file_, state_ and the two times sit behind mutex_ so
    // that Snapshot reads them together.
    explicit DestMonitor(const TogetherCopy& copy) : copy_(copy) {}
    void FileStarted(const std::string& source, const std::string&) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        file_ = source;
    }
    void Advanced(std::int64_t bytes) override { done_.fetch_add(bytes); }
    // Covers both this copy's own flag and the caller's callback, so the DestWriter sees either
    // one.
    bool CancelRequested() override { return copy_.Cancelling(); }

    void SetState(DestRun s)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Copying stamps the start and Done the end; Snapshot measures secs between them.
        if (s == DestRun::Copying)
            start_ = std::chrono::steady_clock::now();
        if (s == DestRun::Done)
            end_ = std::chrono::steady_clock::now();
        state_ = s;
    }
    void EntryFailed() { failed_.fetch_add(1); }
    std::int64_t total = 0;

    DestProgress Snapshot() const
    {
        DestProgress p;
        p.totalBytes = total;
        p.doneBytes = done_.load();
        p.failedEntries = failed_.load();
        std::lock_guard<std::mutex> lock(mutex_);
        p.file = file_;
        p.state = state_;
        // A destination still Waiting reports 0 seconds; one Copying counts up to now, so its
        // figure grows at each call.
        if (state_ != DestRun::Waiting) {
            const auto to = state_ == DestRun::Done ? end_ : std::chrono::steady_clock::now();
            p.secs = std::chrono::duration<double>(to - start_).count();
        }
        return p;
    }

private:
    const TogetherCopy& copy_;
    std::atomic<std::int64_t> done_{0};
    std::atomic<int> failed_{0};
    mutable std::mutex mutex_;
    std::string file_;
    DestRun state_ = DestRun::Waiting;
    std::chrono::steady_clock::time_point start_, end_;
};

namespace {

// The copy of one entry to one destination, its bytes from the shared
// reader where it keeps up, else from the source itself.
class StreamCopy {
public:
    // streamFrom and streamEnd are the entry's range [from, end) in the shared file list; next_
    // moves forward through it, so each lookup starts after the last match.
    StreamCopy(CopyMonitor& monitor, const CopyTuning& tuning, Existing existing, SharedSource& source, int slot,
               int streamFrom, int streamEnd)
        : tuning_(tuning), source_(source), slot_(slot), next_(streamFrom), end_(streamEnd),
          writer_(monitor, tuning, existing)
    {
    }
    ~StreamCopy() { std::free(buffer_); }

    DestWriter& writer() { return writer_; }

    // True when a cancel stopped it.
    bool Run(const std::vector<Item>& items)
    {
        return writer_.Run(items, [this](const Item& item) { CopyFile(item); });
    }

private:
    void CopyFile(const Item& item)
    {
        // An index at or past end_ lies outside this entry, so the file is treated as one the
        // shared reader does not hold, and every chunk is read from the source.
        int k = source_.FileIndex(item.src, next_);
        if (k >= end_)
            k = -1;
        struct PassOn { // whatever happens, this file is no longer needed here
            SharedSource& s;
            int slot, k;
            ~PassOn()
            {
                if (k >= 0)
                    s.Passed(slot, k);
            }
        } passOn{source_, slot_, k};
        // Later lookups start past this file.
        if (k >= 0)
            next_ = k + 1;
        std::int64_t oldSize = -1;
        // When Begin returns false no bytes are copied, and PassOn still tells the shared source
        // that this file is done here.
        if (!writer_.Begin(item, oldSize))
            return;
        SourceFile in;
        OpenSource(item, in);
        Writing out;
        writer_.Open(out, item, in.st, oldSize);
        const bool hashing = tuning_.verify || tuning_.hashSources;
        // The hash covers the bytes as written, whichever path each chunk came from; End receives
        // it only when verify or hashSources is set.
        if (hashing)
            hash_.Reset();
        const std::size_t chunk = source_.chunkBytes();
        std::int64_t off = 0;
        for (bool last = false; !last;) {
            writer_.CheckCancel();
            // Get may return null, and then this chunk is read directly from the source at the
            // same offset.
            std::shared_ptr<const SourceChunk> shared = k >= 0 ? source_.Get(slot_, k, off) : nullptr;
            const char* data;
            std::size_t n;
            if (shared) {
                // A read error of the shared reader fails the file through FailCopy, like an error
                // from its own read.
                if (shared->err != 0)
                    FailCopy(shared->err, item.src, item.dst);
                data = shared->data;
                n = shared->len;
                last = shared->last;
            } else {
                // Behind the others (or a file the reader does not have):
                // from the source itself, in the reader's chunks so that
                // it can rejoin at a chunk of theirs.
                if (!buffer_) {
                    // aligned_alloc needs a size that is a multiple of the alignment: a 5000-byte
                    // chunk gives (5000 + 4095) / 4096 * 4096 = 8192 bytes. The buffer is kept for
                    // the following files and freed in the destructor.
                    buffer_ = static_cast<char*>(std::aligned_alloc(4096, (chunk + 4095) / 4096 * 4096));
                    if (!buffer_)
                        throw std::bad_alloc();
                }
                n = ReadSource(in.fd, buffer_, chunk, off, item);
                data = buffer_;
                // A short read marks the end. With 4 MiB chunks, an 8 MiB file reads 4, 4 and then
                // 0 bytes, and the zero-byte read writes nothing but ends the loop.
                last = n < chunk;
                if (k >= 0)
                    source_.CountOwnRead(slot_);
            }
            if (n > 0) {
                if (hashing)
                    hash_.Update(data, n);
                writer_.Write(out, item, data, n, off);
                off += static_cast<std::int64_t>(n);
            }
        }
        Hash128 h;
        if (hashing)
            h = hash_.Digest();
        // off is now the number of bytes copied; it is handed to End with the source's stat taken
        // at opening.
        writer_.End(out, item, in.st, off, hashing ? &h : nullptr, -1);
    }

    const CopyTuning& tuning_;
    SharedSource& source_;
    const int slot_;
    int next_;
    const int end_;
    char* buffer_ = nullptr;
    StreamHash hash_;
    DestWriter writer_; // last: its finisher is drained before the rest goes
};

} // namespace

TogetherCopy::TogetherCopy(std::vector<std::string> sources, std::vector<TogetherDest> dests, Existing existing,
                           std::function<bool()> cancelRequested, std::size_t bufferBytes, std::size_t chunkBytes)
    : sources_(std::move(sources)), dests_(std::move(dests)), existing_(existing),
      external_(std::move(cancelRequested)), bufferBytes_(bufferBytes), chunkBytes_(chunkBytes)
{
}

// Stop is called before the joins so that threads waiting on the shared source can return; writers
// are joined before the reader they take chunks from.
TogetherCopy::~TogetherCopy()
{
    cancel_.store(true);
    if (source_)
        source_->Stop();
    for (auto& t : writers_)
        if (t.joinable())
            t.join();
    if (reader_.joinable())
        reader_.join();
}

bool TogetherCopy::Cancelling() const { return cancel_.load() || (external_ && external_()); }

void TogetherCopy::Start()
{
    // A second Start does nothing.
    if (started_)
        return;
    started_ = true;
    // The files the reader reads, entry by entry, as each destination
    // walks them (a destination's plan only leaves some out or names them
    // otherwise); only the entries some destination takes.
    std::vector<bool> taken(sources_.size(), false);
    for (const auto& d : dests_)
        for (int e : d.entries)
            taken[static_cast<std::size_t>(e)] = true;
    std::vector<std::string> files;
    std::vector<std::int64_t> entryBytes(sources_.size(), 0);
    for (std::size_t e = 0; e < sources_.size(); ++e) {
        // entryStart_ gets one value per entry plus the end, so entry e's files are
        // [entryStart_[e], entryStart_[e+1]). With entries of 3, 0 and 2 files it holds 0, 3, 3,
        // 5; an entry no destination takes gets an empty range and is not walked.
        entryStart_.push_back(static_cast<int>(files.size()));
        if (!taken[e])
            continue;
        // This walk only lists files and sizes. Destination checks are off, so only the source
        // side matters.
        Planner walk(nullptr);
        walk.checkDest = false;
        walk.AddSource(sources_[e], "/");
        for (const auto& item : walk.items)
            if (item.kind == Kind::File)
                files.push_back(item.src);
        entryBytes[e] = walk.totalBytes;
    }
    entryStart_.push_back(static_cast<int>(files.size()));

    for (std::size_t d = 0; d < dests_.size(); ++d) {
        monitors_.push_back(std::make_unique<DestMonitor>(*this));
        // Each monitor's total sums the walked sizes of the entries that destination takes.
        for (int e : dests_[d].entries)
            monitors_.back()->total += entryBytes[static_cast<std::size_t>(e)];
        // Several buffers of read-back at once would pass the memory bound.
        dests_[d].tuning.readBackThreads = 1;
    }
    // One writer per device: the destinations of one disk one after the other.
    std::map<dev_t, std::size_t> groupOf;
    for (int d = 0; d < static_cast<int>(dests_.size()); ++d) {
        const std::string& folder = dests_[static_cast<std::size_t>(d)].folder;
        struct stat st {};
        // With deviceOf set, stat is not called; a folder that cannot be stat'ed gets a group of
        // its own.
        if (!deviceOf && stat(folder.c_str(), &st) != 0) {
            groups_.push_back({d}); // it fails on its own
            continue;
        }
        // emplace keeps the first group index for each device, so later destinations of that
        // device join that group in their order.
        auto [it, fresh] = groupOf.emplace(deviceOf ? deviceOf(folder) : st.st_dev, groups_.size());
        if (fresh)
            groups_.push_back({d});
        else
            groups_[it->second].push_back(d);
    }
    source_ = std::make_unique<SharedSource>(std::move(files), static_cast<int>(dests_.size()), chunkBytes_,
                                             bufferBytes_);
    // running_ is set before any writer starts, so Take and Finished cannot see zero early.
    running_ = static_cast<int>(groups_.size());
    reader_ = std::thread([this] { source_->Run(); });
    for (const auto& g : groups_)
        writers_.emplace_back([this, &g] { Writer(g); });
}

void TogetherCopy::Post(TogetherEvent e)
{
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(std::move(e));
    // Take waits on eventWake_ for new events.
    eventWake_.notify_all();
}

void TogetherCopy::Writer(const std::vector<int>& group)
{
    for (int d : group) {
        DestMonitor& m = *monitors_[static_cast<std::size_t>(d)];
        // A destination reached after a cancel is given up through Leave without starting, and
        // posts no events.
        if (Cancelling()) {
            source_->Leave(d);
            continue;
        }
        m.SetState(DestRun::Copying);
        Post({TogetherEvent::Kind::DestStarted, d, -1, {}});
        for (int e : dests_[static_cast<std::size_t>(d)].entries) {
            if (Cancelling())
                break;
            CopyResult r = CopyEntry(d, e);
            // aborted and diskFull both end this destination; a failed entry is only counted, and
            // the next entry follows.
            const bool stop = r.aborted || r.diskFull;
            if (r.failed)
                m.EntryFailed();
            Post({TogetherEvent::Kind::EntryEnded, d, e, std::move(r)});
            // A full disk takes nothing more; the job lists the rest as
            // not tried.
            if (stop)
                break;
        }
        // Leave comes before Done, whether the entries ran out or a stop broke the loop.
        source_->Leave(d);
        m.SetState(DestRun::Done);
        Post({TogetherEvent::Kind::DestEnded, d, -1, {}});
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // The last writer to end brings running_ to 0 and wakes Take.
    --running_;
    eventWake_.notify_all();
}

CopyResult TogetherCopy::CopyEntry(int d, int e)
{
    const TogetherDest& dest = dests_[static_cast<std::size_t>(d)];
    DestMonitor& monitor = *monitors_[static_cast<std::size_t>(d)];
    const int from = entryStart_[static_cast<std::size_t>(e)], end = entryStart_[static_cast<std::size_t>(e) + 1];
    // With entryStart_ 0, 3, 3, 5, entry 2 releases files up to index 2 here and up to index 4
    // after its run.
    if (from > 0)
        source_->Passed(d, from - 1); // nothing before this entry is needed here
    // The destination's own plan names the items; the stream range only serves to find their
    // bytes.
    Planner plan(dest.tuning.plan);
    plan.AddSource(sources_[static_cast<std::size_t>(e)], dest.folder);
    StreamCopy copy(monitor, dest.tuning, existing_, *source_, d, from, end);
    const bool stoppedEarly = copy.Run(plan.items);
    if (end > 0)
        source_->Passed(d, end - 1);
    // A cancel seen after the run still marks the entry aborted.
    const bool aborted = stoppedEarly || Cancelling();
    return MakeResult(plan, copy.writer().tally(), aborted, stoppedEarly);
}

std::vector<TogetherEvent> TogetherCopy::Take(std::chrono::milliseconds wait)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // Returns as soon as there are events or no writer runs; otherwise it returns after wait,
    // possibly with nothing.
    eventWake_.wait_for(lock, wait, [this] { return !events_.empty() || running_ == 0; });
    std::vector<TogetherEvent> out(std::make_move_iterator(events_.begin()), std::make_move_iterator(events_.end()));
    events_.clear();
    return out;
}

bool TogetherCopy::Finished()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // events_ must be empty too, so a caller that stops on Finished has taken every event.
    return started_ && running_ == 0 && events_.empty();
}

std::vector<DestProgress> TogetherCopy::Progress() const
{
    std::vector<DestProgress> out;
    for (std::size_t d = 0; d < monitors_.size(); ++d) {
        out.push_back(monitors_[d]->Snapshot());
        // ownReads is shown only while the destination is copying.
        out.back().ownReads = source_ && out.back().state == DestRun::Copying && source_->Detached(static_cast<int>(d));
    }
    return out;
}

std::size_t TogetherCopy::PeakBufferBytes() const { return source_ ? source_->PeakBytes() : 0; }

std::int64_t TogetherCopy::OwnReads(int dest) const { return source_ ? source_->OwnReads(dest) : 0; }

} // namespace vt
