/*
 * Tests the destination list that copies go to: FindDestItem's match of folder and volume label,
 * AddDestination's recording of label and free space, the refusal of a full table, the free-space
 * marks of BuildDestListView and the removal of selected rows. Most tests fill ProgramState
 * directly through SetDests. The adding tests go through FakeVolume, whose own mountinfo and
 * by-label folder give the same label on any machine.
 */
#include <gtest/gtest.h>

#include "app/ProgramState.h"
#include "platform/Files.h"
#include "platform/RecordingUi.h"
#include "selection/CopyList.h"
#include "selection/DestList.h"
#include "TempTree.h"

using namespace vt;
using vt::test::TempTree;

namespace {

// Copies the items into the first slots and sets DestCount to their number; slots past that count
// keep their old contents and are hidden only by DestCount. More items than slots would write past
// the table.
void SetDests(ProgramState& st, std::vector<DestItem> items)
{
    for (std::size_t i = 0; i < items.size(); ++i)
        st.DestItems[i] = items[i];
    st.DestCount = static_cast<int>(items.size());
}

// A mount at <tmp>/mnt whose device has the label "ARCHIVIO".
struct FakeVolume : TempTree {
    VolumeSource src;
    FakeVolume()
    {
        Dir("dev");
        File("dev/sdb1", 0);
        Dir("by-label");
        // The relative link resolves from by-label to dev/sdb1, the source named for the mnt
        // mount, so any folder under mnt gets the label ARCHIVIO.
        Link("../dev/sdb1", "by-label/ARCHIVIO");
        Dir("mnt/Film");
        Dir("mnt/Altro");
        // Paths under mnt match the second entry, the longer mount point, rather than the root
        // entry on /dev/sda2.
        WriteFileAtomic(Path("mountinfo"), "22 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
                                           "41 22 8:17 / " + Path("mnt") + " rw - ext4 " + Path("dev/sdb1") + " rw\n");
        src = {Path("mountinfo"), Path("by-label")};
    }
};

} // namespace

TEST(DestList, FindDestItemMatchesLabelAndFolderExactly)
{
    ProgramState st;
    SetDests(st, {{"/mnt/a", 1, "DISCO"}, {"/mnt/Film", 1, "ARCHIVIO"}});
    // Only the first case finds slot 1: both folder and label must equal a stored item's exactly,
    // and verify must be on.
    struct Case { const char* path; const char* label; bool verify; int index; } cases[] = {
        {"/mnt/Film", "ARCHIVIO", true, 1},
        {"/mnt/Film", "ARCHIVIO", false, -1}, // the test is off: duplicates allowed
        {"/mnt/Film", "DISCO", true, -1},     // same folder, another volume
        {"/mnt/Altro", "ARCHIVIO", true, -1}, // another folder on the same volume
        {"/mnt/film", "ARCHIVIO", true, -1},  // case-sensitive
        {"/mnt/Film/", "ARCHIVIO", true, -1}, // whole text
    };
    for (const auto& c : cases) {
        RecordingUi ui;
        EXPECT_EQ(FindDestItem(st, c.path, c.label, c.verify, ui), c.index) << c.path << " " << c.label;
        // A found duplicate beeps once; a miss, or a search with verify off, stays silent.
        EXPECT_EQ(ui.Count("beep"), c.index >= 0 ? 1 : 0) << c.path << " " << c.label;
    }
}

TEST(DestList, AddRecordsLabelAndFreeSpaceAndRefusesDuplicates)
{
    FakeVolume v;
    ProgramState st;
    RecordingUi ui;
    AddDestOptions opt{true, v.src};
    EXPECT_TRUE(AddDestination(st, v.Path("mnt/Film"), ui, opt));
    // The repeated folder is refused with a beep and no message box.
    EXPECT_FALSE(AddDestination(st, v.Path("mnt/Film"), ui, opt));
    EXPECT_TRUE(AddDestination(st, v.Path("mnt/Altro"), ui, opt));
    ASSERT_EQ(st.DestCount, 2);
    EXPECT_EQ(ui.Count("beep"), 1);
    EXPECT_TRUE(ui.Messages().empty());
    EXPECT_EQ(st.DestItems[0].Directory, v.Path("mnt/Film"));
    EXPECT_EQ(st.DestItems[0].Volume, "ARCHIVIO");
    // The temporary folder exists, so its free space is known and never the -1 of an unreadable
    // one.
    EXPECT_GE(st.DestItems[0].FreeBytes, 0);
    EXPECT_EQ(st.DestItems[1].Directory, v.Path("mnt/Altro"));

    opt.verifyInDest = false;
    // With verifyInDest off the same folder is accepted a second time.
    EXPECT_TRUE(AddDestination(st, v.Path("mnt/Film"), ui, opt));
    EXPECT_EQ(st.DestCount, 3);
}

TEST(DestList, FullTableRefusesTheTwelfth)
{
    FakeVolume v;
    ProgramState st;
    for (int i = 0; i < kDestSlots; ++i)
        st.DestItems[static_cast<std::size_t>(i)] = {"/d" + std::to_string(i), 5, "L"};
    st.DestCount = kDestSlots;
    RecordingUi ui;
    // The table is already full, so the folder is refused and the slots are left as they were.
    EXPECT_FALSE(AddDestination(st, v.Path("mnt/Film"), ui, {true, v.src}));
    EXPECT_EQ(st.DestCount, kDestSlots);
    EXPECT_EQ(st.DestItems[10].Directory, "/d10");
    EXPECT_EQ(ui.Count("beep"), 1);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.events.back().icon, MsgIcon::Warning);
    // The warning names the table's size.
    EXPECT_NE(ui.Messages()[0].find("11"), std::string::npos);
}

TEST(DestList, SpaceMarkNeedsStrictlyMoreThanReserveAndList)
{
    // A row is marked enough only when free bytes exceed minMB × 1048576 plus TotalBytes. For 10
    // MB the need is 10485760, so 10485760 free is short and 10485761 is enough; 2.5 MB needs more
    // than 2621440. Free space -1 is short even with a need of 0.
    struct Case { std::int64_t free; double minMB; std::int64_t total; int mark; } cases[] = {
        {10485760, 10, 0, kMarkShortOfSpace}, // free equal to need is not enough
        {10485761, 10, 0, kMarkEnoughSpace},
        {10485760 + 5000, 10, 5000, kMarkShortOfSpace},
        {10485760 + 5001, 10, 5000, kMarkEnoughSpace},
        {2621441, 2.5, 0, kMarkEnoughSpace}, // fractions of a MB in the reserve
        {2621440, 2.5, 0, kMarkShortOfSpace},
        {1, 0, 0, kMarkEnoughSpace},
        {-1, 0, 0, kMarkShortOfSpace}, // free space unknown
    };
    for (const auto& c : cases) {
        ProgramState st;
        SetDests(st, {{"/mnt/Film", c.free, "V"}});
        st.TotalBytes = c.total;
        DestListView v = BuildDestListView(st, c.minMB, ItalianFormat());
        ASSERT_EQ(v.ldest2.size(), 1u);
        EXPECT_EQ(v.ldest2[0].imageIndex, c.mark) << c.free << " " << c.minMB << " " << c.total;
        // Both views carry the same mark.
        EXPECT_EQ(v.ldest[0].imageIndex, c.mark) << c.free;
    }
}

TEST(DestList, MarksFollowTheCopyListTotal)
{
    // The marks use the TotalBytes that the copy list's redisplay computes.
    ProgramState st;
    // Free space is 10 MB plus 100 bytes, exactly the need once a 100-byte file is listed.
    SetDests(st, {{"/mnt/Film", 10485760 + 100, "V"}});
    st.AddFileItem({"a", 100, 0, "/x", "", 0});
    BuildFileListView(st, ItalianFormat());
    // Free equals need, which is not strictly more, so the mark is short.
    EXPECT_EQ(BuildDestListView(st, 10, ItalianFormat()).ldest2[0].imageIndex, kMarkShortOfSpace);
    ClearList(st);
    BuildFileListView(st, ItalianFormat());
    // The second redisplay recomputes the total from an empty list, so the need drops to 10 MB and
    // the mark becomes enough.
    EXPECT_EQ(BuildDestListView(st, 10, ItalianFormat()).ldest2[0].imageIndex, kMarkEnoughSpace);
}

TEST(DestList, RowsOfBothViews)
{
    ProgramState st;
    SetDests(st, {{"/mnt/Film", 123456789012, "ARCHIVIO"}, {"/srv/x", -1, ""}});
    DestListView v = BuildDestListView(st, 10, ItalianFormat());
    ASSERT_EQ(v.ldest2.size(), 2u);
    EXPECT_EQ(v.ldest2[0].caption, "ARCHIVIO");
    // Free space is shown in MB rounded to the nearest: 123456789012 bytes is 117737 MB plus
    // 596500 bytes, above half a MB, so 117738, with a dot between thousands in the Italian
    // format.
    EXPECT_EQ(v.ldest2[0].subItems, (std::vector<std::string>{"/mnt/Film", "117.738"}));
    EXPECT_EQ(v.ldest2[0].stateIndex, -1);
    // Unknown free space, -1, is printed as 0.
    EXPECT_EQ(v.ldest2[1].subItems[1], "     0"); // not "-0"
    EXPECT_EQ(v.ldest[0].caption, "ARCHIVIO");
    EXPECT_EQ(v.ldest[0].subItems, (std::vector<std::string>{"/mnt/Film", "???", "???"}));
    EXPECT_EQ(v.ldest[0].stateIndex, 0);

    // Text is six characters wide, right-aligned; 600000 bytes over 1000 MB rounds up to 1001.
    struct Case { std::int64_t bytes; const char* it; const char* period; } cases[] = {
        {123456789012, "117.738", "117,738"},
        {10485760, "    10", "    10"},
        {1048576LL * 1000, " 1.000", " 1,000"},
        {1048576LL * 1000 + 600000, " 1.001", " 1,001"},
        {0, "     0", "     0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FreeMBText(c.bytes, ItalianFormat()), c.it) << c.bytes;
        EXPECT_EQ(FreeMBText(c.bytes, PeriodFormat()), c.period) << c.bytes;
    }

    // After ClearDests both views have no rows.
    ClearDests(st);
    EXPECT_EQ(st.DestCount, 0);
    v = BuildDestListView(st, 10, ItalianFormat());
    EXPECT_TRUE(v.ldest2.empty());
    EXPECT_TRUE(v.ldest.empty());
}

TEST(DestList, RemoveSelectedKeepsTheOthersInOrder)
{
    ProgramState st;
    SetDests(st, {{"/a", 1, "A"}, {"/b", 2, "B"}, {"/c", 3, "C"}});
    // Selection indices refer to the rows before removal; the surviving item keeps its free bytes.
    RemoveSelectedDests(st, {0, 2});
    ASSERT_EQ(st.DestCount, 1);
    EXPECT_EQ(st.DestItems[0].Directory, "/b");
    EXPECT_EQ(st.DestItems[0].FreeBytes, 2);
    SetDests(st, {{"/a", 1, "A"}, {"/b", 2, "B"}, {"/c", 3, "C"}, {"/d", 4, "D"}});
    // Removing a middle row shifts the later ones down by one, in their order.
    RemoveSelectedDests(st, {1});
    ASSERT_EQ(st.DestCount, 3);
    EXPECT_EQ(st.DestItems[1].Directory, "/c");
    EXPECT_EQ(st.DestItems[2].Directory, "/d");
}
