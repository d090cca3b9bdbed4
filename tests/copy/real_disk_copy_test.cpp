// The copier, the plan and the rename primitive on the disks collectors
// plug in: exFAT and NTFS through FUSE, FAT32 through fusefat, ext4, each a
// real mount of a loop device (skipped where this machine cannot make one).
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "copy/CopyPlan.h"
#include "copy/DiskHabits.h"
#include "copy/FileCopy.h"
#include "copy/CopyTestUtil.h"
#include "platform/Files.h"
#include "selection/DiskType.h"
#include "support/RealDisks.h"
#include "support/TestSupport.h"

using vt::test::DiskKind;
using vt::test::RealDisk;
using namespace vt::copytest;

namespace {

std::set<std::string> Names(const std::string& folder)
{
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        out.insert(e.path().filename().string());
    return out;
}

// Every temporary name of the copier and of the case rename under `root`.
std::vector<std::string> Leftovers(const std::string& root)
{
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        const std::string n = e.path().filename().string();
        if (vt::IsTempName(n) || n.ends_with(".vtcase"))
            out.push_back(e.path().string());
    }
    return out;
}

std::string Quote(const std::string& s) { return RealDisk::Q(s); }

} // namespace

// The names Windows file systems refuse, each with its reason, and the
// look-alike each is copied under when asked.
TEST(CopyPlan, NamesWindowsRefusesAndTheirLookAlikes)
{
    vt::DiskFacts exfat = vt::DiskFactsOfTypes("fuseblk", "exfat");
    const struct {
        const char* name;
        const char* reason; // a part of it; null: taken
        const char* lookAlike;
    } cases[] = {
        {"Alien: Covenant.avi", "il carattere ':' non è ammesso su un disco exFAT", "Alien - Covenant.avi"},
        {"Che?.avi", "'?'", "Che.avi"},
        {"a*b.avi", "'*'", "a-b.avi"},
        {"\"x\".avi", "'\"'", "'x'.avi"},
        {"x|y.avi", "'|'", "x-y.avi"},
        {"a\\b.avi", "'\\'", "a-b.avi"},
        {"<x>.avi", "'<'", "(x).avi"},
        {"tab\there.avi", "0x09", "tabhere.avi"},
        {"Film.", "finisce con un punto", "Film"},
        {"Film ", "finisce con uno spazio", "Film"},
        {"CON", "CON è un nome riservato", "CON_"},
        {"nul.avi", "nul è un nome riservato", "nul_.avi"},
        {"com7.txt", "nome riservato", "com7_.txt"},
        {"Citt\xe0.avi", "non è UTF-8 valido", "Citt\xc3\xa0.avi"},
        {"Console.avi", nullptr, nullptr},
        {"com0.avi", nullptr, nullptr},
        {"L'ultimo.avi", nullptr, nullptr},
        {"Perché.avi", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string why = vt::NameRefusal(c.name, exfat);
        if (!c.reason) {
            EXPECT_EQ(why, "");
            continue;
        }
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        EXPECT_EQ(vt::LookAlikeName(c.name), c.lookAlike);
        EXPECT_EQ(vt::NameRefusal(vt::LookAlikeName(c.name), exfat), "");
    }
    EXPECT_EQ(vt::NameRefusal("a:b", vt::DiskFactsOfTypes("ext4", "")), "");
}

TEST(CopyPlan, DiskFactsFollowTheFileSystem)
{
    const struct {
        const char *mount, *device, *version, *type;
        bool windowsNames, caseBlind, fatLimit;
    } cases[] = {
        {"fuseblk", "exfat", "", "exFAT", true, true, false},
        {"fuseblk", "ntfs", "", "NTFS", true, false, false},
        {"fuseblk", "vfat", "FAT32", "FAT32", true, true, true},
        {"fuseblk", "", "", "FUSE", true, true, false}, // a device this user may not read
        {"fuse.fusefat", "", "", "FAT", true, true, true},
        {"vfat", "vfat", "FAT32", "FAT32", true, true, true},
        {"exfat", "exfat", "", "exFAT", true, true, false},
        {"ntfs3", "ntfs", "", "NTFS", true, false, false},
        {"ext4", "", "", "ext4", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mount) + "/" + c.device);
        const vt::DiskFacts f = vt::DiskFactsOfTypes(c.mount, c.device, c.version);
        EXPECT_EQ(f.type, c.type);
        EXPECT_EQ(f.windowsNames, c.windowsNames);
        EXPECT_EQ(f.caseBlind, c.caseBlind);
        EXPECT_EQ(f.maxFileBytes, c.fatLimit ? 0xFFFFFFFFll : -1);
    }
}

// Each real disk is known for what it is, through its driver.
TEST(RealDiskCopy, EachDiskIsKnownForWhatItIs)
{
    const struct {
        DiskKind kind;
        const char* type;
    } cases[] = {{DiskKind::ExFat, "exFAT"}, {DiskKind::Ntfs, "NTFS"}, {DiskKind::Fat32, "FAT"}, {DiskKind::Ext4, "ext4"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        VT_REAL_DISK_OR_SKIP(disk, c.kind, "VTTYPE", 64);
        EXPECT_EQ(vt::DiskFactsOf(disk->Path()).type, c.type);
    }
}

// The kernel passes syncfs to no FUSE driver: a flush of a disk goes
// through one fsync where the driver then writes out its whole volume
// (exfat-fuse, ntfs-3g) and says each file needs its own elsewhere
// (fusefat). A disk that did not keep a mode is not asked for modes again.
TEST(RealDiskCopy, AFlushReachesTheDriverAndModesAreAskedWhereKept)
{
    const struct {
        DiskKind kind;
        int flush;
        bool keepsModes;
    } cases[] = {{DiskKind::Ext4, 0, true}, {DiskKind::ExFat, 0, false}, {DiskKind::Ntfs, 0, false},
                 {DiskKind::Fat32, ENOTSUP, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(vt::test::DiskKindName(c.kind));
        VT_REAL_DISK_OR_SKIP(disk, c.kind, "VTHABIT", 64);
        vt::DiskHabits habits;
        const std::string file = disk->Path() + "/f.srt";
        const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        struct stat st {};
        ASSERT_EQ(fstat(fd, &st), 0);
        EXPECT_EQ(habits.FlushFileSystem(fd, st.st_dev, disk->Path()), c.flush);
        const int err = fchmod(fd, 0640) == 0 ? 0 : errno;
        habits.ModeSet(fd, st.st_dev, 0640, err);
        EXPECT_EQ(habits.KeepsModes(st.st_dev), c.keepsModes);
        close(fd);
    }
}

// fusefat answers ENOSYS to a change of mode: the files are copied all the
// same, whole, with nothing left beside them.
TEST(RealDiskCopy, Fat32ThroughFusefatTakesACopy)
{
    VT_REAL_DISK_OR_SKIP(disk, DiskKind::Fat32, "VTFAT", 64);
    const std::string src = disk->Scratch("src") + "/Serie";
    WriteFile(src + "/ep1.avi", Pattern(300000, 1));
    WriteFile(src + "/sub/ep2.avi", Pattern(5000, 2));
    vt::CopyMonitor none;
    const vt::CopyResult r = vt::CopyPaths({src}, disk->Path(), vt::Existing::Skip, none);
    EXPECT_TRUE(r.complete) << r.error;
    EXPECT_EQ(r.copiedFiles, 2);
    EXPECT_EQ(RealDisk::Sh("diff -r " + Quote(src) + " " + Quote(disk->Path() + "/Serie")), 0);
    EXPECT_TRUE(Leftovers(disk->Path()).empty());
}

// A file over 4 GiB never starts on FAT: it is refused at planning with its
// reason, the rest is copied, and the exit status says something was left.
TEST(RealDiskCopy, AFileOverFatsLimitIsRefusedBeforeAnyByte)
{
    VT_REAL_DISK_OR_SKIP(disk, DiskKind::Fat32, "VTFAT", 64);
    const std::string src = disk->Scratch("src");
    WriteFile(src + "/piccolo.avi", Pattern(1000, 3));
    {
        const int fd = open((src + "/grande.avi").c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, (4ll << 30) + 1), 0); // sparse: costs nothing here
        close(fd);
    }
    const auto started = std::chrono::steady_clock::now();
    const auto run = vt::test::RunCli("copy --to " + Quote(disk->Path()) + " " + Quote(src + "/grande.avi") + " " +
                                          Quote(src + "/piccolo.avi"),
                                      disk->Scratch("err") + "/err.txt");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("grande.avi: supera i 4 GiB che un disco FAT può contenere"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("failed\t" + disk->Path() + "/grande.avi"), std::string::npos) << run.out;
    EXPECT_EQ(ReadFile(disk->Path() + "/piccolo.avi"), Pattern(1000, 3));
    EXPECT_FALSE(std::filesystem::exists(disk->Path() + "/grande.avi"));
}

// "Film.avi" and "film.avi" are one name on exFAT and FAT: the second is
// refused naming the first, in skip mode and with --overwrite, and the
// first stays as it was copied. NTFS through ntfs-3g keeps both.
TEST(RealDiskCopy, NamesDifferingInLetterCaseNeverReplaceEachOther)
{
    const struct {
        DiskKind kind;
        bool caseBlind;
    } cases[] = {{DiskKind::ExFat, true}, {DiskKind::Fat32, true}, {DiskKind::Ntfs, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(vt::test::DiskKindName(c.kind));
        VT_REAL_DISK_OR_SKIP(disk, c.kind, "VTCASE", 64);
        const std::string src = disk->Scratch("src") + "/Film";
        WriteFile(src + "/Film.avi", Pattern(7000, 1));
        WriteFile(src + "/film.avi", Pattern(9000, 2));
        for (const char* mode : {"", "--overwrite "}) {
            SCOPED_TRACE(mode);
            std::filesystem::remove_all(disk->Path() + "/Film");
            const auto run = vt::test::RunCli(std::string("copy ") + mode + "--checksums v.xxh128 --to " +
                                                  Quote(disk->Path()) + " " + Quote(src),
                                              disk->Scratch("err") + "/err.txt");
            if (!c.caseBlind) {
                EXPECT_EQ(run.status, 0) << run.err;
                EXPECT_EQ(ReadFile(disk->Path() + "/Film/film.avi"), Pattern(9000, 2));
                continue;
            }
            EXPECT_EQ(run.status, 1);
            EXPECT_NE(run.err.find("film.avi: ha lo stesso nome di " + src + "/Film.avi"), std::string::npos) << run.err;
            EXPECT_EQ(ReadFile(disk->Path() + "/Film/Film.avi"), Pattern(7000, 1));
            EXPECT_EQ(Names(disk->Path() + "/Film"), (std::set<std::string>{"Film.avi"}));
            EXPECT_NE(run.out.find("failed\t"), std::string::npos);
        }
        const auto check = vt::test::RunCli("verify --checksums v.xxh128 " + Quote(disk->Path()), true);
        EXPECT_EQ(check.status, 0) << check.out;
    }
}

// Names exFAT, FAT and NTFS refuse are listed before the copy with their
// reasons and left out; with --windows-names they are copied under
// look-alikes, listed in the summary, never over an existing file.
TEST(RealDiskCopy, NamesWindowsRefusesAreListedOrCopiedUnderLookAlikes)
{
    for (DiskKind kind : {DiskKind::ExFat, DiskKind::Ntfs, DiskKind::Fat32}) {
        SCOPED_TRACE(vt::test::DiskKindName(kind));
        VT_REAL_DISK_OR_SKIP(disk, kind, "VTNAMES", 64);
        const std::string src = disk->Scratch("src") + "/Film";
        const std::vector<std::string> bad = {"Alien: Covenant.avi", "Che?.avi", "a*b.avi", "\"x\".avi",
                                              "x|y.avi", "a\\b.avi", "<x>.avi", "NUL.avi", "fine."};
        for (std::size_t i = 0; i < bad.size(); ++i)
            WriteFile(src + "/" + bad[i], Pattern(100 + i, static_cast<unsigned>(i)));
        WriteFile(src + "/Buono.avi", Pattern(500, 9));
        const std::string err = disk->Scratch("err") + "/err.txt";

        auto run = vt::test::RunCli("copy --to " + Quote(disk->Path()) + " " + Quote(src), err);
        EXPECT_EQ(run.status, 1);
        for (const auto& b : bad)
            EXPECT_NE(run.err.find(disk->Path() + "/Film/" + b + ": "), std::string::npos) << b << "\n" << run.err;
        EXPECT_NE(run.err.find("Alien: Covenant.avi: il carattere ':' non è ammesso"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("No such file"), std::string::npos) << run.err;
        EXPECT_EQ(Names(disk->Path() + "/Film"), (std::set<std::string>{"Buono.avi"}));

        // A look-alike name already taken keeps its file.
        WriteFile(disk->Path() + "/Film/a-b.avi", "mio");
        run = vt::test::RunCli("copy --overwrite --windows-names --to " + Quote(disk->Path()) + " " + Quote(src), err);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(ReadFile(disk->Path() + "/Film/a-b.avi"), "mio");
        EXPECT_EQ(ReadFile(disk->Path() + "/Film/Alien - Covenant.avi"), Pattern(100, 0));
        EXPECT_EQ(ReadFile(disk->Path() + "/Film/NUL_.avi"), Pattern(107, 7));
        EXPECT_EQ(ReadFile(disk->Path() + "/Film/fine"), Pattern(108, 8));
        EXPECT_NE(run.err.find("Copiato con un nome sostitutivo: " + disk->Path() + "/Film/Alien - Covenant.avi"),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("il nome sostitutivo è già di un altro file"), std::string::npos) << run.err;
        EXPECT_TRUE(Leftovers(disk->Path()).empty());
    }
}

// Where unnamed files are not to be had, a crash leaves a hidden temporary
// file; the next copy into that folder removes it, and says how much it
// freed, but never one a running copy holds.
TEST(RealDiskCopy, LeftoversOfACrashAreClearedByTheNextCopy)
{
    VT_REAL_DISK_OR_SKIP(disk, DiskKind::ExFat, "VTLEFT", 64);
    const std::string dest = disk->Path() + "/Film";
    std::filesystem::create_directories(dest);
    const std::string stale = dest + "/.Vecchio.avi.0badcafe.vtpart";
    const std::string held = dest + "/.Corrente.avi.00c0ffee.vtpart";
    WriteFile(stale, Pattern(3 << 20, 1));
    WriteFile(held, Pattern(1000, 2));
    WriteFile(dest + "/.altro.vtpart", "non nostro"); // not a name of the copier
    vt::Fd holder(open(held.c_str(), O_RDWR));
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(holder.get(), F_OFD_SETLK, &lock), 0);

    const std::string src = disk->Scratch("src") + "/Film";
    WriteFile(src + "/Nuovo.avi", Pattern(2000, 3));
    const auto run = vt::test::RunCli("copy --to " + Quote(disk->Path()) + " " + Quote(src),
                                      disk->Scratch("err") + "/err.txt");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(held));
    EXPECT_TRUE(std::filesystem::exists(dest + "/.altro.vtpart"));
    EXPECT_NE(run.err.find("liberati 3,0 MB lasciati da 1 copia interrotta"), std::string::npos) << run.err << run.out;
    EXPECT_EQ(ReadFile(dest + "/Nuovo.avi"), Pattern(2000, 3));
}

// A change of letter case alone on exFAT and FAT, and its undo, through the
// rename every renaming tool uses; a name that is another file stays.
TEST(RealDiskCopy, AChangeOfLetterCaseAloneIsRenamed)
{
    for (DiskKind kind : {DiskKind::ExFat, DiskKind::Fat32, DiskKind::Ntfs, DiskKind::Ext4}) {
        SCOPED_TRACE(vt::test::DiskKindName(kind));
        VT_REAL_DISK_OR_SKIP(disk, kind, "VTREN", 64);
        const std::string dir = disk->Path() + "/Film";
        WriteFile(dir + "/metropolis.AVI", Pattern(4000, 5));
        WriteFile(dir + "/altro.avi", "altro");
        EXPECT_EQ(vt::RenameNoReplace(dir + "/metropolis.AVI", dir + "/Metropolis.avi"), 0);
        EXPECT_EQ(Names(dir), (std::set<std::string>{"Metropolis.avi", "altro.avi"}));
        EXPECT_EQ(ReadFile(dir + "/Metropolis.avi"), Pattern(4000, 5));
        EXPECT_EQ(vt::RenameNoReplace(dir + "/Metropolis.avi", dir + "/metropolis.AVI"), 0); // the undo
        EXPECT_EQ(Names(dir), (std::set<std::string>{"metropolis.AVI", "altro.avi"}));
        EXPECT_EQ(vt::RenameNoReplace(dir + "/metropolis.AVI", dir + "/altro.avi"), EEXIST);
        EXPECT_EQ(ReadFile(dir + "/altro.avi"), "altro");
        EXPECT_TRUE(Leftovers(disk->Path()).empty());
    }
}

// A mixed tree (hundreds of small files, a few large ones) arrives whole on
// exFAT and NTFS, with nothing left beside it.
TEST(RealDiskCopy, AMixedTreeArrivesWhole)
{
    for (DiskKind kind : {DiskKind::ExFat, DiskKind::Ntfs}) {
        SCOPED_TRACE(vt::test::DiskKindName(kind));
        VT_REAL_DISK_OR_SKIP(disk, kind, "VTTREE", 420);
        const std::string src = disk->Scratch("src") + "/Archivio";
        for (int i = 0; i < 300; ++i)
            WriteFile(src + "/cartella" + std::to_string(i % 12) + "/file" + std::to_string(i) + ".srt",
                      Pattern(static_cast<std::size_t>(200 + i * 37), static_cast<unsigned>(i)));
        const std::size_t large[] = {50u << 20, 80u << 20, 200u << 20};
        for (std::size_t i = 0; i < 3; ++i)
            WriteFile(src + "/film" + std::to_string(i) + ".avi", Pattern(large[i], static_cast<unsigned>(1000 + i)));
        vt::CopyMonitor none;
        const vt::CopyResult r = vt::CopyPaths({src}, disk->Path(), vt::Existing::Skip, none);
        EXPECT_TRUE(r.complete) << r.error;
        EXPECT_EQ(r.copiedFiles, 303);
        EXPECT_EQ(RealDisk::Sh("diff -r " + Quote(src) + " " + Quote(disk->Path() + "/Archivio")), 0);
        EXPECT_TRUE(Leftovers(disk->Path()).empty());
    }
}
