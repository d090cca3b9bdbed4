/*
 * Runs the command-line tool through RunCli and checks how it treats sidecar files. The checks
 * cover the rename-plan output and its --apply and undo, the orphan listing of scan, and copy with
 * --with-sidecars. Files are created in a TempTree and results are read from stdout, stderr, exit
 * status and the file system. --sidecar-ext adds extensions, and an extension containing "/" ends
 * the run with status 2.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "MediaFixtures.h"

using namespace vt::test;
namespace fs = std::filesystem;

// rename-plan shows each film's sidecars under it; --apply renames them
// with it, a clash on a sidecar's name stops that film's group and is named,
// and rename-undo gives every name back.
TEST(SidecarsCli, RenamePlanTakesTheSidecarsAlong)
{
    TempTree t;
    t.Dir("f");
    for (const char* n : {"f/the.matrix.avi", "f/the.matrix.ita.forced.srt", "f/the.matrix-poster.jpg",
                          "f/alien.avi", "f/alien.srt", "f/alien 2.avi"})
        t.File(n, 3);
    // XDG_STATE_HOME points into the tree so that anything the rename commands keep there stays in
    // the temporary folder; the old value is put back at the end.
    const char* old = std::getenv("XDG_STATE_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_STATE_HOME", t.Path("state").c_str(), 1);

    CliRun r = RunCli("rename-plan " + Q(t.Path("f")));
    ASSERT_EQ(r.status, 0);
    // A film line is "old stem, new stem" with two empty fields, and each sidecar follows as
    // "collegato, old name, new name". Dots in the stem become spaces, and sidecars keep their own
    // tails.
    EXPECT_EQ(r.out, "alien 2\talien 2\t\t\n"
                     "alien\talien\t\t\n"
                     "collegato\talien.srt\talien.srt\n"
                     "the.matrix\tthe matrix\t\t\n"
                     "collegato\tthe.matrix-poster.jpg\tthe matrix-poster.jpg\n"
                     "collegato\tthe.matrix.ita.forced.srt\tthe matrix.ita.forced.srt\n");

    // Taking a sidecar's target name makes the whole the.matrix group fail: exit status 1, a
    // "failed" line, an EEXIST message, and the .srt still under its old name.
    t.File("f/the matrix-poster.jpg", 1); // taken: the matrix stays as it is
    r = RunCli("rename-plan --apply " + Q(t.Path("f")), t.Path("err"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("failed\tthe.matrix.avi\tthe matrix.avi\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("il nome the matrix-poster.jpg è già preso, nessun file del gruppo rinominato (EEXIST)"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::exists(t.Path("f/the.matrix.ita.forced.srt")));

    fs::remove(t.Path("f/the matrix-poster.jpg"));
    r = RunCli("rename-plan --apply " + Q(t.Path("f")));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(fs::exists(t.Path("f/the matrix.ita.forced.srt")));
    EXPECT_TRUE(fs::exists(t.Path("f/the matrix-poster.jpg")));
    // Undo runs after the successful apply and puts the dotted names back.
    EXPECT_EQ(RunCli("rename-undo").out, "2\t3\n");
    EXPECT_TRUE(fs::exists(t.Path("f/the.matrix.ita.forced.srt")));
    EXPECT_TRUE(fs::exists(t.Path("f/the.matrix-poster.jpg")));

    r = RunCli("rename-plan --no-sidecars " + Q(t.Path("f")));
    EXPECT_EQ(r.out.find("collegato"), std::string::npos);
    EXPECT_EQ(RunCli("rename-plan --sidecar-ext a/b " + Q(t.Path("f"))).status, 2);
    old ? setenv("XDG_STATE_HOME", saved.c_str(), 1) : unsetenv("XDG_STATE_HOME");
}

TEST(SidecarsCli, ScanListsTheOrphans)
{
    TempTree t;
    t.Dir("m/a");
    for (const char* n : {"m/a/Matrix.avi", "m/a/The.Matrix.1999.srt", "m/a/poster.jpg", "m/Solo.nfo", "m/a/Old.txt"})
        t.File(n, 3);
    CliRun r = RunCli("scan --orphans --no-res " + Q(t.Path("m")));
    EXPECT_EQ(r.status, 0);
    // Each orphan line is folder, name and likely film, with "-" when no film is near. Solo.nfo
    // has no film in m, while The.Matrix.1999.srt is matched to Matrix.avi. The last line is the
    // count.
    EXPECT_EQ(r.out, t.Path("m") + "/\tSolo.nfo\t-\n" + t.Path("m") + "/a/\tThe.Matrix.1999.srt\tMatrix.avi\n" +
                         "File collegati senza film : 2\n");
    // An extension the user adds makes its files sidecars too.
    r = RunCli("scan --orphans --no-res --sidecar-ext txt " + Q(t.Path("m")));
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("/a/\tOld.txt\t"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("File collegati senza film : 3\n"), std::string::npos) << r.out;
    EXPECT_EQ(RunCli("scan --orphans --sidecar-ext a/b " + Q(t.Path("m"))).status, 2);
}

TEST(SidecarsCli, CopyWithSidecars)
{
    TempTree t;
    t.Dir("src");
    t.Dir("a");
    t.Dir("b");
    for (const char* n : {"src/Film.avi", "src/Film.ita.srt", "src/Film.nfo", "src/Film 2.srt", "src/Film.txt"})
        t.File(n, 4);
    // Only sidecars of Film.avi go along: "Film 2.srt" belongs to another title, and .txt is not a
    // sidecar type until it is added with --sidecar-ext.
    CliRun r = RunCli("copy --quiet --with-sidecars --to " + Q(t.Path("a")) + " " + Q(t.Path("src/Film.avi")));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(fs::exists(t.Path("a/Film.ita.srt")));
    EXPECT_TRUE(fs::exists(t.Path("a/Film.nfo")));
    EXPECT_FALSE(fs::exists(t.Path("a/Film 2.srt")));
    EXPECT_FALSE(fs::exists(t.Path("a/Film.txt")));
    r = RunCli("copy --quiet --with-sidecars --sidecar-ext txt --to " + Q(t.Path("a")) + " " +
               Q(t.Path("src/Film.avi")));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(fs::exists(t.Path("a/Film.txt")));
    // Without --with-sidecars only the named file is copied.
    r = RunCli("copy --quiet --to " + Q(t.Path("b")) + " " + Q(t.Path("src/Film.avi")));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(fs::exists(t.Path("b/Film.ita.srt")));
}
