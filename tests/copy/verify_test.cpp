// Verified copies: the read-back, the checksum files, a copier that spoils
// its own copies between the flush and the read-back, and the copy job that
// goes on past a bad copy and keeps each destination's checksum file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

#include "CopyTestUtil.h"
#include "app/ProgramState.h"
#include "copy/ChecksumFile.h"
#include "copy/CopyJob.h"
#include "copy/CopyProgress.h"
#include "copy/FileCopy.h"
#include "copy/ReadBack.h"
#include "platform/RecordingUi.h"
#include "support/TestSupport.h"

namespace {

using namespace vt::copytest;

vt::Hash128 HashOf(const std::string& data)
{
    vt::StreamHash h;
    h.Update(data.data(), data.size());
    return h.Digest();
}

// `xxhsum -c NAME` run in `folder`, as a user checks a destination later.
void ExpectXxhsumAccepts(const std::string& folder, const std::string& name)
{
    const std::string cmd = "cd '" + folder + "' && xxhsum -c '" + name + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "xxhsum -c " << name << " in " << folder << ":\n"
                                           << ReadFile(folder + "/" + name);
}

std::vector<std::string> TempNamesIn(const std::string& folder)
{
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (vt::IsTempName(e.path().filename().string()))
            out.push_back(e.path().string());
    return out;
}

TEST(ReadBackTest, HashesEveryByteWhateverTheSizeAndReadsFromTheDevice)
{
    // The digest of the format: the same text as xxhsum -H2 gives for "abc".
    EXPECT_EQ(vt::HashHex(HashOf("abc")), "06b05ab6733a618578af5f94892f3950");
    vt::Hash128 parsed;
    ASSERT_TRUE(vt::ParseHashHex("06B05AB6733A618578AF5F94892F3950", parsed));
    EXPECT_EQ(parsed, HashOf("abc"));
    EXPECT_FALSE(vt::ParseHashHex("06b05ab6733a618578af5f94892f395", parsed));
    EXPECT_FALSE(vt::ParseHashHex("06b05ab6733a618578af5f94892f395g", parsed));

    ScratchDir dir;
    vt::AlignedBuffer buffer;
    // Empty, below, at and past a block, and several chunks with a tail:
    // the direct reads take whole blocks, the tail comes through the cache.
    for (std::size_t size : {0u, 1u, 4095u, 4096u, 4097u, 3u * 8192u + 5u}) {
        const std::string data = Pattern(size, static_cast<unsigned>(size));
        WriteFile(dir / "f", data);
        std::int64_t seen = 0;
        const vt::ReadBackResult r = vt::ReadBackHash(dir / "f", -1, buffer, [&](std::int64_t n) {
            seen = n;
            return true;
        }, 8192);
        ASSERT_EQ(r.err, 0) << size;
        EXPECT_EQ(r.bytes, static_cast<std::int64_t>(size));
        EXPECT_EQ(seen, static_cast<std::int64_t>(size));
        EXPECT_EQ(r.hash, HashOf(data)) << size;
        EXPECT_NE(r.path, vt::ReadPath::Cached) << "this machine's disk takes direct reads or drops its pages";
    }
    EXPECT_EQ(vt::ReadBackHash(dir / "missing", -1, buffer).err, ENOENT);

    // Without direct reads (here: a name that cannot be opened again, so the
    // descriptor is read as it is), the file's pages are dropped first, the
    // dirty ones after a flush, and mincore finds none left.
    const std::string data = Pattern(300000, 7);
    WriteFile(dir / "g", data);
    const int fd = open((dir / "g").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const vt::ReadBackResult r = vt::ReadBackHash(dir / "gone", fd, buffer);
    close(fd);
    EXPECT_EQ(r.err, 0);
    EXPECT_EQ(r.hash, HashOf(data));
    EXPECT_EQ(r.path, vt::ReadPath::Uncached);
}

TEST(ChecksumFileTest, ParsesTheLinesXxhsumWritesAndRefusesTheRest)
{
    const std::string h = vt::HashHex(HashOf("abc"));
    const std::string text = h + "  Serie/ep 1.avi\r\n"          // the CR stays in the name, as xxhsum reads it
                             "\n" +                                // blank lines are passed over
                             "\\" + h + "  a\\\\b\\nc\n" +         // escaped: a\b<LF>c
                             h + " Serie/one-space.avi\n" +        // bad: one space
                             "xyz  film.avi\n" +                   // bad: no hash
                             "\\" + h + "  bad\\q\n" +             // bad escape
                             h + " *binario.avi";                  // xxhsum's binary mark, no final LF
    const vt::ParsedChecksums p = vt::ParseChecksums(text);
    ASSERT_EQ(p.lines.size(), 3u);
    EXPECT_EQ(p.lines[0].path, "Serie/ep 1.avi\r");
    EXPECT_EQ(p.lines[1].path, "a\\b\nc");
    EXPECT_EQ(p.lines[2].path, "binario.avi");
    EXPECT_EQ(p.lines[0].hash, HashOf("abc"));
    EXPECT_EQ(p.badLines, (std::vector<int>{4, 5, 6}));

    for (const char* bad : {"", ".", "..", "a/b", "x\ny"})
        EXPECT_FALSE(vt::ValidChecksumFileName(bad)) << bad;
    EXPECT_TRUE(vt::ValidChecksumFileName("vantaro.xxh128"));
}

// A later job to the same destination replaces the lines of the files it
// copied and keeps every other line byte for byte (blank ones, CR LF ends).
TEST(ChecksumFileTest, UpdateReplacesItsPathsKeepsTheOthersAndXxhsumAccepts)
{
    ScratchDir d;
    WriteFile(d / "a.avi", "uno");
    WriteFile(d / "b.avi", "due");
    WriteFile(d / "Serie/c b\\x.avi", "tre");
    ASSERT_EQ(vt::UpdateChecksumFile(d.path(), "s.xxh128", {{"a.avi", HashOf("vecchio")}, {"b.avi", HashOf("due")}}),
              "");
    // Lines edited elsewhere: a blank one, one with CR LF, a duplicate of a.avi.
    const std::string crlf = vt::HashHex(HashOf("z")) + "  z.avi\r\n";
    {
        std::string text = ReadFile(d / "s.xxh128");
        text += "\n" + crlf + vt::HashHex(HashOf("vecchio")) + "  a.avi\n";
        WriteFile(d / "s.xxh128", text);
    }
    ASSERT_EQ(vt::UpdateChecksumFile(d.path(), "s.xxh128",
                                     {{"a.avi", HashOf("uno")}, {"Serie/c b\\x.avi", HashOf("tre")}, {"x\ny", {}}}),
              "");
    EXPECT_EQ(ReadFile(d / "s.xxh128"), vt::HashHex(HashOf("uno")) + "  a.avi\n" + vt::HashHex(HashOf("due")) +
                                            "  b.avi\n\n" + crlf + vt::HashHex(HashOf("tre")) + "  Serie/c b\\x.avi\n");
    EXPECT_TRUE(TempNamesIn(d.path()).empty());

    // xxhsum reads what was written (after the hand-made line goes).
    WriteFile(d / "ok.xxh128", "");
    ASSERT_EQ(vt::UpdateChecksumFile(d.path(), "ok.xxh128",
                                     {{"a.avi", HashOf("uno")}, {"b.avi", HashOf("due")}, {"Serie/c b\\x.avi", HashOf("tre")}}),
              "");
    ExpectXxhsumAccepts(d.path(), "ok.xxh128");
}

class RecordingCheck : public vt::CheckMonitor {
public:
    std::vector<std::string> order;
    void FileChecked(const vt::SummedFile& f) override { order.push_back(f.path); }
};

TEST(ChecksumFileTest, CheckFolderTellsOkDiffersMissingAndBadLines)
{
    ScratchDir d;
    WriteFile(d / "ok.avi", Pattern(10000, 1));
    WriteFile(d / "Serie/changed.avi", Pattern(10000, 2));
    WriteFile(d / "dir/x", "");
    std::string sums = vt::ChecksumLineText({"ok.avi", HashOf(Pattern(10000, 1))}) +
                       vt::ChecksumLineText({"Serie/changed.avi", HashOf(Pattern(10000, 3))}) +
                       vt::ChecksumLineText({"gone.avi", HashOf("x")}) + vt::ChecksumLineText({"dir", HashOf("")}) +
                       "nonsense\n";
    WriteFile(d / "vantaro.xxh128", sums);
    RecordingCheck m;
    const vt::FolderCheck c = vt::CheckFolder(d.path(), "vantaro.xxh128", m);
    EXPECT_EQ(c.error, "");
    EXPECT_EQ(c.ok, 1);
    EXPECT_EQ(c.differs, 1);
    EXPECT_EQ(c.missing, 1);
    EXPECT_EQ(c.unreadable, 1);
    EXPECT_EQ(c.badLines, std::vector<int>{5});
    EXPECT_FALSE(c.AllOk());
    EXPECT_EQ(m.order, (std::vector<std::string>{"ok.avi", "Serie/changed.avi", "gone.avi", "dir"}));
    const std::string text = vt::FolderCheckText(d.path(), "vantaro.xxh128", c);
    EXPECT_NE(text.find("1 ok, 1 diverso, 1 mancante, 1 illeggibile"), std::string::npos) << text;
    EXPECT_NE(text.find("diverso: Serie/changed.avi"), std::string::npos) << text;
    EXPECT_NE(text.find("mancante: gone.avi"), std::string::npos) << text;

    EXPECT_NE(vt::CheckFolder(d.path(), "absent.xxh128", m).error, "");
}

// Only a regular file that reads as a checksum file is rewritten; anything
// else under the name is refused with a message naming it and stays byte
// for byte, a link and what it leads to included.
TEST(ChecksumFileTest, UpdateRewritesNothingButAChecksumFile)
{
    const std::string good = vt::ChecksumLineText({"a.avi", HashOf("a")});
    struct Case {
        const char* name;
        std::string content;  // of the file under the checksum name (a regular file)
        const char* linkTo;   // else: a symbolic link to this file of the folder
        bool fifo;            // else: a FIFO
        const char* refusal;  // expected in the message
    } cases[] = {
        {"film", "RIFF\x10\0\0\0AVI LIST\n\x01\x02\n" + Pattern(5000, 3), nullptr, false, "la riga 1 non"},
        {"note after a good line", good + "\n# una nota\n" + good, nullptr, false, "la riga 3 non"},
        {"one long line", std::string(40000, 'a'), nullptr, false, "la riga 1 non"},
        {"link to a secret", "", "secret", false, "collegamento simbolico"},
        {"FIFO", "", nullptr, true, "non è un file regolare"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir d;
        const std::string sums = d / "vantaro.xxh128";
        WriteFile(d / "secret", "-----BEGIN PRIVATE KEY-----\nabc\n");
        std::unique_ptr<vt::test::FifoWithWriter> fifo;
        if (c.linkTo)
            ASSERT_EQ(symlink(c.linkTo, sums.c_str()), 0);
        else if (c.fifo)
            fifo = std::make_unique<vt::test::FifoWithWriter>(sums);
        else
            WriteFile(sums, c.content);
        const vt::test::ChildResult r = vt::test::RunInChild(
            [&] { return vt::UpdateChecksumFile(d.path(), "vantaro.xxh128", {{"b.avi", HashOf("b")}}); });
        ASSERT_TRUE(r.finished) << "no answer: the update hangs";
        EXPECT_NE(r.text.find("Impossibile aggiornare il file dei checksum " + sums + ": "), std::string::npos) << r.text;
        EXPECT_NE(r.text.find(c.refusal), std::string::npos) << r.text;
        struct stat st {};
        ASSERT_EQ(lstat(sums.c_str(), &st), 0);
        if (c.linkTo) {
            EXPECT_TRUE(S_ISLNK(st.st_mode));
        } else if (!c.fifo) {
            EXPECT_EQ(ReadFile(sums), c.content);
        }
        EXPECT_EQ(ReadFile(d / "secret"), "-----BEGIN PRIVATE KEY-----\nabc\n");
        EXPECT_TRUE(TempNamesIn(d.path()).empty());
    }
}

// A file of any size named as the checksum file costs the same small memory
// to check or to refuse: it is read a line at a time.
TEST(ChecksumFileTest, ALargeFileUnderTheNameIsReadInBoundedMemory)
{
    ScratchDir d;
    constexpr off_t kSize = off_t(1) << 30;
    {
        const int fd = open((d / "vantaro.xxh128").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, kSize), 0); // a GiB of zeros, without taking the disk
        const std::string tail = "\n" + vt::ChecksumLineText({"a.avi", HashOf("a")});
        ASSERT_EQ(pwrite(fd, tail.data(), tail.size(), kSize), static_cast<ssize_t>(tail.size()));
        close(fd);
    }
    WriteFile(d / "a.avi", "a");
    const vt::test::ChildResult r = vt::test::RunInChild(
        [&] {
            vt::CheckMonitor m;
            const vt::FolderCheck c = vt::CheckFolder(d.path(), "vantaro.xxh128", m);
            const std::string update = vt::UpdateChecksumFile(d.path(), "vantaro.xxh128", {{"b.avi", HashOf("b")}});
            struct rusage ru {};
            getrusage(RUSAGE_SELF, &ru);
            return std::to_string(c.ok) + " " + std::to_string(c.badLineCount) + " " +
                   std::to_string(ru.ru_maxrss / 1024) + " " + std::to_string(update.empty());
        },
        120);
    ASSERT_TRUE(r.finished) << r.text;
    int ok = -1, bad = -1, peakMb = -1, updated = -1;
    std::istringstream(r.text) >> ok >> bad >> peakMb >> updated;
    EXPECT_EQ(ok, 1) << r.text;
    EXPECT_EQ(bad, 1) << r.text;
    EXPECT_LT(peakMb, 200) << "MiB at the peak while reading a 1 GiB checksum file";
    EXPECT_EQ(updated, 0) << r.text;
}

// What a line names is looked at before it is opened: a FIFO, a device or a
// link to one, a folder are reported with the reason and never read (a FIFO
// would hang the open, /dev/zero would never end). A name ending in CR is
// found as xxhsum finds it; a CR LF line finds its name without the CR; the
// numbers of the bad lines come with the text even where files are not
// listed; the video files that no line names come last, as "senza checksum".
TEST(ChecksumFileTest, CheckFolderReadsOnlyRegularFilesAndFindsEveryName)
{
    ScratchDir d;
    WriteFile(d / "ok.avi", "ok");
    WriteFile(d / "cr.avi\r", "cr");
    WriteFile(d / "crlf.avi", "crlf");
    WriteFile(d / "bersaglio.txt", "x");
    vt::test::FifoWithWriter fifo(d / "fifo.avi");
    ASSERT_EQ(symlink("/dev/zero", (d / "zero.avi").c_str()), 0);
    ASSERT_EQ(symlink("bersaglio.txt", (d / "link.avi").c_str()), 0);
    std::filesystem::create_directories(d / "dir.avi");
    WriteFile(d / "Serie/senza.mkv", "s");
    WriteFile(d / "Serie/nota.txt", "n");
    WriteFile(d / ".Trash-0/files/nascosto.avi", "h");
    const std::string h = vt::HashHex(HashOf("x"));
    WriteFile(d / "vantaro.xxh128", vt::ChecksumLineText({"ok.avi", HashOf("ok")}) + "rotta\n" +
                                        vt::ChecksumLineText({"cr.avi\r", HashOf("cr")}) +
                                        vt::HashHex(HashOf("crlf")) + "  crlf.avi\r\n" + "\n" + "anche questa\n" +
                                        h + "  fifo.avi\n" + h + "  zero.avi\n" + h + "  link.avi\n" + h +
                                        "  dir.avi\n");

    const vt::test::ChildResult r = vt::test::RunInChild([&] {
        RecordingCheck m;
        const vt::FolderCheck c = vt::CheckFolder(d.path(), "vantaro.xxh128", m, [](std::string_view n) {
            return n.ends_with(".avi") || n.ends_with(".mkv");
        });
        std::string out;
        for (const auto& f : c.files)
            out += std::string(vt::SumStateWord(f.state)) + "|" + f.path + "|" + f.reason + "\n";
        return out + "AllOk=" + std::to_string(c.AllOk()) + "\n" + vt::FolderCheckText(d.path(), "vantaro.xxh128", c, 0);
    });
    ASSERT_TRUE(r.finished) << "no answer: a line's file hangs the check\n" << r.text;
    const std::string regular = "non è un file regolare: è ";
    for (const std::string& want :
         {std::string("ok|ok.avi|\n"), std::string("ok|cr.avi\r|\n"), std::string("ok|crlf.avi|\n"),
          "unreadable|fifo.avi|" + regular + "una FIFO\n",
          "unreadable|zero.avi|" + regular + "un collegamento simbolico, che non viene seguito\n",
          "unreadable|link.avi|" + regular + "un collegamento simbolico, che non viene seguito\n",
          std::string("unreadable|dir.avi|"), std::string("nochecksum|Serie/senza.mkv|\n"), std::string("AllOk=0\n"),
          std::string("3 ok, 0 diversi, 0 mancanti, 4 illeggibili, 1 senza checksum."),
          std::string("\nRighe non leggibili nel file dei checksum: 2 6")})
        EXPECT_NE(r.text.find(want), std::string::npos) << want << "\n---\n" << r.text;
    for (const char* absent : {"nascosto", "nota.txt", "bersaglio"})
        EXPECT_EQ(r.text.find(absent), std::string::npos) << absent << "\n---\n" << r.text;
}

// ---- the copier with its copies spoiled between flush and read-back ----

// One byte of the written data flipped on the disk.
void FlipOneByte(int fd, const std::string&, const std::string&)
{
    struct stat st {};
    ASSERT_EQ(fstat(fd, &st), 0);
    char c = 0;
    const off_t at = st.st_size / 2;
    ASSERT_EQ(pread(fd, &c, 1, at), 1);
    c ^= 0x10;
    ASSERT_EQ(pwrite(fd, &c, 1, at), 1);
    fdatasync(fd);
}

// The file under the copy's name replaced by another of the same size: for
// a hidden name a new file renamed over it, for an unnamed one its content.
void ReplaceFile(int fd, const std::string& tempName, const std::string&)
{
    struct stat st {};
    ASSERT_EQ(fstat(fd, &st), 0);
    const std::string other = Pattern(static_cast<std::size_t>(st.st_size), 99);
    if (tempName.empty()) {
        ASSERT_EQ(pwrite(fd, other.data(), other.size(), 0), static_cast<ssize_t>(other.size()));
        fdatasync(fd);
        return;
    }
    WriteFile(tempName + ".other", other);
    ASSERT_EQ(rename((tempName + ".other").c_str(), tempName.c_str()), 0);
}

struct SpoilCase {
    const char* name;
    bool unnamed, copyRange;
    std::int64_t batchFileBytes; // files above go through the second thread
    void (*spoil)(int, const std::string&, const std::string&);
};

class SpoiledCopyTest : public ::testing::TestWithParam<SpoilCase> {};

// The spoiled file fails with "verifica fallita", keeps no final name with
// wrong content (the old target stays as it was), leaves no temporary file,
// and the other file of the same request still gets its verified copy.
TEST_P(SpoiledCopyTest, TheBadCopyFailsTheOldTargetStaysTheOthersAreCopied)
{
    const SpoilCase& c = GetParam();
    ScratchDir src, dst;
    const std::string bad = Pattern(300000, 1), good = Pattern(200000, 2), small = Pattern(777, 3);
    WriteFile(src / "Serie/bad.avi", bad);
    WriteFile(src / "Serie/good.avi", good);
    WriteFile(src / "Serie/small.srt", small);
    WriteFile(dst / "Serie/bad.avi", "la copia di ieri");

    vt::CopyTuning t;
    t.useUnnamedFiles = c.unnamed;
    t.useCopyFileRange = c.copyRange;
    t.batchFileBytes = c.batchFileBytes;
    t.verify = true;
    const std::string badTarget = dst / "Serie/bad.avi";
    int spoiled = 0;
    t.afterFlush = [&](int fd, const std::string& temp, const std::string& target) {
        EXPECT_EQ(c.unnamed, temp.empty());
        if (target == badTarget) {
            ++spoiled;
            c.spoil(fd, temp, target);
        }
    };
    vt::CopyMonitor none;
    vt::CopyResult r = vt::CopyPaths({src / "Serie"}, dst.path(), vt::Existing::Replace, none, t);

    EXPECT_EQ(spoiled, 1);
    EXPECT_TRUE(r.failed);
    ASSERT_EQ(r.failures.size(), 1u) << r.error;
    EXPECT_EQ(r.failures[0], "verifica fallita: " + badTarget);
    EXPECT_EQ(ReadFile(badTarget), "la copia di ieri");
    EXPECT_EQ(ReadFile(dst / "Serie/good.avi"), good);
    EXPECT_EQ(ReadFile(dst / "Serie/small.srt"), small);
    EXPECT_EQ(r.copiedFiles, 2);
    EXPECT_EQ(r.verifiedFiles, 2);
    EXPECT_EQ(r.verifiedThroughCache, 0);
    ASSERT_EQ(r.hashes.size(), 2u);
    for (const auto& h : r.hashes)
        EXPECT_EQ(h.hash, HashOf(ReadFile(h.target))) << h.target;
    EXPECT_TRUE(TempNamesIn(dst.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Copiers, SpoiledCopyTest,
                         ::testing::Values(SpoilCase{"UnnamedBatchFlip", true, true, 16 << 20, FlipOneByte},
                                           SpoilCase{"UnnamedSecondThreadFlip", true, false, 1000, FlipOneByte},
                                           SpoilCase{"HiddenNameBatchReplaced", false, false, 16 << 20, ReplaceFile},
                                           SpoilCase{"HiddenNameSecondThreadReplaced", false, true, 1000, ReplaceFile},
                                           SpoilCase{"UnnamedBatchReplaced", true, false, 16 << 20, ReplaceFile}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without verification the copier still hashes the sources when asked,
// through copy_file_range (the source read once more) or its own reads.
TEST(HashedCopyTest, GivesEachNamedFileItsSourceHash)
{
    for (bool range : {true, false}) {
        ScratchDir src, dst;
        WriteFile(src / "a.avi", Pattern(5 << 20, 4));
        WriteFile(src / "b.avi", "");
        vt::CopyTuning t;
        t.useCopyFileRange = range;
        t.hashSources = true;
        vt::CopyMonitor none;
        vt::CopyResult r = vt::CopyPaths({src / "a.avi", src / "b.avi"}, dst.path(), vt::Existing::Replace, none, t);
        ASSERT_FALSE(r.failed) << r.error;
        EXPECT_EQ(r.verifiedFiles, 0);
        ASSERT_EQ(r.hashes.size(), 2u);
        EXPECT_EQ(r.hashes[0].target, dst / "a.avi");
        EXPECT_EQ(r.hashes[0].hash, HashOf(Pattern(5 << 20, 4))) << range;
        EXPECT_EQ(r.hashes[1].hash, HashOf("")) << range;
    }
}

// ---- the copy job ----

class NullView : public vt::CopyJobView {
public:
    std::vector<std::pair<int, int>> states; // (row, state) for the last destination
    std::string summary;
    void SetEntryState(int row, int s) override { states.push_back({row, s}); }
    void ScrollEntryIntoView(int) override {}
    void SetDestState(int, int) override {}
    void SetDestTexts(int, const std::string&, const std::string&) override {}
    void SetProgressMax(std::int64_t) override {}
    void SetProgressPosition(std::int64_t) override {}
    void SetTotalTime(const std::string&) override {}
    void SetStartEnabled(bool) override {}
    void SetSummary(const std::string& t) override { summary = t; }
};

// Two destinations; the first film's copy is spoiled at the first one only.
// That entry fails there and the job goes on: the second film is copied and
// verified there, and everything reaches the second destination. Each
// checksum file names the files its destination got, keeps the line of a
// file copied there before, and passes xxhsum -c.
TEST(VerifiedCopyJobTest, GoesOnPastABadCopyAndKeepsEachChecksumFile)
{
    ScratchDir src, dst;
    vt::ProgramState state;
    const std::string f1 = Pattern(400000, 5), f2 = Pattern(3000, 6), older = Pattern(100, 7);
    WriteFile(src / "uno.avi", f1);
    WriteFile(src / "Serie/ep1.avi", f2);
    AddCopyEntry(state, src.path(), "uno.avi", static_cast<std::int64_t>(f1.size()));
    AddCopyEntry(state, src.path(), "Serie", static_cast<std::int64_t>(f2.size()), true);
    for (const char* d : {"A", "B"}) {
        std::filesystem::create_directories(dst / d);
        state.DestItems[static_cast<std::size_t>(state.DestCount++)].Directory = dst / d;
    }
    // A: a film copied there by an earlier job, with its line.
    WriteFile(dst / "A/vecchio.avi", older);
    ASSERT_EQ(vt::UpdateChecksumFile(dst / "A", "vantaro.xxh128", {{"vecchio.avi", HashOf(older)}}), "");

    vt::CopyTuning t;
    const std::string badTarget = dst / "A/uno.avi";
    t.afterFlush = [&](int fd, const std::string& temp, const std::string& target) {
        if (target == badTarget)
            FlipOneByte(fd, temp, target);
    };
    vt::DiskCopier copier(nullptr, t);
    vt::CopyJobOptions o;
    o.vocal = false;
    o.hideApi = true;
    o.verify = true;
    o.checksumFile = "vantaro.xxh128";
    o.format = vt::PeriodFormat();
    vt::RecordingUi ui;
    NullView view;
    const vt::CopyJobResult r = vt::RunCopyJob(state, state, o, view, ui, copier);

    EXPECT_FALSE(r.aborted);
    EXPECT_EQ(r.failed, 1);
    EXPECT_EQ(r.copied, 3);
    EXPECT_FALSE(std::filesystem::exists(badTarget));
    EXPECT_EQ(ReadFile(dst / "A/Serie/ep1.avi"), f2);
    EXPECT_EQ(ReadFile(dst / "B/uno.avi"), f1);
    ASSERT_EQ(r.dests.size(), 2u);
    EXPECT_EQ(r.dests[0].verified, 1);
    EXPECT_EQ(r.dests[1].verified, 2);
    EXPECT_EQ(r.dests[0].checksumLines, 1);
    EXPECT_EQ(r.dests[1].checksumLines, 2);
    EXPECT_EQ(r.checksumErrors, 0);
    EXPECT_NE(view.summary.find("1 file copiato, 0 saltati, 1 non riuscito, 1 file verificato"), std::string::npos)
        << view.summary;
    EXPECT_NE(view.summary.find("2 file copiati, 0 saltati, 0 non riusciti, 2 file verificati; 2 righe nel file dei checksum"),
              std::string::npos)
        << view.summary;

    const vt::ParsedChecksums a = vt::ParseChecksums(ReadFile(dst / "A/vantaro.xxh128"));
    ASSERT_EQ(a.lines.size(), 2u);
    EXPECT_EQ(a.lines[0].path, "vecchio.avi");
    EXPECT_EQ(a.lines[1].path, "Serie/ep1.avi");
    EXPECT_EQ(vt::ParseChecksums(ReadFile(dst / "B/vantaro.xxh128")).lines.size(), 2u);
    ExpectXxhsumAccepts(dst / "A", "vantaro.xxh128");
    ExpectXxhsumAccepts(dst / "B", "vantaro.xxh128");
}

TEST(VerifyProgressTest, ShowsTheFileReadBackAndItsOwnSpeed)
{
    vt::ProgressSnapshot s;
    s.totalBytes = 100 << 20;
    s.doneBytes = 50 << 20;
    EXPECT_EQ(vt::MakeProgressTexts(s, 2, vt::PeriodFormat()).verifyFile, "");
    s.verifying = "/d/Serie/ep1.avi";
    s.verifiedBytes = 30 << 20;
    s.verifyNanos = 10'000'000; // too short a time for a speed
    vt::ProgressTexts t = vt::MakeProgressTexts(s, 2, vt::PeriodFormat());
    EXPECT_EQ(t.verifyFile, "ep1.avi");
    EXPECT_EQ(t.verifySpeed, "");
    s.verifyNanos = 200'000'000;
    EXPECT_EQ(vt::MakeProgressTexts(s, 2, vt::PeriodFormat()).verifySpeed, "150.00 MB/s");
}

} // namespace
