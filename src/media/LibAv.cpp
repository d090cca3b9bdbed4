#include "media/LibAv.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
#include <libavutil/macros.h>
#include <libavutil/mem.h>
}

#include "platform/LoadedLibrary.h"
#include "platform/Text.h"

namespace vt::libav {

namespace {

// The demuxers allowed to read a title: containers of video only. A raw
// elementary stream, a playlist, an image sequence or a text format is
// never taken for a film, and nothing that refers to other files or to
// addresses (HLS, DASH, concat) can be chosen by what a file holds.
constexpr const char* kContainers = "matroska,webm,mov,mp4,mpegts,mpeg,asf,avi,flv,ogg,rm,nut,mxf,dv,wtv";

// Matches no decoder: with it the library opens none.
constexpr const char* kNoDecoders = "-";

// The buffer the library reads through: one read holds the whole header of
// a small MKV or MP4, and that of a large one in two or three.
constexpr int kIoBuffer = 32 * 1024;

void Silent(void*, int, const char*, std::va_list) {}

// The library is loaded the first time a file needs it, not with the
// program: with its codecs it brings some 130 shared libraries, whose
// loading would add tens of milliseconds to every start of the program and
// of each command of vantaro-cli, AVI alone or not. The version is the one
// of the headers the program was built with.
constexpr const char* kLibrary = "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR);

struct Source {
    int fd = -1;
    std::int64_t pos = 0;
    std::int64_t size = -1;
    std::int64_t left = kReadBudget; // bytes the file may still be read for
};

int ReadPacket(void* opaque, std::uint8_t* buf, int len)
{
    auto* s = static_cast<Source*>(opaque);
    if (s->pos >= s->size || s->left <= 0) // the end, known from the file's size: no call needed
        return AVERROR_EOF;
    len = static_cast<int>(std::min<std::int64_t>(len, s->left));
    for (;;) {
        const ssize_t n = pread(s->fd, buf, static_cast<std::size_t>(len), s->pos);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return AVERROR(errno);
        if (n == 0)
            return AVERROR_EOF;
        s->pos += n;
        s->left -= n;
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
// looks at the contents; nullptr: let it look.
const AVInputFormat* FormatFor(const Library& lib, std::string_view name)
{
    const std::string ext = LowerAscii(FileExtOf(std::string(name)));
    if (ext == ".mkv" || ext == ".webm" || ext == ".mk3d")
        return lib.matroska;
    if (ext == ".mp4" || ext == ".m4v" || ext == ".mov" || ext == ".3gp" || ext == ".qt")
        return lib.mov;
    if (ext == ".ts" || ext == ".m2ts" || ext == ".mts")
        return lib.mpegts;
    if (ext == ".avi" || ext == ".divx")
        return lib.avi;
    return nullptr;
}

// The buffer the library reads through, kept from one file to the next
// of a thread (the library may have replaced it with one of another size).
struct SpareBuffer {
    std::uint8_t* data = nullptr;
    int size = 0;
    ~SpareBuffer()
    {
        if (data)
            Lib().free(data);
    }
};
thread_local SpareBuffer spare;

// One attempt with the demuxer `format` (nullptr: chosen by the contents).
bool TryOpen(const Library& lib, Source& src, const AVInputFormat* format, const ReadLimits& limits,
             const UseContext& use)
{
    src.pos = 0;
    if (!spare.data) {
        spare.data = static_cast<std::uint8_t*>(lib.malloc(kIoBuffer));
        spare.size = kIoBuffer;
        if (!spare.data)
            return false;
    }
    AVIOContext* io = lib.ioAlloc(spare.data, spare.size, 0, &src, ReadPacket, nullptr, Seek);
    if (!io)
        return false;
    spare.data = nullptr; // the context's now
    AVFormatContext* ctx = lib.allocContext();
    bool ok = false;
    if (ctx) {
        ctx->pb = io;
        ctx->flags |= AVFMT_FLAG_CUSTOM_IO;
        ctx->io_open = RefuseOpen;
        ctx->format_whitelist = lib.strdup(kContainers);
        if (!limits.decode)
            ctx->codec_whitelist = lib.strdup(kNoDecoders);
        ctx->probesize = limits.probeBytes;
        ctx->max_analyze_duration = limits.analyzeMicroseconds;
        // Once a stream's size is known, no more pictures are read for
        // the frame rate.
        ctx->fps_probe_size = 0;
        ctx->skip_estimate_duration_from_pts = limits.durationFromEnd ? 0 : 1;
        // On failure the context is freed by the call.
        if (lib.openInput(&ctx, nullptr, format, nullptr) == 0) {
            ok = use(ctx);
            lib.closeInput(&ctx);
        }
    }
    spare.data = io->buffer;
    spare.size = io->buffer_size;
    io->buffer = nullptr;
    lib.ioFree(&io);
    return ok;
}

} // namespace

const Library& Lib()
{
    static const Library lib = [] {
        Library l;
        // Never unloaded: the library keeps state (its demuxer list) for
        // the whole run.
        void* h = dlopen(kLibrary, RTLD_LAZY | RTLD_LOCAL);
        if (!h)
            return l;
        // Looked up through libavformat's handle, which reaches the
        // libraries it depends on (libavutil, libavcodec).
        l.ready = ResolveSymbol(h, "avformat_alloc_context", l.allocContext) &&
                  ResolveSymbol(h, "avformat_open_input", l.openInput) &&
                  ResolveSymbol(h, "avformat_find_stream_info", l.findStreamInfo) &&
                  ResolveSymbol(h, "avformat_close_input", l.closeInput) &&
                  ResolveSymbol(h, "av_find_input_format", l.findInputFormat) &&
                  ResolveSymbol(h, "avio_alloc_context", l.ioAlloc) &&
                  ResolveSymbol(h, "avio_context_free", l.ioFree) && ResolveSymbol(h, "av_malloc", l.malloc) &&
                  ResolveSymbol(h, "av_free", l.free) && ResolveSymbol(h, "av_strdup", l.strdup) &&
                  ResolveSymbol(h, "av_log_set_level", l.logSetLevel) &&
                  ResolveSymbol(h, "av_log_set_callback", l.logSetCallback) &&
                  ResolveSymbol(h, "av_dict_get", l.dictGet) && ResolveSymbol(h, "avcodec_get_name", l.codecName) &&
                  ResolveSymbol(h, "av_read_frame", l.readFrame) &&
                  ResolveSymbol(h, "av_packet_alloc", l.packetAlloc) &&
                  ResolveSymbol(h, "av_packet_free", l.packetFree) &&
                  ResolveSymbol(h, "av_packet_unref", l.packetUnref);
        if (!l.ready)
            return l;
        // Nothing of the library's own reaches the user's terminal.
        l.logSetLevel(AV_LOG_QUIET);
        l.logSetCallback(Silent);
        l.matroska = l.findInputFormat("matroska");
        l.mov = l.findInputFormat("mov");
        l.mpegts = l.findInputFormat("mpegts");
        l.avi = l.findInputFormat("avi");
        return l;
    }();
    return lib;
}

bool WithOpenFile(int fd, std::string_view name, const ReadLimits& limits, const UseContext& use,
                  std::int64_t* readBytes)
{
    const Library& lib = Lib();
    if (!lib.ready)
        return false;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const std::int64_t budget = limits.budget >= 0 ? std::min(limits.budget, kReadBudget) : kReadBudget;
    Source src{fd, 0, static_cast<std::int64_t>(st.st_size), budget};
    const AVInputFormat* promised = FormatFor(lib, name);
    // A file whose name tells the wrong container is read by the one its
    // contents show. Both attempts share one budget.
    const bool ok = (promised && TryOpen(lib, src, promised, limits, use)) || TryOpen(lib, src, nullptr, limits, use);
    if (readBytes)
        *readBytes = budget - src.left;
    return ok;
}

} // namespace vt::libav
