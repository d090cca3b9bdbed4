// Every destination at once on real disks: one that fills up, one mounted
// read-only and one whose FUSE driver dies in the middle of a file each
// fail alone, with nothing half-written under a final name, while the
// others get the whole list.
#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <fstream>
#include <thread>

#include "CopyTestUtil.h"
#include "copy/CopyJob.h"
#include "platform/RecordingUi.h"
#include "support/RealDisks.h"

namespace {

using namespace vt::copytest;
namespace fs = std::filesystem;

// Discards every view update, so the job runs without any window behind it.
struct NullView : vt::CopyJobView {
    void SetEntryState(int, int) override {}
    void ScrollEntryIntoView(int) override {}
    void SetDestState(int, int) override {}
    void SetDestTexts(int, const std::string&, const std::string&) override {}
    void SetProgressMax(std::int64_t) override {}
    void SetProgressPosition(std::int64_t) override {}
    void SetTotalTime(const std::string&) override {}
    void SetStartEnabled(bool) override {}
};

// The process of the FUSE driver that serves `device`, or -1.
pid_t DriverOf(const std::string& device)
{
    // Walks /proc and reads each process's command line, looking for an exFAT FUSE process serving
    // this device.
    DIR* proc = opendir("/proc");
    if (!proc)
        return -1;
    pid_t found = -1;
    while (dirent* de = readdir(proc)) {
        // Entries such as "self" or "sys" parse to 0 and are skipped, so only numeric process
        // directories are read.
        const pid_t pid = static_cast<pid_t>(std::atoi(de->d_name));
        if (pid <= 0)
            continue;
        std::ifstream in("/proc/" + std::string(de->d_name) + "/cmdline", std::ios::binary);
        // The command line holds its arguments separated by NUL bytes, read whole as binary.
        std::string cmd((std::istreambuf_iterator<char>(in)), {});
        // Appending '\0' matches the device only as a complete argument, so a longer device path
        // sharing its prefix is not taken. If several processes match, the last one read wins.
        if (cmd.find("exfat") != std::string::npos && cmd.find(device + '\0') != std::string::npos)
            found = pid;
    }
    closedir(proc);
    return found;
}

// Four destinations in one together-mode run: index 0 is too small for the film, 1 is read-only, 2
// is exFAT and loses its driver, 3 must receive everything.
TEST(RealDiskTogether, FullReadOnlyAndUnpluggedDisksFailAlone)
{
    VT_REAL_DISK_OR_SKIP(small, vt::test::DiskKind::Ext4, "PICCOLO", 8);
    VT_REAL_DISK_OR_SKIP(readOnly, vt::test::DiskKind::Ext4, "SOLALETTURA", 16);
    VT_REAL_DISK_OR_SKIP(pulled, vt::test::DiskKind::ExFat, "STACCATO", 64);
    VT_REAL_DISK_OR_SKIP(good, vt::test::DiskKind::Ext4, "BUONO", 64);
    // The remount happens before the job, so every write to that disk fails from the start.
    ASSERT_EQ(vt::test::RealDisk::Sh("mount -o remount,ro " + readOnly->Path()), 0);
    // The driver's pid must be found before the copy, because the fault hook kills it mid-file.
    const pid_t driver = DriverOf(pulled->Device());
    ASSERT_GT(driver, 0) << "no driver for " << pulled->Device();

    const std::string src = good->Scratch("src");
    WriteFile(src + "/Film.avi", Pattern(12 << 20, 1));
    WriteFile(src + "/Nota.txt", "breve");
    vt::ProgramState state;
    AddCopyEntry(state, src, "Film.avi", 12 << 20);
    AddCopyEntry(state, src, "Nota.txt", 5);
    for (const auto* d : {&small, &readOnly, &pulled, &good})
        state.DestItems[static_cast<std::size_t>(state.DestCount++)].Directory = (*d)->Path();

    // The exFAT disk's driver goes away once part of the film is written.
    vt::CopyTuning tuning;
    // Fires at most once, through the mutable flag, when the pulled disk's film reaches 4 MiB (4
    // << 20 = 4194304). The 200 ms pause gives the killed driver time to go away before the
    // copier's write carries on. Returning 0 injects no fault of its own.
    tuning.writeFault = [&, killed = false](const std::string& target, std::int64_t off) mutable {
        if (!killed && target == pulled->Path() + "/Film.avi" && off >= (4 << 20)) {
            killed = true;
            kill(driver, SIGKILL);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return 0;
    };
    vt::DiskCopier copier(nullptr, tuning);
    NullView view;
    vt::RecordingUi ui;
    vt::CopyJobOptions options;
    // Together mode copies every entry to all destinations in one job, which is what lets one disk
    // fail without the others.
    options.together = true;
    options.vocal = false;
    const vt::CopyJobResult r = vt::RunCopyJob(state, state, options, view, ui, copier);

    EXPECT_FALSE(r.aborted);
    EXPECT_EQ(ReadFile(good->Path() + "/Film.avi"), ReadFile(src + "/Film.avi"));
    EXPECT_EQ(ReadFile(good->Path() + "/Nota.txt"), "breve");
    // Index 3 is the good disk, the only one expected to finish as done.
    EXPECT_EQ(vt::DestEndState(r.dests[3]), vt::kDestDone);
    EXPECT_TRUE(r.dests[0].diskFull);
    EXPECT_FALSE(fs::exists(small->Path() + "/Film.avi"));
    EXPECT_TRUE(TempFilesBelow(small->Path()).empty());
    // The first argument is the entry and the second the destination: entry 0 is the film and
    // entry 1 the note, in the order they were added.
    EXPECT_EQ(r.Outcome(0, 1), vt::EntryOutcome::Failed);
    EXPECT_EQ(r.Outcome(1, 1), vt::EntryOutcome::Failed);
    EXPECT_EQ(r.Outcome(0, 2), vt::EntryOutcome::Failed);
    for (int d = 0; d < 3; ++d)
        EXPECT_NE(vt::DestEndState(r.dests[static_cast<std::size_t>(d)]), vt::kDestDone) << d;
    std::set<int> failedDests;
    for (const auto& f : r.failures)
        failedDests.insert(f.dest);
    // The failures must name exactly destinations 0, 1 and 2, never the good one.
    EXPECT_EQ(failedDests, (std::set<int>{0, 1, 2}));
}

} // namespace
