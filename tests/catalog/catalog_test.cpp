/*
 * Tests the catalogue of scanned media kept in SQLite: search folding, adding and re-scanning a
 * medium as a difference, removal, migration of older schema versions, refusal of damaged, foreign
 * or newer files, duplicate search, survival of a killed writer and reading without write rights.
 * The helpers in the anonymous namespace build media and titles with fixed defaults and turn
 * results into strings, so expectations compare as ordered vectors. Each test opens its own file
 * in a fresh test folder, so tests share no catalogue. The kill test forks children that write the
 * file the parent reopens after every kill.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "catalog/Catalog.h"
#include "catalog/Sqlite.h"
#include "catalog/SqliteCatalogStore.h"
#include "catalog/TextFold.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "support/IdentifiedFolder.h"
#include "support/TestFolder.h"
#include "support/TestSupport.h"

using namespace vt;

namespace {

// Builds a medium whose path comes from the label ("Disco1" gives "/media/Disco1/"), with a fixed
// scan time and free bytes. Media built without a volume share the same disk identity, so two of
// them differ only by volumePath.
CatalogMedium Medium(const std::string& label, const std::string& volumePath, const std::string& volume = "uuid:1234")
{
    CatalogMedium m;
    m.label = label;
    m.volume = volume;
    m.volumePath = volumePath;
    m.path = "/media/" + label + "/";
    m.scanTime = 1700000000;
    m.freeBytes = 5000;
    return m;
}

// Builds a title input with a fixed date, DB and resolution. The MB text and the byte count are
// separate arguments, so a test can change both together (Brazil with "800" and 800000000) to make
// a re-scan see the title as changed.
CatalogTitleInput Title(const std::string& name, const std::string& folder = "/media/d/", const std::string& mb = "700",
                        std::int64_t bytes = 700000000)
{
    TMediaTitle t;
    t.Titolo = name;
    t.DimMB = mb;
    t.Data = "14-09-2009";
    t.Path = folder;
    t.DB = "-";
    t.Ris = "720 x 576";
    return {t, bytes};
}

// Keeps the order of the titles, so expectations also check the order LoadMediumTitles returns.
std::vector<std::string> Names(const std::vector<TMediaTitle>& titles)
{
    std::vector<std::string> n;
    for (const auto& t : titles)
        n.push_back(t.Titolo);
    return n;
}

// Joins medium label and title name as "label:name", so each hit's medium and title are checked in
// one string, in the order given.
std::vector<std::string> HitNames(const std::vector<CatalogHit>& hits)
{
    std::vector<std::string> n;
    for (const auto& h : hits)
        n.push_back(h.label + ":" + h.title.Titolo);
    return n;
}

std::string PragmaText(SqliteDb& db, const char* sql)
{
    SqliteStmt st(db, sql);
    return st.Step() ? st.Text(0) : std::string();
}

// Reads the whole file as binary, so a refused file can be compared byte for byte before and
// after.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

// FoldForSearch lowercases, drops accents and spells out letters that have no decomposition (ß, Œ,
// Æ, ø, ł, the ﬁ ligature) as plain letters; DisplayText keeps valid UTF-8 as it is and replaces
// bytes that are not.
TEST(CatalogFold, CaseAccentsAndLettersWithoutDecomposition)
{
    const struct {
        const char* name;
        const char* folded;
    } cases[] = {
        {"L'ÉTÉ", "l'ete"},     {"Straße", "strasse"}, {"Œdipe Re", "oedipe re"}, {"Søren", "soren"},
        {"Łódź", "lodz"},       {"Æon", "aeon"},       {"ﬁlm", "film"},           {"Ça ira", "ca ira"},
        {"Caf\xE9.avi", "caf\xEF\xBF\xBD.avi"}, // not UTF-8: folded from the lossy text
    };
    // Each failure streams the input name, so the failing case is named.
    for (const auto& c : cases)
        EXPECT_EQ(FoldForSearch(c.name), c.folded) << c.name;
    // The literal is split in two so the hex escape ends after FF; written as one literal, the
    // following b would be read as part of the escape.
    EXPECT_EQ(DisplayText("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(DisplayText("già"), "già");
}

TEST(Catalog, AddRescanAsDifferenceAndRemove)
{
    const std::string dir = test::FreshTestFolder("vtcat");
    // The "sub/" folder does not exist yet; CreateIfMissing makes it along with the file.
    Catalog cat(dir + "sub/catalogo.sqlite", CatalogOpen::CreateIfMissing); // the folder is made
    CatalogAddResult r = cat.AddMedium(Medium("Disco1", "/"), {Title("Alien.avi"), Title("Brazil.avi"), Title("Casablanca.avi")});
    EXPECT_FALSE(r.rescan);
    EXPECT_EQ(r.titleCount, 3);

    // Brazil changed size, Casablanca gone, Dune new.
    r = cat.AddMedium(Medium("Disco1", "/"),
                      {Title("Alien.avi"), Title("Brazil.avi", "/media/d/", "800", 800000000), Title("Dune.avi")});
    // Against the stored three: Dune is the one added, Casablanca the one removed, Brazil the one
    // changed (700 to 800 MB).
    EXPECT_TRUE(r.rescan);
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(r.removed, 1);
    EXPECT_EQ(r.changed, 1);
    EXPECT_EQ(Names(cat.LoadMediumTitles("Disco1")), (std::vector<std::string>{"Alien.avi", "Brazil.avi", "Dune.avi"}));
    // Index 1 is Brazil in the name order checked just above, carrying the new size text.
    EXPECT_EQ(cat.LoadMediumTitles("Disco1")[1].DimMB, "800");

    // A second medium: another folder of the same disk.
    cat.AddMedium(Medium("Disco2", "/Film"), {Title("Alien.avi", "/media/x/")});
    auto media = cat.ListMedia();
    ASSERT_EQ(media.size(), 2u);
    EXPECT_EQ(media[0].label, "Disco1");
    EXPECT_EQ(media[0].titleCount, 3);
    // 2200000000 is 700000000 for Alien plus 800000000 for Brazil plus 700000000 for Dune, summed
    // from the byte counts of the re-scan.
    EXPECT_EQ(media[0].totalBytes, 2200000000);
    EXPECT_EQ(media[0].freeBytes, 5000);
    EXPECT_EQ(HitNames(cat.FindTitles({"alien"})), (std::vector<std::string>{"Disco1:Alien.avi", "Disco2:Alien.avi"}));

    EXPECT_TRUE(cat.RemoveMedium("Disco1"));
    // The label is already gone, so the second removal reports false.
    EXPECT_FALSE(cat.RemoveMedium("Disco1"));
    EXPECT_EQ(HitNames(cat.FindTitles({"alien"})), (std::vector<std::string>{"Disco2:Alien.avi"}));
    // Dune was only on Disco1, so removing that medium also takes it out of the search.
    EXPECT_TRUE(cat.FindTitles({"dune"}).empty());
    // An unknown label throws instead of giving an empty list.
    EXPECT_THROW(cat.LoadMediumTitles("Disco1"), PlatformError);
    // The catalogue is opened in write-ahead log mode.
    EXPECT_EQ(PragmaText(cat.Db(), "PRAGMA journal_mode"), "wal");
}

// Query words and stored names are folded alike; every word must be found, and spaces inside one
// argument split it into several words.
TEST(Catalog, FindIgnoresCaseAndAccentsWithEveryWord)
{
    Catalog cat(test::FreshTestFolder("vtcat") + "c.sqlite", CatalogOpen::CreateIfMissing);
    cat.AddMedium(Medium("A", "/"), {Title("L'ÉTÉ meurtrier.avi"), Title("Œdipe Re.avi"), Title("Straße.avi"),
                                     Title("Søren e Łucja.avi"), Title("Il Gladiatore.avi")});
    // The cases cover short words and long words, words in separate arguments and within one, a
    // quote character, and a lone space, which finds nothing rather than everything.
    const struct {
        std::vector<std::string> words;
        std::vector<std::string> found;
    } cases[] = {
        {{"été"}, {"A:L'ÉTÉ meurtrier.avi"}},
        {{"ETE"}, {"A:L'ÉTÉ meurtrier.avi"}},
        {{"oe"}, {"A:Œdipe Re.avi"}},            // two letters: the scan
        {{"oedipe"}, {"A:Œdipe Re.avi"}},        // the trigram index
        {{"ss"}, {"A:Straße.avi"}},
        {{"strasse"}, {"A:Straße.avi"}},
        {{"soren", "lucja"}, {"A:Søren e Łucja.avi"}},
        {{"soren lucja"}, {"A:Søren e Łucja.avi"}}, // words in one argument
        {{"gladia", "x"}, {}},                     // every word must be found
        {{"pe", "re"}, {"A:Œdipe Re.avi"}},
        {{"ß"}, {"A:Straße.avi"}},
        {{"dipe\""}, {}}, // a quote in the text is a letter, not syntax
        {{" "}, {}},
    };
    for (const auto& c : cases) {
        // Brackets around each word make the word boundaries visible in a failure message,
        // including a lone space.
        std::string what;
        for (const auto& w : c.words)
            what += "[" + w + "]";
        EXPECT_EQ(HitNames(cat.FindTitles(c.words)), c.found) << what;
    }
    // Every name ends in ".avi", so the single letter "a" finds all five titles.
    EXPECT_EQ(cat.FindTitles({"a"}).size(), 5u);
}

TEST(Catalog, NameThatIsNotUtf8ComesBackByteForByte)
{
    Catalog cat(test::FreshTestFolder("vtcat") + "c.sqlite", CatalogOpen::CreateIfMissing);
    // Both the name and the folder hold bytes that are not valid UTF-8.
    const std::string name = "Caf\xE9 \xFF\x80.avi", folder = "/media/\xE8t\xE9/";
    cat.AddMedium(Medium("A", "/"), {Title(name, folder)});
    const auto titles = cat.LoadMediumTitles("A");
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0].Titolo, name);
    EXPECT_EQ(titles[0].Path, folder);
    // Search works on the folded lossy text, so "caf" still finds the name while the title keeps
    // its exact bytes.
    ASSERT_EQ(cat.FindTitles({"caf"}).size(), 1u);
    EXPECT_EQ(cat.FindTitles({"caf"})[0].title.Titolo, name);
    // A re-scan of the same bytes finds the title unchanged.
    const auto r = cat.AddMedium(Medium("A", "/"), {Title(name, folder)});
    // No difference means the re-scan compares the stored bytes, not the lossy text.
    EXPECT_EQ(r.added + r.removed + r.changed, 0);
}

// A label held by a medium with another volumePath or another volume is refused with an error that
// quotes the label, and the failed add must leave nothing behind.
TEST(Catalog, LabelOfAnotherMediumIsRefusedAndNothingChanges)
{
    Catalog cat(test::FreshTestFolder("vtcat") + "c.sqlite", CatalogOpen::CreateIfMissing);
    cat.AddMedium(Medium("Film", "/"), {Title("Alien.avi")});
    // The first medium differs only by volumePath, the second only by volume.
    for (const auto& other : {Medium("Film", "/Altro"), Medium("Film", "/", "uuid:9999")}) {
        try {
            cat.AddMedium(other, {Title("Brazil.avi")});
            ADD_FAILURE() << "added under a label taken";
        } catch (const PlatformError& e) {
            EXPECT_NE(std::string(e.what()).find("\"Film\""), std::string::npos) << e.what();
        }
    }
    ASSERT_EQ(cat.ListMedia().size(), 1u);
    EXPECT_EQ(Names(cat.LoadMediumTitles("Film")), std::vector<std::string>{"Alien.avi"});
    EXPECT_TRUE(cat.FindTitles({"brazil"}).empty());
    // The same medium may take a new label.
    EXPECT_TRUE(cat.AddMedium(Medium("Film nuovi", "/"), {Title("Alien.avi")}).rescan);
    EXPECT_EQ(cat.ListMedia()[0].label, "Film nuovi");
}

// Writes a version-one file by hand; opening it without CreateIfMissing must migrate it to
// kCatalogSchemaVersion and keep its data searchable.
TEST(Catalog, MigratesAVersionOneFile)
{
    const std::string file = test::FreshTestFolder("vtcat") + "c.sqlite";
    {
        // The scope closes this connection before Catalog opens the same file.
        SqliteDb db(file);
        WriteCatalogSchemaV1(db);
        db.Exec("INSERT INTO media(id, label, identity, path, scan_time, title_count, total_bytes) "
                "VALUES (1, 'Vecchio', 'uuid:1234', '/media/v/', 1600000000, 1, 700)");
        // The name is stored as a BLOB, yet after migration it is found by folded text, both
        // through the index and through the short-word scan.
        db.Exec("INSERT INTO titles(medium_id, name, dim_mb, data, path, db, ris, title_key) VALUES "
                "(1, CAST('Œdipe Re.avi' AS BLOB), '700', '01-01-2001', '/media/v/', '-', '640 x 480', 'DIPERE.AVI')");
    }
    Catalog cat(file);
    EXPECT_EQ(PragmaText(cat.Db(), "PRAGMA user_version"), std::to_string(kCatalogSchemaVersion));
    EXPECT_EQ(HitNames(cat.FindTitles({"oedipe"})), std::vector<std::string>{"Vecchio:Œdipe Re.avi"});
    EXPECT_EQ(HitNames(cat.FindTitles({"oe"})), std::vector<std::string>{"Vecchio:Œdipe Re.avi"});
    // The migration turns the resolution text "640 x 480" into separate width and height columns.
    EXPECT_EQ(PragmaText(cat.Db(), "SELECT width || 'x' || height FROM titles"), "640x480");
    // The FTS5 integrity-check command fails if the full-text index does not match the rows it
    // indexes.
    cat.Db().Exec("INSERT INTO title_fts(title_fts) VALUES('integrity-check')");
    EXPECT_EQ(PragmaText(cat.Db(), "PRAGMA integrity_check"), "ok");
    // Found by its key, as the check against the catalogue looks it up.
    EXPECT_EQ(HitNames(cat.TitlesWithKey("DIPERE.AVI")), std::vector<std::string>{"Vecchio:Œdipe Re.avi"});
    // The migrated medium is the one a re-scan of its disk finds.
    EXPECT_TRUE(cat.AddMedium(Medium("Vecchio", "/"), {Title("Œdipe Re.avi", "/media/v/")}).rescan);
}

// Three files are tried: bytes that are not SQLite, a SQLite file without catalogue tables, and a
// catalogue with a version number higher than this code knows. Each must throw an error naming the
// file and leave it unchanged.
TEST(Catalog, DamagedForeignOrNewerFileIsRefusedAndLeftAsItIs)
{
    const std::string dir = test::FreshTestFolder("vtcat");
    const std::string garbage = dir + "garbage.sqlite", foreign = dir + "foreign.sqlite", newer = dir + "newer.sqlite";
    {
        // 8192 bytes of 'x' do not form a SQLite header.
        std::ofstream(garbage, std::ios::binary) << std::string(8192, 'x');
        SqliteDb f(foreign);
        f.Exec("CREATE TABLE contacts(name TEXT); INSERT INTO contacts VALUES ('Anna')");
        SqliteDb n(newer);
        WriteCatalogSchemaV1(n);
        n.Exec("PRAGMA user_version = 99");
    }
    for (const auto& file : {garbage, foreign, newer}) {
        const std::string before = ReadBytes(file);
        try {
            Catalog cat(file);
            ADD_FAILURE() << "opened " << file;
        } catch (const PlatformError& e) {
            EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
        }
        // The whole content is compared, so even a header rewrite on open would fail the check.
        EXPECT_EQ(ReadBytes(file), before) << file;
    }
}

// The two Gladiatore titles share the key ILGLADIATORE.AVI despite "[DVD]", so they form the only
// cross-medium pair; Zorro and Alien each appear once.
TEST(Catalog, DuplicatesAcrossMediaAndTitlesByKey)
{
    Catalog cat(test::FreshTestFolder("vtcat") + "c.sqlite", CatalogOpen::CreateIfMissing);
    cat.AddMedium(Medium("Uno", "/"), {Title("Il Gladiatore.avi"), Title("Zorro.avi")});
    cat.AddMedium(Medium("Due", "/x"), {Title("Il Gladiatore [DVD].avi"), Title("Alien.avi")});
    const auto pairs = cat.FindDuplicates({}, ItalianFormat());
    ASSERT_EQ(pairs.size(), 1u);
    // The order within a pair is not fixed, so the pair is compared as a set.
    std::set<std::string> both{pairs[0].first.label + ":" + pairs[0].first.title.Titolo,
                               pairs[0].second.label + ":" + pairs[0].second.title.Titolo};
    EXPECT_EQ(both, (std::set<std::string>{"Uno:Il Gladiatore.avi", "Due:Il Gladiatore [DVD].avi"}));
    // With another set of criteria the pair still holds, since both titles come from Title with
    // the same date and size.
    EXPECT_TRUE(cat.FindDuplicates({false, true, false}, ItalianFormat()).size() == 1u);

    EXPECT_EQ(HitNames(cat.TitlesWithKey("ILGLADIATORE.AVI")),
              (std::vector<std::string>{"Due:Il Gladiatore [DVD].avi", "Uno:Il Gladiatore.avi"}));
    EXPECT_TRUE(cat.TitlesWithKey("NONCE.AVI").empty());
}

// The search that reads only titles whose key is held twice finds what
// CERCA finds over every title of the catalogue in Titolo order, pair for
// pair and in its order: names whose key starts elsewhere than the name
// ("'", accents, "CD1 "), which end a run between two copies; the same name
// on several disks; case; criteria; a key held twice only after a re-scan
// and once again after a removal.
TEST(Catalog, DuplicatesAreThoseOfCercaOverEveryTitle)
{
    Catalog cat(test::FreshTestFolder("vtcat") + "c.sqlite", CatalogOpen::CreateIfMissing);
    // The reference sorts every title of the catalogue by Titolo in ascending Italian order, then
    // runs MarkDuplicateTitles over the whole sorted list. The labels are reordered with the same
    // indices, so each index pair maps back to its medium.
    auto reference = [&](const DuplicateCriteria& criteria) {
        std::vector<TMediaTitle> rows;
        std::vector<std::string> labels;
        for (auto& h : cat.AllTitles()) {
            labels.push_back(h.label);
            rows.push_back(h.title);
        }
        std::vector<TMediaTitle> sorted;
        std::vector<std::string> sortedLabels;
        for (std::size_t i : MediaTitleOrder(rows, kColTitolo, true, ItalianFormat())) {
            sorted.push_back(rows[i]);
            sortedLabels.push_back(labels[i]);
        }
        std::vector<std::pair<std::size_t, std::size_t>> pairs;
        MarkDuplicateTitles(sorted, criteria, nullptr, &pairs);
        std::vector<std::string> out;
        for (auto [a, b] : pairs)
            out.push_back(sortedLabels[a] + ":" + sorted[a].Titolo + " = " + sortedLabels[b] + ":" + sorted[b].Titolo);
        return out;
    };
    // Renders FindDuplicates the same way as the reference, so the two lists compare element by
    // element, in order.
    auto found = [&](const DuplicateCriteria& criteria) {
        std::vector<std::string> out;
        for (const auto& p : cat.FindDuplicates(criteria, ItalianFormat()))
            out.push_back(p.first.label + ":" + p.first.title.Titolo + " = " + p.second.label + ":" + p.second.title.Titolo);
        return out;
    };
    // Five criteria sets. The last, four-field one is the setting the later check shows pairs
    // titles that differ only by extension.
    const DuplicateCriteria all[] = {{}, {true, false, false}, {false, true, false}, {true, true, true},
                                     {false, false, false, true}};
    // Runs every criteria set and tags a failure with the moment and the date and size criteria.
    auto same = [&](const char* when) {
        for (const auto& c : all)
            EXPECT_EQ(found(c), reference(c)) << when << " date " << c.date << " size " << c.size;
    };

    // Names such as "'Alien.avi", "Été.avi" and "CD1 Zorro.avi" have keys that start elsewhere
    // than the name, so in Titolo order they can break a run between two copies.
    cat.AddMedium(Medium("B", "/"), {Title("Alien.avi"), Title("Été.avi"), Title("'Alien.avi"), Title("Brazil.avi"),
                                     Title("CD1 Zorro.avi"), Title("Casablanca.avi"), Title("Tutto.avi")});
    // "alien.avi" differs from B's Alien only in case and size, testing case and the size
    // criterion.
    cat.AddMedium(Medium("A", "/a", "uuid:a"),
                  {Title("alien.avi", "/media/a/", "701", 701000000), Title("ete.avi"), Title("Alien [DVD].avi"),
                   Title("Zorro.avi"), Title("Casablanca.avi"), Title("Alien 2.avi"), Title("Brazil CD1.avi")});
    cat.AddMedium(Medium("C", "/c", "uuid:c"),
                  {Title("Alien.avi"), Title("A l i e n.avi"), Title("Casablanca.avi"), Title("Città.avi"),
                   Title("Brazil.mkv")});
    same("three media");
    // Without this, two empty lists would pass the comparison.
    EXPECT_FALSE(found({}).empty());
    // The same film in another container pairs only when the extension
    // does not count.
    auto holds = [](const std::vector<std::string>& pairs, const std::string& text) {
        return std::find(pairs.begin(), pairs.end(), text) != pairs.end();
    };
    EXPECT_FALSE(holds(found({}), "A:Brazil CD1.avi = C:Brazil.mkv"));
    EXPECT_TRUE(holds(found({false, false, false, true}), "A:Brazil CD1.avi = C:Brazil.mkv"));

    // A re-scan adds a second "Tutto", a removal takes one of the Casablancas.
    cat.AddMedium(Medium("C", "/c", "uuid:c"), {Title("Alien.avi"), Title("Tutto [DVD].avi"), Title("Città.avi")});
    // The re-scan drops C's Casablanca, "A l i e n", Brazil.mkv and the other titles, and adds
    // "Tutto [DVD].avi", whose key B already holds.
    same("after the re-scan");
    EXPECT_TRUE(cat.RemoveMedium("B"));
    // With B removed, only pairs between A and C may remain.
    same("after the removal");
}

// A process killed at any moment of an add leaves the catalogue sound and as
// it was before that add: here a child stores two versions of a medium in
// turn and is killed at random moments.
TEST(Catalog, KillDuringAddLeavesTheCatalogueAsBefore)
{
    const std::string file = test::FreshTestFolder("vtcat") + "c.sqlite";
    std::vector<CatalogTitleInput> a, b;
    // b drops names 0 to 499, keeps 500 to 1499 and adds 1500 to 1999, and every seventh title (i
    // % 7 == 0) gets "701" as its MB text. Each add therefore inserts, deletes and changes rows.
    for (int i = 0; i < 1500; ++i) {
        a.push_back(Title("Film " + std::to_string(i) + ".avi"));
        b.push_back(Title("Film " + std::to_string(i + 500) + ".avi", "/media/d/", i % 7 ? "700" : "701"));
    }
    const std::set<std::string> namesA = [&] { std::set<std::string> s; for (auto& t : a) s.insert(t.title.Titolo); return s; }();
    const std::set<std::string> namesB = [&] { std::set<std::string> s; for (auto& t : b) s.insert(t.title.Titolo); return s; }();
    { Catalog(file, CatalogOpen::CreateIfMissing).AddMedium(Medium("K", "/"), a); }

    // A fixed seed makes the kill delays the same on every run.
    std::mt19937 rng(16);
    int sawA = 0, sawB = 0;
    for (int round = 0; round < 100; ++round) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        // The child alternates the two versions forever. It only ends on its own through an
        // exception, and the WIFSIGNALED assertion catches that.
        if (pid == 0) {
            try {
                Catalog c(file);
                for (;;) {
                    c.AddMedium(Medium("K", "/"), b);
                    c.AddMedium(Medium("K", "/"), a);
                }
            } catch (...) {
            }
            // _exit leaves the forked child without running gtest teardown or static destructors.
            _exit(1);
        }
        // Sleeping 5 to 60 ms before SIGKILL lands the kill at varying points of an add.
        usleep(std::uniform_int_distribution<useconds_t>(5000, 60000)(rng));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself in round " << round;

        // Reopening must give a sound file with a matching full-text index and a stored title
        // count equal to the titles loaded, holding exactly version a or version b.
        Catalog cat(file);
        EXPECT_EQ(PragmaText(cat.Db(), "PRAGMA integrity_check"), "ok");
        EXPECT_NO_THROW(cat.Db().Exec("INSERT INTO title_fts(title_fts) VALUES('integrity-check')"));
        const auto titles = cat.LoadMediumTitles("K");
        const auto list = Names(titles);
        const std::set<std::string> names(list.begin(), list.end());
        const auto media = cat.ListMedia();
        ASSERT_EQ(media.size(), 1u);
        EXPECT_EQ(media[0].titleCount, static_cast<std::int64_t>(titles.size()));
        ASSERT_TRUE(names == namesA || names == namesB) << "round " << round << ": " << names.size() << " titles";
        (names == namesA ? sawA : sawB)++;
        // "Film 1499.avi" is in both a and b, so exactly one hit is expected either way.
        EXPECT_EQ(cat.FindTitles({"film 1499"}).size(), 1u);
    }
    // The counts are recorded to show how often each version survived the kill.
    RecordProperty("rounds_a", sawA);
    RecordProperty("rounds_b", sawB);
}

// Maps a file system type and a FUSE subtype to a network file system name. Local types give an
// empty name, and of the two FUSE subtypes only sshfs is named.
TEST(CatalogPlace, NetworkFileSystemsAreNamed)
{
    const struct {
        std::int64_t type;
        const char* subtype;
        const char* name;
    } cases[] = {
        {0x6969, "", "NFS"},        {0xFF534D42, "", "CIFS"}, {0xFE534D42, "", "SMB2"},
        {0x65735546, "sshfs", "FUSE sshfs"}, {0x65735546, "ntfs-3g", ""}, {0xEF53, "", ""}, // ext4
        {0x01021994, "", ""},       // tmpfs
    };
    for (const auto& c : cases)
        EXPECT_EQ(NetworkFileSystemName(c.type, c.subtype), c.name) << std::hex << c.type;
}

TEST(CatalogPlace, DefaultFileAndMediumIdentity)
{
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    // The value is copied because setenv may invalidate the pointer getenv returned.
    const std::string saved = oldXdg ? oldXdg : "";
    setenv("XDG_DATA_HOME", "/data/x", 1);
    // With XDG_DATA_HOME set, the file sits under it; without it, under HOME/.local/share.
    EXPECT_EQ(DefaultCatalogPath(), "/data/x/vantaro/catalogo.sqlite");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(DefaultCatalogPath(), std::string(std::getenv("HOME")) + "/.local/share/vantaro/catalogo.sqlite");
    // The variable is restored only if it was set; otherwise it stays unset.
    if (oldXdg)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);

    // The same folder reached through a link is the same medium.
    const std::string dir = test::FreshTestFolder("vtcat");
    VT_IDENTIFIABLE_OR_SKIP(disk, dir + "Disco Film");
    std::filesystem::create_directory_symlink(dir + "Disco Film", dir + "link");
    // The link is given with a trailing slash and must still identify the same medium.
    const MediumIdentity a = IdentifyMedium(dir + "Disco Film"), b = IdentifyMedium(dir + "link/");
    EXPECT_FALSE(a.volume.empty());
    EXPECT_EQ(a.volume, b.volume);
    EXPECT_EQ(a.volumePath, b.volumePath);
    EXPECT_EQ(a.label, "Disco Film");
    // On the volume root volumePath is "/". Otherwise it must end in "/Disco Film": subtracting 11
    // removes the slash and the ten letters, and appending them back makes the check hold only
    // when that suffix was there.
    EXPECT_EQ(a.volumePath, disk ? "/" : a.volumePath.substr(0, a.volumePath.size() - 11) + "/Disco Film");
    // A folder that does not exist throws.
    EXPECT_THROW(IdentifyMedium(dir + "missing"), PlatformError);
}

// Only an add makes a catalogue, and only a regular file is opened: a
// device, a FIFO or a folder is named in the error, and SQLite makes
// nothing beside it.
TEST(CatalogOpen, MissingOrNotARegularFileIsRefusedAndNothingIsMade)
{
    const std::string dir = test::FreshTestFolder("vtcat");
    std::filesystem::create_directories(dir + "cartella");
    ASSERT_EQ(mkfifo((dir + "fifo").c_str(), 0644), 0);
    const struct {
        std::string path;
        CatalogOpen how;
        const char* says;
    } cases[] = {
        {dir + "nuovo/sotto/c.sqlite", CatalogOpen::Existing, "catalogo non trovato: "},
        {dir + "c.sqlite", CatalogOpen::Existing, "catalogo non trovato: "},
        {"/dev/null", CatalogOpen::Existing, "non è un file normale"},
        {"/dev/null", CatalogOpen::CreateIfMissing, "non è un file normale"},
        {dir + "fifo", CatalogOpen::CreateIfMissing, "non è un file normale"},
        {dir + "cartella", CatalogOpen::CreateIfMissing, "non è un file normale"},
    };
    for (const auto& c : cases) {
        try {
            Catalog cat(c.path, c.how);
            ADD_FAILURE() << "opened " << c.path;
        } catch (const PlatformError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
        }
        // A refused open must not leave SQLite's side files next to the path.
        for (const char* beside : {"-wal", "-shm", "-journal"})
            EXPECT_FALSE(std::filesystem::exists(c.path + beside)) << c.path << beside;
    }
    // Opening with Existing creates no parent folders.
    EXPECT_FALSE(std::filesystem::exists(dir + "nuovo"));
    EXPECT_FALSE(std::filesystem::exists(dir + "c.sqlite"));
    // An empty file is no catalogue to read; an add makes one of it.
    std::ofstream(dir + "vuoto.sqlite").close();
    // An empty file is refused when opened as an existing catalogue and stays zero bytes long.
    EXPECT_THROW(Catalog(dir + "vuoto.sqlite"), PlatformError);
    EXPECT_EQ(std::filesystem::file_size(dir + "vuoto.sqlite"), 0u);
    // CreateIfMissing turns the empty file into a catalogue, which then opens normally.
    EXPECT_NO_THROW(Catalog(dir + "vuoto.sqlite", CatalogOpen::CreateIfMissing));
    EXPECT_NO_THROW(Catalog(dir + "vuoto.sqlite"));
}

// A catalogue the user may not write, or in a folder the user may not
// write, is read as it is (list, search, the titles of a medium); a change
// says the file is read-only. Tried as another user, since root writes
// whatever the modes say.
TEST(CatalogOpen, ReadOnlyFileOrFolderIsStillRead)
{
    // Root is needed to change owners and switch to another user in the child.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to try it as another user";
    const std::string dir = test::FreshTestFolder("vtcat");
    // 0755 lets user 65534 pass through the test folder.
    chmod(dir.c_str(), 0755);
    for (const bool folderReadOnly : {false, true}) {
        const std::string sub = dir + (folderReadOnly ? "ro-folder/" : "ro-file/");
        std::filesystem::create_directories(sub);
        {
            Catalog cat(sub + "c.sqlite", CatalogOpen::CreateIfMissing);
            cat.AddMedium(Medium("Disco", "/"), {Title("Alien.avi", "/media/Disco/")});
        }
        // Owned by nobody with write rights for nobody but the owner: the
        // file, or the folder, is then closed to the user trying it.
        ASSERT_EQ(chown(sub.c_str(), folderReadOnly ? 0 : 65534, folderReadOnly ? 0 : 65534), 0);
        chmod(sub.c_str(), folderReadOnly ? 0555 : 0777);
        chmod((sub + "c.sqlite").c_str(), folderReadOnly ? 0644 : 0444);
        // The side files are removed so the child finds only the main file.
        for (const char* beside : {"-wal", "-shm"})
            std::filesystem::remove(sub + "c.sqlite" + beside);
        // The child reports a text: "ro" or "rw", the labels, each hit's folder and name, and
        // either "removed" or the error.
        const auto got = test::RunInChild([&] {
            // The group is set first, because after setuid the process could no longer change it.
            if (setgid(65534) != 0 || setuid(65534) != 0)
                return std::string("no setuid");
            Catalog cat(sub + "c.sqlite");
            std::string out = cat.ReadOnly() ? "ro" : "rw";
            for (const auto& m : cat.ListMedia())
                out += " " + m.label;
            for (const auto& h : cat.FindTitles({"alien"}))
                out += " " + h.title.Path + h.title.Titolo;
            try {
                cat.RemoveMedium("Disco");
                out += " removed";
            } catch (const PlatformError& e) {
                out += std::string(" | ") + e.what();
            }
            return out;
        });
        EXPECT_TRUE(got.finished) << got.text;
        // Reading must work and the removal must fail with the Italian read-only message naming
        // the file.
        EXPECT_EQ(got.text, "ro Disco /media/Disco/Alien.avi | Il catalogo è in sola lettura: " + sub + "c.sqlite")
            << (folderReadOnly ? "folder" : "file");
    }
    // The tree is removed here, since its owners and modes were changed.
    std::filesystem::remove_all(dir);
}

// Titles are kept inside their medium's folder: the same disk scanned at
// another mount point (a bind mount, a link, another folder) changes no
// title, and the stored titles then show the new place.
TEST(Catalog, SameDiskAtAnotherPlaceChangesNoTitle)
{
    Catalog cat(test::FreshTestFolder("vtcat") + "c.sqlite", CatalogOpen::CreateIfMissing);
    // Builds the one medium, Disco, as seen at the given place, with its three titles at that
    // place, in Sub/ and in Sub/Altro/.
    auto at = [](const std::string& place) {
        CatalogMedium m = Medium("Disco", "/");
        m.path = place;
        return m;
    };
    auto titles = [](const std::string& place) {
        return std::vector<CatalogTitleInput>{Title("Alien.avi", place), Title("Brazil.avi", place + "Sub/"),
                                              Title("Dune.avi", place + "Sub/Altro/")};
    };
    cat.AddMedium(at("/media/a/"), titles("/media/a/"));
    // Three other places, the last one back at the first.
    for (const std::string place : {"/mnt/bind/", "/home/u/link-al-disco/", "/media/a/"}) {
        const CatalogAddResult r = cat.AddMedium(at(place), titles(place));
        EXPECT_TRUE(r.rescan);
        // Titles are stored relative to the medium folder, so a new mount point changes none of
        // them.
        EXPECT_EQ(r.added + r.removed + r.changed, 0) << place;
        const auto stored = cat.LoadMediumTitles("Disco");
        ASSERT_EQ(stored.size(), 3u);
        // Stored paths come back joined to the new place; index 1 is Brazil in Sub/.
        EXPECT_EQ(stored[1].Path, place + "Sub/");
        EXPECT_EQ(cat.FindTitles({"dune"})[0].title.Path, place + "Sub/Altro/");
    }
    // A title moved to another folder of the disk is one removed, one added.
    const CatalogAddResult r =
        cat.AddMedium(at("/x/"), {Title("Alien.avi", "/x/"), Title("Brazil.avi", "/x/"), Title("Dune.avi", "/x/Sub/Altro/")});
    // Brazil moved from Sub/ to the root counts as one removed and one added, not as changed.
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(r.removed, 1);
}

// Version 5 keeps a title's folder inside its medium's, and a medium whose
// identity was its mount folder's name, or a device-number file system id,
// is one of unknown identity: a disk is never found by those again.
TEST(Catalog, MigratesPathsAndFolderNameIdentities)
{
    const std::string file = test::FreshTestFolder("vtcat") + "c.sqlite";
    {
        Catalog cat(file, CatalogOpen::CreateIfMissing);
        // Setting user_version back to 4 and inserting rows with absolute title paths makes the
        // next open run the version 5 migration.
        cat.Db().Exec("PRAGMA user_version = 4");
        cat.Db().Exec("INSERT INTO media(id, label, identity, volume_path, path, scan_time) VALUES "
                      "(1, 'FILMDISK', 'label:FILMDISK', '/', '/mnt/FILMDISK/', 1), "
                      "(2, 'Vecchio', 'fsid:0000abcd00001234', '/', '/media/v/', 1), "
                      "(3, 'Buono', 'uuid:1234-ABCD', '/', '/media/b/', 1)");
        cat.Db().Exec("INSERT INTO titles(medium_id, name, dim_mb, data, path, db, ris, title_key) VALUES "
                      "(1, 'Alien.avi', '1', '01-01-2001', '/mnt/FILMDISK/Sub/', '-', '-', 'ALIEN.AVI'), "
                      "(3, 'Zorro.avi', '1', '01-01-2001', '/media/b/', '-', '-', 'ZORRO.AVI'), "
                      "(3, 'Heat.avi', '1', '01-01-2001', '/altrove/', '-', '-', 'HEAT.AVI')");
    }
    Catalog cat(file);
    EXPECT_EQ(PragmaText(cat.Db(), "PRAGMA user_version"), std::to_string(kCatalogSchemaVersion));
    // Alien inside /mnt/FILMDISK/ becomes "Sub/", Zorro at its medium's folder becomes empty, and
    // Heat outside its medium's folder keeps "/altrove/".
    EXPECT_EQ(PragmaText(cat.Db(), "SELECT group_concat(path, '|') FROM (SELECT path FROM titles ORDER BY id)"),
              "Sub/||/altrove/");
    std::vector<std::string> identities;
    for (const auto& m : cat.ListMedia())
        identities.push_back(m.label + "=" + (IsDiskIdentity(m.volume) ? m.volume : m.volume.substr(0, 8)));
    EXPECT_EQ(identities, (std::vector<std::string>{"Buono=uuid:1234-ABCD", "FILMDISK=unknown:", "Vecchio=unknown:"}));
    // Loaded paths are absolute again, joined to the medium path.
    EXPECT_EQ(cat.LoadMediumTitles("FILMDISK")[0].Path, "/mnt/FILMDISK/Sub/");
    EXPECT_EQ(cat.LoadMediumTitles("Buono")[1].Path, "/altrove/");
    // TitlesWithKey also returns the folder joined back to the medium path.
    EXPECT_EQ(cat.TitlesWithKey("ZORRO.AVI")[0].title.Path, "/media/b/");
}
