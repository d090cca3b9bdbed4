#pragma once
// The second step of a copy: reading the source. A file is opened once per
// copy and read from the start to its end as it is now (a file that grew or
// shrank since it was measured is copied as it is read); its hash is taken
// as it is read, or on a thread of its own where the kernel moved the bytes.
// Internal to the copier; copy/SharedSource.h reads one source for several
// destinations at once.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <sys/stat.h>
#include <sys/types.h>
#include <thread>

#include "copy/ReadBack.h"
#include "platform/Files.h"

namespace vt {

struct Item;

// An open source and what it was when opened.
struct SourceFile {
    SourceFile() = default;
    ~SourceFile();
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;
    int fd = -1;
    struct stat st {};
};

// Opens `item`'s source for a sequential read; a failure names the item.
void OpenSource(const Item& item, SourceFile& source);

// Up to `n` bytes at `off` (0 at the end); a failure names the item.
std::size_t ReadSource(int fd, char* buf, std::size_t n, std::int64_t off, const Item& item);

// Hashes `fd` from the start once more (the kernel moved its bytes, which
// never came up here); a source that no longer holds `bytes` bytes changed
// during the copy.
Hash128 HashSourceAgain(int fd, AlignedBuffer& buffer, std::int64_t bytes, const Item& item);

// Errors of copy_file_range that mean "not here": the read/write loop takes
// over from the same offset.
bool CopyRangeRefused(int err);

// Hashes a source on a thread of its own; the destructor stops and waits
// for it however the copy ends.
class SourceHasher {
public:
    explicit SourceHasher(int fd);
    ~SourceHasher();
    SourceHasher(const SourceHasher&) = delete;
    SourceHasher& operator=(const SourceHasher&) = delete;
    bool Running() const { return thread_.joinable(); }
    ReadBackResult Result();

private:
    std::atomic<bool> stop_{false};
    AlignedBuffer buffer_;
    ReadBackResult result_;
    std::thread thread_;
};

} // namespace vt
