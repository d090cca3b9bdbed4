// The copy as the main window runs it: one question for destinations short
// of room, failures in a list instead of a box per file, end states that say
// where things got, a window that stays usable while the job runs, a copy
// list of any length, and a window that comes back as it was left.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "app/qt/MainWindow.h"
#include "copy/CopyJob.h"
#include "copy/DestProblems.h"
#include "platform/RecordingUi.h"
#include "support/RealDisks.h"
#include "support/TestFolder.h"

using namespace vt;
namespace fs = std::filesystem;

namespace {

class CopyWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = test::FreshTestFolder("vt_copywin");
        fs::create_directories(dir + "prog");
        fs::create_directories(dir + "films");
        fs::create_directories(dir + "dest");
        for (const char* f : {"Alien.avi", "Blade.avi", "Cobra.avi"})
            std::ofstream(dir + "films/" + f) << std::string(6 << 20, 'x');
        form = CreateMainWindow(ui, dir + "prog");
        form->CBHIDEAPI->setChecked(true);
        form->VOCAL->setChecked(false);
    }
    void TearDown() override
    {
        form.reset();
        MainWindow::RememberWindowState = false;
        MainWindow::WindowStateFile.clear();
        fs::remove_all(dir);
    }
    void AddFilms()
    {
        form->SLV1->SetFolder(dir + "films");
        form->SLV1->selectAll();
        form->ADDNAMES->click();
    }
    void AddDest(const std::string& folder)
    {
        form->SLV1->SetFolder(folder);
        form->ADDDEST->click();
    }
    QString DestHint(int row) const { return form->LDEST->topLevelItem(row)->toolTip(0); }
    QString EntryHint(int row) const { return form->LISTASORG->topLevelItem(row)->toolTip(0); }

    std::string dir;
    RecordingUi ui;
    std::unique_ptr<MainWindow> form;
};

} // namespace

// A destination short of room (a 12 MB disk for 18 MB of films): START
// COPIA asks once. "Non copiare" copies nothing; "Escludi" leaves it out;
// "Copia comunque" fills it, ends it at the first full write, goes on with
// the other destination and lists what is missing, with no box per file.
TEST_F(CopyWindowTest, ShortOfRoomAsksOnceAndAFullDiskIsEndedAndListed)
{
    VT_REAL_DISK_OR_SKIP(disk, test::DiskKind::Ext4, "PICCOLO", 12);
    AddFilms();
    AddDest(dir + "dest");
    AddDest(disk->Path());
    ASSERT_EQ(form->state().DestCount, 2);

    ui.choices = {2};
    form->SBCOPIA->click();
    EXPECT_EQ(ui.Count("choose"), 1);
    const auto asked = std::find_if(ui.events.begin(), ui.events.end(), [](const auto& e) { return e.kind == "choose"; });
    ASSERT_NE(asked, ui.events.end());
    const std::string question = asked->text;
    EXPECT_NE(question.find(disk->Path()), std::string::npos) << question;
    EXPECT_NE(question.find(": spazio libero "), std::string::npos) << question;
    EXPECT_EQ(question.find(dir + "dest"), std::string::npos) << question; // the roomy one is fine
    EXPECT_FALSE(fs::exists(dir + "dest/Alien.avi"));

    ui.choices = {1};
    form->SBCOPIA->click();
    EXPECT_EQ(ui.Count("choose"), 2);
    EXPECT_TRUE(fs::exists(dir + "dest/Cobra.avi"));
    EXPECT_FALSE(fs::exists(disk->Path() + "/Alien.avi"));
    EXPECT_EQ(DestHint(1), QStringLiteral("Esclusa prima della copia"));
    EXPECT_EQ(DestHint(0), QStringLiteral("Tutti gli elementi sono nella destinazione"));
    EXPECT_EQ(form->P100TOT->text(), QStringLiteral("100%"));
    EXPECT_TRUE(form->LNONCOPIATI->isHidden());

    ui.choices = {0};
    form->RBOVERWRITE->setChecked(true);
    form->SBCOPIA->click();
    EXPECT_EQ(ui.Count("choose"), 3);
    EXPECT_TRUE(ui.Messages().empty()) << ui.Messages()[0]; // no box per file
    EXPECT_TRUE(fs::exists(disk->Path() + "/Alien.avi"));
    EXPECT_FALSE(fs::exists(disk->Path() + "/Cobra.avi"));
    // Two films did not reach the small disk: one failed, one not tried.
    ASSERT_FALSE(form->LNONCOPIATI->isHidden());
    ASSERT_EQ(form->LNONCOPIATI->topLevelItemCount(), 2);
    EXPECT_EQ(form->LNONCOPIATI->topLevelItem(0)->text(0).toStdString(), dir + "films/Blade.avi");
    EXPECT_EQ(form->LNONCOPIATI->topLevelItem(0)->text(1).toStdString(), disk->Path());
    EXPECT_EQ(form->LNONCOPIATI->topLevelItem(1)->text(2),
              QStringLiteral("non tentato: il disco della destinazione è pieno"));
    EXPECT_TRUE(DestHint(1).startsWith(QStringLiteral("2 di 3 elementi non copiati (disco pieno")))
        << DestHint(1).toStdString();
    EXPECT_EQ(EntryHint(0).section('\n', 0, 0), QStringLiteral("Presente in ogni destinazione"));
    EXPECT_EQ(EntryHint(2).section('\n', 0, 0), QStringLiteral("Copiato solo in 1 di 2 destinazioni"));
    // Four of six films got where they were going: the total says so.
    EXPECT_EQ(form->P100TOT->text(), QStringLiteral("66%"));
    EXPECT_NE(form->LRIEPILOGO->text().indexOf(QStringLiteral("disco pieno: 1 elemento non tentato")), -1);
}

// While a job runs the window stays usable: the list being built does not
// reach the running job, a second START COPIA is refused with a message,
// closing the window asks first. Afterwards the copy tab shows the new list,
// and clearing a long list asks first and resets the job's figures.
TEST_F(CopyWindowTest, WindowStaysUsableWhileAJobRuns)
{
    AddFilms();
    AddDest(dir + "dest");
    form->show();
    form->SLV1->SetFolder(dir + "films");
    fs::create_directories(dir + "films/altro");
    std::ofstream(dir + "films/altro/Dune.txt") << "x";
    bool ran = false;
    int rowsDuring = -1;
    QTimer::singleShot(0, form.get(), [&] {
        ran = form->state().CopyRunning;
        form->SLV1->SetFolder(dir + "films/altro");
        form->SLV1->selectAll();
        form->ADDNAMES->click();
        rowsDuring = form->LISTASORG->topLevelItemCount();
        form->SBCOPIA->click();
        ui.replies = {false};
        form->close();
    });
    form->SBCOPIA->click();
    ASSERT_TRUE(ran);
    EXPECT_EQ(rowsDuring, 3); // the copy tab kept the running job
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{kCopyAlreadyRunningText});
    ASSERT_EQ(ui.Count("confirm"), 1);
    EXPECT_TRUE(form->isVisible()); // "No": the window stayed, the job ended
    EXPECT_TRUE(fs::exists(dir + "dest/Cobra.avi"));
    EXPECT_FALSE(fs::exists(dir + "dest/Dune.txt"));
    EXPECT_EQ(form->state().FileCount, 4);

    EXPECT_NE(form->TPASSATO->text(), QStringLiteral("0:00:00"));
    form->REMDEST->click(); // any change of the lists shows them on the copy tab
    EXPECT_EQ(form->LISTASORG->topLevelItemCount(), 4);
    EXPECT_EQ(form->TPASSATO->text(), QStringLiteral("0:00:00"));
    EXPECT_EQ(form->P100TOT->text(), QStringLiteral("0%"));
}

// A folder just opened has nothing selected: the bar says so.
TEST_F(CopyWindowTest, OpeningAFolderClearsTheSelectionCounters)
{
    form->SLV1->SetFolder(dir + "films");
    form->SLV1->selectAll();
    EXPECT_EQ(form->LBNUMSEL->text(), QStringLiteral("3"));
    form->SLV1->SetFolder(dir + "dest");
    EXPECT_EQ(form->LBNUMSEL->text(), QStringLiteral("0"));
    EXPECT_EQ(form->LBDIMSEL->text(), QStringLiteral("0  B"));
    EXPECT_FALSE(form->PREVIEW->isEnabled());
}

// Size, place, splitters, the last folder and the media list's sort come
// back; closing with changed settings asks whether to save them.
TEST_F(CopyWindowTest, TheWindowComesBackAsItWasLeft)
{
    MainWindow::RememberWindowState = true;
    MainWindow::WindowStateFile = dir + "state/vantaro/finestra.txt";
    form.reset();
    form = CreateMainWindow(ui, dir + "prog");
    form->show();
    form->resize(1000, 600);
    form->move(40, 30);
    form->Splitter1->setSizes({600, 390});
    form->SLV1->SetFolder(dir + "films");
    form->state().MediaSort.column = 2;
    const QList<int> split = form->Splitter1->sizes();

    form->CBVERINFILE->click(); // a changed setting
    ui.choices = {2};           // "Annulla": the window stays
    EXPECT_FALSE(form->close());
    EXPECT_FALSE(fs::exists(dir + "state/vantaro/finestra.txt"));
    ui.choices = {0}; // "Salva"
    EXPECT_TRUE(form->close());
    EXPECT_EQ(ui.Count("choose"), 2);
    EXPECT_TRUE(fs::exists(dir + "prog/VT_CFG.cfg"));
    ASSERT_TRUE(fs::exists(dir + "state/vantaro/finestra.txt"));

    form.reset();
    form = CreateMainWindow(ui, dir + "prog");
    form->show();
    QApplication::processEvents();
    EXPECT_EQ(form->size(), QSize(1000, 600));
    EXPECT_EQ(form->pos(), QPoint(40, 30));
    EXPECT_EQ(form->Splitter1->sizes(), split);
    EXPECT_EQ(form->SLV1->FolderPath(), dir + "films");
    EXPECT_EQ(form->state().MediaSort.column, 2);
    EXPECT_FALSE(form->CBVERINFILE->isChecked()); // the saved setting
    EXPECT_TRUE(form->close()); // nothing changed: no question
    EXPECT_EQ(ui.Count("choose"), 2);
}

// At the smallest window no control of the copy tab or of the setting
// pages lies on another, and each gets its own height.
TEST_F(CopyWindowTest, NothingOverlapsAtTheSmallestSize)
{
    form->show();
    form->resize(kMinWindowWidth, kMinWindowHeight);
    auto check = [&](QWidget* page) {
        QApplication::processEvents();
        std::vector<QWidget*> ws;
        for (QWidget* w : page->findChildren<QWidget*>())
            if (w->isVisible() && (qobject_cast<QAbstractButton*>(w) || w == form->STTIPOCOPIA))
                ws.push_back(w);
        ASSERT_FALSE(ws.empty());
        for (std::size_t i = 0; i < ws.size(); ++i) {
            const QRect a(ws[i]->mapTo(page, QPoint(0, 0)), ws[i]->size());
            EXPECT_GE(ws[i]->height(), ws[i]->minimumSizeHint().height()) << ws[i]->objectName().toStdString();
            for (std::size_t j = i + 1; j < ws.size(); ++j) {
                if (ws[i]->isAncestorOf(ws[j]) || ws[j]->isAncestorOf(ws[i]))
                    continue;
                const QRect b(ws[j]->mapTo(page, QPoint(0, 0)), ws[j]->size());
                EXPECT_FALSE(a.intersects(b)) << ws[i]->objectName().toStdString() << " / "
                                              << ws[j]->objectName().toStdString() << " on "
                                              << page->objectName().toStdString();
            }
        }
    };
    form->PageControl1->setCurrentWidget(form->TabSheet2);
    check(form->TabSheet2);
    form->PageControl1->setCurrentWidget(form->TabSheet3);
    for (QWidget* page : {form->TabSheet4, form->TabSheet5, form->TabSheet6}) {
        form->PageControl2->setCurrentWidget(page);
        check(page);
    }
}
