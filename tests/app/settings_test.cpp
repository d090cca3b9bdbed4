/*
 * Tests the settings file through app/Settings.h: the default text, round trips, exact words, and
 * conversion errors that stop the read part-way. It also covers odd files, failed and linked
 * saves, and where the file is placed, plus the version caption and the window placement. Tests
 * that write make a fresh folder with TempDir. Those that change user or may block run the code in
 * a forked child (RunInChild or fork), so the test process keeps its own identity.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/Settings.h"
#include "app/Version.h"
#include "app/WindowSize.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "support/TestFolder.h"
#include "support/TestSupport.h"

using namespace vt;
namespace fs = std::filesystem;

namespace {

// Removed when the test ends, whatever its outcome.
std::string TempDir(const char* name) { return vt::test::FreshTestFolder(std::string("vt_settings_") + name); }

// Turns a brace list of literals into the vector of lines ParseSettingsLines takes.
std::vector<std::string> Lines(std::initializer_list<const char*> l) { return {l.begin(), l.end()}; }

} // namespace

TEST(Settings, FirstStartDefaultsAreTheLinesOfTheFile)
{
    SettingsValues v;
    v.archiveFolder = "/opt/vantaro/";
    EXPECT_EQ(FormatSettingsFile(v, ItalianFormat()),
              "xdg-open\r\nVerif_Files_Sel_ON\r\nVerif_Dest_Sel_ON\r\nSkipFileOnDest\r\n10\r\nFileByFile\r\n"
              "Vocal_ON\r\n/opt/vantaro/\r\n-1\r\nTestDataFile_SI\r\nTestDimFile_SI\r\nTestRis_SI\r\n"
              "EliminaDefinitivamente_NO\r\n\r\nVerificaCopia_NO\r\nFileChecksum_NO\r\navi\r\nAltroFormato_NO\r\nNomiWindows_NO\r\nPulsantiConTesto\r\nCopiaInsieme_NO\r\n");
}

// Every option is set, most of them away from their defaults, and the two paths hold non-ASCII
// letters. A value lost or re-encoded on the way makes the equality below fail.
TEST(Settings, EveryOptionRoundTripsThroughTheFile)
{
    std::string dir = TempDir("roundtrip");
    SettingsValues v;
    v.player = "/usr/bin/mpv";
    v.verifInFile = true;
    v.verifInDest = false;
    v.overwrite = false;
    v.minMb = 12.5;
    v.vocal = false;
    v.archiveFolder = "/media/film/Cinarca òà";
    v.checkType = 1;
    v.testDate = false;
    v.testSize = true;
    v.testResolution = false;
    v.deletePermanently = true;
    v.catalogFile = "/media/dati/catalogo è.sqlite";
    v.verifyCopy = true;
    v.checksumFiles = true;
    v.videoTypes = "avi mkv mp4";
    v.anyFormat = true;
    v.windowsNames = true;
    v.buttonText = false;
    v.copyTogether = true;
    WriteSettingsFile(dir + "VT_CFG.cfg", v, ItalianFormat());
    std::string text = ReadWholeFile(dir + "VT_CFG.cfg");
    EXPECT_NE(text.find("Verif_Files_Sel_ON\r\nVerif_Dest_Sel_OFF\r\nSkipFileOnDest\r\n12,5\r\n"), std::string::npos);
    EXPECT_NE(text.find("TestDimFile_SI\r\nTestRis_NO\r\n"), std::string::npos);

    auto r = ReadSettingsFile(dir + "VT_CFG.cfg", SettingsValues{}, ItalianFormat());
    ASSERT_TRUE(r.ok()) << r.error;
    // linesApplied reaches kSettingsLines only when no line stopped the read.
    EXPECT_EQ(r.linesApplied, kSettingsLines);
    EXPECT_EQ(r.values, v);
    EXPECT_NE(text.find("AltroFormato_SI\r\nNomiWindows_SI\r\nPulsantiSoloIcone\r\nCopiaInsieme_SI\r\n"), std::string::npos);

    // A second write with the opposite words for overwrite and verifInFile, and checkType 0, shows
    // that both states of these lines come back.
    v.overwrite = true;
    v.verifInFile = false;
    v.checkType = 0;
    WriteSettingsFile(dir + "VT_CFG.cfg", v, ItalianFormat());
    EXPECT_EQ(ReadSettingsFile(dir + "VT_CFG.cfg", SettingsValues{}, ItalianFormat()).values, v);
    fs::remove_all(dir);
}

// A word counts only when it matches exactly. Other letter case or a trailing space reads as the
// off value, even where the default is on.
TEST(Settings, WordsAreExactAndLetterCaseCounts)
{
    SettingsValues start;
    auto r = ParseSettingsLines(Lines({"p", "verif_files_sel_on", "Verif_Dest_Sel_ON ", "overwrite", "10", "AllList",
                                       "VOCAL_ON", "/x", "0", "TestDataFile_si", "TestDimFile_SI", "x"}),
                                start, ItalianFormat());
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(r.values.verifInFile);
    EXPECT_FALSE(r.values.verifInDest);
    EXPECT_FALSE(r.values.overwrite);
    EXPECT_TRUE(r.values.fileByFile); // every word keeps the file-by-file mode
    EXPECT_FALSE(r.values.vocal);
    EXPECT_FALSE(r.values.testDate);
    EXPECT_TRUE(r.values.testSize);
    EXPECT_FALSE(r.values.testResolution);
}

TEST(Settings, CheckTypeLine)
{
    // checkType keeps -1, 0 and 1; any other number, here 7, reads as -1.
    struct Case { const char* line; int index; } cases[] = {{"1", 1}, {"0", 0}, {"-1", -1}, {"7", -1}};
    for (auto c : cases) {
        std::vector<std::string> lines(12, "");
        lines[4] = "10";
        lines[8] = c.line;
        auto r = ParseSettingsLines(lines, SettingsValues{}, ItalianFormat());
        ASSERT_TRUE(r.ok()) << c.line;
        EXPECT_EQ(r.values.checkType, c.index) << c.line;
    }
}

// A failed conversion ends the read at that line. The lines before it are applied over the start
// values, the rest keep them, and the error quotes the text.
TEST(Settings, ConversionErrorsStopTheRead)
{
    SettingsValues start;
    start.vocal = true;
    start.checkType = -1;
    // A non-numeric line 5: lines 1 to 4 applied, nothing after.
    auto r = ParseSettingsLines(Lines({"/bin/mplayer", "Verif_Files_Sel_OFF", "Verif_Dest_Sel_OFF", "OverWrite",
                                       "dieci", "FileByFile", "Vocal_OFF", "/arch", "1"}),
                                start, ItalianFormat());
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.error, "'dieci' is not a valid floating point value");
    EXPECT_EQ(r.linesApplied, 4);
    EXPECT_EQ(r.values.player, "/bin/mplayer");
    EXPECT_TRUE(r.values.overwrite);
    EXPECT_TRUE(r.values.vocal);
    EXPECT_EQ(r.values.archiveFolder, "");

    // A short file: missing lines read as empty; the read stops at line 9.
    r = ParseSettingsLines(Lines({"p", "Verif_Files_Sel_ON", "Verif_Dest_Sel_ON", "OverWrite", "20", "FileByFile",
                                  "Vocal_ON"}),
                           start, ItalianFormat());
    EXPECT_EQ(r.linesApplied, 8);
    EXPECT_EQ(r.error, "'' is not a valid integer value");
    EXPECT_EQ(r.values.minMb, 20);
    EXPECT_EQ(r.values.archiveFolder, "");

    // Ending before line 5.
    r = ParseSettingsLines(Lines({"p", "Verif_Files_Sel_ON"}), start, ItalianFormat());
    EXPECT_EQ(r.linesApplied, 4);
    EXPECT_FALSE(r.values.verifInDest);
    EXPECT_FALSE(r.ok());
}

// Mixed LF and CRLF endings are both taken as line ends. The Windows-1252 archive folder comes
// back converted to UTF-8.
TEST(Settings, LineEndingsAndLegacyEncoding)
{
    std::string dir = TempDir("legacy");
    {
        // LF line ends and a Windows-1252 archive folder "C:\Film\Città".
        std::ofstream f(dir + "VT_CFG.cfg", std::ios::binary);
        f << "p\nVerif_Files_Sel_ON\r\nVerif_Dest_Sel_OFF\nOverWrite\n5\nFileByFile\nVocal_OFF\n/Citt\xE0\n1\n"
             "TestDataFile_NO\nTestDimFile_NO\nTestRis_SI\n";
    }
    auto r = ReadSettingsFile(dir + "VT_CFG.cfg", SettingsValues{}, ItalianFormat());
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.values.archiveFolder, "/Citt\xC3\xA0");
    EXPECT_FALSE(r.values.verifInDest);
    EXPECT_TRUE(r.values.testResolution);
    fs::remove_all(dir);
}

TEST(Settings, FailedWriteKeepsTheOldFile)
{
    std::string dir = TempDir("full");
    SettingsValues v;
    WriteSettingsFile(dir + "VT_CFG.cfg", v, ItalianFormat());
    std::string before = ReadWholeFile(dir + "VT_CFG.cfg");

    // A file-size limit makes the write fail half-way, as a full disk does
    // (and it works for root too, unlike a read-only folder).
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    // SIGXFSZ would kill the process at the limit; ignored, the write past 64 bytes fails instead,
    // as on a full disk. The 200-character player pushes the file past 64 bytes.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &small);
    v.player = std::string(200, 'x');
    EXPECT_THROW(WriteSettingsFile(dir + "VT_CFG.cfg", v, ItalianFormat()), PlatformError);
    // The limit and the handler are restored before the checks, so the later reads and tests are
    // not limited.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    // The old file is left byte for byte, and it is the only entry in the folder.
    EXPECT_EQ(ReadWholeFile(dir + "VT_CFG.cfg"), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1) << "temporary file left";
    fs::remove_all(dir);
}

// Both the write and the read of a file whose folder does not exist throw PlatformError; the
// write's text names the path.
TEST(Settings, MissingFolderFailsWithTheSystemText)
{
    try {
        WriteSettingsFile("/nonexistent-vt/VT_CFG.cfg", SettingsValues{}, ItalianFormat());
        FAIL();
    } catch (const PlatformError& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent-vt/VT_CFG.cfg"), std::string::npos);
    }
    EXPECT_THROW(ReadSettingsFile("/nonexistent-vt/VT_CFG.cfg", {}, ItalianFormat()), PlatformError);
}

// Each number is right-aligned in two characters: 5 gives " 5", 45 gives "45".
TEST(Version, TextAndCaption)
{
    EXPECT_EQ(FormatVersionText(5, 0, 3), " 5. 0. 3");
    EXPECT_EQ(FormatVersionText(12, 3, 45), "12. 3.45");
    EXPECT_EQ(std::string(kCaptionPrefix) + " 5. 0. 3", "Vantaro - Quadrel (2006-09) - Ver.  5. 0. 3");
    EXPECT_EQ(MainCaption(), kCaptionPrefix + GetVersionText());
}

// Halves split the height: 1040 gives 520. Heights never go below 345 and a full window never
// below 800 by 345, even past the screen. So on 1024x600 the bottom half starts at 345.
TEST(WindowSize, Placements)
{
    struct Case { WindowPlacement p; int w, h; WindowRect r; } cases[] = {
        {WindowPlacement::TopHalf, 1920, 1040, {0, 0, 1920, 520}},
        {WindowPlacement::BottomHalf, 1920, 1040, {0, 520, 1920, 520}},
        {WindowPlacement::Full, 1920, 1040, {0, 0, 1920, 1040}},
        {WindowPlacement::BottomHalf, 1024, 600, {0, 345, 1024, 345}},
        {WindowPlacement::TopHalf, 1024, 600, {0, 0, 1024, 345}},
        {WindowPlacement::Full, 640, 300, {0, 0, 800, 345}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlaceWindow(c.p, c.w, c.h), c.r) << c.w << "x" << c.h;
}

TEST(SettingsFile, OddFilesReadLineByLineOrAreRefusedByName)
{
    const std::string lines7 = "Verif_Files_Sel_ON\r\nVerif_Dest_Sel_OFF\r\nOverWrite\r\n5\r\nFileByFile\r\nVocal_OFF\r\n";
    struct Case {
        const char* what;
        std::string bytes;      // the file; empty: a FIFO with a writer
        std::string expected;   // player | archive folder, or the error
    } cases[] = {
        // A byte-order mark, then one Windows-1252 line among UTF-8 ones:
        // each line is decoded by itself.
        {"BOM and one Windows-1252 line", "\xEF\xBB\xBF/opt/lettor\xE9\r\n" + lines7 + "/Citt\xC3\xA0\r\n1\r\n",
         "/opt/lettor\xC3\xA9|/Citt\xC3\xA0"},
        {"CR-only line ends", "/bin/mpv\r" + std::string("Verif_Files_Sel_ON\rVerif_Dest_Sel_OFF\rOverWrite\r5\r"
                                                         "FileByFile\rVocal_OFF\r/film\r1\r"),
         "/bin/mpv|/film"},
        {"conversion error", "p\r\n" + lines7.substr(0, lines7.find("5\r\n")) + "cinque\r\n",
         "File delle impostazioni \"@\", riga 5: 'cinque' is not a valid floating point value"},
        {"FIFO", "", "Not a regular file: @"},
    };
    for (const auto& c : cases) {
        std::string dir = TempDir("odd");
        const std::string file = dir + "VT_CFG.cfg";
        std::string expected = c.expected;
        // The expected error texts name the file, so their '@' is replaced with this case's path.
        if (auto at = expected.find('@'); at != std::string::npos)
            expected.replace(at, 1, file);
        // Run in a child so that a blocking read of the FIFO shows as r.finished false instead of
        // hanging the suite.
        vt::test::ChildResult r = vt::test::RunInChild([&] {
            if (c.bytes.empty()) {
                // The writer end stays open in the child, so a read would wait.
                if (mkfifo(file.c_str(), 0644) != 0 || open(file.c_str(), O_RDWR | O_CLOEXEC) < 0)
                    return std::string("no FIFO");
            } else {
                std::ofstream(file, std::ios::binary) << c.bytes;
            }
            try {
                auto s = ReadSettingsFile(file, SettingsValues{}, ItalianFormat());
                return s.ok() ? s.values.player + "|" + s.values.archiveFolder : s.error;
            } catch (const PlatformError& e) {
                return std::string(e.what());
            }
        });
        EXPECT_TRUE(r.finished) << c.what << ": the read hung";
        EXPECT_EQ(r.text, expected) << c.what;
        fs::remove_all(dir);
    }
}

// The save goes through a relative link into a sibling conf folder, once to an existing file and
// once to one not made yet.
TEST(SettingsFile, SaveFollowsLinksAndWritesInPlaceInAReadOnlyFolder)
{
    SettingsValues v;
    v.player = "/usr/bin/mpv";
    const std::string want = FormatSettingsFile(v, ItalianFormat());

    // The settings beside the program are a link to a file kept elsewhere
    // (relative, and a link to a file not made yet): the file it names is
    // written, the link stays a link.
    for (const char* target : {"../conf/VT_CFG.cfg", "../conf/new.cfg"}) {
        std::string dir = TempDir("link");
        fs::create_directories(dir + "prog");
        fs::create_directories(dir + "conf");
        // Only the first target is created beforehand.
        if (std::string(target).find("new") == std::string::npos)
            std::ofstream(dir + "conf/VT_CFG.cfg") << "old\r\n";
        fs::create_symlink(target, dir + "prog/VT_CFG.cfg");
        WriteSettingsFile(dir + "prog/VT_CFG.cfg", v, ItalianFormat());
        EXPECT_TRUE(fs::is_symlink(dir + "prog/VT_CFG.cfg")) << target;
        // Read back through prog/ plus the link's own text, the file the link resolves to.
        EXPECT_EQ(ReadWholeFile(dir + "prog/" + target), want) << target;
        // prog still holds one entry, the link: no temporary file or replaced link beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir + "prog"), fs::directory_iterator{}), 1) << target;
        fs::remove_all(dir);
    }

    // A folder the user may not write in, with a file he may: the save
    // writes the file where it stands. Run by a user other than root, for
    // whom every folder is writable.
    std::string dir = TempDir("ro");
    const std::string file = dir + "VT_CFG.cfg";
    std::ofstream(file) << std::string(400, 'x') << "\r\n";
    // The file is writable by anyone and its folder read-only. A save that made a new file in the
    // folder would fail; only writing into the existing file can succeed.
    chmod(file.c_str(), 0666);
    chmod(dir.c_str(), 0555);
    vt::test::ChildResult r = vt::test::RunInChild([&] {
        // Root writes in any folder, so it drops to uid and gid 65534. If that fails the case is
        // skipped below.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            return std::string("no unprivileged user");
        try {
            WriteSettingsFile(file, v, ItalianFormat());
        } catch (const PlatformError& e) {
            return std::string(e.what());
        }
        return std::string("saved");
    });
    // Write permission comes back before any check can end the test, so the folder can be removed.
    chmod(dir.c_str(), 0755);
    if (r.text == "no unprivileged user")
        GTEST_SKIP() << r.text;
    EXPECT_EQ(r.text, "saved");
    EXPECT_EQ(ReadWholeFile(file), want);
    fs::remove_all(dir);
}

// Beside a writable executable the file keeps its place; where the
// program's folder belongs to the system it goes to the user's config
// folder, made on the first save. Run as root, the second half runs as
// "nobody", for whom the system's folder is closed as for any user.
TEST(Settings, InstalledProgramKeepsItsSettingsInTheUserConfig)
{
    std::string dir = TempDir("place");
    // Where the given folder is writable, the file stays in it, named VT_CFG.cfg.
    EXPECT_EQ(SettingsFilePath(dir), dir + "VT_CFG.cfg");
    fs::create_directories(dir + "bin");
    fs::create_directories(dir + "config");
    fs::permissions(dir, fs::perms::all);
    fs::permissions(dir + "config", fs::perms::all);
    // bin is readable and searchable but writable by no one, so SettingsFilePath must choose the
    // user config folder. dir and config are open to all, so nobody can write there.
    fs::permissions(dir + "bin", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
    // A plain fork, since setuid cannot be undone in the test process. The child answers with its
    // exit code, explained in the message below.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        // XDG_CONFIG_HOME points the user config at the test's folder, which fixes the expected
        // config/vantaro/VT_CFG.cfg.
        setenv("XDG_CONFIG_HOME", (dir + "config").c_str(), 1);
        const std::string path = SettingsFilePath(dir + "bin/");
        if (path != dir + "config/vantaro/VT_CFG.cfg")
            _exit(1);
        try {
            WriteSettingsFile(path, SettingsValues{}, ItalianFormat());
        } catch (...) {
            _exit(2);
        }
        // The vantaro folder does not exist before the save, so the save must make it.
        _exit(fs::exists(path) ? 0 : 2);
    }
    int st = 0;
    waitpid(child, &st, 0);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0) << "1: wrong place, 2: not written, 3: could not become nobody";
    // bin gets its owner rights back so the folder can be removed.
    fs::permissions(dir + "bin", fs::perms::owner_all);
}

// A file of an older version ends before the lines added since: they read
// as their defaults, the video types as AVI alone.
TEST(Settings, AnOlderFileReadsTheNewLinesAsDefaults)
{
    // The start values differ from the defaults, so each check shows that a missing line takes its
    // default, not the start value.
    SettingsValues start;
    start.videoTypes = "mkv";
    start.verifyCopy = true;
    start.buttonText = false;
    start.copyTogether = true;
    auto r = ParseSettingsLines(Lines({"p", "Verif_Files_Sel_ON", "Verif_Dest_Sel_ON", "OverWrite", "10", "FileByFile",
                                       "Vocal_ON", "/arch", "1", "TestDataFile_SI", "TestDimFile_SI", "TestRis_SI",
                                       "EliminaDefinitivamente_SI"}),
                                start, ItalianFormat());
    ASSERT_TRUE(r.ok()) << r.error;
    // A 13-line file still counts as complete: the lines after it are taken as absent, not as an
    // error.
    EXPECT_EQ(r.linesApplied, kSettingsLines);
    EXPECT_TRUE(r.values.deletePermanently);
    EXPECT_EQ(r.values.catalogFile, "");
    EXPECT_FALSE(r.values.verifyCopy);
    EXPECT_TRUE(r.values.buttonText);
    EXPECT_FALSE(r.values.checksumFiles);
    EXPECT_EQ(r.values.videoTypes, "avi");
    EXPECT_FALSE(r.values.anyFormat);
    EXPECT_FALSE(r.values.windowsNames);
    EXPECT_FALSE(r.values.copyTogether);
}
