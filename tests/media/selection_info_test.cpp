/*
 * Tests ComputeSelectionInfo, which takes the selected rows of a folder list and fills the info
 * labels, the rename and preview switches, and an error text, and also stores the last header it
 * read in ProgramState. The fixture builds a real folder whose entries match kRows, leaving
 * gone.txt missing on purpose. Rows() marks the chosen captions as selected in list order, and
 * each case compares every optional field.
 */
#include <gtest/gtest.h>

#include <optional>

#include "app/ProgramState.h"
#include "MediaFixtures.h"
#include "media/SelectionInfo.h"
#include "selection/CopyList.h"

using namespace vt;
using namespace vt::test;

namespace {

// The rows of the folder, in list order.
const char* const kRows[] = {"Il Gladiatore.AVI", "Sub", "clip.mpg", "gone.txt", "note.txt", "short.avi", "vga.avi"};

class SelectionInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Going by the expected sums below, "Il Gladiatore.AVI" and "vga.avi" are 72 bytes each
        // and "short.avi" is 71 bytes, too short for a readable header.
        CopyFixture("Il Gladiatore.AVI", t.Path("Il Gladiatore.AVI"));
        CopyFixture("short.avi", t.Path("short.avi"));
        CopyFixture("vga.avi", t.Path("vga.avi"));
        t.Dir("Sub");
        t.File("Sub/inside", 4000); // a folder counts 0
        t.File("clip.mpg", 5);
        t.File("note.txt", 10);
    }
    // Rows with the given captions selected.
    VectorRows Rows(std::initializer_list<const char*> selected) const
    {
        // Keeps kRows order whatever order the selection is given in, since which row is last
        // depends on that order.
        std::vector<VectorRows::Row> rows;
        for (const char* r : kRows) {
            bool sel = false;
            for (const char* s : selected)
                sel |= std::string(s) == r;
            rows.push_back({r, sel});
        }
        return VectorRows(t.root(), rows);
    }

    TempTree t;
    ProgramState state;
};

struct Expect {
    // std::nullopt expects the field to be left without a value; an empty error means that none
    // was reported.
    std::optional<std::string> label4, num, dim;
    std::optional<bool> ren, preview;
    std::string error;
};

} // namespace

TEST_F(SelectionInfoTest, FollowsTheSelectionRules)
{
    struct Case {
        const char* name;
        std::initializer_list<const char*> selected;
        const char* item;
        bool itemSelected;
        Expect want;
    };
    const FormatSettings& fs = ItalianFormat();
    // Label4 shows the caption in upper case with its spaces removed, plus the size read from the
    // header. Sizes add up the selected files, for example note.txt 10 + vga.avi 72 = 82.
    // Selecting more than one row turns renaming off. A text file leaves preview unset, while an
    // .mpg turns it off.
    const Case cases[] = {
        {"one upper-case .AVI", {"Il Gladiatore.AVI"}, "Il Gladiatore.AVI", true,
         {"ILGLADIATORE.AVI : W = 720  H = 576", "1", FormatSize(72, fs), true, true, ""}},
        {"one text file", {"note.txt"}, "note.txt", true, {"n.a.", "1", FormatSize(10, fs), true, std::nullopt, ""}},
        {"text file added to an .avi", {"note.txt", "vga.avi"}, "note.txt", true,
         {"VGA.AVI : W = 640  H = 480", "2", FormatSize(82, fs), false, std::nullopt, ""}},
        {".mpg added to an .avi", {"clip.mpg", "vga.avi"}, "clip.mpg", true,
         {"VGA.AVI : W = 640  H = 480", "2", FormatSize(77, fs), false, false, ""}},
        {"missing row and folder count without size", {"Sub", "gone.txt", "note.txt"}, "gone.txt", true,
         {"n.a.", "3", FormatSize(10, fs), false, std::nullopt, ""}},
        {"deselecting", {"vga.avi"}, "note.txt", false,
         {std::nullopt, std::nullopt, std::nullopt, false, false, ""}},
        // Only the last selected row's header is read (Label4 shows it): a
        // short header there ends the event and nothing changes ...
        {"unreadable header of the last row", {"clip.mpg", "short.avi"}, "short.avi", true,
         {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "Read beyond end of file: " + t.Path("short.avi")}}, // the box names the file
        // ... one before it is not read at all.
        {"unreadable header before the last row", {"short.avi", "vga.avi"}, "vga.avi", true,
         {"VGA.AVI : W = 640  H = 480", "2", FormatSize(143, fs), false, false, ""}},
    };
    // The state object is shared by every case, so each case's result may also depend on the
    // headers read by the cases before it.
    for (const auto& c : cases) {
        VectorRows rows = Rows(c.selected);
        SelectionInfo s = ComputeSelectionInfo(state, rows, c.item, c.itemSelected, fs);
        EXPECT_EQ(s.label4, c.want.label4) << c.name;
        EXPECT_EQ(s.lbNumSel, c.want.num) << c.name;
        EXPECT_EQ(s.lbDimSel, c.want.dim) << c.name;
        EXPECT_EQ(s.sbRenEnabled, c.want.ren) << c.name;
        EXPECT_EQ(s.previewEnabled, c.want.preview) << c.name;
        EXPECT_EQ(s.error, c.want.error) << c.name;
    }
}

TEST_F(SelectionInfoTest, KeepsTheLastHeaderReadInTheState)
{
    VectorRows rows = Rows({"Il Gladiatore.AVI", "vga.avi"});
    // vga.avi comes after "Il Gladiatore.AVI" in the list, so its 640×480 header is the one kept.
    ComputeSelectionInfo(state, rows, "vga.avi", true, ItalianFormat());
    EXPECT_EQ(state.AviHeader.Width(), 640);
    EXPECT_EQ(state.AviHeader.Height(), 480);
}

TEST_F(SelectionInfoTest, ListOutsideTheFileSystemFindsNothing)
{
    // No folder: "/" + caption must not reach a file of the root folder.
    VectorRows rows(std::string(), {{"x.avi", true}});
    // An empty folder makes the path the bare caption, and the error names only that.
    EXPECT_EQ(ComputeSelectionInfo(state, rows, "x.avi", true, ItalianFormat()).error, "File not found: x.avi");
}
