/*
 * Reads a block device's file-system identity in three ways: a libblkid superblock probe, a scan
 * of udev's /dev/disk link folders matched by device number, and the kernel's file-system UUID
 * request on an open descriptor. ReadDiskTags prefers the probe and falls back to the links only
 * when the device cannot be read. The two decoders undo the escapes of mountinfo fields and udev
 * link names.
 */
#include "platform/DiskTags.h"

#include <blkid/blkid.h>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <linux/types.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vt {

namespace {

bool IsOct(char c) { return c >= '0' && c <= '7'; }

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string DecodeMountField(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The size test keeps the three digits inside the text; digits 1, 3, 4 give 64 + 24 + 4 =
        // 92. A backslash without three octal digits is copied as it is.
        if (s[i] == '\\' && s.size() - i >= 4 && IsOct(s[i + 1]) && IsOct(s[i + 2]) && IsOct(s[i + 3])) {
            out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
            continue;
        }
        out += s[i];
    }
    return out;
}

std::string DecodeUdevName(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Digits 2 and f give 2 * 16 + 15 = 47; an incomplete or non-hex escape is copied as it
        // is.
        if (s[i] == '\\' && s.size() - i >= 4 && s[i + 1] == 'x' && HexDigit(s[i + 2]) >= 0 && HexDigit(s[i + 3]) >= 0) {
            out += static_cast<char>(HexDigit(s[i + 2]) * 16 + HexDigit(s[i + 3]));
            i += 3;
            continue;
        }
        out += s[i];
    }
    return out;
}

namespace {

// The entry of /dev/disk/<dir> whose block device is `dev`; empty when none.
std::string DiskLinkFor(const char* dir, dev_t dev)
{
    DIR* d = opendir(dir);
    if (!d)
        return {};
    std::string found;
    while (dirent* e = readdir(d)) {
        // Skips "." and ".." along with every other dot name.
        if (e->d_name[0] == '.')
            continue;
        struct stat st {};
        // stat follows the link to the device node, and the match is by device number, so the
        // link's own name does not matter.
        if (stat((std::string(dir) + "/" + e->d_name).c_str(), &st) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == dev) {
            found = DecodeUdevName(e->d_name);
            break;
        }
    }
    closedir(d);
    return found;
}

// Debian 12's kernel headers predate it.
struct FsUuid2 {
    // The request code below encodes this struct's size, so the layout of a length byte followed
    // by 16 bytes has to match what the kernel fills.
    __u8 len;
    __u8 uuid[16];
};
constexpr unsigned long kGetFsUuid = _IOR(0x15, 0, FsUuid2);

} // namespace

bool ProbeDiskTags(const std::string& device, DiskTags& tags)
{
    blkid_probe pr = blkid_new_probe_from_filename(device.c_str());
    if (!pr)
        return false;
    blkid_probe_enable_superblocks(pr, 1);
    blkid_probe_set_superblocks_flags(pr, BLKID_SUBLKS_UUID | BLKID_SUBLKS_LABEL | BLKID_SUBLKS_TYPE |
                                              BLKID_SUBLKS_VERSION);
    // blkid_do_safeprobe returns 0 only for one clear result; nothing found or an ambiguous result
    // leaves tags unchanged.
    const bool found = blkid_do_safeprobe(pr) == 0;
    if (found) {
        auto value = [pr](const char* name) {
            const char* v = nullptr;
            // A value not found, or found as null, becomes an empty string, so a disk without a
            // label has an empty label.
            return blkid_probe_lookup_value(pr, name, &v, nullptr) == 0 && v ? std::string(v) : std::string();
        };
        tags.uuid = value("UUID");
        tags.label = value("LABEL");
        tags.type = value("TYPE");
        tags.version = value("VERSION");
    }
    blkid_free_probe(pr);
    return found;
}

DiskTags ReadDiskTags(const std::string& device)
{
    DiskTags tags;
    // Where the device can be read its superblock is the answer, even when
    // it holds no UUID; udev's links only stand in for a device the user
    // may not open.
    if (ProbeDiskTags(device, tags) || access(device.c_str(), R_OK) == 0) {
        // A file system made without one (some images) has a UUID of zeros.
        if (tags.uuid.find_first_not_of("0-") == std::string::npos)
            tags.uuid.clear();
        return tags;
    }
    struct stat st {};
    // Only a block device has udev links; a readable image file has already returned above, and
    // anything else gives empty tags.
    if (stat(device.c_str(), &st) == 0 && S_ISBLK(st.st_mode)) {
        tags.uuid = DiskLinkFor("/dev/disk/by-uuid", st.st_rdev);
        tags.label = DiskLinkFor("/dev/disk/by-label", st.st_rdev);
    }
    return tags;
}

std::string KernelFsUuid(int fd)
{
    FsUuid2 u{};
    // Any length other than 16, or a failed request, gives no UUID.
    if (ioctl(fd, kGetFsUuid, &u) != 0 || u.len != 16)
        return {};
    bool zero = true;
    for (__u8 b : u.uuid)
        zero = zero && b == 0;
    if (zero)
        return {};
    char text[40];
    // Lowercase hex in 8-4-4-4-12 groups: 32 digits and 4 dashes, 36 characters, within the
    // 40-byte buffer.
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", u.uuid[0],
                  u.uuid[1], u.uuid[2], u.uuid[3], u.uuid[4], u.uuid[5], u.uuid[6], u.uuid[7], u.uuid[8], u.uuid[9],
                  u.uuid[10], u.uuid[11], u.uuid[12], u.uuid[13], u.uuid[14], u.uuid[15]);
    return text;
}

} // namespace vt
