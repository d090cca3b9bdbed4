/*
 * Tests how the main window loads the film archive named in its settings: during construction for
 * an ordinary archive, after the first paint under a busy cursor when the archive counts as big,
 * and on a reload that fails or finds no archive. Each test writes a settings file into a
 * temporary folder for this process, builds the main window on it with a recording UI, and checks
 * button states, tooltips and the recorded messages. TearDown clears the static folder-dialog hook
 * and destroys the window before deleting the folder, so no hook capturing a finished test's
 * locals stays installed.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include <QApplication>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "app/qt/MainWindow.h"
#include "archive/qt/TitleDetailsWindow.h"
#include "platform/RecordingUi.h"
#include "platform/qt/QtUiServices.h"

using namespace vt;
namespace fs = std::filesystem;

namespace {
// VT_TEST_DATA is a macro fixed at build time naming the root of the test data.
const std::string kData = VT_TEST_DATA;

class ArchiveWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps concurrent test processes apart, and remove_all first clears
        // anything left by an earlier run that had the same id.
        dir = (fs::temp_directory_path() / ("vt_archwin_" + std::to_string(getpid()))).string() + "/";
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        FolderBrowseDialog::testHook = nullptr;
        form.reset();
        fs::remove_all(dir);
    }
    MainWindow& OpenWithArchive(const std::string& archive)
    {
        // The settings are written one value per line with CRLF endings, which binary mode keeps
        // as written; the archive folder is the eighth line, the only value the tests change.
        std::ofstream(dir + "VT_CFG.cfg", std::ios::binary)
            << "xdg-open\r\nVerif_Files_Sel_ON\r\nVerif_Dest_Sel_ON\r\nSkipFileOnDest\r\n10\r\nFileByFile\r\n"
               "Vocal_ON\r\n" << archive << "\r\n1\r\nTestDataFile_SI\r\nTestDimFile_SI\r\nTestRis_SI\r\n";
        // The window is kept in form so TearDown can destroy it before the folder it reads is
        // removed.
        form = CreateMainWindow(ui, dir);
        return *form;
    }
    std::string dir;
    RecordingUi ui;
    std::unique_ptr<MainWindow> form;
};
} // namespace

TEST_F(ArchiveWindowTest, StartLoadsTheArchiveOfTheSettings)
{
    MainWindow& f = OpenWithArchive(kData + "/archive/cinarca");
    // No recorded events means the load raised no message and no busy cursor, so this archive was
    // loaded during construction.
    EXPECT_TRUE(ui.events.empty());
    EXPECT_TRUE(f.SBDBSTAT->isEnabled());
    EXPECT_TRUE(f.SBDBLIST->isEnabled());
    EXPECT_TRUE(f.SBDBSTAT->toolTip().startsWith("Data Archivio films: ")) << f.SBDBSTAT->toolTip().toStdString();
    EXPECT_GT(f.state().FilmArchive.Count(), 0);
    // The covers folder is the archive folder plus "copertine/", while the posters folder stays
    // empty.
    EXPECT_EQ(f.state().CoversFolder, kData + "/archive/cinarca/copertine/");
    EXPECT_TRUE(f.state().PostersFolder.empty());
}

// Every caption of the details window is in one font: "Titolo" and
// "Genere" are no larger than "Durata" or "Regia".
TEST_F(ArchiveWindowTest, DetailsCaptionsShareOneFont)
{
    MainWindow& f = OpenWithArchive(kData + "/archive/cinarca");
    QFont regia;
    std::vector<std::pair<QString, QFont>> captions;
    for (QLabel* l : f.detailsWindow->findChildren<QLabel*>()) {
        if (l->text() == "Titolo" || l->text() == "Genere" || l->text() == "Durata")
            captions.emplace_back(l->text(), l->font());
        if (l->text() == "Regia")
            regia = l->font();
    }
    // ASSERT stops the test when a caption is missing, since comparing fewer fonts would pass
    // without checking them.
    ASSERT_EQ(captions.size(), 3u);
    for (const auto& [text, font] : captions)
        EXPECT_EQ(font, regia) << text.toStdString();
}

TEST_F(ArchiveWindowTest, BigArchiveLoadsOnceTheWindowIsPaintedUnderTheBusyCursor)
{
    // The threshold is static and is read while the window is built, so restoring it right after
    // construction still defers this window's load.
    const auto saved = MainWindow::LoadArchiveAfterPaintFrom;
    MainWindow::LoadArchiveAfterPaintFrom = 0; // every archive counts as big
    MainWindow& f = OpenWithArchive(kData + "/archive/cinarca");
    MainWindow::LoadArchiveAfterPaintFrom = saved;
    // Nothing is loaded before the window is there, and the title buttons
    // wait for the archive.
    EXPECT_EQ(f.state().FilmArchive.Count(), 0);
    EXPECT_FALSE(f.SBDBSTAT->isEnabled());
    EXPECT_FALSE(f.SBDBLIST->isEnabled());
    f.show();
    // Events are pumped in 10 ms slices at most 200 times, about two seconds, stopping once the
    // archive has titles.
    for (int i = 0; i < 200 && f.state().FilmArchive.Count() == 0; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_GT(f.state().FilmArchive.Count(), 0);
    EXPECT_TRUE(f.SBDBSTAT->isEnabled());
    EXPECT_TRUE(f.SBDBLIST->isEnabled());
    EXPECT_TRUE(f.SBDBSTAT->toolTip().startsWith("Data Archivio films: "));
    std::vector<std::string> kinds;
    for (const auto& e : ui.events)
        kinds.push_back(e.kind);
    // One "busy" followed by one "idle" shows the deferred load ran once, under the busy cursor.
    EXPECT_EQ(kinds, (std::vector<std::string>{"busy", "idle"}));
    // It runs once: later paints load nothing again.
    const auto count = f.state().FilmArchive.Count();
    // repaint paints at once; the event count staying at two shows the load does not run on later
    // paints.
    f.repaint();
    QApplication::processEvents();
    EXPECT_EQ(ui.events.size(), 2u);
    EXPECT_EQ(f.state().FilmArchive.Count(), count);
}

TEST_F(ArchiveWindowTest, BrokenArchiveShowsTheErrorAndKeepsThePrevious)
{
    MainWindow& f = OpenWithArchive(kData + "/archive/broken");
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_NE(ui.Messages()[0].find("riga 3"), std::string::npos) << ui.Messages()[0];
    EXPECT_EQ(f.state().FilmArchive.Count(), 0);

    // Choose the good folder: only the edit changes, until "Aggiorna".
    f.show();
    // The hook answers the folder dialog, checking that it opens on the current archive path; the
    // chosen folder ends in a slash, which the edit stores without it.
    FolderBrowseDialog::testHook = [&](const std::string& start, std::string& chosen) {
        EXPECT_EQ(start, kData + "/archive/broken");
        chosen = kData + "/archive/cinarca/";
        return true;
    };
    f.SBDBPOS->click();
    EXPECT_EQ(f.EDDBPOS->Path(), kData + "/archive/cinarca");
    EXPECT_TRUE(f.SBSAVE->isEnabled());
    EXPECT_EQ(f.state().FilmArchive.Count(), 0);
    // Only the refresh button loads the folder now in the edit.
    f.SBDBREFR->click();
    int count = f.state().FilmArchive.Count();
    EXPECT_GT(count, 0);
    QString hint = f.SBDBSTAT->toolTip();

    // A failed reload keeps the loaded archive and its hint.
    FolderBrowseDialog::testHook = [&](const std::string&, std::string& chosen) {
        chosen = kData + "/archive/broken";
        return true;
    };
    f.SBDBPOS->click();
    f.SBDBREFR->click();
    EXPECT_EQ(ui.Messages().size(), 2u);
    EXPECT_EQ(f.state().FilmArchive.Count(), count);
    EXPECT_EQ(f.SBDBSTAT->toolTip(), hint);

    // A folder without films.txt switches the title buttons off.
    FolderBrowseDialog::testHook = [&](const std::string&, std::string& chosen) {
        // The temporary folder holds only the settings file, so the reload finds no archive; the
        // buttons turn off while the previous titles stay loaded.
        chosen = dir;
        return true;
    };
    f.SBDBPOS->click();
    f.SBDBREFR->click();
    EXPECT_FALSE(f.SBDBSTAT->isEnabled());
    EXPECT_FALSE(f.SBDBLIST->isEnabled());
    EXPECT_EQ(f.state().FilmArchive.Count(), count);
}
