/*
 * Works out which disk, and which folder inside it, a folder lies on, and later finds that folder
 * again from what was stored. The mounts come from /proc/self/mountinfo. DeviceOf picks a block
 * device that can be trusted for each mount, and the disk's tags (or the kernel, as a fallback)
 * give its UUID. The identity is "uuid:" plus that UUID, together with the folder's path inside
 * the volume. MountTable reads the mounts with a UUID once, and Locate turns a stored identity
 * back into a current path, confirming each candidate by identifying it again. The file also
 * refuses catalogue files on network file systems and gives the default catalogue path.
 */
#include "catalog/MediumIdentity.h"

#include <blkid/blkid.h>
#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

#include "platform/DiskTags.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/Places.h"

namespace vt {

namespace {


// One line of /proc/self/mountinfo.
struct MountEntry {
    // Built from the line's major and minor numbers, so it compares directly with a stat's st_dev
    // or st_rdev.
    dev_t dev = 0;
    std::string root, mountPoint, fsType, source;
};

std::vector<MountEntry> ReadMountInfo()
{
    std::ifstream in("/proc/self/mountinfo");
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<MountEntry> out;
    // The whole file is read into one string first, and its lines are then parsed.
    for (MountLine& l : ReadMountLines(text.str()))
        out.push_back({makedev(l.major, l.minor), std::move(l.root), std::move(l.mountPoint), std::move(l.fsType),
                       std::move(l.source)});
    return out;
}

// Matches "fuse" and "fuse.<subtype>" but not "fuseblk", which DeviceOf treats on its own.
bool IsPlainFuse(const std::string& fsType) { return fsType == "fuse" || fsType.rfind("fuse.", 0) == 0; }

// The block device node of a mount; empty when it has none that can be
// trusted to be the disk. A plain FUSE file system names its source as it
// likes, so only fuseblk (whose device the kernel opened) counts; btrfs
// gives anonymous device numbers and names its device as the source.
std::string DeviceOf(const MountEntry& m)
{
    if (IsPlainFuse(m.fsType))
        return {};
    struct stat st {};
    const bool sourceIsDisk = !m.source.empty() && m.source[0] == '/' && stat(m.source.c_str(), &st) == 0 &&
                              S_ISBLK(st.st_mode);
    // With no usable device number to cross-check, the source counts only if it names a block
    // device node.
    if (m.fsType == "fuseblk" || major(m.dev) == 0)
        return sourceIsDisk ? m.source : std::string();
    // Otherwise the source counts only when the node it names is the very device mounted here.
    if (sourceIsDisk && st.st_rdev == m.dev)
        return m.source;
    // "/dev/root" and the like: the node of that device number.
    if (char* name = blkid_devno_to_devname(m.dev)) {
        std::string s = name;
        // The name blkid returns is heap-allocated, and this function owns it.
        std::free(name);
        return s;
    }
    return {};
}

std::string JoinInside(const std::string& root, const std::string& rest)
{
    // A root of "/" adds nothing, so root "/sub" with rest "/films" gives "/sub/films", while root
    // "/" with rest "" gives "/".
    std::string p = root == "/" ? std::string() : root;
    p += rest;
    return p.empty() ? "/" : p;
}

} // namespace

bool IsDiskIdentity(const std::string& volume) { return volume.rfind("uuid:", 0) == 0; }

MediumIdentity IdentifyMedium(const std::string& folder)
{
    char buf[PATH_MAX];
    // Resolving links first means two paths to the same folder yield the same identity.
    if (!realpath(folder.c_str(), buf))
        ThrowSystemError(errno, folder);
    const std::string real = buf;
    struct stat st {};
    if (stat(real.c_str(), &st) != 0)
        ThrowSystemError(errno, folder);

    MediumIdentity id;
    const std::vector<MountEntry> mounts = ReadMountInfo();
    DiskTags tags;
    if (const MountEntry* m = MountHolding(mounts, real)) {
        // With mount point "/media/d" and folder "/media/d/films", rest is "/films". Under mount
        // point "/" the whole path is the rest.
        const std::string rest = real == m->mountPoint ? "" : real.substr(m->mountPoint == "/" ? 0 : m->mountPoint.size());
        id.volumePath = JoinInside(m->root, rest);
        if (const std::string device = DeviceOf(*m); !device.empty()) {
            tags = ReadDiskTags(device);
            // A disk the user may not read, with no udev to name it: the
            // kernel still tells the UUID of some file systems (ext4, xfs).
            if (tags.uuid.empty())
                if (const int fd = open(real.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
                    tags.uuid = KernelFsUuid(fd);
                    close(fd);
                }
        }
    } else
        id.volumePath = real;
    // With no UUID found, the volume is left untouched, so IsDiskIdentity is false for it.
    if (!tags.uuid.empty())
        id.volume = "uuid:" + tags.uuid;
    const std::string name = ExtractFileName(real);
    // The disk's label is preferred, then the folder's name, then the full path when the name is
    // empty.
    id.label = tags.label.empty() ? (name.empty() ? real : name) : tags.label;
    // A medium that is one folder of a disk is named by the folder.
    if (id.volumePath != "/" && !name.empty())
        id.label = name;
    return id;
}

namespace {

bool SameMedium(const std::string& folder, const std::string& volume, const std::string& volumePath)
{
    struct stat st {};
    // A missing path, or one that is not a directory, is a different medium rather than an error.
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    try {
        // Any failure to identify the folder counts as "not this medium".
        const MediumIdentity id = IdentifyMedium(folder);
        return id.Known() && id.volume == volume && id.volumePath == volumePath;
    } catch (const PlatformError&) {
        return false;
    }
}

std::string WithSlash(std::string p) { return p.empty() || p.back() != '/' ? p + "/" : p; }

} // namespace

MountTable::MountTable()
{
    // Each disk is read once, however many times it is mounted.
    std::map<std::string, std::string> uuidOf;
    for (MountEntry& e : ReadMountInfo()) {
        const std::string device = DeviceOf(e);
        if (device.empty())
            continue;
        auto it = uuidOf.find(device);
        if (it == uuidOf.end()) {
            // A device whose tags give no UUID falls back to asking the kernel through the mount
            // point.
            std::string uuid = ReadDiskTags(device).uuid;
            if (uuid.empty())
                if (const int fd = open(e.mountPoint.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
                    uuid = KernelFsUuid(fd);
                    close(fd);
                }
            it = uuidOf.emplace(device, std::move(uuid)).first;
        }
        // Mounts with no UUID are dropped, since Locate can only match disk identities.
        if (!it->second.empty())
            mounts_.push_back({"uuid:" + it->second, std::move(e.root), std::move(e.mountPoint)});
    }
}

std::string MountTable::Locate(const std::string& volume, const std::string& volumePath,
                               const std::string& lastPath) const
{
    if (!IsDiskIdentity(volume))
        return {};
    // The caller's last known path is tried before any mount, so an unchanged location costs one
    // check.
    if (!lastPath.empty() && SameMedium(lastPath, volume, volumePath))
        return WithSlash(lastPath);
    for (const Mount& m : mounts_) {
        if (m.volume != volume)
            continue;
        // The medium must lie inside the part of the volume mounted there.
        std::string rest;
        // Only a volumePath inside the mounted subtree fits. For root "/sub", "/sub/films" gives
        // rest "/films", while "/subway" is skipped because the next character must be '/'.
        if (m.root == "/")
            rest = volumePath == "/" ? std::string() : volumePath;
        else if (volumePath == m.root)
            rest.clear();
        else if (volumePath.compare(0, m.root.size(), m.root) == 0 && volumePath[m.root.size()] == '/')
            rest = volumePath.substr(m.root.size());
        else
            continue;
        // Under mount point "/" the rest alone is the path, which avoids "//films".
        const std::string folder = (m.mountPoint == "/" && !rest.empty() ? std::string() : m.mountPoint) + rest;
        // Every candidate is confirmed by identifying it again, so a stale table entry or a wrong
        // subtree yields no path.
        if (SameMedium(folder, volume, volumePath))
            return WithSlash(folder);
    }
    return {};
}

std::string NetworkFileSystemName(std::int64_t fsType, const std::string& fuseSubtype)
{
    // Compared as 32 bits, so the same f_type value matches whatever width or sign statfs gives
    // it.
    switch (static_cast<std::uint32_t>(fsType)) {
    case 0x6969: return "NFS";
    case 0x517B: return "SMB";
    case 0xFF534D42: return "CIFS";
    case 0xFE534D42: return "SMB2";
    case 0x01021997: return "9P";
    case 0x00C36400: return "Ceph";
    case 0x73757245: return "Coda";
    case 0x5346414F: return "AFS";
    case 0x65735546: // FUSE: only its network kinds
        // For FUSE only these subtypes count as network file systems; every other FUSE mount is
        // allowed.
        for (const char* net : {"sshfs", "rclone", "s3fs", "gvfsd-fuse", "davfs", "curlftpfs"})
            if (fuseSubtype == net)
                return "FUSE " + fuseSubtype;
        return {};
    default: return {};
    }
}

void RefuseNetworkCatalog(const std::string& file)
{
    std::string folder = ExtractFilePath(file);
    // A bare file name lies in the current directory.
    if (folder.empty())
        folder = ".";
    struct statfs sf {};
    if (statfs(folder.c_str(), &sf) != 0)
        return; // the open that follows names the real fault
    std::string subtype;
    char buf[PATH_MAX];
    if (realpath(folder.c_str(), buf)) {
        const auto mounts = ReadMountInfo();
        // Only FUSE mounts carry a subtype, taken from the part of their type after "fuse.".
        if (const MountEntry* m = MountHolding(mounts, buf); m && m->fsType.rfind("fuse.", 0) == 0)
            subtype = m->fsType.substr(5);
    }
    const std::string net = NetworkFileSystemName(static_cast<std::int64_t>(sf.f_type), subtype);
    if (!net.empty())
        throw PlatformError("Il catalogo non può stare su un file system di rete (" + net + "): " + file);
}

std::string DefaultCatalogPath()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base;
    // Only an absolute XDG_DATA_HOME is used. Otherwise the path is built from HOME, which gives
    // "/.local/share" when HOME is unset.
    if (xdg && xdg[0] == '/')
        base = xdg;
    else {
        const char* home = std::getenv("HOME");
        base = std::string(home ? home : "") + "/.local/share";
    }
    return base + "/vantaro/catalogo.sqlite";
}

} // namespace vt
