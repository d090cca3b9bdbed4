#pragma once
// The headers of many files at once, for the resolution pass of the media
// scan: the same 72-byte reads as ReadAviHeader, with the same outcome for
// every file (72 bytes read, or a failure), but submitted in rounds through
// io_uring (liburing), so that a medium of tens of thousands of titles
// costs a few hundred system calls rather than three per file.
//
// Only regular files are read through the ring (as the caller's stat or
// the opened descriptor shows them), and anything else (a FIFO, a device, a folder under an ".avi" name) is read one by
// one with the non-blocking ReadAviHeader, which fails at once instead of
// waiting on it. A file the ring could not open or read (no descriptor
// left, a path too long, an old kernel without the operation) is read one
// by one as well, so the ring never decides a failure by itself. Where
// io_uring is not available at all (an old kernel, a sandbox that forbids
// it) every file is read one by one.
#include <functional>
#include <string>
#include <vector>

#include "media/AviHeader.h"

namespace vt {

struct HeaderResult {
    bool read = false; // false: the pass was stopped before this file
    bool ok = false;   // 72 bytes read into header
    TAviHeader header;
};

// What the caller already knows of a file, from its own stat.
enum class FileKind : char { Unknown, Regular, Other };

struct HeaderReadOptions {
    bool allowRing = true;       // false: every file one by one (tests compare both ways)
    std::function<bool()> stop;  // asked between rounds, between single reads and on a signal
    // One per path when the caller has looked at the files already (the
    // media scan's walk): a Regular one goes through the ring as it is, an
    // Other one is read alone. Without it, or for an Unknown one, the ring
    // looks at each opened descriptor first, which costs a system call
    // per file.
    std::vector<FileKind> kinds = {};
};

// One result per path, in order. When `stop` answers true the pass ends
// there (within a round of a few hundred reads, a few milliseconds; on a
// signal the reads in flight are cancelled) and the files after it keep
// `read` false.
std::vector<HeaderResult> ReadAviHeaders(const std::vector<std::string>& paths, const HeaderReadOptions& options = {});

} // namespace vt
