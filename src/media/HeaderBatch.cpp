#include "media/HeaderBatch.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <liburing.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Error.h"

namespace vt {

namespace {

constexpr unsigned kMaxBatch = 256; // files per round

// Files per round: at most a quarter of the descriptors the process may
// hold, so a low `ulimit -n` makes smaller rounds rather than failed opens.
unsigned BatchSize()
{
    struct rlimit rl {};
    if (getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY)
        return kMaxBatch;
    return static_cast<unsigned>(std::clamp<rlim_t>(rl.rlim_cur / 4, 1, kMaxBatch));
}

bool Stopped(const HeaderReadOptions& o) { return o.stop && o.stop(); }

constexpr std::uint64_t kCloseTag = std::uint64_t{1} << 32;
constexpr std::uint64_t kCancelTag = std::uint64_t{1} << 33;

void ReadOne(const std::string& path, HeaderResult& r)
{
    r.read = true;
    try {
        ReadAviHeader(path, r.header);
        r.ok = true;
    } catch (const PlatformError&) {
        r.ok = false;
    }
}

class Ring {
public:
    explicit Ring(unsigned entries) { ready_ = io_uring_queue_init(entries, &ring_, 0) == 0; }
    ~Ring()
    {
        if (ready_)
            io_uring_queue_exit(&ring_);
    }
    Ring(const Ring&) = delete;
    Ring& operator=(const Ring&) = delete;

    bool ready() const { return ready_; }
    io_uring_sqe* Next() { return io_uring_get_sqe(&ring_); }

    // Submits what was prepared and hands each of `expected` completions
    // to done(user_data, res). The requests are opens and reads of regular
    // files, which end by themselves, so a signal (EINTR) means waiting on
    // unless `stop` then asks the pass to end: the requests in flight are
    // cancelled (they complete at once with ECANCELED, so no buffer is
    // written after the call) and `stopped` is set. False when the kernel
    // refused the submission.
    template <class F>
    bool Run(unsigned expected, const HeaderReadOptions& options, bool& stopped, F&& done)
    {
        unsigned seen = 0;
        bool cancelling = false;
        while (seen < expected) {
            const int r = io_uring_submit_and_wait(&ring_, 1);
            if (r < 0 && r != -EINTR)
                return false;
            if (r == -EINTR && !cancelling && Stopped(options)) {
                if (io_uring_sqe* c = io_uring_get_sqe(&ring_)) {
                    io_uring_prep_cancel64(c, 0, IORING_ASYNC_CANCEL_ANY);
                    io_uring_sqe_set_data64(c, kCancelTag);
                    ++expected;
                    cancelling = stopped = true;
                }
            }
            unsigned head = 0, n = 0;
            io_uring_cqe* cqe = nullptr;
            io_uring_for_each_cqe(&ring_, head, cqe)
            {
                if (cqe->user_data != kCancelTag)
                    done(cqe->user_data, cqe->res);
                ++n;
            }
            io_uring_cq_advance(&ring_, n);
            seen += n;
        }
        return true;
    }

private:
    io_uring ring_{};
    bool ready_ = false;
};


// One round over [from, to): opens the files, keeps the regular ones,
// reads 72 bytes of each and closes it (the close is hard-linked to the
// read, so it runs whatever the read gave). Files it did not settle go
// into `single`: not regular, not opened, or a read the ring refused (a
// file system that cannot read without waiting answers EAGAIN to the
// non-blocking descriptor). False when the ring failed; the caller then
// reads this round one by one.
bool ReadRound(Ring& ring, const std::vector<std::string>& paths, std::size_t from, std::size_t to,
               const HeaderReadOptions& options, std::vector<HeaderResult>& out, std::vector<std::size_t>& single,
               bool& stopped)
{
    auto kind = [&](std::size_t i) { return i < options.kinds.size() ? options.kinds[i] : FileKind::Unknown; };
    const unsigned n = static_cast<unsigned>(to - from);
    std::vector<int> fds(n, -1);
    std::vector<bool> alone(n, false); // left to the single reads
    for (unsigned k = 0; k < n; ++k) {
        if (kind(from + k) == FileKind::Other) {
            alone[k] = true;
            single.push_back(from + k);
            continue;
        }
        io_uring_sqe* e = ring.Next();
        if (!e)
            return false;
        io_uring_prep_openat(e, AT_FDCWD, paths[from + k].c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0);
        io_uring_sqe_set_data64(e, k);
    }
    auto closeAll = [&] {
        for (int& fd : fds)
            if (fd >= 0)
                close(fd), fd = -1;
    };
    const unsigned opens = n - static_cast<unsigned>(single.size());
    if (!ring.Run(opens, options, stopped, [&](std::uint64_t k, int res) { fds[k] = res; })) {
        closeAll();
        return false;
    }
    if (stopped) {
        closeAll();
        return true;
    }

    unsigned expected = 0;
    std::vector<int> got(n, -1);
    for (unsigned k = 0; k < n; ++k) {
        if (alone[k])
            continue;
        int& fd = fds[k];
        struct stat st {};
        const bool regular =
            fd >= 0 && (kind(from + k) == FileKind::Regular || (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)));
        if (!regular) {
            if (fd >= 0)
                close(fd);
            fd = -1;
            alone[k] = true;
            single.push_back(from + k);
            continue;
        }
        io_uring_sqe* rd = ring.Next();
        io_uring_sqe* cl = rd ? ring.Next() : nullptr;
        if (!cl) {
            closeAll();
            return false;
        }
        io_uring_prep_read(rd, fd, out[from + k].header.bytes.data(), kAviHeaderSize, 0);
        rd->flags |= IOSQE_IO_HARDLINK;
        io_uring_sqe_set_data64(rd, k);
        io_uring_prep_close(cl, fd);
        io_uring_sqe_set_data64(cl, kCloseTag | k);
        expected += 2;
    }
    if (!ring.Run(expected, options, stopped, [&](std::uint64_t tag, int res) {
            if ((tag & kCloseTag) == 0)
                got[tag] = res;
            else if (res == 0)
                fds[tag & ~kCloseTag] = -1; // closed by the ring (a cancelled close is left to closeAll)
        })) {
        closeAll();
        return false;
    }
    if (stopped) {
        closeAll();
        return true;
    }
    // One read of 72 bytes from offset 0, as ReadAviHeader does it; fewer
    // bytes of a regular file is a file too short. A read the ring could
    // not do is done again one by one.
    for (unsigned k = 0; k < n; ++k) {
        if (alone[k])
            continue;
        if (got[k] < 0) {
            single.push_back(from + k);
            continue;
        }
        out[from + k].read = true;
        out[from + k].ok = got[k] == static_cast<int>(kAviHeaderSize);
    }
    return true;
}

} // namespace

std::vector<HeaderResult> ReadAviHeaders(const std::vector<std::string>& paths, const HeaderReadOptions& options)
{
    std::vector<HeaderResult> out(paths.size());
    auto oneByOne = [&](std::size_t from) {
        for (std::size_t i = from; i < paths.size(); ++i) {
            if (Stopped(options))
                return;
            ReadOne(paths[i], out[i]);
        }
    };
    if (!options.allowRing || paths.size() < 16) {
        oneByOne(0);
        return out;
    }
    const unsigned batch = BatchSize();
    Ring ring(2 * batch); // a read and a close per file
    if (!ring.ready()) {
        oneByOne(0);
        return out;
    }
    for (std::size_t from = 0; from < paths.size(); from += batch) {
        if (Stopped(options))
            return out;
        const std::size_t to = std::min(paths.size(), from + batch);
        std::vector<std::size_t> single;
        bool stopped = false;
        if (!ReadRound(ring, paths, from, to, options, out, single, stopped)) {
            oneByOne(from);
            return out;
        }
        if (stopped) {
            // What the round had not finished stays unread.
            for (std::size_t i = from; i < to; ++i)
                if (!out[i].ok)
                    out[i].read = false;
            return out;
        }
        std::sort(single.begin(), single.end());
        for (std::size_t i : single) {
            if (Stopped(options))
                return out;
            ReadOne(paths[i], out[i]);
        }
    }
    return out;
}

} // namespace vt
