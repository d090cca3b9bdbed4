// What is inside each title, kept by the catalogue: stored and read back,
// filled in at the next add of a catalogue made before it was read, and
// the filters of the search.
#include <gtest/gtest.h>

#include "catalog/Catalog.h"
#include "catalog/Sqlite.h"
#include "support/TestFolder.h"

using namespace vt;

namespace {

CatalogMedium Disk(const std::string& label)
{
    CatalogMedium m;
    m.label = label;
    m.volume = "uuid:" + label;
    m.volumePath = "/";
    m.path = "/media/" + label + "/";
    return m;
}

struct Film {
    const char* name;
    const char* ris;
    double minutes;
    const char* codec;
    const char* audio; // languages, ","
    const char* subs;
    bool forcedSub = false;
    HdrKind hdr = HdrKind::None;
    const char* extSubs = "";
};

CatalogTitleInput Title(const Film& f, const std::string& folder, bool withDetails = true)
{
    TMediaTitle t;
    t.Titolo = f.name;
    t.DimMB = "700";
    t.Data = "14-09-2009";
    t.Path = folder;
    t.DB = "-";
    t.Ris = f.ris;
    t.ExtSubs = f.extSubs;
    if (withDetails) {
        auto d = std::make_shared<MediaDetails>();
        d->read = true;
        d->container = "matroska,webm";
        d->duration = f.minutes * 60;
        d->videoCodec = f.codec;
        d->hdr = f.hdr;
        for (const std::string& l : {std::string(f.audio)})
            for (std::size_t i = 0; i < l.size(); i += 4)
                d->audio.push_back({"ac3", 6, l.substr(i, 3)});
        for (const std::string& l : {std::string(f.subs)})
            for (std::size_t i = 0; i < l.size(); i += 4)
                d->subtitles.push_back({"subrip", l.substr(i, 3), f.forcedSub, false});
        t.Details = std::move(d);
    }
    return {t, 700000000};
}

std::vector<std::string> Names(const std::vector<CatalogHit>& hits)
{
    std::vector<std::string> n;
    for (const auto& h : hits)
        n.push_back(h.title.Titolo);
    return n;
}

const Film kFilms[] = {
    {"Alien.avi", "640 x 272", 117, "mpeg4", "ita", "", false, HdrKind::None, "ita"},
    {"Brazil.mkv", "1920 x 1080", 142, "h264", "eng", "ita,eng", true},
    {"Dune CD1.avi", "720 x 576", 70, "mpeg4", "ita,eng", ""},
    {"Dune CD2.avi", "720 x 576", 67, "mpeg4", "ita,eng", ""},
    {"Heat.mkv", "3840 x 2160", 170, "hevc", "ita,eng", "eng", false, HdrKind::Pq},
};

} // namespace

TEST(CatalogDetails, StoredReadBackAndFilteredAsAsked)
{
    Catalog cat(test::FreshTestFolder("vtcatd") + "c.sqlite", CatalogOpen::CreateIfMissing);
    std::vector<CatalogTitleInput> in;
    for (const Film& f : kFilms)
        in.push_back(Title(f, "/media/D1/"));
    cat.AddMedium(Disk("D1"), in);

    const auto back = cat.LoadMediumTitles("D1");
    ASSERT_EQ(back.size(), in.size());
    for (std::size_t i = 0; i < back.size(); ++i) {
        ASSERT_TRUE(back[i].Details) << i;
        EXPECT_EQ(*back[i].Details, *in[i].title.Details) << i;
        EXPECT_EQ(back[i].ExtSubs, in[i].title.ExtSubs) << i;
    }

    using V = std::vector<std::string>;
    const struct {
        const char* what;
        CatalogFilter filter;
        std::vector<std::string> words;
        V expected;
    } cases[] = {
        {"SD", {.maxHeight = 576}, {}, V{"Alien.avi", "Dune CD1.avi", "Dune CD2.avi"}},
        {"codec, any case", {.codec = "MPEG4"}, {"dune"}, V{"Dune CD1.avi", "Dune CD2.avi"}},
        {"no Italian audio", {.noAudio = {"ita"}}, {}, V{"Brazil.mkv"}},
        {"Italian audio", {.audio = {"ita"}, .hdr = true}, {}, V{"Heat.mkv"}},
        {"subtitles embedded or beside", {.sub = {"ita"}}, {}, V{"Alien.avi", "Brazil.mkv"}},
        {"no Italian subtitles", {.noSub = {"ita"}}, {}, V{"Dune CD1.avi", "Dune CD2.avi", "Heat.mkv"}},
        // The first part counts the whole film (137 minutes), the second its own.
        {"shorter", {.shorterThan = 120 * 60}, {}, V{"Alien.avi", "Dune CD2.avi"}},
        {"longer", {.longerThan = 2.5 * 3600}, {}, V{"Heat.mkv"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Names(cat.FindTitles(c.words, 0, c.filter)), c.expected) << c.what;
    EXPECT_EQ(cat.FindTitles({}, 1, {.maxHeight = 576}).size(), 1u);
}

TEST(CatalogDetails, TheNextAddThatReadsThemFillsAnOlderCatalogue)
{
    const std::string file = test::FreshTestFolder("vtcatd") + "c.sqlite";
    {
        Catalog cat(file, CatalogOpen::CreateIfMissing);
        std::vector<CatalogTitleInput> in;
        for (const Film& f : kFilms)
            in.push_back(Title(f, "/media/D1/", false));
        cat.AddMedium(Disk("D1"), in);
        // As a catalogue of the version before: the columns are there, empty.
        cat.Db().Exec("PRAGMA user_version = 5");
    }
    Catalog cat(file);
    EXPECT_TRUE(cat.FindTitles({}, 0, {.audio = {"ita"}}).empty()); // not known: no answer
    std::vector<CatalogTitleInput> in;
    for (const Film& f : kFilms)
        in.push_back(Title(f, "/media/D1/"));
    const CatalogAddResult r = cat.AddMedium(Disk("D1"), in);
    EXPECT_EQ(r.changed, 0); // the titles are the same files
    EXPECT_EQ(cat.FindTitles({}, 0, {.audio = {"ita"}}).size(), 4u);
    // An add that does not read them keeps them.
    in.clear();
    for (const Film& f : kFilms)
        in.push_back(Title(f, "/media/D1/", false));
    cat.AddMedium(Disk("D1"), in);
    EXPECT_EQ(cat.FindTitles({}, 0, {.audio = {"ita"}}).size(), 4u);
}

TEST(CatalogDetails, DurationTexts)
{
    const struct {
        const char* text;
        double seconds; // 0: refused
    } cases[] = {{"80m", 4800}, {"3h", 10800}, {"1h30m", 5400}, {"95", 5700}, {"90s", 90},
                 {"", 0},       {"1h30", 0},   {"80x", 0},      {"m", 0},     {"0m", 0}};
    for (const auto& c : cases) {
        double s = 0;
        EXPECT_EQ(ParseDurationText(c.text, s), c.seconds > 0) << c.text;
        if (c.seconds > 0) {
            EXPECT_EQ(s, c.seconds) << c.text;
        }
    }
}
