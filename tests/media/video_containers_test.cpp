// Video files in containers other than AVI: their frame size through the
// library, the choice of video types, and what both change in the media
// scan, the selection info, the title check and the duplicate search.
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "MediaFixtures.h"
#include "app/ProgramState.h"
#include "archive/TitleCheck.h"
#include "media/ContainerSize.h"
#include "media/ContainerSizePool.h"
#include "media/MediaScan.h"
#include "media/SelectionInfo.h"
#include "media/VideoTypes.h"
#include "platform/Error.h"
#include "platform/RecordingUi.h"

using namespace vt;
using namespace vt::test;

namespace {

std::string Container(const std::string& name) { return MediaData("containers/" + name); }

// The size the library gives, or "none".
std::string SizeOf(int dirFd, const std::string& name)
{
    FrameSize s;
    return ReadContainerFrameSizeAt(dirFd, name.c_str(), s) ? ResolutionText(s) : "none";
}

using Names = std::vector<std::string>;

// Bytes this thread has read so far, from files or anything else (read,
// pread and the like); -1 when the system does not say.
long long BytesReadByThisThread()
{
    std::ifstream in("/proc/thread-self/io");
    std::string key;
    long long value = 0;
    while (in >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

} // namespace

TEST(ContainerSize, ReadsTheCodedSizeOfTheLargestVideoStream)
{
    const struct {
        const char* file;
        const char* size;
    } cases[] = {
        {"UNO.MKV", "640 x 480"},
        {"film.mp4", "320 x 240"},
        {"film.mov", "352 x 288"},
        {"film.webm", "256 x 144"},
        {"film.ts", "720 x 576"},        // no size in any header: the first picture is read
        {"two-tracks.mkv", "800 x 600"}, // 160 x 120 and 800 x 600: the larger
        {"cover-art.mp4", "208 x 120"},  // the 1000 x 1000 cover is no video
        {"cut-header.mkv", "none"},      // the first 60 bytes of UNO.MKV
        {"garbage.mkv", "none"},         // text under an MKV name
        {"missing.mkv", "none"},
    };
    const int before = OpenDescriptors();
    for (const auto& c : cases)
        EXPECT_EQ(SizeOf(AT_FDCWD, Container(c.file)), c.size) << c.file;
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST(ContainerSize, TheContentsDecideWhenTheNameIsWrongAndOnlyFilesAreRead)
{
    TempTree t;
    CopyFixture("containers/UNO.MKV", t.Path("really-mkv.mp4"));
    CopyFixture("containers/film.mp4", t.Path("really-mp4.mkv"));
    CopyFixture("containers/film.ts", t.Path("film.mpg"));
    t.Dir("Folder.mkv");
    ASSERT_EQ(mkfifo(t.Path("pipe.mkv").c_str(), 0644), 0);
    EXPECT_EQ(SizeOf(AT_FDCWD, t.Path("really-mkv.mp4")), "640 x 480");
    EXPECT_EQ(SizeOf(AT_FDCWD, t.Path("really-mp4.mkv")), "320 x 240");
    EXPECT_EQ(SizeOf(AT_FDCWD, t.Path("film.mpg")), "720 x 576");
    EXPECT_EQ(SizeOf(AT_FDCWD, t.Path("Folder.mkv")), "none");
    EXPECT_EQ(SizeOf(AT_FDCWD, t.Path("pipe.mkv")), "none"); // at once, nobody writes
}

TEST(ContainerSize, AFileCostsAFewMiBOfReadsWhateverItsSize)
{
    // A valid start followed by a hole as large as the file: a demuxer
    // looking through it for its next packet must stop long before the
    // end, so that 100 GB cost what 100 MB do.
    ASSERT_TRUE(PrepareContainerReader()); // the library's own loading reads files
    if (BytesReadByThisThread() < 0)
        GTEST_SKIP() << "no /proc/thread-self/io";
    TempTree t;
    const struct {
        const char* fixture;
        const char* name;
        const char* size;
    } cases[] = {
        {"film.ts", "film.ts", "720 x 576"},
        {"film.ts", "film.mkv", "720 x 576"}, // after the name's demuxer failed
        {"cut-header.mkv", "cut.mkv", "none"}, // its tracks never come
        {"UNO.MKV", "UNO.MKV", "640 x 480"},
    };
    for (const auto& c : cases) {
        std::string first;
        for (const long long bytes : {100LL << 20, 100LL << 30}) {
            const std::string path = t.Path(c.name);
            CopyFixture(std::string("containers/") + c.fixture, path);
            ASSERT_EQ(truncate(path.c_str(), bytes), 0);
            // In a child, so that a read to the end fails the test rather
            // than holding it for minutes.
            const ChildResult r = RunInChild([&] {
                const long long before = BytesReadByThisThread();
                const std::string size = SizeOf(AT_FDCWD, path);
                return size + "|" + std::to_string(BytesReadByThisThread() - before);
            }, 20);
            ASSERT_TRUE(r.finished) << c.name << " of " << bytes << " bytes: still reading";
            const std::size_t bar = r.text.find('|');
            ASSERT_NE(bar, std::string::npos) << r.text;
            EXPECT_EQ(r.text.substr(0, bar), c.size) << c.name << " of " << bytes << " bytes";
            // 8 MiB, and what reading the count itself costs.
            EXPECT_LE(std::stoll(r.text.substr(bar + 1)), (8LL << 20) + 4096) << c.name << " of " << bytes << " bytes";
            if (first.empty())
                first = r.text;
            else
                EXPECT_EQ(r.text, first) << c.name << ": the size of the file changed what was read";
        }
    }
}

TEST(VideoTypes, ParsesTheSettingAndMatchesNamesCaseBlind)
{
    EXPECT_EQ(VideoTypes().Text(), "avi");
    EXPECT_EQ(VideoTypes::Parse("").Text(), "avi");
    EXPECT_EQ(VideoTypes::Parse("  ").Text(), "avi");
    EXPECT_EQ(VideoTypes::Parse("AVI,.MKV; *.mp4  mkv\tts").Text(), "avi mkv mp4 ts");
    for (const char* bad : {"avi a/b", "*", "tar.gz", "mkv ?", "c:x"}) {
        try {
            VideoTypes::Parse(bad);
            ADD_FAILURE() << bad;
        } catch (const PlatformError& e) {
            EXPECT_NE(std::string(e.what()).find("tipo di file video non valido"), std::string::npos) << bad;
        }
    }
    const VideoTypes t = VideoTypes::Parse("avi mkv");
    for (const char* yes : {"Film.MKV", "film.avi", ".mkv", "a.b.Mkv"})
        EXPECT_TRUE(t.Matches(yes)) << yes;
    for (const char* no : {"mkv", "Film.mkv.txt", "Film.mk", "Film.mp4", "Filmmkv"})
        EXPECT_FALSE(t.Matches(no)) << no;
    EXPECT_TRUE(IsAviName("X.AvI"));
    EXPECT_FALSE(IsAviName("avi"));
}

TEST(ContainerSizePool, ReadsEveryQueuedFileHoldsFewDescriptorsAndStopsWhenAsked)
{
    TempTree t;
    constexpr int kFolders = 150; // more than may wait with their descriptors at once
    std::vector<int> folders;
    for (int f = 0; f < kFolders; ++f) {
        const std::string d = t.Dir("D" + std::to_string(f));
        CopyFixture("containers/UNO.MKV", d + "/a.mkv");
        CopyFixture("containers/garbage.mkv", d + "/b.mkv");
        folders.push_back(open(d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    const int before = OpenDescriptors();
    for (unsigned workers : {1u, 3u}) {
        ContainerSizePool pool(workers);
        for (int f = 0; f < kFolders; ++f) {
            pool.Add(folders[static_cast<std::size_t>(f)], {"a.mkv", "b.mkv", "gone.mkv"},
                     {std::size_t(3 * f), std::size_t(3 * f + 1), std::size_t(3 * f + 2)});
            EXPECT_LE(OpenDescriptors(), before + 64 + 3 * static_cast<int>(workers));
        }
        auto results = pool.Finish({});
        ASSERT_EQ(results.size(), std::size_t(3 * kFolders));
        std::sort(results.begin(), results.end(), [](const auto& a, const auto& b) { return a.row < b.row; });
        for (std::size_t i = 0; i < results.size(); ++i) {
            EXPECT_EQ(results[i].row, i);
            EXPECT_EQ(results[i].name, (Names{"a.mkv", "b.mkv", "gone.mkv"})[i % 3]);
            EXPECT_EQ(results[i].size, i % 3 == 0 ? std::optional<FrameSize>(FrameSize{640, 480}) : std::nullopt);
        }
        EXPECT_EQ(OpenDescriptors(), before);
    }
    {
        // Asked to stop, it drops what waits (some 600 reads here) and
        // closes their folders.
        ContainerSizePool pool(1);
        const Names names(10, "a.mkv");
        for (int f = 0; f < kFolders; ++f)
            pool.Add(folders[static_cast<std::size_t>(f)], names, std::vector<std::size_t>(10, std::size_t(f)));
        const auto results = pool.Finish([] { return true; });
        EXPECT_LT(results.size(), names.size() * kFolders);
        for (const auto& r : results)
            EXPECT_EQ(r.size, std::optional<FrameSize>(FrameSize{640, 480}));
    }
    EXPECT_EQ(OpenDescriptors(), before);
    for (int fd : folders)
        close(fd);
}

namespace {

class ContainerScanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        medium = t.Dir("Media") + "/";
        CopyFixture("vga.avi", medium + "Film.avi");
        t.File("Media/corto.avi", 60);
        for (const char* f : {"UNO.MKV", "film.ts", "cover-art.mp4", "garbage.mkv"})
            CopyFixture(std::string("containers/") + f, medium + f);
        t.Dir("Media/Sub.mkv"); // a folder: no title, its film is one
        CopyFixture("containers/two-tracks.mkv", medium + "Sub.mkv/Film.mkv");
        t.File("Media/notes.txt", 3);
        dfilm f;
        f.titolo = "FILM.AVI";
        state.FilmArchive.Add(f);
    }

    Names Column(std::string TMediaTitle::*field) const { return TitleField(state.MediaTitles, field); }

    TempTree t;
    std::string medium;
    ProgramState state;
    RecordingUi ui;
};

} // namespace

TEST_F(ContainerScanTest, ListsEveryChosenTypeWithItsSizeAndAviAloneByDefault)
{
    ASSERT_TRUE(ScanMedium(state, state, state.FilmArchive, medium, ui, {true, {}}));
    EXPECT_EQ(Column(&TMediaTitle::Titolo), (Names{"corto.avi", "Film.avi"}));
    EXPECT_EQ(Column(&TMediaTitle::Ris), (Names{" a.d.", "640 x 480"}));

    state.MediaTitles.clear();
    MediaScanOptions opt{true, {}};
    opt.types = VideoTypes::Parse("avi mkv mp4 ts");
    ASSERT_TRUE(ScanMedium(state, state, state.FilmArchive, medium, ui, opt));
    EXPECT_EQ(Column(&TMediaTitle::Titolo), (Names{"corto.avi", "cover-art.mp4", "Film.avi", "film.ts", "garbage.mkv",
                                                   "UNO.MKV", "Film.mkv"}));
    EXPECT_EQ(Column(&TMediaTitle::Ris),
              (Names{" a.d.", "208 x 120", "640 x 480", "720 x 576", " a.d.", "640 x 480", "800 x 600"}));
    // Keys keep their extension: only the AVI file is the archive's.
    EXPECT_EQ(Column(&TMediaTitle::DB), (Names{"-", "-", "1", "-", "-", "-", "-"}));

    // The same film in another container: Film.mkv (and film.ts) are the
    // archive's FILM.AVI.
    state.MediaTitles.clear();
    opt.anyFormat = true;
    opt.readResolution = false;
    ASSERT_TRUE(ScanMedium(state, state, state.FilmArchive, medium, ui, opt));
    EXPECT_EQ(Column(&TMediaTitle::DB), (Names{"-", "-", "1", "1", "-", "-", "1"}));
    EXPECT_EQ(Column(&TMediaTitle::Ris), Names(7, "-"));
}

TEST_F(ContainerScanTest, SelectionInfoShowsTheSizeOfAnyChosenType)
{
    const VideoTypes types = VideoTypes::Parse("avi mkv");
    EXPECT_EQ(AviInfoText(state, t.Path("Media"), "UNO.MKV", types), "UNO.MKV : W = 640  H = 480");
    EXPECT_EQ(AviInfoText(state, t.Path("Media"), "garbage.mkv", types), "GARBAGE.MKV : a.d.");
    EXPECT_EQ(AviInfoText(state, t.Path("Media"), "Film.avi", types), "FILM.AVI : W = 640  H = 480");
    EXPECT_EQ(AviInfoText(state, t.Path("Media"), "UNO.MKV"), "n.a."); // AVI alone by default
    EXPECT_EQ(AviInfoText(state, t.Path("Media"), "film.ts", types), "n.a.");
    EXPECT_THROW(AviInfoText(state, t.Path("Media"), "manca.mkv", types), PlatformError);

    // PREVIEW follows a selected file of a chosen type.
    VectorRows rows(t.Path("Media"), {{"UNO.MKV", true, -1}});
    EXPECT_FALSE(ComputeSelectionInfo(state, rows, "UNO.MKV", true, ItalianFormat()).previewEnabled.has_value());
    const SelectionInfo s = ComputeSelectionInfo(state, rows, "UNO.MKV", true, ItalianFormat(), types);
    EXPECT_EQ(s.previewEnabled, std::optional<bool>(true));
    EXPECT_EQ(s.label4, std::optional<std::string>("UNO.MKV : W = 640  H = 480"));
}

TEST_F(ContainerScanTest, TheScanWithDetailsGivesTheFrameSizesOfTheScanWithout)
{
    // With the details, an AVI title's 72 bytes come from the same open as
    // its details: every kind of file must get the size it gets without.
    std::string bytes(100, 'x');
    bytes.replace(64, 8, std::string("\x20\x03\0\0\x58\x02\0\0", 8)); // 800 x 600, no RIFF
    std::ofstream(medium + "rumore.avi", std::ios::binary) << bytes;
    CopyFixture("containers/UNO.MKV", medium + "matroska.avi");
    ASSERT_EQ(mkfifo((medium + "fifo.avi").c_str(), 0600), 0);
    ASSERT_EQ(symlink("Film.avi", (medium + "collegamento.avi").c_str()), 0);
    ASSERT_EQ(symlink("manca.avi", (medium + "rotto.avi").c_str()), 0);
    MediaScanOptions opt{true, {}};
    for (const char* types : {"avi", "avi mkv mp4 ts"}) {
        SCOPED_TRACE(types);
        opt.types = VideoTypes::Parse(types);
        opt.readDetails = false;
        state.MediaTitles.clear();
        ASSERT_TRUE(ScanMedium(state, state, state.FilmArchive, medium, ui, opt));
        const Names names = Column(&TMediaTitle::Titolo), sizes = Column(&TMediaTitle::Ris);
        ASSERT_GE(names.size(), 7u);
        opt.readDetails = true;
        state.MediaTitles.clear();
        ASSERT_TRUE(ScanMedium(state, state, state.FilmArchive, medium, ui, opt));
        EXPECT_EQ(Column(&TMediaTitle::Titolo), names);
        EXPECT_EQ(Column(&TMediaTitle::Ris), sizes);
        for (const auto& title : state.MediaTitles)
            EXPECT_TRUE(title.Details) << title.Titolo;
    }
    const auto at = [&](const char* name) {
        for (const auto& title : state.MediaTitles)
            if (title.Titolo == name)
                return title.Ris;
        return std::string("?");
    };
    EXPECT_EQ(at("rumore.avi"), "800 x 600");
    EXPECT_EQ(at("collegamento.avi"), "640 x 480");
    EXPECT_EQ(at("fifo.avi"), " a.d.");
    EXPECT_EQ(at("rotto.avi"), " a.d.");
    EXPECT_EQ(at("corto.avi"), " a.d.");

    // Without the frame sizes none is read, with the details or without.
    opt.readResolution = false;
    state.MediaTitles.clear();
    ASSERT_TRUE(ScanMedium(state, state, state.FilmArchive, medium, ui, opt));
    EXPECT_EQ(Column(&TMediaTitle::Ris), Names(state.MediaTitles.size(), "-"));
}

TEST(ContainerCheck, ExaminesChosenTypesAndMatchesAcrossContainersOnlyWhenAsked)
{
    TempTree t;
    const std::string folder = t.Dir("F");
    CopyFixture("containers/UNO.MKV", folder + "/Uno.mkv");
    CopyFixture("containers/garbage.mkv", folder + "/Rotto.mkv");
    CopyFixture("vga.avi", folder + "/Due.avi");
    FilmArchive archive;
    for (const char* title : {"Uno.avi", "Due.avi", "Rotto.mkv"}) {
        dfilm f;
        f.titolo = title;
        archive.Add(f);
    }
    const std::vector<TMediaTitle> noMedia;
    std::int32_t pixels = 0;
    RecordingUi ui;
    auto run = [&](CheckMode mode, TitleCheckOptions opt, const std::vector<TMediaTitle>& media) {
        VectorRows rows(folder, {{"Due.avi", false, -1}, {"Rotto.mkv", false, -1}, {"Uno.mkv", false, -1}});
        opt.testDate = opt.testSize = false;
        RunTitleCheck(mode, opt, rows, archive, media, pixels, ui, {});
        std::vector<int> states;
        for (int i = 0; i < rows.RowCount(); ++i)
            states.push_back(rows.StateImage(i));
        return states;
    };
    TitleCheckOptions opt{1};
    EXPECT_EQ(run(CheckMode::Archive, opt, noMedia), (std::vector<int>{2, -1, -1})); // AVI alone
    opt.types = VideoTypes::Parse("avi mkv");
    EXPECT_EQ(run(CheckMode::Archive, opt, noMedia), (std::vector<int>{2, 2, -1})); // Uno.mkv is no Uno.avi
    opt.anyFormat = true;
    EXPECT_EQ(run(CheckMode::Archive, opt, noMedia), (std::vector<int>{2, 2, 2}));

    // Against a medium, with resolutions: the MKV's size is compared like
    // an AVI's; an unreadable one equals no title's, not even an unread one.
    const std::vector<TMediaTitle> media{{"Uno.avi", "1", "01-01-2000", "/m/", "-", "640 x 480"},
                                         {"Rotto.avi", "1", "01-01-2000", "/m/", "-", " a.d."}};
    EXPECT_EQ(run(CheckMode::Media, opt, media), (std::vector<int>{-1, 5, 4}));
    opt.anyFormat = false;
    EXPECT_EQ(run(CheckMode::Media, opt, media), (std::vector<int>{-1, -1, -1}));

    // Sizes read ahead for a block of rows land on their own rows, across
    // the blocks.
    opt.anyFormat = true;
    opt.testDate = opt.testSize = false;
    std::vector<VectorRows::Row> many;
    for (int i = 0; i < 600; ++i)
        many.push_back({i % 3 == 0 ? "Rotto.mkv" : "Uno.mkv", false, -1});
    VectorRows rows(folder, many);
    RunTitleCheck(CheckMode::Media, opt, rows, archive, media, pixels, ui, {});
    for (int i = 0; i < rows.RowCount(); ++i)
        ASSERT_EQ(rows.StateImage(i), i % 3 == 0 ? 5 : 4) << i;
}

TEST(ContainerDupes, AnyFormatTakesTheSameTitleInAnotherContainerForADuplicate)
{
    MediaState state;
    auto title = [](const char* name) { return TMediaTitle{name, "1", "01-01-2000", "/m/", "-", "-"}; };
    state.MediaTitles = {title("Film.mkv"), title("Film.avi"), title("Altro.avi"), title("Film [DVD].mp4")};
    EXPECT_EQ(FindDuplicateTitles(state, {}, ItalianFormat()), 0);
    EXPECT_EQ(FindDuplicateTitles(state, {false, false, false, true}, ItalianFormat()), 2);
    Names marked;
    for (const auto& r : state.MediaTitles)
        if (r.DuplicateMark)
            marked.push_back(r.Titolo);
    EXPECT_EQ(marked, (Names{"Film [DVD].mp4", "Film.avi", "Film.mkv"}));
}
