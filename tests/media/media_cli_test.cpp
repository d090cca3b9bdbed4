/*
 * Runs the command-line program through RunCli and checks its standard output, standard error and
 * exit status for the info, scan, dupes, check and catalog commands, using media fixtures copied
 * into a temporary tree. The statuses seen are 0 for a clean run, 1 when an input could not be
 * read (an unreadable header, a missing folder) and 2 for a usage error (a missing argument, an
 * unknown option, a bad --ext value). Each test builds its own TempTree, and SetLocalDate fixes
 * the file dates, so the date column is predictable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sys/wait.h>

#include "MediaFixtures.h"

using namespace vt;
using namespace vt::test;


TEST(MediaCli, InfoPrintsTheStatusLabel)
{
    TempTree t;
    // Four inputs: two readable AVI headers, short.avi, which is too short for the dimensions, and
    // a .txt path that does not exist. Names are printed upper-cased with spaces removed ("Il
    // Gladiatore.AVI" becomes "ILGLADIATORE.AVI"). short.avi prints nothing on stdout and one line
    // on stderr, notes.txt prints "n.a.", and the one failure turns the status to 1.
    CliRun r = RunCli("info " + Q(MediaData("Il Gladiatore.AVI")) + " " + Q(MediaData("vga.avi")) + " " +
                          Q(MediaData("short.avi")) + " " + Q(t.Path("notes.txt")),
                      t.Path("err"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "ILGLADIATORE.AVI : W = 720  H = 576\nVGA.AVI : W = 640  H = 480\nn.a.\n");
    EXPECT_EQ(r.err, "vantaro-cli: Read beyond end of file: " + MediaData("short.avi") + "\n");

    // info with no file is a usage error.
    EXPECT_EQ(RunCli("info", t.Path("err")).status, 2);
}

TEST(MediaCli, ScanAndDupesPrintWhatTheListWindowShows)
{
    TempTree t;
    const std::string m = t.Dir("Media") + "/";
    CopyFixture("Il Gladiatore.AVI", m + "Il Gladiatore.AVI");
    t.Dir("Media/Vecchi");
    CopyFixture("vga.avi", m + "Vecchi/Il Gladiatore [DVD].avi");
    t.File("Media/Vecchi/Zorro.avi", 60);
    for (const char* f : {"Il Gladiatore.AVI", "Vecchi/Il Gladiatore [DVD].avi", "Vecchi/Zorro.avi"})
        SetLocalDate(m + f, 2009, 9, 14);
    const std::string archive = std::string(VT_TEST_DATA) + "/archive/cinarca";
    // The date column as scan prints it: day-month-year between tabs, matching the SetLocalDate
    // calls above.
    const std::string d = "\t14-09-2009\t";

    // The columns are title, size in decimal megabytes with a comma, date, folder, archive number
    // and resolution. Zorro.avi has 60 bytes, so its size is "6E-5" and its resolution is " a.d."
    // because 60 bytes are too few for a header. Titles missing from the archive get "-" in the
    // archive column.
    CliRun r = RunCli("scan " + Q(t.Path("Media")) + " --archive " + Q(archive), t.Path("err"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Il Gladiatore.AVI\t7,2E-5" + d + m + "\t1\t720 x 576\n"
                     "Il Gladiatore [DVD].avi\t7,2E-5" + d + m + "Vecchi/\t3\t640 x 480\n"
                     "Zorro.avi\t6E-5" + d + m + "Vecchi/\t-\t a.d.\n"
                     "Numero titoli trovati : 3\n");

    // --no-res skips the header reads, so the resolution column is "-" as well; without --archive
    // the archive column is "-".
    r = RunCli("scan --no-res " + Q(t.Path("Media")), t.Path("err"));
    EXPECT_EQ(r.out, "Il Gladiatore.AVI\t7,2E-5" + d + m + "\t-\t-\n"
                     "Il Gladiatore [DVD].avi\t7,2E-5" + d + m + "Vecchi/\t-\t-\n"
                     "Zorro.avi\t6E-5" + d + m + "Vecchi/\t-\t-\n"
                     "Numero titoli trovati : 3\n");

    // With --size the two Gladiatore titles pair up: each gets "*" in a new first column and is
    // listed first. The two marked rows count as 1 in the total line.
    r = RunCli("dupes " + Q(t.Path("Media")) + " --size", t.Path("err"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "*\tIl Gladiatore [DVD].avi\t7,2E-5" + d + m + "Vecchi/\t-\t640 x 480\n"
                     "*\tIl Gladiatore.AVI\t7,2E-5" + d + m + "\t-\t720 x 576\n"
                     "\tZorro.avi\t6E-5" + d + m + "Vecchi/\t-\t a.d.\n"
                     "Trovati 1 Titoli doppi\n");
    // --res also compares resolution, and 720 x 576 against 640 x 480 breaks the pair.
    r = RunCli("dupes " + Q(t.Path("Media")) + " --res", t.Path("err"));
    EXPECT_NE(r.out.find("Trovati 0 Titoli doppi\n"), std::string::npos);

    // A folder that does not exist gives 1, a missing folder argument gives 2, and an unknown
    // option gives 2.
    EXPECT_EQ(RunCli("scan " + Q(t.Path("Nessuno")), t.Path("err")).status, 1);
    EXPECT_EQ(RunCli("scan", t.Path("err")).status, 2);
    EXPECT_EQ(RunCli("dupes " + Q(m) + " --nope", t.Path("err")).status, 2);
}

TEST(MediaCli, ExtChoosesTheVideoTypesAndAnyFormatMatchesAcrossContainers)
{
    TempTree t;
    const std::string m = t.Dir("Media") + "/";
    CopyFixture("containers/UNO.MKV", m + "UNO.MKV");
    CopyFixture("containers/garbage.mkv", m + "Rotto.mkv");
    CopyFixture("vga.avi", m + "Uno.avi");
    CopyFixture("containers/film.mp4", m + "Film.mp4");
    for (const char* f : {"UNO.MKV", "Rotto.mkv", "Uno.avi", "Film.mp4"})
        SetLocalDate(m + f, 2009, 9, 14);

    // With --ext avi,mkv the readable MKV gets its dimensions and the garbage MKV gets "a.d." on
    // stdout. That is not an error, so the status stays 0. Film.mp4 is outside the list and prints
    // "n.a.".
    CliRun r = RunCli("info --ext avi,mkv " + Q(m + "UNO.MKV") + " " + Q(m + "Rotto.mkv") + " " + Q(m + "Film.mp4") +
                          " " + Q(m + "Uno.avi"),
                      t.Path("err"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "UNO.MKV : W = 640  H = 480\nROTTO.MKV : a.d.\nn.a.\nUNO.AVI : W = 640  H = 480\n");
    EXPECT_EQ(r.err, ""); // nothing of the library's own
    // Without --ext only .avi counts as video, so the same MKV prints "n.a.".
    EXPECT_EQ(RunCli("info " + Q(m + "UNO.MKV"), t.Path("err")).out, "n.a.\n");

    // The --ext list matches extensions regardless of case ("MP4" takes Film.mp4) and leaves out
    // Uno.avi, giving 3 titles sorted by title.
    r = RunCli("scan --ext mkv,MP4 " + Q(m), t.Path("err"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string d = "\t14-09-2009\t" + m + "\t-\t";
    EXPECT_EQ(r.out, "Film.mp4\t0,001736" + d + "320 x 240\n"
                     "Rotto.mkv\t0,00176" + d + " a.d.\n"
                     "UNO.MKV\t0,003954" + d + "640 x 480\n"
                     "Numero titoli trovati : 3\n");

    // --any-format lets UNO.MKV and Uno.avi count as one title despite their different containers.
    r = RunCli("dupes --ext avi,mkv --any-format --no-res " + Q(m), t.Path("err"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("*\tUNO.MKV\t"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("*\tUno.avi\t"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Trovati 1 Titoli doppi\n"), std::string::npos) << r.out;

    // The archive holds Uno.avi: the MKV copy is the same film only with
    // --any-format.
    const std::string a = t.Dir("Arch");
    // One archive row, tab-separated and ending in CRLF, holding Uno.avi as number 1.
    std::ofstream(a + "/films.txt", std::ios::binary) << "Uno.avi\tg\ta\tb\tr\tA1\t90\t1999\t14/09/2009\t1\t1\tt\r\n";
    // Each line of check is a verdict, an archive number and a title. --no-date and --no-size
    // leave only the title to compare, and Film.mp4 is "skipped" because mp4 is not in --ext.
    r = RunCli("check " + Q(m) + " --archive " + Q(a) + " --no-date --no-size --ext avi,mkv", t.Path("err"));
    EXPECT_EQ(r.out, "skipped\t\tFilm.mp4\nmissing\t\tRotto.mkv\nsame\t1\tUno.avi\nmissing\t\tUNO.MKV\n");
    // The same check with --any-format now matches UNO.MKV to the archive's Uno.avi.
    r = RunCli("check " + Q(m) + " --archive " + Q(a) + " --no-date --no-size --ext avi,mkv --any-format", t.Path("err"));
    EXPECT_EQ(r.out, "skipped\t\tFilm.mp4\nmissing\t\tRotto.mkv\nsame\t1\tUno.avi\nsame\t1\tUNO.MKV\n");

    // The catalogue stores what the scan lists, and its duplicate search
    // takes the same option.
    const std::string db = " --db " + Q(t.Path("cat.sqlite"));
    // catalog add prints the label and the number of titles it stored.
    r = RunCli("catalog add " + Q(m) + " --label Disco --ext avi,mkv" + db, t.Path("err"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Disco\t3\n");
    // The lower-case query finds UNO.MKV and prints the label followed by the same columns that
    // scan printed.
    r = RunCli("catalog find uno" + db, t.Path("err"));
    EXPECT_NE(r.out.find("Disco\tUNO.MKV\t0,003954" + d + "640 x 480\n"), std::string::npos) << r.out;
    // The catalogue's duplicate search keeps formats apart unless it is given --any-format.
    EXPECT_EQ(RunCli("dupes --catalog" + db, t.Path("err")).out, "Trovati 0 Titoli doppi\n");
    r = RunCli("dupes --catalog --any-format" + db, t.Path("err"));
    EXPECT_NE(r.out.find("Trovati 1 Titoli doppi\n"), std::string::npos) << r.out;

    // Bad --ext values are a path separator, a missing value, a wildcard, a dotted extension and
    // "?". Every one is a usage error.
    for (const char* bad : {"info --ext a/b x.mkv", "scan --ext", "scan --ext '*' .", "check . --archive . --ext tar.gz",
                            "catalog add . --ext ?"}) {
        r = RunCli(bad, t.Path("err"));
        EXPECT_EQ(r.status, 2) << bad;
    }
}

TEST(MediaCli, DetailsJsonAndCsvOfScanAndInfo)
{
    TempTree t;
    const std::string m = t.Dir("Media") + "/";
    CopyFixture("containers/langs.mkv", m + "Film CD1.mkv");
    CopyFixture("containers/langs.mkv", m + "Film CD2.mkv");
    CopyFixture("containers/garbage.mkv", m + "Rotto.mkv");
    // Ends in a space so that options can be appended directly.
    const std::string scan = "scan " + Q(t.Path("Media")) + " --ext mkv ";

    // The details follow the six fields; an unreadable file says why.
    CliRun r = RunCli(scan + "--details", t.Path("err"));
    EXPECT_EQ(r.status, 0) << r.err;
    // The detail columns that both copies of langs.mkv print after the resolution, starting with
    // the duration "0:00:01" and the container "mkv".
    const std::string details = "0:00:01\tmkv\th264\t25\t247\t\tac3,ac3\t6,2\tita,eng\tsubrip,subrip\tita,eng\tita\t\t";
    EXPECT_NE(r.out.find("Film CD1.mkv\t0,031588\t"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\t96 x 64\t" + details + "\n"), std::string::npos) << r.out;
    // The unreadable file keeps " a.d.", leaves every detail column empty and puts its reason in
    // the last column.
    EXPECT_NE(r.out.find("\t a.d.\t\t\t\t\t\t\t\t\t\t\t\t\t\tcontenitore non riconosciuto o file danneggiato\n"),
              std::string::npos)
        << r.out;
    // Without --details nothing more is printed (nor read).
    EXPECT_EQ(RunCli(scan).out.find("ac3"), std::string::npos);

    // One object per title, the first part with the whole film's length.
    r = RunCli(scan + "--details --json", t.Path("err"));
    EXPECT_EQ(r.status, 0) << r.err;
    // One JSON object per line, one for each of the three titles.
    ASSERT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3) << r.out;
    EXPECT_EQ(r.out.rfind("{\"title\":\"Film CD1.mkv\",", 0), 0u) << r.out;
    // CD1 and CD2 are copies of the same file, so the length of all parts, carried on the first
    // part, is twice the length of one part.
    EXPECT_NE(r.out.find("\"parts_duration\":2.048,\"details_read\":true"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("{\"codec\":\"subrip\",\"language\":\"ita\",\"forced\":true,\"default\":false}"),
              std::string::npos);
    EXPECT_NE(r.out.find("\"details_read\":false,\"reason\":\"contenitore non riconosciuto"), std::string::npos);

    // CSV: the mark of UTF-8, one header line, a line per title, the list's
    // Durata on the first part.
    r = RunCli(scan + "--details --csv", t.Path("err"));
    EXPECT_EQ(r.status, 0) << r.err;
    // The CSV output begins with the byte order mark, then a header row whose first columns follow
    // the list window.
    EXPECT_EQ(r.out.rfind("\xEF\xBB\xBFTitolo,Dim MB,Data,Path,DB,Ris. W x H,Durata,", 0), 0u) << r.out;
    // Four lines: the header and three titles.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 4);
    // Fields holding the decimal comma are quoted, because the comma is also the CSV separator.
    EXPECT_NE(r.out.find("Film CD1.mkv,\"0,031588\","), std::string::npos) << r.out;
    // The Durata column of the first part shows the total time and names the parts it covers.
    EXPECT_NE(r.out.find(",0:00:02 (CD1+CD2),mkv,h264,25,247,,\"ac3,ac3\",\"6,2\",\"ita,eng\""), std::string::npos)
        << r.out;
    // --json and --csv together are a usage error.
    EXPECT_EQ(RunCli(scan + "--json --csv").status, 2);

    // For info, --details appends the same detail columns after the width and height, separated by
    // a tab.
    r = RunCli("info --ext mkv --details " + Q(m + "Film CD2.mkv"), t.Path("err"));
    EXPECT_EQ(r.out, "FILMCD2.MKV : W = 96  H = 64\t" + details + "\n");
    r = RunCli("info --json " + Q(m + "Rotto.mkv"), t.Path("err"));
    // Without --ext mkv the file prints "n.a." and its details are not read.
    EXPECT_EQ(r.out.rfind("{\"file\":\"" + m + "Rotto.mkv\",\"info\":\"n.a.\",\"details_read\":false,", 0), 0u) << r.out;
}
