/*
 * Builds the places list for a folder browser: the home folder and, where they exist, its desktop
 * and videos folders, then the file systems of block devices read from a mountinfo text.
 * ReadMountLines parses that text. ListPlaces keeps one whole-device mount per major:minor pair
 * and gives each its label (disk tags first, then udev's by-label links), type, sizes and external
 * flag, then sorts the disks external first and then by name. PlaceSources supplies every path and
 * optional probe and space callbacks, so other sources can be fed in. PlaceTooltip and
 * EjectCommands turn a finished Place into text and udisksctl command lines.
 */
#include "platform/Places.h"

#include "platform/DiskTags.h"


#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/Files.h"
#include "platform/Text.h"

namespace vt {

namespace {


std::string RealPath(const std::string& p)
{
    // realpath resolves every link and "." or ".."; a path that cannot be resolved gives an empty
    // string, which callers take as "unknown".
    char buf[PATH_MAX];
    return realpath(p.c_str(), buf) ? std::string(buf) : std::string();
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Mount points a file manager does not offer: the kernel's own folders,
// the runtime folders (but the desktop's /run/media), the boot partitions.
bool SystemMountPoint(const std::string& m)
{
    for (std::string_view top : {"/proc", "/sys", "/dev", "/run", "/boot", "/snap", "/var/lib", "/tmp/.mount_"}) {
        // /run/media/... is let through before any prefix is tried, so the "/run" entry never
        // catches the desktop's mounts.
        if (StartsWith(m, "/run/media/"))
            return false;
        // The prefix must be the whole path or end at a "/", so "/runner" is not taken for "/run".
        if (m == top || (StartsWith(m, top) && m.size() > top.size() && m[top.size()] == '/'))
            return true;
    }
    return false;
}

bool ReadsOne(const std::string& file)
{
    std::ifstream in(file);
    std::string v;
    // True only when the first whitespace-separated word is exactly "1"; a missing or unreadable
    // file counts as false.
    return in >> v && v == "1";
}

// A disk the user plugs in and takes away: on a USB bus, marked removable,
// an image attached to a loop device, or mounted where the desktop mounts
// such disks.
bool IsExternal(const std::string& device, const std::string& mountPoint, const std::string& sysBlockDir, bool& loop)
{
    // A link such as /dev/disk/by-uuid/... resolves to e.g. /dev/sdb1, whose name "sdb1" is then
    // looked up under sysBlockDir.
    std::string dev = RealPath(device);
    if (dev.empty())
        dev = device;
    const std::string name = ExtractFileName(dev);
    // `loop` is set before any early return, so the caller always gets a value for it.
    loop = StartsWith(name, "loop");
    if (loop || StartsWith(mountPoint, "/media/") || StartsWith(mountPoint, "/run/media/"))
        return true;
    const std::string sys = RealPath(sysBlockDir + "/" + name);
    if (sys.empty())
        return false;
    // The resolved sysfs path of a USB disk runs through a USB controller's folder, e.g.
    // ".../usb2/2-1/.../block/sdb/sdb1".
    if (sys.find("/usb") != std::string::npos)
        return true;
    // A partition's "removable" is its disk's, one folder up.
    return ReadsOne(sys + "/removable") || ReadsOne(ExtractFilePath(sys) + "removable");
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    // A file that cannot be opened gives an empty text, which the callers parse as no lines.
    s << in.rdbuf();
    return s.str();
}

} // namespace

bool MountPointHolds(std::string_view mp, std::string_view path)
{
    // The root mount point holds every absolute path.
    if (mp == "/")
        return !path.empty() && path.front() == '/';
    if (path.size() < mp.size() || path.compare(0, mp.size(), mp) != 0)
        return false;
    // The match must end at a "/", so "/mnt/a" holds "/mnt/a/b" but not "/mnt/ab".
    return path.size() == mp.size() || path[mp.size()] == '/';
}

std::vector<MountLine> ReadMountLines(std::string_view text)
{
    std::vector<MountLine> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // Steps past the newline; a last line without one still ends the loop, because pos then
        // exceeds the size.
        pos = end + 1;
        // id parent major:minor root mountpoint options [optional...] - fstype source superoptions
        std::vector<std::string_view> f;
        // Fields are split at single spaces; two spaces in a row would give an empty field.
        for (std::size_t p = 0; p < line.size();) {
            std::size_t q = line.find(' ', p);
            if (q == std::string_view::npos)
                q = line.size();
            f.push_back(line.substr(p, q - p));
            p = q + 1;
        }
        auto dash = std::find(f.begin(), f.end(), std::string_view("-"));
        // A usable line has at least the six fixed fields and a "-" separator followed by at least
        // the type and the source; any other line is skipped.
        if (f.size() < 6 || dash == f.end() || f.end() - dash < 3)
            continue;
        MountLine m;
        // The third field, e.g. "8:17", gives major 8 and minor 17; a field without ":" skips the
        // line.
        const std::string_view mm = f[2];
        const auto colon = mm.find(':');
        if (colon == std::string_view::npos)
            continue;
        m.major = static_cast<unsigned>(std::strtoul(std::string(mm.substr(0, colon)).c_str(), nullptr, 10));
        m.minor = static_cast<unsigned>(std::strtoul(std::string(mm.substr(colon + 1)).c_str(), nullptr, 10));
        m.root = DecodeMountField(f[3]);
        m.mountPoint = DecodeMountField(f[4]);
        m.fsType = DecodeMountField(dash[1]);
        m.source = DecodeMountField(dash[2]);
        out.push_back(std::move(m));
    }
    return out;
}

DeviceFacts ProbeDevice(const std::string& device, const std::string& byLabelDir)
{
    DeviceFacts facts;
    DiskTags tags;
    // A label read from the disk itself wins and ends the probe; its type is kept either way.
    if (ProbeDiskTags(device, tags)) {
        facts.label = tags.label;
        facts.fsType = tags.type;
    }
    if (!facts.label.empty())
        return facts;
    // Without read access to the device (an ordinary user), udev's links
    // still name it.
    const std::string target = RealPath(device);
    if (target.empty())
        return facts;
    try {
        for (const auto& e : ListFolder(byLabelDir, ListDetail::NamesAndKinds))
            if (RealPath(byLabelDir + "/" + e.name) == target) {
                facts.label = DecodeUdevName(e.name);
                break;
            }
    } catch (...) {
        // No by-label folder (a container without udev): no label.
    }
    return facts;
}

PlaceSources SystemPlaceSources()
{
    PlaceSources s;
    const char* home = getenv("HOME");
    s.home = home && *home ? home : "";
    // Trailing slashes are trimmed but a lone "/" is kept: "/home/u//" becomes "/home/u".
    while (s.home.size() > 1 && s.home.back() == '/')
        s.home.pop_back();
    return s;
}

std::string UserFolderOf(const std::string& home, const std::string& xdgKind)
{
    if (home.empty())
        return {};
    // user-dirs.dirs: XDG_DESKTOP_DIR="$HOME/Scrivania"
    const char* cfg = getenv("XDG_CONFIG_HOME");
    const std::string dirs = (cfg && *cfg ? std::string(cfg) : home + "/.config") + "/user-dirs.dirs";
    for (const auto& line : SplitTextLines(ReadText(dirs))) {
        // Only the first line with this key decides. For XDG_DESKTOP_DIR="$HOME/Scrivania", v is
        // "$HOME/Scrivania" and then home + "/Scrivania".
        const std::string key = "XDG_" + xdgKind + "_DIR=\"";
        if (!StartsWith(line, key) || line.back() != '"')
            continue;
        std::string v = line.substr(key.size(), line.size() - key.size() - 1);
        if (StartsWith(v, "$HOME"))
            v = home + v.substr(5);
        // A kind set to the home folder itself means "none".
        if (v != home && v != home + "/" && DirectoryExists(v))
            return v;
        // A matching line whose folder is unusable gives no folder, without trying the default
        // names below.
        return {};
    }
    // Reached only when no line matched; the Italian name is tried before the English one.
    std::vector<const char*> names;
    if (xdgKind == "DESKTOP")
        names = {"Scrivania", "Desktop"};
    else if (xdgKind == "VIDEOS")
        names = {"Video", "Videos"};
    for (const char* n : names)
        if (DirectoryExists(home + "/" + n))
            return home + "/" + n;
    return {};
}

static Place UserPlace(Place::Kind kind, std::string name, std::string path)
{
    Place p;
    p.kind = kind;
    p.name = std::move(name);
    p.path = std::move(path);
    return p;
}

std::vector<Place> ListPlaces(const PlaceSources& src)
{
    std::vector<Place> out;
    if (!src.home.empty() && DirectoryExists(src.home)) {
        out.push_back(UserPlace(Place::Kind::Home, "Home", src.home));
        if (auto d = UserFolderOf(src.home, "DESKTOP"); !d.empty())
            out.push_back(UserPlace(Place::Kind::Desktop, ExtractFileName(d), d));
        if (auto v = UserFolderOf(src.home, "VIDEOS"); !v.empty())
            out.push_back(UserPlace(Place::Kind::Videos, ExtractFileName(v), v));
    }

    std::vector<Place> disks;
    std::set<std::pair<unsigned, unsigned>> seen;
    for (const MountLine& m : ReadMountLines(ReadText(src.mountInfoPath))) {
        // A block device's whole file system, once per device (a second
        // mount of the same disk is the same place).
        if (!StartsWith(m.source, "/dev/") || m.root != "/" || SystemMountPoint(m.mountPoint) ||
            m.fsType == "squashfs" || m.fsType == "devtmpfs" || m.fsType == "tmpfs")
            continue;
        // The set holds each major:minor pair already listed, so a second mount of the same device
        // is skipped and the first one in the mountinfo text wins.
        if (!seen.insert({m.major, m.minor}).second)
            continue;
        Place p;
        p.kind = Place::Kind::Disk;
        p.path = m.mountPoint;
        p.device = m.source;
        const DeviceFacts facts = src.probe ? src.probe(m.source) : ProbeDevice(m.source, src.byLabelDir);
        p.label = facts.label;
        // FUSE mounts say "fuseblk": the file system tells its own type.
        p.fsType = StartsWith(m.fsType, "fuse") && !facts.fsType.empty() ? facts.fsType : m.fsType;
        if (src.space) {
            src.space(m.mountPoint, p.totalBytes, p.freeBytes);
        } else {
            struct statvfs sv {};
            if (statvfs(m.mountPoint.c_str(), &sv) == 0) {
                // f_bavail counts the blocks an ordinary user may use, so free space may be less
                // than total minus used; sizes are multiplied in 64 bits.
                p.totalBytes = static_cast<std::int64_t>(sv.f_blocks) * static_cast<std::int64_t>(sv.f_frsize);
                p.freeBytes = static_cast<std::int64_t>(sv.f_bavail) * static_cast<std::int64_t>(sv.f_frsize);
            }
        }
        // Fills p.loop as well, which EjectCommands uses to choose its second command.
        p.external = IsExternal(m.source, m.mountPoint, src.sysBlockDir, p.loop);
        if (!p.label.empty())
            p.name = p.label;
        else if (m.mountPoint == "/")
            p.name = "File system";
        else
            p.name = ExtractFileName(m.mountPoint);
        disks.push_back(std::move(p));
    }
    // stable_sort with external disks first, then case-blind names, then paths, so equal names
    // keep a fixed order.
    std::stable_sort(disks.begin(), disks.end(), [](const Place& a, const Place& b) {
        if (a.external != b.external)
            return a.external;
        if (int c = CompareNamesCaseBlind(a.name, b.name); c != 0)
            return c < 0;
        return a.path < b.path;
    });
    out.insert(out.end(), disks.begin(), disks.end());
    return out;
}

std::string PlaceTooltip(const Place& p, const FormatSettings& fs)
{
    if (p.kind != Place::Kind::Disk)
        return p.path;
    auto trim = [](std::string s) {
        s.erase(0, s.find_first_not_of(' '));
        return s;
    };
    std::string t = p.fsType;
    if (p.totalBytes > 0)
        t += " · " + trim(FormatSize(p.totalBytes, fs));
    // A zero free size is written as a plain "0"; FormatSize's leading spaces are trimmed.
    if (p.freeBytes >= 0)
        t += ", " + (p.freeBytes > 0 ? trim(FormatSize(p.freeBytes, fs)) : std::string("0")) + " liberi";
    t += "\n" + p.device + " su " + p.path;
    if (p.external)
        t += "\nDisco esterno";
    return t;
}

std::vector<std::vector<std::string>> EjectCommands(const Place& p)
{
    // Only an external disk with a known device can be ejected; anything else gets no commands.
    if (p.kind != Place::Kind::Disk || !p.external || p.device.empty())
        return {};
    // Unmount first, then power the disk off, or for a loop device detach the image with
    // loop-delete.
    std::vector<std::vector<std::string>> cmds{{"udisksctl", "unmount", "--no-user-interaction", "-b", p.device}};
    if (p.loop)
        cmds.push_back({"udisksctl", "loop-delete", "--no-user-interaction", "-b", p.device});
    else
        cmds.push_back({"udisksctl", "power-off", "--no-user-interaction", "-b", p.device});
    return cmds;
}

std::vector<std::string> DiskMountPoints(const std::vector<Place>& places)
{
    std::vector<std::string> out;
    // Keeps the disks' mount points in the list's order, leaving out home, desktop and videos.
    for (const auto& p : places)
        if (p.kind == Place::Kind::Disk)
            out.push_back(p.path);
    return out;
}

} // namespace vt
