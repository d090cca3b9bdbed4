#include "media/ContainerSize.h"

#include <cerrno>
#include <cstdarg>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include "platform/Files.h"
#include "platform/Text.h"

namespace vt {

namespace {

// The demuxers allowed to read a title: containers of video only. A raw
// elementary stream, a playlist, an image sequence or a text format is
// never taken for a film, and nothing that refers to other files or to
// addresses (HLS, DASH, concat) can be chosen by what a file holds.
constexpr const char* kContainers = "matroska,webm,mov,mp4,mpegts,mpeg,mpegvideo,asf,avi,flv,ogg,rm,nut,mxf,dv,wtv";

// Bounds of the reading after the header, for the containers whose header
// has no frame size: enough for the first pictures of a broadcast
// recording, far from a whole file.
constexpr std::int64_t kProbeBytes = 2 << 20;
constexpr std::int64_t kAnalyzeMicroseconds = 3'000'000;
// The buffer the library reads through: one read holds the whole header of
// a small MKV or MP4, and that of a large one in two or three.
constexpr int kIoBuffer = 32 * 1024;

void Silent(void*, int, const char*, std::va_list) {}

void SilenceLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_QUIET);
        av_log_set_callback(Silent);
    });
}

struct Source {
    int fd = -1;
    std::int64_t pos = 0;
    std::int64_t size = -1;
};

int ReadPacket(void* opaque, std::uint8_t* buf, int len)
{
    auto* s = static_cast<Source*>(opaque);
    if (s->pos >= s->size) // the end, known from the file's size: no call needed
        return AVERROR_EOF;
    for (;;) {
        const ssize_t n = pread(s->fd, buf, static_cast<std::size_t>(len), s->pos);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return AVERROR(errno);
        if (n == 0)
            return AVERROR_EOF;
        s->pos += n;
        return static_cast<int>(n);
    }
}

std::int64_t Seek(void* opaque, std::int64_t offset, int whence)
{
    auto* s = static_cast<Source*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE)
        return s->size;
    std::int64_t to = offset;
    if (whence == SEEK_CUR)
        to = s->pos + offset;
    else if (whence == SEEK_END)
        to = s->size + offset;
    else if (whence != SEEK_SET)
        return AVERROR(EINVAL);
    if (to < 0)
        return AVERROR(EINVAL);
    s->pos = to;
    return to;
}

// Whatever a file names, the library opens nothing else.
int RefuseOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

// The demuxer that a name's extension promises, tried before the library
// looks at the contents; nullptr: let it look. (Looked up once: a look-up
// goes through every demuxer by name.)
const AVInputFormat* FormatFor(std::string_view name)
{
    static const AVInputFormat* const matroska = av_find_input_format("matroska");
    static const AVInputFormat* const mov = av_find_input_format("mov");
    static const AVInputFormat* const mpegts = av_find_input_format("mpegts");
    const std::string ext = LowerAscii(FileExtOf(std::string(name)));
    if (ext == ".mkv" || ext == ".webm" || ext == ".mk3d")
        return matroska;
    if (ext == ".mp4" || ext == ".m4v" || ext == ".mov" || ext == ".3gp" || ext == ".qt")
        return mov;
    if (ext == ".ts" || ext == ".m2ts" || ext == ".mts")
        return mpegts;
    return nullptr;
}

// The buffer the library reads through, kept from one file to the next
// of a thread (the library may have replaced it with one of another size).
struct SpareBuffer {
    std::uint8_t* data = nullptr;
    int size = 0;
    ~SpareBuffer() { av_free(data); }
};
thread_local SpareBuffer spare;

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

// One attempt with the demuxer `format` (nullptr: chosen by the contents).
bool TryRead(Source& src, const AVInputFormat* format, FrameSize& size)
{
    src.pos = 0;
    if (!spare.data) {
        spare.data = static_cast<std::uint8_t*>(av_malloc(kIoBuffer));
        spare.size = kIoBuffer;
        if (!spare.data)
            return false;
    }
    AVIOContext* io = avio_alloc_context(spare.data, spare.size, 0, &src, ReadPacket, nullptr, Seek);
    if (!io)
        return false;
    spare.data = nullptr; // the context's now
    AVFormatContext* ctx = avformat_alloc_context();
    bool ok = false;
    if (ctx) {
        ctx->pb = io;
        ctx->flags |= AVFMT_FLAG_CUSTOM_IO;
        ctx->io_open = RefuseOpen;
        ctx->format_whitelist = av_strdup(kContainers);
        ctx->probesize = kProbeBytes;
        ctx->max_analyze_duration = kAnalyzeMicroseconds;
        // Once a stream's size is known, no more pictures are read for
        // the frame rate, and no duration is looked for at the file's end.
        ctx->fps_probe_size = 0;
        ctx->skip_estimate_duration_from_pts = 1;
        // On failure the context is freed by the call.
        if (avformat_open_input(&ctx, nullptr, format, nullptr) == 0) {
            ok = LargestVideo(ctx, size);
            if (!ok && avformat_find_stream_info(ctx, nullptr) >= 0)
                ok = LargestVideo(ctx, size);
            avformat_close_input(&ctx);
        }
    }
    spare.data = io->buffer;
    spare.size = io->buffer_size;
    io->buffer = nullptr;
    avio_context_free(&io);
    return ok;
}

} // namespace

bool ReadContainerFrameSize(int fd, std::string_view name, FrameSize& size)
{
    SilenceLibrary();
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    Source src{fd, 0, static_cast<std::int64_t>(st.st_size)};
    FrameSize got;
    const AVInputFormat* promised = FormatFor(name);
    // A file whose name tells the wrong container is read by the one its
    // contents show.
    if (!(promised && TryRead(src, promised, got)) && !TryRead(src, nullptr, got))
        return false;
    size = got;
    return true;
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
