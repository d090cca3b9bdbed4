// libFuzzer target: arbitrary bytes as a video file for the details reader.
//
// The first byte chooses the name's extension (the demuxer tried first);
// the rest is the file, held in memory. The reader must never crash, hang
// or read past its budget; a file it cannot read gives empty fields and a
// reason, one it can gives sane values; the texts made of the details must
// hold. Whatever our own Matroska and AVI readers accept must read the
// same through the library (the seeds are such files, so the fuzzer
// works on their headers).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "media/MediaDetails.h"
#include "media/MediaExport.h"
#include "media/OwnHeaders.h"
#include "platform/TextCodec.h"

using namespace vt;

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

const char* const kNames[] = {"film.mkv", "film.mp4", "film.ts", "film.avi", "film.webm", "film.mov", "film.mpg",
                              "film"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static const int fd = memfd_create("details-fuzz", MFD_CLOEXEC);
    Check(fd >= 0);
    Check(ftruncate(fd, 0) == 0);
    Check(pwrite(fd, data + 1, size - 1, 0) == static_cast<ssize_t>(size - 1));
    const std::string name = kNames[data[0] % (sizeof kNames / sizeof kNames[0])];

    MediaDetails own;
    std::int64_t ownBytes = 0;
    if (ReadOwnMediaDetails(fd, static_cast<std::int64_t>(size - 1), name, own, &ownBytes)) {
        Check(ownBytes > 0 && ownBytes <= 8 << 20);
        const MediaDetails library = ReadMediaDetailsWithLibrary(fd, name);
        if (EncodeDetails(own) != EncodeDetails(library)) {
            std::fprintf(stderr, "own:     %s\nlibrary: %s\n", EncodeDetails(own).c_str(), EncodeDetails(library).c_str());
            std::abort();
        }
    }

    // With the first 72 bytes asked for too (a scan's AVI frame size):
    // they are the file's, whichever reader answers.
    std::int64_t bytes = 0;
    AviHeaderRead header;
    const MediaDetails d = ReadMediaDetails(fd, name, &bytes, &header);
    Check(bytes >= 0 && bytes <= 8 << 20);
    Check(header.read && header.ok == (size - 1 >= kAviHeaderSize));
    Check(!header.ok || std::memcmp(header.header.bytes.data(), data + 1, kAviHeaderSize) == 0);
    if (!d.read) {
        Check(!d.reason.empty() && d.container.empty() && d.videoCodec.empty() && d.audio.empty() &&
              d.subtitles.empty() && d.duration < 0);
    } else {
        Check(d.reason.empty() && !d.container.empty());
        Check(!d.videoCodec.empty() || !d.audio.empty());
        Check(d.duration == -1 || (std::isfinite(d.duration) && d.duration > 0));
        Check(std::isfinite(d.frameRate) && d.frameRate >= 0 && d.bitRate >= 0 && d.width >= 0 && d.height >= 0);
        for (const auto& a : d.audio)
            Check(a.channels >= 0 && !a.codec.empty());
        for (const auto& s : d.subtitles)
            Check(!s.codec.empty());
    }
    const auto fields = DetailFields(&d, "ita", name);
    Check(fields.size() == DetailFieldNames().size());
    const std::string json = DetailsJsonMembers(&d, "ita", name);
    Check(IsValidUtf8(json) && json.find('\n') == std::string::npos);
    (void)AudioText(d), (void)SubtitleText(d), (void)VideoText(d), (void)DurationText(d.duration);
    return 0;
}
