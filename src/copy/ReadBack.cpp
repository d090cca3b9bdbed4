#include "copy/ReadBack.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <linux/magic.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>
#include <xxhash.h>

#include "platform/Files.h"

namespace vt {

namespace {

#ifndef FUSE_SUPER_MAGIC
constexpr long kFuseMagic = 0x65735546;
#else
constexpr long kFuseMagic = FUSE_SUPER_MAGIC;
#endif

constexpr std::size_t kPage = 4096;

// A descriptor that can be swapped for another.
class OwnedFd {
public:
    explicit OwnedFd(int fd) : fd_(fd) {}
    ~OwnedFd() { Reset(-1); }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    int get() const { return fd_; }
    void Reset(int fd)
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

std::size_t RoundUp(std::size_t n) { return (n + kPage - 1) / kPage * kPage; }

// Whether any page of `fd` from the one holding `from` up to `size` is in
// the page cache. A file that cannot be mapped counts as cached: nothing
// says otherwise.
bool AnyPageCached(int fd, std::int64_t size, std::int64_t from = 0)
{
    const long page = sysconf(_SC_PAGESIZE);
    constexpr std::int64_t kWindow = std::int64_t(1) << 30;
    std::vector<unsigned char> vec;
    for (std::int64_t off = from / page * page; off < size; off += kWindow) {
        const std::size_t len = static_cast<std::size_t>(std::min(kWindow, size - off));
        void* map = mmap(nullptr, len, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(off));
        if (map == MAP_FAILED)
            return true;
        vec.assign((len + static_cast<std::size_t>(page) - 1) / static_cast<std::size_t>(page), 0);
        const int rc = mincore(map, len, vec.data());
        munmap(map, len);
        if (rc != 0)
            return true;
        for (unsigned char v : vec)
            if (v & 1)
                return true;
    }
    return false;
}

// Drops the cached pages of `fd` and tells whether none stayed. Pages that
// someone else has mapped, or that are dirty again, stay; one flush and a
// second try catch the common cases.
bool DropCachedPages(int fd, std::int64_t size)
{
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    if (!AnyPageCached(fd, size))
        return true;
    fdatasync(fd);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    return !AnyPageCached(fd, size);
}

} // namespace

std::string HashHex(const Hash128& h)
{
    char text[33];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(h.high),
                  static_cast<unsigned long long>(h.low));
    return text;
}

bool ParseHashHex(std::string_view text, Hash128& h)
{
    if (text.size() != 32)
        return false;
    std::uint64_t parts[2] = {0, 0};
    for (std::size_t i = 0; i < 32; ++i) {
        const char c = text[i];
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            return false;
        parts[i / 16] = parts[i / 16] << 4 | static_cast<std::uint64_t>(v);
    }
    h.high = parts[0];
    h.low = parts[1];
    return true;
}

struct StreamHash::State {
    XXH3_state_t* s = nullptr;
};

StreamHash::StreamHash() : state_(std::make_unique<State>())
{
    state_->s = XXH3_createState();
    if (!state_->s)
        throw std::bad_alloc();
    Reset();
}

StreamHash::~StreamHash() { XXH3_freeState(state_->s); }

void StreamHash::Reset() { XXH3_128bits_reset(state_->s); }

void StreamHash::Update(const void* data, std::size_t n) { XXH3_128bits_update(state_->s, data, n); }

Hash128 StreamHash::Digest() const
{
    const XXH128_hash_t h = XXH3_128bits_digest(state_->s);
    return {h.high64, h.low64};
}

AlignedBuffer::~AlignedBuffer() { std::free(data_); }

char* AlignedBuffer::Get(std::size_t bytes)
{
    bytes = RoundUp(std::max<std::size_t>(bytes, kPage));
    if (bytes > size_) {
        void* p = std::aligned_alloc(kPage, bytes);
        if (!p)
            throw std::bad_alloc();
        std::free(data_);
        data_ = static_cast<char*>(p);
        size_ = bytes;
    }
    return data_;
}

bool OnFuse(int fd)
{
    struct statfs fs {};
    return fstatfs(fd, &fs) == 0 && static_cast<long>(fs.f_type) == kFuseMagic;
}

ReadBackResult HashDescriptor(int fd, AlignedBuffer& buffer, const ReadProgress& progress, std::size_t chunkBytes)
{
    ReadBackResult r;
    r.path = ReadPath::Cached;
    chunkBytes = RoundUp(chunkBytes);
    char* buf = buffer.Get(chunkBytes);
    StreamHash hash;
    for (;;) {
        const ssize_t n = pread(fd, buf, chunkBytes, static_cast<off_t>(r.bytes));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            r.err = errno;
            return r;
        }
        if (n == 0)
            break;
        hash.Update(buf, static_cast<std::size_t>(n));
        r.bytes += n;
        if (progress && !progress(r.bytes)) {
            r.err = ECANCELED;
            return r;
        }
    }
    r.hash = hash.Digest();
    return r;
}

ReadBackResult ReadBackHash(const std::string& path, int fallbackFd, AlignedBuffer& buffer,
                            const ReadProgress& progress, std::size_t chunkBytes)
{
    ReadBackResult r;
    // The descriptor path of an unnamed file is a link by nature; any other
    // name is opened only as the file itself. Non-blocking, so that a FIFO
    // put under the name cannot hang the open; it is refused below.
    const int follow = (path.starts_with("/proc/") ? 0 : O_NOFOLLOW) | O_NONBLOCK;
    bool direct = true;
    OwnedFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECT | follow));
    if (fd.get() < 0 && errno == EINVAL) {
        direct = false; // a file system without direct reads
        fd.Reset(open(path.c_str(), O_RDONLY | O_CLOEXEC | follow));
    }
    if (fd.get() < 0) {
        const int err = errno;
        if (fallbackFd < 0) {
            r.err = err;
            return r;
        }
        direct = false;
        fd.Reset(dup(fallbackFd));
        if (fd.get() < 0) {
            r.err = errno;
            return r;
        }
    }
    struct stat st {};
    if (fstat(fd.get(), &st) != 0) {
        r.err = errno;
        return r;
    }
    if (!S_ISREG(st.st_mode)) { // a device would be read without end
        r.err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return r;
    }
    const std::int64_t size = static_cast<std::int64_t>(st.st_size);
    const bool fuse = OnFuse(fd.get());
    if (fuse && direct) {
        // Whatever FUSE does with O_DIRECT is up to the daemon behind it.
        if (fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) & ~O_DIRECT) != 0) {
            r.err = errno;
            return r;
        }
        direct = false;
    }
    r.path = fuse ? ReadPath::Cached : direct ? ReadPath::Direct : ReadPath::Uncached;
    auto leaveDirect = [&](std::int64_t from) {
        // The rest (a file system that refused at the first read, or a tail
        // it will not read directly) through the cache, emptied first. A
        // direct read that came back short at the end leaves nothing.
        fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) & ~O_DIRECT);
        direct = false;
        if (fuse || from >= size)
            return;
        posix_fadvise(fd.get(), static_cast<off_t>(from), 0, POSIX_FADV_DONTNEED);
        if (r.path == ReadPath::Direct)
            r.path = AnyPageCached(fd.get(), size, from) ? ReadPath::Cached : ReadPath::Uncached;
    };
    if (!direct && !fuse && !DropCachedPages(fd.get(), size))
        r.path = ReadPath::Cached;

    // No read larger than the file: a direct read pins its whole buffer.
    chunkBytes = std::min(RoundUp(chunkBytes), RoundUp(static_cast<std::size_t>(std::max<std::int64_t>(size, 1))));
    // Two buffers: while one is hashed, the next direct read fills the
    // other, so the disk never waits for the hash.
    char* const base = buffer.Get(2 * chunkBytes);
    char* const bufs[2] = {base, base + chunkBytes};
    int cur = 0;
    struct Got {
        ssize_t n;
        int err;
    };
    const int rfd = fd.get();
    auto readAt = [rfd, chunkBytes](char* into, std::int64_t off) {
        for (;;) {
            const ssize_t n = pread(rfd, into, chunkBytes, static_cast<off_t>(off));
            if (n >= 0 || errno != EINTR)
                return Got{n, n < 0 ? errno : 0};
        }
    };
    std::future<Got> ahead;
    StreamHash hash;
    for (;;) {
        const Got got = ahead.valid() ? ahead.get() : readAt(bufs[cur], r.bytes);
        if (got.n < 0) {
            if (got.err == EINVAL && direct) {
                leaveDirect(r.bytes);
                continue;
            }
            r.err = got.err;
            return r;
        }
        if (got.n == 0)
            break;
        const std::size_t n = static_cast<std::size_t>(got.n);
        if (direct && n == chunkBytes)
            ahead = std::async(std::launch::async, readAt, bufs[cur ^ 1], r.bytes + got.n);
        hash.Update(bufs[cur], n);
        r.bytes += got.n;
        if (progress && !progress(r.bytes)) {
            r.err = ECANCELED;
            return r; // a read still under way is waited for as `ahead` goes
        }
        if (ahead.valid())
            cur ^= 1;
        else if (direct && n % kPage != 0)
            leaveDirect(r.bytes); // a direct read ends short only at the end
    }
    if (!direct)
        posix_fadvise(fd.get(), 0, 0, POSIX_FADV_DONTNEED); // the check leaves no copy in memory
    r.hash = hash.Digest();
    return r;
}

} // namespace vt
