#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <map>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include "CopyTestUtil.h"
#include "copy/FileCopy.h"
#include "platform/Error.h"
#include "platform/TextCodec.h"

namespace {

using namespace vt::copytest;

// Cancels once `afterBytes` were copied; optionally runs something when a
// file starts.
class TestMonitor : public vt::CopyMonitor {
public:
    std::int64_t total = -1, done = 0, cancelAfter = -1;
    std::vector<std::string> started;
    std::function<void(const std::string&)> onFile;

    void Started(std::int64_t t, int) override { total = t; }
    void FileStarted(const std::string& s, const std::string&) override
    {
        started.push_back(s);
        if (onFile)
            onFile(s);
    }
    void Advanced(std::int64_t n) override { done += n; }
    bool CancelRequested() override { return cancelAfter >= 0 && done >= cancelAfter; }
};

struct TuningCase {
    const char* name;
    vt::CopyTuning tuning;
};

vt::CopyTuning NamedTemporaryFiles()
{
    vt::CopyTuning t;
    t.useUnnamedFiles = false; // as on a file system without O_TMPFILE
    t.batchFileBytes = 100000;  // the larger files go through the second thread
    return t;
}

vt::CopyTuning ReadWriteEachFileFlushed()
{
    vt::CopyTuning t;
    t.useCopyFileRange = false;
    t.reserveSpace = false;
    t.bufferBytes = 4096 * 3; // several buffers per file
    t.batchFileBytes = -1;    // every file flushed and renamed on its own
    return t;
}

class CopyPathsTest : public ::testing::TestWithParam<TuningCase> {};

// A file and a folder into a destination that already holds older copies:
// files are replaced without a question, the folders merge, dates and
// permission bits come from the sources, and no temporary file is left.
TEST_P(CopyPathsTest, ReplacesFilesMergesFoldersKeepsDates)
{
    ScratchDir src, dst;
    const std::string film = Pattern(300000, 1);
    WriteFile(src / "film.avi", film);
    WriteFile(src / "Serie/ep1.avi", Pattern(70000, 2));
    WriteFile(src / "Serie/Extra/making.avi", Pattern(5000, 3));
    WriteFile(src / "Serie/.nascosto", "h");
    WriteFile(src / "Serie/vuoto.txt", "");
    chmod((src / "film.avi").c_str(), 0640);
    SetMtime(src / "film.avi", 1000000000);
    SetMtime(src / "Serie/ep1.avi", 1100000000);
    SetMtime(src / "Serie/Extra/making.avi", 1200000000);
    SetMtime(src / "Serie/Extra", 1300000000);
    SetMtime(src / "Serie", 1400000000);

    WriteFile(dst / "film.avi", "vecchio");
    WriteFile(dst / "Serie/ep1.avi", "vecchio");
    WriteFile(dst / "Serie/mio.txt", "resta");

    TestMonitor m;
    vt::CopyResult r = vt::CopyPaths({src / "film.avi", src / "Serie"}, dst.path(), vt::Existing::Replace, m, GetParam().tuning);
    ASSERT_FALSE(r.failed) << r.error;
    EXPECT_FALSE(r.aborted);
    EXPECT_EQ(m.total, 300000 + 70000 + 5000 + 1);
    EXPECT_EQ(m.done, m.total);

    EXPECT_EQ(ReadFile(dst / "film.avi"), film);
    EXPECT_EQ(ReadFile(dst / "Serie/ep1.avi"), Pattern(70000, 2));
    EXPECT_EQ(ReadFile(dst / "Serie/Extra/making.avi"), Pattern(5000, 3));
    EXPECT_EQ(ReadFile(dst / "Serie/.nascosto"), "h");
    EXPECT_TRUE(std::filesystem::exists(dst / "Serie/vuoto.txt"));
    EXPECT_EQ(ReadFile(dst / "Serie/mio.txt"), "resta");

    EXPECT_EQ(Mtime(dst / "film.avi"), 1000000000);
    EXPECT_EQ(Mtime(dst / "Serie/ep1.avi"), 1100000000);
    EXPECT_EQ(Mtime(dst / "Serie/Extra/making.avi"), 1200000000);
    EXPECT_EQ(Mtime(dst / "Serie/Extra"), 1300000000); // created by the copy
    EXPECT_NE(Mtime(dst / "Serie"), 1400000000);       // was there: merged, not dated
    struct stat st {};
    ASSERT_EQ(stat((dst / "film.avi").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_TRUE(TempFilesBelow(dst.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Tunings, CopyPathsTest,
                         ::testing::Values(TuningCase{"Default", {}}, TuningCase{"ReadWrite", ReadWriteEachFileFlushed()},
                                           TuningCase{"NamedTemp", NamedTemporaryFiles()}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FileCopy, LinksToFilesAreCopiedAsFilesOtherLinksAsLinks)
{
    ScratchDir src, dst;
    WriteFile(src / "T/real.avi", "dati");
    WriteFile(src / "Altrove/x", "x");
    ASSERT_EQ(symlink("real.avi", (src / "T/alias.avi").c_str()), 0);
    ASSERT_EQ(symlink((src / "Altrove").c_str(), (src / "T/cartella").c_str()), 0);
    ASSERT_EQ(symlink("manca", (src / "T/rotto").c_str()), 0);
    TestMonitor m;
    vt::CopyResult r = vt::CopyPaths({src / "T"}, dst.path(), vt::Existing::Replace, m);
    ASSERT_FALSE(r.failed) << r.error;
    struct stat st {};
    ASSERT_EQ(lstat((dst / "T/alias.avi").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(ReadFile(dst / "T/alias.avi"), "dati");
    ASSERT_EQ(lstat((dst / "T/cartella").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(lstat((dst / "T/rotto").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// A cancel in the middle of a large file: the old file under the final
// name stays as it was, the temporary file is gone, and the file completed
// before the cancel is in place.
TEST(FileCopy, CancelInTheMiddleOfALargeFileKeepsTheOldTarget)
{
    ScratchDir src, dst;
    WriteFile(src / "piccolo.txt", "completo");
    WriteFile(src / "grande.avi", Pattern(24 << 20, 4));
    WriteFile(dst / "grande.avi", "versione precedente");
    TestMonitor m;
    m.cancelAfter = 5 << 20;
    vt::CopyTuning t;
    t.chunkBytes = 1 << 20;
    t.bufferBytes = 1 << 20;
    t.batchFileBytes = 1 << 20; // the large file goes alone, the small one waits in a batch
    vt::CopyResult r = vt::CopyPaths({src / "piccolo.txt", src / "grande.avi"}, dst.path(), vt::Existing::Replace, m, t);
    EXPECT_TRUE(r.aborted);
    EXPECT_FALSE(r.failed);
    EXPECT_LT(m.done, 24 << 20);
    EXPECT_EQ(ReadFile(dst / "grande.avi"), "versione precedente");
    EXPECT_EQ(ReadFile(dst / "piccolo.txt"), "completo");
    EXPECT_TRUE(TempFilesBelow(dst.path()).empty());
}

// A write that the system refuses (here the file-size limit stands for a
// full disk): the request fails naming the file and the reason, the old
// target is intact, no temporary file is left. Once through the space
// reservation, once through a failing write.
TEST(FileCopy, FailedWriteLeavesTheOldTarget)
{
    for (bool reserve : {true, false}) {
        SCOPED_TRACE(reserve ? "fallocate" : "write");
        ScratchDir src, dst;
        WriteFile(src / "film.avi", Pattern(3 << 20, 5));
        WriteFile(dst / "film.avi", "vecchio");

        struct rlimit old {};
        getrlimit(RLIMIT_FSIZE, &old);
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim = old;
        lim.rlim_cur = 1 << 20;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
        TestMonitor m;
        vt::CopyTuning t;
        t.reserveSpace = reserve;
        t.useCopyFileRange = reserve; // the write path through read/write too
        vt::CopyResult r = vt::CopyPaths({src / "film.avi"}, dst.path(), vt::Existing::Replace, m, t);
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        EXPECT_TRUE(r.failed);
        EXPECT_FALSE(r.aborted);
        EXPECT_NE(r.error.find(src / "film.avi"), std::string::npos) << r.error;
        EXPECT_NE(r.error.find(vt::SystemErrorText(EFBIG)), std::string::npos) << r.error;
        EXPECT_EQ(ReadFile(dst / "film.avi"), "vecchio");
        EXPECT_TRUE(TempFilesBelow(dst.path()).empty());
    }
}

TEST(FileCopy, VanishedSourceFailsNamingIt)
{
    ScratchDir src, dst;
    TestMonitor m;
    vt::CopyResult r = vt::CopyPaths({src / "sparito.avi"}, dst.path(), vt::Existing::Replace, m);
    EXPECT_TRUE(r.failed);
    EXPECT_NE(r.error.find("sparito.avi"), std::string::npos);
    EXPECT_NE(r.error.find(vt::SystemErrorText(ENOENT)), std::string::npos) << r.error;

    // Gone while the copy runs: reported by name, and everything else of
    // the folder is still copied.
    WriteFile(src / "D/a.avi", "a");
    WriteFile(src / "D/b.avi", "b");
    WriteFile(src / "D/c.avi", "c");
    m.onFile = [&](const std::string& s) {
        if (s == src / "D/a.avi")
            unlink((src / "D/b.avi").c_str());
    };
    r = vt::CopyPaths({src / "D"}, dst.path(), vt::Existing::Replace, m);
    EXPECT_TRUE(r.failed);
    EXPECT_NE(r.error.find("b.avi"), std::string::npos) << r.error;
    EXPECT_EQ(ReadFile(dst / "D/a.avi"), "a");
    EXPECT_EQ(ReadFile(dst / "D/c.avi"), "c");
    EXPECT_EQ(r.failures.size(), 1u);
    EXPECT_TRUE(TempFilesBelow(dst.path()).empty());
}

TEST(FileCopy, TargetsThatCannotBeReplaced)
{
    ScratchDir src, dst;
    WriteFile(src / "nome", "file");
    WriteFile(dst / "nome/dentro", "x"); // a folder where the file should go
    TestMonitor m;
    vt::CopyResult r = vt::CopyPaths({src / "nome"}, dst.path(), vt::Existing::Replace, m);
    EXPECT_TRUE(r.failed);
    EXPECT_NE(r.error.find(vt::SystemErrorText(EISDIR)), std::string::npos) << r.error;
    EXPECT_EQ(ReadFile(dst / "nome/dentro"), "x");

    // A file copied onto itself would be lost if it were truncated first.
    r = vt::CopyPaths({src / "nome"}, src.path(), vt::Existing::Replace, m);
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(ReadFile(src / "nome"), "file");
    EXPECT_TRUE(TempFilesBelow(src.path()).empty());
}

// Every name of a tree with its content ("/" after a folder, "->" before a
// link's text), to compare two trees.
std::map<std::string, std::string> TreeOf(const std::string& root)
{
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        const std::string rel = e.path().string().substr(root.size());
        if (e.is_symlink())
            out[rel] = "->" + std::filesystem::read_symlink(e.path()).string();
        else if (e.is_directory())
            out[rel + "/"] = "";
        else
            out[rel] = ReadFile(e.path().string());
    }
    return out;
}

// The copier never opens an existing entry for writing, whatever names the
// source and the destination hold: a source file named like a temporary
// file is copied as itself, a file of that name at the destination stays as
// it is, and the copy of a folder is the same tree as the folder.
TEST_P(CopyPathsTest, NamesThatLookTemporaryAreOrdinaryFiles)
{
    for (auto existing : {vt::Existing::Replace, vt::Existing::Skip}) {
        SCOPED_TRACE(existing == vt::Existing::Skip ? "skip" : "replace");
        ScratchDir src, dst;
        WriteFile(src / "Film/x.srt", "sottotitoli");
        WriteFile(src / "Film/.x.srt.vtpart", "non sono sottotitoli");
        WriteFile(src / "Film/.x.srt.0badcafe.vtpart", "nemmeno io");
        WriteFile(src / "Film/film.avi", Pattern(200000, 9));
        WriteFile(dst / "Film/.film.avi.vtpart", "mio, da non toccare");
        WriteFile(dst / ".Film.vtpart", "anche questo");
        TestMonitor m;
        vt::CopyResult r = vt::CopyPaths({src / "Film"}, dst.path(), existing, m, GetParam().tuning);
        ASSERT_FALSE(r.failed) << r.error;
        auto expected = TreeOf(src / "Film");
        expected["/.film.avi.vtpart"] = "mio, da non toccare";
        EXPECT_EQ(TreeOf(dst / "Film"), expected);
        EXPECT_EQ(ReadFile(dst / ".Film.vtpart"), "anche questo");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dst.path()), {}), 2);
    }
}

// Skip mode inside a folder that is already at the destination: the files
// there stay as they are and are reported; overwrite mode replaces them.
TEST_P(CopyPathsTest, SkipModeLeavesFilesOfAMergedFolder)
{
    for (auto existing : {vt::Existing::Skip, vt::Existing::Replace}) {
        const bool skip = existing == vt::Existing::Skip;
        SCOPED_TRACE(skip ? "skip" : "replace");
        ScratchDir src, dst;
        WriteFile(src / "Serie/ep1.avi", "vecchio");
        WriteFile(src / "Serie/ep2.avi", "nuovo episodio");
        ASSERT_EQ(symlink("manca", (src / "Serie/ultimo").c_str()), 0); // a broken link is copied as a link
        SetMtime(src / "Serie/ep1.avi", 1000000000);
        WriteFile(dst / "Serie/ep1.avi", "più recente e più grande");
        ASSERT_EQ(symlink("altro", (dst / "Serie/ultimo").c_str()), 0);
        TestMonitor m;
        vt::CopyResult r = vt::CopyPaths({src / "Serie"}, dst.path(), existing, m, GetParam().tuning);
        ASSERT_FALSE(r.failed) << r.error;
        EXPECT_EQ(ReadFile(dst / "Serie/ep1.avi"), skip ? "più recente e più grande" : "vecchio");
        EXPECT_EQ(ReadFile(dst / "Serie/ep2.avi"), "nuovo episodio");
        EXPECT_EQ(std::filesystem::read_symlink(dst / "Serie/ultimo").string(), skip ? "altro" : "manca");
        EXPECT_EQ(r.skipped, skip ? (std::vector<std::string>{dst / "Serie/ep1.avi", dst / "Serie/ultimo"})
                                  : std::vector<std::string>{});
        EXPECT_EQ(m.done, m.total); // what was passed over counts as done
        EXPECT_TRUE(TempFilesBelow(dst.path()).empty());
    }
}

// What cannot be copied inside a folder entry is reported, item by item,
// and everything else is copied.
TEST(FileCopy, BadItemsInsideAFolderDoNotStopTheRest)
{
    ScratchDir src, dst;
    WriteFile(src / "D/a.avi", "a");
    WriteFile(src / "D/Sub/b.avi", "b");
    WriteFile(src / "D/z.avi", "z");
    ASSERT_EQ(mkfifo((src / "D/tubo").c_str(), 0600), 0);
    const bool root = geteuid() == 0; // root reads a folder whatever its bits
    if (!root) {
        WriteFile(src / "D/Chiusa/c.avi", "c");
        chmod((src / "D/Chiusa").c_str(), 0);
    }
    TestMonitor m;
    vt::CopyResult r = vt::CopyPaths({src / "D", src / "D/tubo", src / "manca"}, dst.path(), vt::Existing::Replace, m);
    if (!root)
        chmod((src / "D/Chiusa").c_str(), 0700);
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(ReadFile(dst / "D/a.avi"), "a");
    EXPECT_EQ(ReadFile(dst / "D/Sub/b.avi"), "b");
    EXPECT_EQ(ReadFile(dst / "D/z.avi"), "z");
    EXPECT_FALSE(std::filesystem::exists(dst / "D/tubo"));
    ASSERT_EQ(r.failures.size(), root ? 3u : 4u) << r.error;
    auto mentions = [&](const std::string& what) {
        for (const auto& f : r.failures)
            if (f.find(what) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(mentions(src / "D/tubo in " + dst / "D: non è un file né una cartella")) << r.error;
    EXPECT_TRUE(mentions(src / "manca")) << r.error;
    if (!root) {
        EXPECT_TRUE(mentions("Impossibile leggere " + src / "D/Chiusa")) << r.error;
    }
    EXPECT_EQ(std::count(r.error.begin(), r.error.end(), '\n') + 1, static_cast<long>(r.failures.size()));
}

// A folder is not copied into itself or below itself.
TEST(FileCopy, DestinationInsideTheSourceIsRefused)
{
    ScratchDir src;
    WriteFile(src / "Film/a.avi", "a");
    std::filesystem::create_directories(src / "Film/backup/x");
    for (const std::string& dest : {src / "Film/backup", src / "Film", src / "Film/backup/x/"}) {
        SCOPED_TRACE(dest);
        TestMonitor m;
        vt::CopyResult r = vt::CopyPaths({src / "Film"}, dest, vt::Existing::Replace, m);
        EXPECT_TRUE(r.failed);
        EXPECT_NE(r.error.find("la destinazione è dentro la cartella da copiare"), std::string::npos) << r.error;
    }
    EXPECT_FALSE(std::filesystem::exists(src / "Film/backup/Film"));
    EXPECT_FALSE(std::filesystem::exists(src / "Film/Film"));
    // A folder beside it with a name that starts the same is fine.
    std::filesystem::create_directories(src / "Film2");
    TestMonitor m;
    EXPECT_FALSE(vt::CopyPaths({src / "Film"}, src / "Film2", vt::Existing::Replace, m).failed);
}

int RefuseMode(int, mode_t) { return EPERM; }
int UnsupportedMode(int, mode_t) { return ENOTSUP; }
int BrokenMode(int, mode_t) { return EIO; }

// A file system that takes no permission bits (FAT, exFAT, NTFS): the copy
// is whole without them; any other failure of the change still counts.
TEST(FileCopy, RefusedPermissionBitsAreNoFailure)
{
    struct Case {
        vt::ChangeModeFn mode;
        bool fails;
    } cases[] = {{RefuseMode, false}, {UnsupportedMode, false}, {BrokenMode, true}};
    for (const auto& c : cases) {
        ScratchDir src, dst;
        WriteFile(src / "film.avi", "dati");
        SetMtime(src / "film.avi", 1200000000);
        vt::CopyTuning t;
        t.changeMode = c.mode;
        TestMonitor m;
        vt::CopyResult r = vt::CopyPaths({src / "film.avi"}, dst.path(), vt::Existing::Replace, m, t);
        EXPECT_EQ(r.failed, c.fails) << r.error;
        EXPECT_EQ(std::filesystem::exists(dst / "film.avi"), !c.fails);
        if (!c.fails) {
            EXPECT_EQ(Mtime(dst / "film.avi"), 1200000000);
        }
        EXPECT_TRUE(TempFilesBelow(dst.path()).empty());
    }
}

// A cancel that comes after the last chunk, during the final flush and
// naming, still reaches the caller; the file it caught is whole.
TEST(FileCopy, ACancelDuringTheLastStepsIsReported)
{
    ScratchDir src, dst;
    WriteFile(src / "a.avi", Pattern(3 << 20, 10));
    WriteFile(src / "b.avi", Pattern(1000, 11));
    // How often a whole copy asks...
    class Counting : public vt::CopyMonitor {
    public:
        int asked = 0, cancelFrom = -1;
        bool CancelRequested() override { return cancelFrom >= 0 && ++asked > cancelFrom; }
    } m;
    m.cancelFrom = 1 << 30;
    ASSERT_FALSE(vt::CopyPaths({src / "a.avi", src / "b.avi"}, dst.path(), vt::Existing::Replace, m).aborted);
    const int all = m.asked - 1; // ...not counting the question after the end
    std::filesystem::remove_all(dst.path());
    std::filesystem::create_directories(dst.path());
    m.asked = 0;
    m.cancelFrom = all; // only the question after the end says yes
    vt::CopyResult r = vt::CopyPaths({src / "a.avi", src / "b.avi"}, dst.path(), vt::Existing::Replace, m);
    EXPECT_TRUE(r.aborted);
    EXPECT_TRUE(r.complete);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(ReadFile(dst / "a.avi"), Pattern(3 << 20, 10));
    EXPECT_EQ(ReadFile(dst / "b.avi"), Pattern(1000, 11));
}

// Replacing a file on a full disk: the safe replacement needs room for the
// new file while the old one is still there, and the message says so.
TEST(FileCopy, FullDiskOnReplaceSaysWhy)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs a small file system of its own (mount as root)";
    ScratchDir src, dst;
    if (mount("tmpfs", dst.path().c_str(), "tmpfs", 0, "size=2m") != 0)
        GTEST_SKIP() << "tmpfs cannot be mounted here";
    WriteFile(src / "film.avi", Pattern(1500000, 12));
    WriteFile(dst / "film.avi", Pattern(1400000, 13));
    TestMonitor m;
    vt::CopyResult r = vt::CopyPaths({src / "film.avi"}, dst.path(), vt::Existing::Replace, m);
    const std::string old = ReadFile(dst / "film.avi");
    const bool leftovers = !TempFilesBelow(dst.path()).empty();
    umount(dst.path().c_str());
    EXPECT_TRUE(r.failed);
    EXPECT_NE(r.error.find(src / "film.avi"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("spazio insufficiente: la sostituzione sicura richiede"), std::string::npos) << r.error;
    EXPECT_EQ(old, Pattern(1400000, 13));
    EXPECT_FALSE(leftovers);
}

TEST(FileCopy, TemporaryNames)
{
    EXPECT_TRUE(vt::IsTempName(".film.avi.0123abcd.vtpart"));
    EXPECT_FALSE(vt::IsTempName(".film.avi.vtpart"));
    EXPECT_FALSE(vt::IsTempName("film.avi"));
    // Long names still give a temporary name that fits, cut at a character.
    std::string accented;
    for (int i = 0; i < 127; ++i)
        accented += "è"; // two bytes each
    ScratchDir src, dst;
    WriteFile(src / accented, "x");
    WriteFile(dst / accented, "vecchio"); // a replace goes through a hidden name
    vt::CopyTuning named;
    named.useUnnamedFiles = false;
    for (const auto& t : {vt::CopyTuning{}, named}) {
        TestMonitor m;
        vt::CopyResult r = vt::CopyPaths({src / accented}, dst.path(), vt::Existing::Replace, m, t);
        ASSERT_FALSE(r.failed) << r.error;
        EXPECT_EQ(ReadFile(dst / accented), "x");
        EXPECT_TRUE(TempFilesBelow(dst.path()).empty());
    }
}

} // namespace
