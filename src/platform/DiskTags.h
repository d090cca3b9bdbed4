#pragma once
// What a disk says of its own file system: its UUID and label, read from
// the block device with libblkid (no udev needed, FUSE fuseblk disks too),
// else from udev's /dev/disk/by-uuid and by-label links.
#include <string>
#include <string_view>

namespace vt {

// mountinfo writes blank, tab, newline and backslash of a path as "\ooo".
std::string DecodeMountField(std::string_view s);
// udev writes the bytes of a label that are not safe in a file name (blank,
// "/", ...) as "\xHH" in the names of /dev/disk/by-label and by-uuid.
std::string DecodeUdevName(std::string_view s);

struct DiskTags {
    std::string uuid, label; // empty when not known
    std::string type, version; // blkid's TYPE ("exfat", "vfat", "ntfs") and VERSION ("FAT32")
};

// What the file system's superblock on `device` says of itself, read with
// libblkid; false when the device cannot be opened or holds no file system
// blkid knows. The one probe behind the catalogue's identity, the places'
// labels and a destination's type.
bool ProbeDiskTags(const std::string& device, DiskTags& tags);

// The tags of the file system on the block device `device` ("/dev/sdb1").
// Where the user may not read the device, udev's links for it are used;
// a cache of earlier probes is not, since a device node may hold another
// disk by now.
DiskTags ReadDiskTags(const std::string& device);

// The UUID the kernel gives for the file system holding the open file or
// folder `fd` (FS_IOC_GETFSUUID, any user, Linux 6.5 and later), in the
// form blkid writes it; empty when the kernel or the file system gives none
// or it is all zeros.
std::string KernelFsUuid(int fd);

} // namespace vt
