#include "media/ContainerSizePool.h"

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace vt {

namespace {

// Folders whose descriptors may wait in the queue at once: well below the
// usual limit of 1024 descriptors, whatever else the program holds.
constexpr int kMaxOpenFolders = 64;

} // namespace

unsigned ContainerSizePool::DefaultWorkers()
{
    // The reads wait on the disk as much as on the processor (a film's
    // header, then often its tags at the far end of the file): four at a
    // time keep a disk's queue busy, and on a machine with fewer cores the
    // threads take turns.
    return std::max(4u, std::min(std::thread::hardware_concurrency(), 8u));
}

ContainerSizePool::ContainerSizePool(unsigned workers)
{
    // Every descriptor a worker opens is close-on-exec, and the library
    // keeps no state between files: the threads need nothing else.
    workers = std::max(workers, 1u);
    threads_.reserve(workers);
    try {
        for (unsigned i = 0; i < workers; ++i)
            threads_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
        // No thread to be had: the calling thread reads them all, in Add
        // and Finish.
    }
}

ContainerSizePool::~ContainerSizePool()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    for (auto& t : threads_)
        t.join();
}

bool ContainerSizePool::RunOne(std::unique_lock<std::mutex>& lock)
{
    if (queue_.empty())
        return false;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    ++running_;
    lock.unlock();
    Result r{job.row, std::move(job.name), std::nullopt};
    FrameSize size;
    if (ReadContainerFrameSizeAt(*job.dir, r.name.c_str(), size))
        r.size = size;
    job.dir.reset(); // the folder's descriptor closes with its last job
    lock.lock();
    results_.push_back(std::move(r));
    --running_;
    if (waiting_ > 0)
        done_.notify_all();
    return true;
}

void ContainerSizePool::Work()
{
    // The library is loaded by the first title that needs it: the Matroska
    // files our own reader understands do not (OwnHeaders.h), and its
    // loading costs some 40 ms of processor time.
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_)
            return;
        RunOne(lock);
    }
}

void ContainerSizePool::Add(int dirFd, const std::vector<std::string>& names, const std::vector<std::size_t>& rows)
{
    if (names.empty())
        return;
    std::unique_lock<std::mutex> lock(mutex_);
    // Room for one more folder: the calling thread reads meanwhile.
    while (openFolders_.load() >= kMaxOpenFolders && RunOne(lock)) {
    }
    while (openFolders_.load() >= kMaxOpenFolders) {
        ++waiting_;
        done_.wait(lock);
        --waiting_;
    }
    const int dup = threads_.empty() ? -1 : fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (dup < 0) {
        // Read here and now, from the folder as it is open.
        lock.unlock();
        std::vector<Result> here;
        for (std::size_t i = 0; i < names.size(); ++i) {
            Result r{rows[i], names[i], std::nullopt};
            FrameSize size;
            if (ReadContainerFrameSizeAt(dirFd, names[i].c_str(), size))
                r.size = size;
            here.push_back(std::move(r));
        }
        lock.lock();
        for (auto& r : here)
            results_.push_back(std::move(r));
        return;
    }
    ++openFolders_;
    std::shared_ptr<const int> dir(new int(dup), [this](const int* fd) {
        close(*fd);
        delete fd;
        --openFolders_;
    });
    for (std::size_t i = 0; i < names.size(); ++i)
        queue_.push_back({dir, names[i], rows[i]});
    lock.unlock();
    // As many workers as there are new files, not more.
    if (names.size() >= threads_.size())
        wake_.notify_all();
    else
        for (std::size_t i = 0; i < names.size(); ++i)
            wake_.notify_one();
}

std::vector<ContainerSizePool::Result> ContainerSizePool::Finish(const std::function<bool()>& stop)
{
    std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
    for (;;) {
        // Asked without the lock: it may look at the user's window.
        if (stop && stop()) {
            lock.lock();
            queue_.clear(); // their descriptors close with them
            break;
        }
        lock.lock();
        if (!RunOne(lock)) {
            if (running_ == 0)
                break;
            ++waiting_;
            done_.wait(lock);
            --waiting_;
        }
        lock.unlock();
    }
    // Reads already begun end by themselves.
    ++waiting_;
    done_.wait(lock, [this] { return running_ == 0; });
    --waiting_;
    std::vector<Result> out;
    out.swap(results_);
    return out;
}

} // namespace vt
