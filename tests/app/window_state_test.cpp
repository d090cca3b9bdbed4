/*
 * Round-trips window geometry, splitter sizes, the last folder and the media list's sort and
 * column settings through a state file. It also checks that a missing or hand-damaged file falls
 * back field by field to the defaults, and that the default path follows XDG_STATE_HOME, else
 * HOME/.local/state.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/WindowState.h"
#include "support/TestFolder.h"

using namespace vt;
namespace fs = std::filesystem;

TEST(WindowState, GoesBackAsItWasWritten)
{
    const std::string dir = test::FreshTestFolder("vt-winstate");
    WindowStateValues v;
    v.hasGeometry = true;
    v.left = -20;
    v.top = 30;
    v.width = 1200;
    v.height = 700;
    v.maximized = true;
    v.splitter1 = {700, 480};
    v.splitter2 = {250, 450};
    // The format's own separators, = and comma, inside the folder name must come back unchanged.
    v.folder = "/media/Film = nuovi/Serie, 1";
    v.mediaSortColumn = 2;
    v.mediaSortAscending = {true, false, true, false, false, true};
    v.mediaDetailColumns = 0b10101;
    // The folder is made when missing.
    const std::string path = dir + "state/vantaro/finestra.txt";
    WriteWindowState(path, v);
    EXPECT_EQ(ReadWindowState(path), v);

    // A missing file, or one damaged by hand, is the first start's sizing;
    // what is still good in it stays.
    EXPECT_EQ(ReadWindowState(dir + "manca"), WindowStateValues{});
    // Each bad value leaves only its own field at the default and the unknown key is skipped,
    // while the good cartella line is still read.
    std::ofstream(path) << "geometria=10,x,5,5\ndivisore1=3,-4\nsconosciuto=1\ncartella=/film\nordineMedia=a,1\ncolonneMedia=x\n";
    WindowStateValues damaged = ReadWindowState(path);
    EXPECT_FALSE(damaged.hasGeometry);
    EXPECT_TRUE(damaged.splitter1.empty());
    EXPECT_EQ(damaged.mediaSortColumn, -1);
    EXPECT_EQ(damaged.mediaDetailColumns, 0u);
    EXPECT_EQ(damaged.folder, "/film");
    fs::remove_all(dir);
}

TEST(WindowState, KeptInTheStateFolder)
{
    // The variable is saved and put back at the end so later tests see the environment as it was.
    const char* old = std::getenv("XDG_STATE_HOME");
    const std::string keep = old ? old : "";
    setenv("XDG_STATE_HOME", "/tmp/stato", 1);
    EXPECT_EQ(DefaultWindowStatePath(), "/tmp/stato/vantaro/finestra.txt");
    unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(DefaultWindowStatePath(), std::string(std::getenv("HOME")) + "/.local/state/vantaro/finestra.txt");
    if (old)
        setenv("XDG_STATE_HOME", keep.c_str(), 1);
}
