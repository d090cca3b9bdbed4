// What is inside a video file: the details reader against ffprobe on files
// ffmpeg makes here, its bounds and its answer to broken files.
#include <gtest/gtest.h>

#include <array>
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

std::string Container(const std::string& name) { return MediaData("containers/" + name); }

std::string Shell(const std::string& cmd)
{
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return out;
    std::array<char, 4096> buf;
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
    while (from < text.size()) {
        std::size_t nl = text.find('\n', from);
        if (nl == std::string::npos)
            nl = text.size();
        const std::string line = text.substr(from, nl - from);
        from = nl + 1;
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string v = line.substr(eq + 1);
        if (v.size() >= 2 && v.front() == '"')
            v = v.substr(1, v.size() - 2);
        m[line.substr(0, eq)] = v;
    }
    return m;
}

bool HasEncoder(const std::string& name)
{
    static const std::string list = Shell("ffmpeg -hide_banner -encoders 2>/dev/null");
    return list.find(" " + name + " ") != std::string::npos;
}

} // namespace

TEST(MediaDetails, GivesTheSameValuesAsFfprobe)
{
    ASSERT_NE(Shell("command -v ffprobe"), "") << "ffprobe is needed (scripts/install-deps.sh)";
    TempTree t;
    {
        std::ofstream(t.Path("s.srt")) << "1\n00:00:00,000 --> 00:00:01,000\nCiao\n\n";
    }
    const std::string video = "-f lavfi -i testsrc=size=128x96:rate=25 ";
    const std::string mono = "-f lavfi -i anullsrc=channel_layout=mono:sample_rate=48000 ";
    const std::string stereo = "-f lavfi -i anullsrc=channel_layout=stereo:sample_rate=48000 ";
    const std::string surround = "-f lavfi -i anullsrc=channel_layout=5.1:sample_rate=48000 ";
    const std::string subs = "-i '" + t.Path("s.srt") + "' ";
    const std::string langs = "-metadata:s:a:0 language=ita -metadata:s:a:1 language=eng ";
    struct Case {
        const char* file;
        std::string inputs, codecs;
        const char* needs; // an encoder the installed ffmpeg may lack
    };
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
    };
    int compared = 0;
    for (const Case& c : cases) {
        if (!HasEncoder(c.needs))
            continue;
        const std::string file = t.Path(c.file);
        Shell("ffmpeg -v error -y " + c.inputs + "-t 3 " + c.codecs + " '" + file + "' 2>&1");
        auto p = Probe(file);
        ASSERT_FALSE(p.empty()) << c.file << ": ffmpeg made no file";
        SCOPED_TRACE(c.file);
        const MediaDetails d = ReadMediaDetailsAt(AT_FDCWD, file.c_str());
        ASSERT_TRUE(d.read) << d.reason;
        EXPECT_EQ(d.container, p["format.format_name"]);
        EXPECT_NEAR(d.duration, std::stod(p["format.duration"]), 1.0);
        std::size_t audio = 0, subtitles = 0;
        for (int i = 0; p.count("streams.stream." + std::to_string(i) + ".codec_type"); ++i) {
            const std::string s = "streams.stream." + std::to_string(i) + ".";
            const std::string type = p[s + "codec_type"];
            if (type == "video") {
                EXPECT_EQ(d.videoCodec, p[s + "codec_name"]);
                const std::string trc = p[s + "color_transfer"];
                EXPECT_EQ(HdrText(d.hdr), trc == "smpte2084" ? "HDR10" : trc == "arib-std-b67" ? "HLG" : "");
            } else if (type == "audio") {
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
        EXPECT_EQ(audio, d.audio.size());
        EXPECT_EQ(subtitles, d.subtitles.size());
        ++compared;
    }
    EXPECT_GE(compared, 6) << "too few encoders in the installed ffmpeg";
}

TEST(MediaDetails, BrokenFilesGiveEmptyFieldsAndAReason)
{
    TempTree t;
    t.File("empty.mkv", 0);
    mkfifo(t.Path("pipe.mkv").c_str(), 0600);
    t.Dir("folder.mkv");
    const std::string files[] = {Container("cut-header.mkv"), Container("garbage.mkv"), t.Path("empty.mkv"),
                                 t.Path("pipe.mkv"), t.Path("folder.mkv"), t.Path("missing.mkv")};
    const int before = OpenDescriptors();
    for (const auto& f : files) {
        const MediaDetails d = ReadMediaDetailsAt(AT_FDCWD, f.c_str());
        EXPECT_FALSE(d.read) << f;
        EXPECT_FALSE(d.reason.empty()) << f;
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
        ASSERT_EQ(truncate(big.c_str(), 4LL << 30), 0);
        const int fd = open(big.c_str(), O_RDONLY | O_CLOEXEC);
        std::int64_t bytes = 0;
        ReadMediaDetails(fd, big, &bytes);
        close(fd);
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
    EXPECT_EQ(AudioText(d), "ac3 5.1 ita, ac3 2.0 eng");
    EXPECT_EQ(AudioLanguages(d), "ita,eng");
    EXPECT_EQ(SubtitleText(d), "ita (forzati), eng");
    EXPECT_EQ(VideoText(d), "h264 25 fps");
    EXPECT_EQ(DurationText(7327.4), "2:02:07");
    EXPECT_EQ(DurationText(-1), "");
}

namespace {

// Both readers on one file: ours (false when it leaves the file to the
// library) and the library's.
bool BothReaders(const std::string& file, MediaDetails& own, MediaDetails& library)
{
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    fstat(fd, &st);
    const bool ok = ReadOwnMediaDetails(fd, st.st_size, file, own);
    library = ReadMediaDetailsWithLibrary(fd, file);
    close(fd);
    return ok;
}

} // namespace

TEST(MediaDetails, OwnReadersGiveTheLibrarysValues)
{
    int accepted = 0;
    for (const auto& entry : ListFolder(MediaData("containers"))) {
        const std::string& name = entry.name;
        SCOPED_TRACE(name);
        MediaDetails own, library;
        const bool ok = BothReaders(Container(name), own, library);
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
