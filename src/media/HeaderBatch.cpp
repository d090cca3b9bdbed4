#include "media/HeaderBatch.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <liburing.h>
#include <unistd.h>

#include "platform/Error.h"
#include "platform/Files.h"

namespace vt {

namespace {

constexpr unsigned kSlots = 256; // files per round, one registered descriptor each

constexpr std::uint64_t kReadTag = std::uint64_t{1} << 32;
constexpr std::uint64_t kCloseTag = std::uint64_t{1} << 33;
constexpr std::uint64_t kCancelTag = std::uint64_t{1} << 34;

bool Stopped(const std::function<bool()>& stop) { return stop && stop(); }

// One file alone, opened by name from the folder without waiting: a FIFO
// or a device fails at once.
void ReadAlone(int dirFd, const char* name, HeaderResult& r)
{
    r.read = true;
    r.ok = false;
    const int fd = openat(dirFd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return;
    Fd closer(fd);
    try {
        ReadAviHeaderFrom(fd, name, r.header);
        r.ok = true;
    } catch (const PlatformError&) {
    }
}

} // namespace

struct FolderHeaderReader::Ring {
    io_uring ring{};
    bool ready = false;

    Ring()
    {
        if (io_uring_queue_init(4 * kSlots, &ring, 0) != 0)
            return;
        // The table of direct descriptors; a kernel without it (before
        // 5.19) reads every file alone.
        if (io_uring_register_files_sparse(&ring, kSlots) != 0) {
            io_uring_queue_exit(&ring);
            return;
        }
        ready = true;
    }
    ~Ring()
    {
        if (ready)
            io_uring_queue_exit(&ring); // also releases whatever the table still holds
    }

    // Submits what was prepared and hands each of `expected` completions
    // to done(user_data, res). The requests are opens and reads of regular
    // files, which end by themselves, so a signal (EINTR) means waiting on
    // unless `stop` then asks the pass to end: the requests in flight are
    // cancelled (they complete at once with ECANCELED, so no buffer is
    // written after the call) and `stopped` is set. False when the kernel
    // refused the submission.
    template <class F>
    bool Run(unsigned expected, const std::function<bool()>& stop, bool& stopped, F&& done)
    {
        unsigned seen = 0;
        bool cancelling = false;
        while (seen < expected) {
            const int r = io_uring_submit_and_wait(&ring, 1);
            if (r < 0 && r != -EINTR)
                return false;
            if (r == -EINTR && !cancelling && Stopped(stop)) {
                if (io_uring_sqe* c = io_uring_get_sqe(&ring)) {
                    io_uring_prep_cancel64(c, 0, IORING_ASYNC_CANCEL_ANY);
                    io_uring_sqe_set_data64(c, kCancelTag);
                    ++expected;
                    cancelling = stopped = true;
                }
            }
            unsigned head = 0, n = 0;
            io_uring_cqe* cqe = nullptr;
            io_uring_for_each_cqe(&ring, head, cqe)
            {
                if (cqe->user_data != kCancelTag)
                    done(cqe->user_data, cqe->res);
                ++n;
            }
            io_uring_cq_advance(&ring, n);
            seen += n;
        }
        return true;
    }
};

FolderHeaderReader::FolderHeaderReader(bool allowRing)
{
    if (allowRing) {
        ring_ = std::make_unique<Ring>();
        if (!ring_->ready)
            ring_.reset();
    }
}

FolderHeaderReader::~FolderHeaderReader() = default;

std::vector<HeaderResult> FolderHeaderReader::Read(int dirFd, const std::vector<const char*>& names,
                                                   const std::vector<FileKind>& kinds, const std::function<bool()>& stop)
{
    std::vector<HeaderResult> out(names.size());
    std::vector<std::size_t> alone;
    auto regular = [&](std::size_t i) { return i < kinds.size() && kinds[i] == FileKind::Regular; };

    // Rounds of up to kSlots regular files: open into slot k, read from
    // it, close it; the close is hard-linked to the read, so it runs
    // whatever the read gave. An open that fails cancels its read and
    // close. Whatever a round did not settle is read alone afterwards.
    std::size_t next = 0;
    while (ring_ && next < names.size()) {
        if (Stopped(stop))
            return out;
        std::vector<std::size_t> round;
        for (; next < names.size() && round.size() < kSlots && io_uring_sq_space_left(&ring_->ring) >= 3; ++next) {
            if (!regular(next)) {
                alone.push_back(next);
                continue;
            }
            const unsigned k = static_cast<unsigned>(round.size());
            io_uring_sqe* op = io_uring_get_sqe(&ring_->ring);
            io_uring_sqe* rd = io_uring_get_sqe(&ring_->ring);
            io_uring_sqe* cl = io_uring_get_sqe(&ring_->ring);
            io_uring_prep_openat_direct(op, dirFd, names[next], O_RDONLY | O_NONBLOCK | O_NOCTTY, 0, k);
            op->flags |= IOSQE_IO_LINK;
            io_uring_sqe_set_data64(op, k);
            io_uring_prep_read(rd, static_cast<int>(k), out[next].header.bytes.data(), kAviHeaderSize, 0);
            rd->flags |= IOSQE_FIXED_FILE | IOSQE_IO_HARDLINK;
            io_uring_sqe_set_data64(rd, kReadTag | k);
            io_uring_prep_close_direct(cl, k);
            io_uring_sqe_set_data64(cl, kCloseTag | k);
            round.push_back(next);
        }
        if (round.empty())
            break;
        std::vector<int> got(round.size(), -1);
        bool stopped = false;
        const bool ran = ring_->Run(3 * static_cast<unsigned>(round.size()), stop, stopped,
                                    [&](std::uint64_t tag, int res) {
                                        if (tag & kReadTag)
                                            got[tag & ~kReadTag] = res;
                                    });
        if (stopped)
            return out;
        if (!ran) {
            // The kernel refused the ring: this round and the rest alone.
            ring_.reset();
            next = round.front();
            break;
        }
        // One read of 72 bytes from offset 0, as ReadAviHeader does it;
        // fewer bytes of a regular file is a file too short.
        for (std::size_t k = 0; k < round.size(); ++k) {
            HeaderResult& r = out[round[k]];
            if (got[k] < 0) {
                alone.push_back(round[k]);
                continue;
            }
            r.read = true;
            r.ok = got[k] == static_cast<int>(kAviHeaderSize);
        }
    }
    for (; next < names.size(); ++next)
        alone.push_back(next);
    std::sort(alone.begin(), alone.end());
    for (std::size_t i : alone) {
        if (Stopped(stop))
            return out;
        ReadAlone(dirFd, names[i], out[i]);
    }
    return out;
}

} // namespace vt
