#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include "MediaFixtures.h"
#include "media/AviHeader.h"
#include "media/HeaderBatch.h"
#include "platform/Error.h"
#include "platform/Files.h"

#include <fcntl.h>

using namespace vt;
using namespace vt::test;

namespace {

struct HeaderCase {
    const char* file;
    std::int32_t width, height;
    const char* error; // nullptr: the read succeeds
};

std::string ReadError(const std::string& path, TAviHeader& h)
{
    try {
        ReadAviHeader(path, h);
    } catch (const PlatformError& e) {
        return e.what();
    }
    return {};
}

} // namespace

TEST(AviHeader, TakesWidthAndHeightFromBytes64To71)
{
    const HeaderCase cases[] = {
        {"vga.avi", 640, 480, nullptr},           // bytes 80 02 00 00 E0 01 00 00
        {"Il Gladiatore.AVI", 720, 576, nullptr}, // from an ffmpeg file of 720 x 576
        {"negative.avi", -1, 480, nullptr},       // FF FF FF FF is signed
        {"short.avi", 0, 0, "Read beyond end of file: "}, // the errors name the file
        {"missing.avi", 0, 0, "File not found: "},
    };
    for (const auto& c : cases) {
        TAviHeader h;
        const std::string err = ReadError(MediaData(c.file), h);
        if (c.error) {
            EXPECT_EQ(err, c.error + MediaData(c.file)) << c.file;
            continue;
        }
        EXPECT_EQ(err, "") << c.file;
        EXPECT_EQ(h.Width(), c.width) << c.file;
        EXPECT_EQ(h.Height(), c.height) << c.file;
    }
    TAviHeader h;
    ReadAviHeader(MediaData("vga.avi"), h);
    EXPECT_EQ(ResolutionText(h), "640 x 480");
}

TEST(AviHeader, FailingReadsLeaveNoFileOpen)
{
    TempTree t;
    t.Dir("Extra.avi");
    ASSERT_EQ(mkfifo(t.Path("pipe.avi").c_str(), 0644), 0);
    const int before = OpenDescriptors();
    TAviHeader h;
    EXPECT_EQ(ReadError(MediaData("short.avi"), h), "Read beyond end of file: " + MediaData("short.avi"));
    // A folder with an .avi name opens but cannot be read.
    EXPECT_EQ(ReadError(t.Path("Extra.avi"), h), SystemErrorText(EISDIR) + ": " + t.Path("Extra.avi"));
    // A FIFO with nobody writing must fail at once rather than hang.
    EXPECT_EQ(ReadError(t.Path("pipe.avi"), h), "Read beyond end of file: " + t.Path("pipe.avi"));
    EXPECT_EQ(ReadError(MediaData("vga.avi"), h), "");
    EXPECT_EQ(OpenDescriptors(), before);
}

// The names of a folder as the walk hands them over, with its look at them.
struct FolderNames {
    std::vector<std::string> names;
    std::vector<FileKind> kinds;
    void Add(const std::string& name, FileKind kind)
    {
        names.push_back(name);
        kinds.push_back(kind);
    }
    std::vector<HeaderResult> Read(const std::string& dir, bool ring) const
    {
        std::vector<const char*> p;
        for (const auto& n : names)
            p.push_back(n.c_str());
        const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        Fd closer(fd);
        FolderHeaderReader reader(ring);
        return reader.Read(fd, p, kinds);
    }
};

TEST(AviHeader, BatchReadsGiveWhatSingleReadsGive)
{
    // More files than one round of the ring holds, with every kind of
    // failure among them: short files, files gone since the walk saw
    // them, a folder and a FIFO under ".avi" names, and a folder the walk
    // took for a file (the ring's failure is tried again alone).
    TempTree t;
    t.Dir("Extra.avi");
    t.Dir("Cambiato.avi");
    ASSERT_EQ(mkfifo(t.Path("pipe.avi").c_str(), 0644), 0);
    FolderNames f;
    for (int i = 0; i < 600; ++i) {
        const std::string name = std::to_string(i) + ".avi";
        switch (i % 5) {
        case 0: CopyFixture("vga.avi", t.Path(name)); break;
        case 1: CopyFixture("Il Gladiatore.AVI", t.Path(name)); break;
        case 2: CopyFixture("short.avi", t.Path(name)); break;
        case 3: break; // gone
        default: CopyFixture("negative.avi", t.Path(name)); break;
        }
        f.Add(name, FileKind::Regular);
        if (i == 300)
            f.Add("Extra.avi", FileKind::Other);
        if (i == 301)
            f.Add("pipe.avi", FileKind::Other);
        if (i == 302)
            f.Add("Cambiato.avi", FileKind::Regular);
    }
    const int before = OpenDescriptors();
    const std::vector<HeaderResult> ring = f.Read(t.root(), true);
    const std::vector<HeaderResult> single = f.Read(t.root(), false);
    EXPECT_EQ(OpenDescriptors(), before);
    ASSERT_EQ(ring.size(), f.names.size());
    ASSERT_EQ(single.size(), f.names.size());
    int ok = 0;
    for (std::size_t i = 0; i < f.names.size(); ++i) {
        EXPECT_TRUE(ring[i].read && single[i].read) << f.names[i];
        EXPECT_EQ(ring[i].ok, single[i].ok) << f.names[i];
        if (ring[i].ok && single[i].ok) {
            ++ok;
            EXPECT_EQ(ResolutionText(ring[i].header), ResolutionText(single[i].header)) << f.names[i];
        }
    }
    EXPECT_EQ(ok, 360);
    EXPECT_EQ(ResolutionText(ring[1].header), "720 x 576");
}

TEST(AviHeader, BatchNeitherHangsOnAFifoNorLosesFilesToTheDescriptorLimit)
{
    // 300 valid headers, with a FIFO that has a writer (a reader that waits
    // for data would wait for ever) among them; each way of reading runs
    // in a child so that a hang fails the test instead of stopping it.
    TempTree t;
    FolderNames f;
    for (int i = 0; i < 300; ++i) {
        f.Add(std::to_string(i) + ".avi", FileKind::Regular);
        CopyFixture("vga.avi", t.Path(f.names.back()));
    }
    f.names.insert(f.names.begin() + 20, "pipe.avi");
    f.kinds.insert(f.kinds.begin() + 20, FileKind::Other);
    FifoWithWriter writer(t.Path("pipe.avi"));
    ASSERT_GE(writer.fd, 0);

    struct Case {
        const char* what;
        rlim_t openFiles; // RLIMIT_NOFILE in the child; 0 leaves it
    } cases[] = {
        {"usual limit", 0},
        {"ulimit -n 64", 64},
        {"ulimit -n 16", 16},
    };
    for (const auto& c : cases) {
        ChildResult r = RunInChild([&] {
            if (c.openFiles) {
                struct rlimit rl {};
                getrlimit(RLIMIT_NOFILE, &rl);
                rl.rlim_cur = c.openFiles;
                if (setrlimit(RLIMIT_NOFILE, &rl) != 0)
                    return std::string("setrlimit failed");
            }
            std::string out;
            for (const auto& h : f.Read(t.root(), true))
                out += !h.read ? '?' : h.ok ? (ResolutionText(h.header) == "640 x 480" ? '.' : 'x') : '!';
            return out;
        });
        ASSERT_TRUE(r.finished) << c.what << ": the header pass hung";
        std::string want(300, '.');
        want.insert(want.begin() + 20, '!'); // the FIFO fails at once
        EXPECT_EQ(r.text, want) << c.what;
    }
}
