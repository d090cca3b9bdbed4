#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/Places.h"
#include "support/RealDisks.h"
#include "support/TestFolder.h"

using namespace vt;
namespace fs = std::filesystem;

namespace {

struct Scratch {
    Scratch() : dir(vt::test::FreshTestFolder("vt_places")) {}
    ~Scratch() { fs::remove_all(dir); }
    void Write(const std::string& rel, const std::string& text)
    {
        fs::create_directories(fs::path(dir + rel).parent_path());
        std::ofstream(dir + rel, std::ios::binary) << text;
    }
    std::string dir;
};

// The user-dirs file is looked for under XDG_CONFIG_HOME: each test says where.
struct ConfigHome {
    explicit ConfigHome(const std::string& d)
    {
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            saved = old, had = true;
        setenv("XDG_CONFIG_HOME", d.c_str(), 1);
    }
    ~ConfigHome() { had ? setenv("XDG_CONFIG_HOME", saved.c_str(), 1) : unsetenv("XDG_CONFIG_HOME"); }
    std::string saved;
    bool had = false;
};

} // namespace

// A machine's mount table as a desktop has it: the system disk, a USB disk
// under /media through FUSE, a disk on USB mounted by hand, and all that a
// file manager leaves out.
TEST(Places, DisksByLabelExternalFirstAndNothingElse)
{
    Scratch s;
    s.Write("sys/devices/pci0/usb2/2-1/block/sdc/sdc1/dev", "8:33");
    s.Write("sys/devices/pci0/ata1/block/sda/sda2/dev", "8:2");
    s.Write("sys/devices/pci0/ata1/block/sda/removable", "0");
    fs::create_directories(s.dir + "sysblock");
    fs::create_symlink(s.dir + "sys/devices/pci0/usb2/2-1/block/sdc/sdc1", s.dir + "sysblock/sdc1");
    fs::create_symlink(s.dir + "sys/devices/pci0/ata1/block/sda/sda2", s.dir + "sysblock/sda2");
    s.Write("mountinfo",
            "22 28 0:21 / /proc rw - proc proc rw\n"
            "24 28 0:6 / /dev rw - devtmpfs devtmpfs rw\n"
            "28 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
            "29 28 8:1 / /boot/efi rw - vfat /dev/sda1 rw\n"
            "30 28 0:30 / /run/user/1000 rw - tmpfs tmpfs rw\n"
            "31 28 8:17 / /media/u/My\\040Films rw - fuseblk /dev/sdb1 rw\n"
            "32 28 8:2 /home/u/shared /srv/shared rw - ext4 /dev/sda2 rw\n"
            "33 28 8:33 / /mnt/backup rw - ext4 /dev/sdc1 rw\n"
            "34 28 8:17 / /mnt/again rw - fuseblk /dev/sdb1 rw\n"
            "35 28 7:0 / /snap/core/1 ro - squashfs /dev/loop0 ro\n"
            "36 28 0:40 / /mnt/nas rw - nfs4 server:/films rw\n"
            "garbage line\n");
    PlaceSources src;
    src.mountInfoPath = s.dir + "mountinfo";
    src.sysBlockDir = s.dir + "sysblock";
    src.probe = [](const std::string& dev) -> DeviceFacts {
        if (dev == "/dev/sdb1")
            return {"FILM", "exfat"};
        if (dev == "/dev/sda2")
            return {"", "ext4"};
        return {};
    };
    src.space = [](const std::string&, std::int64_t& total, std::int64_t& free) {
        total = 32LL << 30;
        free = 12LL << 30;
    };
    const auto places = ListPlaces(src);
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(places[0].name, "backup"); // no label: the mount folder's name
    EXPECT_TRUE(places[0].external);     // on USB
    EXPECT_EQ(places[1].name, "FILM");
    EXPECT_EQ(places[1].path, "/media/u/My Films");
    EXPECT_EQ(places[1].fsType, "exfat"); // not "fuseblk"
    EXPECT_TRUE(places[1].external);
    EXPECT_EQ(places[2].name, "File system");
    EXPECT_FALSE(places[2].external);
    EXPECT_EQ(DiskMountPoints(places), (std::vector<std::string>{"/mnt/backup", "/media/u/My Films", "/"}));

    EXPECT_EQ(PlaceTooltip(places[1], ItalianFormat()),
              "exfat · 32,0 GB, 12,0 GB liberi\n/dev/sdb1 su /media/u/My Films\nDisco esterno");
    EXPECT_EQ(EjectCommands(places[1]),
              (std::vector<std::vector<std::string>>{{"udisksctl", "unmount", "--no-user-interaction", "-b", "/dev/sdb1"},
                                                     {"udisksctl", "power-off", "--no-user-interaction", "-b", "/dev/sdb1"}}));
    EXPECT_TRUE(EjectCommands(places[2]).empty()); // the system disk is not ejected
}

TEST(Places, HomeDesktopAndVideoWhereTheyExist)
{
    Scratch s;
    const std::string home = s.dir + "home";
    fs::create_directories(home + "/Scrivania");
    fs::create_directories(home + "/Filmati");
    ConfigHome cfg(s.dir + "cfg");
    PlaceSources src;
    src.home = home;
    src.mountInfoPath = s.dir + "none";

    // Without user-dirs.dirs, the usual names: no "Video" folder, no place.
    auto places = ListPlaces(src);
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0].kind, Place::Kind::Home);
    EXPECT_EQ(places[1].path, home + "/Scrivania");

    // The desktop's own names win; a kind set to the home folder is none.
    s.Write("cfg/user-dirs.dirs", "# comment\nXDG_DESKTOP_DIR=\"$HOME\"\nXDG_VIDEOS_DIR=\"$HOME/Filmati\"\n");
    places = ListPlaces(src);
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[1].kind, Place::Kind::Videos);
    EXPECT_EQ(places[1].name, "Filmati");
}

// A real disk plugged in shows by its label with its own file system, and
// goes when it is taken away.
TEST(Places, ALoopDiskComesAndGoes)
{
    for (auto kind : {vt::test::DiskKind::Ext4, vt::test::DiskKind::ExFat}) {
        VT_REAL_DISK_OR_SKIP(disk, kind, "VTPLACE", 16);
        auto find = [&] {
            for (const auto& p : ListPlaces())
                if (p.path == disk->Path())
                    return p;
            return Place{};
        };
        Place p = find();
        ASSERT_EQ(p.path, disk->Path()) << vt::test::DiskKindName(kind);
        EXPECT_EQ(p.label, "VTPLACE");
        EXPECT_EQ(p.name, "VTPLACE");
        EXPECT_EQ(p.fsType, kind == vt::test::DiskKind::Ext4 ? "ext4" : "exfat");
        EXPECT_TRUE(p.external);
        EXPECT_TRUE(p.loop);
        EXPECT_GT(p.totalBytes, 0);
        disk->Unmount();
        EXPECT_TRUE(find().path.empty());
    }
}
