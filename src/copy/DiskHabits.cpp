/*
 * Remembers, per destination device, what its file system answered once, behind one mutex because
 * files are placed on two threads. A flush runs syncfs and, on a FUSE disk, adds one fsync only
 * where the driver is judged to flush its whole volume; that judgement is made once per device. A
 * refused no-replace rename and a mode that did not stick are remembered the same way, so later
 * calls skip them.
 */
#include "copy/DiskHabits.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "selection/DiskType.h"

namespace vt {

namespace {

constexpr long kFuseMagic = 0x65735546;

// exfat-fuse flushes every file and its allocation tables, ntfs-3g the
// whole device, on the fsync of any file: one fsync stands for all.
bool DriverFlushesWholeVolume(const std::string& folder)
{
    const std::string type = DiskFactsOf(folder).type;
    return type == "exFAT" || type == "NTFS";
}

} // namespace

DiskHabits::DiskHabits(WholeVolumeFn wholeVolume)
    : wholeVolume_(wholeVolume ? std::move(wholeVolume) : WholeVolumeFn(DriverFlushesWholeVolume))
{
}

int DiskHabits::FlushFileSystem(int fd, dev_t dev, const std::string& folder)
{
    if (syncfs(fd) != 0)
        return errno;
    struct statfs fs {};
    if (fstatfs(fd, &fs) != 0)
        return errno;
    // Any file system other than FUSE is done after syncfs alone.
    if (fs.f_type != kFuseMagic)
        return 0;
    bool whole;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Habits& h = of_[dev];
        if (h.wholeVolume < 0)
            h.wholeVolume = wholeVolume_(folder) ? 1 : 0;
        whole = h.wholeVolume == 1;
    }
    if (!whole)
        return ENOTSUP;
    return fsync(fd) == 0 ? 0 : errno;
}

int DiskHabits::RenameNoReplace(const std::string& from, const std::string& to, dev_t dev)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Device 0 is never recorded, so such calls always try the real rename.
        if (dev != 0 && of_[dev].noReplaceRefused)
            return EINVAL;
    }
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    const int err = errno;
    // Only errors that say the flag itself is unsupported are remembered; EEXIST and the like stay
    // per call.
    if (dev != 0 && (err == EINVAL || err == ENOSYS || err == ENOTSUP || err == EOPNOTSUPP)) {
        std::lock_guard<std::mutex> lock(mutex_);
        of_[dev].noReplaceRefused = true;
    }
    return err;
}

bool DiskHabits::KeepsModes(dev_t dev)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return !of_[dev].modesIgnored;
}

void DiskHabits::ModeSet(int fd, dev_t dev, mode_t mode, int err)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Habits& h = of_[dev];
    // Only the first mode set on each device is checked; its outcome holds for the rest of the
    // copy.
    if (h.modesChecked)
        return;
    h.modesChecked = true;
    struct stat st {};
    // A failed call, or permission and special bits (07777) that read back different, both mark
    // the device as ignoring modes.
    if (err != 0)
        h.modesIgnored = true;
    else if (fstat(fd, &st) == 0 && (st.st_mode & 07777) != (mode & 07777))
        h.modesIgnored = true;
}

} // namespace vt
