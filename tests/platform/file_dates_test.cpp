/*
 * Checks that file times outside years 1 to 9999 are clamped when converted to DateTime, and that
 * a file with such a time leaves the folder listing, the copy list's measure and the media scan
 * working. The odd times are set on tmpfs; when the file system does not keep them exactly, the
 * listing test is skipped.
 */
#include <gtest/gtest.h>

#include <climits>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>

#include "app/ProgramState.h"
#include "media/MediaScan.h"
#include "platform/DateTime.h"
#include "platform/Files.h"
#include "platform/RecordingUi.h"
#include "selection/CopyList.h"

using namespace vt;

namespace {

// A folder on tmpfs, which keeps any 64-bit time: ext4 cannot hold the
// dates these tests need.
struct ShmFolder {
    std::string path;
    // path stays empty when mkdtemp fails, which the test checks before using it.
    ShmFolder()
    {
        char tmpl[] = "/dev/shm/vt-dates-XXXXXX";
        if (const char* p = mkdtemp(tmpl))
            path = p;
    }
    ~ShmFolder()
    {
        if (!path.empty())
            std::system(("rm -rf '" + path + "'").c_str());
    }
};

// Sets both the access and the modification time, then reads the modification time back: a file
// system that stores a different value makes it return false.
bool SetTime(const std::string& path, std::time_t t)
{
    timespec ts[2] = {{t, 0}, {t, 0}};
    struct stat st {};
    return utimensat(AT_FDCWD, path.c_str(), ts, 0) == 0 && stat(path.c_str(), &st) == 0 && st.st_mtime == t;
}

constexpr std::time_t kYear10000 = 253402300800LL + 86400 * 2; // 2 January 10000, UTC
constexpr std::time_t kYear0 = -62167219200LL + 86400 * 2;     // 3 January of year 0, UTC

} // namespace

TEST(FileDates, OutsideYears1To9999AreClampedToTheNearestEnd)
{
    const auto& it = ItalianFormat();
    struct Case {
        std::time_t t;
        const char* shown;
    } cases[] = {
        {kYear10000, "31/12/9999 23:59:59"},
        {LLONG_MAX / 2, "31/12/9999 23:59:59"}, // beyond what localtime can break down
        {kYear0, "01/01/0001 00:00:00"},
        {LLONG_MIN / 2, "01/01/0001 00:00:00"},
    };
    for (const auto& c : cases) {
        DateTime dt = 0;
        // The conversion itself must not throw, even for times localtime cannot break down.
        ASSERT_NO_THROW(dt = FromTimeT(c.t)) << c.t;
        EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss", dt, it), c.shown) << c.t;
    }
    // An ordinary date is untouched.
    EXPECT_EQ(WholeDay(FromTimeT(0)) - WholeDay(EncodeDate(1970, 1, 1)), 0) ;
}

TEST(FileDates, OneOddDateLeavesTheListingsWhole)
{
    ShmFolder f;
    ASSERT_FALSE(f.path.empty());
    const std::string dir = f.path + "/Films";
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    std::ofstream(dir + "/future.avi") << std::string(100, 'x');
    std::ofstream(dir + "/past.avi") << std::string(50, 'x');
    std::ofstream(dir + "/today.avi") << std::string(10, 'x');
    if (!SetTime(dir + "/future.avi", kYear10000) || !SetTime(dir + "/past.avi", kYear0))
        GTEST_SKIP() << "this file system does not keep such dates";

    // The folder listing (list, the CLI's shell rows).
    std::vector<FolderEntry> rows;
    ASSERT_NO_THROW(rows = ListFolder(dir));
    // The listing is sorted by name, so future.avi comes first and past.avi second.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(DecodeDateTime(rows[0].modified).year, 9999);
    EXPECT_EQ(DecodeDateTime(rows[1].modified).year, 1);

    // The copy list's measure (ADDNAMES, size) of the folder and of a file.
    ProgramState state;
    RecordingUi ui;
    MeasuredEntry m;
    ASSERT_NO_THROW(m = MeasureEntry(state, state, dir, ui));
    // The folder's measure adds up its files' sizes: 100 + 50 + 10 = 160 bytes.
    EXPECT_EQ(m.size, 160);
    ASSERT_NO_THROW(m = MeasureEntry(state, state, dir + "/future.avi", ui));
    EXPECT_EQ(DecodeDateTime(m.date).year, 9999);

    // The media scan.
    ASSERT_NO_THROW(ScanMedium(state, state, state.FilmArchive, dir + "/", ui, {false, {}}));
    ASSERT_EQ(state.MediaTitles.size(), 3u);
    // Media dates use dashes; the clamped years show as 9999 and 0001.
    EXPECT_EQ(state.MediaTitles[0].Data, "31-12-9999");
    EXPECT_EQ(state.MediaTitles[1].Data, "01-01-0001");
}
