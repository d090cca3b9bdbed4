#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>
#include <unistd.h>

#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/ShellRows.h"
#include "platform/TextCodec.h"

using namespace vt;
namespace fs = std::filesystem;

namespace {
struct TempFolder {
    std::string path;
    explicit TempFolder(const char* name)
    {
        path = (fs::temp_directory_path() / (std::string("vt_files_") + name + "_" + std::to_string(getpid()))).string();
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempFolder() { fs::remove_all(path); }
    std::string operator/(const std::string& n) const { return path + "/" + n; }
    void Write(const std::string& n, const std::string& text) const { std::ofstream(*this / n, std::ios::binary) << text; }
};
} // namespace

TEST(TextLines, LineEndsCtrlZAndTheLastLine)
{
    using L = std::vector<std::string>;
    struct Case { std::string text; L lines; } cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\r\n\r\n", {"a", ""}},       // an extra empty line is a line
        {"a\rb\r\n", {"ab"}},           // a lone CR is dropped
        {"a\r\nb\x1A" "c\r\n", {"a", "b"}}, // Ctrl-Z ends the text
        {"", {}},
        // CRs and no LF at all (an old Mac editor): CR ends the lines.
        {"a\rb\r", {"a", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {"\r", {""}},
        {"a\rb\x1A\rc", {"a", "b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitTextLines(c.text), c.lines) << ::testing::PrintToString(c.text);
}

TEST(TextCodec, Utf8IsKeptAndWindows1252IsConverted)
{
    EXPECT_TRUE(IsValidUtf8("Citt\xC3\xA0 \xE2\x82\xAC"));
    for (const char* bad : {"Citt\xE0", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82"})
        EXPECT_FALSE(IsValidUtf8(bad)) << bad;
    EXPECT_EQ(DecodeLegacyText("Citt\xC3\xA0"), "Citt\xC3\xA0");
    EXPECT_EQ(DecodeLegacyText("Citt\xE0 \x80 \x92"), "Citt\xC3\xA0 \xE2\x82\xAC \xE2\x80\x99");
}

TEST(ShellOrder, FoldersFirstThenNamesCaseBlindThenBytes)
{
    std::vector<FolderEntry> v;
    for (auto [name, folder] : std::initializer_list<std::pair<const char*, bool>>{
             {"b.avi", false}, {"Zeta", true}, {"A.avi", false}, {"a.avi", false}, {"alfa", true},
             {"_x", false}, {"\xC3\xA0.avi", false}, {"B.AVI", false}})
        v.push_back({name, folder, false, 0, 0, false});
    std::sort(v.begin(), v.end(), ShellOrderLess);
    std::vector<std::string> names;
    for (const auto& e : v)
        names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"alfa", "Zeta", "_x", "A.avi", "a.avi", "B.AVI", "b.avi",
                                               "\xC3\xA0.avi"}));
}

// The listing's own sort packs each name's first bytes into numbers: it
// must give the order ShellOrderLess gives, also where names agree up to
// and beyond that packed part.
TEST(ShellOrder, ListingSortGivesTheComparisonsOrder)
{
    const std::string same16 = "Il Signore degli";  // 16 bytes
    const std::vector<std::string> names = {
        same16, same16 + " Anelli.avi", same16 + " anelli.avi", same16 + "_", same16 + "[", "IL SIGNORE DEGLI",
        "il signore degli", same16.substr(0, 15), same16.substr(0, 15) + "I", same16.substr(0, 15) + "i", "a", "A",
        "B", "[x]", "_", "Z", "z", "\xC3\xA8 bella.avi", "\xFF\xFE", "\xC3", "0", "9 settimane.avi", "a\x01",
        "Matrix CD1.avi", "Matrix CD2.avi", "matrix cd1.AVI", "abcdefgh", "ABCDEFGH", "abcdefgh.", "abcdefgI"};
    std::vector<FolderEntry> entries;
    for (std::size_t i = 0; i < names.size(); ++i)
        entries.push_back({names[i], i % 3 == 0, false, 0, 0, false});
    std::vector<FolderEntry> expected = entries;
    std::sort(expected.begin(), expected.end(), ShellOrderLess);
    const auto namesOf = [](const std::vector<FolderEntry>& v) {
        std::vector<std::pair<std::string, bool>> out;
        for (const auto& e : v)
            out.emplace_back(e.name, e.isFolder);
        return out;
    };
    // Whatever order the folder gives them in.
    for (int turn = 0; turn < 4; ++turn) {
        std::vector<FolderEntry> v = entries;
        if (turn == 1)
            std::reverse(v.begin(), v.end());
        if (turn >= 2)
            std::rotate(v.begin(), v.begin() + static_cast<long>(turn * 7 % v.size()), v.end());
        SortShellOrder(v);
        EXPECT_EQ(namesOf(v), namesOf(expected)) << "turn " << turn;
    }
}

TEST(Folders, ListingShowsHiddenOddNamesAndLinks)
{
    TempFolder t("list");
    t.Write("film.avi", std::string(1234, 'x'));
    t.Write(".nascosto", "");
    t.Write("bad\xFF name \"q\".avi", "ab");
    fs::create_directory(t / "Cartella");
    fs::create_directory_symlink(t / "Cartella", t / "link");
    fs::create_symlink(t / "manca", t / "rotto");
    FolderRows rows(t.path + "/");
    EXPECT_EQ(rows.FolderPath(), t.path);
    std::vector<std::string> names;
    for (int i = 0; i < rows.RowCount(); ++i)
        names.push_back(rows.Caption(i));
    EXPECT_EQ(names, (std::vector<std::string>{"Cartella", "link", ".nascosto", "bad\xFF name \"q\".avi", "film.avi",
                                               "rotto"}));
    const auto& e = rows.entries();
    EXPECT_TRUE(e[1].isFolder && e[1].isSymlink);
    EXPECT_TRUE(e[2].hidden);
    EXPECT_EQ(e[4].size, 1234);
    EXPECT_EQ(e[0].size, 0);
    EXPECT_FALSE(e[5].isFolder);
    // Names and kinds only: the same rows in the same order, folders (and
    // the link to one) known as such.
    FolderRows light(t.path, ListDetail::NamesAndKinds);
    ASSERT_EQ(light.entries().size(), e.size());
    for (std::size_t i = 0; i < e.size(); ++i) {
        EXPECT_EQ(light.entries()[i].name, e[i].name);
        EXPECT_EQ(light.entries()[i].isFolder, e[i].isFolder) << e[i].name;
    }
    EXPECT_THROW(FolderRows(t / "manca"), PlatformError);
    EXPECT_THROW(FolderRows(t / "film.avi"), PlatformError);
}

TEST(Folders, RenameNeverReplacesAnotherFile)
{
    TempFolder t("rename");
    t.Write("a.avi", "A");
    t.Write("b.avi", "B");
    EXPECT_EQ(RenameNoReplace(t / "a.avi", t / "b.avi"), EEXIST);
    EXPECT_EQ(ReadWholeFile(t / "b.avi"), "B");
    EXPECT_EQ(RenameNoReplace(t / "a.avi", t / "A.AVI"), 0);
    EXPECT_TRUE(FileExists(t / "A.AVI"));
    EXPECT_FALSE(FileExists(t / "a.avi"));
    EXPECT_EQ(RenameNoReplace(t / "manca", t / "x"), ENOENT);
    // The same name is the same entry: nothing to do, nothing lost.
    EXPECT_EQ(RenameNoReplace(t / "b.avi", t / "b.avi"), 0);
    EXPECT_EQ(ReadWholeFile(t / "b.avi"), "B");
}

// A hard link is another entry of the same file: renaming onto it must fail
// (rename() would report success and leave both names), whether the names
// differ in letters or, on a file system that tells case apart, in case
// alone.
TEST(Folders, RenameOntoAHardLinkOfTheSameFileFails)
{
    TempFolder t("hardlink");
    t.Write("b.avi", "B");
    fs::create_hard_link(t / "b.avi", t / "c.avi");
    fs::create_hard_link(t / "b.avi", t / "B.avi");
    for (const char* from : {"c.avi", "B.avi"}) {
        EXPECT_EQ(RenameNoReplace(t / from, t / "b.avi"), EEXIST) << from;
        EXPECT_TRUE(FileExists(t / from)) << from;
    }
    EXPECT_EQ(fs::hard_link_count(t / "b.avi"), 3u);
}

namespace {
// A file system that refuses RENAME_NOREPLACE; `Before` runs just before the
// link, as another program creating the new name at that moment would.
struct NoFlagFs {
    static inline std::function<void()> before;
    static inline int linkErr = 0;   // the link refused with this errno (0: the real link)
    static inline int unlinkErr = 0; // the first unlink refused with this errno
    static int RenameNoReplace(const char*, const char*)
    {
        errno = EINVAL;
        return -1;
    }
    static int Link(const char* from, const char* to)
    {
        if (before)
            before();
        if (linkErr) {
            errno = linkErr;
            return -1;
        }
        return SystemRenameCalls().link(from, to);
    }
    static int Unlink(const char* path)
    {
        if (unlinkErr) {
            errno = std::exchange(unlinkErr, 0);
            return -1;
        }
        return SystemRenameCalls().unlink(path);
    }
    static constexpr RenameCalls calls{RenameNoReplace, Link, Unlink};
};
} // namespace

TEST(Folders, RenameWithoutTheNoReplaceFlagNeverReplaces)
{
    struct Case {
        const char* what;
        bool targetBefore;  // "b" exists before the rename
        bool targetRaced;   // "b" appears just before the final step
        int linkErr, unlinkErr;
        int result;
        const char* a;      // content of "a" after (nullptr: gone)
        const char* b;      // content of "b" after (nullptr: none)
    } cases[] = {
        {"free name: link, then unlink", false, false, 0, 0, 0, nullptr, "A"},
        {"existing name", true, false, 0, 0, EEXIST, "A", "B"},
        {"name created meanwhile", false, true, 0, 0, EEXIST, "A", "B"},
        {"old name cannot go: back as it was", false, false, 0, EACCES, EACCES, "A", nullptr},
        {"no hard links: check, then rename", false, false, EPERM, 0, 0, nullptr, "A"},
        {"no hard links, existing name", true, false, EOPNOTSUPP, 0, EEXIST, "A", "B"},
        {"other link failure", false, false, EIO, 0, EIO, "A", nullptr},
    };
    for (const auto& c : cases) {
        TempFolder t("noflag");
        t.Write("a", "A");
        if (c.targetBefore)
            t.Write("b", "B");
        NoFlagFs::before = c.targetRaced ? std::function<void()>([&] { t.Write("b", "B"); }) : nullptr;
        NoFlagFs::linkErr = c.linkErr;
        NoFlagFs::unlinkErr = c.unlinkErr;
        EXPECT_EQ(RenameNoReplace(t / "a", t / "b", NoFlagFs::calls), c.result) << c.what;
        EXPECT_EQ(FileExists(t / "a") ? ReadWholeFile(t / "a") : "-", c.a ? c.a : "-") << c.what;
        EXPECT_EQ(FileExists(t / "b") ? ReadWholeFile(t / "b") : "-", c.b ? c.b : "-") << c.what;
    }
    NoFlagFs::before = nullptr;
    NoFlagFs::linkErr = NoFlagFs::unlinkErr = 0;

    // A folder has no hard links: it is renamed by the check-then-rename.
    TempFolder t("noflagdir");
    fs::create_directory(t / "d");
    t.Write("d/f", "F");
    EXPECT_EQ(RenameNoReplace(t / "d", t / "e", NoFlagFs::calls), 0);
    EXPECT_EQ(ReadWholeFile(t / "e/f"), "F");
    EXPECT_FALSE(DirectoryExists(t / "d"));
}

TEST(Folders, AtomicWriteReplacesWholeAndKeepsPermissions)
{
    TempFolder t("atomic");
    t.Write("f.txt", "old");
    fs::permissions(t / "f.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    WriteFileAtomic(t / "f.txt", "new text");
    EXPECT_EQ(ReadWholeFile(t / "f.txt"), "new text");
    EXPECT_EQ(fs::status(t / "f.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(std::distance(fs::directory_iterator(t.path), fs::directory_iterator{}), 1);
    EXPECT_THROW(WriteFileAtomic(t / "nessuna/f.txt", "x"), PlatformError);
    try {
        ReadWholeFile(t / "manca.txt");
        FAIL();
    } catch (const PlatformError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("File not found", 0), 0u);
    }
}
