#include "copy/SharedSource.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace vt {

namespace {
// Many empty or tiny files still cost a record each: a bound on the count too.
constexpr std::size_t kMaxChunks = 8192;
// What a chunk costs beyond its bytes (the record, the allocator's rounding).
constexpr std::size_t kChunkOverhead = 4096;
} // namespace

SourceChunk::~SourceChunk() { std::free(data); }

SharedSource::SharedSource(std::vector<std::string> files, int writers, std::size_t chunkBytes, std::size_t budgetBytes)
    : files_(std::move(files)), chunkBytes_(chunkBytes), budgetBytes_(std::max(budgetBytes, chunkBytes)),
      writers_(static_cast<std::size_t>(writers))
{
    for (int k = 0; k < static_cast<int>(files_.size()); ++k)
        indexOf_[files_[static_cast<std::size_t>(k)]].push_back(k);
}

SharedSource::~SharedSource() { Stop(); }

int SharedSource::FileIndex(const std::string& path, int from) const
{
    auto it = indexOf_.find(path);
    if (it == indexOf_.end())
        return -1;
    auto k = std::lower_bound(it->second.begin(), it->second.end(), from);
    return k == it->second.end() ? -1 : *k;
}

void SharedSource::Stop()
{
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    readerWake_.notify_all();
    writersWake_.notify_all();
}

SharedSource::Pos SharedSource::Tail() const
{
    if (ring_.empty())
        return head_;
    return {ring_.front()->file, ring_.front()->off};
}

// A writer that waits for what the reader has not read yet.
bool SharedSource::AnyWaiting() const
{
    for (const auto& w : writers_)
        if (!w.left && w.attached && head_ <= w.pos)
            return true;
    return false;
}

// Is file `file` still needed by a writer, attached or not?
bool SharedSource::Needed(int file) const
{
    for (const auto& w : writers_)
        if (!w.left && w.pos.file <= file)
            return true;
    return false;
}

// Drops the oldest chunks no attached writer needs any more. With no writer
// attached nothing goes: those behind will rejoin there.
void SharedSource::Trim()
{
    bool any = false;
    Pos min{};
    for (const auto& w : writers_) {
        if (w.left || !w.attached)
            continue;
        if (!any || w.pos < min)
            min = w.pos;
        any = true;
    }
    if (!any)
        return;
    bool dropped = false;
    while (!ring_.empty()) {
        const SourceChunk& c = *ring_.front();
        if (!(Pos{c.file, c.off} < min))
            break;
        heldBytes_ -= c.len + kChunkOverhead;
        ring_.pop_front();
        dropped = true;
    }
    if (dropped)
        readerWake_.notify_all();
}

void SharedSource::Run()
{
    for (int k = 0; k < static_cast<int>(files_.size()); ++k) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (stop_)
                break;
            head_ = {k, 0};
            if (!Needed(k))
                continue;
        }
        int fd = open(files_[static_cast<std::size_t>(k)].c_str(), O_RDONLY | O_CLOEXEC);
        const int openErr = fd < 0 ? errno : 0;
        if (fd >= 0)
            posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        std::int64_t off = 0;
        for (bool last = false; !last;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                for (;;) {
                    if (stop_ || !Needed(k))
                        break;
                    if (heldBytes_ + chunkBytes_ + kChunkOverhead <= budgetBytes_ && ring_.size() < kMaxChunks)
                        break;
                    // Full. A writer waits for more while another holds the
                    // oldest chunk: the one behind reads on its own from now.
                    if (AnyWaiting() && !ring_.empty()) {
                        const Pos tail = Tail();
                        for (auto& w : writers_)
                            if (!w.left && w.attached && w.pos <= tail)
                                w.attached = false;
                        Trim();
                        writersWake_.notify_all();
                        continue;
                    }
                    readerWake_.wait(lock);
                }
                if (stop_ || !Needed(k))
                    break;
            }
            auto chunk = std::make_shared<SourceChunk>();
            chunk->file = k;
            chunk->off = off;
            if (openErr != 0) {
                chunk->err = openErr;
                chunk->last = true;
            } else {
                chunk->data = static_cast<char*>(std::malloc(std::max<std::size_t>(chunkBytes_, 1)));
                if (!chunk->data) {
                    chunk->err = ENOMEM;
                    chunk->last = true;
                }
                while (chunk->err == 0) {
                    ssize_t n = pread(fd, chunk->data, chunkBytes_, off);
                    if (n >= 0) {
                        chunk->len = static_cast<std::size_t>(n);
                        chunk->last = chunk->len < chunkBytes_;
                        break;
                    }
                    if (errno != EINTR) {
                        chunk->err = errno;
                        chunk->last = true;
                    }
                }
                // A short last chunk keeps only what it holds.
                if (chunk->err == 0 && chunk->len < chunkBytes_ / 2) {
                    if (char* small = static_cast<char*>(std::realloc(chunk->data, std::max<std::size_t>(chunk->len, 1))))
                        chunk->data = small;
                }
            }
            off += static_cast<std::int64_t>(chunk->len);
            last = chunk->last;
            std::lock_guard<std::mutex> lock(mutex_);
            heldBytes_ += chunk->len + kChunkOverhead;
            peakBytes_ = std::max(peakBytes_, heldBytes_);
            ring_.push_back(std::move(chunk));
            head_ = last ? Pos{k + 1, 0} : Pos{k, off};
            writersWake_.notify_all();
        }
        if (fd >= 0)
            close(fd);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
    writersWake_.notify_all();
}

std::shared_ptr<const SourceChunk> SharedSource::Get(int wi, int file, std::int64_t off)
{
    std::unique_lock<std::mutex> lock(mutex_);
    Writer& w = writers_[static_cast<std::size_t>(wi)];
    const Pos want{file, off};
    w.pos = want;
    for (;;) {
        if (stop_)
            return nullptr;
        if (!w.attached) {
            // Rejoin once what is needed is still (or soon) in the buffers.
            if (Tail() <= want && !ended_)
                w.attached = true;
            else
                return nullptr;
        }
        Trim();
        if (!ring_.empty() && Tail() <= want && want < head_) {
            auto it = std::lower_bound(ring_.begin(), ring_.end(), want, [](const auto& c, const Pos& p) {
                return Pos{c->file, c->off} < p;
            });
            if (it != ring_.end() && (*it)->file == file && (*it)->off == off)
                return *it;
            // Not a chunk boundary of the reader's (cannot happen while
            // both read whole chunks): read it here.
            w.attached = false;
            return nullptr;
        }
        if (want < Tail() || ended_) {
            w.attached = false;
            return nullptr;
        }
        // The reader may be waiting for room that the one behind holds: a
        // writer waiting for more is what lets it go.
        readerWake_.notify_all();
        writersWake_.wait(lock);
        if (!w.attached)
            continue; // let go by the reader meanwhile
    }
}

void SharedSource::Passed(int wi, int file)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Writer& w = writers_[static_cast<std::size_t>(wi)];
    if (w.pos < Pos{file + 1, 0})
        w.pos = {file + 1, 0};
    Trim();
    readerWake_.notify_all();
}

void SharedSource::Leave(int wi)
{
    std::lock_guard<std::mutex> lock(mutex_);
    writers_[static_cast<std::size_t>(wi)].left = true;
    Trim();
    readerWake_.notify_all();
}

bool SharedSource::Detached(int w) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return !writers_[static_cast<std::size_t>(w)].attached;
}

std::int64_t SharedSource::OwnReads(int w) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return writers_[static_cast<std::size_t>(w)].ownReads;
}

void SharedSource::CountOwnRead(int w)
{
    std::lock_guard<std::mutex> lock(mutex_);
    ++writers_[static_cast<std::size_t>(w)].ownReads;
}

std::size_t SharedSource::PeakBytes() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return peakBytes_;
}

} // namespace vt
