// The copy to every destination at once: the whole list reaches each disk,
// a slow disk reads on its own instead of holding the others back, and a
// failure or a spoiled copy on one disk is that disk's alone.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <thread>
#include <unistd.h>

#include "CopyTestUtil.h"
#include "copy/CopyJob.h"
#include "copy/CopyProgress.h"
#include "copy/TogetherCopy.h"
#include "platform/RecordingUi.h"
#include "platform/Regional.h"

namespace {

using namespace vt::copytest;
namespace fs = std::filesystem;

constexpr std::size_t kChunk = 64 << 10;

struct Events {
    std::map<int, std::map<int, vt::CopyResult>> results; // dest -> entry -> result
    std::vector<std::string> order;                      // "s0", "e0", ... as the events came
};

Events RunToEnd(vt::TogetherCopy& copy)
{
    Events r;
    copy.Start();
    while (!copy.Finished())
        for (auto& e : copy.Take(std::chrono::milliseconds(50))) {
            switch (e.kind) {
            case vt::TogetherEvent::Kind::DestStarted: r.order.push_back("s" + std::to_string(e.dest)); break;
            case vt::TogetherEvent::Kind::DestEnded: r.order.push_back("e" + std::to_string(e.dest)); break;
            case vt::TogetherEvent::Kind::EntryEnded: r.results[e.dest][e.entry] = std::move(e.result); break;
            }
        }
    return r;
}

std::size_t IndexOf(const std::vector<std::string>& v, const std::string& s)
{
    return static_cast<std::size_t>(std::find(v.begin(), v.end(), s) - v.begin());
}

class TogetherCopyTest : public ::testing::Test {
protected:
    TogetherCopyTest()
    {
        WriteFile(src / "Film.avi", Pattern(40 * kChunk + 123, 1));
        WriteFile(src / "Serie/e1.avi", Pattern(3 * kChunk, 2)); // a whole number of chunks
        WriteFile(src / "Serie/e2.srt", Pattern(100, 3));
        WriteFile(src / "Vuoto.txt", "");
        for (int d = 0; d < 3; ++d)
            fs::create_directories(Dest(d));
    }
    std::string Dest(int d) const { return dst / ("disk" + std::to_string(d + 1)); }
    std::vector<std::string> Sources() const { return {src / "Film.avi", src / "Serie", src / "Vuoto.txt"}; }
    std::vector<vt::TogetherDest> Dests(const vt::CopyTuning& tuning = {})
    {
        std::vector<vt::TogetherDest> out;
        for (int d = 0; d < 3; ++d)
            out.push_back({Dest(d), tuning, {0, 1, 2}});
        return out;
    }
    // Each destination folder its own "disk", unless `shared` puts some on one.
    static void ApartDevices(vt::TogetherCopy& copy, std::map<std::string, dev_t> shared = {})
    {
        copy.deviceOf = [shared](const std::string& folder) {
            auto it = shared.find(folder);
            return it != shared.end() ? it->second : static_cast<dev_t>(std::hash<std::string>{}(folder));
        };
    }
    void ExpectWhole(int d)
    {
        EXPECT_EQ(ReadFile(Dest(d) + "/Film.avi"), ReadFile(src / "Film.avi")) << d;
        EXPECT_EQ(ReadFile(Dest(d) + "/Serie/e1.avi"), ReadFile(src / "Serie/e1.avi")) << d;
        EXPECT_EQ(ReadFile(Dest(d) + "/Serie/e2.srt"), ReadFile(src / "Serie/e2.srt")) << d;
        EXPECT_TRUE(fs::exists(Dest(d) + "/Vuoto.txt")) << d;
    }
    ScratchDir src, dst;
};

// Disks 1 and 2 are one device: they take turns. Disk 3 is slow: it falls
// behind by more than the buffers hold and reads on its own, while the
// others end long before it; the buffers never hold more than their bound.
TEST_F(TogetherCopyTest, EachDiskAtItsOwnPaceAndOneDiskInTurns)
{
    vt::CopyTuning slow;
    slow.writeFault = [](const std::string&, std::int64_t) {
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        return 0;
    };
    auto dests = Dests();
    dests[2].tuning = slow;
    const std::size_t budget = 6 * kChunk;
    vt::TogetherCopy copy(Sources(), dests, vt::Existing::Replace, {}, budget, kChunk);
    ApartDevices(copy, {{Dest(0), 7}, {Dest(1), 7}});
    Events r = RunToEnd(copy);

    ASSERT_EQ(copy.Groups().size(), 2u);
    EXPECT_EQ(copy.Groups()[0], (std::vector<int>{0, 1}));
    for (int d = 0; d < 3; ++d) {
        ExpectWhole(d);
        for (int e = 0; e < 3; ++e)
            EXPECT_TRUE(r.results[d][e].complete) << d << "/" << e << ": " << r.results[d][e].error;
        EXPECT_TRUE(TempFilesBelow(Dest(d)).empty());
    }
    EXPECT_LT(IndexOf(r.order, "e0"), IndexOf(r.order, "s1")); // one disk: one after the other
    EXPECT_LT(IndexOf(r.order, "e0"), IndexOf(r.order, "e2"));
    EXPECT_GT(copy.OwnReads(2), 0);
    EXPECT_LE(copy.PeakBufferBytes(), budget);
    const auto p = copy.Progress();
    for (int d = 0; d < 3; ++d) {
        EXPECT_EQ(p[static_cast<std::size_t>(d)].state, vt::DestRun::Done);
        EXPECT_EQ(p[static_cast<std::size_t>(d)].doneBytes, p[static_cast<std::size_t>(d)].totalBytes);
    }
}

// A disk that fills up, or goes away in the middle of a file: that
// destination fails with its reason and keeps no half-written file under a
// final name; the others get everything.
TEST_F(TogetherCopyTest, AFailingDiskIsThatDestinationsAlone)
{
    struct Case {
        const char* what;
        int err;
        std::int64_t fromOffset; // the first write at or after it fails
        bool diskFull;
    } cases[] = {
        {"full", ENOSPC, 0, true},
        {"unplugged mid-file", ENOTCONN, 5 * static_cast<std::int64_t>(kChunk), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int d = 0; d < 3; ++d) {
            fs::remove_all(Dest(d));
            fs::create_directories(Dest(d));
        }
        vt::CopyTuning failing;
        const std::string film = Dest(1) + "/Film.avi";
        failing.writeFault = [&c, film](const std::string& target, std::int64_t off) {
            return target == film && off >= c.fromOffset ? c.err : 0;
        };
        auto dests = Dests();
        dests[1].tuning = failing;
        vt::TogetherCopy copy(Sources(), dests, vt::Existing::Replace, {}, 8 * kChunk, kChunk);
        ApartDevices(copy);
        Events r = RunToEnd(copy);

        ExpectWhole(0);
        ExpectWhole(2);
        const vt::CopyResult& bad = r.results[1][0];
        EXPECT_TRUE(bad.failed);
        EXPECT_EQ(bad.diskFull, c.diskFull);
        ASSERT_FALSE(bad.failedItems.empty());
        EXPECT_EQ(bad.failedItems[0].source, src / "Film.avi");
        EXPECT_FALSE(fs::exists(film));
        EXPECT_TRUE(TempFilesBelow(Dest(1)).empty());
        // A full disk takes nothing more; one that failed a file goes on.
        EXPECT_EQ(r.results[1].size(), c.diskFull ? 1u : 3u);
        EXPECT_EQ(IndexOf(r.order, "e1") < r.order.size(), true);
    }
}

// Verified copies: the one spoiled on disk 2 after its flush fails there
// alone; the checksums of the others are the source's.
TEST_F(TogetherCopyTest, VerifyFailsOnlyTheSpoiledDestination)
{
    vt::CopyTuning tuning;
    tuning.verify = true;
    const std::string spoiled = Dest(1) + "/Film.avi";
    tuning.afterFlush = [spoiled](int fd, const std::string&, const std::string& target) {
        if (target == spoiled) {
            EXPECT_EQ(pwrite(fd, "X", 1, 7), 1);
        }
    };
    vt::TogetherCopy copy(Sources(), Dests(tuning), vt::Existing::Replace, {}, 8 * kChunk, kChunk);
    ApartDevices(copy);
    Events r = RunToEnd(copy);

    ExpectWhole(0);
    ExpectWhole(2);
    EXPECT_FALSE(fs::exists(spoiled));
    ASSERT_TRUE(r.results[1][0].failed);
    EXPECT_NE(r.results[1][0].error.find("verifica fallita: " + spoiled), std::string::npos);
    EXPECT_TRUE(r.results[1][1].complete); // the rest of disk 2 is there
    for (int d : {0, 2}) {
        EXPECT_EQ(r.results[d][0].verifiedFiles, 1);
        ASSERT_EQ(r.results[d][0].hashes.size(), 1u);
        EXPECT_EQ(r.results[d][0].hashes[0].hash, r.results[2][0].hashes[0].hash);
    }
}

// A cancel stops every destination at once: each says so, and no final
// name holds less than its whole file.
TEST_F(TogetherCopyTest, CancelStopsEveryDestination)
{
    vt::TogetherCopy* running = nullptr;
    vt::CopyTuning tuning;
    tuning.writeFault = [&running](const std::string& target, std::int64_t off) {
        if (target.ends_with("/Film.avi") && off >= static_cast<std::int64_t>(3 * kChunk))
            running->Cancel();
        return 0;
    };
    vt::TogetherCopy copy(Sources(), Dests(tuning), vt::Existing::Replace, {}, 8 * kChunk, kChunk);
    running = &copy;
    ApartDevices(copy);
    Events r = RunToEnd(copy);

    int stopped = 0;
    for (int d = 0; d < 3; ++d) {
        // A destination whose writer had not begun when the cancel came has
        // no entry at all; the others end in the entry they were in.
        EXPECT_LE(r.results[d].size(), 1u) << d;
        if (!r.results[d].empty()) {
            EXPECT_TRUE(r.results[d].begin()->second.aborted) << d;
            ++stopped;
        }
        EXPECT_FALSE(fs::exists(Dest(d) + "/Film.avi")) << d;
        EXPECT_FALSE(fs::exists(Dest(d) + "/Serie")) << d;
        EXPECT_TRUE(TempFilesBelow(Dest(d)).empty()) << d;
    }
    EXPECT_GE(stopped, 1);
}

// The job in this mode: skip or replace is decided per destination, each
// destination ends with its own time, throughput and sound, the job's
// sound comes once.
TEST(TogetherJob, SkipIsDecidedPerDestination)
{
    ScratchDir src, dst, program;
    WriteFile(src / "A.avi", Pattern(200000, 4));
    WriteFile(src / "B.avi", Pattern(1000, 5));
    vt::ProgramState state;
    AddCopyEntry(state, src.path(), "A.avi", 200000);
    AddCopyEntry(state, src.path(), "B.avi", 1000);
    for (int d = 0; d < 3; ++d) {
        const std::string dir = dst / ("d" + std::to_string(d));
        fs::create_directories(dir);
        state.DestItems[static_cast<std::size_t>(state.DestCount++)].Directory = dir;
    }
    WriteFile(dst / "d1/A.avi", "mine"); // on disk 2 only
    WriteFile(program / "FineDest.wav", "RIFF");
    WriteFile(program / "FineJob.wav", "RIFF");

    struct View : vt::CopyJobView {
        std::vector<std::string> ended, texts;
        void SetEntryState(int, int) override {}
        void ScrollEntryIntoView(int) override {}
        void SetDestState(int, int) override {}
        void SetDestTexts(int row, const std::string& t, const std::string&) override
        {
            if (t != vt::kUnknownColumnText)
                texts.push_back(std::to_string(row) + " " + t);
        }
        void SetProgressMax(std::int64_t) override {}
        void SetProgressPosition(std::int64_t) override {}
        void SetTotalTime(const std::string&) override {}
        void SetStartEnabled(bool) override {}
        void EntryEnded(int row, int dest, int st) override
        {
            ended.push_back(std::to_string(row) + "@" + std::to_string(dest) + "=" + std::to_string(st));
        }
    } view;
    vt::RecordingUi ui;
    vt::DiskCopier copier;
    vt::CopyJobOptions options;
    options.together = true;
    options.skipExisting = true;
    options.programFolder = program.path() + "/";
    vt::CopyJobResult r = vt::RunCopyJob(state, state, options, view, ui, copier);

    EXPECT_FALSE(r.aborted);
    EXPECT_EQ(ReadFile(dst / "d1/A.avi"), "mine");
    EXPECT_EQ(ReadFile(dst / "d0/A.avi"), ReadFile(src / "A.avi"));
    EXPECT_EQ(ReadFile(dst / "d2/A.avi"), ReadFile(src / "A.avi"));
    const std::set<std::string> ended(view.ended.begin(), view.ended.end());
    const std::string copied = std::to_string(vt::kEntryCopied), skipped = std::to_string(vt::kEntrySkipped);
    EXPECT_EQ(ended, (std::set<std::string>{"0@0=" + copied, "0@1=" + skipped, "0@2=" + copied, "1@0=" + copied,
                                            "1@1=" + copied, "1@2=" + copied}));
    EXPECT_EQ(view.texts.size(), 3u);
    for (const auto& t : r.dests)
        EXPECT_TRUE(t.finished);
    std::vector<std::string> sounds;
    for (const auto& e : ui.events)
        if (e.kind == "sound")
            sounds.push_back(e.text.substr(e.text.rfind('/') + 1));
    EXPECT_EQ(sounds, (std::vector<std::string>{"FineDest.wav", "FineDest.wav", "FineDest.wav", "FineJob.wav"}));
}

// The terminal's line follows the destination that will end last.
TEST(TogetherProgress, TheLineShowsTheSlowestAndTheCountDone)
{
    vt::DestProgress fast, slow, done;
    fast.state = slow.state = vt::DestRun::Copying;
    fast.totalBytes = slow.totalBytes = done.totalBytes = 100 << 20;
    fast.doneBytes = 80 << 20;
    slow.doneBytes = 20 << 20;
    fast.secs = slow.secs = 2;
    slow.file = "/src/Film.avi";
    done.state = vt::DestRun::Done;
    done.doneBytes = done.totalBytes;
    const auto t = vt::MakeTogetherLine({fast, slow, done}, vt::ItalianFormat());
    EXPECT_EQ(t.slowest, 1);
    EXPECT_EQ(t.file, "Film.avi");
    EXPECT_EQ(t.figures.rfind("1 di 3 destinazioni finite  la più lenta: dest. 2  ", 0), 0u) << t.figures;
    EXPECT_NE(t.figures.find("10,00 MB/s  mancano 00:00:08"), std::string::npos) << t.figures;
}

} // namespace
