/*
 * Tests SessionUndo, which records this session's moves to the Trash (RecordTrash) and renames by
 * journal pass (RecordRename), and whose Undo takes back one recorded action per call, newest
 * first. The fixture points XDG_DATA_HOME at a folder inside the test folder, so the Trash lies on
 * the same disk as the files.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "rename/SessionUndo.h"
#include "support/TestFolder.h"

using namespace vt;
namespace fs = std::filesystem;

namespace {
// A fresh folder with films/Alien.avi and films/Brazil.mkv, each file holding its own name as
// content; XDG_DATA_HOME is put back on destruction.
struct Fixture {
    Fixture() : dir(vt::test::FreshTestFolder("vt_undo")), oldData(std::getenv("XDG_DATA_HOME"))
    {
        // The Trash of this test, on the same disk as its files.
        setenv("XDG_DATA_HOME", (dir + "data").c_str(), 1);
        fs::create_directories(dir + "films");
        fs::create_directories(dir + "data");
        for (const char* n : {"Alien.avi", "Brazil.mkv"})
            std::ofstream(dir + "films/" + n) << n;
    }
    ~Fixture()
    {
        oldData ? setenv("XDG_DATA_HOME", saved.c_str(), 1) : unsetenv("XDG_DATA_HOME");
        fs::remove_all(dir);
    }
    std::string dir;
    const char* oldData;
    // Members initialize in declaration order, so saved copies the old value before the
    // constructor body calls setenv, which may leave the pointer from getenv no longer valid.
    std::string saved = oldData ? oldData : "";
};
} // namespace

TEST(SessionUndo, TrashIsTakenBackNewestFirstAndNeverOverAnotherFile)
{
    Fixture f;
    const std::string films = f.dir + "films";
    SessionUndo undo;
    EXPECT_EQ(TrashQuestion({"Alien.avi"}), "Spostare \"Alien.avi\" nel Cestino?");
    EXPECT_EQ(TrashQuestion({"a", "b"}), "Spostare 2 elementi nel Cestino?");

    // Missing.avi fails with a message that starts with its name and ": ". The two files that
    // exist move, and moved keeps the order they were given in.
    TrashOutcome r = MoveNamesToTrash(films, {"Alien.avi", "Brazil.mkv", "Missing.avi"});
    ASSERT_EQ(r.moved.size(), 2u);
    ASSERT_EQ(r.failed.size(), 1u);
    EXPECT_EQ(r.failed[0].rfind("Missing.avi: ", 0), 0u);
    EXPECT_FALSE(fs::exists(films + "/Alien.avi"));
    EXPECT_TRUE(fs::exists(r.moved[0].where.trashedAs));
    undo.RecordTrash(r.moved);

    // A file that took Brazil's name meanwhile stays; Brazil stays in the Trash.
    std::ofstream(films + "/Brazil.mkv") << "other";
    RenameJournal journal(f.dir + "j.tsv");
    // One Undo takes back the whole trash record: Alien comes back and its Trash info file goes.
    // Brazil stays in the Trash because a new file holds its name, yet the record is used up, as
    // Empty shows.
    const std::string text = undo.Undo(journal);
    EXPECT_EQ(text.substr(0, text.find('\n')), "Ripristinati dal Cestino 1 elementi.");
    EXPECT_NE(text.find("Brazil.mkv: il nome è stato preso nel frattempo"), std::string::npos);
    std::ifstream back(films + "/Alien.avi");
    std::string content((std::istreambuf_iterator<char>(back)), {});
    EXPECT_EQ(content, "Alien.avi");
    EXPECT_FALSE(fs::exists(r.moved[0].where.infoFile));
    EXPECT_TRUE(fs::exists(r.moved[1].where.trashedAs));
    EXPECT_TRUE(undo.Empty());
    EXPECT_EQ(undo.Undo(journal), "Niente da annullare.");
}

TEST(SessionUndo, ARenameInPlaceIsUndoneThroughItsJournalPass)
{
    Fixture f;
    const std::string films = f.dir + "films";
    RenameJournal journal(f.dir + "j.tsv");
    SessionUndo undo;
    // Each rename gets a pass of its own, so RecordRename can undo just that pass. The second
    // rename starts from the first one's result, which only works if undo goes newest first.
    const int first = journal.BeginPass();
    ASSERT_EQ(JournaledRename(journal, first, films, "Alien.avi", "Alien (1979).avi"), 0);
    undo.RecordRename(first);
    TrashOutcome t = MoveNamesToTrash(films, {"Brazil.mkv"});
    undo.RecordTrash(t.moved);
    const int second = journal.BeginPass();
    ASSERT_EQ(JournaledRename(journal, second, films, "Alien (1979).avi", "Alien.1979.avi"), 0);
    undo.RecordRename(second);

    undo.Undo(journal); // the last rename
    EXPECT_TRUE(fs::exists(films + "/Alien (1979).avi"));
    undo.Undo(journal); // the move to the Trash
    EXPECT_TRUE(fs::exists(films + "/Brazil.mkv"));
    undo.Undo(journal); // the first rename
    EXPECT_TRUE(fs::exists(films + "/Alien.avi"));
    EXPECT_TRUE(undo.Empty());
}
