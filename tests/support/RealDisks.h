#pragma once
// Real disks for the tests: a small image of a chosen file system, attached
// to a loop device and mounted through the driver collectors' machines use
// (the kernel for ext4, exfat-fuse, ntfs-3g, fusefat), taken down again
// whatever the test's outcome. It needs root, loop devices, /dev/fuse and
// the tools; where one is missing Make() says which, and the test skips
// with that message (VT_REAL_DISK_OR_SKIP).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace vt::test {

enum class DiskKind { Ext4, ExFat, Ntfs, Fat32 };

inline const char* DiskKindName(DiskKind k)
{
    switch (k) {
    case DiskKind::Ext4: return "ext4";
    case DiskKind::ExFat: return "exfat";
    case DiskKind::Ntfs: return "ntfs";
    case DiskKind::Fat32: return "fat32";
    }
    return "?";
}

class RealDisk {
public:
    // Makes, attaches and mounts a disk of `sizeMb` MiB with `label`; null
    // with `why` filled when this machine cannot.
    static std::unique_ptr<RealDisk> Make(DiskKind kind, const std::string& label, int sizeMb, std::string& why)
    {
        if (geteuid() != 0) {
            why = "real disks need root (loop devices and mounts)";
            return nullptr;
        }
        if (access("/dev/loop-control", W_OK) != 0 || access("/dev/fuse", W_OK) != 0) {
            why = "no loop devices or no /dev/fuse here";
            return nullptr;
        }
        const char* tool = MkfsTool(kind);
        const char* driver = DriverTool(kind);
        if (!HaveTool(tool) || (driver && !HaveTool(driver))) {
            why = std::string("missing ") + tool + (driver ? std::string(" or ") + driver : std::string()) +
                  " (scripts/install-deps.sh installs them)";
            return nullptr;
        }
        std::unique_ptr<RealDisk> d(new RealDisk(kind));
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Numbered too, so that two disks of one test may share a label.
        static int made = 0;
        d->dir_ = (std::filesystem::temp_directory_path() /
                   ("vtdisk_" + std::to_string(getpid()) + "_" + (info ? info->name() : "x") + "_" + label + "_" +
                    std::to_string(++made)))
                      .string();
        std::error_code ec;
        std::filesystem::remove_all(d->dir_, ec);
        std::filesystem::create_directories(d->dir_ + "/mnt", ec);
        d->image_ = d->dir_ + "/disk.img";
        d->mnt_ = d->dir_ + "/mnt";
        if (Sh("truncate -s " + std::to_string(sizeMb) + "M " + Q(d->image_)) != 0 ||
            Sh(MkfsCommand(kind, label, d->image_)) != 0) {
            why = std::string("cannot make a ") + DiskKindName(kind) + " image";
            return nullptr;
        }
        if (!d->Attach() || !d->MountAt(d->mnt_)) {
            why = std::string("cannot attach or mount a ") + DiskKindName(kind) + " loop disk";
            return nullptr;
        }
        return d;
    }

    ~RealDisk()
    {
        Unmount();
        Detach();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    RealDisk(const RealDisk&) = delete;
    RealDisk& operator=(const RealDisk&) = delete;

    DiskKind Kind() const { return kind_; }
    // The folder where the disk is mounted now, without a trailing "/".
    const std::string& Path() const { return mnt_; }
    const std::string& Device() const { return loop_; }
    const std::string& Image() const { return image_; }
    // A folder beside the mount for the test's own use (sources, other
    // mount points), removed with the disk.
    std::string Scratch(const std::string& name) const
    {
        const std::string p = dir_ + "/" + name;
        std::error_code ec;
        std::filesystem::create_directories(p, ec);
        return p;
    }

    // Takes the disk away as a pull would (lazy, so open files do not hold it).
    void Unmount()
    {
        if (!mounted_)
            return;
        if (Sh("umount " + Q(mnt_)) != 0)
            Sh("umount -l " + Q(mnt_));
        mounted_ = false;
    }

    // Mounts the disk (again) at `folder`, which is created when missing.
    bool MountAt(const std::string& folder)
    {
        Unmount();
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        std::string cmd;
        switch (kind_) {
        case DiskKind::Ext4: cmd = "mount -t ext4 " + Q(loop_) + " " + Q(folder); break;
        case DiskKind::ExFat: cmd = "mount.exfat-fuse " + Q(loop_) + " " + Q(folder); break;
        case DiskKind::Ntfs: cmd = "ntfs-3g " + Q(loop_) + " " + Q(folder); break;
        case DiskKind::Fat32: cmd = "fusefat -o rw+ " + Q(loop_) + " " + Q(folder); break;
        }
        if (Sh(cmd) != 0)
            return false;
        mnt_ = folder;
        while (!mnt_.empty() && mnt_.back() == '/' && mnt_.size() > 1)
            mnt_.pop_back();
        mounted_ = true;
        if (kind_ == DiskKind::Ext4)
            Sh("chmod 1777 " + Q(mnt_)); // so a test may work on it as another user
        return true;
    }

    // Runs a shell command quietly; its exit status.
    static int Sh(const std::string& cmd)
    {
        const int st = std::system((cmd + " >/dev/null 2>&1").c_str());
        return st == -1 ? -1 : WEXITSTATUS(st);
    }
    // Quotes a path for the shell.
    static std::string Q(const std::string& s)
    {
        std::string r = "'";
        for (char c : s)
            r += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return r + "'";
    }

private:
    explicit RealDisk(DiskKind kind) : kind_(kind) {}

    static const char* MkfsTool(DiskKind k)
    {
        switch (k) {
        case DiskKind::Ext4: return "mkfs.ext4";
        case DiskKind::ExFat: return "mkfs.exfat";
        case DiskKind::Ntfs: return "mkfs.ntfs";
        case DiskKind::Fat32: return "mkfs.vfat";
        }
        return "";
    }
    static const char* DriverTool(DiskKind k)
    {
        switch (k) {
        case DiskKind::Ext4: return nullptr;
        case DiskKind::ExFat: return "mount.exfat-fuse";
        case DiskKind::Ntfs: return "ntfs-3g";
        case DiskKind::Fat32: return "fusefat";
        }
        return nullptr;
    }
    static bool HaveTool(const std::string& t)
    {
        return Sh("PATH=$PATH:/usr/sbin:/sbin command -v " + t) == 0;
    }
    static std::string MkfsCommand(DiskKind k, const std::string& label, const std::string& img)
    {
        switch (k) {
        case DiskKind::Ext4: return "mkfs.ext4 -q -F -L " + Q(label) + " " + Q(img);
        case DiskKind::ExFat: return "mkfs.exfat -L " + Q(label) + " " + Q(img);
        case DiskKind::Ntfs: return "mkfs.ntfs -F -Q -L " + Q(label) + " " + Q(img);
        case DiskKind::Fat32: return "mkfs.vfat -F 32 -n " + Q(label) + " " + Q(img);
        }
        return "false";
    }

    bool Attach()
    {
        FILE* p = popen(("losetup -f --show " + Q(image_) + " 2>/dev/null").c_str(), "r");
        if (!p)
            return false;
        char buf[128] = {};
        const bool got = fgets(buf, sizeof buf, p) != nullptr;
        pclose(p);
        if (!got)
            return false;
        loop_ = buf;
        while (!loop_.empty() && (loop_.back() == '\n' || loop_.back() == '\r'))
            loop_.pop_back();
        return !loop_.empty();
    }
    void Detach()
    {
        if (loop_.empty())
            return;
        for (int i = 0; i < 50 && Sh("losetup -d " + Q(loop_)) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        loop_.clear();
    }

    DiskKind kind_;
    std::string dir_, image_, mnt_, loop_;
    bool mounted_ = false;
};

} // namespace vt::test

// Declares `var`, a std::unique_ptr<RealDisk>, or skips the test with the
// reason the disk cannot be made here.
#define VT_REAL_DISK_OR_SKIP(var, kind, label, sizeMb)                                    \
    std::string var##_why;                                                                \
    auto var = ::vt::test::RealDisk::Make((kind), (label), (sizeMb), var##_why);          \
    if (!var)                                                                             \
    GTEST_SKIP() << var##_why
