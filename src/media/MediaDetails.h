#pragma once
// What is inside a video file, read from its headers: duration, container,
// video codec, frame rate, overall bit rate, HDR kind, the audio tracks and
// the embedded subtitle tracks, with the values FFmpeg's libavformat gives
// (an AVI file's frame size in the title list still comes from its own
// 72-byte header, AviHeader.h).
//
// Matroska and AVI files whose headers our own readers understand whole
// are read by them, in one or a few small reads, with the library's values
// (OwnHeaders.h); every other file through the library. Reading is
// bounded: no frame is decoded, and a file costs at most the read budget
// of LibAv.h whatever its size. A file that cannot be read gives empty
// fields and the reason, never an exception.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "media/AviHeader.h"

namespace vt {

enum class HdrKind { None, Pq, Hlg, DolbyVision };

struct AudioTrack {
    std::string codec;    // the library's codec name ("ac3", "aac"), as ffprobe gives it
    int channels = 0;     // 0: not said by the headers
    std::string language; // the stream's language tag as the file has it ("ita"); empty: none
    bool operator==(const AudioTrack&) const = default;
};

struct SubtitleTrack {
    std::string codec;    // "subrip", "ass", "mov_text", "dvd_subtitle", ...
    std::string language;
    bool forced = false;
    bool isDefault = false;
    bool operator==(const SubtitleTrack&) const = default;
};

struct MediaDetails {
    bool read = false;      // the headers were read; else `reason` says why not
    std::string reason;
    double duration = -1;   // seconds; negative: unknown
    std::string container;  // the library's format name ("matroska,webm", "avi"), as ffprobe gives it
    std::string videoCodec; // of the main video stream (cover art left out); empty: no video
    int width = 0, height = 0; // that stream's coded size
    double frameRate = 0;   // frames a second; 0: unknown
    std::int64_t bitRate = 0; // bits a second, the whole file; 0: unknown
    HdrKind hdr = HdrKind::None;
    std::vector<AudioTrack> audio;
    std::vector<SubtitleTrack> subtitles;
    bool operator==(const MediaDetails&) const = default;
};

// Loads the library ahead (a worker thread does it while the walk begins).
bool PrepareDetailsReader();

// The details of the regular file open as `fd` (read with pread, its
// offset untouched); `name` is its name, whose extension chooses the
// demuxer tried first. `readBytes`, when given, receives the bytes read.
// Matroska and AVI files are read by our own header readers where they
// are sure of the answer (OwnHeaders.h), any other through the library.
// `header`, when given, receives the first 72 bytes of the file as an AVI
// title's frame size takes them (AviHeader.h), from the same open and most
// often the same read: a scan that reads both opens each file once.
struct AviHeaderRead {
    bool read = false; // tried (the own readers set it when their first read covers it)
    bool ok = false;   // 72 bytes read
    TAviHeader header;
};
MediaDetails ReadMediaDetails(int fd, std::string_view name, std::int64_t* readBytes = nullptr,
                              AviHeaderRead* header = nullptr);
// The same through the library alone.
MediaDetails ReadMediaDetailsWithLibrary(int fd, std::string_view name, std::int64_t* readBytes = nullptr);
// The same for the file `name` in the folder open as `dirFd` (AT_FDCWD:
// the working folder, or a path). Only a regular file is read.
MediaDetails ReadMediaDetailsAt(int dirFd, const char* name, AviHeaderRead* header = nullptr);

// The details as one line of text, for the catalogue to keep, and back.
// Decoding a text of another shape gives false and leaves `d` untouched.
std::string EncodeDetails(const MediaDetails& d);
bool DecodeDetails(std::string_view text, MediaDetails& d);

// ---- texts

// "1:52:07"; empty when unknown.
std::string DurationText(double seconds);
// "HDR10", "HLG", "Dolby Vision"; empty for none.
std::string HdrText(HdrKind kind);
// The container's short name: the file's extension when it is one of the
// library's names for that format ("mkv" and "webm" for "matroska,webm",
// "mp4" and "mov" for the QuickTime family), else the first of them.
std::string ContainerText(const MediaDetails& d, std::string_view fileName);
// A language as a list shows it: lower case, "und" when the file says none.
std::string LanguageText(const std::string& language);
// The languages of the audio tracks, of the subtitle tracks, joined by ","
// in the file's order ("ita,eng").
std::string AudioLanguages(const MediaDetails& d);
std::string SubtitleLanguages(const MediaDetails& d);
// "ac3 5.1 ita, aac 2.0 eng": what the title list's Audio column shows.
std::string AudioText(const MediaDetails& d);
// "ita, eng (forzati)": the Sottotitoli column.
std::string SubtitleText(const MediaDetails& d);
// "h264 23,976 fps 4.512 kb/s"-like: the Video column (codec and frame rate).
std::string VideoText(const MediaDetails& d);

} // namespace vt
