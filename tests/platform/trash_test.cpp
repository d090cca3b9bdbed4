#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

#include "app/ProgramState.h"
#include "media/MediaTitles.h"
#include "platform/Files.h"
#include "platform/RecordingUi.h"
#include "platform/Trash.h"
#include "../selection/TempTree.h"
#include "support/RealDisks.h"

using namespace vt;
using vt::test::TempTree;
namespace fs = std::filesystem;

namespace {

// XDG_DATA_HOME for the length of a test.
struct DataHome {
    explicit DataHome(const std::string& dir)
    {
        if (const char* old = std::getenv("XDG_DATA_HOME"))
            saved = old, had = true;
        setenv("XDG_DATA_HOME", dir.c_str(), 1);
    }
    ~DataHome() { had ? setenv("XDG_DATA_HOME", saved.c_str(), 1) : unsetenv("XDG_DATA_HOME"); }
    std::string saved;
    bool had = false;
};

std::string Read(const std::string& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TMediaTitle TitleIn(const std::string& folder, const std::string& name)
{
    TMediaTitle t;
    t.Titolo = name;
    t.Path = folder + "/";
    return t;
}

} // namespace

// On the disk of the home Trash: files/ and info/ under $XDG_DATA_HOME/Trash,
// the info file with the absolute path (every byte outside the unreserved
// ones as %XX, a name that is no valid UTF-8 included) and the deletion
// time; a second file of the same name gets a name of its own.
TEST(Trash, HomeTrashKeepsTheFileAndItsInfo)
{
    TempTree t;
    DataHome home(t.Dir("data"));
    const std::string odd = "Il Gladiatore \xE9 100%.avi";
    t.Dir("a");
    t.Dir("b");
    std::ofstream(t.Path("a/" + odd)) << "primo";
    std::ofstream(t.Path("b/" + odd)) << "secondo";

    const TrashResult first = MoveToTrash(t.Path("a/" + odd));
    ASSERT_EQ(first.error, 0);
    EXPECT_EQ(first.trashedAs, t.Path("data/Trash/files/" + odd));
    EXPECT_EQ(Read(first.trashedAs), "primo");
    EXPECT_FALSE(fs::exists(t.Path("a/" + odd)));
    const std::string info = Read(t.Path("data/Trash/info/" + odd + ".trashinfo"));
    const std::regex shape("\\[Trash Info\\]\nPath=(.*)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(info, m, shape)) << info;
    EXPECT_EQ(m[1].str(), t.Path("a/Il%20Gladiatore%20%E9%20100%25.avi"));

    const TrashResult second = MoveToTrash(t.Path("b/" + odd));
    ASSERT_EQ(second.error, 0);
    EXPECT_EQ(second.trashedAs, t.Path("data/Trash/files/Il Gladiatore \xE9 100%.2.avi"));
    EXPECT_EQ(Read(second.trashedAs), "secondo");
    EXPECT_TRUE(fs::exists(t.Path("data/Trash/info/Il Gladiatore \xE9 100%.2.avi.trashinfo")));
    EXPECT_EQ(Read(first.trashedAs), "primo");
}

// On another disk the Trash is that disk's own .Trash-UID at its top folder
// (a rename, never a copy), and the info file names the file from there.
TEST(Trash, AnotherDiskUsesItsOwnTrash)
{
    struct stat shm {}, tmp {};
    if (stat("/dev/shm", &shm) != 0 || stat(fs::temp_directory_path().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev)
        GTEST_SKIP() << "no second disk to try";
    TempTree t;
    DataHome home(t.Dir("data"));
    char tmpl[] = "/dev/shm/vt-trash-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    const std::string name = fs::path(dir).filename().string();
    std::ofstream(dir + "/film.avi") << "x";
    const std::string trash = "/dev/shm/.Trash-" + std::to_string(getuid());
    const bool hadTrash = fs::exists(trash);
    // /dev/shm is left as it was, whatever the outcome.
    struct Tidy {
        std::string dir, trash;
        ~Tidy()
        {
            std::error_code ec;
            fs::remove_all(dir, ec);
            if (!trash.empty())
                fs::remove_all(trash, ec);
        }
    } tidy{dir, hadTrash ? std::string() : trash};

    const TrashResult r = MoveToTrash(dir + "/film.avi");
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(fs::path(r.trashedAs).parent_path(), fs::path(trash + "/files"));
    EXPECT_NE(Read(r.infoFile).find("\nPath=" + name + "/film.avi\n"), std::string::npos) << Read(r.infoFile);
    EXPECT_FALSE(fs::exists(dir + "/film.avi"));
    EXPECT_FALSE(fs::exists(t.Path("data/Trash")));

    fs::remove(r.trashedAs);
    fs::remove(r.infoFile);
}

// CANCELLA moves to the Trash by default, says so in its question, and
// where no Trash can be made it shows why and keeps the file and its row:
// never a permanent delete in its place.
TEST(Trash, DeleteOfATitleGoesToTheTrashOrNowhere)
{
    TempTree t;
    DataHome home(t.Dir("data"));
    std::ofstream(t.Path("Matrix.avi")) << "m";
    std::ofstream(t.Path("Ran.avi")) << "r";
    ProgramState s;
    s.MediaTitles = {TitleIn(t.root(), "Matrix.avi"), TitleIn(t.root(), "Ran.avi")};
    RecordingUi ui;
    ui.replies = {true};
    EXPECT_EQ(DeleteMediaTitle(s, 0, ui), DeleteOutcome::Deleted);
    ASSERT_FALSE(ui.events.empty());
    EXPECT_EQ(ui.events[0].text, "Spostare nel Cestino il Titolo selezionato: \nMATRIX.AVI");
    EXPECT_EQ(Read(t.Path("data/Trash/files/Matrix.avi")), "m");
    EXPECT_TRUE(fs::exists(t.Path("data/Trash/info/Matrix.avi.trashinfo")));
    ASSERT_EQ(s.MediaTitles.size(), 1u);

    // A Trash that cannot be made: its folder would sit below a file.
    std::ofstream(t.Path("blocco")) << "";
    DataHome blocked(t.Path("blocco/data"));
    ui.events.clear();
    ui.replies = {true};
    EXPECT_EQ(DeleteMediaTitle(s, 0, ui), DeleteOutcome::Failed);
    EXPECT_EQ(Read(t.Path("Ran.avi")), "r");
    ASSERT_EQ(s.MediaTitles.size(), 1u);
    ASSERT_EQ(ui.events.size(), 2u);
    EXPECT_EQ(ui.events[1].kind, "message");
    EXPECT_EQ(ui.events[1].icon, MsgIcon::Error);
    EXPECT_NE(ui.events[1].text.find("Cestino"), std::string::npos) << ui.events[1].text;
}

// On another disk a Trash folder is used only when it, and its files/ and
// info/, belong to the user and neither group nor others can write them
// (else anyone could take a film out of it or delete it for good); no link
// is followed. A refused one leaves the file where it is, with a message
// that names the folder. A sticky .Trash whose $uid folder is not the
// user's is passed over for .Trash-$uid, as the other desktop programs do.
TEST(Trash, AnotherDiskUsesOnlyATrashOfTheUsersOwn)
{
    VT_REAL_DISK_OR_SKIP(disk, vt::test::DiskKind::Ext4, "VTTRASH", 32);
    TempTree t;
    DataHome home(t.Dir("data"));
    const std::string top = disk->Path();
    const std::string uid = std::to_string(getuid());
    const uid_t other = getuid() + 4242;
    auto folder = [&](const std::string& rel, mode_t mode, uid_t owner) {
        fs::create_directories(top + "/" + rel);
        ASSERT_EQ(chown((top + "/" + rel).c_str(), owner, getgid()), 0);
        ASSERT_EQ(chmod((top + "/" + rel).c_str(), mode), 0);
    };
    auto trashOf = [&](const std::string& rel, mode_t mode, uid_t owner) {
        folder(rel, mode, owner);
        folder(rel + "/files", 0700, owner);
        folder(rel + "/info", 0700, owner);
    };
    const std::string mine = ".Trash-" + uid;
    struct Case {
        const char* name;
        std::function<void()> setup;
        const char* trash;   // where the file goes; null: refused
        std::string refused; // the folder named, and why
    } cases[] = {
        {"none yet: made", [] {}, ".Trash-", ""},
        {".Trash-UID of another user", [&] { trashOf(mine, 0777, other); }, nullptr,
         mine + " appartiene a un altro utente"},
        {".Trash-UID open to all", [&] { trashOf(mine, 0777, getuid()); }, nullptr,
         mine + " può essere modificata da altri utenti"},
        {"files/ of another user", [&] { trashOf(mine, 0700, getuid()); folder(mine + "/files", 0700, other); },
         nullptr, mine + "/files appartiene a un altro utente"},
        {"info/ writable by the group", [&] { trashOf(mine, 0700, getuid()); folder(mine + "/info", 0770, getuid()); },
         nullptr, mine + "/info può essere modificata da altri utenti"},
        {".Trash-UID a link", [&] { trashOf("altrove", 0700, getuid()); fs::create_directory_symlink("altrove", top + "/" + mine); },
         nullptr, mine + " è un collegamento simbolico"},
        {"sticky .Trash, UID folder of another user", [&] { folder(".Trash", 01777, 0); trashOf(".Trash/" + uid, 0777, other); },
         ".Trash-", ""},
        {"sticky .Trash, UID folder of the user", [&] { folder(".Trash", 01777, 0); trashOf(".Trash/" + uid, 0700, getuid()); },
         ".Trash/", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : fs::directory_iterator(top))
            if (e.path().filename() != "lost+found")
                fs::remove_all(e.path());
        c.setup();
        fs::create_directories(top + "/Film");
        std::ofstream(top + "/Film/Ran.avi") << "ran";
        const TrashResult r = MoveToTrash(top + "/Film/Ran.avi");
        if (c.trash) {
            ASSERT_EQ(r.error, 0) << TrashErrorText(r);
            EXPECT_EQ(r.trashedAs, top + "/" + c.trash + uid + "/files/Ran.avi");
            EXPECT_EQ(Read(r.trashedAs), "ran");
            struct stat st {};
            ASSERT_EQ(stat((top + "/" + c.trash + uid).c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, getuid());
            EXPECT_EQ(st.st_mode & 077, 0u);
        } else {
            EXPECT_EQ(r.error, EPERM);
            EXPECT_EQ(TrashErrorText(r), "Impossibile spostare il titolo nel Cestino: la cartella del Cestino " + top +
                                             "/" + c.refused + ". Il file non è stato toccato.");
            EXPECT_EQ(Read(top + "/Film/Ran.avi"), "ran");
        }
        // No info file anywhere but the one of the move.
        for (const std::string& info : {top + "/" + mine + "/info", top + "/.Trash/" + uid + "/info", top + "/altrove/info"})
            if (fs::is_directory(info)) {
                for (const auto& e : fs::directory_iterator(info))
                    EXPECT_TRUE(c.trash && e.path() == r.infoFile) << e.path();
            }
    }
}
