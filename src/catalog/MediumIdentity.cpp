#include "catalog/MediumIdentity.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

#include "platform/Error.h"
#include "platform/Files.h"

namespace vt {

namespace {

// The by-uuid and by-label names escape bytes as "\xHH" (udev's way).
std::string UnescapeUdev(const std::string& s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x') {
            out += static_cast<char>(std::strtol(s.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 3;
        } else
            out += s[i];
    }
    return out;
}

// The entry of /dev/disk/<dir> whose block device is `dev`; empty when none.
std::string DiskLinkFor(const char* dir, dev_t dev)
{
    DIR* d = opendir(dir);
    if (!d)
        return {};
    std::string found;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        struct stat st {};
        if (stat((std::string(dir) + "/" + e->d_name).c_str(), &st) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == dev) {
            found = UnescapeUdev(e->d_name);
            break;
        }
    }
    closedir(d);
    return found;
}

// mountinfo escapes space, TAB, LF and backslash as octal "\ooo".
std::string UnescapeMountField(const std::string& s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size()) {
            out += static_cast<char>(std::strtol(s.substr(i + 1, 3).c_str(), nullptr, 8));
            i += 3;
        } else
            out += s[i];
    }
    return out;
}

struct MountEntry {
    std::string root, mountPoint, fsType;
};

// The mount holding `real` (a resolved path) on device `dev`: the longest
// mount point that is a prefix of it.
bool FindMount(const std::string& real, dev_t dev, MountEntry& out)
{
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    std::size_t best = 0;
    bool found = false;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string id, parent, majmin, root, mp;
        ls >> id >> parent >> majmin >> root >> mp;
        unsigned maj = 0, min = 0;
        if (std::sscanf(majmin.c_str(), "%u:%u", &maj, &min) != 2 || makedev(maj, min) != dev)
            continue;
        mp = UnescapeMountField(mp);
        const bool prefix = mp == "/" || real == mp || (real.compare(0, mp.size(), mp) == 0 && real[mp.size()] == '/');
        if (!prefix || mp.size() < best)
            continue;
        std::string field, fsType;
        while (ls >> field && field != "-") {
        }
        ls >> fsType;
        best = mp.size();
        out = {UnescapeMountField(root), mp, fsType};
        found = true;
    }
    return found;
}

std::string JoinInside(const std::string& root, const std::string& rest)
{
    std::string p = root == "/" ? std::string() : root;
    p += rest;
    return p.empty() ? "/" : p;
}

} // namespace

MediumIdentity IdentifyMedium(const std::string& folder)
{
    char buf[PATH_MAX];
    if (!realpath(folder.c_str(), buf))
        ThrowSystemError(errno, folder);
    const std::string real = buf;
    struct stat st {};
    if (stat(real.c_str(), &st) != 0)
        ThrowSystemError(errno, folder);

    MediumIdentity id;
    MountEntry m;
    if (FindMount(real, st.st_dev, m))
        id.volumePath = JoinInside(m.root, real == m.mountPoint ? "" : real.substr(m.mountPoint == "/" ? 0 : m.mountPoint.size()));
    else
        id.volumePath = real;
    const std::string name = ExtractFileName(real);
    id.label = DiskLinkFor("/dev/disk/by-label", st.st_dev);
    if (id.label.empty())
        id.label = name.empty() ? real : name;
    // A medium that is one folder of a disk is named by the folder.
    if (id.volumePath != "/" && !name.empty())
        id.label = name;

    if (std::string uuid = DiskLinkFor("/dev/disk/by-uuid", st.st_dev); !uuid.empty()) {
        id.volume = "uuid:" + uuid;
        return id;
    }
    struct statfs sf {};
    if (statfs(real.c_str(), &sf) == 0) {
        unsigned v[2];
        static_assert(sizeof v == sizeof sf.f_fsid);
        std::memcpy(v, &sf.f_fsid, sizeof v);
        if (v[0] != 0 || v[1] != 0) {
            char text[32];
            std::snprintf(text, sizeof text, "fsid:%08x%08x", v[0], v[1]);
            id.volume = text;
            return id;
        }
    }
    id.volume = "label:" + id.label;
    return id;
}

namespace {

// The "fsid:" identity of the file system holding `path`; empty when it has none.
std::string FsidVolume(const std::string& path)
{
    struct statfs sf {};
    if (statfs(path.c_str(), &sf) != 0)
        return {};
    unsigned v[2];
    static_assert(sizeof v == sizeof sf.f_fsid);
    std::memcpy(v, &sf.f_fsid, sizeof v);
    if (v[0] == 0 && v[1] == 0)
        return {};
    char text[32];
    std::snprintf(text, sizeof text, "fsid:%08x%08x", v[0], v[1]);
    return text;
}

bool SameMedium(const std::string& folder, const std::string& volume, const std::string& volumePath)
{
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    try {
        const MediumIdentity id = IdentifyMedium(folder);
        return id.volume == volume && id.volumePath == volumePath;
    } catch (const PlatformError&) {
        return false;
    }
}

std::string WithSlash(std::string p) { return p.empty() || p.back() != '/' ? p + "/" : p; }

} // namespace

MountTable::MountTable()
{
    // The by-uuid links by device, read once.
    std::map<dev_t, std::string> uuids;
    if (DIR* d = opendir("/dev/disk/by-uuid")) {
        while (dirent* e = readdir(d)) {
            struct stat st {};
            if (e->d_name[0] != '.' && stat((std::string("/dev/disk/by-uuid/") + e->d_name).c_str(), &st) == 0 &&
                S_ISBLK(st.st_mode))
                uuids.emplace(st.st_rdev, UnescapeUdev(e->d_name));
        }
        closedir(d);
    }
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string id, parent, majmin, root, mp, field, fsType;
        ls >> id >> parent >> majmin >> root >> mp;
        while (ls >> field && field != "-") {
        }
        ls >> fsType;
        unsigned maj = 0, min = 0;
        if (std::sscanf(majmin.c_str(), "%u:%u", &maj, &min) != 2)
            continue;
        Mount m{{}, UnescapeMountField(root), UnescapeMountField(mp)};
        if (auto it = uuids.find(makedev(maj, min)); it != uuids.end())
            m.volume = "uuid:" + it->second;
        // A file system id is asked of local file systems only: a network
        // one may keep statfs waiting, and no medium lives there.
        else if (fsType.rfind("fuse", 0) != 0 && fsType.rfind("nfs", 0) != 0 && fsType != "cifs" &&
                 fsType != "smb3" && fsType != "9p" && fsType != "ceph")
            m.volume = FsidVolume(m.mountPoint);
        if (!m.volume.empty())
            mounts_.push_back(std::move(m));
    }
}

std::string MountTable::Locate(const std::string& volume, const std::string& volumePath,
                               const std::string& lastPath) const
{
    if (!lastPath.empty() && SameMedium(lastPath, volume, volumePath))
        return WithSlash(lastPath);
    for (const Mount& m : mounts_) {
        if (m.volume != volume)
            continue;
        // The medium must lie inside the part of the volume mounted there.
        std::string rest;
        if (m.root == "/")
            rest = volumePath == "/" ? std::string() : volumePath;
        else if (volumePath == m.root)
            rest.clear();
        else if (volumePath.compare(0, m.root.size(), m.root) == 0 && volumePath[m.root.size()] == '/')
            rest = volumePath.substr(m.root.size());
        else
            continue;
        const std::string folder = (m.mountPoint == "/" && !rest.empty() ? std::string() : m.mountPoint) + rest;
        if (SameMedium(folder, volume, volumePath))
            return WithSlash(folder);
    }
    return {};
}

std::string NetworkFileSystemName(std::int64_t fsType, const std::string& fuseSubtype)
{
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
    if (folder.empty())
        folder = ".";
    struct statfs sf {};
    if (statfs(folder.c_str(), &sf) != 0)
        return; // the open that follows names the real fault
    std::string subtype;
    char buf[PATH_MAX];
    struct stat st {};
    MountEntry m;
    if (realpath(folder.c_str(), buf) && stat(buf, &st) == 0 && FindMount(buf, st.st_dev, m) &&
        m.fsType.rfind("fuse.", 0) == 0)
        subtype = m.fsType.substr(5);
    const std::string net = NetworkFileSystemName(static_cast<std::int64_t>(sf.f_type), subtype);
    if (!net.empty())
        throw PlatformError("Il catalogo non può stare su un file system di rete (" + net + "): " + file);
}

std::string DefaultCatalogPath()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (xdg && xdg[0] == '/')
        base = xdg;
    else {
        const char* home = std::getenv("HOME");
        base = std::string(home ? home : "") + "/.local/share";
    }
    return base + "/vantaro/catalogo.sqlite";
}

} // namespace vt
