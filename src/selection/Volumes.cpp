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

namespace vt {

namespace {

std::vector<std::string_view> SplitBlanks(std::string_view line)
{
    std::vector<std::string_view> f;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        std::size_t j = i;
        while (j < line.size() && line[j] != ' ')
            ++j;
        if (j > i)
            f.push_back(line.substr(i, j - i));
        i = j;
    }
    return f;
}

bool ParseUnsigned(std::string_view s, unsigned& out)
{
    if (s.empty())
        return false;
    unsigned long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
        if (v > 0xFFFFFFFFul)
            return false;
    }
    out = static_cast<unsigned>(v);
    return true;
}

std::string Canonical(const std::string& path)
{
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// `mp` holds `path` when it is the path itself or a folder above it.
bool Holds(std::string_view mp, std::string_view path)
{
    if (mp == "/")
        return !path.empty() && path.front() == '/';
    if (path.size() < mp.size() || path.compare(0, mp.size(), mp) != 0)
        return false;
    return path.size() == mp.size() || path[mp.size()] == '/';
}

} // namespace

std::vector<MountEntry> ParseMountInfo(std::string_view text)
{
    std::vector<MountEntry> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() : nl + 1;

        auto f = SplitBlanks(line);
        // id parent major:minor root mount-point options [optional...] - type source super-options
        auto sep = std::find(f.begin() + std::min<std::size_t>(f.size(), 6), f.end(), std::string_view("-"));
        if (f.size() < 6 || sep == f.end() || f.end() - sep < 3)
            continue;
        MountEntry m;
        std::string_view dev = f[2];
        auto colon = dev.find(':');
        if (colon == std::string_view::npos || !ParseUnsigned(dev.substr(0, colon), m.major) ||
            !ParseUnsigned(dev.substr(colon + 1), m.minor))
            continue;
        m.mountPoint = DecodeMountField(f[4]);
        m.fsType = DecodeMountField(sep[1]);
        m.source = DecodeMountField(sep[2]);
        out.push_back(std::move(m));
    }
    return out;
}

std::optional<MountEntry> FindMount(const std::vector<MountEntry>& mounts, std::string_view path)
{
    const MountEntry* best = nullptr;
    for (const auto& m : mounts)
        if (Holds(m.mountPoint, path) && (!best || m.mountPoint.size() >= best->mountPoint.size()))
            best = &m;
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
