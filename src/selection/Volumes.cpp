#include "selection/Volumes.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include "platform/DiskTags.h"
#include "platform/Files.h"
#include "platform/Places.h"

namespace vt {

namespace {

std::string Canonical(const std::string& path)
{
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

} // namespace

std::vector<MountEntry> ParseMountInfo(std::string_view text)
{
    std::vector<MountEntry> out;
    for (MountLine& l : ReadMountLines(text))
        out.push_back({l.major, l.minor, std::move(l.mountPoint), std::move(l.fsType), std::move(l.source)});
    return out;
}

std::optional<MountEntry> FindMount(const std::vector<MountEntry>& mounts, std::string_view path)
{
    const MountEntry* best = MountHolding(mounts, path);
    if (!best)
        return std::nullopt;
    return *best;
}

std::optional<MountEntry> MountOf(const std::string& path, const VolumeSource& src)
{
    // The mount is looked up by the folder the path really is: a link's
    // own text may lie on another disk than its target, whose free space
    // statvfs measures.
    const std::string real = Canonical(path);
    const std::string& where = real.empty() ? path : real;
    std::string text;
    try {
        text = ReadWholeFile(src.mountInfoPath);
    } catch (const std::exception&) {
        // No mount table (no /proc): the path has no known mount, so no
        // label; the free space is still read from the path itself.
        return std::nullopt;
    }
    return FindMount(ParseMountInfo(text), where);
}

std::int64_t FreeBytesOf(const std::string& path)
{
    struct statvfs sv {};
    if (path.empty() || statvfs(path.c_str(), &sv) != 0)
        return -1;
    return static_cast<std::int64_t>(sv.f_bavail) * static_cast<std::int64_t>(sv.f_frsize);
}

std::string LabelOfMount(const MountEntry& mount, const std::string& byLabelDir)
{
    // The disk itself first: there is no by-label folder without udev, and
    // none for a FUSE (fuseblk) disk's label. A plain FUSE mount's source
    // is any text its program chose.
    struct stat dev {};
    if (mount.fsType.rfind("fuse.", 0) != 0 && stat(mount.source.c_str(), &dev) == 0 && S_ISBLK(dev.st_mode))
        if (std::string label = ReadDiskTags(mount.source).label; !label.empty())
            return label;
    DIR* dir = opendir(byLabelDir.c_str());
    if (!dir)
        return {};
    std::vector<std::string> names;
    while (dirent* e = readdir(dir)) {
        std::string_view n = e->d_name;
        if (n != "." && n != "..")
            names.emplace_back(n);
    }
    closedir(dir);
    // Two labels for one device cannot happen with udev; sorting only makes
    // the answer the same on every run if a hand-made folder has them.
    std::sort(names.begin(), names.end());

    const std::string source = Canonical(mount.source);
    const dev_t device = makedev(mount.major, mount.minor);
    for (const auto& n : names) {
        std::string entry = byLabelDir + "/" + n;
        std::string target = Canonical(entry);
        bool match = !target.empty() && !source.empty() && target == source;
        if (!match) {
            // "/dev/root" and other aliases name the device differently:
            // the device number of the mount settles it.
            struct stat st {};
            match = stat(entry.c_str(), &st) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == device;
        }
        if (match)
            return DecodeUdevName(n);
    }
    return {};
}

std::string GetVolumeLabel(const std::string& path, const VolumeSource& src)
{
    auto m = MountOf(path, src);
    return m ? LabelOfMount(*m, src.byLabelDir) : std::string();
}

VolumeInfo ProbeVolume(const std::string& path, const VolumeSource& src)
{
    VolumeInfo v;
    if (auto m = MountOf(path, src)) {
        v.mountPoint = m->mountPoint;
        v.label = LabelOfMount(*m, src.byLabelDir);
    }
    // statvfs of the path asks the file system that holds it, which is the
    // mount found above; it also works where the mount point itself is out
    // of reach (a mount seen from inside a chroot).
    v.freeBytes = FreeBytesOf(path);
    return v;
}

} // namespace vt
