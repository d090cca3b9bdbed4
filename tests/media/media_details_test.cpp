// What is inside a video file: the details reader against ffprobe on files
// ffmpeg makes here, its bounds and its answer to broken files.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "MediaFixtures.h"
#include "media/MediaDetails.h"
#include "media/OwnHeaders.h"
#include "platform/Text.h"

using namespace vt;
using namespace vt::test;

namespace {

// The path of a fixture in the containers folder of the media test data.
std::string Container(const std::string& name) { return MediaData("containers/" + name); }

// Runs a command through popen and returns everything it wrote to stdout. The result is empty when
// popen fails, and the exit status is ignored.
std::string Shell(const std::string& cmd)
{
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return out;
    std::array<char, 4096> buf;
    // The loop ends when fread returns 0, at end of stream or on error.
    while (std::size_t n = fread(buf.data(), 1, buf.size(), p))
        out.append(buf.data(), n);
    pclose(p);
    return out;
}

// ffprobe's -show_streams -show_format in its "flat" writer: key -> value,
// quotes taken off ("streams.stream.1.tags.language" -> "ita").
std::map<std::string, std::string> Probe(const std::string& file)
{
    std::map<std::string, std::string> m;
    const std::string text = Shell("ffprobe -v error -show_streams -show_format -of flat '" + file + "'");
    std::size_t from = 0;
    // Splits the output into lines; a last line without a newline is still taken.
    while (from < text.size()) {
        std::size_t nl = text.find('\n', from);
        if (nl == std::string::npos)
            nl = text.size();
        const std::string line = text.substr(from, nl - from);
        from = nl + 1;
        const auto eq = line.find('=');
        // Lines without '=' are skipped.
        if (eq == std::string::npos)
            continue;
        std::string v = line.substr(eq + 1);
        // One quote is stripped from each end only when the value starts with a quote; numeric
        // values are unquoted and stay as written.
        if (v.size() >= 2 && v.front() == '"')
            v = v.substr(1, v.size() - 2);
        m[line.substr(0, eq)] = v;
    }
    return m;
}

// The encoder list is fetched once, on the first call. The surrounding spaces keep a name from
// matching inside a longer encoder name.
bool HasEncoder(const std::string& name)
{
    static const std::string list = Shell("ffmpeg -hide_banner -encoders 2>/dev/null");
    return list.find(" " + name + " ") != std::string::npos;
}

} // namespace

namespace {

// Both readers on one file: ours (false when it leaves the file to the
// library) and the library's.
bool BothReaders(const std::string& file, MediaDetails& own, MediaDetails& library)
{
    // The file is opened once and both readers get the same descriptor, the own reader first. If
    // open fails, false is returned and both outputs stay as they were.
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    fstat(fd, &st);
    // The own reader is given the file's length from fstat.
    const bool ok = ReadOwnMediaDetails(fd, st.st_size, file, own);
    library = ReadMediaDetailsWithLibrary(fd, file);
    close(fd);
    return ok;
}

} // namespace

TEST(MediaDetails, GivesTheSameValuesAsFfprobe)
{
    // `command -v` prints nothing when ffprobe is not on PATH.
    ASSERT_NE(Shell("command -v ffprobe"), "") << "ffprobe is needed (scripts/install-deps.sh)";
    TempTree t;
    {
        // A one-cue subtitle file, used as input by every case that has subtitles.
        std::ofstream(t.Path("s.srt")) << "1\n00:00:00,000 --> 00:00:01,000\nCiao\n\n";
    }
    // The lavfi sources are a test picture at 128x96 and 25 fps, and at 176x120 with a 30000/1001
    // frame rate, plus silent 48 kHz audio in mono, stereo or 5.1.
    const std::string video = "-f lavfi -i testsrc=size=128x96:rate=25 ";
    const std::string ntsc = "-f lavfi -i testsrc=size=176x120:rate=30000/1001 ";
    const std::string mono = "-f lavfi -i anullsrc=channel_layout=mono:sample_rate=48000 ";
    const std::string stereo = "-f lavfi -i anullsrc=channel_layout=stereo:sample_rate=48000 ";
    const std::string surround = "-f lavfi -i anullsrc=channel_layout=5.1:sample_rate=48000 ";
    const std::string subs = "-i '" + t.Path("s.srt") + "' ";
    // Language tags for the first two audio tracks of the output.
    const std::string langs = "-metadata:s:a:0 language=ita -metadata:s:a:1 language=eng ";
    struct Case {
        const char* file;
        std::string inputs, codecs;
        // A case whose encoder is missing from the installed ffmpeg is skipped.
        const char* needs; // an encoder the installed ffmpeg may lack
    };
    // Each case muxes its inputs, in the order of its -map options, into a three-second file with
    // the given codecs.
    const std::vector<Case> cases = {
        {"xvid.avi", video + stereo, "-map 0 -map 1 -c:v mpeg4 -c:a libmp3lame", "libmp3lame"},
        {"ac3.avi", video + surround, "-map 0 -map 1 -c:v mpeg4 -c:a ac3", "ac3"},
        {"film.mkv", video + surround + mono + subs + subs,
         "-map 0 -map 1 -map 2 -map 3 -map 4 -c:v libx264 -preset ultrafast -c:a ac3 -c:s subrip " + langs +
             "-metadata:s:s:0 language=ita -metadata:s:s:1 language=fre -disposition:s:0 forced "
             "-disposition:s:1 default",
         "libx264"},
        {"hevc.mkv", video + stereo, "-map 0 -map 1 -c:v libx265 -x265-params log-level=none -c:a aac", "libx265"},
        {"film.mp4", video + stereo + mono + subs,
         "-map 0 -map 1 -map 2 -map 3 -c:v libx264 -preset ultrafast -c:a aac -c:s mov_text " + langs +
             "-metadata:s:s:0 language=ita",
         "libx264"},
        {"film.mov", video + surround, "-map 0 -map 1 -c:v mpeg4 -c:a aac -metadata:s:a:0 language=ita", "mpeg4"},
        {"film.webm", video + stereo, "-map 0 -map 1 -c:v libvpx-vp9 -deadline realtime -c:a libopus " + langs,
         "libvpx-vp9"},
        {"film.ts", video + stereo + surround, "-map 0 -map 1 -map 2 -c:v mpeg2video -c:a mp2 " + langs, "mp2"},
        {"pq.mkv", video, "-c:v libx264 -preset ultrafast -color_primaries bt2020 -color_trc smpte2084 -colorspace bt2020nc",
         "libx264"},
        {"hlg.mp4", video,
         "-c:v libx264 -preset ultrafast -color_primaries bt2020 -color_trc arib-std-b67 -colorspace bt2020nc",
         "libx264"},
        {"hdr10.mkv", video + stereo + subs + subs,
         "-map 0 -map 1 -map 2 -map 3 -c:v libx265 -x265-params log-level=none -color_primaries bt2020 "
         "-color_trc smpte2084 -colorspace bt2020nc -c:a eac3 -c:s:0 ass -c:s:1 subrip -metadata:s:s:0 language=ita "
         "-metadata:s:s:1 language=und -disposition:s:0 forced",
         "libx265"},
        {"ntsc.mkv", ntsc + surround + subs,
         "-map 0 -map 1 -map 2 -c:v mpeg2video -c:a flac -c:s webvtt -metadata:s:a:0 language=ger", "flac"},
        {"h264.avi", video + stereo, "-map 0 -map 1 -c:v libx264 -preset ultrafast -c:a mp2", "libx264"},
        {"msmpeg4.avi", ntsc + mono, "-map 0 -map 1 -c:v msmpeg4 -c:a pcm_s16le", "msmpeg4"},
        {"xvid-aac.avi", video + surround, "-map 0 -map 1 -c:v mpeg4 -vtag XVID -c:a aac", "aac"},
    };
    int compared = 0;
    for (const Case& c : cases) {
        if (!HasEncoder(c.needs))
            continue;
        const std::string file = t.Path(c.file);
        // Errors are merged into the discarded output. A failed encode shows up as an empty probe
        // below.
        Shell("ffmpeg -v error -y " + c.inputs + "-t 3 " + c.codecs + " '" + file + "' 2>&1");
        auto p = Probe(file);
        ASSERT_FALSE(p.empty()) << c.file << ": ffmpeg made no file";
        SCOPED_TRACE(c.file);
        // AT_FDCWD makes the path relative to the working directory; here it is absolute.
        const MediaDetails d = ReadMediaDetailsAt(AT_FDCWD, file.c_str());
        ASSERT_TRUE(d.read) << d.reason;
        EXPECT_EQ(d.container, p["format.format_name"]);
        // The duration only has to fall within one second of ffprobe's.
        EXPECT_NEAR(d.duration, std::stod(p["format.duration"]), 1.0);
        std::size_t audio = 0, subtitles = 0;
        // Streams are walked from index 0 until one has no codec_type. Audio and subtitle tracks
        // are matched by position, so the reader must list them in stream order.
        for (int i = 0; p.count("streams.stream." + std::to_string(i) + ".codec_type"); ++i) {
            const std::string s = "streams.stream." + std::to_string(i) + ".";
            const std::string type = p[s + "codec_type"];
            if (type == "video") {
                EXPECT_EQ(d.videoCodec, p[s + "codec_name"]);
                const std::string trc = p[s + "color_transfer"];
                // The HDR label follows the transfer: smpte2084 gives "HDR10", arib-std-b67 gives
                // "HLG", and anything else gives an empty label.
                EXPECT_EQ(HdrText(d.hdr), trc == "smpte2084" ? "HDR10" : trc == "arib-std-b67" ? "HLG" : "");
            } else if (type == "audio") {
                // Checks the index before taking the track, so an extra stream in the probe fails
                // the test instead of reading past the end.
                ASSERT_LT(audio, d.audio.size());
                const AudioTrack& a = d.audio[audio++];
                EXPECT_EQ(a.codec, p[s + "codec_name"]);
                EXPECT_EQ(a.channels, std::stoi(p[s + "channels"]));
                EXPECT_EQ(a.language, p[s + "tags.language"]);
            } else if (type == "subtitle") {
                ASSERT_LT(subtitles, d.subtitles.size());
                const SubtitleTrack& st = d.subtitles[subtitles++];
                EXPECT_EQ(st.codec, p[s + "codec_name"]);
                EXPECT_EQ(st.language, p[s + "tags.language"]);
                EXPECT_EQ(st.forced, p[s + "disposition.forced"] == "1");
                EXPECT_EQ(st.isDefault, p[s + "disposition.default"] == "1");
            }
        }
        // The reader may not list more tracks than ffprobe does.
        EXPECT_EQ(audio, d.audio.size());
        EXPECT_EQ(subtitles, d.subtitles.size());
        // Those read by our own readers: the library's values to the last
        // bit (frame rate and bit rate too).
        const std::string ext = FileExtOf(c.file);
        // FileExtOf keeps the dot; only these three extensions go to the own readers.
        if (ext == ".mkv" || ext == ".webm" || ext == ".avi") {
            MediaDetails own, library;
            // The own reader must accept the file, not just agree with the library.
            EXPECT_TRUE(BothReaders(file, own, library)) << "left to the library";
            EXPECT_EQ(EncodeDetails(own), EncodeDetails(library));
        }
        ++compared;
    }
    // At least 6 cases must have run for the comparison to count.
    EXPECT_GE(compared, 6) << "too few encoders in the installed ffmpeg";
}

TEST(MediaDetails, BrokenFilesGiveEmptyFieldsAndAReason)
{
    TempTree t;
    // A zero-length file, a FIFO with no writer, a folder, a missing path, a truncated header and
    // garbage each have to fail.
    t.File("empty.mkv", 0);
    mkfifo(t.Path("pipe.mkv").c_str(), 0600);
    t.Dir("folder.mkv");
    const std::string files[] = {Container("cut-header.mkv"), Container("garbage.mkv"), t.Path("empty.mkv"),
                                 t.Path("pipe.mkv"), t.Path("folder.mkv"), t.Path("missing.mkv")};
    // Descriptors are counted before the reads, to prove that none are left open.
    const int before = OpenDescriptors();
    for (const auto& f : files) {
        const MediaDetails d = ReadMediaDetailsAt(AT_FDCWD, f.c_str());
        EXPECT_FALSE(d.read) << f;
        EXPECT_FALSE(d.reason.empty()) << f;
        // A negative duration stands for no duration (DurationText(-1) gives "").
        EXPECT_TRUE(d.videoCodec.empty() && d.audio.empty() && d.duration < 0 && d.container.empty()) << f;
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST(MediaDetails, AFileOfGigabytesCostsWhatASmallOneDoes)
{
    // Real headers followed by 4 GB of nothing: the reads stop within the
    // budget, whatever the container is looking for.
    TempTree t;
    for (const char* name : {"UNO.MKV", "film.ts", "film.mp4"}) {
        const std::string big = t.Path(std::string("big-") + name);
        CopyFixture(std::string("containers/") + name, big);
        // 4LL << 30 extends the file to 4 GiB; the added part holds no data.
        ASSERT_EQ(truncate(big.c_str(), 4LL << 30), 0);
        const int fd = open(big.c_str(), O_RDONLY | O_CLOEXEC);
        std::int64_t bytes = 0;
        // The last argument receives the number of bytes the reader consumed.
        ReadMediaDetails(fd, big, &bytes);
        close(fd);
        // 8 << 20 is an 8 MiB budget.
        EXPECT_LE(bytes, 8 << 20) << name;
    }
}

TEST(MediaDetails, Texts)
{
    const MediaDetails d = ReadMediaDetailsAt(AT_FDCWD, Container("langs.mkv").c_str());
    ASSERT_TRUE(d.read) << d.reason;
    EXPECT_EQ(DurationText(d.duration), "0:00:01");
    EXPECT_EQ(ContainerText(d, "langs.mkv"), "mkv");
    EXPECT_EQ(ContainerText(d, "x.webm"), "webm");
    // Channel counts print as layouts: the 6 and 2 of the detail columns become "5.1" and "2.0".
    EXPECT_EQ(AudioText(d), "ac3 5.1 ita, ac3 2.0 eng");
    EXPECT_EQ(AudioLanguages(d), "ita,eng");
    // A forced track is marked "(forzati)".
    EXPECT_EQ(SubtitleText(d), "ita (forzati), eng");
    EXPECT_EQ(VideoText(d), "h264 25 fps");
    // 7327.4 s is 7200 + 120 + 7 s plus a fraction, so it prints as 2:02:07 with the fraction
    // dropped.
    EXPECT_EQ(DurationText(7327.4), "2:02:07");
    EXPECT_EQ(DurationText(-1), "");
}


// Every container fixture goes through both readers. The own reader must accept exactly the .mkv,
// .webm and .avi files other than the two broken ones, and must then match the library.
TEST(MediaDetails, OwnReadersGiveTheLibrarysValues)
{
    int accepted = 0;
    for (const auto& entry : ListFolder(MediaData("containers"))) {
        const std::string& name = entry.name;
        SCOPED_TRACE(name);
        MediaDetails own, library;
        const bool ok = BothReaders(Container(name), own, library);
        // The extension is lower-cased, so UNO.MKV counts as .mkv.
        const std::string ext = LowerAscii(FileExtOf(name));
        const bool ours = (ext == ".mkv" || ext == ".webm" || ext == ".avi") && name != "cut-header.mkv" &&
                          name != "garbage.mkv";
        EXPECT_EQ(ok, ours);
        if (ok) {
            EXPECT_EQ(EncodeDetails(own), EncodeDetails(library));
            ++accepted;
        }
    }
    EXPECT_GE(accepted, 5);
}

namespace {

// A small Matroska file made here, element by element: every size takes 8
// bytes, so that a case can change one in place.
std::string Be(std::uint64_t v, int bytes)
{
    // The low `bytes` bytes of v, most significant first: Be(0x0102, 2) gives "\x01\x02".
    std::string s(static_cast<std::size_t>(bytes), '\0');
    for (int i = 0; i < bytes; ++i)
        s[static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * (bytes - 1 - i)));
    return s;
}
std::string El(std::uint32_t id, const std::string& payload)
{
    // The id length follows from its magnitude: 0x4286 takes 2 bytes, 0x1A45DFA3 takes 4.
    const int idLen = id > 0xFFFFFF ? 4 : id > 0xFFFF ? 3 : id > 0xFF ? 2 : 1;
    // The 0x01 first byte makes the size field eight bytes long and leaves seven for the value.
    return Be(id, idLen) + '\x01' + Be(payload.size(), 7) + payload;
}
// Unsigned values always take 8 bytes, so any value can be patched in place without changing
// sizes.
std::string U(std::uint32_t id, std::uint64_t v) { return El(id, Be(v, 8)); }
std::string S(std::uint32_t id, const std::string& s) { return El(id, s); }
std::string F(std::uint32_t id, double v)
{
    std::uint64_t bits;
    // The double's bit pattern is copied through memcpy and written big-endian in 8 bytes.
    std::memcpy(&bits, &v, 8);
    return El(id, Be(bits, 8));
}

// Top-level ids used both as element ids and as SeekHead targets.
constexpr std::uint32_t kSeekHead = 0x114D9B74, kInfo = 0x1549A966, kTracks = 0x1654AE6B, kCluster = 0x1F43B675;

// An element's id and its complete encoded bytes.
struct Part {
    std::uint32_t id;
    std::string bytes;
};

// EBML header, then a segment: a SeekHead whose entries point to the parts
// given by their index (-1: the SeekHead itself), then the parts.
std::string Matroska(const std::vector<Part>& parts, const std::vector<std::pair<std::uint32_t, int>>& seeks)
{
    const std::string ebml = El(0x1A45DFA3, U(0x4286, 1) + U(0x42F7, 1) + U(0x42F2, 4) + U(0x42F3, 8) +
                                                S(0x4282, "matroska") + U(0x4287, 4) + U(0x4285, 2));
    // Each SeekHead entry holds the target id in 4 bytes and its position, taken from `at`.
    auto seekHead = [&](const std::vector<std::uint64_t>& at) {
        std::string entries;
        for (std::size_t i = 0; i < seeks.size(); ++i)
            entries += El(0x4DBB, El(0x53AB, Be(seeks[i].first, 4)) + U(0x53AC, at[i]));
        return El(kSeekHead, entries);
    };
    // The SeekHead is first built with zero positions to learn its size. Its positions are fixed
    // 8-byte numbers, so the size is the same once the real ones are filled in. offset[k] is where
    // part k starts in the segment body, counted from the body start.
    std::vector<std::uint64_t> offset{seekHead(std::vector<std::uint64_t>(seeks.size())).size()};
    for (const Part& p : parts)
        offset.push_back(offset.back() + p.bytes.size());
    std::vector<std::uint64_t> at;
    for (const auto& s : seeks)
        at.push_back(s.second < 0 ? 0 : offset[static_cast<std::size_t>(s.second)]);
    std::string body = seekHead(at);
    for (const Part& p : parts)
        body += p.bytes;
    return ebml + El(0x18538067, body);
}

std::string Info() { return El(kInfo, U(0x2AD7B1, 1000000) + F(0x4489, 5000.0)); }

// An HEVC picture marked PQ, AC-3 5.1 in Italian, forced English subtitles.
std::string Tracks(const std::string& videoExtra = {})
{
    // videoExtra is appended inside the video track entry, after its own fields; the extra-record
    // case puts its record there.
    const std::string video =
        El(0xAE, U(0xD7, 1) + U(0x73C5, 11) + U(0x83, 1) + S(0x86, "V_MPEGH/ISO/HEVC") + U(0x23E383, 41708333) +
                     El(0xE0, U(0xB0, 1920) + U(0xBA, 1080) + El(0x55B0, U(0x55BA, 16))) + videoExtra);
    const std::string audio = El(0xAE, U(0xD7, 2) + U(0x73C5, 12) + U(0x83, 2) + S(0x86, "A_AC3") +
                                           S(0x22B59C, "ita") + El(0xE1, F(0xB5, 48000) + U(0x9F, 6)));
    const std::string subs = El(0xAE, U(0xD7, 3) + U(0x73C5, 13) + U(0x83, 0x11) + S(0x86, "S_TEXT/UTF8") +
                                          U(0x88, 0) + U(0x55AA, 1));
    return El(kTracks, video + audio + subs);
}

std::string Cluster() { return El(kCluster, U(0xE7, 0) + El(0xA3, std::string("\x81\x00\x00\x80", 4) + "frame")); }

// `bytes` with `with` written over them at `at`.
std::string Patched(std::string bytes, std::size_t at, const std::string& with)
{
    // A patch that would run past the end leaves the bytes unchanged.
    if (at + with.size() <= bytes.size())
        bytes.replace(at, with.size(), with);
    return bytes;
}

// The offset of the size of the first element `id` in `bytes`.
std::size_t SizeOf(const std::string& bytes, std::uint32_t id)
{
    // Finds the id followed by the 0x01 size marker and returns the position just past the id,
    // which is the first byte of the 8-byte size.
    const int idLen = id > 0xFFFFFF ? 4 : id > 0xFFFF ? 3 : id > 0xFF ? 2 : 1;
    return bytes.find(Be(id, idLen) + '\x01') + static_cast<std::size_t>(idLen);
}

} // namespace

TEST(MediaDetails, OwnReadersFollowSeekHeadsAsTheLibraryDoes)
{
    // Files the own reader takes, each as the library reads it: the usual
    // layout, the tracks after the first cluster (only a SeekHead points to
    // them), two SeekHeads pointing to each other and to themselves, and a
    // Dolby Vision configuration.
    const std::string dvvc = El(0x41E4, U(0x41E7, 0x64767643) + El(0x41ED, std::string("\x01\x00\x10\x3d\x30", 5) +
                                                                            std::string(19, '\0')));
    // A SeekHead whose one entry points to position 0, which is where the first SeekHead sits.
    const std::string secondHead = El(kSeekHead, El(0x4DBB, El(0x53AB, Be(kSeekHead, 4)) + U(0x53AC, 0)));
    const struct {
        const char* what;
        std::string file;
        HdrKind hdr;
    } cases[] = {
        {"usual", Matroska({{kInfo, Info()}, {kTracks, Tracks()}, {kCluster, Cluster()}}, {{kInfo, 0}, {kTracks, 1}}),
         HdrKind::Pq},
        {"tracks at the end", Matroska({{kInfo, Info()}, {kCluster, Cluster()}, {kTracks, Tracks()}}, {{kTracks, 2}}),
         HdrKind::Pq},
        {"SeekHead loop",
         Matroska({{kInfo, Info()}, {kCluster, Cluster()}, {kSeekHead, secondHead}, {kTracks, Tracks()}},
                  {{kSeekHead, -1}, {kSeekHead, 2}, {kTracks, 3}}),
         HdrKind::Pq},
        {"Dolby Vision", Matroska({{kInfo, Info()}, {kTracks, Tracks(dvvc)}, {kCluster, Cluster()}}, {}),
         HdrKind::DolbyVision},
    };
    TempTree t;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The same path is rewritten for each case.
        const std::string path = t.Path("synthetic.mkv");
        std::ofstream(path, std::ios::binary) << c.file;
        MediaDetails own, library;
        ASSERT_TRUE(BothReaders(path, own, library));
        EXPECT_EQ(EncodeDetails(own), EncodeDetails(library));
        EXPECT_EQ(own.hdr, c.hdr);
        EXPECT_EQ(AudioText(own), "ac3 5.1 ita");
        // The subtitle track has no language element, yet both readers report "eng".
        EXPECT_EQ(SubtitleText(own), "eng (forzati)");
        EXPECT_EQ(own.width, 1920);
    }
}

TEST(MediaDetails, DamagedHeadersGiveTheLibrarysAnswer)
{
    // Whatever the damage, the answer is the library's (the values, or no
    // values and a reason), never a crash, a hang or a long read.
    const std::string mkv = Matroska({{kInfo, Info()}, {kTracks, Tracks()}, {kCluster, Cluster()}}, {{kInfo, 0}, {kTracks, 1}});
    // The bytes of a real AVI file, to be damaged in place.
    const std::string avi = ReadWholeFile(Container("film.avi"));
    // A 32-bit value as four bytes, least significant first.
    const auto le32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    const std::size_t tracksSize = SizeOf(mkv, kTracks);
    // The first 2-byte SeekPosition id with its size marker. Its 8-byte value runs from +10 to
    // +17, so a write at +11 keeps the top byte and sets the other seven.
    const std::size_t seekPos = mkv.find(Be(0x53AC, 2) + '\x01');
    const std::string shortDv = El(0x41E4, U(0x41E7, 0x64766343) + El(0x41ED, "\x01\x00"));
    std::vector<std::pair<std::string, std::string>> cases = {
        {"mkv: an audio track without its Audio element",
         Patched(mkv, mkv.find(std::string("\xE1\x01\x00\x00\x00\x00\x00\x00", 8)), "\xEA")},
        {"mkv: a transfer with no name (a sanitizer build checks the enum)",
         Patched(mkv, mkv.find(Be(0x55BA, 2)) + 17, "\x40")},
        {"mkv: EBML of a later version", Patched(mkv, mkv.find(Be(0x42F7, 2)) + 17, "\x02")},
        {"mkv: a document of a later read version", Patched(mkv, mkv.find(Be(0x4285, 2)) + 17, "\x65")},
        {"mkv: size of tracks past the end", Patched(mkv, tracksSize, "\x01\x00\xFF\xFF\xFF\xFF\xFF\xFE")},
        {"mkv: tracks of unknown size", Patched(mkv, tracksSize, "\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF")},
        {"mkv: segment shorter than its elements", Patched(mkv, SizeOf(mkv, 0x18538067), Be(0x0100000000000040, 8))},
        {"mkv: SeekHead pointing past the end", Patched(mkv, seekPos + 11, Be(0x00FFFFFFFFFFFF, 7))},
        {"mkv: SeekHead pointing at itself", Matroska({{kInfo, Info()}, {kCluster, Cluster()}}, {{kSeekHead, -1}})},
        {"mkv: no tracks", Matroska({{kInfo, Info()}, {kCluster, Cluster()}}, {})},
        {"mkv: no cluster", Matroska({{kInfo, Info()}, {kTracks, Tracks()}}, {})},
        {"mkv: an id of five bytes", Patched(mkv, tracksSize + 8, "\x08")},
        {"mkv: a number of nine bytes", Patched(mkv, tracksSize + 8 + 1, "\x00")},
        {"mkv: Dolby Vision record too short",
         Matroska({{kInfo, Info()}, {kTracks, Tracks(shortDv)}, {kCluster, Cluster()}}, {})},
        {"avi: RIFF larger than the file", Patched(avi, 4, le32(0x7FFFFFF0))},
        {"avi: hdrl past the end", Patched(avi, 16, le32(0xFFFFFFF0))},
        {"avi: strh too short", Patched(avi, 104, le32(10))},
        {"avi: strf past the end", Patched(avi, 168, le32(0xFFFFFFF0))},
        {"avi: JUNK of 2 GB", Patched(avi, 216, le32(0x7FFFFFFF))},
        {"avi: a subtitle stream", Patched(avi, 108, "txts")},
        {"avi: no rate", Patched(avi, 132, le32(0))},
    };
    // Each cut keeps only a prefix of the file.
    for (const std::size_t cut : {3, 20, 60, 120, 300, 500})
        cases.emplace_back("mkv cut at " + std::to_string(cut), mkv.substr(0, cut));
    for (const std::size_t cut : {11, 30, 100, 200, 4400, 9000, 9990})
        cases.emplace_back("avi cut at " + std::to_string(cut), avi.substr(0, cut));
    TempTree t;
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        // The same bytes are tried under both extensions.
        for (const char* name : {"damaged.mkv", "damaged.avi"}) {
            const std::string path = t.Path(name);
            std::ofstream(path, std::ios::binary) << bytes;
            const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            std::int64_t read = 0;
            // Both readers get the same descriptor, and the chosen reader's answer must equal the
            // library's.
            const MediaDetails d = ReadMediaDetails(fd, name, &read);
            const MediaDetails library = ReadMediaDetailsWithLibrary(fd, name);
            close(fd);
            EXPECT_EQ(EncodeDetails(d), EncodeDetails(library)) << name;
            // A failed read must always carry a reason.
            EXPECT_TRUE(d.read || !d.reason.empty()) << name;
            EXPECT_LE(read, 8 << 20) << name;
        }
    }
}

TEST(MediaDetails, OwnAviReaderNamesTheCodecsAsTheLibraryDoes)
{
    // Every video fourcc and audio format tag the own AVI reader names, put
    // in a real file's headers: the library must name it the same.
    const std::string avi = ReadWholeFile(Container("film.avi"));
    // Offsets of the video fourcc and of the audio format tag and its bits field within film.avi.
    // The check below stops the test if the fixture no longer has FMP4 at that offset.
    const std::size_t compression = 172 + 16, formatTag = 4500, bits = 4500 + 14;
    ASSERT_EQ(avi.substr(compression, 4), "FMP4");
    std::vector<std::pair<std::string, std::string>> files;
    for (const char* fourcc : {"XVID", "DIVX", "DX50", "FMP4", "MP4S", "M4S2", "xvid", "divx", "dx50", "fmp4", "DIV3",
                               "MP43", "div3", "H264", "h264", "X264", "x264", "avc1", "HEVC", "H265", "MPG2", "mpg2",
                               "VP80", "VP90", "AV01"})
        files.emplace_back(fourcc, Patched(avi, compression, fourcc));
    // Each tag is written least significant byte first, and the bits field is set to 16.
    for (const std::uint16_t tag : {0x0001, 0x0050, 0x0055, 0x00FF, 0x2000, 0x2001})
        files.emplace_back("audio " + std::to_string(tag),
                           Patched(Patched(avi, formatTag, std::string{char(tag), char(tag >> 8)}), bits, "\x10"));
    TempTree t;
    for (const auto& [what, bytes] : files) {
        SCOPED_TRACE(what);
        const std::string path = t.Path("codec.avi");
        std::ofstream(path, std::ios::binary) << bytes;
        MediaDetails own, library;
        // The own reader must accept each variant as well as agree with the library.
        EXPECT_TRUE(BothReaders(path, own, library));
        EXPECT_EQ(EncodeDetails(own), EncodeDetails(library));
    }
}
