/*
 * Gathers what the scan shows of a film: its container, duration, bit rate, main video (codec,
 * size, frame rate, HDR kind), and its audio and subtitle tracks. ReadMediaDetails first asks the
 * program's own header reader; only when that does not settle the file does ReadWithLibrary open
 * it through libavformat, with whatever remains of the per-file read budget. On request, both
 * paths also fill the first 72 bytes the AVI scan needs. The details are stored as one
 * TAB-separated line (EncodeDetails and DecodeDetails) and shown through the short texts at the
 * end.
 */
#include "media/MediaDetails.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "media/LibAv.h"
#include "media/OwnHeaders.h"
#include "platform/Files.h"
#include "platform/Regional.h"
#include "platform/Text.h"

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/pixfmt.h>
}

namespace vt {

namespace {

constexpr const char* kNoLibraryText = "libreria FFmpeg non disponibile";
constexpr const char* kNotRegularText = "non è un file regolare";
constexpr const char* kUnreadableText = "contenitore non riconosciuto o file danneggiato";
constexpr const char* kNoStreamsText = "nessuna traccia audio o video nel file";

std::string Tag(const libav::Library& lib, AVDictionary* dict, const char* key)
{
    const AVDictionaryEntry* e = lib.dictGet(dict, key, nullptr, 0);
    return e && e->value ? std::string(e->value) : std::string();
}

// A cover picture attached to the file comes as a video stream. It is left out both of the checks
// for missing data and of the choice of the main video.
bool Usable(const AVStream* st) { return !(st->disposition & AV_DISPOSITION_ATTACHED_PIC); }

// What the headers leave out and the library would learn from the first
// packets: a stream's codec, an audio track's channels, a picture's size,
// or the duration (an MPEG-TS says it only at its end).
bool NeedsPackets(const AVFormatContext* ctx)
{
    // Any usable stream with a positive duration also counts. So the duration alone asks for
    // packets only when neither the container nor any stream has one.
    bool anyDuration = ctx->duration != AV_NOPTS_VALUE && ctx->duration > 0;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream* st = ctx->streams[i];
        const AVCodecParameters* p = st->codecpar;
        if (!Usable(st))
            continue;
        if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
            anyDuration = true;
        if ((p->codec_type == AVMEDIA_TYPE_VIDEO || p->codec_type == AVMEDIA_TYPE_AUDIO) && p->codec_id == AV_CODEC_ID_NONE)
            return true;
        if (p->codec_type == AVMEDIA_TYPE_AUDIO && p->ch_layout.nb_channels <= 0)
            return true;
        if (p->codec_type == AVMEDIA_TYPE_VIDEO && (p->width <= 0 || p->height <= 0))
            return true;
    }
    // Example: an MKV whose streams are all fully described but which gives no duration anywhere
    // answers true.
    return !anyDuration;
}

// The duration as the library gives it for the whole file: the
// container's own, else from the first start to the last end of the
// streams.
double DurationOf(const AVFormatContext* ctx)
{
    // The container's duration is in AV_TIME_BASE units (microseconds): 5,400,000,000 gives 5400
    // s.
    if (ctx->duration != AV_NOPTS_VALUE && ctx->duration > 0)
        return static_cast<double>(ctx->duration) / AV_TIME_BASE;
    // The first counted stream sets first and last. A longest still at -1 means no stream had a
    // usable duration, and -1 is returned as unknown.
    double first = INFINITY, last = -INFINITY, longest = -1;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream* st = ctx->streams[i];
        if (st->duration == AV_NOPTS_VALUE || st->duration <= 0 || st->time_base.den <= 0 || st->time_base.num <= 0)
            continue;
        const double tb = av_q2d(st->time_base);
        const double start = st->start_time == AV_NOPTS_VALUE ? 0 : static_cast<double>(st->start_time) * tb;
        const double length = static_cast<double>(st->duration) * tb;
        first = std::min(first, start);
        last = std::max(last, start + length);
        longest = std::max(longest, length);
    }
    if (longest < 0)
        return -1;
    // Example: video from 0 to 100 s and audio from 2 to 101 s give a span of 101 s. A span is
    // never reported below the longest single stream.
    const double span = last - first;
    return std::isfinite(span) ? std::max(span, longest) : longest;
}

bool HasDolbyVision(const AVStream* st)
{
#if LIBAVFORMAT_VERSION_MAJOR >= 61
    // The side data is in the codec parameters from major version 61 of the headers the program is
    // built with, and on the stream before that.
    for (int i = 0; i < st->codecpar->nb_coded_side_data; ++i)
        if (st->codecpar->coded_side_data[i].type == AV_PKT_DATA_DOVI_CONF)
            return true;
#else
    for (int i = 0; i < st->nb_side_data; ++i)
        if (st->side_data[i].type == AV_PKT_DATA_DOVI_CONF)
            return true;
#endif
    return false;
}

// The channels an MPEG audio or ADTS (AAC) frame header says, 0 when the
// bytes are neither. Such tracks (in MPEG-TS above all) carry their
// channel count nowhere but in each frame's header, which the library
// leaves unread unless a decoder is opened.
int ChannelsInFrameHeader(AVCodecID codec, const std::uint8_t* b, int size)
{
    // Looks at most at the first 4096 bytes of the packet. Each candidate needs four bytes from i,
    // starting with 0xFF and three more sync bits.
    for (int i = 0; i + 4 <= size && i < 4096; ++i) {
        if (b[i] != 0xFF || (b[i + 1] & 0xE0) != 0xE0)
            continue;
        if (codec == AV_CODEC_ID_AAC) {
            if ((b[i + 1] & 0xF6) != 0xF0) // ADTS: 12 sync bits, layer 0
                continue;
            // The ADTS channel configuration is three bits: 7 stands for 8 channels, and 0 returns
            // 0, which the caller treats as not found, so a later packet is tried.
            const int config = ((b[i + 2] & 0x01) << 2) | (b[i + 3] >> 6);
            return config == 7 ? 8 : config;
        }
        // For MPEG audio, the top two bits of the fourth byte are the channel mode. Mode 3 is a
        // single channel and every other mode is reported as 2.
        if ((b[i + 1] & 0x06) == 0 || (b[i + 2] & 0xF0) == 0xF0) // no layer, bad bit rate
            continue;
        return (b[i + 3] >> 6) == 3 ? 1 : 2;
    }
    return 0;
}

bool HeaderSaysChannels(const AVCodecParameters* p)
{
    return p->codec_id == AV_CODEC_ID_MP1 || p->codec_id == AV_CODEC_ID_MP2 || p->codec_id == AV_CODEC_ID_MP3 ||
           p->codec_id == AV_CODEC_ID_AAC;
}

// Reads the first packets, within the read budget, for the audio tracks
// whose channels only their frame headers say.
void ChannelsFromPackets(const libav::Library& lib, AVFormatContext* ctx)
{
    // Counts the tracks still without channels, so the packet loop can end as soon as each one is
    // filled.
    int missing = 0;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVCodecParameters* p = ctx->streams[i]->codecpar;
        missing += p->codec_type == AVMEDIA_TYPE_AUDIO && p->ch_layout.nb_channels <= 0 && HeaderSaysChannels(p);
    }
    if (missing == 0)
        return;
    AVPacket* pkt = lib.packetAlloc();
    if (!pkt)
        return;
    // At most 500 packets, and their bytes come out of the same read budget. A negative answer
    // from readFrame (end of file or an error) ends the loop.
    for (int n = 0; n < 500 && missing > 0 && lib.readFrame(ctx, pkt) >= 0; ++n) {
        if (pkt->stream_index >= 0 && static_cast<unsigned>(pkt->stream_index) < ctx->nb_streams) {
            AVCodecParameters* p = ctx->streams[pkt->stream_index]->codecpar;
            if (p->codec_type == AVMEDIA_TYPE_AUDIO && p->ch_layout.nb_channels <= 0 && HeaderSaysChannels(p))
                if (const int ch = ChannelsInFrameHeader(p->codec_id, pkt->data, pkt->size); ch > 0) {
                    p->ch_layout.order = AV_CHANNEL_ORDER_UNSPEC;
                    p->ch_layout.nb_channels = ch;
                    --missing;
                }
        }
        // The one packet is unreferenced after each read so it can be reused for the next.
        lib.packetUnref(pkt);
    }
    lib.packetFree(&pkt);
}

double RateOf(AVRational r) { return r.num > 0 && r.den > 0 ? av_q2d(r) : 0; }

void Collect(const libav::Library& lib, const AVFormatContext* ctx, std::int64_t fileSize, MediaDetails& d)
{
    // The demuxer's name may hold several names separated by commas; ContainerText chooses among
    // them.
    d.container = ctx->iformat && ctx->iformat->name ? ctx->iformat->name : "";
    d.duration = DurationOf(ctx);
    // Example: a file of 700,000,000 bytes lasting 5600 s gets 700,000,000 × 8 / 5600 = 1,000,000
    // bit/s.
    d.bitRate = ctx->bit_rate > 0 ? ctx->bit_rate : 0;
    // As the library estimates it once it has the duration: the file's
    // bits over its length.
    if (d.bitRate == 0 && d.duration > 0 && fileSize > 0)
        d.bitRate = std::llround(static_cast<double>(fileSize) * 8.0 / d.duration);
    const AVStream* video = nullptr;
    std::int64_t best = -1;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream* st = ctx->streams[i];
        const AVCodecParameters* p = st->codecpar;
        switch (p->codec_type) {
        case AVMEDIA_TYPE_VIDEO: {
            if (!Usable(st))
                break;
            // The largest picture wins. A sole video stream of unknown size counts 0 pixels, which
            // still beats the starting -1, so it is chosen.
            const std::int64_t pixels = static_cast<std::int64_t>(std::max(p->width, 0)) * std::max(p->height, 0);
            if (pixels > best) {
                best = pixels;
                video = st;
            }
            break;
        }
        case AVMEDIA_TYPE_AUDIO:
            // Tracks keep the file's order; a negative channel count is stored as 0, which the
            // texts show as unknown.
            d.audio.push_back({lib.codecName(p->codec_id), std::max(p->ch_layout.nb_channels, 0),
                               Tag(lib, st->metadata, "language")});
            break;
        case AVMEDIA_TYPE_SUBTITLE:
            d.subtitles.push_back({lib.codecName(p->codec_id), Tag(lib, st->metadata, "language"),
                                   (st->disposition & AV_DISPOSITION_FORCED) != 0,
                                   (st->disposition & AV_DISPOSITION_DEFAULT) != 0});
            break;
        default: break;
        }
    }
    if (video) {
        const AVCodecParameters* p = video->codecpar;
        d.videoCodec = lib.codecName(p->codec_id);
        d.width = std::max(p->width, 0);
        d.height = std::max(p->height, 0);
        // RateOf gives 0 for an unset or invalid rational, which moves on to r_frame_rate.
        d.frameRate = RateOf(video->avg_frame_rate);
        if (d.frameRate == 0)
            d.frameRate = RateOf(video->r_frame_rate);
        // The demuxer copies the file's value as it is, one the enum may
        // not have (a Matroska file's 64): read as the number it is.
        int trc = 0;
        static_assert(sizeof trc == sizeof p->color_trc);
        std::memcpy(&trc, &p->color_trc, sizeof trc);
        // Dolby Vision is checked first, so a stream that also has the PQ transfer counts as Dolby
        // Vision.
        if (HasDolbyVision(video))
            d.hdr = HdrKind::DolbyVision;
        else if (trc == AVCOL_TRC_SMPTE2084)
            d.hdr = HdrKind::Pq;
        else if (trc == AVCOL_TRC_ARIB_STD_B67)
            d.hdr = HdrKind::Hlg;
    }
}

} // namespace

// Lib() loads the library once, on the first call from any thread; later calls only answer whether
// it was found.
bool PrepareDetailsReader() { return libav::Lib().ready; }

namespace {
MediaDetails ReadWithLibrary(int fd, std::string_view name, std::int64_t budget, std::int64_t* readBytes);
} // namespace

namespace {

// The first 72 bytes as ReadAviHeader reads them: all of them, or a failure.
void ReadFirstBytes(int fd, AviHeaderRead& header)
{
    // The header counts as read even when its bytes fail. Short reads continue at the next offset,
    // EINTR is retried, and an error or an end before 72 bytes leaves ok false.
    header.read = true;
    std::size_t got = 0;
    while (got < kAviHeaderSize) {
        const ssize_t n = pread(fd, header.header.bytes.data() + got, kAviHeaderSize - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    header.ok = got == kAviHeaderSize;
}

} // namespace

MediaDetails ReadMediaDetails(int fd, std::string_view name, std::int64_t* readBytes, AviHeaderRead* header)
{
    if (header)
        header->read = false;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (readBytes)
            *readBytes = 0;
        // A file that is not regular gets no details, but its first bytes are still tried.
        if (header) // a device gives its bytes as the scan without details reads them
            ReadFirstBytes(fd, *header);
        MediaDetails d;
        d.reason = kNotRegularText;
        return d;
    }
    MediaDetails d;
    std::int64_t own = 0;
    // The own reader reports the bytes it read in own and may fill the header. A true answer means
    // its details are complete.
    const bool done = ReadOwnMediaDetails(fd, static_cast<std::int64_t>(st.st_size), name, d, &own, header);
    if (header && !header->read)
        ReadFirstBytes(fd, *header);
    if (done) {
        if (readBytes)
            *readBytes = own;
        return d;
    }
    // The library gets what the own reader left of the budget, so one file never costs more than
    // kReadBudget. Example: 1 MiB read here leaves the library 7 MiB of the 8 MiB.
    d = ReadWithLibrary(fd, name, libav::kReadBudget - own, readBytes);
    // ReadWithLibrary sets readBytes from zero, so the own reader's bytes are added afterwards.
    if (readBytes)
        *readBytes += own;
    return d;
}

MediaDetails ReadMediaDetailsWithLibrary(int fd, std::string_view name, std::int64_t* readBytes)
{
    return ReadWithLibrary(fd, name, libav::kReadBudget, readBytes);
}

namespace {

MediaDetails ReadWithLibrary(int fd, std::string_view name, std::int64_t budget, std::int64_t* readBytes)
{
    MediaDetails d;
    // Zeroed first, so each early return reports nothing read.
    if (readBytes)
        *readBytes = 0;
    const libav::Library& lib = libav::Lib();
    if (!lib.ready) {
        d.reason = kNoLibraryText;
        return d;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        d.reason = kNotRegularText;
        return d;
    }
    // Packets are read only where the headers leave something out, and
    // then no decoder is opened: the parsers see what is needed. The
    // duration of a container that says it nowhere else is looked for near
    // the file's end, within the same budget.
    libav::ReadLimits limits;
    limits.decode = false;
    limits.durationFromEnd = true;
    limits.budget = budget;
    bool hadStreams = false;
    const bool ok = libav::WithOpenFile(
        fd, name, limits,
        [&](AVFormatContext* ctx) {
            if (NeedsPackets(ctx)) {
                // ChannelsFromPackets comes after findStreamInfo and only handles the audio tracks
                // whose channels are still unknown.
                lib.findStreamInfo(ctx, nullptr); // what it could not learn stays unknown
                ChannelsFromPackets(lib, ctx);
            }
            MediaDetails got;
            Collect(lib, ctx, static_cast<std::int64_t>(st.st_size), got);
            // Returning false lets WithOpenFile try the demuxer chosen by the contents. hadStreams
            // then picks the reason given when no attempt succeeds.
            if (got.videoCodec.empty() && got.audio.empty()) {
                hadStreams = true;
                return false; // perhaps another demuxer sees more
            }
            d = std::move(got);
            return true;
        },
        readBytes);
    if (!ok) {
        // Cleared so a failure never carries details from an attempt.
        d = {};
        d.reason = hadStreams ? kNoStreamsText : kUnreadableText;
        return d;
    }
    // read is true only here, after an attempt was accepted.
    d.read = true;
    return d;
}

} // namespace

MediaDetails ReadMediaDetailsAt(int dirFd, const char* name, AviHeaderRead* header)
{
    // Opened without waiting, so a FIFO or device under a film's name cannot hold the scan.
    const int fd = openat(dirFd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // A file that cannot be opened counts as a header read that failed.
        if (header) {
            header->read = true;
            header->ok = false;
        }
        MediaDetails d;
        d.reason = std::string("impossibile aprire il file: ") + std::strerror(errno);
        return d;
    }
    // The descriptor closes when the call returns, whatever ReadMediaDetails does.
    Fd closer(fd);
    return ReadMediaDetails(fd, name, nullptr, header);
}

// ---- stored form
//
// Fields separated by TAB: "v1", read, reason, duration, container, video
// codec, width, height, frame rate, bit rate, HDR kind, the number of audio
// tracks and three fields each (codec, channels, language), the number of
// subtitle tracks and four fields each (codec, language, forced, default).
// The texts are the library's names and the file's tags: a TAB or line
// break in them (only a hostile file has one) becomes a space.

namespace {

std::string Clean(std::string s)
{
    // Keeps every field on one line and within its own TAB-separated slot.
    for (char& c : s)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return s;
}

std::string Num(double v)
{
    char buf[40];
    // Seventeen significant digits let strtod give back the same double when decoding.
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

} // namespace

std::string EncodeDetails(const MediaDetails& d)
{
    std::string o = "v1\t" + std::string(d.read ? "1" : "0") + "\t" + Clean(d.reason) + "\t" + Num(d.duration) + "\t" +
                    Clean(d.container) + "\t" + Clean(d.videoCodec) + "\t" + std::to_string(d.width) + "\t" +
                    std::to_string(d.height) + "\t" + Num(d.frameRate) + "\t" + std::to_string(d.bitRate) + "\t" +
                    std::to_string(static_cast<int>(d.hdr)) + "\t" + std::to_string(d.audio.size());
    for (const auto& a : d.audio)
        o += "\t" + Clean(a.codec) + "\t" + std::to_string(a.channels) + "\t" + Clean(a.language);
    o += "\t" + std::to_string(d.subtitles.size());
    for (const auto& t : d.subtitles)
        o += "\t" + Clean(t.codec) + "\t" + Clean(t.language) + "\t" + (t.forced ? "1" : "0") + "\t" +
             (t.isDefault ? "1" : "0");
    return o;
}

bool DecodeDetails(std::string_view text, MediaDetails& out)
{
    // Splits at every TAB and keeps empty fields; an empty text gives a single empty field.
    std::vector<std::string> f;
    std::size_t from = 0;
    for (;;) {
        const std::size_t tab = text.find('\t', from);
        f.emplace_back(text.substr(from, tab == std::string_view::npos ? std::string_view::npos : tab - from));
        if (tab == std::string_view::npos)
            break;
        from = tab + 1;
    }
    std::size_t i = 0;
    bool ok = true;
    auto next = [&]() -> const std::string& {
        static const std::string none;
        if (i >= f.size()) {
            ok = false;
            return none;
        }
        return f[i++];
    };
    auto number = [&](double& v) {
        const std::string& s = next();
        char* end = nullptr;
        v = std::strtod(s.c_str(), &end);
        // The whole field must parse as a finite number, so "12x", an empty field or "nan" fails.
        ok = ok && !s.empty() && *end == '\0' && std::isfinite(v);
    };
    auto integer = [&](long long& v, long long lo, long long hi) {
        const std::string& s = next();
        char* end = nullptr;
        // errno is cleared so that an overflow reported by strtoll fails the field.
        errno = 0;
        v = std::strtoll(s.c_str(), &end, 10);
        ok = ok && !s.empty() && *end == '\0' && errno == 0 && v >= lo && v <= hi;
    };
    if (next() != "v1")
        return false;
    MediaDetails d;
    long long n = 0;
    d.read = next() == "1";
    d.reason = next();
    number(d.duration);
    d.container = next();
    d.videoCodec = next();
    // Width and height are bounded to 0..1,048,576, which fits an int.
    integer(n, 0, 1 << 20);
    d.width = static_cast<int>(n);
    integer(n, 0, 1 << 20);
    d.height = static_cast<int>(n);
    number(d.frameRate);
    integer(n, 0, INT64_MAX);
    d.bitRate = n;
    // Only the values 0 to 3 are taken for the HDR kind.
    integer(n, 0, 3);
    d.hdr = static_cast<HdrKind>(n);
    long long tracks = 0;
    // Each track count is bounded to 1000. The loops below stop at the first failed field.
    integer(tracks, 0, 1000);
    for (long long k = 0; ok && k < tracks; ++k) {
        AudioTrack a;
        a.codec = next();
        integer(n, 0, 1024);
        a.channels = static_cast<int>(n);
        a.language = next();
        d.audio.push_back(std::move(a));
    }
    integer(tracks, 0, 1000);
    for (long long k = 0; ok && k < tracks; ++k) {
        SubtitleTrack t;
        t.codec = next();
        t.language = next();
        t.forced = next() == "1";
        t.isDefault = next() == "1";
        d.subtitles.push_back(std::move(t));
    }
    // Every field must be used exactly once, so trailing extra fields reject the text. out changes
    // only on success.
    if (!ok || i != f.size())
        return false;
    out = std::move(d);
    return true;
}

// ---- texts

std::string DurationText(double seconds)
{
    // !(seconds >= 0) also catches NaN, so a negative, NaN or infinite duration gives an empty
    // text.
    if (!(seconds >= 0) || !std::isfinite(seconds))
        return {};
    const long long s = std::llround(seconds);
    char buf[32];
    // Example: 5400.4 s rounds to 5400 and gives "1:30:00". Hours do not wrap: 100000 s gives
    // "27:46:40".
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    return buf;
}

std::string HdrText(HdrKind kind)
{
    switch (kind) {
    case HdrKind::Pq: return "HDR10";
    case HdrKind::Hlg: return "HLG";
    case HdrKind::DolbyVision: return "Dolby Vision";
    default: return {};
    }
}

std::string ContainerText(const MediaDetails& d, std::string_view fileName)
{
    if (d.container.empty())
        return {};
    const std::string ext = LowerAscii(FileExtOf(std::string(fileName)));
    const std::string names = "," + d.container + ",";
    if (ext.size() > 1 && names.find("," + ext.substr(1) + ",") != std::string::npos)
        return ext.substr(1);
    if (ext == ".mkv" && names.find(",matroska,") != std::string::npos)
        return "mkv";
    return d.container.substr(0, d.container.find(','));
}

std::string LanguageText(const std::string& language)
{
    // A track without a language tag shows "und"; others are lowercased as they are.
    return language.empty() ? "und" : LowerAscii(language);
}

namespace {

template <class Tracks>
std::string Languages(const Tracks& tracks)
{
    std::string out;
    for (const auto& t : tracks) {
        if (!out.empty())
            out += ',';
        out += LanguageText(t.language);
    }
    return out;
}

// An unknown count (0) gives no text, so AudioText leaves the channels out.
std::string ChannelsText(int channels)
{
    switch (channels) {
    case 0: return {};
    case 1: return "mono";
    case 2: return "2.0";
    case 6: return "5.1";
    case 8: return "7.1";
    default: return std::to_string(channels) + "ch";
    }
}

} // namespace

std::string AudioLanguages(const MediaDetails& d) { return Languages(d.audio); }
std::string SubtitleLanguages(const MediaDetails& d) { return Languages(d.subtitles); }

std::string AudioText(const MediaDetails& d)
{
    std::string out;
    for (const auto& a : d.audio) {
        // Each track reads "codec channels language", for example "aac 5.1 ita", and tracks are
        // joined by ", ".
        std::string one = a.codec;
        if (const std::string ch = ChannelsText(a.channels); !ch.empty())
            one += " " + ch;
        one += " " + LanguageText(a.language);
        out += (out.empty() ? "" : ", ") + one;
    }
    return out;
}

std::string SubtitleText(const MediaDetails& d)
{
    std::string out;
    for (const auto& s : d.subtitles)
        out += (out.empty() ? "" : ", ") + LanguageText(s.language) + (s.forced ? " (forzati)" : "");
    return out;
}

std::string VideoText(const MediaDetails& d)
{
    // Without a video codec there is no text, even when a frame rate is known.
    if (d.videoCodec.empty())
        return {};
    std::string out = d.videoCodec;
    if (d.frameRate > 0)
        out += " " + FloatToStr(std::round(d.frameRate * 1000) / 1000, ItalianFormat()) + " fps";
    return out;
}

} // namespace vt
