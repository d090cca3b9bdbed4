// The catalogue on real disks: which disk is which medium, whatever folder
// it is mounted at, and what CANCELLA and the scan may do there.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "catalog/StoredMedia.h"
#include "media/MediaScan.h"
#include "platform/RecordingUi.h"
#include "support/RealDisks.h"
#include "support/TestSupport.h"

using namespace vt;
using namespace vt::test;
namespace fs = std::filesystem;

namespace {

void WriteFile(const std::string& path, std::size_t bytes) { std::ofstream(path, std::ios::binary) << std::string(bytes, 'x'); }

// Unmounts `folder` when the test ends, whatever its outcome (declared
// after the disks, so it goes first).
struct MountGuard {
    std::string folder;
    ~MountGuard()
    {
        if (!folder.empty())
            RealDisk::Sh("umount " + RealDisk::Q(folder));
    }
};

// A medium scanned for the store: the files at the top of `folder`.
MediaState ScannedTop(const std::string& folder)
{
    MediaState media;
    media.MediaPath = folder + "/";
    WalkFlags walk;
    RecordingUi quiet;
    ScanMedium(media, walk, FilmArchive{}, media.MediaPath, quiet, {false, {}});
    return media;
}

} // namespace

// Two disks of one label mounted in turn at one folder stay two media, each
// with its own titles; one disk at another folder, a bind mount or a link
// is the same medium, with nothing changed. Through the kernel and FUSE.
TEST(CatalogDisks, DisksAreTakenByTheirIdentityNotTheirFolder)
{
    for (DiskKind kind : {DiskKind::ExFat, DiskKind::Ntfs, DiskKind::Ext4}) {
        SCOPED_TRACE(DiskKindName(kind));
        VT_REAL_DISK_OR_SKIP(a, kind, "FILMDISK", 64);
        VT_REAL_DISK_OR_SKIP(b, kind, "FILMDISK", 64);
        if (kind == DiskKind::Ntfs) { // mkfs.ntfs takes the serial from the clock: one second, one serial
            b->Unmount();
            ASSERT_EQ(RealDisk::Sh("ntfslabel --new-serial=1234ABCD5678EF90 " + Q(b->Device())), 0);
            ASSERT_TRUE(b->MountAt(b->Scratch("mnt")));
        }
        ASSERT_NE(IdentifyMedium(a->Path()).volume, IdentifyMedium(b->Path()).volume);
        WriteFile(a->Path() + "/Alien.avi", 10);
        WriteFile(a->Path() + "/Casablanca.avi", 10);
        WriteFile(b->Path() + "/Alien.avi", 20);
        WriteFile(b->Path() + "/Brazil.avi", 20);
        const std::string common = a->Scratch("comune/FILMDISK"), elsewhere = a->Scratch("altrove");
        const std::string db = " --db " + Q(a->Scratch("db") + "/c.sqlite"), err = a->Scratch("db") + "/err";

        ASSERT_TRUE(a->MountAt(common));
        CliRun r = RunCli("catalog add --no-res " + Q(common) + db, err);
        EXPECT_EQ(r.out, "FILMDISK\t2\n") << r.err;
        a->Unmount();
        ASSERT_TRUE(b->MountAt(common));
        r = RunCli("catalog add --no-res " + Q(common) + db, err);
        EXPECT_EQ(r.out, "FILMDISK (2)\t2\n") << r.err;
        r = RunCli("catalog find casablanca" + db, err);
        EXPECT_EQ(r.out.rfind("FILMDISK\tCasablanca.avi\t", 0), 0u) << r.out << r.err;
        b->Unmount();

        ASSERT_TRUE(a->MountAt(elsewhere));
        MountGuard bind{a->Scratch("bind")};
        ASSERT_EQ(RealDisk::Sh("mount --bind " + Q(elsewhere) + " " + Q(bind.folder)), 0);
        fs::create_directory_symlink(elsewhere, a->Scratch("db") + "/link");
        for (const std::string& place : {elsewhere, bind.folder, a->Scratch("db") + "/link"}) {
            r = RunCli("catalog add --no-res " + Q(place) + db, err);
            EXPECT_EQ(r.out, "FILMDISK\t2\naggiunti 0\ttolti 0\tcambiati 0\n") << place << ": " << r.err;
        }
        Catalog cat(a->Scratch("db") + "/c.sqlite");
        const auto places = ListMediaWithPlaces(cat);
        ASSERT_EQ(places.size(), 2u);
        EXPECT_FALSE(places[0].mountedAt.empty()); // FILMDISK, plugged in elsewhere
        EXPECT_EQ(places[1].mountedAt, "");         // FILMDISK (2) is not
    }
}

// A plain FUSE mount (fusefat) names no device: its medium is stored as of
// unknown identity, and said so; the next add wants the label.
TEST(CatalogDisks, PlainFuseMountIsOfUnknownIdentity)
{
    VT_REAL_DISK_OR_SKIP(disk, DiskKind::Fat32, "FATDISK", 64);
    WriteFile(disk->Path() + "/Alien.avi", 10);
    EXPECT_FALSE(IdentifyMedium(disk->Path()).Known());
    const std::string db = " --db " + Q(disk->Scratch("db") + "/c.sqlite"), err = disk->Scratch("db") + "/err";
    CliRun r = RunCli("catalog add --no-res " + Q(disk->Path()) + db, err);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find(kUnknownIdentityText), std::string::npos) << r.err;
    r = RunCli("catalog add --no-res " + Q(disk->Path()) + db, err);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("--label"), std::string::npos) << r.err;
    r = RunCli("catalog add --no-res " + Q(disk->Path()) + " --label mnt" + db, err);
    EXPECT_EQ(r.out, "mnt\t1\naggiunti 0\ttolti 0\tcambiati 0\n") << r.err;
}

namespace {

// Answers the delete's question after swapping the disks under the folder.
class SwappingUi : public RecordingUi {
public:
    std::function<void()> whileAsked;
    bool Confirm(MsgIcon icon, const std::string& text) override
    {
        if (whileAsked)
            whileAsked();
        return RecordingUi::Confirm(icon, text);
    }
};

} // namespace

// CANCELLA on a stored medium's list with another disk at its folder, even
// one swapped in while the question was open, deletes nothing; with the
// medium itself plugged in it deletes.
TEST(CatalogDisks, DeleteOnlyFromTheStoredDisk)
{
    VT_REAL_DISK_OR_SKIP(a, DiskKind::Ext4, "DISCOA", 32);
    VT_REAL_DISK_OR_SKIP(b, DiskKind::Ext4, "DISCOB", 32);
    const std::string folder = a->Scratch("FILM");
    WriteFile(a->Path() + "/Alien.avi", 10);
    WriteFile(b->Path() + "/Alien.avi", 20);
    ASSERT_TRUE(a->MountAt(folder));
    Catalog cat(a->Scratch("db") + "/c.sqlite", CatalogOpen::CreateIfMissing);
    StoreScan(cat, ScannedTop(folder), "A");
    a->Unmount();
    ASSERT_TRUE(b->MountAt(folder));

    MediaState media;
    EXPECT_EQ(OpenStoredMedium(cat, "A", media), "");
    SwappingUi ui;
    ui.replies = {true};
    EXPECT_EQ(DeleteListedTitle(media, 0, ui, true), DeleteOutcome::Refused);
    EXPECT_TRUE(fs::exists(folder + "/Alien.avi"));

    // Plugged in when the list opened, swapped while the question was open.
    b->Unmount();
    ASSERT_TRUE(a->MountAt(folder));
    ASSERT_FALSE(OpenStoredMedium(cat, "A", media).empty());
    ui.whileAsked = [&] {
        a->Unmount();
        b->MountAt(folder);
    };
    ui.replies = {true};
    EXPECT_EQ(DeleteListedTitle(media, 0, ui, true), DeleteOutcome::Refused);
    EXPECT_EQ(fs::file_size(folder + "/Alien.avi"), 20u);
    EXPECT_EQ(ui.Messages().back(), PlugInToDeleteText("A"));

    b->Unmount();
    ASSERT_TRUE(a->MountAt(folder));
    ui.whileAsked = nullptr;
    ui.replies = {true};
    EXPECT_EQ(DeleteListedTitle(media, 0, ui, true), DeleteOutcome::Deleted);
    EXPECT_FALSE(fs::exists(folder + "/Alien.avi"));
}

// An ordinary user scanning a whole ext4 disk passes over its lost+found
// (root's, 0700) and the scan is complete; any other folder it cannot read
// still makes the scan incomplete, lost+found too when not at the top.
TEST(CatalogDisks, LostAndFoundAtTheTopIsPassedOver)
{
    VT_REAL_DISK_OR_SKIP(disk, DiskKind::Ext4, "SCANDISK", 32);
    ASSERT_TRUE(fs::exists(disk->Path() + "/lost+found"));
    WriteFile(disk->Path() + "/Alien.avi", 10);
    const struct {
        const char* closed; // a folder made root's, 0700
        bool complete;
    } cases[] = {{nullptr, true}, {"Film/lost+found", false}, {"Privata", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.closed ? c.closed : "only lost+found");
        if (c.closed) {
            fs::create_directories(disk->Path() + "/" + c.closed);
            chmod((disk->Path() + "/" + c.closed).c_str(), 0700);
        }
        const auto got = RunInChild([&] {
            if (setgid(65534) != 0 || setuid(65534) != 0)
                return std::string("no setuid");
            const MediaState media = ScannedTop(disk->Path());
            return std::string(media.MediaScanComplete ? "complete" : "incomplete") + " " +
                   std::to_string(media.MediaTitles.size());
        });
        EXPECT_EQ(got.text, std::string(c.complete ? "complete" : "incomplete") + " 1");
        if (c.closed)
            fs::remove_all(disk->Path() + "/" + std::string(c.closed).substr(0, std::string(c.closed).find('/')));
    }
}
