#pragma once
// Which disk a medium folder lives on, whatever its mount point today, and
// where the catalogue file may live.
#include <cstdint>
#include <string>
#include <vector>

namespace vt {

struct MediumIdentity {
    std::string volume;     // "uuid:..." from /dev/disk/by-uuid, else "fsid:...", else "label:..."
    std::string volumePath; // the medium folder inside its volume: "/" for the whole disk, "/Film/2019"
    std::string label;      // the volume label, else the medium folder's name
};

// Looks up the volume of `folder` (an existing folder): the by-uuid link
// whose block device is the folder's file system, else the file system id
// statfs gives, else the label; the path inside the volume from
// /proc/self/mountinfo (so a bind mount or another mount point of the same
// disk gives the same answer).
MediumIdentity IdentifyMedium(const std::string& folder);

// What is mounted now, read once from /proc/self/mountinfo, so that many
// media can be looked for without reading it again for each.
class MountTable {
public:
    MountTable();
    // Where the medium of that identity can be reached now, ending with "/";
    // empty when its disk is not plugged in. `lastPath` (where it was at the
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
