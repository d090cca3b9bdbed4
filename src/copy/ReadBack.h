#pragma once
// XXH3-128 hashes of files, and the read-back of a copy from the disk that
// holds it rather than from the memory that wrote it.
//
// A copy that was just written sits in the page cache; reading it "back"
// from there only proves the memory is fine. ReadBackHash reads with
// O_DIRECT (aligned buffers, straight from the device) where the file
// system takes it; elsewhere it drops the file's cached pages first
// (POSIX_FADV_DONTNEED) and checks with mincore that none stayed. On a FUSE
// mount (exfat-fuse, ntfs-3g) neither is known to reach the device, and the
// answer says so.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vt {

struct Hash128 {
    std::uint64_t high = 0, low = 0;
    bool operator==(const Hash128&) const = default;
};

// 32 lowercase hex digits, as xxhsum -H2 prints the hash.
std::string HashHex(const Hash128& h);
// The reverse; false for anything but 32 hex digits.
bool ParseHashHex(std::string_view text, Hash128& h);

// XXH3-128 over bytes given in pieces.
class StreamHash {
public:
    StreamHash();
    ~StreamHash();
    StreamHash(const StreamHash&) = delete;
    StreamHash& operator=(const StreamHash&) = delete;
    void Reset();
    void Update(const void* data, std::size_t n);
    Hash128 Digest() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// A page-aligned buffer that grows on demand (one per thread that reads).
class AlignedBuffer {
public:
    AlignedBuffer() = default;
    ~AlignedBuffer();
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;
    // At least `bytes`, rounded up to whole pages.
    char* Get(std::size_t bytes);

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
};

// How the bytes of a read-back came.
enum class ReadPath {
    Direct,   // O_DIRECT: from the device
    Uncached, // the cached pages were dropped first, and mincore found none left
    Cached,   // through the cache: a FUSE mount, or pages that would not go
};

struct ReadBackResult {
    int err = 0; // errno of a failed open or read
    Hash128 hash;
    std::int64_t bytes = 0;
    ReadPath path = ReadPath::Direct;
};

// Called with the bytes read so far of a file after each chunk; false stops
// the read, which then ends with ECANCELED.
using ReadProgress = std::function<bool(std::int64_t)>;

// Reads the file at `path` from its device and hashes it. `fallbackFd`, when
// not -1, is a readable descriptor of the same file to use if `path` cannot be
// opened again (an unnamed file without /proc).
ReadBackResult ReadBackHash(const std::string& path, int fallbackFd, AlignedBuffer& buffer,
                            const ReadProgress& progress = {}, std::size_t chunkBytes = 4u << 20);

// Hashes `size` bytes of `fd` from the start with plain reads (the cache is
// welcome): the source of a copy whose bytes the kernel moved.
ReadBackResult HashDescriptor(int fd, AlignedBuffer& buffer, const ReadProgress& progress = {},
                              std::size_t chunkBytes = 4u << 20);

// True when the file system of `fd` is a FUSE mount (fuse, fuseblk).
bool OnFuse(int fd);

} // namespace vt
