#pragma once
// What one copy learns about each destination file system as it goes, so
// that a question a file system has answered once is not asked again for
// every file, and a flush reaches the driver that holds the data. On a FUSE
// disk (exfat-fuse, ntfs-3g) each call is a round trip through its driver:
// for hundreds of small files those round trips are most of the time.
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <sys/types.h>

namespace vt {

class DiskHabits {
public:
    // Says whether fsync of any one file on the FUSE disk holding `folder`
    // writes out its whole volume; empty: asks the disk's type (exfat-fuse
    // and ntfs-3g do).
    using WholeVolumeFn = std::function<bool(const std::string& folder)>;
    explicit DiskHabits(WholeVolumeFn wholeVolume = {});

    // Makes durable everything written so far on the file system holding
    // the open file `fd` (in `folder`, on device `dev`). The kernel passes
    // syncfs to no ordinary FUSE driver, so on a FUSE disk syncfs reaches
    // only the kernel's side of it; where the driver writes out its whole
    // volume on any fsync, one fsync of `fd` after it does the rest. 0, an
    // errno, or ENOTSUP where only an fsync of each file makes the files
    // durable (a FUSE driver not known to flush its whole volume).
    int FlushFileSystem(int fd, dev_t dev, const std::string& folder);

    // rename with RENAME_NOREPLACE: 0 or the errno. Where the file system
    // of `dev` refused the flag once, EINVAL at once: on FUSE the refusal
    // comes only after a lookup of the name through the driver.
    int RenameNoReplace(const std::string& from, const std::string& to, dev_t dev);

    // Whether a mode given to a file on `dev` is worth setting: false once
    // a file there did not keep the mode it was given (exFAT, FAT, and NTFS
    // without permissions show one mode for every file).
    bool KeepsModes(dev_t dev);
    // After setting `mode` on `fd` on `dev` (err: the call's errno, 0 done).
    void ModeSet(int fd, dev_t dev, mode_t mode, int err);

private:
    struct Habits {
        int wholeVolume = -1; // a FUSE driver's fsync flushes all: 1 yes, 0 no, -1 not asked
        bool noReplaceRefused = false;
        bool modesChecked = false, modesIgnored = false;
    };
    WholeVolumeFn wholeVolume_;
    std::mutex mutex_; // files are placed on two threads
    std::map<dev_t, Habits> of_;
};

} // namespace vt
