#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

#include "catalog/StoredMedia.h"
#include "media/MediaFixtures.h"
#include "platform/Files.h"
#include "support/IdentifiedFolder.h"
#include "support/RealDisks.h"

using namespace vt;
using namespace vt::test;

namespace {

std::vector<std::string> Lines(const std::string& out)
{
    std::vector<std::string> lines;
    std::size_t i = 0;
    while (i < out.size()) {
        const std::size_t j = out.find('\n', i);
        lines.push_back(out.substr(i, j - i));
        i = j == std::string::npos ? out.size() : j + 1;
    }
    return lines;
}

// RunCli with the program started through `prefix` (another user).
CliRun RunCliAs(const std::string& prefix, const std::string& args, const std::string& errFile)
{
    const std::string cmd = prefix + "'" + VT_CLI_PATH + "' " + args + " 2>'" + errFile + "'";
    CliRun r;
    FILE* p = popen(cmd.c_str(), "r");
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, p))
        r.out.append(buf, n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.err = ReadWholeFile(errFile);
    return r;
}

} // namespace

TEST(CatalogCli, AddRescanListFindDupesAndRemove)
{
    TempTree t;
    VT_IDENTIFIABLE_OR_SKIP(disk, t.Path("Disco"));
    t.Dir("Disco/Film");
    t.Dir("Altro");
    t.File("Disco/Film/L'ÉTÉ meurtrier.avi", 60);
    t.File("Disco/Film/tab\there.avi", 10);
    t.File("Altro/L'ete meurtrier [DVD].avi", 30);
    t.File("Altro/Zorro [DVD].avi", 5);
    const std::string db = " --db " + Q(t.Path("cat/c.sqlite")), err = t.Path("err");

    CliRun r = RunCli("catalog add --no-res " + Q(t.Path("Disco")) + db, err);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Disco\t2\n");

    // A re-scan reports the difference and keeps the label the user chose.
    r = RunCli("catalog add " + Q(t.Path("Disco")) + " --label 'Disco A' --no-res" + db, err);
    EXPECT_EQ(r.out, "Disco A\t2\naggiunti 0\ttolti 0\tcambiati 0\n") << r.err;
    t.File("Disco/Zorro.avi", 5);
    std::filesystem::remove(t.Path("Disco/Film/tab\there.avi"));
    r = RunCli("catalog add --no-res " + Q(t.Path("Disco")) + db, err);
    EXPECT_EQ(r.out, "Disco A\t2\naggiunti 1\ttolti 1\tcambiati 0\n") << r.err;

    // Another folder under a label taken: refused, the catalogue unchanged.
    r = RunCli("catalog add --no-res " + Q(t.Path("Altro")) + " --label 'Disco A'" + db, err);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Disco A"), std::string::npos) << r.err;
    EXPECT_EQ(RunCli("catalog add --no-res " + Q(t.Path("Altro")) + db, err).status, 0);

    r = RunCli("catalog list" + db, err);
    EXPECT_EQ(r.status, 0) << r.err;
    const auto media = Lines(r.out);
    ASSERT_EQ(media.size(), 2u) << r.out;
    EXPECT_EQ(media[0].substr(0, 6 + t.Path("Altro/").size()), "Altro\t" + t.Path("Altro/"));
    EXPECT_NE(media[1].find("\t2\t"), std::string::npos) << media[1];

    r = RunCli("catalog find été" + db, err);
    EXPECT_EQ(r.status, 0) << r.err;
    const auto hits = Lines(r.out);
    ASSERT_EQ(hits.size(), 2u) << r.out;
    EXPECT_EQ(hits[0].rfind("Altro\tL'ete meurtrier [DVD].avi\t3E-5\t", 0), 0u) << hits[0];
    EXPECT_EQ(hits[1].rfind("Disco A\tL'ÉTÉ meurtrier.avi\t6E-5\t", 0), 0u) << hits[1];
    const auto zo = Lines(RunCli("catalog find zo" + db, err).out);
    ASSERT_EQ(zo.size(), 2u);
    EXPECT_EQ(zo[1].rfind("Disco A\tZorro.avi\t5E-6\t", 0), 0u) << zo[1];
    EXPECT_EQ(RunCli("catalog find meurtrier zorro" + db, err).out, "");

    r = RunCli("dupes --catalog" + db, err);
    EXPECT_EQ(r.status, 0) << r.err;
    const auto pairs = Lines(r.out);
    ASSERT_EQ(pairs.size(), 2u) << r.out;
    EXPECT_NE(pairs[0].find("Zorro [DVD].avi"), std::string::npos) << pairs[0];
    EXPECT_NE(pairs[0].find("\tDisco A\tZorro.avi\t"), std::string::npos) << pairs[0];
    EXPECT_EQ(pairs[1], "Trovati 1 Titoli doppi");

    EXPECT_EQ(RunCli("catalog remove Altro" + db, err).status, 0);
    EXPECT_EQ(RunCli("catalog remove Altro" + db, err).status, 1);
    EXPECT_EQ(Lines(RunCli("catalog find ete" + db, err).out).size(), 1u);
    EXPECT_EQ(Lines(RunCli("catalog find zorro" + db, err).out).size(), 1u);
}

// check --catalog: each file of the folder matched by key against every
// catalogued title, the medium's label last.
TEST(CatalogCli, CheckAgainstTheCatalogue)
{
    TempTree t;
    t.Dir("Disco");
    t.Dir("Nuovi");
    t.File("Disco/Alien.avi", 40);
    t.File("Disco/Brazil.avi", 20);
    t.File("Nuovi/Alien [DVD].avi", 40);
    t.File("Nuovi/Brazil.avi", 21);
    t.File("Nuovi/Dune.avi", 10);
    for (const char* f : {"Disco/Alien.avi", "Disco/Brazil.avi", "Nuovi/Alien [DVD].avi", "Nuovi/Brazil.avi"})
        SetLocalDate(t.Path(f), 2009, 9, 14);
    const std::string db = " --db " + Q(t.Path("c.sqlite")), err = t.Path("err");
    ASSERT_EQ(RunCli("catalog add --no-res " + Q(t.Path("Disco")) + db, err).status, 0);

    CliRun r = RunCli("check " + Q(t.Path("Nuovi")) + " --catalog --no-res" + db, err);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "same\t1\tAlien [DVD].avi\tDisco\ndiffers\t2\tBrazil.avi\tDisco\nmissing\t\tDune.avi\t\n");

    // The same film in another container: found only when the extension
    // does not count, and never through a key that merely begins alike.
    t.Dir("Altri");
    t.File("Altri/Alien.mkv", 40);
    t.File("Altri/Ali.mkv", 40);
    SetLocalDate(t.Path("Altri/Alien.mkv"), 2009, 9, 14);
    r = RunCli("check " + Q(t.Path("Altri")) + " --catalog --no-res --ext mkv" + db, err);
    EXPECT_EQ(r.out, "missing\t\tAli.mkv\t\nmissing\t\tAlien.mkv\t\n") << r.err;
    r = RunCli("check " + Q(t.Path("Altri")) + " --catalog --no-res --ext mkv --any-format" + db, err);
    EXPECT_EQ(r.out, "missing\t\tAli.mkv\t\nsame\t1\tAlien.mkv\tDisco\n") << r.err;
    EXPECT_EQ(RunCli("check " + Q(t.Path("Nuovi")) + " --catalog --medium " + Q(t.Path("Disco")), err).status, 2);
    EXPECT_EQ(RunCli("check " + Q(t.Path("Nuovi")) + " --medium " + Q(t.Path("Disco")) + db, err).status, 2);
}

TEST(CatalogCli, EscapedNamesUsageAndRefusedFile)
{
    TempTree t;
    t.Dir("m");
    t.File("m/tab\there.avi", 3);
    const std::string db = " --db " + Q(t.Path("c.sqlite")), err = t.Path("err");
    ASSERT_EQ(RunCli("catalog add --no-res " + Q(t.Path("m")) + db, err).status, 0);
    EXPECT_EQ(RunCli("catalog find here" + db, err).out.rfind("m\ttab\\there.avi\t", 0), 0u);

    const struct {
        std::string args;
        int status;
    } cases[] = {
        {"catalog", 2},
        {"catalog bogus" + db, 2},
        {"catalog find" + db, 2},
        {"catalog list extra" + db, 2},
        {"catalog remove" + db, 2},
        {"catalog add --bogus " + Q(t.Path("m")) + db, 2},
        {"catalog add " + Q(t.Path("missing")) + db, 1},
        {"catalog list --db", 2},
        {"dupes --catalog --no-res" + db, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunCli(c.args, err).status, c.status) << c.args;

    // A file that is not a catalogue: named in the error, left as it is.
    t.File("notes.sqlite", 5000);
    CliRun r = RunCli("catalog list --db " + Q(t.Path("notes.sqlite")), err);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(t.Path("notes.sqlite")), std::string::npos) << r.err;
    EXPECT_EQ(std::filesystem::file_size(t.Path("notes.sqlite")), 5000u);
}

// The window keeps the catalogue open, reads it and writes to it while the
// CLI adds and re-scans a disk into the same file: neither side ever meets
// "database is locked", and both sides' changes are there at the end.
TEST(CatalogCli, WindowAndCliShareTheFileAtTheSameTime)
{
    TempTree t;
    VT_IDENTIFIABLE_OR_SKIP(disk, t.Path("Disco"));
    t.Dir("Finestra");
    for (int i = 0; i < 300; ++i)
        t.File("Disco/Film " + std::to_string(i) + ".avi", 10);
    t.File("Finestra/Zorro.avi", 10);
    const std::string file = t.Path("c.sqlite");
    const std::string db = " --db " + Q(file);

    std::atomic<bool> cliDone{false};
    std::vector<CliRun> runs;
    std::thread cli([&] {
        for (int i = 0; i < 12; ++i) {
            // Every other run changes a title, so each re-scan writes.
            std::filesystem::resize_file(t.Path("Disco/Film 7.avi"), static_cast<std::uintmax_t>(10 + i % 2));
            runs.push_back(RunCli("catalog add --no-res " + Q(t.Path("Disco")) + db, t.Path("err" + std::to_string(i))));
        }
        cliDone = true;
    });

    int reads = 0, writes = 0;
    try {
        Catalog window(file, CatalogOpen::CreateIfMissing); // open for the whole time, as the window keeps it
        MediaState media;
        media.MediaPath = t.Path("Finestra") + "/";
        media.MediaScanComplete = true;
        TMediaTitle zorro{"Zorro.avi", "0,00001", "14-09-2009", media.MediaPath, "-", "-"};
        media.MediaTitles = {zorro};
        while (!cliDone) {
            ListMediaWithPlaces(window);
            window.FindTitles({"film 2"});
            window.FindTitles({"m"});
            ++reads;
            StoreScan(window, media, "Finestra"); // "Salva nel catalogo"
            window.EditMedium("Finestra", "Finestra", "nota " + std::to_string(writes));
            ++writes;
        }
    } catch (const std::exception& e) {
        ADD_FAILURE() << "the window's side failed: " << e.what();
    }
    cli.join();
    ASSERT_EQ(runs.size(), 12u);
    for (const auto& r : runs) {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("locked"), std::string::npos) << r.err;
    }
    EXPECT_GT(reads, 0);
    Catalog after(file);
    const auto media = after.ListMedia();
    ASSERT_EQ(media.size(), 2u);
    EXPECT_EQ(media[0].label, "Disco");
    EXPECT_EQ(media[0].titleCount, 300);
    EXPECT_EQ(media[1].note, "nota " + std::to_string(writes - 1));
}

// Only `catalog add` makes a catalogue. Every other use of a missing file
// says so, exit 1, and makes no folder; a path that is not a regular file
// (a device, a FIFO, a folder) is refused by name and nothing is made
// beside it, an add included.
TEST(CatalogCli, MissingOrSpecialCatalogueFileIsRefused)
{
    TempTree t;
    t.Dir("m");
    t.File("m/Alien.avi", 3);
    t.Dir("cartella");
    ASSERT_EQ(mkfifo(t.Path("fifo").c_str(), 0644), 0);
    const std::string err = t.Path("err"), missing = t.Path("nuovo/sotto/c.sqlite");
    for (const std::string& use : std::vector<std::string>{"catalog list", "catalog find alien", "catalog remove X",
                                                           "dupes --catalog", "check " + Q(t.Path("m")) + " --catalog --no-res"}) {
        const CliRun r = RunCli(use + " --db " + Q(missing), err);
        EXPECT_EQ(r.status, 1) << use;
        EXPECT_EQ(r.out, "") << use;
        EXPECT_NE(r.err.find("catalogo non trovato: " + missing), std::string::npos) << use << ": " << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(t.Path("nuovo")));

    for (const std::string& file : {std::string("/dev/null"), t.Path("fifo"), t.Path("cartella")})
        for (const std::string& use : std::vector<std::string>{"catalog list", "catalog add --no-res " + Q(t.Path("m"))}) {
            const CliRun r = RunCli(use + " --db " + Q(file), err);
            EXPECT_EQ(r.status, 1) << use << " " << file;
            EXPECT_NE(r.err.find(file), std::string::npos) << r.err;
            for (const char* beside : {"-wal", "-shm", "-journal"})
                EXPECT_FALSE(std::filesystem::exists(file + beside)) << file << beside;
        }

    // The add makes the file and its folders.
    EXPECT_EQ(RunCli("catalog add --no-res " + Q(t.Path("m")) + " --db " + Q(missing), err).status, 0) << err;
    EXPECT_EQ(RunCli("catalog list --db " + Q(missing), err).status, 0);
}

// `--db` naming a disk's block device: refused, the device untouched.
TEST(CatalogCli, BlockDeviceIsNeverWritten)
{
    VT_REAL_DISK_OR_SKIP(disk, DiskKind::Ext4, "BLOCCO", 32);
    disk->Unmount(); // nothing else writes to it now
    const std::string before = ReadWholeFile(disk->Image());
    for (const std::string& use : std::vector<std::string>{"catalog list", "catalog add --no-res " + Q(disk->Scratch("m"))}) {
        const CliRun r = RunCli(use + " --db " + Q(disk->Device()), disk->Scratch("e") + "/err");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(disk->Device()), std::string::npos) << r.err;
    }
    EXPECT_TRUE(ReadWholeFile(disk->Image()) == before);
    EXPECT_EQ(RealDisk::Sh("mount -o ro " + RealDisk::Q(disk->Device()) + " " + RealDisk::Q(disk->Path())), 0)
        << "the disk still mounts";
    RealDisk::Sh("umount " + RealDisk::Q(disk->Path()));
    for (const char* beside : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(std::filesystem::exists(disk->Device() + beside));
}

// Three adds at once on a file that does not exist yet: every one of them
// stores its medium, in every round (one reads the new file while another
// writes its schema; two switch it to WAL at once).
TEST(CatalogCli, ConcurrentAddsOnANewFileAllSucceed)
{
    TempTree t;
    for (const char* m : {"A", "B", "C"}) {
        t.Dir(m);
        t.File(std::string(m) + "/Film " + m + ".avi", 3);
    }
    for (int round = 0; round < 30; ++round) {
        const std::string file = t.Path("c" + std::to_string(round) + ".sqlite");
        std::vector<std::thread> adds;
        std::vector<CliRun> runs(3);
        for (int i = 0; i < 3; ++i)
            adds.emplace_back([&, i] {
                const std::string m(1, static_cast<char>('A' + i));
                runs[static_cast<std::size_t>(i)] =
                    RunCli("catalog add --no-res " + Q(t.Path(m)) + " --db " + Q(file), t.Path("err" + m));
            });
        for (auto& a : adds)
            a.join();
        for (const auto& r : runs)
            EXPECT_EQ(r.status, 0) << "round " << round << ": " << r.err;
        EXPECT_EQ(Lines(RunCli("catalog list --db " + Q(file)).out).size(), 3u) << "round " << round;
    }
}

// A catalogue in a folder the user cannot write, or read-only itself, can
// be listed, searched and checked against; an add says it is read-only.
TEST(CatalogCli, ReadOnlyCatalogueIsRead)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to try it as another user";
    TempTree t;
    t.Dir("Disco");
    t.File("Disco/Alien.avi", 3);
    t.Dir("Nuovi");
    t.File("Nuovi/Alien.avi", 3);
    for (const bool folder : {false, true}) {
        const std::string where = t.Dir(folder ? "ro-folder" : "ro-file"), file = where + "/c.sqlite";
        ASSERT_EQ(RunCli("catalog add --no-res " + Q(t.Path("Disco")) + " --db " + Q(file)).status, 0);
        chmod(file.c_str(), folder ? 0644 : 0444);
        if (!folder) {
            ASSERT_EQ(chown(where.c_str(), 65534, 65534), 0); // the folder is the user's, the file is not
        }
        const std::string as = "setpriv --reuid=65534 --regid=65534 --clear-groups ", db = " --db " + Q(file);
        const std::string err = "/tmp/vt_ro_err_" + std::to_string(getpid());
        struct Gone {
            std::string f;
            ~Gone() { std::filesystem::remove(f); }
        } gone{err};
        const struct {
            std::string use;
            int status;
            std::string out;
        } cases[] = {
            {"catalog list", 0, "Disco\t"},
            {"catalog find alien", 0, "Disco\tAlien.avi\t"},
            {"check " + Q(t.Path("Nuovi")) + " --catalog --no-res --no-date", 0, "same\t1\tAlien.avi\tDisco\n"},
            {"catalog remove Disco", 1, ""},
        };
        for (const auto& c : cases) {
            const CliRun r = RunCliAs(as, c.use + db, err);
            EXPECT_EQ(r.status, c.status) << c.use << ": " << r.err;
            EXPECT_EQ(r.out.substr(0, c.out.size()), c.out) << c.use << ": " << r.err;
            if (c.status == 1) {
                EXPECT_NE(r.err.find("sola lettura"), std::string::npos) << r.err;
            }
        }
    }
}

// A label "--" is stored, and named after the "--" that ends the options.
TEST(CatalogCli, LabelDashDashCanBeRemoved)
{
    TempTree t;
    t.Dir("m");
    t.File("m/Alien.avi", 3);
    const std::string db = " --db " + Q(t.Path("c.sqlite")), err = t.Path("err");
    ASSERT_EQ(RunCli("catalog add --no-res " + Q(t.Path("m")) + " --label --" + db, err).out, "--\t1\n") << ReadWholeFile(err);
    EXPECT_EQ(RunCli("catalog remove" + db + " --", err).status, 2); // "--" alone names nothing
    const CliRun r = RunCli("catalog remove" + db + " -- --", err);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(RunCli("catalog list" + db, err).out, "");
}
