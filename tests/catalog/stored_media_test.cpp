#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "catalog/CatalogCheck.h"
#include "catalog/StoredMedia.h"
#include "platform/Error.h"
#include "platform/RecordingUi.h"
#include "support/IdentifiedFolder.h"
#include "support/TestFolder.h"
#include "support/TestSupport.h"

using namespace vt;
namespace fs = std::filesystem;

namespace {

void WriteFile(const std::string& path, std::size_t bytes)
{
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

TMediaTitle StoredTitle(const std::string& name, const std::string& folder, const std::string& mb = "0,00004")
{
    TMediaTitle t;
    t.Titolo = name;
    t.DimMB = mb;
    t.Data = "14-09-2009";
    t.Path = folder;
    t.DB = "-";
    t.Ris = "-";
    return t;
}

// A medium stored with the identity of `folder` (a real folder of the test)
// but as if it had been mounted at "/media/vecchio/Disco/" at the scan.
CatalogMedium StoredElsewhere(const std::string& folder, const std::string& label)
{
    CatalogMedium m = DescribeMedium(folder, label);
    m.path = "/media/vecchio/Disco/";
    return m;
}

} // namespace

// A medium is found by its identity wherever it is mounted today; one whose
// disk is not there is not found, and a place holding another medium does
// not count.
TEST(StoredMedia, PluggedInWhateverTheMountPoint)
{
    const std::string dir = test::FreshTestFolder("vtstored");
    VT_IDENTIFIABLE_OR_SKIP(disk, dir + "Disco");
    fs::create_directories(dir + "Altro");
    Catalog cat(dir + "c.sqlite", CatalogOpen::CreateIfMissing);
    cat.AddMedium(StoredElsewhere(dir + "Disco", "Disco"), {});
    CatalogMedium gone = StoredElsewhere(dir + "Disco", "Sparito");
    gone.volume = "uuid:non-collegato";
    cat.AddMedium(gone, {});
    CatalogMedium moved = DescribeMedium(dir + "Disco", "Spostato");
    moved.volumePath += "/sotto"; // the folder inside the disk no longer exists
    moved.path = dir + "Altro/";  // and where it was is another folder now
    cat.AddMedium(moved, {});

    const auto media = ListMediaWithPlaces(cat);
    ASSERT_EQ(media.size(), 3u);
    EXPECT_EQ(media[0].medium.label, "Disco");
    EXPECT_EQ(fs::canonical(media[0].mountedAt), fs::canonical(dir + "Disco"));
    EXPECT_EQ(media[1].mountedAt, "");
    EXPECT_EQ(media[2].mountedAt, "");

    const auto texts = CatalogMediumTexts(media[1], ItalianFormat());
    EXPECT_EQ(texts[kCatLabel], "Sparito");
    EXPECT_EQ(texts[kCatPath], "/media/vecchio/Disco/");
    EXPECT_EQ(texts[kCatPlugged], "No");
    EXPECT_EQ(CatalogMediumTexts(media[0], ItalianFormat())[kCatPlugged].rfind("Sì (", 0), 0u);
}

// "Apri nella lista titoli": the stored titles become the media list with
// their folders where the disk is now; PLAY opens the file there, and
// names the medium to plug in when its disk is gone.
TEST(StoredMedia, OpenedInTheListAndPlayed)
{
    const std::string dir = test::FreshTestFolder("vtstored");
    VT_IDENTIFIABLE_OR_SKIP(disk, dir + "Disco");
    fs::create_directories(dir + "Disco/Sub");
    WriteFile(dir + "Disco/Sub/Alien.avi", 40);
    Catalog cat(dir + "c.sqlite", CatalogOpen::CreateIfMissing);
    cat.AddMedium(StoredElsewhere(dir + "Disco", "Disco"),
                  {{StoredTitle("Alien.avi", "/media/vecchio/Disco/Sub/"), 40},
                   {StoredTitle("Brazil.avi", "/media/vecchio/Disco/"), 20}});
    CatalogMedium gone = StoredElsewhere(dir + "Disco", "Sparito");
    gone.volume = "uuid:non-collegato";
    cat.AddMedium(gone, {{StoredTitle("Dune.avi", "/media/vecchio/Disco/"), 10}});

    MediaState media;
    media.MediaScanComplete = true;
    const std::string at = OpenStoredMedium(cat, "Disco", media);
    ASSERT_FALSE(at.empty());
    EXPECT_EQ(media.MediaPath, at);
    EXPECT_FALSE(media.MediaScanComplete); // not to be stored again
    EXPECT_EQ(media.FromCatalog.label, "Disco");
    ASSERT_EQ(media.MediaTitles.size(), 2u);
    EXPECT_EQ(media.MediaTitles[0].Path, at + "Sub/");
    EXPECT_EQ(fs::canonical(PlayableTitleFile(media, media.MediaTitles[0])), fs::canonical(dir + "Disco/Sub/Alien.avi"));

    EXPECT_EQ(OpenStoredMedium(cat, "Sparito", media), "");
    EXPECT_EQ(media.MediaPath, "/media/vecchio/Disco/");
    ASSERT_EQ(media.MediaTitles.size(), 1u);
    EXPECT_EQ(media.MediaTitles[0].Path, "/media/vecchio/Disco/");
    EXPECT_EQ(PlayableTitleFile(media, media.MediaTitles[0]), "");
    EXPECT_NE(PlugInMediumText("Sparito").find("\"Sparito\""), std::string::npos);

    // An unknown label leaves the list as it was.
    EXPECT_THROW(OpenStoredMedium(cat, "Nessuno", media), PlatformError);
    EXPECT_EQ(media.FromCatalog.label, "Sparito");
    // A scanned list plays its files where they are.
    media.FromCatalog = {};
    EXPECT_EQ(PlayableTitleFile(media, media.MediaTitles[0]), MediaTitleFile(media.MediaTitles[0]));
}

TEST(StoredMedia, EditLabelAndNote)
{
    const std::string dir = test::FreshTestFolder("vtstored");
    Catalog cat(dir + "c.sqlite", CatalogOpen::CreateIfMissing);
    CatalogMedium a, b;
    a.label = "A";
    a.volume = "uuid:a";
    a.volumePath = "/";
    a.path = "/media/A/";
    b = a;
    b.label = "B";
    b.volume = "uuid:b";
    cat.AddMedium(a, {});
    cat.AddMedium(b, {});

    EXPECT_TRUE(cat.EditMedium("A", "Film 2009", "scaffale 3"));
    EXPECT_THROW(cat.EditMedium("Film 2009", "B", ""), PlatformError);
    EXPECT_THROW(cat.EditMedium("Film 2009", "", ""), PlatformError);
    EXPECT_FALSE(cat.EditMedium("A", "C", ""));
    const auto media = cat.ListMedia();
    ASSERT_EQ(media.size(), 2u);
    EXPECT_EQ(media[1].label, "Film 2009");
    EXPECT_EQ(media[1].note, "scaffale 3");
    // A re-scan keeps the identity's entry, whatever its label now.
    a.label = "Film 2009";
    EXPECT_TRUE(cat.AddMedium(a, {}).rescan);
}

// The check against the catalogue: each file matched by key with the first
// title of that key by label, the label of its disk on the comparison row;
// titles of keys that no file has are never read.
TEST(StoredMedia, CheckAgainstEveryDisk)
{
    const std::string dir = test::FreshTestFolder("vtstored");
    fs::create_directories(dir + "Nuovi");
    for (const char* f : {"Alien.avi", "Brazil.avi", "Dune.avi"}) {
        WriteFile(dir + "Nuovi/" + f, 40);
        test::SetLocalDate(dir + "Nuovi/" + f, 2009, 9, 14);
    }
    Catalog cat(dir + "c.sqlite", CatalogOpen::CreateIfMissing);
    CatalogMedium b;
    b.label = "B";
    b.volume = "uuid:b";
    b.volumePath = "/";
    b.path = "/media/B/";
    CatalogMedium a = b;
    a.label = "A";
    a.volume = "uuid:a";
    cat.AddMedium(b, {{StoredTitle("Alien.avi", "/media/B/"), 40}, {StoredTitle("Brazil.avi", "/media/B/", "9"), 9}});
    cat.AddMedium(a, {{StoredTitle("Alien [DVD].avi", "/media/A/", "7"), 7}, {StoredTitle("Zorro.avi", "/media/A/"), 40}});

    VectorRows rows(dir + "Nuovi", {{"Alien.avi"}, {"Brazil.avi"}, {"Dune.avi"}});
    RecordingUi ui;
    std::vector<ComparisonRow> compared;
    std::vector<std::string> examined(3);
    CatalogMatches matches;
    std::int32_t pixels = 0;
    ComparisonSink sink{[] {}, [&](const ComparisonRow& r) { compared.push_back(r); },
                        [&](int row, const MatchResult& m) {
                            if (m.outcome != kOutcomeNotFound)
                                examined[static_cast<std::size_t>(row)] = matches.labels[static_cast<std::size_t>(m.index)];
                        }};
    ASSERT_TRUE(RunCatalogTitleCheck(cat, {1, true, true, false}, rows, ui, sink, matches, pixels));
    EXPECT_EQ(matches.titles.size(), 2u); // Zorro is not looked at
    EXPECT_EQ(examined, (std::vector<std::string>{"A", "B", ""}));
    // Alien matched A's "[DVD]" copy (A before B), of another size; Brazil differs too.
    ASSERT_EQ(compared.size(), 2u);
    EXPECT_EQ(compared[0].medium, "A");
    EXPECT_EQ(compared[0].subItems[1], "Alien [DVD].avi");
    EXPECT_EQ(compared[1].medium, "B");
    EXPECT_EQ(rows.StateImage(0), kOutcomeMediaDiffers);
    EXPECT_EQ(rows.StateImage(2), kOutcomeNotFound);
    EXPECT_TRUE(rows.Selected(2));
}

// The check against the catalogue is the media check against every
// catalogued title, listed by label and then in the order stored: the same
// outcome, title, disk and comparison row for each file, whether or not
// the extension counts, with any of the details compared, and whether or
// not the differences are listed. Keys held by several disks, by files of
// another case or container, "CD1"/"CD2" parts and a row whose file is
// gone are all there.
TEST(StoredMedia, CheckAgainstTheCatalogueIsTheMediaCheckOverEveryTitle)
{
    const std::string dir = test::FreshTestFolder("vtstored");
    const std::string folder = dir + "Nuovi";
    fs::create_directories(folder);
    const std::vector<std::string> bases = {"Alien", "alien", "Brazil", "Dune", "Dune [DVD]", "Zorro CD1", "Zorro CD2",
                                            "Heat", "Ran", "Ran CD1"};
    const std::vector<std::string> exts = {".avi", ".mkv", ".AVI"};
    std::mt19937 rng(16);
    auto pick = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };

    // Three disks, stored out of label order, each holding some of the names
    // with sizes and dates that match the files or not.
    Catalog cat(dir + "c.sqlite", CatalogOpen::CreateIfMissing);
    for (const char* label : {"B", "A", "C"}) {
        CatalogMedium m;
        m.label = label;
        m.volume = std::string("uuid:") + label;
        m.volumePath = "/";
        m.path = std::string("/media/") + label + "/";
        std::vector<CatalogTitleInput> titles;
        for (int i = 0; i < 12; ++i) {
            TMediaTitle t = StoredTitle(bases[pick(bases.size())] + exts[pick(exts.size())],
                                        m.path + "Cartella " + std::to_string(i % 3) + "/", pick(2) ? "0,00004" : "0,00001");
            if (pick(2))
                t.Data = "01-01-2001";
            titles.push_back({t, -1});
        }
        cat.AddMedium(m, titles);
    }
    std::vector<std::string> names;
    for (const auto& base : bases)
        for (const auto& ext : exts)
            if (pick(3) != 0) {
                names.push_back(base + ext);
                WriteFile(folder + "/" + names.back(), pick(2) ? 40 : 10);
                test::SetLocalDate(folder + "/" + names.back(), pick(3) ? 2009 : 2001, pick(3) ? 9 : 1, pick(3) ? 14 : 1);
            }
    names.push_back("Sparito.avi"); // listed, but gone since
    std::sort(names.begin(), names.end());
    std::vector<VectorRows::Row> listed;
    for (const auto& n : names)
        listed.push_back({n});

    // Every catalogued title, as the media list of one big disk.
    std::vector<TMediaTitle> every;
    std::vector<std::string> everyLabel;
    for (auto& h : cat.AllTitles()) {
        everyLabel.push_back(h.label);
        every.push_back(h.title);
    }
    ASSERT_EQ(every.size(), 36u);

    // What a check gave: per row its state, selection and matched title
    // with its disk; per comparison row its cells, with the matched title
    // named instead of by its position.
    struct Outcome {
        std::vector<std::string> rows, compared;
    };
    auto titleText = [](const TMediaTitle& t, const std::string& label) { return label + ":" + t.Path + t.Titolo; };
    auto run = [&](const TitleCheckOptions& opt, bool catalogue, bool listDifferences) {
        VectorRows rows(folder, listed);
        RecordingUi ui;
        Outcome out;
        CatalogMatches matches;
        std::vector<std::string> matchedText(names.size());
        auto textOf = [&](int index) {
            const auto j = static_cast<std::size_t>(index);
            return catalogue ? titleText(matches.titles[j], matches.labels[j]) : titleText(every[j], everyLabel[j]);
        };
        int last = -1;
        ComparisonSink sink{[] {}, nullptr, [&](int row, const MatchResult& m) {
                                last = m.outcome == kOutcomeNotFound ? -1 : m.index;
                                if (last >= 0)
                                    matchedText[static_cast<std::size_t>(row)] = textOf(m.index);
                            }};
        if (listDifferences)
            sink.addRow = [&](const ComparisonRow& r) {
                ComparisonRow c = r;
                c.subItems[6] = textOf(std::stoi(r.subItems[6]));
                if (!catalogue)
                    c.medium = everyLabel[static_cast<std::size_t>(last)];
                std::string s = c.caption + "|" + c.medium;
                for (const auto& item : c.subItems)
                    s += "|" + item;
                for (int image : c.cellImages)
                    s += "|" + std::to_string(image);
                out.compared.push_back(s);
            };
        std::int32_t pixels = 0;
        static const FilmArchive kNoArchive;
        if (catalogue)
            EXPECT_TRUE(RunCatalogTitleCheck(cat, opt, rows, ui, sink, matches, pixels));
        else
            EXPECT_TRUE(RunTitleCheck(CheckMode::Media, opt, rows, kNoArchive, every, pixels, ui, sink));
        for (int i = 0; i < rows.RowCount(); ++i)
            out.rows.push_back(rows.Caption(i) + "|" + std::to_string(rows.StateImage(i)) + "|" +
                               (rows.Selected(i) ? "sel" : "") + "|" + matchedText[static_cast<std::size_t>(i)]);
        return out;
    };

    int found = 0, differing = 0;
    for (const bool anyFormat : {false, true})
        for (const bool date : {true, false})
            for (const bool size : {true, false}) {
                TitleCheckOptions opt{1, date, size, false, VideoTypes::Parse("avi mkv"), anyFormat};
                SCOPED_TRACE(testing::Message() << "anyFormat " << anyFormat << " date " << date << " size " << size);
                const Outcome want = run(opt, false, true);
                const Outcome got = run(opt, true, true);
                EXPECT_EQ(got.rows, want.rows);
                EXPECT_EQ(got.compared, want.compared);
                EXPECT_EQ(run(opt, true, false).rows, want.rows);
                for (const auto& r : want.rows)
                    found += r.back() != '|';
                differing += static_cast<int>(want.compared.size());
            }
    // The fixture holds both kinds of match, not only misses.
    EXPECT_GT(found, 0);
    EXPECT_GT(differing, 0);
}

namespace {

// A scanned medium as StoreScan takes it: the files of `folder` (ending
// with "/") as titles.
MediaState Scanned(const std::string& folder, const std::vector<std::string>& names)
{
    MediaState media;
    media.MediaPath = folder;
    media.MediaScanComplete = true;
    for (const auto& n : names)
        media.MediaTitles.push_back(StoredTitle(n, folder));
    return media;
}

// A folder on a file system with no disk behind it (tmpfs): nothing there
// can be identified, as on a network share or a plain FUSE mount.
struct UnidentifiedFolder {
    std::string root, path;
    explicit UnidentifiedFolder(const std::string& name)
    {
        root = "/dev/shm/vtstored_" + std::to_string(getpid()) + "/";
        path = root + name + "/";
        fs::create_directories(path);
    }
    ~UnidentifiedFolder() { fs::remove_all(root); }
};

} // namespace

// A medium whose disk cannot be identified is stored as unknown, and said
// so; a later add that may be the same medium is never matched by its
// label or folder alone: the window asks, the CLI wants the label.
TEST(StoredMedia, UnknownIdentityIsNeverGuessed)
{
    if (!fs::exists("/dev/shm"))
        GTEST_SKIP() << "no /dev/shm (tmpfs) here";
    UnidentifiedFolder share("Films");
    WriteFile(share.path + "Alien.avi", 40);
    ASSERT_FALSE(IdentifyMedium(share.path).Known());
    Catalog cat(test::FreshTestFolder("vtstored") + "c.sqlite", CatalogOpen::CreateIfMissing);
    const MediaState media = Scanned(share.path, {"Alien.avi"});

    CatalogAddResult r = StoreScan(cat, media);
    EXPECT_TRUE(r.unknownIdentity);
    EXPECT_FALSE(r.rescan);
    EXPECT_NE(StoreSummaryText(r).find(kUnknownIdentityText), std::string::npos);
    EXPECT_EQ(ListMediaWithPlaces(cat)[0].mountedAt, ""); // never taken as plugged in

    std::vector<std::string> asked;
    auto answer = [&](bool yes) {
        return [&asked, yes](const std::string& q) {
            asked.push_back(q);
            return yes;
        };
    };
    // Without a way to ask: refused, naming the medium; nothing changes.
    try {
        StoreScan(cat, media);
        ADD_FAILURE() << "stored without asking";
    } catch (const PlatformError& e) {
        EXPECT_NE(std::string(e.what()).find("\"Films\""), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("--label"), std::string::npos) << e.what();
    }
    EXPECT_EQ(cat.ListMedia().size(), 1u);
    // Yes: that medium, updated in place.
    r = StoreScan(cat, media, {}, answer(true));
    EXPECT_TRUE(r.rescan);
    EXPECT_EQ(r.added + r.removed + r.changed, 0);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("\"Films\""), std::string::npos);
    // No: a new medium beside it, under a label of its own.
    r = StoreScan(cat, media, {}, answer(false));
    EXPECT_FALSE(r.rescan);
    EXPECT_EQ(r.label, "Films (2)");
    // The label names the medium: no question.
    r = StoreScan(cat, media, "Films (2)", answer(false));
    EXPECT_TRUE(r.rescan);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(cat.ListMedia().size(), 2u);
}

// CANCELLA on a list opened from the catalogue deletes only from the medium
// itself: with another disk where it was, it is refused before the
// question, naming the medium, and nothing is touched.
TEST(StoredMedia, DeleteRefusedWhenTheMediumIsNotPluggedIn)
{
    const std::string dir = test::FreshTestFolder("vtstored");
    VT_IDENTIFIABLE_OR_SKIP(disk, dir + "Disco");
    WriteFile(dir + "Disco/Alien.avi", 40);
    WriteFile(dir + "Disco/Brazil.avi", 40);
    Catalog cat(dir + "c.sqlite", CatalogOpen::CreateIfMissing);
    // "Altro" was scanned at this same folder, from another disk.
    CatalogMedium other = DescribeMedium(dir + "Disco", "Altro");
    other.volume = "uuid:un-altro-disco";
    cat.AddMedium(other, {{StoredTitle("Alien.avi", dir + "Disco/"), 40}});
    cat.AddMedium(DescribeMedium(dir + "Disco", "Disco"), {{StoredTitle("Brazil.avi", dir + "Disco/"), 40}});

    MediaState media;
    ASSERT_EQ(OpenStoredMedium(cat, "Altro", media), "");
    EXPECT_FALSE(ListedMediumPluggedIn(media));
    RecordingUi ui;
    ui.replies = {true};
    EXPECT_EQ(DeleteListedTitle(media, 0, ui, true), DeleteOutcome::Refused);
    EXPECT_EQ(ui.Count("confirm"), 0);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0], PlugInToDeleteText("Altro"));
    EXPECT_TRUE(fs::exists(dir + "Disco/Alien.avi"));
    EXPECT_EQ(media.MediaTitles.size(), 1u);

    // The medium itself, plugged in: deleted.
    ASSERT_FALSE(OpenStoredMedium(cat, "Disco", media).empty());
    EXPECT_TRUE(ListedMediumPluggedIn(media));
    ui.replies = {true};
    EXPECT_EQ(DeleteListedTitle(media, 0, ui, true), DeleteOutcome::Deleted);
    EXPECT_FALSE(fs::exists(dir + "Disco/Brazil.avi"));
    EXPECT_TRUE(media.MediaTitles.empty());
}
