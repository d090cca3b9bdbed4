/*
 * Checks the main window as CreateMainWindow builds it over a fresh test folder: the controls and
 * the settings file written on a first start, a settings file read back into the controls, a bad
 * value in that file, the size menu and the shell list's menu. Each test opens its own window
 * through Open. The RecordingUi collects the message boxes the window raises, so a test can
 * require that none or exactly one appeared. TearDown destroys the window before it deletes the
 * folder the window was given.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "app/qt/MainWindow.h"
#include "support/TestFolder.h"
#include "app/Version.h"
#include "platform/Files.h"
#include "platform/RecordingUi.h"
#include "platform/qt/QtUiServices.h"

using namespace vt;
namespace fs = std::filesystem;

namespace {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = vt::test::FreshTestFolder("vt_gui");
    }
    void TearDown() override
    {
        // The window goes first, while the folder it was opened on still exists.
        form.reset();
        fs::remove_all(dir);
    }
    void WriteSettingsText(const std::string& text)
    {
        // Binary mode keeps the \r\n line ends exactly as given, the same ends the first-start
        // file is expected to have.
        std::ofstream(dir + "VT_CFG.cfg", std::ios::binary) << text;
    }
    MainWindow& Open()
    {
        // Replaces any earlier window; every message box the window raises is recorded in ui.
        form = CreateMainWindow(ui, dir);
        return *form;
    }

    std::string dir;
    RecordingUi ui;
    std::unique_ptr<MainWindow> form;
};

// A twelve-line settings file whose fifth line (the number shown in MINMB) and ninth line (the
// index of CBXTIPOCONTR) are filled in by Settings.
const char* kSettings =
    "/usr/bin/mpv\r\nVerif_Files_Sel_OFF\r\nVerif_Dest_Sel_ON\r\nOverWrite\r\n%s\r\nFileByFile\r\nVocal_OFF\r\n"
    "/srv/film\r\n%s\r\nTestDataFile_NO\r\nTestDimFile_SI\r\nTestRis_NO\r\n";

std::string Settings(const char* line5, const char* line9)
{
    // Big enough for the template plus the short values the tests pass; snprintf would cut a
    // longer result rather than overrun the buffer.
    char buf[512];
    std::snprintf(buf, sizeof buf, kSettings, line5, line9);
    return buf;
}

} // namespace

TEST_F(MainWindowTest, FirstStartShowsTheDesignAndWritesTheDefaults)
{
    MainWindow& f = Open();
    EXPECT_EQ(f.windowTitle(), ToQ(MainCaption()));
    ASSERT_EQ(f.PageControl1->count(), 3);
    EXPECT_EQ(f.PageControl1->tabText(0), "Selezione Files");
    EXPECT_EQ(f.PageControl1->tabText(1), "Copia Files");
    EXPECT_EQ(f.PageControl1->tabText(2), "Setting");
    EXPECT_EQ(f.PageControl1->currentIndex(), 0);
    EXPECT_EQ(f.PageControl2->currentIndex(), 1);

    for (QWidget* w : std::initializer_list<QWidget*>{f.SBDBSTAT, f.SBDBLIST, f.SBREN, f.PREVIEW, f.SBSAVE, f.RBALLLIST,
                                                      f.CBDBDATAF, f.CBDBDIMF, f.CBDBRIS})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    for (QWidget* w : std::initializer_list<QWidget*>{f.SBMAPDISK, f.SBRENWIZ, f.ADDNAMES, f.SBCOPIA, f.SBUP1L})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_FALSE(f.PUMHDEXEC->isEnabled());
    EXPECT_TRUE(f.PUMHDSELMEDIA->isEnabled());
    EXPECT_TRUE(f.CBPUMMIO->isChecked());
    EXPECT_FALSE(f.CBHIDEAPI->isChecked());
    EXPECT_EQ(f.STTIPOCOPIA->text(), "Invoca API File per File");
    EXPECT_EQ(f.TPASSATO->text(), "0:00:00");
    EXPECT_EQ(f.Label4->text(), "Path...");
    EXPECT_EQ(f.CBXTIPOCONTR->currentIndex(), -1);
    EXPECT_EQ(f.CBXTIPOCONTR->placeholderText(), "Nessuno");
    EXPECT_EQ(f.MINMB->text(), "10");
    EXPECT_EQ(f.SBMAPDISK->toolTip(), "Funzioni su Media Titoli");
    EXPECT_TRUE(f.SBDBSTAT->toolTip().isEmpty()); // no films.txt: no hint

    // The settings file is written with the first-start values.
    ASSERT_TRUE(FileExists(dir + "VT_CFG.cfg"));
    // Twenty-one CRLF-ended lines in a fixed order. The eighth is the test folder, and FilmsFile
    // is that line plus /films.txt: here the test folder, in the next test /srv/film. The ninth,
    // -1, matches the empty CBXTIPOCONTR above.
    EXPECT_EQ(ReadWholeFile(dir + "VT_CFG.cfg"),
              "xdg-open\r\nVerif_Files_Sel_ON\r\nVerif_Dest_Sel_ON\r\nSkipFileOnDest\r\n10\r\nFileByFile\r\n"
              "Vocal_ON\r\n" + dir + "\r\n-1\r\nTestDataFile_SI\r\nTestDimFile_SI\r\nTestRis_SI\r\n"
              "EliminaDefinitivamente_NO\r\n\r\nVerificaCopia_NO\r\nFileChecksum_NO\r\navi\r\nAltroFormato_NO\r\nNomiWindows_NO\r\nPulsantiConTesto\r\nCopiaInsieme_NO\r\n");
    EXPECT_EQ(f.state().FilmsFile, dir + "/films.txt");
    EXPECT_TRUE(f.state().CoversFolder.empty());
    // A first start raises no message box.
    EXPECT_TRUE(ui.events.empty());

    // The shell list opens on a real folder.
    EXPECT_FALSE(f.SLV1->FolderPath().empty());
}

TEST_F(MainWindowTest, SaveIsEnabledOnlyByChangesAfterTheWindowWasShown)
{
    MainWindow& f = Open();
    // Before show, the click changes the box but leaves Save off; the second click puts the box
    // back.
    f.VOCAL->click();
    EXPECT_FALSE(f.SBSAVE->isEnabled());
    f.VOCAL->click();

    // Only once the window has been shown, with FormShown set, does a change enable Save.
    f.show();
    EXPECT_TRUE(f.state().FormShown);
    f.VOCAL->click();
    EXPECT_TRUE(f.SBSAVE->isEnabled());
    f.SBSAVE->click();
    EXPECT_FALSE(f.SBSAVE->isEnabled());
    // Save writes the settings file again, and the seventh line now holds Vocal_OFF.
    EXPECT_NE(ReadWholeFile(dir + "VT_CFG.cfg").find("Vocal_OFF\r\n"), std::string::npos);

    // The check type enables the boxes of "Controlla anche...".
    f.CBXTIPOCONTR->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, the signal the window reacts to, so the test emits
    // it by hand.
    emit f.CBXTIPOCONTR->activated(1);
    EXPECT_TRUE(f.CBDBDIMF->isEnabled());
    EXPECT_TRUE(f.SBSAVE->isEnabled());
    f.CBXTIPOCONTR->setCurrentIndex(0);
    emit f.CBXTIPOCONTR->activated(0);
    EXPECT_FALSE(f.CBDBDIMF->isEnabled());
}

TEST_F(MainWindowTest, SettingsFileIsAppliedToTheControls)
{
    // A comma decimal on line five is kept as typed in MINMB. Index 1 on line nine enables the
    // boxes and ticks them as lines ten and eleven say (NO, SI).
    WriteSettingsText(Settings("12,5", "1"));
    MainWindow& f = Open();
    EXPECT_TRUE(ui.events.empty());
    EXPECT_EQ(f.PLAYER->Path(), "/usr/bin/mpv");
    EXPECT_FALSE(f.CBVERINFILE->isChecked());
    EXPECT_TRUE(f.RBOVERWRITE->isChecked());
    EXPECT_FALSE(f.RBSKIPFILE->isChecked());
    EXPECT_EQ(f.MINMB->text(), "12,5");
    EXPECT_FALSE(f.VOCAL->isChecked());
    EXPECT_EQ(f.EDDBPOS->Path(), "/srv/film");
    EXPECT_EQ(f.CBXTIPOCONTR->currentIndex(), 1);
    EXPECT_TRUE(f.CBDBDATAF->isEnabled());
    EXPECT_FALSE(f.CBDBDATAF->isChecked());
    EXPECT_TRUE(f.CBDBDIMF->isChecked());
    EXPECT_FALSE(f.SBSAVE->isEnabled());
    EXPECT_EQ(f.state().FilmsFile, "/srv/film/films.txt");
}

TEST_F(MainWindowTest, ConversionErrorStopsTheStartButTheWindowOpens)
{
    // The fifth line is not a number, so reading the file stops there.
    WriteSettingsText(Settings("dieci", "1"));
    MainWindow& f = Open();
    ASSERT_EQ(ui.Messages().size(), 1u);
    // The message names the settings file and the line, then the conversion error text.
    EXPECT_EQ(ui.Messages()[0], "File delle impostazioni \"" + f.state().SettingsFile +
                                    "\", riga 5: 'dieci' is not a valid floating point value");
    EXPECT_EQ(ui.events[0].icon, MsgIcon::Error);
    // Lines before the bad one are applied, none after it.
    EXPECT_TRUE(f.RBOVERWRITE->isChecked());
    EXPECT_TRUE(f.VOCAL->isChecked());
    // Line eight was never read, so the path keeps its first-start default, the test folder. Line
    // nine was never read either, so the box stays off and the films file stays empty.
    EXPECT_EQ(f.EDDBPOS->Path(), dir);
    EXPECT_FALSE(f.CBDBDATAF->isEnabled());
    EXPECT_TRUE(f.state().FilmsFile.empty());
    f.show();
    EXPECT_TRUE(f.isVisible());
}

TEST_F(MainWindowTest, WindowSizeMenu)
{
    MainWindow& f = Open();
    f.show();
    QScreen* s = f.screen();
    int h = s->availableGeometry().height();
    f.Su1->trigger();
    EXPECT_EQ(f.frameGeometry().top(), 0);
    // Su1 puts the frame at the top with half the available height, but at least 345 pixels: 1000
    // available gives 500, 600 gives 345.
    EXPECT_EQ(f.frameGeometry().height(), std::max(h / 2, 345));
    f.Giu1->trigger();
    // Giu1 keeps that height and moves the frame down by it, into the lower half.
    EXPECT_EQ(f.frameGeometry().top(), f.frameGeometry().height());
    f.Full1->trigger();
    EXPECT_EQ(f.frameGeometry().height(), std::max(h, 345));
    EXPECT_GE(f.width(), 800);
}

TEST_F(MainWindowTest, ShellListMenuFollowsPum)
{
    MainWindow& f = Open();
    // CBPUMMIO starts ticked, as the first-start test expects, and then the list asks for its own
    // menu; each click flips the policy.
    EXPECT_EQ(f.SLV1->contextMenuPolicy(), Qt::CustomContextMenu);
    f.CBPUMMIO->click();
    EXPECT_NE(f.SLV1->contextMenuPolicy(), Qt::CustomContextMenu);
    f.CBPUMMIO->click();
    EXPECT_EQ(f.SLV1->contextMenuPolicy(), Qt::CustomContextMenu);
}
