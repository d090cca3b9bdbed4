#pragma once
// FFmpeg's libavformat as the media readers use it: loaded on first use,
// opening a file through bounded reads of our own, with nothing of the
// library's reaching the terminal and nothing opened but the file given.
// Shared by the frame-size reader (ContainerSize.h) and the details
// reader (MediaDetails.h); only their sources include it, since it brings
// the library's own headers.
#include <cstdint>
#include <functional>
#include <string_view>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace vt::libav {

struct Library {
    decltype(&avformat_alloc_context) allocContext = nullptr;
    decltype(&avformat_open_input) openInput = nullptr;
    decltype(&avformat_find_stream_info) findStreamInfo = nullptr;
    decltype(&avformat_close_input) closeInput = nullptr;
    decltype(&av_find_input_format) findInputFormat = nullptr;
    decltype(&avio_alloc_context) ioAlloc = nullptr;
    decltype(&avio_context_free) ioFree = nullptr;
    decltype(&av_malloc) malloc = nullptr;
    decltype(&av_free) free = nullptr;
    decltype(&av_strdup) strdup = nullptr;
    decltype(&av_log_set_level) logSetLevel = nullptr;
    decltype(&av_log_set_callback) logSetCallback = nullptr;
    decltype(&av_dict_get) dictGet = nullptr;       // libavutil, reached through libavformat
    decltype(&avcodec_get_name) codecName = nullptr; // libavcodec, the same
    decltype(&av_read_frame) readFrame = nullptr;
    decltype(&av_packet_alloc) packetAlloc = nullptr;
    decltype(&av_packet_free) packetFree = nullptr;
    decltype(&av_packet_unref) packetUnref = nullptr;
    // The demuxers a name's extension promises (each look-up goes through
    // every demuxer by name: done once).
    const AVInputFormat* matroska = nullptr;
    const AVInputFormat* mov = nullptr;
    const AVInputFormat* mpegts = nullptr;
    const AVInputFormat* avi = nullptr;
    bool ready = false;
};

// Loaded once, by whichever thread asks first; the others wait for it.
const Library& Lib();

// How far the library may read after the header.
struct ReadLimits {
    std::int64_t probeBytes = 2 << 20;
    std::int64_t analyzeMicroseconds = 3'000'000;
    // Whether the duration may be looked for at the file's end (MPEG-TS and
    // MPEG-PS say it nowhere else); within the read budget anyway.
    bool durationFromEnd = false;
    // Whether a decoder may be opened to learn what the headers leave out
    // (the frame size of a broadcast recording). Without it the library
    // learns only what its parsers see in the packets.
    bool decode = true;
    // What the file may still be read for (kReadBudget less what a reader
    // of our own read before giving the file to the library).
    std::int64_t budget = -1; // -1: kReadBudget
};

// All that one file may cost, whatever its size. The library's own bounds
// hold only for what it counts: a demuxer that looks for its next packet
// through bytes it cannot use (an MPEG-TS or MKV start followed by
// anything else) reads on to the end of the file without counting, so a
// 100 GB file took as long as reading 100 GB. Past this many bytes the
// file ends, as the library sees it. It leaves room for the largest
// headers of real films (the index of a long MP4 at the end of the file,
// fonts attached at the start of an MKV).
inline constexpr std::int64_t kReadBudget = 8 << 20;

// Opens the regular file `fd` (read with pread, its offset untouched)
// with the demuxer its name promises, then, when that fails, with the one
// its contents show, and calls `use` with each context opened until it
// answers true. `readBytes`, when given, receives the bytes read.
// False when the library is missing, the file is no regular file or no
// attempt satisfied `use`.
using UseContext = std::function<bool(AVFormatContext*)>;
bool WithOpenFile(int fd, std::string_view name, const ReadLimits& limits, const UseContext& use,
                  std::int64_t* readBytes = nullptr);

} // namespace vt::libav
