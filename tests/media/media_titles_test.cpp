/*
 * Tests the title table's operations: per-column comparison in both directions, column sorting
 * with a remembered direction per column, the duplicate search with optional date, size and
 * resolution criteria, and deletion with a confirmation. FindDuplicateTitles first sorts by title
 * ascending and then marks rows, so marks are checked in that order. A pairwise loop serves as the
 * reference that the duplicate search must match over thousands of random rows. Small helpers
 * build rows with defaults and read back titles and marks.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "MediaFixtures.h"
#include "app/ProgramState.h"
#include "archive/TitleKey.h"
#include "media/MediaTitles.h"
#include "platform/RecordingUi.h"

using namespace vt;
using namespace vt::test;

namespace {

// InArchive follows DB: any value other than "-" counts as a record number.
TMediaTitle Title(std::string titolo, std::string dim = "1", std::string data = "01-01-2009",
                  std::string ris = "640 x 480", std::string db = "-", std::string path = "/m/")
{
    TMediaTitle t;
    t.Titolo = std::move(titolo);
    t.DimMB = std::move(dim);
    t.Data = std::move(data);
    t.Path = std::move(path);
    t.DB = std::move(db);
    t.Ris = std::move(ris);
    t.InArchive = t.DB != "-";
    return t;
}

std::vector<std::string> Titles(const ProgramState& s)
{
    std::vector<std::string> out;
    for (const auto& t : s.MediaTitles)
        out.push_back(t.Titolo);
    return out;
}

std::vector<bool> Marks(const ProgramState& s)
{
    std::vector<bool> out;
    for (const auto& t : s.MediaTitles)
        out.push_back(t.DuplicateMark);
    return out;
}

using Names = std::vector<std::string>;

} // namespace

TEST(MediaTitles, CompareEachColumnInBothDirections)
{
    struct Case {
        int column;
        TMediaTitle a, b;
        int ascending; // sign of Compare(A, B) when ascending
    };
    const Case cases[] = {
        {kColTitolo, Title("abc.avi"), Title("ABD.avi"), -1},
        {kColTitolo, Title("Matrix"), Title("matrix 2"), -1}, // a prefix comes first
        {kColTitolo, Title("MATRIX.avi"), Title("matrix.avi"), 0},
        {kColDimMB, Title("a", "2,5"), Title("b", "10"), -1}, // numbers, not texts
        {kColDimMB, Title("a", "5E-6"), Title("b", "0"), 1},
        {kColDimMB, Title("a", "700,5"), Title("b", "700,5"), 0},
        {kColData, Title("a", "1", "31-12-2008"), Title("b", "1", "01-01-2009"), -1},
        {kColData, Title("a", "1", "02-03-2009"), Title("b", "1", "01-04-2009"), -1},
        {kColPath, Title("a", "1", "d", "r", "-", "/m/Old/"), Title("b", "1", "d", "r", "-", "/M/new/"), 1},
        {kColDB, Title("a", "1", "d", "r", "-"), Title("b", "1", "d", "r", "3"), -1}, // "-" counts as 0
        {kColDB, Title("a", "1", "d", "r", "12"), Title("b", "1", "d", "r", "3"), 1},
        {kColRis, Title("a", "1", "d", "1024 x 576"), Title("b", "1", "d", "640 x 480"), -1},
        {kColRis, Title("a", "1", "d", " a.d."), Title("b", "1", "d", " a.d."), 0},
    };
    // Only the sign of a comparison is fixed, so it is normalized to -1, 0 or 1.
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const auto& c : cases) {
        EXPECT_EQ(sign(CompareMediaTitles(c.a, c.b, c.column, true, ItalianFormat())), c.ascending)
            << c.column << " " << c.a.Titolo;
        // Descending order must exactly negate ascending, including 0 for ties.
        EXPECT_EQ(sign(CompareMediaTitles(c.a, c.b, c.column, false, ItalianFormat())), -c.ascending)
            << c.column << " " << c.a.Titolo;
    }
}

TEST(MediaTitles, EachColumnRemembersItsDirection)
{
    ProgramState s;
    s.MediaTitles = {Title("b.avi", "1", "01-01-2009", "r", "-"), Title("a.avi", "1", "31-12-2008", "r", "2"),
                     Title("c.avi", "1", "31-12-2008", "r", "1")};
    // Rows a and c share 31-12-2008, so a stable sort keeps a before c.
    SortMediaTitlesByColumn(s, kColData, ItalianFormat()); // first click: ascending; equal dates keep their order
    EXPECT_EQ(Titles(s), (Names{"a.avi", "c.avi", "b.avi"}));
    // DB values "-", "1" and "2" act as 0, 1 and 2, giving b, c, a.
    SortMediaTitlesByColumn(s, kColDB, ItalianFormat()); // "-" first
    EXPECT_EQ(Titles(s), (Names{"b.avi", "c.avi", "a.avi"}));
    // b (2009) comes first; a and c tie, so they keep the c, a order from the DB sort.
    SortMediaTitlesByColumn(s, kColData, ItalianFormat()); // second click on "Data": descending
    EXPECT_EQ(Titles(s), (Names{"b.avi", "c.avi", "a.avi"}));
    EXPECT_EQ(s.MediaSort.column, kColData);
    EXPECT_FALSE(s.MediaSort.ascending[kColData]);
    EXPECT_TRUE(s.MediaSort.ascending[kColDB]);

    // CERCA sorts by title ascending; the next click on "Titolo" reverses it.
    FindDuplicateTitles(s, {}, ItalianFormat());
    EXPECT_EQ(Titles(s), (Names{"a.avi", "b.avi", "c.avi"}));
    SortMediaTitlesByColumn(s, kColTitolo, ItalianFormat());
    EXPECT_EQ(Titles(s), (Names{"c.avi", "b.avi", "a.avi"}));
}

TEST(MediaTitles, DuplicateSearch)
{
    struct Case {
        const char* name;
        std::vector<TMediaTitle> rows;
        DuplicateCriteria criteria;
        int found;
        std::vector<bool> marks; // after the search, in Titolo order
    };
    // Criteria are given in the order date, size, resolution; empty braces check only the title
    // key.
    const Case cases[] = {
        {"two rows with one key", {Title("Matrix.avi", "700"), Title("matrix.avi", "650")}, {}, 1, {true, true}},
        {"different sizes with the size box",
         {Title("Matrix.avi", "700"), Title("matrix.avi", "650")}, {false, true, false}, 0, {false, false}},
        {"same date checked", {Title("Matrix.avi"), Title("Matrix [DVD].avi")}, {true, false, false}, 1, {true, true}},
        {"different resolution", {Title("Ran.avi", "1", "d", "640 x 480"), Title("RAN.avi", "1", "d", "720 x 576")},
         {false, false, true}, 0, {false, false}},
        {"three copies give two pairs",
         {Title("Il Gladiatore.avi"), Title("Il Gladiatore [DVD].avi"), Title("Il Gladiatore - CD1.avi"),
          Title("Zorro.avi")},
         {}, 2, {true, true, true, false}},
        // "(2001) Odissea" sorts before "1984" and its copy after it: the
        // row of another first character in between ends the search.
        {"bracketed title escapes",
         {Title("2001 Odissea.avi"), Title("1984.avi"), Title("(2001) Odissea.avi")}, {}, 0, {false, false, false}},
    };
    for (const auto& c : cases) {
        ProgramState s;
        s.MediaTitles = c.rows;
        s.MediaTitles[0].DuplicateMark = true; // an old mark is cleared
        EXPECT_EQ(FindDuplicateTitles(s, c.criteria, ItalianFormat()), c.found) << c.name;
        EXPECT_EQ(Marks(s), c.marks) << c.name;
        EXPECT_EQ(s.MediaSort.column, kColTitolo);
        EXPECT_TRUE(s.MediaSort.ascending[kColTitolo]);
    }
    EXPECT_EQ(DuplicatesFoundText(2), "Trovati 2 Titoli doppi");
}

TEST(MediaTitles, DeleteAsksThenUnlinks)
{
    TempTree t;
    const std::string folder = t.root() + "/";
    t.File("Matrix.avi", 10);
    t.File("Ran.avi", 10);
    ProgramState s;
    s.MediaTitles = {Title("Matrix.avi", "1", "d", "r", "-", folder), Title("Ran.avi", "1", "d", "r", "-", folder),
                     Title("Gone.avi", "1", "d", "r", "-", folder)};
    RecordingUi ui;

    // The permanent delete ("Elimina definitivamente").
    ui.replies = {false};
    // A declined question leaves the file and the row; exactly one confirm event is recorded,
    // naming the title in capitals.
    EXPECT_EQ(DeleteMediaTitle(s, 0, ui, true), DeleteOutcome::Declined);
    EXPECT_TRUE(FileExists(t.Path("Matrix.avi")));
    ASSERT_EQ(ui.events.size(), 1u);
    EXPECT_EQ(ui.events[0].kind, "confirm");
    EXPECT_EQ(ui.events[0].text, "Eliminare definitivamente il Titolo selezionato: \nMATRIX.AVI");

    ui.replies = {true};
    EXPECT_EQ(DeleteMediaTitle(s, 0, ui, true), DeleteOutcome::Deleted);
    EXPECT_FALSE(FileExists(t.Path("Matrix.avi")));
    EXPECT_EQ(Titles(s), (Names{"Ran.avi", "Gone.avi"}));

    ui.replies = {true};
    // Gone.avi has no file on disk: the delete fails with a message and the row stays.
    EXPECT_EQ(DeleteMediaTitle(s, 1, ui, true), DeleteOutcome::Failed);
    EXPECT_EQ(ui.Messages(), (Names{"Errore nella cancellazione del titolo"}));
    EXPECT_EQ(Titles(s), (Names{"Ran.avi", "Gone.avi"}));

    // After the removal, index 2 is past the end, and -1 is also out of range; neither touches
    // Ran.avi.
    EXPECT_EQ(DeleteMediaTitle(s, 2, ui, true), DeleteOutcome::NoRow);
    EXPECT_EQ(DeleteMediaTitle(s, -1, ui, true), DeleteOutcome::NoRow);
    EXPECT_TRUE(FileExists(t.Path("Ran.avi")));
}

// A read-only file is refused after the question, as the Windows delete
// refuses it, even where unlink would take it (a writable folder, or root).
TEST(MediaTitles, DeleteRefusesAReadOnlyFile)
{
    TempTree t;
    const std::string folder = t.root() + "/";
    t.File("Matrix.avi", 10);
    t.File("Ran.avi", 10);
    std::filesystem::permissions(t.Path("Matrix.avi"), std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::group_read |
                                                           std::filesystem::perms::others_read);
    // Only the group may write: not read-only.
    std::filesystem::permissions(t.Path("Ran.avi"), std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::group_write);
    ProgramState s;
    s.MediaTitles = {Title("Matrix.avi", "1", "d", "r", "-", folder), Title("Ran.avi", "1", "d", "r", "-", folder)};
    RecordingUi ui;
    // One reply is given per question; Matrix.avi is refused even though the delete was confirmed.
    ui.replies = {true, true};
    EXPECT_EQ(DeleteMediaTitle(s, 0, ui, true), DeleteOutcome::Failed);
    EXPECT_TRUE(FileExists(t.Path("Matrix.avi")));
    EXPECT_EQ(Titles(s), (Names{"Matrix.avi", "Ran.avi"}));
    EXPECT_EQ(ui.Messages(), (Names{"Errore nella cancellazione del titolo"}));
    EXPECT_EQ(DeleteMediaTitle(s, 1, ui, true), DeleteOutcome::Deleted);
    EXPECT_EQ(Titles(s), (Names{"Matrix.avi"}));
}

namespace {

// The duplicate search as a pairwise loop: each unmarked row against the
// rows after it while their keys share its first character. The reference
// for the hashed search, which must give the same marks and count.
int PairwiseDuplicates(std::vector<TMediaTitle>& rows, const DuplicateCriteria& criteria)
{
    std::vector<std::string> keys;
    for (auto& r : rows) {
        r.DuplicateMark = false;
        keys.push_back(SmartTitleKey(r.Titolo));
    }
    // An empty key gives '\0', so empty keys form their own run.
    auto firstChar = [](const std::string& k) { return k.empty() ? '\0' : k[0]; };
    auto same = [&](const TMediaTitle& a, const TMediaTitle& b) {
        return (!criteria.date || a.Data == b.Data) && (!criteria.size || a.DimMB == b.DimMB) &&
               (!criteria.resolution || a.Ris == b.Ris);
    };
    int found = 0;
    // Writing i + 1 < size avoids underflow when the vector is empty.
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
        // A row already marked as a copy does not start a search, so each group is counted from
        // its earliest unmarked row.
        if (rows[i].DuplicateMark)
            continue;
        for (std::size_t j = i + 1; j < rows.size(); ++j) {
            if (keys[j] == keys[i] && same(rows[i], rows[j])) {
                rows[i].DuplicateMark = rows[j].DuplicateMark = true;
                ++found;
            }
            // The break comes after the comparison; rows must be in title order so that keys
            // sharing a first character are contiguous.
            if (firstChar(keys[j]) != firstChar(keys[i]))
                break;
        }
    }
    return found;
}

} // namespace

TEST(MediaTitles, DuplicateSearchMatchesThePairwiseLoop)
{
    // Few first letters, few words, markers and brackets that the title key
    // drops, so runs are long and keys repeat with other details.
    const char* words[] = {"Alba", "alba", "Arco", "Bosco", "(Alba)", "Il", "La", "Notte", "2001", "Ária", ""};
    const char* tails[] = {".avi", " [DVD].avi", " - CD1.avi", " - CD2.AVI", ".mkv", " (1).avi"};
    // A fixed seed makes every round produce the same rows on every run.
    std::mt19937 rng(20261211);
    auto pick = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    // The 8 rounds cover every combination of the three criteria bits.
    for (int round = 0; round < 8; ++round) {
        std::vector<TMediaTitle> rows;
        for (int i = 0; i < 3000; ++i) {
            std::string name = words[pick(std::size(words))];
            for (std::size_t w = pick(3); w > 0; --w)
                name += std::string(" ") + words[pick(std::size(words))];
            name += tails[pick(std::size(tails))];
            // Sizes 0 to 2, two dates and two resolutions often split rows whose keys match,
            // depending on the criteria.
            rows.push_back(Title(name, std::to_string(pick(3)), "0" + std::to_string(1 + pick(2)) + "-01-2009",
                                 pick(2) ? "640 x 480" : "720 x 576"));
        }
        const DuplicateCriteria criteria{(round & 1) != 0, (round & 2) != 0, (round & 4) != 0};
        ProgramState s;
        s.MediaTitles = rows;
        const int found = FindDuplicateTitles(s, criteria, ItalianFormat());
        // The copy is taken after the search, so the reference sees the same row order;
        // PairwiseDuplicates clears the marks itself.
        std::vector<TMediaTitle> reference = s.MediaTitles; // the same Titolo order
        EXPECT_EQ(found, PairwiseDuplicates(reference, criteria)) << "round " << round;
        for (std::size_t i = 0; i < reference.size(); ++i)
            ASSERT_EQ(s.MediaTitles[i].DuplicateMark, reference[i].DuplicateMark)
                << "round " << round << ", row " << i << ": " << reference[i].Titolo;
    }
}
