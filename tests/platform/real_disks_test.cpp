// The suite's real disks must be what they say they are: a helper that
// quietly mounted nothing (or the wrong driver) would let every test on
// exFAT, NTFS and FAT32 pass on the folder beneath.
#include <fstream>
#include <sstream>

#include "support/RealDisks.h"

using vt::test::DiskKind;

namespace {

// The file system type of the mount at `folder`, as mountinfo gives it.
std::string MountType(const std::string& folder)
{
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string id, parent, devno, root, point, word;
        f >> id >> parent >> devno >> root >> point;
        if (point != folder)
            continue;
        while (f >> word && word != "-") {
        }
        std::string type;
        f >> type;
        return type;
    }
    return {};
}

} // namespace

TEST(RealDisks, EachKindIsMountedThroughItsDriverAndGoneAfterwards)
{
    const struct {
        DiskKind kind;
        const char* type;
    } cases[] = {
        {DiskKind::Ext4, "ext4"},
        {DiskKind::ExFat, "fuseblk"},
        {DiskKind::Ntfs, "fuseblk"},
        {DiskKind::Fat32, "fuse.fusefat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(vt::test::DiskKindName(c.kind));
        std::string folder, image;
        {
            VT_REAL_DISK_OR_SKIP(disk, c.kind, "VTTEST", 64);
            folder = disk->Path();
            image = disk->Image();
            EXPECT_EQ(MountType(folder), c.type);
            std::ofstream(folder + "/probe.avi") << "x";
            EXPECT_TRUE(std::filesystem::exists(folder + "/probe.avi"));
        }
        EXPECT_EQ(MountType(folder), "");
        EXPECT_FALSE(std::filesystem::exists(image));
    }
}
