/*
 * Fills a TAviHeader with a file's first 72 bytes and formats its frame size; ReadAviHeader opens
 * the path and leaves the reading to ReadAviHeaderFrom.
 */
#include "media/AviHeader.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/FolderWalk.h"

namespace vt {

void ReadAviHeader(const std::string& path, TAviHeader& header)
{
    const int fd = OpenAnyLength(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        ThrowSystemError(errno, path);
    // Closes the descriptor on return and on a throw alike.
    Fd closer(fd);
    ReadAviHeaderFrom(fd, path, header);
}

void ReadAviHeaderFrom(int fd, const std::string& path, TAviHeader& header)
{
    std::size_t got = 0;
    // A read may return fewer bytes than asked, so the loop gathers until all 72 arrive; an
    // interrupted read is retried, and zero means the file ended early.
    while (got < kAviHeaderSize) {
        ssize_t n = read(fd, header.bytes.data() + got, kAviHeaderSize - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowSystemError(errno, path);
        }
        if (n == 0)
            throw PlatformError("Read beyond end of file: " + path);
        got += static_cast<std::size_t>(n);
    }
}

std::string ResolutionText(const TAviHeader& header)
{
    // Negative values print with their sign, e.g. "-640 x 480".
    return std::to_string(header.Width()) + " x " + std::to_string(header.Height());
}

} // namespace vt
