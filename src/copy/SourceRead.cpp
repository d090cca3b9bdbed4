/*
 * Opens, reads and hashes again a copy's source, turning each system error into FailCopy with the
 * item's source and destination. OpenSource fills a SourceFile that closes its descriptor when
 * destroyed. ReadSource and HashSourceAgain work on that descriptor. SourceHasher hashes it on a
 * thread that its destructor stops and joins.
 */
#include "copy/SourceRead.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "copy/CopyErrors.h"
#include "copy/CopyItems.h"

namespace vt {

SourceFile::~SourceFile()
{
    if (fd >= 0)
        close(fd);
}

void OpenSource(const Item& item, SourceFile& source)
{
    // O_CLOEXEC keeps the descriptor out of any child process.
    source.fd = open(item.src.c_str(), O_RDONLY | O_CLOEXEC);
    if (source.fd < 0)
        FailCopy(errno, item.src, item.dst);
    if (fstat(source.fd, &source.st) != 0)
        FailCopy(errno, item.src, item.dst);
    posix_fadvise(source.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

std::size_t ReadSource(int fd, char* buf, std::size_t n, std::int64_t off, const Item& item)
{
    for (;;) {
        // pread leaves the file offset alone, so an interrupted read (EINTR) is retried at the
        // same offset.
        ssize_t r = pread(fd, buf, n, off);
        if (r >= 0)
            return static_cast<std::size_t>(r);
        if (errno != EINTR)
            FailCopy(errno, item.src, item.dst);
    }
}

Hash128 HashSourceAgain(int fd, AlignedBuffer& buffer, std::int64_t bytes, const Item& item)
{
    const ReadBackResult h = HashDescriptor(fd, buffer);
    if (h.err != 0)
        FailCopy(h.err, item.src, item.dst);
    if (h.bytes != bytes)
        throw Failure(item.src, item.dst, "il file è cambiato durante la copia");
    return h.hash;
}

bool CopyRangeRefused(int err)
{
    return err == EXDEV || err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == ENOTSUP || err == EPERM ||
           err == EBADF || err == ETXTBSY;
}

SourceHasher::SourceHasher(int fd)
{
    if (fd >= 0)
        thread_ = std::thread([this, fd] {
            // HashDescriptor asks this callback as it goes; once the destructor sets stop_, the
            // callback answers false.
            result_ = HashDescriptor(fd, buffer_, [this](std::int64_t) { return !stop_.load(); });
        });
}

SourceHasher::~SourceHasher()
{
    stop_.store(true);
    if (thread_.joinable())
        thread_.join();
}

ReadBackResult SourceHasher::Result()
{
    thread_.join();
    return result_;
}

} // namespace vt
