#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "catalog/CatalogCheck.h"
#include "catalog/StoredMedia.h"
#include "platform/Error.h"
#include "platform/RecordingUi.h"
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
    fs::create_directories(dir + "Disco");
    fs::create_directories(dir + "Altro");
    Catalog cat(dir + "c.sqlite");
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
    fs::create_directories(dir + "Disco/Sub");
    WriteFile(dir + "Disco/Sub/Alien.avi", 40);
    Catalog cat(dir + "c.sqlite");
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
    Catalog cat(dir + "c.sqlite");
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
    Catalog cat(dir + "c.sqlite");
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
