#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "app/Settings.h"
#include "catalog/Catalog.h"
#include "catalog/CatalogCheck.h"
#include "catalog/CatalogImport.h"
#include "catalog/PgCatalogStore.h"
#include "catalog/Postgres.h"
#include "media/MediaDetails.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/Regional.h"
#include "support/PgServer.h"
#include "support/TestFolder.h"
#include "support/TestSupport.h"

using namespace vt;
using namespace vt::test;

namespace {

CatalogMedium Medium(const std::string& label, const std::string& volume, const std::string& volumePath = "/")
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

CatalogTitleInput Title(const std::string& name, const std::string& folder, const std::string& mb = "700",
                        const std::string& date = "14-09-2009", const std::string& ris = "720 x 576",
                        std::int64_t bytes = 700000000)
{
    TMediaTitle t;
    t.Titolo = name;
    t.DimMB = mb;
    t.Data = date;
    t.Path = folder;
    t.DB = "-";
    t.Ris = ris;
    return {t, bytes};
}

// `in` as a scan that reads the files gives it: `height` pixels high,
// `minutes` long, audio and embedded subtitle tracks in those languages,
// subtitle files beside it in `extSubs`. A negative height: a file whose
// headers could not be read.
CatalogTitleInput Detailed(CatalogTitleInput in, int height, double minutes, const std::vector<std::string>& audio,
                           const std::vector<std::string>& subs, const std::string& extSubs = "")
{
    MediaDetails d;
    d.read = height >= 0;
    if (!d.read) {
        d.reason = "intestazioni illeggibili";
    } else {
        d.duration = minutes * 60;
        d.container = "matroska,webm";
        d.videoCodec = height > 1000 ? "hevc" : "h264";
        d.width = height * 16 / 9;
        d.height = height;
        d.hdr = height > 2000 ? HdrKind::Pq : HdrKind::None;
        for (const auto& l : audio)
            d.audio.push_back({"ac3", 6, l});
        for (const auto& l : subs)
            d.subtitles.push_back({"subrip", l, false, false});
    }
    in.title.Details = std::make_shared<const MediaDetails>(std::move(d));
    in.title.ExtSubs = extSubs;
    return in;
}

// A medium of `n` titles, for the adds that must overlap in time.
std::vector<CatalogTitleInput> ManyTitles(const std::string& folder, int n)
{
    std::vector<CatalogTitleInput> v;
    for (int i = 0; i < n; ++i)
        v.push_back(Title("Film " + std::to_string(i) + ".avi", folder + "d" + std::to_string(i % 50) + "/"));
    return v;
}

// Runs `body` in a child process; its exit status and what it wrote to
// the pipe it gets (an error's text).
struct ChildRun {
    pid_t pid = -1;
    int pipe = -1;
    int Wait(std::string& said)
    {
        char buf[4096];
        ssize_t n;
        while ((n = read(pipe, buf, sizeof buf)) > 0)
            said.append(buf, static_cast<std::size_t>(n));
        close(pipe);
        int st = 0;
        waitpid(pid, &st, 0);
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
};
ChildRun StartChild(const std::function<void()>& body)
{
    int p[2];
    if (pipe(p) != 0)
        throw std::runtime_error("pipe");
    ChildRun c;
    c.pid = fork();
    if (c.pid == 0) {
        close(p[0]);
        int rc = 0;
        try {
            body();
        } catch (const std::exception& e) {
            const std::string w = e.what();
            if (write(p[1], w.data(), w.size()) < 0)
                rc = 3;
            rc = 1;
        }
        _exit(rc);
    }
    close(p[1]);
    c.pipe = p[0];
    return c;
}

std::string DetailsOf(const TMediaTitle& t)
{
    return (t.Details ? EncodeDetails(*t.Details) : std::string("-")) + "|" + t.ExtSubs;
}

std::string Line(const CatalogHit& h)
{
    const TMediaTitle& t = h.title;
    return h.label + "|" + t.Titolo + "|" + t.Path + "|" + t.DimMB + "|" + t.Data + "|" + t.DB + "|" + t.Ris + "|" +
           DetailsOf(t) + "\n";
}

// Everything a catalogue says, in one text: the same operations on two
// stores must give the same text.
class Transcript {
public:
    explicit Transcript(Catalog& c) : c_(c) {}
    std::string text;

    void Said(bool b) { text += b ? "true\n" : "false\n"; }
    void Do(const std::string& what, const std::function<void()>& f)
    {
        text += "== " + what + "\n";
        try {
            f();
        } catch (const PlatformError& e) {
            text += std::string("error: ") + e.what() + "\n";
        }
    }
    void Add(const CatalogMedium& m, const std::vector<CatalogTitleInput>& titles)
    {
        Do("add " + m.label, [&] {
            const CatalogAddResult r = c_.AddMedium(m, titles);
            text += r.label + " " + std::to_string(r.titleCount) + " rescan=" + std::to_string(r.rescan) + " +" +
                    std::to_string(r.added) + " -" + std::to_string(r.removed) + " ~" + std::to_string(r.changed) +
                    " unknown=" + std::to_string(r.unknownIdentity) + "\n";
        });
    }
    void Find(const std::vector<std::string>& words, std::size_t limit = 0)
    {
        std::string w;
        for (const auto& x : words)
            w += "[" + x + "]";
        Do("find " + w, [&] {
            for (const auto& h : c_.FindTitles(words, limit))
                text += Line(h);
        });
    }
    void Everything()
    {
        Do("media", [&] {
            for (const auto& m : c_.ListMedia())
                text += m.label + "|" + (IsDiskIdentity(m.volume) ? m.volume : "?") + "|" + m.volumePath + "|" +
                        m.path + "|" + std::to_string(m.scanTime) + "|" + std::to_string(m.freeBytes) + "|" + m.note +
                        "|" + std::to_string(m.titleCount) + "|" + std::to_string(m.totalBytes) + "\n";
        });
        Do("all", [&] {
            for (const auto& h : c_.AllTitles())
                text += Line(h);
        });
        for (int mask = 0; mask < 16; ++mask) {
            DuplicateCriteria dc;
            dc.date = mask & 1;
            dc.size = mask & 2;
            dc.resolution = mask & 4;
            dc.anyFormat = mask & 8;
            Do("dupes " + std::to_string(mask), [&] {
                for (const auto& d : c_.FindDuplicates(dc, ItalianFormat()))
                    text += Line(d.first) + "  " + Line(d.second);
            });
        }
        const std::vector<std::string> names{"alien.avi", "ALIEN.MKV", "L'ete meurtrier.avi", "Zorro.avi", "nulla.avi",
                                             "Caf\xE9.avi", "100% Film.avi"};
        for (bool anyFormat : {false, true})
            Do("check " + std::to_string(anyFormat), [&] {
                const CatalogMatches m = CatalogMatchesFor(c_, names, anyFormat);
                for (std::size_t i = 0; i < m.titles.size(); ++i)
                    text += m.labels[i] + "|" + m.titles[i].Titolo + "|" + m.titles[i].Path + "|" +
                            m.titles[i].DimMB + "|" + m.titles[i].Data + "|" + m.titles[i].Ris + "|" +
                            m.titles[i].DB + "\n";
            });
        Do("key", [&] {
            for (const auto& h : c_.TitlesWithKey(c_.AllTitles().empty() ? "" : "ALIEN.AVI"))
                text += Line(h);
        });
        // The filters work on the details each store gives back.
        auto filter = [](auto set) {
            CatalogFilter f;
            set(f);
            return f;
        };
        const std::pair<const char*, CatalogFilter> filters[] = {
            {"audio ita", filter([](CatalogFilter& f) { f.audio = {"ita"}; })},
            {"no-audio eng", filter([](CatalogFilter& f) { f.noAudio = {"ENG"}; })},
            {"sub ita", filter([](CatalogFilter& f) { f.sub = {"ita"}; })},
            {"no-sub ita", filter([](CatalogFilter& f) { f.noSub = {"ita"}; })},
            {"max-height 576", filter([](CatalogFilter& f) { f.maxHeight = 576; })},
            {"shorter 100m", filter([](CatalogFilter& f) { f.shorterThan = 100 * 60; })},
            {"longer 100m hdr", filter([](CatalogFilter& f) { f.longerThan = 100 * 60, f.hdr = true; })},
            {"codec H264", filter([](CatalogFilter& f) { f.codec = "H264"; })},
        };
        for (const auto& [name, f] : filters)
            Do(std::string("filter ") + name, [&] {
                for (const auto& h : c_.FindTitles({}, 0, f))
                    text += h.label + "|" + h.title.Titolo + "\n";
            });
        Do("filter with words", [&] {
            for (const auto& h : c_.FindTitles({"alien"}, 0, filters[0].second))
                text += h.label + "|" + h.title.Titolo + "\n";
        });
    }

private:
    Catalog& c_;
};

// The same sequence of changes and questions on any catalogue.
std::string RunSequence(Catalog& c)
{
    Transcript t(c);
    const std::string a = "/media/Uno/", b = "/media/Due/";
    t.Add(Medium("Uno", "uuid:1111"),
          {Detailed(Title("Alien.avi", a + "Film/"), 576, 117, {"eng", "ita"}, {"ita"}), Title("L'ÉTÉ meurtrier.avi", a),
           Title("Œdipe Re.avi", a), Detailed(Title("Straße.mkv", a, "300"), 1080, 95.5, {"deu"}, {}, "ita,eng"),
           Detailed(Title("Caf\xE9.avi", a), -1, 0, {}, {}, "fra"), Title("100% Film.avi", a),
           Title("a_b\\c.avi", a), Title("tab\there.avi", a), Title("Zorro.avi", a, "1", "01-01-2000", "")});
    t.Add(Medium("Due", "uuid:2222", "/Film"),
          {Detailed(Title("alien.mkv", b), 2160, 130, {"ita"}, {"eng"}), Title("ALIEN.avi", b + "x/", "701"), Title("L'ete meurtrier [DVD].avi", b),
           Title("Zorro.avi", b, "1", "01-01-2000", ""), Title("zz top.avi", b)});
    t.Add(Medium("Tre", "", "/"), {Title("Alien.avi", "/media/Tre/"), Title("Ça ira.avi", "/media/Tre/")});
    t.Everything();
    for (const auto& w : std::vector<std::vector<std::string>>{
             {"ete"}, {"ÉTÉ"}, {"oe"}, {"ss"}, {"é"}, {"zz"}, {"a"}, {"100%"}, {"%"}, {"a_b"}, {"_"}, {"\\c"},
             {"caf\xE9"}, {"\xEF\xBF\xBD"}, {"alien avi"}, {"alien", "mkv"}, {""}, {"  "}, {"re", "ira"}, {"ça"}})
        t.Find(w);
    t.Find({"alien"}, 2);
    // A re-scan: one changed, one gone, one new; then refusals. Unchanged
    // titles the scan read get their new details; those it did not read
    // keep theirs, with the subtitle files beside them now.
    CatalogTitleInput strasse = Title("Straße.mkv", a, "300");
    strasse.title.ExtSubs = "ita";
    t.Add(Medium("Uno", "uuid:1111"),
          {Detailed(Title("Alien.avi", a + "Film/", "701"), 720, 118, {"ita"}, {}),
           Detailed(Title("L'ÉTÉ meurtrier.avi", a), 480, 80, {"fra"}, {"ita"}), Title("Œdipe Re.avi", a), strasse,
           Title("Caf\xE9.avi", a), Title("100% Film.avi", a), Title("a_b\\c.avi", a), Title("tab\there.avi", a),
           Detailed(Title("Nuovo.avi", a), 1080, 60, {}, {}, "eng")});
    t.Add(Medium("Due", "uuid:9999"), {Title("x.avi", b)}); // a label held by another disk
    CatalogMedium wrong = Medium("Uno", "uuid:2222", "/Film");
    wrong.id = c.MediumByLabel("Uno").id;
    t.Add(wrong, {Title("x.avi", b)}); // the disk is stored as another medium
    t.Do("edit", [&] { c.EditMedium("Tre", "Due", "n"); });
    t.Do("edit", [&] { t.Said(c.EditMedium("Tre", "Quattro", "una nota")); });
    t.Do("edit missing", [&] { t.Said(c.EditMedium("Nessuno", "X", "")); });
    t.Do("load", [&] {
        for (const auto& title : c.LoadMediumTitles("Uno"))
            t.text += title.Titolo + "|" + title.Path + "|" + title.DimMB + "|" + DetailsOf(title) + "\n";
    });
    t.Do("load missing", [&] { c.LoadMediumTitles("Nessuno"); });
    t.Everything();
    t.Do("remove", [&] { t.Said(c.RemoveMedium("Due")); });
    t.Do("remove again", [&] { t.Said(c.RemoveMedium("Due")); });
    t.Add(Medium("Due", "uuid:2222", "/Film"), {Title("Alien.avi", b)});
    t.Everything();
    t.Find({"alien"});
    return t.text;
}

} // namespace


TEST(CatalogStores, SameAnswersOnSqliteAndPostgres)
{
    VT_PG_OR_SKIP(uri);
    const std::string dir = test::FreshTestFolder("vtpgdiff");
    Catalog file(dir + "c.sqlite", CatalogOpen::CreateIfMissing);
    Catalog server(uri, CatalogOpen::CreateIfMissing);
    const std::string onFile = RunSequence(file), onServer = RunSequence(server);
    EXPECT_EQ(onFile, onServer);
    // The sequence found something: a broken run on both sides is no match.
    EXPECT_NE(onFile.find("Due|L'ete meurtrier [DVD].avi"), std::string::npos);
    EXPECT_NE(onFile.find("Uno|Caf\xE9.avi"), std::string::npos);
    EXPECT_NE(onFile.find("== filter audio ita\nDue|alien.mkv\nUno|Alien.avi\n"), std::string::npos) << onFile;
    // After the re-scan the unchanged title the scan did not read kept its details.
    EXPECT_NE(onFile.find("Straße.mkv|/media/Uno/|300|v1\t1\t"), std::string::npos);
}

TEST(PgCatalog, SchemaIsMadeOnceAndForeignOrNewerOnesAreRefusedUntouched)
{
    VT_PG_OR_SKIP(uri);
    // Reading a database that holds no catalogue makes nothing.
    try {
        Catalog c(uri);
        ADD_FAILURE() << "opened";
    } catch (const PlatformError& e) {
        EXPECT_EQ(std::string(e.what()).rfind(kCatalogNotFoundText, 0), 0u) << e.what();
    }
    PgConnection look(uri);
    EXPECT_EQ(look.Exec("SELECT count(*) FROM pg_namespace WHERE nspname = 'vantaro'").Int(0, 0), 0);
    {
        Catalog c(uri, CatalogOpen::CreateIfMissing);
        c.AddMedium(Medium("Uno", "uuid:1"), {Title("Alien.avi", "/media/Uno/")});
    }
    {
        Catalog again(uri, CatalogOpen::CreateIfMissing); // opened as it is, nothing made twice
        EXPECT_EQ(again.ListMedia().size(), 1u);
    }
    // A schema of the first version, holding a title, gains the details'
    // columns when opened: the title is kept, its details not read yet.
    look.Script("ALTER TABLE vantaro.titles DROP COLUMN details, DROP COLUMN ext_subs, DROP COLUMN duration, DROP "
                "COLUMN video_codec, DROP COLUMN hdr, DROP COLUMN audio_langs, DROP COLUMN sub_langs; "
                "UPDATE vantaro.catalogue SET version = 1");
    {
        Catalog old(uri);
        const std::vector<CatalogHit> all = old.AllTitles();
        ASSERT_EQ(all.size(), 1u);
        EXPECT_FALSE(all[0].title.Details);
        old.AddMedium(Medium("Uno", "uuid:1"), {Detailed(Title("Alien.avi", "/media/Uno/"), 576, 90, {"ita"}, {})});
        CatalogFilter f;
        f.audio = {"ita"};
        EXPECT_EQ(old.FindTitles({}, 0, f).size(), 1u);
    }
    EXPECT_EQ(look.Exec("SELECT version FROM vantaro.catalogue").Int(0, 0), kPgCatalogSchemaVersion);
    EXPECT_EQ(look.Exec("SELECT audio_langs FROM vantaro.titles").Text(0, 0), "ita");
    look.Exec("UPDATE vantaro.catalogue SET version = version + 1");
    EXPECT_THROW(Catalog(uri, CatalogOpen::CreateIfMissing), PlatformError);

    // Another program's schema of the same name: refused, left as it was.
    VT_PG_OR_SKIP(other);
    PgConnection foreign(other);
    foreign.Script("CREATE SCHEMA vantaro; CREATE TABLE vantaro.media(x int); INSERT INTO vantaro.media VALUES (7)");
    try {
        Catalog c(other, CatalogOpen::CreateIfMissing);
        ADD_FAILURE() << "opened";
    } catch (const PlatformError& e) {
        EXPECT_NE(std::string(e.what()).find("altro programma"), std::string::npos) << e.what();
    }
    EXPECT_EQ(foreign.Exec("SELECT count(*) FROM pg_class k JOIN pg_namespace n ON n.oid = k.relnamespace WHERE "
                           "n.nspname = 'vantaro'")
                  .Int(0, 0),
              1);
    EXPECT_EQ(foreign.Exec("SELECT x FROM vantaro.media").Int(0, 0), 7);
}

TEST(PgCatalog, AddsFromSeveralProcessesAtOnceNeverMakeTwoCopies)
{
    VT_PG_OR_SKIP(uri);
    { Catalog c(uri, CatalogOpen::CreateIfMissing); }
    constexpr int kTitles = 20000;
    auto add = [&](const std::string& label, const std::string& volume) {
        return StartChild([=] {
            Catalog c(uri);
            c.AddMedium(Medium(label, volume), ManyTitles("/media/" + label + "/", kTitles));
        });
    };
    // Two different disks: both stored.
    {
        ChildRun a = add("Uno", "uuid:1"), b = add("Due", "uuid:2");
        std::string sa, sb;
        EXPECT_EQ(a.Wait(sa), 0) << sa;
        EXPECT_EQ(b.Wait(sb), 0) << sb;
    }
    // The same disk from two processes: one medium, its titles once; each
    // add either stored it (the later one as a re-scan) or said why not.
    {
        ChildRun a = add("Tre", "uuid:3"), b = add("Tre", "uuid:3");
        std::string sa, sb;
        const int ra = a.Wait(sa), rb = b.Wait(sb);
        EXPECT_TRUE(ra == 0 || sa.find("altro computer") != std::string::npos) << sa;
        EXPECT_TRUE(rb == 0 || sb.find("altro computer") != std::string::npos) << sb;
    }
    Catalog c(uri);
    const auto media = c.ListMedia();
    ASSERT_EQ(media.size(), 3u);
    for (const auto& m : media) {
        EXPECT_EQ(m.titleCount, kTitles) << m.label;
        EXPECT_EQ(c.LoadMediumTitles(m.label).size(), static_cast<std::size_t>(kTitles)) << m.label;
    }
}

TEST(PgCatalog, WaitIsBoundedAndALostConnectionLeavesTheCatalogueAsBefore)
{
    VT_PG_OR_SKIP(uri);
    {
        Catalog c(uri, CatalogOpen::CreateIfMissing);
        c.AddMedium(Medium("Uno", "uuid:1"), {Title("Alien.avi", "/media/Uno/"), Title("Brazil.avi", "/media/Uno/")});
    }
    auto state = [&] {
        Catalog c(uri);
        std::string s;
        for (const auto& m : c.ListMedia())
            s += m.label + " " + std::to_string(m.scanTime) + " " + std::to_string(m.titleCount) + "\n";
        for (const auto& h : c.AllTitles())
            s += Line(h);
        return s;
    };
    const std::string before = state();
    CatalogMedium rescan = Medium("Uno", "uuid:1");
    rescan.scanTime += 100;
    const std::vector<CatalogTitleInput> titles{Title("Alien.avi", "/media/Uno/", "1"), Title("Dune.avi", "/media/Uno/")};

    // Another computer holds the media for longer than the add waits.
    PgConnection other(uri);
    {
        PgTransaction hold(other);
        other.Exec("LOCK TABLE vantaro.media IN ACCESS EXCLUSIVE MODE");
        ChildRun add = StartChild([&] {
            Catalog c(std::make_unique<PgCatalogStore>(uri, CatalogOpen::Existing, 300));
            c.AddMedium(rescan, titles);
        });
        std::string said;
        EXPECT_EQ(add.Wait(said), 1);
        EXPECT_NE(said.find("altro computer"), std::string::npos) << said;
    }
    EXPECT_EQ(state(), before);

    // The connection is cut while the add is writing: the medium's row is
    // already changed inside its transaction when the titles' table lets
    // it go no further.
    {
        PgTransaction hold(other);
        other.Exec("LOCK TABLE vantaro.titles IN SHARE MODE");
        ChildRun add = StartChild([&] {
            Catalog c(uri);
            c.AddMedium(rescan, titles);
        });
        PgConnection watch(uri); // outside the holding transaction, which sees one state of the activity
        bool cut = false;
        for (int i = 0; i < 600 && !cut; ++i) {
            cut = watch.Exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = "
                             "'vantaro' AND wait_event_type = 'Lock' AND pid <> pg_backend_pid()")
                      .Rows() > 0;
            if (!cut)
                usleep(50000);
        }
        EXPECT_TRUE(cut);
        std::string said;
        EXPECT_EQ(add.Wait(said), 1);
        EXPECT_NE(said.find("Connessione al server del catalogo persa"), std::string::npos) << said;
        EXPECT_NE(said.find("com'era"), std::string::npos) << said;
    }
    EXPECT_EQ(state(), before);
}

TEST(PgCatalog, PasswordIsAskedWhenNoneIsFoundAndKeptForTheRun)
{
    VT_PG_OR_SKIP(uri);
    std::string why;
    test::PgServer& server = *test::PgServer::Get(why);
    const std::string db = uri.substr(14, uri.find('?') - 14);
    server.Admin(db, "CREATE ROLE io LOGIN PASSWORD 'segreto'; GRANT ALL ON DATABASE " + db + " TO io; "
                     "ALTER DATABASE " + db + " OWNER TO io");
    const std::string asIo = server.Uri(db, "io");
    unsetenv("PGPASSWORD");
    // No one to ask (the CLI): where to put it.
    SetPostgresPasswordAsk({});
    try {
        Catalog c(asIo, CatalogOpen::CreateIfMissing);
        ADD_FAILURE() << "opened";
    } catch (const PlatformError& e) {
        EXPECT_NE(std::string(e.what()).find("~/.pgpass"), std::string::npos) << e.what();
    }
    // The window: a wrong answer is asked again, the right one kept.
    std::vector<std::string> answers{"sbagliata", "segreto"}, askedFor;
    SetPostgresPasswordAsk([&](const std::string& server) -> std::optional<std::string> {
        askedFor.push_back(server);
        if (askedFor.size() > answers.size())
            return std::nullopt;
        return answers[askedFor.size() - 1];
    });
    {
        Catalog c(asIo, CatalogOpen::CreateIfMissing);
        c.AddMedium(Medium("Uno", "uuid:1"), {Title("Alien.avi", "/media/Uno/")});
    }
    EXPECT_EQ(askedFor.size(), 2u);
    EXPECT_EQ(askedFor[0], asIo);
    {
        Catalog again(asIo);
        EXPECT_EQ(again.ListMedia().size(), 1u);
    }
    EXPECT_EQ(askedFor.size(), 2u);
    // Cancelled: nothing opened.
    SetPostgresPasswordAsk([](const std::string&) { return std::optional<std::string>(); });
    server.Admin("postgres", "ALTER ROLE io PASSWORD 'altra'");
    EXPECT_THROW(Catalog{asIo}, PlatformError);
    SetPostgresPasswordAsk({});
}

TEST(PgCatalog, AddressRules)
{
    const struct {
        const char* uri;
        const char* shown;
        bool local, password;
    } cases[] = {
        {"postgresql:///cat?host=/run/postgresql", "postgresql:///cat?host=/run/postgresql", true, false},
        {"postgresql://localhost/cat", "postgresql://localhost/cat", true, false},
        {"postgresql://io:segreto@nas.casa:5433/cat", "postgresql://io@nas.casa:5433/cat", false, true},
        {"postgresql://io@127.0.0.1,nas/cat?password=x&sslmode=disable", "postgresql://io@127.0.0.1,nas/cat?password=***&sslmode=disable", false, true},
        {"postgres://[::1]/cat", "postgres://[::1]/cat", true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UriWithoutPassword(c.uri), c.shown);
        EXPECT_EQ(UriHostsAreLocal(c.uri), c.local) << c.uri;
        EXPECT_EQ(UriHasPassword(c.uri), c.password) << c.uri;
    }
    EXPECT_TRUE(IsPostgresUri("postgresql://x/y"));
    EXPECT_FALSE(IsPostgresUri("/home/io/postgresql://x"));

    // The settings file never holds a server's password.
    const std::string dir = test::FreshTestFolder("vtpgcfg");
    SettingsValues v;
    v.catalogFile = "postgresql://io:segreto@nas/cat";
    EXPECT_THROW(WriteSettingsFile(dir + "VT_CFG.cfg", v, ItalianFormat()), PlatformError);
    EXPECT_FALSE(FileExists(dir + "VT_CFG.cfg"));
    v.catalogFile = "postgresql://io@nas/cat";
    WriteSettingsFile(dir + "VT_CFG.cfg", v, ItalianFormat());
    EXPECT_NE(ReadWholeFile(dir + "VT_CFG.cfg").find("postgresql://io@nas/cat"), std::string::npos);
}

TEST(PgCatalogCli, ImportIntoTheServerAndBackMergesByIdentity)
{
    VT_PG_OR_SKIP(uri);
    const std::string dir = test::FreshTestFolder("vtpgcli");
    {
        Catalog file(dir + "c.sqlite", CatalogOpen::CreateIfMissing);
        file.AddMedium(Medium("Uno", "uuid:1"), {Detailed(Title("Alien.avi", "/media/Uno/"), 576, 90, {"ita"}, {}, "eng"),
                                                 Title("L'ÉTÉ.avi", "/media/Uno/x/")});
        file.AddMedium(Medium("Senza", ""), {Title("Caf\xE9.avi", "/media/Senza/")});
    }
    const std::string db = " --db '" + uri + "'", from = " --from '" + dir + "c.sqlite'";
    CliRun r = RunCli("catalog import" + from + db, true);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "Senza\t1\nUno\t2\n");
    // Again: every medium merged, nothing changed.
    r = RunCli("catalog import" + from + db, true);
    EXPECT_EQ(r.out, "Senza\t1\naggiunti 0\ttolti 0\tcambiati 0\nUno\t2\naggiunti 0\ttolti 0\tcambiati 0\n");
    // The details come along: the filters and --details say the same.
    EXPECT_NE(RunCli("catalog find --audio ita --sub eng --details" + db).out.find("Alien.avi"), std::string::npos);
    for (const char* q : {"list", "find ete", "find caf", "find --audio ita --sub eng --details", "find --no-sub eng"})
        EXPECT_EQ(RunCli(std::string("catalog ") + q + db).out, RunCli(std::string("catalog ") + q + " --db '" + dir + "c.sqlite'").out) << q;
    // And back into a new file, for a backup.
    r = RunCli("catalog import --from '" + uri + "' --db '" + dir + "backup.sqlite'", true);
    EXPECT_EQ(r.status, 0) << r.out;
    for (const char* q : {"find a --details", "find --max-height 576 --details"})
        EXPECT_EQ(RunCli(std::string("catalog ") + q + " --db '" + dir + "backup.sqlite'").out,
                  RunCli(std::string("catalog ") + q + db).out) << q;

    // A label the server gives to another disk refuses the whole import.
    {
        Catalog server(uri);
        server.EditMedium("Senza", "Altro", "");
        server.AddMedium(Medium("Nuovo", "uuid:7"), {Title("x.avi", "/media/Nuovo/")});
        Catalog file(dir + "c.sqlite");
        file.AddMedium(Medium("Nuovo", "uuid:8"), {Title("y.avi", "/media/Nuovo/")});
        file.AddMedium(Medium("Zeta", "uuid:9"), {Title("z.avi", "/media/Zeta/")});
    }
    r = RunCli("catalog import" + from + db, true);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("\"Nuovo\""), std::string::npos) << r.out;
    EXPECT_EQ(RunCli("catalog find z.avi" + db).out, "");
}
