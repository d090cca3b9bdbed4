#pragma once
// The places of the browser ("Risorse"): the user's home, Desktop and Video
// folders where they exist, then every mounted disk by its label, external
// disks first. A disk is a mount of a block device (kernel or FUSE) that
// holds its whole file system; pseudo file systems, bind mounts of a
// sub-folder and the system's own /boot are left out, as a file manager
// leaves them out. The sources are parameters so the tests can hand a
// made-up mount table, a fake /sys and a fake label reader.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Regional.h"

namespace vt {

// One line of /proc/self/mountinfo, its "\ooo" escapes decoded.
struct MountLine {
    unsigned major = 0, minor = 0;
    std::string root;       // the folder of the file system mounted here ("/": all of it)
    std::string mountPoint;
    std::string fsType;     // "ext4", "fuseblk", "fuse.sshfs"
    std::string source;     // "/dev/sdb1", "tmpfs", ...
};
std::vector<MountLine> ReadMountLines(std::string_view mountinfoText);

// Whether the mount point `mountPoint` is the absolute path `path` or a
// folder above it.
bool MountPointHolds(std::string_view mountPoint, std::string_view path);

// The mount of `mounts` (any type with a `mountPoint`) that holds `path`:
// the longest mount point that is the path or a folder above it; of mounts
// stacked on one point the last, which is the one in view. nullptr: none.
template <class Mount>
const Mount* MountHolding(const std::vector<Mount>& mounts, std::string_view path)
{
    const Mount* best = nullptr;
    for (const Mount& m : mounts)
        if (MountPointHolds(m.mountPoint, path) && (!best || m.mountPoint.size() >= best->mountPoint.size()))
            best = &m;
    return best;
}

// What the file system on a device says about itself.
struct DeviceFacts {
    std::string label;
    std::string fsType; // blkid's TYPE: "exfat", "ntfs", "vfat", "ext4"
};

struct Place {
    enum class Kind { Home, Desktop, Videos, Disk };
    Kind kind = Kind::Disk;
    std::string name;   // what the list shows
    std::string path;   // the folder it opens (a mount point for a disk)
    // Disks only:
    std::string device; // "/dev/sdb1"
    std::string label;  // empty when the file system has none
    std::string fsType; // the file system's own type where FUSE hides it
    std::int64_t totalBytes = -1, freeBytes = -1;
    bool external = false; // USB, removable, a loop-attached image, or mounted under /media
    bool loop = false;
    bool operator==(const Place&) const = default;
};

struct PlaceSources {
    std::string home;                                  // empty: no home places
    std::string mountInfoPath = "/proc/self/mountinfo";
    std::string sysBlockDir = "/sys/class/block";
    std::string byLabelDir = "/dev/disk/by-label";
    // Label and type of the file system on a device; empty: libblkid,
    // then the by-label folder.
    std::function<DeviceFacts(const std::string& device)> probe;
    // Size and free bytes of the file system at a folder; empty: statvfs.
    std::function<void(const std::string& path, std::int64_t& total, std::int64_t& free)> space;
};
// The machine's sources, with $HOME.
PlaceSources SystemPlaceSources();

// The places in the order the list shows them.
std::vector<Place> ListPlaces(const PlaceSources& src = SystemPlaceSources());

// The user's folder of an XDG kind ("DESKTOP", "VIDEOS") as
// ~/.config/user-dirs.dirs names it, else the usual names ("Desktop",
// "Scrivania"; "Video", "Videos"); empty when none of them exists.
std::string UserFolderOf(const std::string& home, const std::string& xdgKind);

// The label and type read from the device itself with libblkid (needs read
// access to it), else the by-label folder for the label.
DeviceFacts ProbeDevice(const std::string& device, const std::string& byLabelDir);

// "exfat · 32,0 GB, 12,3 GB liberi" and the device and folder, for the
// tooltip of a disk; the folder alone for the others.
std::string PlaceTooltip(const Place& p, const FormatSettings& fs);

// The commands that eject a disk through udisks2: unmount, then power the
// drive off (or detach the loop device). Empty for a place that is not an
// external disk.
std::vector<std::vector<std::string>> EjectCommands(const Place& p);

// The mount points of the disks among `places`, for the disk icon of the
// tree and the list.
std::vector<std::string> DiskMountPoints(const std::vector<Place>& places);

} // namespace vt
