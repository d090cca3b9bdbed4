#include "media/OwnHeaders.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <numeric>
#include <bit>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/Text.h"

namespace vt {

namespace {

// ---- the file's bytes

// The first read holds the whole header of a usual MKV (SeekHead, Info,
// Tracks, Tags, then the first cluster: a kilobyte or two) and the start
// of an AVI's hdrl list. The usual AVI muxers leave room in that list for
// an index of their own, some 4 KiB a stream: a read after the first one
// starts at the next chunk needed, past that room, and is large enough
// for the rest of the header of such a file (two streams) up to its movi
// list. Each kilobyte read costs a copy, each read a call: an MKV takes
// one read, an AVI made by FFmpeg two (10 KiB).
constexpr std::int64_t kFirstRead = 4 * 1024;
constexpr std::int64_t kLaterRead = 6 * 1024;
constexpr int kMaxReads = 8;
// The largest element read whole (a Tracks with a long codec private,
// Tags): anything larger is left to the library.
constexpr std::int64_t kMaxElement = 1 << 20;

thread_local std::vector<std::uint8_t> windowBytes;

// One window of the file, read with pread; asking for bytes outside it
// reads a new one, within a few reads in all.
class Window {
public:
    Window(int fd, std::int64_t size) : fd_(fd), size_(size) {}

    std::int64_t Size() const { return size_; }
    std::int64_t BytesRead() const { return read_; }

    // The bytes [pos, pos + len), all within the file; nullptr when they
    // are not, or the reads are spent. Valid until the next call.
    const std::uint8_t* At(std::int64_t pos, std::int64_t len)
    {
        if (pos < 0 || len < 0 || pos > size_ || len > size_ - pos)
            return nullptr;
        if (pos >= start_ && pos - start_ + len <= have_)
            return windowBytes.data() + (pos - start_);
        if (len > kMaxElement || reads_ >= kMaxReads)
            return nullptr;
        std::int64_t want = std::min(std::max(reads_ == 0 ? kFirstRead : kLaterRead, len), size_ - pos);
        if (static_cast<std::int64_t>(windowBytes.size()) < want)
            windowBytes.resize(static_cast<std::size_t>(want));
        std::int64_t got = 0;
        while (got < want) {
            const ssize_t n = pread(fd_, windowBytes.data() + got, static_cast<std::size_t>(want - got), pos + got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        ++reads_;
        read_ += got;
        start_ = pos;
        have_ = got;
        return got >= len ? windowBytes.data() : nullptr; // shorter than it said: changed meanwhile
    }

private:
    int fd_;
    std::int64_t size_;
    std::int64_t start_ = 0, have_ = 0;
    int reads_ = 0;
    std::int64_t read_ = 0;
};

std::uint32_t Le32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

constexpr std::uint32_t Tag(const char (&s)[5])
{
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[0])) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[3])) << 24;
}

// The overall bit rate as MediaDetails works it out when the library
// gives none: the file's bits over its duration.
std::int64_t BitRate(std::int64_t fileSize, double duration)
{
    return std::llround(static_cast<double>(fileSize) * 8.0 / duration);
}

// The fraction nearest num/den whose terms are at most `max`: libavutil's
// av_reduce, whose frame rates MediaDetails gives (a continued fraction,
// cut where a term would pass `max`).
void Reduce(int& outNum, int& outDen, std::int64_t num, std::int64_t den, std::int64_t max)
{
    // Positive terms only here; the products are unsigned, as the
    // library's are.
    const auto U = [](std::int64_t v) { return static_cast<std::uint64_t>(v); };
    std::int64_t a0n = 0, a0d = 1, a1n = 1, a1d = 0;
    const std::int64_t g = std::gcd(num, den);
    if (g) {
        num /= g;
        den /= g;
    }
    if (num <= max && den <= max) {
        a1n = num;
        a1d = den;
        den = 0;
    }
    while (den) {
        std::uint64_t x = static_cast<std::uint64_t>(num / den);
        const auto nextDen = static_cast<std::int64_t>(U(num) - U(den) * x);
        const auto a2n = static_cast<std::int64_t>(x * U(a1n) + U(a0n));
        const auto a2d = static_cast<std::int64_t>(x * U(a1d) + U(a0d));
        if (a2n > max || a2d > max) {
            if (a1n)
                x = static_cast<std::uint64_t>((max - a0n) / a1n);
            if (a1d)
                x = std::min(x, static_cast<std::uint64_t>((max - a0d) / a1d));
            if (U(den) * (2 * x * U(a1d) + U(a0d)) > U(num) * U(a1d)) {
                a1n = static_cast<std::int64_t>(x * U(a1n) + U(a0n));
                a1d = static_cast<std::int64_t>(x * U(a1d) + U(a0d));
            }
            break;
        }
        a0n = a1n;
        a0d = a1d;
        a1n = a2n;
        a1d = a2d;
        num = den;
        den = nextDen;
    }
    outNum = static_cast<int>(a1n);
    outDen = static_cast<int>(a1d);
}

// ---- Matroska

namespace mkv {

// Element ids.
constexpr std::uint32_t kEbml = 0x1A45DFA3, kEbmlVersion = 0x4286, kEbmlReadVersion = 0x42F7, kEbmlMaxIdLength = 0x42F2,
                        kEbmlMaxSizeLength = 0x42F3, kDocType = 0x4282, kDocTypeVersion = 0x4287,
                        kDocTypeReadVersion = 0x4285;
constexpr std::uint32_t kSegment = 0x18538067, kSeekHead = 0x114D9B74, kSeek = 0x4DBB, kSeekId = 0x53AB,
                        kSeekPosition = 0x53AC, kInfo = 0x1549A966, kTimestampScale = 0x2AD7B1, kDuration = 0x4489,
                        kTracks = 0x1654AE6B, kTrackEntry = 0xAE, kTrackUid = 0x73C5, kTrackType = 0x83,
                        kCodecId = 0x86, kCodecPrivate = 0x63A2, kLanguage = 0x22B59C, kFlagDefault = 0x88,
                        kFlagForced = 0x55AA, kDefaultDuration = 0x23E383, kVideo = 0xE0, kAudio = 0xE1,
                        kPixelWidth = 0xB0, kPixelHeight = 0xBA, kFrameRate = 0x2383E3, kColour = 0x55B0,
                        kTransfer = 0x55BA, kChannels = 0x9F, kBitDepth = 0x6264, kContentEncodings = 0x6D80,
                        kBlockAdditionMapping = 0x41E4, kBlockAddIdType = 0x41E7, kBlockAddIdExtraData = 0x41ED,
                        kTags = 0x1254C367, kTag = 0x7373, kSimpleTag = 0x67C8, kTagName = 0x45A3,
                        kCluster = 0x1F43B675, kCues = 0x1C53BB6B, kChapters = 0x1043A770,
                        kAttachments = 0x1941A469, kVoid = 0xEC, kCrc32 = 0xBF;

// How the library reads an element: its syntax tables give every element
// a type, and an element of the wrong length fails the whole level (then
// it looks for the next level-1 element, and what it finds there is its own
// affair). Our readers check the same, a little more strictly where in
// doubt: stricter only means the library is asked.
enum class Type { Other, Uint, Float, Master };

Type TypeOf(std::uint32_t id)
{
    switch (id) {
    // masters the library descends into
    case kEbml: case kSeekHead: case kSeek: case kInfo: case kTracks: case kTrackEntry: case kVideo: case kAudio:
    case kColour: case 0x55D0 /* MasteringMetadata */: case 0x7670 /* Projection */: case kContentEncodings:
    case 0x6240 /* ContentEncoding */: case 0x5034 /* ContentCompression */: case 0x5035 /* ContentEncryption */:
    case 0x47E7 /* ContentEncAESSettings */: case kBlockAdditionMapping: case 0xE2 /* TrackOperation */:
    case 0xE3 /* TrackCombinePlanes */: case 0xE4 /* TrackPlane */: case 0xE9 /* TrackJoinBlocks */: case kTags:
    case kTag: case 0x63C0 /* Targets */: case kSimpleTag:
        return Type::Master;
    case kDuration: case kFrameRate: case 0xB5 /* SamplingFrequency */: case 0x78B5 /* OutputSamplingFrequency */:
    case 0x23314F /* TrackTimestampScale */: case 0x55D1: case 0x55D2: case 0x55D3: case 0x55D4: case 0x55D5:
    case 0x55D6: case 0x55D7: case 0x55D8: case 0x55D9: case 0x55DA: /* mastering primaries and luminance */
    case 0x7673: case 0x7674: case 0x7675: /* projection pose */
        return Type::Float;
    case kEbmlVersion: case kEbmlReadVersion: case kEbmlMaxIdLength: case kEbmlMaxSizeLength: case kDocTypeVersion:
    case kDocTypeReadVersion: case kSeekId: case kSeekPosition: case kTimestampScale: case 0xD7 /* TrackNumber */:
    case kTrackUid: case kTrackType: case kFlagDefault: case kFlagForced: case 0x55AB: case 0x55AC: case 0x55AD:
    case 0x55AE: case 0x55AF: case 0xB9 /* FlagEnabled */: case 0x9C /* FlagLacing */: case 0x6DE7: case 0x6DF8:
    case kDefaultDuration: case 0x55EE /* MaxBlockAdditionID */: case 0x56AA /* CodecDelay */:
    case 0x56BB /* SeekPreRoll */: case 0xAA /* CodecDecodeAll */: case kPixelWidth: case kPixelHeight:
    case 0x54B0: case 0x54BA: case 0x54B2: case 0x54B3: case 0x54AA: case 0x54BB: case 0x54CC: case 0x54DD:
    case 0x9A /* FlagInterlaced */: case 0x9D /* FieldOrder */: case 0x53B8 /* StereoMode */:
    case 0x53C0 /* AlphaMode */: case 0x55B1: case 0x55B2: case 0x55B3: case 0x55B4: case 0x55B5: case 0x55B6:
    case 0x55B7: case 0x55B8: case 0x55B9: case kTransfer: case 0x55BB: case 0x55BC: case 0x55BD:
    case 0x7671 /* ProjectionType */: case kChannels: case kBitDepth: case 0x5031: case 0x5032: case 0x5033:
    case 0x4254: case 0x47E1: case 0x47E8: case kBlockAddIdType: case 0x41F0 /* BlockAddIDValue */:
    case 0xE5 /* TrackPlaneUID */: case 0xE6 /* TrackPlaneType */: case 0xED /* TrackJoinUID */:
    case 0x68CA /* TargetTypeValue */: case 0x63C5 /* TagTrackUID */: case 0x63C9: case 0x63C4: case 0x63C6:
    case 0x4484 /* TagDefault */: case 0x44B4:
        return Type::Uint;
    default: return Type::Other;
    }
}

struct Head {
    std::uint32_t id = 0;
    std::uint64_t size = 0;
    int length = 0; // of the id and the size together
};

// An element's id and size at `p`, before `end`: false when they are no
// valid EBML numbers, or the size is the "unknown" one.
bool ReadHead(const std::uint8_t* p, const std::uint8_t* end, Head& h)
{
    if (p >= end || *p == 0)
        return false;
    int idLen = 1;
    for (std::uint8_t m = 0x80; !(*p & m); m >>= 1)
        ++idLen;
    if (idLen > 4 || end - p < idLen + 1)
        return false;
    h.id = 0;
    for (int i = 0; i < idLen; ++i)
        h.id = h.id << 8 | p[i];
    const std::uint8_t* s = p + idLen;
    if (*s == 0)
        return false;
    int sizeLen = 1;
    for (std::uint8_t m = 0x80; !(*s & m); m >>= 1)
        ++sizeLen;
    if (end - s < sizeLen)
        return false;
    std::uint64_t v = *s & (0xFFu >> sizeLen);
    for (int i = 1; i < sizeLen; ++i)
        v = v << 8 | s[i];
    if (v == (std::uint64_t{1} << (7 * sizeLen)) - 1)
        return false; // unknown size: only a segment or a cluster may have it
    h.size = v;
    h.length = idLen + sizeLen;
    return true;
}

std::uint64_t Uint(const std::uint8_t* p, std::uint64_t size)
{
    std::uint64_t v = 0;
    for (std::uint64_t i = 0; i < size; ++i)
        v = v << 8 | p[i];
    return v;
}

double Float(const std::uint8_t* p, std::uint64_t size)
{
    const std::uint64_t bits = Uint(p, size);
    if (size == 4) {
        float f;
        const auto b32 = static_cast<std::uint32_t>(bits);
        std::memcpy(&f, &b32, 4);
        return f;
    }
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// A string element as the library keeps it: up to its first NUL.
std::string Text(const std::uint8_t* p, std::uint64_t size)
{
    const auto* c = reinterpret_cast<const char*>(p);
    return std::string(c, strnlen(c, static_cast<std::size_t>(size)));
}

// Calls `each(head, data)` for every child of the master whose contents
// are [p, end), after checking it as the library would: within its parent,
// of a known size, numbers of the right length, masters checked the same
// way down to their last level. False when anything fails the check or
// `each` answers false.
template <class Each>
bool Children(const std::uint8_t* p, const std::uint8_t* end, Each&& each);

bool CheckLeaf(const Head& h)
{
    switch (TypeOf(h.id)) {
    case Type::Uint: return h.size <= 8;
    case Type::Float: return h.size == 0 || h.size == 4 || h.size == 8;
    default: return true;
    }
}

// A child the reader does not look into: a master is checked down to its
// last level all the same.
bool Check(const Head& h, const std::uint8_t* data, int depth = 1)
{
    return TypeOf(h.id) != Type::Master ||
           (depth < 12 && Children(data, data + h.size, [depth](const Head& c, const std::uint8_t* cd) {
                return Check(c, cd, depth + 1);
            }));
}

template <class Each>
bool Children(const std::uint8_t* p, const std::uint8_t* end, Each&& each)
{
    while (p < end) {
        Head h;
        if (!ReadHead(p, end, h) || h.size > static_cast<std::uint64_t>(end - p - h.length))
            return false;
        const std::uint8_t* data = p + h.length;
        if (!CheckLeaf(h) || !each(h, data))
            return false;
        p = data + h.size;
    }
    return true;
}

// A value the reader uses: of a known, non-empty length (an empty element
// means its default to some versions of the library, 0 to others), and
// given once.
bool Once(std::uint64_t& seen, int bit, const Head& h)
{
    if (h.size == 0 || (seen >> bit & 1))
        return false;
    seen |= std::uint64_t{1} << bit;
    return true;
}

// A number or a text element that may come once (Once), read into `to`.
bool OnceUint(std::uint64_t& seen, int bit, const Head& h, const std::uint8_t* d, std::uint64_t& to)
{
    if (!Once(seen, bit, h))
        return false;
    to = Uint(d, h.size);
    return true;
}

bool OnceText(std::uint64_t& seen, int bit, const Head& h, const std::uint8_t* d, std::string& to)
{
    if (!Once(seen, bit, h))
        return false;
    to = Text(d, h.size);
    return true;
}

// The library's table of codec ids, in its order: the first entry that
// begins the track's CodecID names its codec. The entries whose codec we
// do not name are there too, with no name: a track that matches one of
// them is left to the library.
struct CodecEntry {
    const char* prefix;
    const char* name; // nullptr: not ours
};
constexpr CodecEntry kCodecs[] = {
    {"A_AAC", "aac"}, {"A_AC3", "ac3"}, {"A_ALAC", nullptr}, {"A_DTS", "dts"}, {"A_EAC3", "eac3"},
    {"A_FLAC", "flac"}, {"A_MLP", nullptr}, {"A_MPEG/L2", "mp2"}, {"A_MPEG/L1", nullptr}, {"A_MPEG/L3", "mp3"},
    {"A_OPUS", "opus"}, {"A_PCM/FLOAT/IEEE", nullptr}, {"A_PCM/INT/BIG", nullptr},
    {"A_PCM/INT/LIT", "pcm_s16le"}, {"A_QUICKTIME", nullptr}, {"A_REAL", nullptr}, {"A_TRUEHD", "truehd"},
    {"A_TTA1", nullptr}, {"A_VORBIS", "vorbis"}, {"A_WAVPACK4", nullptr}, {"D_WEBVTT/SUBTITLES", "webvtt"},
    {"D_WEBVTT/CAPTIONS", "webvtt"}, {"D_WEBVTT/DESCRIPTIONS", "webvtt"}, {"D_WEBVTT/METADATA", "webvtt"},
    {"S_TEXT/UTF8", "subrip"}, {"S_TEXT/ASCII", nullptr}, {"S_TEXT/ASS", "ass"}, {"S_TEXT/SSA", "ass"},
    {"S_ASS", "ass"}, {"S_SSA", "ass"}, {"S_VOBSUB", "dvd_subtitle"}, {"S_DVBSUB", nullptr},
    {"S_HDMV/PGS", "hdmv_pgs_subtitle"}, {"S_HDMV/TEXTST", nullptr}, {"V_AV1", "av1"}, {"V_AVS", nullptr},
    {"V_DIRAC", nullptr}, {"V_FFV1", nullptr}, {"V_MJPEG", nullptr}, {"V_MPEG1", nullptr},
    {"V_MPEG2", "mpeg2video"}, {"V_MPEG4/ISO/ASP", "mpeg4"}, {"V_MPEG4/ISO/AP", "mpeg4"},
    {"V_MPEG4/ISO/SP", "mpeg4"}, {"V_MPEG4/ISO/AVC", "h264"}, {"V_MPEGH/ISO/HEVC", "hevc"},
    {"V_MPEG4/MS/V3", "msmpeg4v3"}, {"V_PRORES", nullptr}, {"V_REAL", nullptr}, {"V_SNOW", nullptr},
    {"V_THEORA", nullptr}, {"V_UNCOMPRESSED", nullptr}, {"V_VP8", "vp8"}, {"V_VP9", "vp9"},
};

const char* CodecName(const std::string& codecId)
{
    for (const auto& e : kCodecs)
        if (codecId.compare(0, std::strlen(e.prefix), e.prefix) == 0)
            return e.name;
    return nullptr;
}

// A FLAC stream's codec private (its "fLaC" header) may hold a Vorbis
// comment WAVEFORMATEXTENSIBLE_CHANNEL_MASK, whose layout the library takes
// over the track's channel count: the channels of that mask, 0 when there
// is none (or one the library refuses), -1 when the header is not one we
// read the library's way.
int FlacLayoutChannels(const std::uint8_t* p, std::uint64_t size)
{
    if (size < 42 || (p[4] & 0x7F))
        return 0; // the library reads no further
    int channels = 0, masks = 0;
    for (std::uint64_t at = 42; size - at >= 4;) {
        const int type = p[at] & 0x7F;
        const std::uint64_t blockSize = std::uint64_t{p[at + 1]} << 16 | std::uint64_t{p[at + 2]} << 8 | p[at + 3];
        at += 4;
        if (blockSize > size - at)
            return masks ? -1 : 0;
        if (type == 4) { // VORBIS_COMMENT: vendor, then "KEY=value" entries, little-endian lengths
            const std::uint8_t* c = p + at;
            std::uint64_t left = blockSize;
            auto take32 = [&](std::uint64_t& v) {
                if (left < 4)
                    return false;
                v = Le32(c);
                c += 4;
                left -= 4;
                return true;
            };
            std::uint64_t vendor = 0, count = 0;
            if (!take32(vendor) || vendor > left)
                return -1;
            c += vendor;
            left -= vendor;
            if (!take32(count))
                return -1;
            for (std::uint64_t i = 0; i < count; ++i) {
                std::uint64_t len = 0;
                if (!take32(len) || len > left)
                    return -1;
                const std::string_view entry(reinterpret_cast<const char*>(c), len);
                c += len;
                left -= len;
                static constexpr std::string_view kKey = "WAVEFORMATEXTENSIBLE_CHANNEL_MASK=";
                if (entry.size() < kKey.size() || !EqualsLowerAscii(LowerAscii(entry.substr(0, kKey.size())),
                                                                     LowerAscii(kKey)))
                    continue;
                if (++masks > 1 || entry.size() == kKey.size() || entry.size() > 40)
                    return -1;
                const std::string value(entry.substr(kKey.size()));
                const unsigned long long mask = static_cast<unsigned long>(std::strtol(value.c_str(), nullptr, 0));
                channels = mask == 0 || (mask & ~0x3FFFFull) ? 0 : std::popcount(mask);
            }
        }
        at += blockSize;
    }
    return channels;
}

struct Track {
    std::uint64_t seen = 0;
    std::uint64_t type = 0, uid = 0, flagDefault = 1, flagForced = 0, defaultDuration = 0;
    std::uint64_t width = 0, height = 0, transfer = 2, channels = 1, bitDepth = 0;
    std::string codecId, language = "eng";
    int flacChannels = 0; // FlacLayoutChannels of the codec private
    bool hasEncodings = false, dolbyVision = false, colourSeen = false;
};

struct Segment {
    std::int64_t start = 0, end = 0; // the segment's contents
    bool infoSeen = false, tracksSeen = false;
    std::uint64_t timestampScale = 1000000;
    double duration = 0;
    bool durationSeen = false;
    std::vector<Track> tracks;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> seeks; // SeekHead entries, in order
    std::vector<std::int64_t> seekHeadsRead, tagsRead;         // positions parsed
    bool unsure = false;
};

bool ParseInfo(const std::uint8_t* p, std::uint64_t size, Segment& s)
{
    std::uint64_t seen = 0;
    return Children(p, p + size, [&](const Head& h, const std::uint8_t* d) {
        if (h.id == kTimestampScale) {
            if (!OnceUint(seen, 0, h, d, s.timestampScale))
                return false;
        } else if (h.id == kDuration) {
            if (!Once(seen, 1, h))
                return false;
            s.duration = Float(d, h.size);
            s.durationSeen = true;
        }
        return Check(h, d);
    });
}

bool ParseVideo(const std::uint8_t* p, std::uint64_t size, Track& t)
{
    return Children(p, p + size, [&](const Head& h, const std::uint8_t* d) {
        switch (h.id) {
        case kPixelWidth:
            return OnceUint(t.seen, 10, h, d, t.width);
        case kPixelHeight:
            return OnceUint(t.seen, 11, h, d, t.height);
        case kFrameRate: return false; // a rate of its own: the library's arithmetic is not ours
        case kColour:
            if (t.colourSeen)
                return false;
            t.colourSeen = true;
            return Children(d, d + h.size, [&](const Head& c, const std::uint8_t* cd) {
                if (c.id == kTransfer) {
                    if (!OnceUint(t.seen, 12, c, cd, t.transfer))
                        return false;
                }
                return Check(c, cd);
            });
        default: return Check(h, d);
        }
    });
}

bool ParseAudio(const std::uint8_t* p, std::uint64_t size, Track& t)
{
    return Children(p, p + size, [&](const Head& h, const std::uint8_t* d) {
        if (h.id == kChannels) {
            if (!OnceUint(t.seen, 13, h, d, t.channels))
                return false;
        } else if (h.id == kBitDepth) {
            if (!OnceUint(t.seen, 14, h, d, t.bitDepth))
                return false;
        }
        return Check(h, d);
    });
}

bool ParseTrack(const std::uint8_t* p, std::uint64_t size, Track& t)
{
    return Children(p, p + size, [&](const Head& h, const std::uint8_t* d) {
        switch (h.id) {
        case kTrackType:
            return OnceUint(t.seen, 0, h, d, t.type);
        case kTrackUid:
            return OnceUint(t.seen, 1, h, d, t.uid);
        case kCodecId:
            return OnceText(t.seen, 2, h, d, t.codecId);
        case kLanguage:
            return OnceText(t.seen, 3, h, d, t.language);
        case kFlagDefault:
            return OnceUint(t.seen, 4, h, d, t.flagDefault);
        case kFlagForced:
            return OnceUint(t.seen, 5, h, d, t.flagForced);
        case kDefaultDuration:
            return OnceUint(t.seen, 6, h, d, t.defaultDuration);
        case kCodecPrivate: {
            if (!Once(t.seen, 7, h))
                return false;
            t.flacChannels = FlacLayoutChannels(d, h.size);
            return true;
        }
        case kVideo:
            if (!Once(t.seen, 8, h))
                return false;
            return ParseVideo(d, h.size, t);
        case kAudio:
            if (!Once(t.seen, 9, h))
                return false;
            return ParseAudio(d, h.size, t);
        case kContentEncodings: t.hasEncodings = true; return Check(h, d);
        case kBlockAdditionMapping: {
            std::uint64_t type = 0, mseen = 0;
            std::uint64_t extra = 0;
            if (!Children(d, d + h.size, [&](const Head& m, const std::uint8_t* md) {
                    if (m.id == kBlockAddIdType) {
                        if (!OnceUint(mseen, 0, m, md, type))
                            return false;
                    } else if (m.id == kBlockAddIdExtraData) {
                        if (mseen >> 1 & 1)
                            return false;
                        mseen |= 2;
                        extra = m.size;
                    }
                    return Check(m, md);
                }))
                return false;
            // A Dolby Vision configuration record ('dvcC', 'dvvC'): the
            // library fails the file when it is shorter than 4 bytes.
            if (type == 0x64766343 || type == 0x64767643) {
                if (extra < 4 || extra > (1u << 30))
                    return false;
                t.dolbyVision = true;
            }
            return true;
        }
        default: return Check(h, d);
        }
    });
}

bool ParseTracks(const std::uint8_t* p, std::uint64_t size, Segment& s)
{
    return Children(p, p + size, [&](const Head& h, const std::uint8_t* d) {
        if (h.id != kTrackEntry)
            return Check(h, d);
        Track t;
        if (!ParseTrack(d, h.size, t))
            return false;
        s.tracks.push_back(std::move(t));
        return true;
    });
}

// A tag named "language" would take the place of a track's language (the
// library puts the tags of a track among its metadata): left to it.
bool ParseTags(const std::uint8_t* p, std::uint64_t size)
{
    bool language = false;
    int depth = 0;
    std::function<bool(const Head&, const std::uint8_t*)> each;
    each = [&](const Head& h, const std::uint8_t* d) {
        if (h.id == kTagName && EqualsLowerAscii(Text(d, h.size), "language"))
            language = true;
        if (h.id != kTag && h.id != kSimpleTag)
            return Check(h, d);
        if (++depth > 10) // the library gives up a little deeper
            return false;
        const bool ok = Children(d, d + h.size, each);
        --depth;
        return ok;
    };
    return Children(p, p + size, each) && !language;
}

bool ParseSeekHead(const std::uint8_t* p, std::uint64_t size, Segment& s)
{
    return Children(p, p + size, [&](const Head& h, const std::uint8_t* d) {
        if (h.id != kSeek)
            return Check(h, d);
        std::uint64_t seen = 0, id = 0, pos = 0;
        if (!Children(d, d + h.size, [&](const Head& e, const std::uint8_t* ed) {
                if (e.id == kSeekId) {
                    if (!OnceUint(seen, 0, e, ed, id))
                        return false;
                } else if (e.id == kSeekPosition) {
                    if (!OnceUint(seen, 1, e, ed, pos))
                        return false;
                }
                return Check(e, ed);
            }))
            return false;
        if (seen != 3 || id > UINT32_MAX || s.seeks.size() >= 32)
            return false;
        s.seeks.emplace_back(static_cast<std::uint32_t>(id), pos);
        return true;
    });
}

// The level-1 element at `pos`, whose id is `expected` (0: any), whole.
// Sets `h` and returns its contents; nullptr when it is not there, damaged
// or too large to read.
const std::uint8_t* Element(Window& w, const Segment& s, std::int64_t pos, Head& h)
{
    const std::int64_t left = w.Size() - pos;
    const std::uint8_t* head = w.At(pos, std::min<std::int64_t>(12, left));
    if (!head || !ReadHead(head, head + std::min<std::int64_t>(12, left), h))
        return nullptr;
    if (h.size > static_cast<std::uint64_t>(s.end - pos - h.length) || static_cast<std::int64_t>(h.size) > kMaxElement)
        return nullptr;
    const std::uint8_t* all = w.At(pos, h.length + static_cast<std::int64_t>(h.size));
    return all ? all + h.length : nullptr;
}

bool ParseLevel1(const Head& h, const std::uint8_t* d, std::int64_t pos, Segment& s)
{
    switch (h.id) {
    case kInfo:
        if (s.infoSeen)
            return false;
        s.infoSeen = true;
        return ParseInfo(d, h.size, s);
    case kTracks:
        if (s.tracksSeen)
            return false;
        s.tracksSeen = true;
        return ParseTracks(d, h.size, s);
    case kTags:
        if (std::find(s.tagsRead.begin(), s.tagsRead.end(), pos) != s.tagsRead.end())
            return true;
        if (s.tagsRead.size() >= 8)
            return false;
        s.tagsRead.push_back(pos);
        return ParseTags(d, h.size);
    case kSeekHead:
        if (std::find(s.seekHeadsRead.begin(), s.seekHeadsRead.end(), pos) != s.seekHeadsRead.end())
            return true;
        if (s.seekHeadsRead.size() >= 4)
            return false;
        s.seekHeadsRead.push_back(pos);
        return ParseSeekHead(d, h.size, s);
    default: return false;
    }
}

// Whether the EBML header at the file's start is one the library takes:
// EBML a reader of version 1 can read, a "matroska" or "webm" document a
// reader of version 3 can read (the library refuses a higher DocTypeReadVersion,
// whatever the DocTypeVersion says). Sets `after` to the first byte past it.
bool ParseEbmlHeader(Window& w, std::int64_t& after)
{
    const std::uint8_t* head = w.At(0, std::min<std::int64_t>(12, w.Size()));
    Head h;
    if (!head || !ReadHead(head, head + std::min<std::int64_t>(12, w.Size()), h) || h.id != kEbml || h.size > 4096)
        return false;
    const std::uint8_t* d = w.At(h.length, static_cast<std::int64_t>(h.size));
    if (!d)
        return false;
    std::uint64_t seen = 0, version = 1, readVersion = 1, maxId = 4, maxSize = 8, docVersion = 1, docReadVersion = 1;
    std::string docType;
    const bool ok = Children(d, d + h.size, [&](const Head& e, const std::uint8_t* ed) {
        switch (e.id) {
        case kEbmlVersion: if (!OnceUint(seen, 0, e, ed, version)) return false; break;
        case kEbmlReadVersion: if (!OnceUint(seen, 5, e, ed, readVersion)) return false; break;
        case kEbmlMaxIdLength: if (!OnceUint(seen, 1, e, ed, maxId)) return false; break;
        case kEbmlMaxSizeLength: if (!OnceUint(seen, 2, e, ed, maxSize)) return false; break;
        case kDocTypeVersion: if (!OnceUint(seen, 3, e, ed, docVersion)) return false; break;
        case kDocType: if (!OnceText(seen, 4, e, ed, docType)) return false; break;
        case kDocTypeReadVersion: if (!OnceUint(seen, 6, e, ed, docReadVersion)) return false; break;
        default: break;
        }
        return Check(e, ed);
    });
    after = h.length + static_cast<std::int64_t>(h.size);
    return ok && version == 1 && readVersion <= 1 && maxId <= 4 && maxSize <= 8 && docVersion >= 1 &&
           docReadVersion <= 3 && (docType == "matroska" || docType == "webm");
}

bool Read(Window& w, MediaDetails& d)
{
    std::int64_t pos = 0;
    if (!ParseEbmlHeader(w, pos))
        return false;
    // The segment: its size may be unknown (a recording not closed).
    Segment s;
    {
        const std::int64_t left = w.Size() - pos;
        const std::uint8_t* head = w.At(pos, std::min<std::int64_t>(12, left));
        if (!head || left < 5)
            return false;
        std::uint32_t id = 0;
        int idLen = 0;
        for (; idLen < 4; ++idLen)
            id = id << 8 | head[idLen];
        if (id != kSegment || head[4] == 0)
            return false;
        int sizeLen = 1;
        for (std::uint8_t m = 0x80; !(head[4] & m); m >>= 1)
            ++sizeLen;
        if (left < 4 + sizeLen)
            return false;
        std::uint64_t v = head[4] & (0xFFu >> sizeLen);
        for (int i = 1; i < sizeLen; ++i)
            v = v << 8 | head[4 + i];
        s.start = pos + 4 + sizeLen;
        const bool unknown = v == (std::uint64_t{1} << (7 * sizeLen)) - 1;
        s.end = unknown || v > static_cast<std::uint64_t>(INT64_MAX - s.start) ? INT64_MAX
                                                                                : s.start + static_cast<std::int64_t>(v);
    }
    // The level-1 elements up to the first cluster, as the library reads
    // them one after the other.
    const std::int64_t end = std::min(s.end, w.Size());
    for (pos = s.start;;) {
        if (pos >= end)
            return false; // no cluster: the library fails the file
        const std::int64_t left = end - pos;
        const std::uint8_t* head = w.At(pos, std::min<std::int64_t>(12, left));
        Head h;
        if (!head)
            return false;
        if (left >= 4 && (std::uint32_t{head[0]} << 24 | std::uint32_t{head[1]} << 16 | std::uint32_t{head[2]} << 8 |
                          head[3]) == kCluster)
            break;
        if (!ReadHead(head, head + std::min<std::int64_t>(12, left), h) ||
            h.size > static_cast<std::uint64_t>(s.end - pos - h.length))
            return false;
        if (h.id == kInfo || h.id == kTracks || h.id == kTags || h.id == kSeekHead) {
            const std::uint8_t* data = Element(w, s, pos, h);
            if (!data || !ParseLevel1(h, data, pos, s))
                return false;
        } else if (h.id != kVoid && h.id != kCrc32) {
            return false; // chapters, attachments, cues, anything else: the library's
        }
        pos += h.length + static_cast<std::int64_t>(h.size);
    }
    // Then what the SeekHeads point to, in their order (a SeekHead may
    // point to another; each element is read once).
    for (std::size_t i = 0; i < s.seeks.size(); ++i) {
        const auto [id, rel] = s.seeks[i];
        if (id == kCues || id == kCluster)
            continue; // the library reads the index later, and never a cluster here
        if ((id == kInfo && s.infoSeen) || (id == kTracks && s.tracksSeen))
            continue;
        if (id != kInfo && id != kTracks && id != kTags && id != kSeekHead)
            return false;
        if (rel >= static_cast<std::uint64_t>(w.Size()))
            return false;
        const std::int64_t at = s.start + static_cast<std::int64_t>(rel);
        const auto& done = id == kSeekHead ? s.seekHeadsRead : s.tagsRead;
        if ((id == kSeekHead || id == kTags) && std::find(done.begin(), done.end(), at) != done.end())
            continue;
        Head h;
        const std::uint8_t* data = Element(w, s, at, h);
        if (!data || h.id != id || !ParseLevel1(h, data, at, s))
            return false;
    }
    if (!s.infoSeen || !s.tracksSeen || !s.durationSeen)
        return false;

    // The duration as the library works it out, in its microseconds.
    const std::uint64_t scale = s.timestampScale ? s.timestampScale : 1000000;
    if (!(s.duration > 0) || !std::isfinite(s.duration))
        return false;
    const double us = s.duration * static_cast<double>(scale) * 1000 / 1000000;
    if (!(us >= 1) || us > 9e18)
        return false;
    d.duration = static_cast<double>(static_cast<std::int64_t>(us)) / 1000000;
    d.container = "matroska,webm";

    std::int64_t best = -1;
    const Track* video = nullptr;
    for (const Track& t : s.tracks) {
        if (t.type != 1 && t.type != 2 && t.type != 0x11)
            return false;
        const char* codec = CodecName(t.codecId);
        if (!codec || t.language.empty())
            return false;
        const char kind = t.type == 1 ? 'V' : t.type == 2 ? 'A' : 'S';
        if (t.codecId[0] != kind && !(kind == 'S' && t.codecId[0] == 'D'))
            return false;
        if ((t.seen >> 8 & 1) && kind != 'V')
            return false; // a Video element of another kind of track
        const std::string language = t.language == "und" ? std::string() : t.language;
        if (kind == 'V') {
            if (t.width == 0 || t.height == 0 || t.width > INT_MAX || t.height > INT_MAX || t.transfer > 255)
                return false;
            const std::int64_t pixels = static_cast<std::int64_t>(t.width * t.height);
            if (pixels > best) {
                best = pixels;
                video = &t;
            }
        } else if (kind == 'A') {
            // The Audio element's defaults (one channel) hold only where
            // it is: without it the library knows no channels.
            const std::uint64_t trackChannels = (t.seen >> 9 & 1) ? t.channels : 0;
            const bool flac = std::strcmp(codec, "flac") == 0;
            if (trackChannels == 0 || trackChannels > 64 || (flac && (t.hasEncodings || t.flacChannels < 0)))
                return false;
            if (std::strcmp(codec, "pcm_s16le") == 0 && t.bitDepth != 16)
                return false;
            const int channels = flac && t.flacChannels > 0 ? t.flacChannels : static_cast<int>(trackChannels);
            d.audio.push_back({codec, channels, language});
        } else {
            d.subtitles.push_back({codec, language, t.flagForced != 0, t.flagDefault != 0});
        }
    }
    if (!video && d.audio.empty())
        return false;
    if (video) {
        d.videoCodec = CodecName(video->codecId);
        d.width = static_cast<int>(video->width);
        d.height = static_cast<int>(video->height);
        if (video->defaultDuration) {
            // The library's rate: 1e9 / DefaultDuration as a fraction of
            // terms up to 30000.
            const std::uint64_t div = video->defaultDuration <= INT64_MAX ? 1 : 2;
            int num = 0, den = 1;
            Reduce(num, den, static_cast<std::int64_t>(1000000000 / div),
                   static_cast<std::int64_t>(video->defaultDuration / div), 30000);
            d.frameRate = num > 0 && den > 0 ? static_cast<double>(num) / den : 0;
        }
        if (video->dolbyVision)
            d.hdr = HdrKind::DolbyVision;
        else if (video->transfer == 16)
            d.hdr = HdrKind::Pq;
        else if (video->transfer == 18)
            d.hdr = HdrKind::Hlg;
    }
    d.bitRate = BitRate(w.Size(), d.duration);
    return true;
}

} // namespace mkv

// ---- AVI

namespace avi {

// The codecs of the fourccs and format tags we name, each checked against
// the library: a tag not here is left to it (its tables are far longer,
// and match letter case loosely as a second try).
struct FourCc {
    std::uint32_t tag;
    const char* name;
};
constexpr FourCc kVideo[] = {
    {Tag("XVID"), "mpeg4"}, {Tag("DIVX"), "mpeg4"}, {Tag("DX50"), "mpeg4"}, {Tag("FMP4"), "mpeg4"},
    {Tag("MP4S"), "mpeg4"}, {Tag("M4S2"), "mpeg4"}, {Tag("xvid"), "mpeg4"}, {Tag("divx"), "mpeg4"},
    {Tag("dx50"), "mpeg4"}, {Tag("fmp4"), "mpeg4"}, {Tag("DIV3"), "msmpeg4v3"}, {Tag("MP43"), "msmpeg4v3"},
    {Tag("div3"), "msmpeg4v3"}, {Tag("H264"), "h264"}, {Tag("h264"), "h264"}, {Tag("X264"), "h264"},
    {Tag("x264"), "h264"}, {Tag("avc1"), "h264"}, {Tag("HEVC"), "hevc"}, {Tag("H265"), "hevc"},
    {Tag("MPG2"), "mpeg2video"}, {Tag("mpg2"), "mpeg2video"}, {Tag("VP80"), "vp8"}, {Tag("VP90"), "vp9"},
    {Tag("AV01"), "av1"},
};

const char* VideoCodec(std::uint32_t tag)
{
    for (const auto& e : kVideo)
        if (e.tag == tag)
            return e.name;
    return nullptr;
}

const char* AudioCodec(std::uint16_t formatTag, std::uint16_t bitsPerSample)
{
    switch (formatTag) {
    case 0x0001: return bitsPerSample == 16 ? "pcm_s16le" : nullptr;
    case 0x0050: return "mp2";
    case 0x0055: return "mp3";
    case 0x00FF: return "aac";
    case 0x2000: return "ac3";
    case 0x2001: return "dts";
    default: return nullptr;
    }
}

struct Stream {
    bool video = false, described = false;
    std::uint32_t scale = 0, rate = 0, length = 0;
    bool hasDuration = false;
    const char* codec = nullptr;
    int width = 0, height = 0, channels = 0;
};

// The chunks as the library's AVI demuxer reads them: one after the other
// from the file's start, entering every LIST (it does not skip them whole)
// until the movi list. The sizes we pass over are the ones it passes over,
// padding included or not as it does, so both land on the same bytes.
bool Read(Window& w, MediaDetails& d)
{
    const std::int64_t fileSize = w.Size();
    const std::uint8_t* p = w.At(0, std::min<std::int64_t>(12, fileSize));
    if (!p || fileSize < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "AVI ", 4) != 0)
        return false;
    // A file shorter than its RIFF chunk says is a truncated one, whose
    // lengths the library scales down.
    if (8 + static_cast<std::int64_t>(Le32(p + 4)) > fileSize)
        return false;
    std::vector<Stream> streams;
    std::int64_t listEnd = 0;
    int lastType = 0; // of the last stream header: 1 video, 2 audio
    std::int64_t pos = 12;
    for (int chunks = 0;; ++chunks) {
        if (chunks > 4096 || pos > fileSize - 8)
            return false;
        p = w.At(pos, std::min<std::int64_t>(12, fileSize - pos));
        if (!p)
            return false;
        const std::uint32_t tag = Le32(p);
        const std::int64_t size = Le32(p + 4);
        const std::int64_t data = pos + 8;
        const std::int64_t padded = data + size + (size & 1);
        if (tag == Tag("LIST")) {
            if (pos > fileSize - 12)
                return false;
            listEnd = data + size;
            const std::uint32_t type = Le32(p + 8);
            if (type == Tag("movi"))
                break;
            if (type == Tag("INFO")) {
                // Its entries, which must fill it exactly as the library
                // reads them.
                if (size < 4 || listEnd > fileSize)
                    return false;
                const std::uint8_t* info = w.At(data + 4, size - 4);
                if (!info)
                    return false;
                std::int64_t at = 0;
                const std::int64_t infoSize = size - 4;
                while (at <= infoSize - 8) {
                    const std::uint32_t code = Le32(info + at);
                    const std::int64_t len = Le32(info + at + 4);
                    if (code == 0 || at + 8 + len + (len & 1) > infoSize)
                        return false;
                    at += 8 + len + (len & 1);
                }
                if (at != infoSize)
                    return false;
                pos = listEnd;
            } else if (type == Tag("ncdt")) {
                return false;
            } else {
                pos = data + 4; // into the list
            }
            continue;
        }
        if (tag == Tag("avih")) {
            if (size < 40 || (size & 1))
                return false;
            pos = data + size;
        } else if (tag == Tag("strh")) {
            if (size < 48 || (size & 1) || data + 48 > fileSize)
                return false;
            const std::uint8_t* h = w.At(data, 48);
            if (!h)
                return false;
            const std::uint32_t type = Le32(h);
            pos = data + size;
            if (type == Tag("pads"))
                continue;
            if (type != Tag("vids") && type != Tag("auds"))
                return false; // DV, subtitles, data, anything else: the library's
            if (streams.size() >= 64 || Le32(h + 4) == Tag("Axan"))
                return false;
            Stream st;
            st.video = type == Tag("vids");
            st.scale = Le32(h + 20);
            st.rate = Le32(h + 24);
            st.length = Le32(h + 32);
            if (st.scale == 0 || st.rate == 0 || st.scale > INT_MAX || st.rate > INT_MAX)
                return false;
            const auto sampleSize = static_cast<std::int32_t>(Le32(h + 44));
            // Only a stream of whole frames (video, or audio of variable
            // frames) has its length in the header, in frames.
            st.hasDuration = st.video || sampleSize <= 0;
            lastType = st.video ? 1 : 2;
            streams.push_back(st);
        } else if (tag == Tag("strf")) {
            if (streams.empty() || streams.back().described)
                return false;
            Stream& st = streams.back();
            if (size == 0 || (data < listEnd && size > listEnd - data) || padded > fileSize)
                return false;
            if (lastType == 1) {
                if (size < 40)
                    return false;
                const std::uint8_t* b = w.At(data, 40);
                if (!b)
                    return false;
                const auto width = static_cast<std::int32_t>(Le32(b + 4));
                const auto height = static_cast<std::int32_t>(Le32(b + 8));
                st.codec = VideoCodec(Le32(b + 16));
                if (!st.codec || width <= 0 || height == 0 || height == INT32_MIN || size >= (1 << 30))
                    return false;
                st.width = width;
                st.height = height < 0 ? -height : height;
                pos = size > 40 ? padded : data + 40;
            } else {
                // WAVEFORMAT with the bits a sample (16 bytes), or
                // WAVEFORMATEX, its extra bytes perhaps a
                // WAVEFORMATEXTENSIBLE whose subformat names the codec.
                if (size != 16 && size < 18)
                    return false;
                const std::int64_t want = size >= 18 + 22 ? 18 + 22 : std::min<std::int64_t>(size, 18);
                const std::uint8_t* b = w.At(data, want);
                if (!b)
                    return false;
                const auto sampleRate = static_cast<std::int32_t>(Le32(b + 4));
                std::uint32_t formatTag = Le16(b);
                std::uint16_t bits = Le16(b + 14);
                if (formatTag == 0xFFFE) {
                    static constexpr std::uint8_t kSubtypeBase[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                                                      0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
                    if (size < 18 || std::min<std::int64_t>(size - 18, Le16(b + 16)) < 22 ||
                        std::memcmp(b + 28, kSubtypeBase, 12) != 0)
                        return false;
                    if (Le16(b + 18) != 0) // the valid bits a sample, when given
                        bits = Le16(b + 18);
                    formatTag = Le32(b + 24);
                }
                st.codec = formatTag <= 0xFFFF ? AudioCodec(static_cast<std::uint16_t>(formatTag), bits) : nullptr;
                st.channels = Le16(b + 2);
                if (!st.codec || st.channels == 0 || sampleRate <= 0)
                    return false;
                pos = size == 16 ? data + 16 : padded;
            }
            st.described = true;
        } else if (tag == Tag("strn") && !streams.empty()) {
            if (padded > fileSize || size > (1 << 20))
                return false;
            pos = padded;
        } else if (tag == Tag("vprp") || tag == Tag("indx")) {
            if (size & 1)
                return false;
            pos = data + size;
        } else if (tag == Tag("strd") || tag == Tag("amvh")) {
            return false;
        } else if (tag == Tag("idx1") || tag == Tag("dmlh") || tag == Tag("IDIT") || size <= 1000000) {
            pos = padded;
        } else {
            return false; // the library takes such a chunk for the start of the data
        }
    }
    d.container = "avi";
    std::int64_t best = -1;
    const Stream* video = nullptr;
    double longest = -1;
    for (const Stream& st : streams) {
        if (!st.described)
            return false;
        if (st.hasDuration && st.length > 0)
            longest = std::max(longest, static_cast<double>(st.length) * (static_cast<double>(st.scale) / st.rate));
        if (st.video) {
            const std::int64_t pixels = static_cast<std::int64_t>(st.width) * st.height;
            if (pixels > best) {
                best = pixels;
                video = &st;
            }
        } else {
            d.audio.push_back({st.codec, st.channels, {}});
        }
    }
    if (longest <= 0 || (!video && d.audio.empty()))
        return false;
    d.duration = longest;
    if (video) {
        d.videoCodec = video->codec;
        d.width = video->width;
        d.height = video->height;
        d.frameRate = static_cast<double>(video->rate) / video->scale;
    }
    d.bitRate = BitRate(fileSize, d.duration);
    return true;
}

} // namespace avi

} // namespace

OwnHeaderKind OwnHeaderKindOf(const std::uint8_t* head, std::size_t size)
{
    if (size >= 4 && head[0] == 0x1A && head[1] == 0x45 && head[2] == 0xDF && head[3] == 0xA3)
        return OwnHeaderKind::Matroska;
    if (size >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "AVI ", 4) == 0)
        return OwnHeaderKind::Avi;
    return OwnHeaderKind::None;
}

bool NameLeavesToOwnReaders(std::string_view name)
{
    // The library tries the demuxer the extension promises first: the
    // Matroska and AVI ones fail at once on each other's files, and then
    // the contents choose; the others (MP4, MPEG-TS) might read something.
    const std::size_t dot = name.rfind('.');
    const std::size_t slash = name.rfind('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && slash > dot))
        return true;
    const std::string ext = LowerAscii(name.substr(dot));
    for (const char* other : {".mp4", ".m4v", ".mov", ".3gp", ".qt", ".ts", ".m2ts", ".mts"})
        if (ext == other)
            return false;
    return true;
}

bool ReadOwnMediaDetails(int fd, std::int64_t fileSize, std::string_view name, MediaDetails& d, std::int64_t* readBytes,
                         AviHeaderRead* header)
{
    if (readBytes)
        *readBytes = 0;
    if (!NameLeavesToOwnReaders(name))
        return false;
    Window w(fd, fileSize);
    const std::uint8_t* head = w.At(0, std::min<std::int64_t>(12, fileSize));
    if (header && head) {
        // Within the first read (4 KiB), unless the file is shorter.
        const std::uint8_t* first = w.At(0, static_cast<std::int64_t>(kAviHeaderSize));
        header->read = true;
        header->ok = first != nullptr;
        if (first)
            std::memcpy(header->header.bytes.data(), first, kAviHeaderSize);
    }
    MediaDetails got;
    bool ok = false;
    if (head) {
        switch (OwnHeaderKindOf(head, static_cast<std::size_t>(std::min<std::int64_t>(12, fileSize)))) {
        case OwnHeaderKind::Matroska: ok = mkv::Read(w, got); break;
        case OwnHeaderKind::Avi: ok = avi::Read(w, got); break;
        default: break;
        }
    }
    if (readBytes)
        *readBytes = w.BytesRead();
    if (!ok)
        return false;
    got.read = true;
    d = std::move(got);
    return true;
}

} // namespace vt
