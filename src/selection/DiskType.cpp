#include "selection/DiskType.h"

#include "platform/DiskTags.h"

#include <fstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace vt {

namespace {

constexpr std::int64_t kFatMaxFile = 0xFFFFFFFFll; // 4 GiB - 1: a 32-bit size field

// udev keeps what it probed of each block device, readable by any user,
// where the device itself is not.
DeviceType FromUdev(unsigned major, unsigned minor)
{
    DeviceType t;
    std::ifstream in("/run/udev/data/b" + std::to_string(major) + ":" + std::to_string(minor));
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with("E:ID_FS_TYPE="))
            t.type = line.substr(13);
        else if (line.starts_with("E:ID_FS_VERSION="))
            t.version = line.substr(16);
    }
    return t;
}

} // namespace

DeviceType DeviceTypeOf(const MountEntry& mount)
{
    DeviceType t;
    if (!mount.source.starts_with("/dev/"))
        return t;
    DiskTags tags;
    if (ProbeDiskTags(mount.source, tags)) {
        t.type = tags.type;
        t.version = tags.version;
    }
    if (t.type.empty()) {
        struct stat st {};
        if (stat(mount.source.c_str(), &st) == 0 && S_ISBLK(st.st_mode))
            t = FromUdev(major(st.st_rdev), minor(st.st_rdev));
    }
    return t;
}

DiskFacts DiskFactsOfTypes(const std::string& mountType, const std::string& deviceType,
                           const std::string& deviceVersion)
{
    DiskFacts f;
    std::string t = mountType;
    if (t == "fuseblk" || t == "fuse")
        t = deviceType;
    else if (t.starts_with("fuse."))
        t = t.substr(5);
    if (t == "vfat" || t == "msdos" || t == "fat" || t == "fusefat" || t == "fatfuse") {
        // libblkid says "FAT32", "FAT16" or "FAT12"; fusefat names no device.
        f.type = deviceVersion.starts_with("FAT") ? deviceVersion : "FAT";
        f.windowsNames = f.caseBlind = true;
        f.maxFileBytes = kFatMaxFile;
    } else if (t == "exfat") {
        f.type = "exFAT";
        f.windowsNames = f.caseBlind = true;
    } else if (t == "ntfs" || t == "ntfs3" || t == "ntfs-3g") {
        // ntfs-3g and ntfs3 keep "Film.avi" and "film.avi" apart, but the
        // disk is read on Windows too, which refuses these names.
        f.type = "NTFS";
        f.windowsNames = true;
    } else if (mountType == "fuseblk" && deviceType.empty()) {
        // A FUSE disk whose device we may not read: in practice exFAT or
        // NTFS, so their rules apply rather than none.
        f.type = "FUSE";
        f.windowsNames = f.caseBlind = true;
    } else {
        f.type = t;
    }
    return f;
}

DiskFacts DiskFactsOf(const std::string& folder, const VolumeSource& src)
{
    const auto m = MountOf(folder, src);
    if (!m)
        return {};
    DeviceType d;
    if (m->fsType == "fuseblk" || m->fsType == "vfat" || m->fsType == "msdos")
        d = DeviceTypeOf(*m);
    return DiskFactsOfTypes(m->fsType, d.type, d.version);
}

} // namespace vt
