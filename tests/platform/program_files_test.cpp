// The files that come with the program, found beside the executable or
// where the installed program keeps them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "InstallLayout.h"
#include "app/Settings.h"
#include "copy/CopyJob.h"
#include "media/PlayerLaunch.h"
#include "platform/ProgramFiles.h"
#include "platform/RecordingUi.h"
#include "support/TestFolder.h"

using namespace vt;
namespace fs = std::filesystem;

namespace {

// A prefix with bin/ and the data and helper folders as an install lays
// them out.
struct Prefix {
    std::string root = test::FreshTestFolder("vt-prefix");
    std::string bin = root + "bin/";
    std::string data = fs::path(bin + VT_DATA_FROM_BIN).lexically_normal().string() + "/";
    std::string helpers = fs::path(bin + VT_HELPERS_FROM_BIN).lexically_normal().string() + "/";
    Prefix()
    {
        fs::create_directories(bin);
        fs::create_directories(data);
        fs::create_directories(helpers);
    }
    ~Prefix() { fs::remove_all(root); }
};

void Put(const std::string& path, bool executable = false)
{
    std::ofstream(path) << "x";
    chmod(path.c_str(), executable ? 0755 : 0644);
}

} // namespace

TEST(ProgramFiles, BesideTheExecutableFirstThenTheInstalledFolder)
{
    struct Case {
        const char* what;
        bool beside, installed, executable;
        ProgramFileKind kind;
        const char* want; // "bin", "data", "helpers" or "" for none
    };
    const Case cases[] = {
        {"sound beside", true, false, false, ProgramFileKind::Data, "bin"},
        {"sound installed", false, true, false, ProgramFileKind::Data, "data"},
        {"sound in both", true, true, false, ProgramFileKind::Data, "bin"},
        {"sound nowhere", false, false, false, ProgramFileKind::Data, ""},
        {"launcher installed", false, true, true, ProgramFileKind::Helper, "helpers"},
        {"launcher in both", true, true, true, ProgramFileKind::Helper, "bin"},
        {"launcher not executable", false, true, false, ProgramFileKind::Helper, ""},
    };
    for (const auto& c : cases) {
        Prefix p;
        const std::string& installedIn = c.kind == ProgramFileKind::Data ? p.data : p.helpers;
        if (c.beside)
            Put(p.bin + "f", c.executable);
        if (c.installed)
            Put(installedIn + "f", c.executable);
        const std::string want = std::string(c.want) == "bin"    ? p.bin + "f"
                                 : std::string(c.want) == "data"    ? p.data + "f"
                                 : std::string(c.want) == "helpers" ? p.helpers + "f"
                                                                    : "";
        EXPECT_EQ(FindProgramFile(p.bin, "f", c.kind), want) << c.what;
    }
    // A folder of that name is no file.
    Prefix p;
    fs::create_directories(p.data + "d");
    EXPECT_EQ(FindProgramFile(p.bin, "d", ProgramFileKind::Data), "");
    EXPECT_EQ(FindProgramFile("", "d", ProgramFileKind::Data), "");
}

TEST(ProgramFiles, InstalledProgramPlaysItsVoicesAndFindsItsLauncher)
{
    Prefix p;
    Put(p.data + kJobVoice);
    Put(p.helpers + kSideBySidePlayer, true);
    RecordingUi ui;
    PlayVoice(ui, true, p.bin, kJobVoice);
    PlayVoice(ui, true, p.bin, kDestVoice); // not installed: silent
    ASSERT_EQ(ui.events.size(), 1u);
    EXPECT_EQ(ui.events[0].kind, "sound");
    EXPECT_EQ(ui.events[0].text, p.data + kJobVoice);
    EXPECT_EQ(SideBySidePlayerIn(p.bin), p.helpers + kSideBySidePlayer);
}

TEST(ProgramFiles, InstalledProgramWritesNoSettingsBesideItselfEvenForRoot)
{
    Prefix p;
    EXPECT_TRUE(IsInstalledProgram(p.bin));
    const std::string build = test::FreshTestFolder("vt-build");
    EXPECT_FALSE(IsInstalledProgram(build));
    setenv("XDG_CONFIG_HOME", (p.root + "config").c_str(), 1);
    // The folder of the executables can be written (it is the test's),
    // as every folder can for root.
    EXPECT_EQ(SettingsFilePath(p.bin), p.root + "config/vantaro/VT_CFG.cfg");
    EXPECT_EQ(SettingsFilePath(build), build + "VT_CFG.cfg");
    unsetenv("XDG_CONFIG_HOME");
    // Nor does it look for the archive beside itself: the user's home.
    EXPECT_EQ(DefaultArchiveFolder(p.bin), std::string(std::getenv("HOME")) + "/");
    EXPECT_EQ(DefaultArchiveFolder(build), build);
    fs::remove_all(build);
}
