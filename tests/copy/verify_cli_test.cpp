// vantaro-cli copy --verify --checksums and vantaro-cli verify.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "CopyTestUtil.h"
#include "copy/ChecksumFile.h"
#include "copy/ReadBack.h"
#include "support/TestSupport.h"

namespace {

using namespace vt::copytest;
using vt::test::Q;
using vt::test::RunCli;

bool XxhsumAccepts(const std::string& folder, const std::string& name)
{
    return std::system(("cd " + Q(folder) + " && xxhsum -c " + Q(name) + " >/dev/null 2>&1").c_str()) == 0;
}

// A verified copy with its checksum file, checked again later: first all
// ok; then one copy spoiled and one removed, which verify reports file by
// file with exit 1; a second job to the same destination updates its line.
TEST(VerifyCli, CopiesWithChecksumsThenFindsDamagedAndMissingFiles)
{
    ScratchDir src, dst;
    WriteFile(src / "film.avi", Pattern(2 << 20, 1));
    WriteFile(src / "Serie/ep 1.avi", Pattern(70000, 2));
    WriteFile(src / "Serie/nota.txt", "x");
    const std::string err = dst / "err.txt";
    std::filesystem::create_directories(dst / "D");

    auto r = RunCli("copy --verify --checksums somme.xxh128 --to " + Q(dst / "D") + " " + Q(src / "film.avi") + " " +
                        Q(src / "Serie"),
                    err);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.err.find("3 file copiati, 0 saltati, 0 non riusciti, 3 file verificati; 3 righe nel file dei checksum"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(XxhsumAccepts(dst / "D", "somme.xxh128")) << ReadFile(dst / "D/somme.xxh128");

    r = RunCli("verify --checksums somme.xxh128 " + Q(dst / "D"), err);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "ok\tfilm.avi\nok\tSerie/ep 1.avi\nok\tSerie/nota.txt\n");
    EXPECT_NE(r.err.find("3 ok, 0 diversi, 0 mancanti"), std::string::npos) << r.err;

    std::string damaged = Pattern(2 << 20, 1);
    damaged[12345] ^= 1;
    WriteFile(dst / "D/film.avi", damaged);
    std::filesystem::remove(dst / "D/Serie/nota.txt");
    r = RunCli("verify " + Q(dst / "D") + " --checksums=somme.xxh128", err);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "differs\tfilm.avi\nok\tSerie/ep 1.avi\nmissing\tSerie/nota.txt\n");

    // Copied again over the damaged one: its line is new, the others stay.
    r = RunCli("copy --overwrite --verify --checksums somme.xxh128 --to " + Q(dst / "D") + " " + Q(src / "film.avi"), err);
    ASSERT_EQ(r.status, 0) << r.err;
    r = RunCli("verify --checksums somme.xxh128 " + Q(dst / "D"));
    EXPECT_EQ(r.out, "ok\tfilm.avi\nok\tSerie/ep 1.avi\nmissing\tSerie/nota.txt\n");
}

TEST(VerifyCli, RefusesBadArgumentsAndAMissingChecksumFile)
{
    ScratchDir d;
    WriteFile(d / "a.avi", "a");
    struct Case {
        std::string args;
        int status;
    } cases[] = {
        {"copy --checksums a/b --to " + Q(d.path()) + " " + Q(d / "a.avi"), 2},
        {"copy --checksums --to " + Q(d.path()), 2},
        {"verify", 2},
        {"verify --checksums .. " + Q(d.path()), 2},
        {"verify " + Q(d / "a.avi"), 2},
        {"verify " + Q(d.path()) + " " + Q(d.path()), 2},
        {"verify " + Q(d.path()), 1}, // no vantaro.xxh128 there
    };
    for (const auto& c : cases) {
        auto r = RunCli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
    }
}

// --checksums naming a file that is no checksum file: a film already in the
// destination, or one the job itself has just copied there under that name.
// The copy goes on, the checksum step of that destination fails with a
// message naming the file, which stays byte for byte, and the exit is 1.
TEST(VerifyCli, ChecksumsNamingAFilmLeaveItAsItWas)
{
    struct Case {
        const char* name;
        bool filmInDest; // else the job copies the film of that name
    } cases[] = {{"already there", true}, {"copied by the job", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir src, dst;
        const std::string film = "RIFF\n" + Pattern(300000, 4) + "\r\n\n";
        WriteFile(src / "nuovo.avi", Pattern(5000, 5));
        if (c.filmInDest)
            WriteFile(dst / "Old.avi", film);
        else
            WriteFile(src / "Old.avi", film);
        const std::string err = src / "err.txt";
        const auto r = RunCli("copy --verify --checksums Old.avi --to " + Q(dst.path()) + " " + Q(src / "nuovo.avi") +
                                  (c.filmInDest ? "" : " " + Q(src / "Old.avi")),
                              err);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("Impossibile aggiornare il file dei checksum " + dst / "Old.avi"), std::string::npos)
            << r.err;
        EXPECT_EQ(ReadFile(dst / "Old.avi"), film);
        EXPECT_EQ(ReadFile(dst / "nuovo.avi"), Pattern(5000, 5));
    }
}

// verify on the command line: reasons of unreadable files on stderr, the
// numbers of the lines it cannot read, and the video files without a line
// as "nochecksum" records (the types of --ext); exit 1.
TEST(VerifyCli, ReportsBadLinesReasonsAndFilmsWithoutChecksum)
{
    ScratchDir d;
    WriteFile(d / "a.avi", "a");
    WriteFile(d / "b.avi", "b");
    WriteFile(d / "c.mkv", "c");
    vt::test::FifoWithWriter fifo(d / "fifo");
    WriteFile(d / "vantaro.xxh128", "rotta\n" + vt::HashHex(vt::Hash128{}) + "  fifo\n" + vt::HashHex([] {
                                        vt::StreamHash h;
                                        h.Update("a", 1);
                                        return h.Digest();
                                    }()) + "  a.avi\n");
    const std::string err = d / "err.txt";
    auto r = RunCli("verify --ext avi,mkv " + Q(d.path()), err);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "unreadable\tfifo\nok\ta.avi\nnochecksum\tb.avi\nnochecksum\tc.mkv\n");
    EXPECT_NE(r.err.find("fifo: non è un file regolare: è una FIFO"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Righe non leggibili nel file dei checksum: 1\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("2 senza checksum"), std::string::npos) << r.err;
    // AVI alone unless --ext says more.
    r = RunCli("verify " + Q(d.path()));
    EXPECT_EQ(r.out, "unreadable\tfifo\nok\ta.avi\nnochecksum\tb.avi\n");
}

} // namespace
