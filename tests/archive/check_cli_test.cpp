/*
 * Runs the command-line check on a temporary films folder against either an archive folder holding
 * films.txt or a medium folder, and compares its tab-separated report, exit status and error text.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "support/TestFolder.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using vt::test::RunCli;


TEST(CheckCli, ArchiveCheckPrintsEachRowAndTheDetails)
{
    std::string dir = vt::test::FreshTestFolder("vt_checkcli");
    // Drops the folder's trailing slash so the paths below join with a single one.
    dir.pop_back();
    fs::create_directories(dir + "/arch");
    fs::create_directories(dir + "/films/Sub");
    std::ofstream(dir + "/arch/films.txt", std::ios::binary)
        << "Film.avi\tg\ta\tb\tr\tMARIO-1\t90\t1999\t14/09/2009\t0,000003\t1\tt\r\n"
           "Altro.avi\tg\ta\tb\tr\tA2\t90\t1999\t14/09/2009\t9\t2\tt\r\n";
    std::ofstream(dir + "/films/Film - CD1.avi") << "abc";
    std::ofstream(dir + "/films/Film - CD2.avi") << "abc";
    std::ofstream(dir + "/films/Altro.avi") << "x";
    std::ofstream(dir + "/films/Nuovo.avi") << "x";

    auto r = RunCli("check '" + dir + "/films' --archive '" + dir + "/arch' --no-date");
    EXPECT_EQ(r.status, 0);
    // Rows give status, archive number and name: the subfolder is skipped, Film - CD1 and CD2 both
    // match the Film.avi record with its number on the first only, Altro.avi differs from its
    // record and Nuovo.avi has none.
    EXPECT_EQ(r.out, "skipped\t\tSub\n"
                        "differs\t2\tAltro.avi\n"
                        "same\t1\tFilm - CD1.avi\n"
                        "same\t\tFilm - CD2.avi\n"
                        "missing\t\tNuovo.avi\n");
    r = RunCli("check '" + dir + "/films' --archive '" + dir + "/arch' --no-date --details");
    EXPECT_EQ(r.out.substr(0, r.out.find('\t', r.out.find('\t') + 1)), "1\tAltro.avi");
    // With neither --archive nor --medium the exit status is 2; an archive folder holding no
    // films.txt gives 1.
    EXPECT_EQ(RunCli("check '" + dir + "/films'").status, 2);
    EXPECT_EQ(RunCli("check '" + dir + "/films' --archive '" + dir + "/films'").status, 1);
    fs::remove_all(dir);
}

TEST(CheckCli, MediumCheckNamesTheFileWhoseHeaderCannotBeRead)
{
    std::string dir = vt::test::FreshTestFolder("vt_checkmed");
    dir.pop_back();
    fs::create_directories(dir + "/medium");
    fs::create_directories(dir + "/films");
    std::ofstream(dir + "/films/Corto.avi") << std::string(60, 'x'); // shorter than a header
    auto r = RunCli("check '" + dir + "/films' --medium '" + dir + "/medium'", dir + "/err");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vantaro-cli: Read beyond end of file: " + dir + "/films/Corto.avi\n");
    fs::remove_all(dir);
}
