#include "media/ContainerSize.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "media/LibAv.h"
#include "media/OwnHeaders.h"
#include "platform/Files.h"

namespace vt {

namespace {

// The video stream with the most pixels, attached pictures left out.
bool LargestVideo(const AVFormatContext* ctx, FrameSize& size)
{
    std::int64_t best = 0;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream* st = ctx->streams[i];
        const AVCodecParameters* p = st->codecpar;
        if (p->codec_type != AVMEDIA_TYPE_VIDEO || (st->disposition & AV_DISPOSITION_ATTACHED_PIC) ||
            p->width <= 0 || p->height <= 0)
            continue;
        const std::int64_t pixels = static_cast<std::int64_t>(p->width) * p->height;
        if (pixels > best) {
            best = pixels;
            size = {p->width, p->height};
        }
    }
    return best > 0;
}

} // namespace

bool PrepareContainerReader() { return libav::Lib().ready; }

bool ReadContainerFrameSize(int fd, std::string_view name, FrameSize& size)
{
    // A Matroska file our own reader understands whole gives its size from
    // one small read, the one the library would give (OwnHeaders.h).
    libav::ReadLimits limits;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        MediaDetails d;
        std::int64_t own = 0;
        if (ReadOwnMediaDetails(fd, static_cast<std::int64_t>(st.st_size), name, d, &own) && d.width > 0 &&
            d.height > 0) {
            size = {d.width, d.height};
            return true;
        }
        limits.budget = libav::kReadBudget - own; // one budget for both
    }
    FrameSize got;
    // A container whose header has no frame size (MPEG-TS, MPEG-PS) is
    // read further, within the limits, until a decoder has seen a picture.
    const bool ok = libav::WithOpenFile(fd, name, limits, [&](AVFormatContext* ctx) {
        if (LargestVideo(ctx, got))
            return true;
        return libav::Lib().findStreamInfo(ctx, nullptr) >= 0 && LargestVideo(ctx, got);
    });
    if (ok)
        size = got;
    return ok;
}

bool ReadContainerFrameSizeAt(int dirFd, const char* name, FrameSize& size)
{
    const int fd = openat(dirFd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    Fd closer(fd);
    return ReadContainerFrameSize(fd, name, size);
}

std::string ResolutionText(const FrameSize& size)
{
    return std::to_string(size.width) + " x " + std::to_string(size.height);
}

} // namespace vt
