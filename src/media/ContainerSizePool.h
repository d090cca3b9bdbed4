#pragma once
// The frame sizes of the media scan's titles in containers other than AVI,
// read on a few worker threads while the walk goes on. Each read through
// the library costs some 15-20 microseconds of processor time, several
// times the walk's own work per title; with the reads beside the walk a
// medium of MKV files takes little longer than one of AVI files.
//
// The walk hands over each title with its folder's descriptor and the row
// it fills; when the walk is over, Finish waits for the reads (helping
// with them on the calling thread) and gives every result. Only the calling
// thread touches the caller's data: the workers read files and fill the
// pool's own list of results.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "media/ContainerSize.h"

namespace vt {

class ContainerSizePool {
public:
    struct Result {
        std::size_t row = 0;
        std::string name;
        std::optional<FrameSize> size; // none: the library could not read it
    };

    // `workers` threads (at least one).
    explicit ContainerSizePool(unsigned workers);
    ~ContainerSizePool(); // stops the workers; reads not begun are dropped
    ContainerSizePool(const ContainerSizePool&) = delete;
    ContainerSizePool& operator=(const ContainerSizePool&) = delete;

    // Queues the reads of `names` in the folder open as `dirFd`, for the
    // rows `rows`. The folder's descriptor is duplicated for the workers;
    // when that fails, or too many folders wait already, the calling
    // thread does reads itself until there is room, so the descriptors
    // and the memory held stay bounded.
    void Add(int dirFd, const std::vector<std::string>& names, const std::vector<std::size_t>& rows);

    // Waits until every queued read is done, taking reads on the calling
    // thread meanwhile, and returns the results in no particular order.
    // `stop`, asked on the calling thread between reads (it may give the
    // window an event turn), ends the wait early when it answers true: the
    // reads not begun are dropped, and their rows get no result.
    std::vector<Result> Finish(const std::function<bool()>& stop);

    // The number of workers a scan uses on this machine.
    static unsigned DefaultWorkers();

private:
    struct Job {
        std::shared_ptr<const int> dir; // the duplicated descriptor, closed with its last job
        std::string name;
        std::size_t row = 0;
    };
    void Work();
    // Takes one job and reads it; false when the queue is empty.
    bool RunOne(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable wake_; // a job was queued, or the pool stops
    std::condition_variable done_; // a job ended
    std::deque<Job> queue_;
    std::vector<Result> results_;
    std::size_t running_ = 0;
    int waiting_ = 0; // threads waiting on done_
    std::atomic<int> openFolders_{0};
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace vt
