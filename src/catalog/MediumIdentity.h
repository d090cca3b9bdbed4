#pragma once
// Which disk a medium folder lives on, whatever its mount point today, and
// where the catalogue file may live.
#include <cstdint>
#include <string>
#include <vector>

namespace vt {

struct MediumIdentity {
    // "uuid:" and the file system's UUID, read from its disk; empty when no
    // stable identity can be read (a network share, a plain FUSE file
    // system, a disk the user may not read and udev does not name).
    std::string volume;
    std::string volumePath; // the medium folder inside its volume: "/" for the whole disk, "/Film/2019"
    std::string label;      // the volume label, else the medium folder's name
    bool Known() const { return !volume.empty(); }
};

// How the catalogue stores the identity of a medium whose disk could not
// be identified: this prefix and a token of its own, so that it matches no
// disk ever plugged in, and two such media are never one.
inline constexpr const char* kUnknownVolumePrefix = "unknown:";
// True for a stored identity that names a disk (not an unknown one).
bool IsDiskIdentity(const std::string& volume);

// Looks up the volume of `folder` (an existing folder): the mount that
// holds it in /proc/self/mountinfo (the longest mount point before it),
// the block device of that mount (its device number, or for fuseblk and
// btrfs the device the mount names), and that device's UUID and label as
// libblkid reads them from the disk itself, else as blkid's cache or
// /dev/disk/by-uuid give them. The path inside the volume comes from the
// mount's root field, so a bind mount, a link or another mount point of
// the same disk, and a btrfs subvolume, give the same answer. The mount
// folder's name never stands for the disk.
MediumIdentity IdentifyMedium(const std::string& folder);

// What is mounted now, read once from /proc/self/mountinfo, so that many
// media can be looked for without reading it again for each.
class MountTable {
public:
    MountTable();
    // Where the medium of that identity can be reached now, ending with "/";
    // empty when its disk is not plugged in, or its identity is unknown. `lastPath` (where it was at the
    // scan) is tried first; then every mount of its volume, whatever its
    // mount point today. A place counts only when its identity is the same.
    std::string Locate(const std::string& volume, const std::string& volumePath, const std::string& lastPath) const;

private:
    struct Mount {
        std::string volume;     // as MediumIdentity::volume; empty when unknown
        std::string root;       // the folder of the volume mounted there
        std::string mountPoint;
    };
    std::vector<Mount> mounts_;
};

// The name of a network file system for statfs's f_type (and, for FUSE,
// the subtype of /proc/self/mountinfo, "sshfs" of "fuse.sshfs"); empty for a
// local one. SQLite's WAL needs shared memory that these do not give.
std::string NetworkFileSystemName(std::int64_t fsType, const std::string& fuseSubtype);

// Throws a PlatformError naming `file` when the folder that holds it is on
// a network file system.
void RefuseNetworkCatalog(const std::string& file);

// The catalogue file when none is given: $XDG_DATA_HOME/vantaro/catalogo.sqlite,
// else ~/.local/share/vantaro/catalogo.sqlite. The folder is not made here.
std::string DefaultCatalogPath();

} // namespace vt
