/*
 * Drives the main window's selection tab through its widgets, as a user would click them. The
 * fixture builds a temporary tree with a "Saga" folder of two AVI files and two loose AVI files,
 * creates the main window over it with a RecordingUi, and opens the films folder in the file view.
 * Each test selects rows by name through Row, presses the copy-list, destination, copy and check
 * buttons, then reads back labels, list items, files on disk and the events the RecordingUi kept
 * instead of showing. TearDown destroys the window before it deletes the tree.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "app/qt/MainWindow.h"
#include "platform/DateTime.h"
#include "platform/RecordingUi.h"
#include "platform/qt/QtUiServices.h"
#include "selection/FolderCreation.h"
#include "support/RealDisks.h"

using namespace vt;
namespace fs = std::filesystem;

namespace {
class SelectionWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps this tree apart from test processes running at the same time;
        // remove_all clears one left behind by an earlier run with the same id.
        dir = (fs::temp_directory_path() / ("vt_selwin_" + std::to_string(getpid()))).string();
        fs::remove_all(dir);
        fs::create_directories(dir + "/prog");
        fs::create_directories(dir + "/films/Saga");
        // These sizes are what later checks rest on: Saga holds 1500 + 500 = 2000 bytes, Alien
        // 2048 and Blade 100.
        std::ofstream(dir + "/films/Saga/uno.avi") << std::string(1500, 'x');
        std::ofstream(dir + "/films/Saga/due.avi") << std::string(500, 'x');
        std::ofstream(dir + "/films/Alien.avi") << std::string(2048, 'x');
        std::ofstream(dir + "/films/Blade.avi") << std::string(100, 'x');
        form = CreateMainWindow(ui, dir + "/prog");
        form->SLV1->SetFolder(dir + "/films");
    }
    void TearDown() override
    {
        // The window goes first, while the folders it has open still exist.
        form.reset();
        fs::remove_all(dir);
    }
    // Selecting by name keeps the tests independent of the order in which the view lists the
    // folder.
    int Row(const std::string& name) const { return form->SLV1->model().RowOf(name); }

    std::string dir;
    RecordingUi ui;
    std::unique_ptr<MainWindow> form;
};
} // namespace

TEST_F(SelectionWindowTest, AddRemoveAndClearTheCopyList)
{
    MainWindow& f = *form;
    EXPECT_FALSE(f.LBDFREE->text().isEmpty());
    f.SLV1->SetSelected(Row("Saga"), true);
    f.SLV1->SetSelected(Row("Alien.avi"), true);
    f.SLV1->SetSelected(Row("Blade.avi"), true);
    f.ADDNAMES->click();
    ASSERT_EQ(f.LISTANOMI->topLevelItemCount(), 3);
    EXPECT_EQ(f.LISTANOMI->topLevelItem(0)->text(0), "Saga");
    EXPECT_EQ(f.LBNUM->text(), "3");
    EXPECT_EQ(f.NFDC->text(), "3");
    // Worked: 2000 + 2048 + 100 = 4148 bytes, 4148 / 1024 ≈ 4.05, shown with one decimal and a
    // decimal comma.
    EXPECT_EQ(f.LBDIM->text(), "4,1 KB"); // 4148 bytes
    EXPECT_EQ(f.MBDC->text(), f.LBDIM->text());
    ASSERT_EQ(f.LISTASORG->topLevelItemCount(), 3);
    // Saga's 2000 bytes are 1.95 KB and Alien's 2048 are 2.0 KB, so both round to the same text.
    EXPECT_EQ(f.LISTASORG->topLevelItem(0)->text(1), "2,0 KB"); // the folder's files
    EXPECT_EQ(f.LISTASORG->topLevelItem(1)->text(1), "2,0 KB");
    EXPECT_EQ(f.LISTASORG->topLevelItem(1)->text(2).size(), 10); // dd/mm/yyyy
    EXPECT_EQ(f.Label4->text(), "Path...");

    // The same rows again: refused with a beep each, the list unchanged.
    f.ADDNAMES->click();
    // One beep for each of the three rows already in the list, and none of them is added twice.
    EXPECT_EQ(ui.Count("beep"), 3);
    EXPECT_EQ(f.LISTANOMI->topLevelItemCount(), 3);

    f.LISTANOMI->clearSelection();
    f.LISTANOMI->topLevelItem(0)->setSelected(true);
    f.SBREMOVE->click();
    ASSERT_EQ(f.LISTANOMI->topLevelItemCount(), 2);
    EXPECT_EQ(f.LISTANOMI->topLevelItem(0)->text(0), "Alien.avi");
    // The selection moves to the row that took the removed row's place.
    EXPECT_TRUE(f.LISTANOMI->topLevelItem(0)->isSelected());
    EXPECT_EQ(f.LBNUM->text(), "2");
    f.CLEARNAMES->click();
    EXPECT_EQ(f.LISTANOMI->topLevelItemCount(), 0);
    EXPECT_EQ(f.LBNUM->text(), "0");
}

TEST_F(SelectionWindowTest, DestinationsAndFolderCreation)
{
    MainWindow& f = *form;
    f.ADDDEST->click();
    ASSERT_EQ(f.LDEST2->topLevelItemCount(), 1);
    EXPECT_EQ(f.LDEST2->topLevelItem(0)->text(1).toStdString(), dir + "/films");
    EXPECT_FALSE(f.LDEST2->topLevelItem(0)->text(2).isEmpty());
    ASSERT_EQ(f.LDEST->topLevelItemCount(), 1);
    EXPECT_EQ(f.LDEST->topLevelItem(0)->text(2), "???");
    f.ADDDEST->click(); // the same destination again
    // A destination already listed is not added a second time.
    EXPECT_EQ(f.LDEST2->topLevelItemCount(), 1);
    f.SpeedButton1->click();
    EXPECT_EQ(f.LDEST2->topLevelItemCount(), 0);

    f.CreaCartellaconDatacorrente1->trigger();
    std::string today = DateFolderName(Now());
    EXPECT_TRUE(fs::is_directory(dir + "/films/" + today));
    EXPECT_TRUE(ui.Messages().empty());
    f.CreaCartellaconDatacorrente1->trigger();
    // The folder for today now exists, so the second request is refused with a message and nothing
    // else.
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"La directory esiste già"});
}

TEST_F(SelectionWindowTest, CopyJobCopiesTheListToEveryDestination)
{
    MainWindow& f = *form;
    fs::create_directories(dir + "/dest1");
    fs::create_directories(dir + "/dest2");
    f.SLV1->SetSelected(Row("Saga"), true);
    f.SLV1->SetSelected(Row("Alien.avi"), true);
    f.ADDNAMES->click();
    for (const char* d : {"/dest1", "/dest2"}) {
        f.SLV1->SetFolder(dir + d);
        f.ADDDEST->click();
    }
    ASSERT_EQ(f.LDEST->topLevelItemCount(), 2);
    // Both copy tests set these two boxes the same way before pressing the copy button.
    f.CBHIDEAPI->setChecked(true);
    f.VOCAL->setChecked(false);
    f.SBCOPIA->click();
    for (const char* d : {"/dest1", "/dest2"}) {
        EXPECT_EQ(fs::file_size(dir + d + "/Alien.avi"), 2048u) << d;
        EXPECT_EQ(fs::file_size(dir + d + "/Saga/uno.avi"), 1500u) << d;
        // The copy keeps the source's modification time, not the time of copying.
        EXPECT_EQ(fs::last_write_time(dir + d + "/Alien.avi"), fs::last_write_time(dir + "/films/Alien.avi"));
    }
    EXPECT_NE(f.LDEST->topLevelItem(1)->text(2), "???");
    EXPECT_NE(f.TPASSATO->text(), "?:??:??");
    EXPECT_TRUE(f.SBCOPIA->isEnabled());
    EXPECT_TRUE(ui.Messages().empty());
}

// "Verifica copia" and "File dei checksum" reach the copy job; the check of
// a destination from its list then reads the copies back and tells which
// one was damaged since.
TEST_F(SelectionWindowTest, VerifiedCopyWritesChecksumsAndTheDestinationCheckFindsDamage)
{
    MainWindow& f = *form;
    fs::create_directories(dir + "/dest1");
    f.SLV1->SetSelected(Row("Saga"), true);
    f.SLV1->SetSelected(Row("Alien.avi"), true);
    f.ADDNAMES->click();
    f.SLV1->SetFolder(dir + "/dest1");
    f.ADDDEST->click();
    f.CBHIDEAPI->setChecked(true);
    f.VOCAL->setChecked(false);
    f.CBVERIFY->setChecked(true);
    f.CBCHECKSUM->setChecked(true);
    f.SBCOPIA->click();
    EXPECT_TRUE(ui.Messages().empty());
    // Saga's two files plus Alien make three files, and one checksum line each.
    EXPECT_NE(f.LRIEPILOGO->text().indexOf(QStringLiteral("3 file verificati; 3 righe nel file dei checksum")), -1)
        << f.LRIEPILOGO->text().toStdString();
    const std::string sums = dir + "/dest1/vantaro.xxh128";
    ASSERT_TRUE(fs::exists(sums));
    // The external xxhsum tool, run inside the destination, must accept every line of the written
    // file; the test needs it on the PATH.
    EXPECT_EQ(std::system(("cd '" + dir + "/dest1' && xxhsum -c vantaro.xxh128 >/dev/null 2>&1").c_str()), 0);

    // No destination chosen: it says so.
    f.LDEST->setCurrentItem(nullptr);
    f.SBVERIFICA->click();
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0], "Selezionare nella lista la destinazione da verificare");

    // Opening with in and binary writes over the first byte without truncating, so Alien.avi keeps
    // its 2048 bytes but its first 'x' becomes 'Z' and its checksum no longer matches.
    std::ofstream(dir + "/dest1/Alien.avi", std::ios::binary | std::ios::in) << 'Z';
    f.LDEST->setCurrentItem(f.LDEST->topLevelItem(0));
    f.SBVERIFICA->click();
    ASSERT_EQ(ui.Messages().size(), 2u);
    // Worked: the two Saga files still match, Alien differs, and nothing listed is missing.
    EXPECT_NE(ui.Messages()[1].find("2 ok, 1 diverso, 0 mancanti"), std::string::npos) << ui.Messages()[1];
    EXPECT_NE(ui.Messages()[1].find("diverso: Alien.avi"), std::string::npos) << ui.Messages()[1];
    EXPECT_EQ(f.LRIEPILOGO->text().toStdString(), ui.Messages()[1]);
    EXPECT_TRUE(f.SBCOPIA->isEnabled());

    // The films of the folder (the video types of the Setting tab) that no
    // line covers are counted and named.
    std::ofstream(dir + "/dest1/Nuovo.avi") << "n";
    std::ofstream(dir + "/dest1/Extra.mkv") << "e";
    f.EDVIDEOEXT->setText(QStringLiteral("avi mkv"));
    f.SBVERIFICA->click();
    ASSERT_EQ(ui.Messages().size(), 3u);
    for (const char* want : {"2 ok, 1 diverso, 0 mancanti, 2 senza checksum.", "\nsenza checksum: Extra.mkv",
                             "\nsenza checksum: Nuovo.avi"})
        EXPECT_NE(ui.Messages()[2].find(want), std::string::npos) << want << "\n" << ui.Messages()[2];
}

// An exFAT destination: the list shows its type and what its face means;
// a name the disk refuses is shown once before the copy, which stops on
// "No" and goes on without it on "Sì"; with "Nomi compatibili Windows" it
// is copied under a look-alike name, listed in the summary.
TEST_F(SelectionWindowTest, ANameTheDestinationRefusesIsShownOnceBeforeTheCopy)
{
    // Needs a real exFAT disk from the test support code; the test is skipped where one cannot be
    // had.
    VT_REAL_DISK_OR_SKIP(disk, vt::test::DiskKind::ExFat, "FILMDISK", 64);
    MainWindow& f = *form;
    // The '?' in this name is what an exFAT disk refuses.
    std::ofstream(dir + "/films/Che?.avi") << std::string(300, 'q');
    f.SLV1->SetFolder(dir + "/films");
    f.SLV1->SetSelected(Row("Che?.avi"), true);
    f.SLV1->SetSelected(Row("Alien.avi"), true);
    f.ADDNAMES->click();
    f.SLV1->SetFolder(disk->Path());
    f.ADDDEST->click();
    ASSERT_EQ(f.LDEST->topLevelItemCount(), 1);
    EXPECT_NE(f.LDEST->topLevelItem(0)->text(0).indexOf(QStringLiteral("exFAT")), -1);
    EXPECT_NE(f.LDEST->topLevelItem(0)->toolTip(0).indexOf(QStringLiteral("MB della lista più 10 MB di riserva")), -1)
        << f.LDEST->topLevelItem(0)->toolTip(0).toStdString();
    f.CBHIDEAPI->setChecked(true);
    f.VOCAL->setChecked(false);

    // With no answer queued, the single prompt ends the copy, so not even Alien.avi reaches the
    // disk.
    f.SBCOPIA->click(); // "Non copiare"
    ASSERT_EQ(ui.Count("choose"), 1);
    std::string asked;
    for (const auto& e : ui.events)
        if (e.kind == "choose")
            asked = e.text;
    EXPECT_NE(asked.find("Che?.avi: il carattere '?' non è ammesso su un disco exFAT"),
              std::string::npos)
        << asked;
    EXPECT_FALSE(fs::exists(disk->Path() + "/Alien.avi"));

    // Answer 0 lets the copy go on without the refused name, so one copied and one failed.
    ui.choices = {0}; // "Copia comunque": the others without it
    f.SBCOPIA->click();
    // The count is cumulative: one more prompt on this run.
    EXPECT_EQ(ui.Count("choose"), 2);
    EXPECT_TRUE(ui.Messages().empty()); // the list once, no error box after it
    EXPECT_TRUE(fs::exists(disk->Path() + "/Alien.avi"));
    EXPECT_NE(f.LRIEPILOGO->text().indexOf(QStringLiteral("1 file copiato, 0 saltati, 1 non riuscito")), -1)
        << f.LRIEPILOGO->text().toStdString();

    f.CBWINNAMES->setChecked(true);
    f.SBCOPIA->click();
    // Still two prompts: with look-alike names on, nothing is refused, and '?' is dropped to give
    // Che.avi.
    EXPECT_EQ(ui.Count("choose"), 2);
    EXPECT_EQ(fs::file_size(disk->Path() + "/Che.avi"), 300u);
    EXPECT_NE(f.LRIEPILOGO->text().indexOf(PathToQ("Copiato con un nome sostitutivo: " + disk->Path() + "/Che.avi")), -1)
        << f.LRIEPILOGO->text().toStdString();
}

TEST_F(SelectionWindowTest, BigFolderOpensWholeAndSelectsAllAtOnce)
{
    const std::string big = dir + "/big";
    fs::create_directories(big + "/Sub");
    char name[64];
    // 20000 files of 1024 bytes, numbered with five digits so that name order is numeric order.
    for (int i = 0; i < 20000; ++i) {
        std::snprintf(name, sizeof name, "/Film %05d.avi", i);
        int fd = ::open((big + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 1024), 0);
        ::close(fd);
    }
    MainWindow& f = *form;
    f.show();
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(f.SLV1->OpenFolder(big));
    f.SLV1->viewport()->repaint();
    const qint64 openMs = t.elapsed();
    // The 20000 files plus the Sub folder, which is listed first.
    ASSERT_EQ(f.SLV1->RowCount(), 20001);
    EXPECT_EQ(f.SLV1->Caption(0), "Sub");
    EXPECT_EQ(f.SLV1->Caption(1), "Film 00000.avi");
    EXPECT_EQ(f.SLV1->Caption(20000), "Film 19999.avi");
    // The limit covers both opening the folder and painting the first screen of rows.
    EXPECT_LT(openMs, 2000);

    // Ctrl+A: one change, one summary of the whole selection.
    f.SLV1->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    t.restart();
    QApplication::sendEvent(f.SLV1, &press);
    // Lets queued updates, such as the selection summary, run before the time is read.
    QApplication::processEvents();
    f.SLV1->viewport()->repaint();
    const qint64 selectMs = t.elapsed();
    EXPECT_EQ(f.SLV1->SelectedCount(), 20001);
    EXPECT_EQ(f.LBNUMSEL->text().toStdString(), "20001");
    EXPECT_LT(selectMs, 1000);
}

TEST_F(SelectionWindowTest, TheVideoTypesSettingReachesTheSelectionInfoAndPreview)
{
    MainWindow& f = *form;
    // VT_TEST_DATA is set by the build and holds a sample MKV of known size 640 by 480.
    fs::copy_file(std::string(VT_TEST_DATA) + "/media/containers/UNO.MKV", dir + "/films/UNO.MKV");
    f.SLV1->SetFolder(dir + "/films");
    // AVI alone by default: an MKV file is no video.
    f.SLV1->SetSelected(Row("UNO.MKV"), true);
    // With the default types the MKV is not a video, so no size is read and no preview is offered.
    EXPECT_EQ(f.Label4->text(), "n.a.");
    EXPECT_FALSE(f.PREVIEW->isEnabled());
    f.SLV1->SetSelected(Row("UNO.MKV"), false);

    f.EDVIDEOEXT->setText("avi, *.MKV");
    // setText does not emit editingFinished, so the test emits it to make the window read the
    // setting.
    emit f.EDVIDEOEXT->editingFinished();
    // Worked: "avi, *.MKV" loses its comma and "*." prefix and is lowered to "avi mkv".
    EXPECT_EQ(f.EDVIDEOEXT->text(), "avi mkv"); // as it is read
    f.SLV1->SetSelected(Row("UNO.MKV"), true);
    EXPECT_EQ(f.Label4->text(), "UNO.MKV : W = 640  H = 480");
    EXPECT_TRUE(f.PREVIEW->isEnabled());

    // An entry that is no extension is told at once, and kept for the user
    // to put right.
    const std::size_t before = ui.Messages().size();
    f.EDVIDEOEXT->setText("avi mkv/x");
    emit f.EDVIDEOEXT->editingFinished();
    ASSERT_EQ(ui.Messages().size(), before + 1);
    // The invalid entry is named in the message and left in the field unchanged.
    EXPECT_NE(ui.Messages().back().find("tipo di file video non valido: \"mkv/x\""), std::string::npos);
    EXPECT_EQ(f.EDVIDEOEXT->text(), "avi mkv/x");
}
