#pragma once
// Our own readers of the two containers a collection holds most: Matroska
// (MKV, WebM) and AVI. They give the same MediaDetails that libavformat
// gives (MediaDetails.cpp), for the files whose headers they understand
// whole, from one read of the file's first 4 KiB (an MKV as muxers write
// it) or a few small ones (an AVI's header list, an MKV whose SeekHead
// points further on).
//
// Why they are hand-written: opening a file through libavformat costs
// some 50 microseconds of processor time and 64 KiB of reads (its 32 KiB
// buffer, twice), whatever the file, and `scan --details` of a disk of
// tens of thousands of titles has about 10 microseconds a title.
//
// They are strict: whatever they are not sure libavformat reads the same
// way (a codec they do not name, an element or chunk they do not know,
// a size that does not fit, a damaged or truncated header, chapters or
// attachments before the first cluster, a value missing that the library
// would look for in the packets) makes them give up, and the caller asks
// the library. A correct answer beats a fast one.
#include <cstdint>
#include <string_view>

#include "media/MediaDetails.h"

namespace vt {

enum class OwnHeaderKind { None, Matroska, Avi };

// The container the first bytes of a file show, for our readers.
OwnHeaderKind OwnHeaderKindOf(const std::uint8_t* head, std::size_t size);

// Whether the library, given a Matroska or AVI file named `name`, reads it
// with the demuxer of its kind: false for a name that promises another
// demuxer (".mp4", ".ts"), whose files are left to the library.
bool NameLeavesToOwnReaders(std::string_view name);

// The details of the regular file open as `fd`, `fileSize` bytes long
// (read with pread, its offset untouched), named `name`. False when the
// file is of neither kind, its name sends the library elsewhere, or
// anything in it is beyond these readers: `d` is then left as it was.
// `readBytes`, when given, gets the bytes read either way. `header`, when
// given, gets the file's first 72 bytes from the first read, whatever the
// answer (header->read stays false when there was no first read).
bool ReadOwnMediaDetails(int fd, std::int64_t fileSize, std::string_view name, MediaDetails& d,
                         std::int64_t* readBytes = nullptr, AviHeaderRead* header = nullptr);

} // namespace vt
