#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "../media/MediaFixtures.h"
#include "app/ProgramState.h"
#include "media/MediaScan.h"
#include "platform/Error.h"
#include "platform/RecordingUi.h"
#include "selection/CopyList.h"

using namespace vt;
using namespace vt::test;

namespace {

// A tree that both walks meet in a collection: a plain file, a folder its
// reader may not open (mode 0), one it may list but not look into (r--),
// and a chain of folders whose path is longer than PATH_MAX, with a file
// and a title at its bottom.
struct HardTree {
    TempTree t;
    std::string top, deep;
    std::int64_t deepBytes = 0;

    HardTree()
    {
        top = t.Dir("top") + "/";
        t.File("top/a.bin", 100);
        t.Dir("top/locked");
        t.File("top/locked/x.bin", 7);
        t.Dir("top/noexec");
        t.File("top/noexec/y.bin", 5);
        CopyFixture("vga.avi", t.Path("top/noexec/n.avi"));

        // mkdirat from each folder: no single path to them fits the system.
        const std::string name(200, 'd');
        int dfd = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        deep = top;
        while (deep.size() <= PATH_MAX + 200) {
            if (mkdirat(dfd, name.c_str(), 0755) != 0)
                throw std::runtime_error("mkdirat failed");
            const int next = openat(dfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            close(dfd);
            dfd = next;
            deep += name + "/";
        }
        const std::string header = ReadWholeFile(MediaData("vga.avi"));
        auto put = [&](const char* file, const std::string& bytes) {
            const int fd = openat(dfd, file, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
                throw std::runtime_error("write failed");
            close(fd);
        };
        put("d.bin", std::string(1000, 'x'));
        put("deep.avi", header);
        close(dfd);
        deepBytes = 1000 + static_cast<std::int64_t>(header.size());
        chmod(t.Path("top/locked").c_str(), 0);
        chmod(t.Path("top/noexec").c_str(), 0644);
    }
    ~HardTree()
    {
        chmod(t.Path("top/locked").c_str(), 0755);
        chmod(t.Path("top/noexec").c_str(), 0755);
        // rm walks from descriptors too; the library's remove_all would stop
        // at the long path.
        std::system(("rm -rf '" + t.Path("top") + "'").c_str());
    }
};

// Runs `work` in a child that has given up root, so the locked folders are
// really locked; "" when that could not be done.
template <class F>
std::string Unprivileged(F&& work)
{
    ChildResult r = RunInChild([&] {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            return std::string("no unprivileged user");
        return work();
    });
    return r.finished ? r.text : "child failed: " + r.text;
}

std::string SkipText(const std::string& path, int err) { return path + " (" + SystemErrorText(err) + ")\n"; }

} // namespace

TEST(SkippedFolders, BothWalksTellWhatTheyCouldNotReadAndCountLongPaths)
{
    HardTree h;
    const std::string told = SkipText(h.top + "locked/", EACCES) + SkipText(h.top + "noexec/", EACCES);

    std::string out = Unprivileged([&] {
        ProgramState state;
        RecordingUi ui;
        std::ostringstream os;
        const SkippedFolderSink skipped = [&](const std::string& p, int err) { os << SkipText(p, err); };
        const bool done = GetFolderSize(state, state, h.top, ui, {}, skipped);
        os << "size " << state.FolderBytes << (done ? " done\n" : " stopped\n");
        ScanMedium(state, state, state.FilmArchive, h.top, ui, {true, {}, skipped});
        for (const auto& title : state.MediaTitles)
            os << title.Titolo << " " << (title.Path == h.deep) << " " << title.Ris << "\n";
        return os.str();
    });
    if (out == "no unprivileged user")
        GTEST_SKIP() << out;
    // The long path is walked and its title read; the two folders that
    // could not be read are told, in walk order, by each walk.
    EXPECT_EQ(out, told + "size " + std::to_string(100 + h.deepBytes) + " done\n" + told + "deep.avi 1 640 x 480\n");
}

TEST(SkippedFolders, TheCliNamesThemOnStderrAndFails)
{
    HardTree h;
    const std::string told = "vantaro-cli: cartella non letta: " + SkipText(h.top + "locked/", EACCES) +
                             "vantaro-cli: cartella non letta: " + SkipText(h.top + "noexec/", EACCES);
    std::string out = Unprivileged([&] {
        std::string text;
        for (const char* cmd : {"size", "scan"}) {
            // The child may not write in the tree, which root made.
            const std::string err = "/tmp/vt-skipped-err-" + std::to_string(getpid());
            CliRun r = RunCli(std::string(cmd) + " " + Q(h.top), err);
            unlink(err.c_str());
            text += std::to_string(r.status) + "\n" + r.err + "--\n";
            if (std::string(cmd) == "size")
                text += r.out;
        }
        return text;
    });
    if (out == "no unprivileged user")
        GTEST_SKIP() << out;
    EXPECT_EQ(out, "1\n" + told + "--\n" + std::to_string(100 + h.deepBytes) + "\t1,1 KB\t" + h.top + "\n" + "1\n" +
                       told + "--\n");
}
