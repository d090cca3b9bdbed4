/*
 * Exercises the automatic rename proposals: rows built from bare titles or from folder listings go
 * through ApplyAutoFunctions, ComposeFromSelection and ApplyMarkButton. The tests compare the
 * resulting NewTitle, CDMark, DVDMark and Ticked fields against tables of expected values. Later
 * tests move real files in temporary trees through RenameTickedRows and check which rows stay
 * ticked and which files hold which content. The rename-plan tests run the command-line tool and
 * read its output together with its messages. Each test builds its own rows or tree, so no test
 * depends on another's state.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

#include "../selection/TempTree.h"
#include "rename/AutoRename.h"
#include "support/TestSupport.h"

using namespace vt;

namespace {

// Builds a row as the window holds it before any pass: old and new title equal, marks empty,
// unticked, and a file name with a fixed ".avi" tail so NewFileName has an extension to add back.
// For example "Alien_CD_2" gives FileName "Alien_CD_2.avi".
TRenameRow Row(const std::string& oldTitle)
{
    TRenameRow r;
    r.OldTitle = r.NewTitle = oldTitle;
    r.FileName = oldTitle + ".avi";
    return r;
}

// One expected outcome: the title fed in, then the NewTitle, CDMark and DVDMark the pass must
// leave; an empty string means that column stays empty.
struct Proposal {
    const char* oldTitle;
    const char* newTitle;
    const char* cd;
    const char* dvd;
};

// Runs one pass over all rows at once, then walks the rows with index i in step with the table,
// which works because the rows were pushed in table order. Each row must also keep its OldTitle
// and stay unticked, since the automatic pass proposes names without ticking anything.
void ExpectProposals(const AutoOptions& o, std::initializer_list<Proposal> table)
{
    std::vector<TRenameRow> rows;
    for (const auto& p : table)
        rows.push_back(Row(p.oldTitle));
    ApplyAutoFunctions(rows, o);
    std::size_t i = 0;
    for (const auto& p : table) {
        const TRenameRow& r = rows[i++];
        EXPECT_EQ(r.NewTitle, p.newTitle) << p.oldTitle;
        EXPECT_EQ(r.CDMark, p.cd) << p.oldTitle;
        EXPECT_EQ(r.DVDMark, p.dvd) << p.oldTitle;
        EXPECT_EQ(r.OldTitle, p.oldTitle);
        EXPECT_FALSE(r.Ticked);
    }
}

// Reads the file in binary, so the content checks compare exactly the bytes each file was created
// with.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

// With default options, dots and underscores become blanks, a separated cd number becomes the " -
// CDn" tail, and a dvd word adds the [DVD] marker unless the title already carries one.
// "matrix.dvdrip.cd1" sets DVDMark without adding [DVD] to the title, and "Abcde_cd2" stays
// unmarked while "Alien_CD_2" is marked.
TEST(AutoRename, ProposalsWithTheStartOptions)
{
    ExpectProposals(AutoOptions{}, {
                                       {"Il.Padrino.1972", "Il Padrino 1972", "", ""},
                                       {"matrix.dvdrip.cd1", "matrix dvdrip - CD1", " - CD1", "DVD"},
                                       {"Titolo.dvd", "Titolo dvd [DVD]", "", "DVD"},
                                       {"Titolo [DVD] - CD1", "Titolo [DVD] - CD1", " - CD1", "DVD"},
                                       {"Titolo [DVD]", "Titolo [DVD]", "", "DVD"},
                                       {"Titolo [dvd]", "Titolo [DVD]", "", "DVD"},
                                       {"Alien_CD_2", "Alien - CD2", " - CD2", ""},
                                       {"Titolo - CD1", "Titolo - CD1", " - CD1", ""},
                                       {"Abcde_cd2", "Abcde cd2", "", ""},
                                   });
}

// Each block changes one option from the defaults and checks that only the matching part of the
// proposal changes.
TEST(AutoRename, ProposalsUnderOtherOptions)
{
    AutoOptions first;
    first.letterCase = TitleCase::FirstUpper;
    ExpectProposals(first, {{"matrix.dvdrip.cd1", "Matrix dvdrip - CD1", " - CD1", "DVD"}});

    AutoOptions capitals;
    // Capitals style shows the DVD mark by upper-casing the whole title instead of a bracket;
    // DVDMark is still "DVD", and a title without a dvd word keeps its own case, as "Il Padrino"
    // shows.
    capitals.dvdMarking = DvdMarking::Capitals;
    ExpectProposals(capitals, {
                                  {"matrix.dvdrip.cd1", "MATRIX DVDRIP - CD1", " - CD1", "DVD"},
                                  {"Titolo.dvd", "TITOLO DVD", "", "DVD"},
                                  {"Il.Padrino", "Il Padrino", "", ""},
                              });

    AutoOptions asItIs;
    // With dots kept, the dot before the cd number stays and the tail follows it, so "Film.CD2"
    // becomes "Film. - CD2".
    asItIs.dotsToBlanks = false;
    ExpectProposals(asItIs, {
                                {"Il.Padrino_1972", "Il.Padrino_1972", "", ""},
                                {"Film.CD2", "Film. - CD2", " - CD2", ""},
                            });

    AutoOptions upper, lower;
    upper.letterCase = TitleCase::Upper;
    lower.letterCase = TitleCase::Lower;
    ExpectProposals(upper, {{"Il.Padrino_cd2", "IL PADRINO - CD2", " - CD2", ""}});
    ExpectProposals(lower, {{"Il.PADRINO", "il padrino", "", ""}});

    // With both marks off, the cd and dvd words remain plain text and both mark columns stay
    // empty.
    AutoOptions none;
    none.markDvd = false;
    none.markCd = false;
    ExpectProposals(none, {{"matrix.dvdrip.cd1", "matrix dvdrip cd1", "", ""}});
}

// Reopening the window on files renamed to its proposals proposes the same
// names again: no marker is written twice, under any options.
TEST(AutoRename, PassOverItsOwnProposalsChangesNothing)
{
    // The titles mix raw names with names that already carry markers, so the round trip covers
    // both.
    const char* titles[] = {"matrix.dvdrip.cd1", "Titolo.dvd", "Titolo [DVD] - CD1", "Titolo [DVD]", "Alien_CD_2",
                            "Titolo - CD1", "The.Matrix.1999.DivX.[DVD].cd1", "Film.dvd.CD2", "Abcde_cd2"};
    AutoOptions start, capitals, first, lower, keepDots;
    capitals.dvdMarking = DvdMarking::Capitals;
    first.letterCase = TitleCase::FirstUpper;
    lower.letterCase = TitleCase::Lower;
    keepDots.dotsToBlanks = false;
    // For each option set, the first proposals become the old titles of fresh rows, as files
    // renamed to them would, and a second pass must give them back unchanged.
    for (const AutoOptions& o : {start, capitals, first, lower, keepDots}) {
        std::vector<TRenameRow> rows;
        for (const char* t : titles)
            rows.push_back(Row(t));
        ApplyAutoFunctions(rows, o);
        std::vector<TRenameRow> reopened;
        for (const auto& r : rows)
            reopened.push_back(Row(r.NewTitle));
        ApplyAutoFunctions(reopened, o);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(reopened[i].NewTitle, rows[i].NewTitle) << titles[i];
            EXPECT_EQ(reopened[i].CDMark, rows[i].CDMark) << titles[i];
            EXPECT_EQ(reopened[i].DVDMark, rows[i].DVDMark) << titles[i];
        }
    }
}

// Checks that a pass leaves ticked rows alone and rebuilds every unticked one from OldTitle, not
// from its current NewTitle.
TEST(AutoRename, PassLeavesTickedRowsAndRestartsFromTheOldTitle)
{
    std::vector<TRenameRow> rows = {Row("a.cd1"), Row("b.dvd"), Row("c.cd2")};
    ApplyAutoFunctions(rows, AutoOptions{});
    ApplyAutoFunctions(rows, AutoOptions{}); // twice gives the same
    EXPECT_EQ(rows[0].NewTitle, "a - CD1");
    EXPECT_EQ(rows[1].NewTitle, "b dvd [DVD]");

    // A hand-set mark, a ticked row, then the pass with CD and DVD marking off.
    EXPECT_EQ(ApplyMarkButton(rows[1], MarkButton::CD2Add, DvdMarking::Marker), "");
    // rows[1] got a hand-set CD2 mark above; the pass below still wipes it because the row is
    // unticked, while the ticked rows[2] keeps "c - CD2" from the first pass.
    rows[2].Ticked = true;
    AutoOptions o;
    o.markCd = false;
    o.markDvd = false;
    o.dotsToBlanks = false;
    ApplyAutoFunctions(rows, o);
    // With dots kept and both marks off, the proposal equals the old title.
    EXPECT_EQ(rows[0].NewTitle, "a.cd1");
    EXPECT_EQ(rows[0].CDMark, "");
    EXPECT_EQ(rows[1].NewTitle, "b.dvd");
    EXPECT_EQ(rows[1].CDMark, "");
    EXPECT_EQ(rows[1].DVDMark, "");
    EXPECT_TRUE(rows[2].Ticked);
    EXPECT_EQ(rows[2].NewTitle, "c - CD2");
    EXPECT_EQ(rows[2].CDMark, " - CD2");
    EXPECT_FALSE(rows[0].Ticked);
}

TEST(AutoRename, RowsFromTheShellList)
{
    // Of these seven entries four become rows: "Sub.avi", "TITOLO.AVI", "Film.Avi" and ".avi", the
    // last with an empty title. "b.txt", "avi" with no dot and "x.avi.mkv" are dropped, and the
    // true flag on "Film.Avi" does not exclude it.
    VectorRows shell("/film", {{"Sub.avi"}, {"TITOLO.AVI"}, {"b.txt"}, {"Film.Avi", true}, {"avi"}, {".avi"}, {"x.avi.mkv"}});
    std::vector<TRenameRow> rows = RenameRowsOf(shell);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].OldTitle, "Sub");
    EXPECT_EQ(rows[1].OldTitle, "TITOLO");
    EXPECT_EQ(rows[1].NewTitle, "TITOLO");
    EXPECT_EQ(rows[1].Ext, ".avi");
    EXPECT_EQ(rows[1].FileName, "TITOLO.AVI");
    EXPECT_EQ(rows[2].FileName, "Film.Avi");
    EXPECT_EQ(rows[3].OldTitle, "");
    for (const auto& r : rows) {
        EXPECT_FALSE(r.Ticked);
        EXPECT_TRUE(r.CDMark.empty() && r.DVDMark.empty());
    }
    // A folder with no .avi entry under the default types gives no rows.
    EXPECT_TRUE(RenameRowsOf(VectorRows("/film", {{"a.mkv"}})).empty());
}

TEST(AutoRename, RowsOfTheChosenVideoTypesKeepTheirExtensionInLowerCase)
{
    VectorRows shell("/film", {{"a.MKV"}, {"b.avi"}, {"c.mp4"}, {"d.txt"}});
    // VideoTypes::Parse picks the accepted extensions; rows follow the shell order, FileName keeps
    // the case on disk and Ext is stored in lower case.
    std::vector<TRenameRow> rows = RenameRowsOf(shell, VideoTypes::Parse("avi mkv"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].FileName, "a.MKV");
    EXPECT_EQ(rows[0].Ext, ".mkv");
    EXPECT_EQ(rows[1].Ext, ".avi");
}

// What the list shows is what the rename writes: a title never keeps a
// blank at its end, before the extension or before a marker.
TEST(AutoRename, TitlesEndWithoutBlanks)
{
    // Each case pairs an old title with the whole file name the row proposes after a default pass:
    // a trailing dot, underscore, blank or run of dots is dropped before the extension or marker.
    struct Case {
        const char* oldTitle;
        const char* fileName; // NewFileName after the automatic pass
    } cases[] = {
        {"punto.nel.nome.finale.", "punto nel nome finale.avi"},
        {"Titolo_dvd_", "Titolo dvd [DVD].avi"},
        {"Alien CD1 ", "Alien - CD1.avi"},
        {"Solo...", "Solo.avi"},
    };
    for (const auto& c : cases) {
        std::vector<TRenameRow> rows{Row(c.oldTitle)};
        ApplyAutoFunctions(rows, AutoOptions{});
        EXPECT_EQ(rows[0].NewFileName(), c.fileName) << c.oldTitle;
    }

    // The selection ends in two blanks; they are dropped before the CD tail, so exactly one " - "
    // separates title and mark.
    TRenameRow r = Row("The.Matrix.cd1");
    r.CDMark = " - CD1";
    ComposeFromSelection(r, "The Matrix  ", AutoOptions{});
    EXPECT_EQ(r.NewTitle, "The Matrix - CD1");

    // The DVD button on "Titolo " likewise puts a single blank before the bracket.
    TRenameRow m = Row("Titolo ");
    EXPECT_EQ(ApplyMarkButton(m, MarkButton::DVDAdd, DvdMarking::Marker), "");
    EXPECT_EQ(m.NewTitle, "Titolo [DVD]");

    // The rename itself writes the name shown.
    test::TempTree t;
    // A file on disk whose title ends in a dot; after the pass and the rename, the trimmed name is
    // the one that exists.
    t.File("punto.nel.nome.finale..avi", 1);
    std::vector<TRenameRow> rows = RenameRowsOf(FolderRows(t.root()));
    ASSERT_EQ(rows.size(), 1u);
    ApplyAutoFunctions(rows, AutoOptions{});
    // RenameTickedRows acts only on ticked rows, so the row is ticked by hand first.
    rows[0].Ticked = true;
    EXPECT_EQ(RenameTickedRows(rows, t.root()).succeeded, 1);
    EXPECT_TRUE(std::filesystem::exists(t.root() + "/punto nel nome finale.avi"));
}

// ComposeFromSelection rebuilds a title from a chosen piece of text plus the row's current mark
// columns, and ticks the row.
TEST(AutoRename, ComposeFromSelection)
{
    std::vector<TRenameRow> rows = {Row("The.Matrix.1999.DivX.[DVD].cd1")};
    ApplyAutoFunctions(rows, AutoOptions{});
    TRenameRow& r = rows[0];
    EXPECT_EQ(r.NewTitle, "The Matrix 1999 DivX [DVD] - CD1");
    EXPECT_EQ(r.CDMark, " - CD1");
    EXPECT_EQ(r.DVDMark, "DVD");

    TRenameRow a = r;
    // The selection takes the DVD bracket first and then the CD tail: "The Matrix" becomes "The
    // Matrix [DVD] - CD1".
    ComposeFromSelection(a, "The Matrix", AutoOptions{});
    EXPECT_EQ(a.NewTitle, "The Matrix [DVD] - CD1");
    EXPECT_TRUE(a.Ticked);

    // The mark as "Aggiungi CD1" sets it.
    TRenameRow b = r;
    // The CD1 button stores a bare "CD1" in the column, and compose adds the column text as it
    // stands, which is why no " - " appears in "The Matrix [DVD]CD1".
    b.CDMark.clear();
    EXPECT_EQ(ApplyMarkButton(b, MarkButton::CD1Add, DvdMarking::Marker), "");
    EXPECT_EQ(b.CDMark, "CD1");
    ComposeFromSelection(b, "The Matrix", AutoOptions{});
    EXPECT_EQ(b.NewTitle, "The Matrix [DVD]CD1");

    AutoOptions capitals;
    capitals.dvdMarking = DvdMarking::Capitals;
    TRenameRow c = r;
    // In Capitals style the DVD mark is the upper case itself, so no bracket is added.
    ComposeFromSelection(c, "The Matrix", capitals);
    EXPECT_EQ(c.NewTitle, "THE MATRIX - CD1");

    // Marks left out when their handling is off; "Togli" empties the column,
    // so no marker follows.
    AutoOptions off;
    off.markCd = false;
    off.markDvd = false;
    TRenameRow d = r;
    // With both handlings off, the marks are left out even though the columns still hold them.
    ComposeFromSelection(d, "The Matrix", off);
    EXPECT_EQ(d.NewTitle, "The Matrix");
    TRenameRow e = r;
    // CDCut empties the column but leaves NewTitle as it was; only the next compose drops " -
    // CD1".
    EXPECT_EQ(ApplyMarkButton(e, MarkButton::CDCut, DvdMarking::Marker), "");
    EXPECT_EQ(e.NewTitle, "The Matrix 1999 DivX [DVD] - CD1");
    ComposeFromSelection(e, "The Matrix 1999", AutoOptions{});
    EXPECT_EQ(e.NewTitle, "The Matrix 1999 [DVD]");

    // The whole title taken, markers and all: they are not written twice,
    // and they keep their own letter case.
    TRenameRow f = r;
    // The selection already holds both markers in lower case: they are upper-cased in place and
    // not added a second time.
    ComposeFromSelection(f, "The Matrix [dvd] - cd1", AutoOptions{});
    EXPECT_EQ(f.NewTitle, "The Matrix [DVD] - CD1");
    TRenameRow g = b;
    ComposeFromSelection(g, "The Matrix [DVD] - CD1", AutoOptions{});
    EXPECT_EQ(g.NewTitle, "The Matrix [DVD] - CD1");
}

TEST(AutoRename, MarkButtons)
{
    // One button press: the row before, the button and style, then the message and the row after.
    struct Case {
        const char* title;
        const char* cd;
        const char* dvd;
        MarkButton b;
        DvdMarking style;
        const char* message; // "" when the button acted
        const char* title2;
        const char* cd2;
        const char* dvd2;
    } cases[] = {
        {"Titolo", "", "", MarkButton::CD1Add, DvdMarking::Marker, "", "Titolo - CD1", "CD1", ""},
        {"Titolo", "", "", MarkButton::CD2Add, DvdMarking::Marker, "", "Titolo - CD2", "CD2", ""},
        {"Titolo - CD1", " - CD1", "", MarkButton::CD2Add, DvdMarking::Marker, "Marca CD già presente", "Titolo - CD1", " - CD1", ""},
        {"Titolo - CD1", "CD1", "", MarkButton::CD1Add, DvdMarking::Marker, "Marca CD già presente", "Titolo - CD1", "CD1", ""},
        {"Titolo - CD1", " - CD1", "", MarkButton::CDCut, DvdMarking::Marker, "", "Titolo - CD1", "", ""},
        {"Titolo", "", "", MarkButton::CDCut, DvdMarking::Marker, "Marca CD già Assente", "Titolo", "", ""},
        {"Titolo - CD1", " - CD1", "", MarkButton::DVDAdd, DvdMarking::Marker, "", "Titolo - CD1 [DVD]", " - CD1", "DVD"},
        {"Titolo", "", "", MarkButton::DVDAdd, DvdMarking::Capitals, "", "TITOLO", "", "DVD"},
        {"Titolo [DVD]", "", "DVD", MarkButton::DVDAdd, DvdMarking::Marker, "Marca DVD già presente", "Titolo [DVD]", "", "DVD"},
        {"Titolo [DVD]", "", "DVD", MarkButton::DVDCut, DvdMarking::Marker, "", "Titolo [DVD]", "", ""},
        {"Titolo", "", "", MarkButton::DVDCut, DvdMarking::Marker, "Marca DVD già assente", "Titolo", "", ""},
        // The column set; a marker the title carries already is not written again,
        // only in its own letter case.
        {"Titolo [dvd]", "", "", MarkButton::DVDAdd, DvdMarking::Marker, "", "Titolo [DVD]", "", "DVD"},
        {"Titolo - cd1", "", "", MarkButton::CD1Add, DvdMarking::Marker, "", "Titolo - CD1", "CD1", ""},
    };
    // Every row starts ticked and must stay ticked whatever the button does; a refused press
    // returns its message and leaves all three fields unchanged. Note that DVDAdd on a title with
    // a CD tail puts [DVD] after the tail.
    for (const auto& c : cases) {
        TRenameRow r = Row("x");
        r.NewTitle = c.title;
        r.CDMark = c.cd;
        r.DVDMark = c.dvd;
        r.Ticked = true;
        // Labels any failure with the title and the button's numeric value.
        SCOPED_TRACE(std::string(c.title) + " button " + std::to_string(static_cast<int>(c.b)));
        EXPECT_EQ(ApplyMarkButton(r, c.b, c.style), c.message);
        EXPECT_EQ(r.NewTitle, c.title2);
        EXPECT_EQ(r.CDMark, c.cd2);
        EXPECT_EQ(r.DVDMark, c.dvd2);
        EXPECT_TRUE(r.Ticked);
    }
}

TEST(AutoRename, TickMenu)
{
    // Invert flips each row's tick; All and None set every row the same way.
    std::vector<TRenameRow> rows = {Row("a"), Row("b"), Row("c")};
    rows[1].Ticked = true;
    ChangeTicks(rows, TickChange::Invert);
    EXPECT_TRUE(rows[0].Ticked && !rows[1].Ticked && rows[2].Ticked);
    ChangeTicks(rows, TickChange::All);
    EXPECT_TRUE(rows[0].Ticked && rows[1].Ticked && rows[2].Ticked);
    ChangeTicks(rows, TickChange::None);
    EXPECT_TRUE(!rows[0].Ticked && !rows[1].Ticked && !rows[2].Ticked);
}

TEST(AutoRename, RenamePass)
{
    // Each file gets a different size, so the content read back shows which file ended under which
    // name.
    vt::test::TempTree t;
    t.File("A.avi", 1);
    t.File("B.avi", 2);
    t.File("TITOLO.AVI", 3);
    t.File("Same.avi", 4);
    t.File("Taken.avi", 5);
    t.File("Keep.avi", 6);
    std::vector<TRenameRow> rows = RenameRowsOf(FolderRows(t.root()));
    ASSERT_EQ(rows.size(), 6u); // A, B, Keep, Same, Taken, TITOLO in the shell order
    // Returns a reference so the edits below reach the rows themselves; an unknown title throws
    // and fails the test.
    auto find = [&](const std::string& title) -> TRenameRow& {
        for (auto& r : rows)
            if (r.OldTitle == title)
                return r;
        throw std::runtime_error(title);
    };
    find("A").NewTitle = "Nuovo";
    find("B").NewTitle = "Nuovo"; // the same new title: the second fails
    // Same title, only the extension case differs: TITOLO.AVI becomes TITOLO.avi and counts as a
    // success.
    find("TITOLO").NewTitle = "TITOLO";
    // Keep.avi already exists, so this rename fails; Same is ticked with its title unchanged and
    // still counts as a success.
    find("Taken").NewTitle = "Keep";
    for (const char* title : {"A", "B", "TITOLO", "Same", "Taken"})
        find(title).Ticked = true;

    // Five ticked rows are attempted: A, TITOLO and Same succeed and lose their tick, while B and
    // Taken fail and stay ticked.
    RenamePassResult r = RenameTickedRows(rows, t.root());
    EXPECT_EQ(r.attempts, 5);
    EXPECT_EQ(r.succeeded, 3);
    EXPECT_EQ(r.Failed(), 2);
    EXPECT_EQ(ReadFile(t.Path("Nuovo.avi")), "x");
    EXPECT_EQ(ReadFile(t.Path("B.avi")), "xx");
    EXPECT_EQ(ReadFile(t.Path("TITOLO.avi")), "xxx");
    EXPECT_FALSE(std::filesystem::exists(t.Path("TITOLO.AVI")));
    EXPECT_EQ(ReadFile(t.Path("Same.avi")), "xxxx");
    EXPECT_EQ(ReadFile(t.Path("Taken.avi")), "xxxxx");
    EXPECT_EQ(ReadFile(t.Path("Keep.avi")), "xxxxxx");
    EXPECT_FALSE(find("A").Ticked);
    EXPECT_TRUE(find("B").Ticked);
    EXPECT_FALSE(find("TITOLO").Ticked);
    EXPECT_TRUE(find("Taken").Ticked);
    EXPECT_EQ(find("A").OldTitle, "A"); // rows are not otherwise changed
    std::vector<int> failed;
    // failedRows holds indices into rows, in row order.
    for (int i : r.failedRows)
        failed.push_back(i);
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(rows[static_cast<std::size_t>(failed[0])].OldTitle, "B");
    EXPECT_EQ(rows[static_cast<std::size_t>(failed[1])].OldTitle, "Taken");

    // A row renamed earlier in this opening and ticked again: its file is gone.
    ChangeTicks(rows, TickChange::None);
    // A was already renamed to Nuovo.avi, so A.avi is gone: the attempt fails, the row stays
    // ticked and Nuovo.avi is untouched.
    find("A").NewTitle = "Altro";
    find("A").Ticked = true;
    r = RenameTickedRows(rows, t.root());
    EXPECT_EQ(r.attempts, 1);
    EXPECT_EQ(r.Failed(), 1);
    EXPECT_TRUE(find("A").Ticked);
    EXPECT_EQ(ReadFile(t.Path("Nuovo.avi")), "x");

    // A title that would reach into another folder is refused.
    t.Dir("sub");
    // The new title holds a separator, so it is refused even though "sub" exists, and B.avi stays
    // where it was.
    find("B").NewTitle = "sub/B";
    find("B").Ticked = true;
    find("A").Ticked = false;
    r = RenameTickedRows(rows, t.root());
    EXPECT_EQ(r.Failed(), 1);
    EXPECT_TRUE(std::filesystem::exists(t.Path("B.avi")));

    // No ticked row: nothing attempted, nothing failed.
    ChangeTicks(rows, TickChange::None);
    r = RenameTickedRows(rows, t.root());
    EXPECT_EQ(r.attempts, 0);
    EXPECT_EQ(r.Failed(), 0);
}

TEST(AutoRename, FailureMessageText)
{
    // The message carries the count of failed files.
    EXPECT_EQ(RenameFailedMessage(1), "ERRORE ! : 1 files NON rinominati !\r   (rimasti spuntati nella lista");
    EXPECT_EQ(RenameFailedMessage(12), "ERRORE ! : 12 files NON rinominati !\r   (rimasti spuntati nella lista");
}

namespace {
// The plan's messages go to stderr: they are read with the output.
using vt::test::CliRun;
// Forwards to the shared helper with its second argument set to true.
CliRun RunCli(const std::string& args) { return vt::test::RunCli(args, true); }
} // namespace

TEST(AutoRename, RenamePlanCommand)
{
    vt::test::TempTree t;
    t.File("Il.Padrino_1972.avi", 1);
    t.File("matrix.dvdrip.cd1.AVI", 2);
    t.File("notes.txt", 3);
    t.File("Ok.avi", 4);
    t.File("Il Padrino 1972.avi", 5); // already holds the first proposal
    // The root is quoted so it stays a single argument on the command line.
    std::string q = "'" + t.root() + "'";

    CliRun r = RunCli("rename-plan " + q);
    ASSERT_EQ(r.status, 0) << r.out;
    // One tab-separated line per video file: old title, proposal, CD mark, DVD mark. notes.txt is
    // left out, and the .AVI file is listed.
    EXPECT_EQ(r.out, "Il Padrino 1972\tIl Padrino 1972\t\t\n"
                     "Il.Padrino_1972\tIl Padrino 1972\t\t\n"
                     "matrix.dvdrip.cd1\tmatrix dvdrip - CD1\t - CD1\tDVD\n"
                     "Ok\tOk\t\t\n");

    // The flags map onto the options: --keep-dots keeps dots, --case upper sets the letter case,
    // --dvd-upper selects Capitals.
    r = RunCli("rename-plan " + q + " --keep-dots --case upper --dvd-upper");
    EXPECT_EQ(r.out, "Il Padrino 1972\tIL PADRINO 1972\t\t\n"
                     "Il.Padrino_1972\tIL.PADRINO_1972\t\t\n"
                     "matrix.dvdrip.cd1\tMATRIX.DVDRIP. - CD1\t - CD1\tDVD\n"
                     "Ok\tOK\t\t\n");
    r = RunCli("rename-plan " + q + " --no-cd --no-dvd --case first");
    EXPECT_NE(r.out.find("matrix.dvdrip.cd1\tMatrix dvdrip cd1\t\t\n"), std::string::npos) << r.out;

    // A missing folder argument, a bad --case value or an unknown flag gives status 2, while a
    // folder that does not exist gives status 1.
    EXPECT_EQ(RunCli("rename-plan").status, 2);
    EXPECT_EQ(RunCli("rename-plan " + q + " --case odd").status, 2);
    EXPECT_EQ(RunCli("rename-plan " + q + " --bogus").status, 2);
    EXPECT_EQ(RunCli("rename-plan /nonexistent-vt-folder").status, 1);
    EXPECT_TRUE(std::filesystem::exists(t.Path("Il.Padrino_1972.avi"))); // no --apply, no change

    // With --apply, the first proposal clashes with the existing "Il Padrino 1972.avi": status 1,
    // a failure line, the message and the reason. The other files are still renamed, and matrix
    // gets its extension lower-cased.
    r = RunCli("rename-plan " + q + " --apply");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("failed\tIl.Padrino_1972.avi\tIl Padrino 1972.avi\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ERRORE ! : 1 files NON rinominati !\r\n   (rimasti spuntati nella lista\n"), std::string::npos)
        << r.out;
    // Why it failed, on stderr.
    EXPECT_NE(r.out.find("vantaro-cli: Il.Padrino_1972.avi -> Il Padrino 1972.avi: File exists (EEXIST)\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(ReadFile(t.Path("Il.Padrino_1972.avi")), "x");
    EXPECT_EQ(ReadFile(t.Path("Il Padrino 1972.avi")), "xxxxx");
    EXPECT_EQ(ReadFile(t.Path("matrix dvdrip - CD1.avi")), "xx");
    EXPECT_EQ(ReadFile(t.Path("Ok.avi")), "xxxx");

    // Once the clashing file is removed, a second apply succeeds.
    std::filesystem::remove(t.Path("Il Padrino 1972.avi"));
    r = RunCli("rename-plan " + q + " --apply");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(ReadFile(t.Path("Il Padrino 1972.avi")), "x");

    // A name that the marker makes too long for the file system.
    vt::test::TempTree l;
    // The file name is 247 + 8 = 255 characters; the proposal "<stem> dvd [DVD].avi" is 247 + 10 +
    // 4 = 261, over the usual 255-byte name limit.
    const std::string stem(247, 'x');
    l.File(stem + ".dvd.avi", 1);
    r = RunCli("rename-plan '" + l.root() + "' --apply");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(" dvd [DVD].avi: File name too long (ENAMETOOLONG)\n"), std::string::npos) << r.out;
}
