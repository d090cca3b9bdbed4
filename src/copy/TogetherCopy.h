#pragma once
// The copy to every destination at once. Destinations on different disks
// are written at the same time, each by a writer of its own; destinations
// on the same disk (the same device) take turns, so a disk is never asked
// for two streams. The source is read once (copy/SharedSource.h) into a
// bounded set of buffers the writers share; a writer that falls behind
// reads from the source on its own and rejoins when it catches up, so each
// disk goes at its own pace. Every destination keeps the rules of a copy
// to it alone (copy/DestWriter.h): skip or replace decided there, durable
// then named, read back when verified, its own plan of names; a failure
// there (a full disk, one that went away) is that destination's.
//
// Threads: one reader, one writer per disk, and each writer's finisher
// (copy/DestWriter.h). What they report goes to a queue the calling thread
// takes (Take), so the copy job and the windows stay on their own thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

#include "copy/FileCopy.h"

namespace vt {

class SharedSource;

// The bytes the shared buffers hold at most.
constexpr std::size_t kTogetherBufferBytes = 96u << 20;
// A chunk of the shared reader.
constexpr std::size_t kTogetherChunkBytes = 4u << 20;

struct TogetherDest {
    std::string folder;
    CopyTuning tuning;        // its own: its part of the plan, its checks
    std::vector<int> entries; // the sources it takes, in order (indexes into the sources)
};

enum class DestRun { Waiting, Copying, Done };

// Where one destination stands.
struct DestProgress {
    std::string file;            // the source being written there now
    std::int64_t totalBytes = 0; // of the entries it takes
    std::int64_t doneBytes = 0;
    DestRun state = DestRun::Waiting;
    bool ownReads = false; // behind the others: reads from the source on its own
    double secs = 0;       // since it started, to its end
    int failedEntries = 0;
};

struct TogetherEvent {
    enum class Kind { DestStarted, EntryEnded, DestEnded };
    Kind kind = Kind::EntryEnded;
    int dest = 0, entry = -1;
    CopyResult result; // EntryEnded: the entry's copy to that destination
};

class TogetherCopy {
public:
    // `cancelRequested` is asked from the writers' threads too.
    TogetherCopy(std::vector<std::string> sources, std::vector<TogetherDest> dests, Existing existing,
                 std::function<bool()> cancelRequested = {}, std::size_t bufferBytes = kTogetherBufferBytes,
                 std::size_t chunkBytes = kTogetherChunkBytes);
    ~TogetherCopy(); // stops what still runs and waits for it
    TogetherCopy(const TogetherCopy&) = delete;
    TogetherCopy& operator=(const TogetherCopy&) = delete;

    // The device of a destination folder (st_dev); the tests put apart
    // folders of one disk here. Set before Start.
    std::function<dev_t(const std::string& folder)> deviceOf;

    void Start();
    // The events since the last call, waiting up to `wait` for the first.
    std::vector<TogetherEvent> Take(std::chrono::milliseconds wait);
    // Every writer ended and every event was taken.
    bool Finished();
    // Stops every destination at its next chunk; the files complete get
    // their names, as with a copy in turn.
    void Cancel() { cancel_.store(true); }
    std::vector<DestProgress> Progress() const;
    // For the tests: the most the shared buffers held, and the chunks a
    // destination read on its own.
    std::size_t PeakBufferBytes() const;
    std::int64_t OwnReads(int dest) const;
    // Which destinations share a writer (the same device), in their order.
    const std::vector<std::vector<int>>& Groups() const { return groups_; }

private:
    class DestMonitor;
    void Writer(const std::vector<int>& group);
    CopyResult CopyEntry(int dest, int entry);
    void Post(TogetherEvent e);
    bool Cancelling() const;

    std::vector<std::string> sources_;
    std::vector<TogetherDest> dests_;
    Existing existing_;
    std::function<bool()> external_;
    std::atomic<bool> cancel_{false};
    std::size_t bufferBytes_, chunkBytes_;
    std::vector<int> entryStart_; // first stream file of each entry, and the end
    std::vector<std::vector<int>> groups_;
    std::unique_ptr<SharedSource> source_;
    std::vector<std::unique_ptr<DestMonitor>> monitors_;
    mutable std::mutex mutex_;
    std::condition_variable eventWake_;
    std::deque<TogetherEvent> events_;
    int running_ = 0;
    bool started_ = false;
    std::thread reader_;
    std::vector<std::thread> writers_;
};

} // namespace vt
