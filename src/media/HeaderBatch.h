#pragma once
// The headers of the titles of one folder at a time, for the media scan's
// walk, which has each folder open and has looked at its titles already:
// the same 72-byte reads as ReadAviHeader, with the same outcome for every
// file (72 bytes read, or a failure), each file opened by its name from the
// folder's descriptor.
//
// Through io_uring (liburing) each regular file is one linked open, read
// and close of a descriptor registered with the ring (a "direct"
// descriptor), so a folder of titles costs one system call and no
// descriptor of the process: a low `ulimit -n` changes nothing. Anything
// that is not a regular file as the caller's stat saw it (a FIFO, a device,
// a folder under an ".avi" name) is read alone with a non-blocking open,
// which fails at once instead of waiting on it, and so is a file the ring
// could not open or read (an old kernel without the operations), so the
// ring never decides a failure by itself. Where io_uring or its registered
// descriptors are not available (an old kernel, a sandbox that forbids it)
// every file is read alone.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/AviHeader.h"

namespace vt {

struct HeaderResult {
    bool read = false; // false: the pass was stopped before this file
    bool ok = false;   // 72 bytes read into header
    TAviHeader header;
};

// What the caller knows of a file from its own stat.
enum class FileKind : char { Regular, Other };

class FolderHeaderReader {
public:
    explicit FolderHeaderReader(bool allowRing = true); // false: every file alone (tests compare both ways)
    ~FolderHeaderReader();
    FolderHeaderReader(const FolderHeaderReader&) = delete;
    FolderHeaderReader& operator=(const FolderHeaderReader&) = delete;

    // One result per name of the folder open as `dirFd`, in order. `stop`
    // is asked before each round of a few hundred files and between the
    // files read alone, and on a signal while a round waits (its reads are
    // then cancelled); when it answers true the files not yet read keep
    // `read` false.
    std::vector<HeaderResult> Read(int dirFd, const std::vector<const char*>& names, const std::vector<FileKind>& kinds,
                                   const std::function<bool()>& stop = {});

private:
    struct Ring;
    std::unique_ptr<Ring> ring_;
};

} // namespace vt
