#pragma once
// What kind of file system a destination is on, and what it can hold: the
// type shown in the destination list, whether it takes only the names
// Windows takes, whether it tells letter case apart, and the largest file
// it can hold. FUSE mounts all say "fuseblk", so the type of such a disk is
// read from its block device (libblkid, else udev's record of it).
#include <cstdint>
#include <string>

#include "selection/Volumes.h"

namespace vt {

struct DiskFacts {
    std::string type;          // as the user knows it: "exFAT", "NTFS", "FAT32", "ext4", ...; empty unknown
    bool windowsNames = false; // refuses the names Windows refuses (exFAT, FAT, NTFS as Windows sees it)
    bool caseBlind = false;    // "Film.avi" and "film.avi" are one name
    std::int64_t maxFileBytes = -1; // the largest file it holds, -1 no limit known

    bool HasLimits() const { return windowsNames || caseBlind || maxFileBytes >= 0; }
};

// The facts of a mount of type `mountType` (mountinfo's type, "fuseblk",
// "fuse.fusefat", "vfat") whose device holds `deviceType` (libblkid's
// TYPE: "exfat", "ntfs", "vfat"; empty when it could not be read) with
// `deviceVersion` (libblkid's VERSION, "FAT32" for a FAT32 disk).
DiskFacts DiskFactsOfTypes(const std::string& mountType, const std::string& deviceType,
                           const std::string& deviceVersion = {});

// The facts of the disk that holds `folder`.
DiskFacts DiskFactsOf(const std::string& folder, const VolumeSource& src = {});

// The file system type and version of a block device, by libblkid (which
// needs read access to the device), else from udev's record of the device
// under /run/udev/data. Empty when neither tells.
struct DeviceType {
    std::string type, version;
};
DeviceType DeviceTypeOf(const MountEntry& mount);

} // namespace vt
