#pragma once
// The frame size of a video file in any container but AVI (MKV, MP4, MOV,
// WebM, MPEG-TS, MPEG-PS, WMV, ...), through FFmpeg's libavformat. AVI
// files keep their own 72-byte header reader (AviHeader.h).
//
// The file is opened alone by the library's demuxer: for MKV, MP4, MOV and
// WebM that gives the size from the container's own header, reading well
// under 1 MiB. A container whose header carries no size (MPEG-TS, MPEG-PS,
// FLV) is then read a little further, bounded by a probe size and an
// analysis duration, until a decoder has seen the stream's first picture.
// Whatever the file holds, reading it costs at most 8 MiB, so a damaged or
// hostile file of 100 GB takes no longer than one of 100 MB.
//
// Of the video streams, attached pictures (cover art) are skipped and the
// one with the most pixels is taken; its size is the coded frame size, as
// the AVI header gives it, not the display size after the aspect ratio or
// a rotation. The library reads only the file it was given: nothing it
// finds in the file makes it open another file or an address, and its log
// output is silenced, so that nothing reaches the user's terminal.
#include <cstdint>
#include <string>
#include <string_view>

namespace vt {

// What stands for a frame size that could not be read (with its blank),
// in the media titles' resolution column and the selection info.
inline constexpr const char* kUnreadableSizeText = " a.d.";

struct FrameSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const FrameSize&) const = default;
};

// Loads the library, which is done the first time a file needs it (it is
// not loaded with the program: see ContainerSize.cpp); a reader thread
// calls it ahead, while the walk goes on. False when the library cannot be
// loaded: every file then gives false.
bool PrepareContainerReader();

// The size of the video in the file open as `fd` (a regular file; it is
// read with pread, its offset untouched, and stays open). `name` is the
// file's name: its extension chooses the demuxer tried first, the contents
// decide when that one fails. False when the library cannot read the file
// or it holds no video stream with a size.
bool ReadContainerFrameSize(int fd, std::string_view name, FrameSize& size);

// The same for the file `name` in the folder open as `dirFd` (AT_FDCWD:
// the working folder, or `name` is a path). A FIFO, a device or a folder
// is not read: false at once.
bool ReadContainerFrameSizeAt(int dirFd, const char* name, FrameSize& size);

// "640 x 480": the resolution text of the media titles.
std::string ResolutionText(const FrameSize& size);

} // namespace vt
