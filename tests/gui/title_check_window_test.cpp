/*
 * Drives the main window's archive check against a small tree made for each test in the temp
 * folder: a program folder holding the config, an archive folder holding films.txt, and a films
 * folder of files with set sizes and dates. SetUp writes all of these before CreateMainWindow
 * reads them, then points SLV1 at the films folder. Each test then clicks SBDBSTAT or other
 * controls and checks the row marks, the comparison window, tooltips, the recorded messages, the
 * archive reload and the player launch. RecordingUi keeps the messages, so the tests read their
 * text without a box opening.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QLabel>
#include <QTimer>
#include <QToolTip>
#include <functional>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "app/qt/MainWindow.h"
#include "archive/qt/TitleDetailsWindow.h"
#include "archive/qt/ComparisonWindow.h"
#include "platform/RecordingUi.h"
#include "platform/qt/Icons.h"
#include "platform/qt/QtUiServices.h"
#include "support/TestSupport.h"

using namespace vt;
namespace fs = std::filesystem;

namespace {

// The file is created empty and then grown, so its size is exact without writing any content; the
// local date is set afterwards so that sizing it does not change the date.
void FileOn(const std::string& p, std::int64_t bytes, int y, int m, int d)
{
    { std::ofstream(p, std::ios::binary); }
    fs::resize_file(p, static_cast<std::uintmax_t>(bytes));
    test::SetLocalDate(p, y, m, d);
}

class TitleCheckWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pid in the name keeps test processes that run at the same time apart, and remove_all
        // clears what an earlier run that stopped early left behind.
        dir = (fs::temp_directory_path() / ("vt_checkwin_" + std::to_string(getpid()))).string();
        fs::remove_all(dir);
        for (const char* d : {"/prog", "/arch/copertine", "/films"})
            fs::create_directories(dir + d);
        // Rows are tab-separated with CRLF ends and a comma decimal. Film.avi says 1,5 and its
        // file is 1500000 bytes, which is shown as "1,50", so it is equal. Altro.avi says 2
        // against 3000000 bytes, so it differs. Nuovo.avi has no row, so it is missing.
        std::ofstream(dir + "/arch/films.txt", std::ios::binary)
            << "Film.avi\tAzione\tA\tB\tRegista\tMARIO-A12\t120\t1999\t14/09/2009\t1,5\t1\tTrama uno\r\n"
               "Altro.avi\tDramma\tC\tD\tRegista\tA13\t90\t2001\t14/09/2009\t2\t2\tTrama due\r\n";
        // The first line is the player program that the later tests expect in
        // PlayerCommand::program, and the archive folder is written in as dir/arch.
        std::ofstream(dir + "/prog/VT_CFG.cfg", std::ios::binary)
            << "xdg-open\r\nVerif_Files_Sel_ON\r\nVerif_Dest_Sel_ON\r\nSkipFileOnDest\r\n10\r\nFileByFile\r\n"
               "Vocal_ON\r\n" << dir << "/arch\r\n1\r\nTestDataFile_SI\r\nTestDimFile_SI\r\nTestRis_SI\r\n";
        FileOn(dir + "/films/Film.avi", 1500000, 2009, 9, 14);
        FileOn(dir + "/films/Altro.avi", 3000000, 2009, 9, 14);
        FileOn(dir + "/films/Nuovo.avi", 100, 2009, 9, 14); // a whole header: selecting it reads it
        // This call must follow every write above, since the window reads the config and the
        // archive while it is being created.
        form = CreateMainWindow(ui, dir + "/prog");
        form->SLV1->SetFolder(dir + "/films");
    }
    void TearDown() override
    {
        // The window is destroyed before the folder it was built on is removed.
        form.reset();
        fs::remove_all(dir);
    }
    // Returns a negative row when the name is not listed.
    int Row(const char* name) const { return form->SLV1->model().RowOf(name); }

    std::string dir;
    RecordingUi ui;
    std::unique_ptr<MainWindow> form;
};

} // namespace

TEST_F(TitleCheckWindowTest, ArchiveCheckMarksTheListAndFillsTheComparison)
{
    MainWindow& f = *form;
    // When SBDBSTAT is disabled, the first recorded message explains why.
    ASSERT_TRUE(f.SBDBSTAT->isEnabled()) << (ui.Messages().empty() ? "" : ui.Messages()[0]);
    f.SBDBSTAT->click();
    EXPECT_EQ(f.SLV1->StateImage(Row("Film.avi")), kOutcomeArchiveEqual);
    EXPECT_EQ(f.SLV1->StateImage(Row("Altro.avi")), kOutcomeArchiveDiffers);
    EXPECT_EQ(f.SLV1->StateImage(Row("Nuovo.avi")), kOutcomeMissing);
    EXPECT_TRUE(f.SLV1->Selected(Row("Nuovo.avi")));
    EXPECT_FALSE(f.SLV1->Selected(Row("Film.avi")));

    ComparisonWindow& c = *f.comparisonWindow;
    ASSERT_EQ(c.LISTATITDB->topLevelItemCount(), 1);
    EXPECT_EQ(c.LISTATITDB->topLevelItem(0)->text(1), "Altro.avi");
    EXPECT_EQ(c.LISTATITDB->headerItem()->text(2), "Titolo DB");
    EXPECT_TRUE(c.SBHDPLAY->isHidden());
    EXPECT_EQ(f.state().ComparisonRows.size(), 1u);

    // One row selected: its buttons; "PLAY Sorgente" starts the player on it.
    std::vector<PlayerCommand> started;
    // Swapping the spawner records each command, so no real process is started.
    f.PlayerSpawner = [&](const PlayerCommand& cmd) { started.push_back(cmd); };
    c.LISTATITDB->topLevelItem(0)->setSelected(true);
    c.LISTATITDB->setCurrentItem(c.LISTATITDB->topLevelItem(0));
    EXPECT_TRUE(c.SBDETTTIT->isEnabled());
    c.SBSORGPLAY->click();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, "xdg-open");
    EXPECT_EQ(started[0].args, std::vector<std::string>{dir + "/films/Altro.avi"});

    // "Add the selected titles" selects the file in the shell list.
    f.SLV1->clearSelection();
    c.SBADDSELOSEL->click();
    EXPECT_TRUE(f.SLV1->Selected(Row("Altro.avi")));

    // A double click on a row of the comparison plays its file too.
    emit c.LISTATITDB->itemDoubleClicked(c.LISTATITDB->topLevelItem(0), 1);
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[1].args, std::vector<std::string>{dir + "/films/Altro.avi"});

    // A double click on a video file of the list plays it; the details of
    // a checked file are in the list's menu, not for a missing one.
    emit f.SLV1->doubleClicked(f.SLV1->model().index(Row("Film.avi"), 0));
    ASSERT_EQ(started.size(), 3u);
    EXPECT_EQ(started[2].args, std::vector<std::string>{dir + "/films/Film.avi"});
    EXPECT_EQ(f.CheckedRowRecord(Row("Nuovo.avi")), -1);
    // The details window blocks inside trigger() until it is closed. The check is therefore queued
    // beforehand and runs inside that window's own event loop, where it reads the fields and
    // closes it.
    bool closedWith = false;
    QTimer::singleShot(0, [&] {
        closedWith = f.detailsWindow->isVisible();
        EXPECT_EQ(f.detailsWindow->DBEDtitolo->text(), "Film.avi");
        EXPECT_EQ(f.detailsWindow->DBEDdimmb->text(), "1,50");
        EXPECT_EQ(f.detailsWindow->DBEDdataa->text(), "14/09/2009");
        f.detailsWindow->reject();
    });
    f.SLV1->setCurrentIndex(f.SLV1->model().index(Row("Film.avi"), 0));
    f.PUMDETTTIT->trigger();
    EXPECT_TRUE(closedWith);
    // The streamed text is only evaluated when the check fails, and a failure means there is a
    // first message to read.
    EXPECT_TRUE(ui.Messages().empty()) << ui.Messages()[0];
}

TEST_F(TitleCheckWindowTest, MarksAreExplainedUnderTheListAndOnEachRow)
{
    MainWindow& f = *form;
    EXPECT_TRUE(f.CHECKLEGEND->isHidden());
    f.SBDBSTAT->click();
    EXPECT_FALSE(f.CHECKLEGEND->isHidden());
    // Each mark differs in shape, not only in colour: its own picture.
    const QList<QIcon> marks = ImageList3();
    // This keeps kOutcomeMissing a valid index into the mark pictures.
    ASSERT_GT(marks.size(), kOutcomeMissing);
    const auto& legendPictures = f.CHECKLEGEND->findChildren<QLabel*>();
    EXPECT_GE(legendPictures.size(), 5);

    // The window is shown and sized so that visualRect returns real row geometry for the tooltip
    // events.
    f.show();
    f.resize(1366, 768);
    QApplication::processEvents();
    auto tipOn = [&](const char* name) {
        // Hiding any tip left from the previous row first means an empty string really means this
        // row had no tip.
        QToolTip::hideText();
        const QRect r = f.SLV1->visualRect(f.SLV1->model().index(Row(name), 0));
        QHelpEvent e(QEvent::ToolTip, r.center(), f.SLV1->viewport()->mapToGlobal(r.center()));
        QApplication::sendEvent(f.SLV1->viewport(), &e);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tipOn("Film.avi"), "Nell'archivio, con gli stessi dettagli");
    EXPECT_EQ(tipOn("Altro.avi"), "Nell'archivio, con dettagli diversi (vedi Dettagli comparazione)");
    EXPECT_EQ(tipOn("Nuovo.avi"), "Mancante: non trovato, selezionato per la copia");
    QToolTip::hideText();
    f.hide();
}

TEST_F(TitleCheckWindowTest, NothingToCompareIsSaidInsteadOfAnEmptyWindow)
{
    MainWindow& f = *form;
    // No check yet: no window, a word on what to do.
    f.SBDBLIST->click();
    EXPECT_FALSE(f.comparisonWindow->isVisible());
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0], kNoCheckYetText);

    // A folder with no video file: the check says it had nothing to compare.
    fs::create_directories(dir + "/vuota");
    std::ofstream(dir + "/vuota/note.txt") << "x";
    f.SLV1->SetFolder(dir + "/vuota");
    f.SBDBSTAT->click();
    ASSERT_EQ(ui.Messages().size(), 2u);
    EXPECT_EQ(ui.Messages()[1], kNothingCheckedText);

    // A check whose files all match: nothing differs, so no window.
    fs::remove(dir + "/films/Altro.avi");
    f.SLV1->SetFolder(dir + "/films");
    f.SBDBSTAT->click();
    // A check in which every file matches adds no message of its own; only SBDBLIST then reports
    // kNoDifferencesText.
    EXPECT_EQ(ui.Messages().size(), 2u);
    f.SBDBLIST->click();
    ASSERT_EQ(ui.Messages().size(), 3u);
    EXPECT_EQ(ui.Messages()[2], kNoDifferencesText);
}

TEST_F(TitleCheckWindowTest, AnEditedArchiveIsReadAgainByItself)
{
    MainWindow& f = *form;
    auto loaded = [&] { return f.LBARCHIVIO->text().toStdString(); };
    EXPECT_EQ(loaded().rfind("Archivio films: 2 record caricati alle ", 0), 0u) << loaded();
    // The watcher's settle delay is shortened to 20 ms so that the 5-second wait below covers
    // several reload attempts.
    f.archiveWatch->SetSettleMs(20);
    auto waitFor = [&](const std::function<bool()>& done) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    };

    // Saved by an editor: a new file renamed over the old one.
    const std::string films = dir + "/arch/films.txt";
    // The new content is written beside the archive and renamed over it, so the watcher has to
    // follow a replaced file and not just a modified one.
    std::ofstream(films + ".tmp", std::ios::binary)
        << "Film.avi\tAzione\tA\tB\tRegista\tMARIO-A12\t120\t1999\t14/09/2009\t1,5\t1\tTrama uno\r\n"
           "Altro.avi\tDramma\tC\tD\tRegista\tA13\t90\t2001\t14/09/2009\t2\t2\tTrama due\r\n"
           "Nuovo.avi\tDramma\tC\tD\tRegista\tA14\t90\t2001\t14/09/2009\t0,0001\t3\tTrama tre\r\n";
    fs::rename(films + ".tmp", films);
    ASSERT_TRUE(waitFor([&] { return f.state().FilmArchive.Count() == 3; }));
    EXPECT_EQ(loaded().rfind("Archivio films: 3 record caricati alle ", 0), 0u) << loaded();
    EXPECT_NE(f.SBDBSTAT->toolTip().indexOf("Records # : 3"), -1);

    // A file that does not read: the bar says so, the archive stays, no box.
    std::ofstream(films, std::ios::binary | std::ios::app) << "rotto\r\n";
    ASSERT_TRUE(waitFor([&] { return loaded().rfind("films.txt non ricaricato: ", 0) == 0; })) << loaded();
    EXPECT_EQ(f.state().FilmArchive.Count(), 3);
    EXPECT_TRUE(ui.Messages().empty());
}

// The player may be typed; one that does not start is reported in Italian
// with the field where another is chosen.
TEST_F(TitleCheckWindowTest, ATypedPlayerThatIsMissingIsReportedWithItsField)
{
    MainWindow& f = *form;
    // Disabling SBSAVE first lets its re-enabling show that the edit counts as a change to the
    // settings.
    f.SBSAVE->setEnabled(false);
    ASSERT_FALSE(f.PLAYER->isReadOnly());
    f.PLAYER->setText("  vantaro-no-such-player ");
    // setText does not emit textEdited, so the signal is sent by hand as a user's typing would
    // send it; the surrounding spaces are trimmed in Path().
    emit f.PLAYER->textEdited(f.PLAYER->text());
    EXPECT_EQ(f.PLAYER->Path(), "vantaro-no-such-player");
    EXPECT_TRUE(f.SBSAVE->isEnabled());
    EXPECT_EQ(f.CollectSettings().player, "vantaro-no-such-player");

    // A double click on a video file tries to start the typed player, and the failed start becomes
    // the single recorded message.
    emit f.SLV1->doubleClicked(f.SLV1->model().index(Row("Film.avi"), 0));
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0], "Player filmati non trovato: \"vantaro-no-such-player\". Sceglierne uno nella scheda "
                                "Setting, pagina \"Varie\", campo \"Player filmati associato\".");
}

TEST_F(TitleCheckWindowTest, NessunoLeavesTheListAlone)
{
    MainWindow& f = *form;
    // With index 0 chosen, a check leaves every StateImage at -1 and adds no comparison rows.
    f.CBXTIPOCONTR->setCurrentIndex(0);
    f.SBDBSTAT->click();
    EXPECT_EQ(f.SLV1->StateImage(Row("Film.avi")), -1);
    EXPECT_EQ(f.comparisonWindow->LISTATITDB->topLevelItemCount(), 0);
}
