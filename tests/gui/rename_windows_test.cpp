#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <unistd.h>

#include "app/qt/MainWindow.h"
#include "platform/RecordingUi.h"
#include "platform/ShellRows.h"
#include "platform/qt/QtUiServices.h"
#include "rename/qt/AssistedRenameWindow.h"
#include "rename/qt/RenameDialog.h"

using namespace vt;
namespace fs = std::filesystem;

namespace {

class RenameWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        base = (fs::temp_directory_path() / ("vt_renwin_" + std::to_string(getpid()))).string();
        fs::remove_all(base);
        fs::create_directories(base + "/prog");
        fs::create_directories(base + "/film");
        folder = base + "/film";
        // The rename journal of these tests is their own.
        setenv("XDG_STATE_HOME", (base + "/state").c_str(), 1);
        form = CreateMainWindow(ui, base + "/prog/");
        ui.events.clear();
    }
    void TearDown() override
    {
        form.reset();
        fs::remove_all(base);
    }
    void File(const std::string& name, const std::string& bytes)
    {
        std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name)
    {
        std::ifstream in(folder + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void Key(QWidget* w, QEvent::Type type, int key)
    {
        QKeyEvent e(type, key, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }

    std::string base, folder;
    RecordingUi ui;
    std::unique_ptr<MainWindow> form;
};

} // namespace

TEST_F(RenameWindowsTest, SingleRenameWithTheToolsAndEnter)
{
    File("the.matrix.1999.cd1.AVI", "m");
    RenameDialog& d = *form->renameDialog;
    EXPECT_EQ(d.windowTitle(), "Vantaro - Rinomina singola");
    EXPECT_EQ(d.LBSOST->text(), "Sostituiti...");
    EXPECT_EQ(d.CBFIND->count(), 5);
    EXPECT_EQ(d.CBFIND->itemText(4), "spazio");
    EXPECT_EQ(d.CBSOST->itemText(1), "sottolineatura _");

    d.Fill(folder, "the.matrix.1999.cd1.AVI");
    d.show();
    EXPECT_EQ(d.STPATHREN->text().toStdString(), folder);
    EXPECT_EQ(d.EDOLDNAME->text(), "the.matrix.1999.cd1.AVI");
    EXPECT_TRUE(d.RBCD1->isChecked());
    EXPECT_FALSE(d.RBCD2->isChecked());
    EXPECT_FALSE(d.SBUNDO->isEnabled());
    EXPECT_EQ(d.EDNEWNAME->selectedText(), "the.matrix.1999.cd1.AVI");

    d.SBPULISCI->click();
    EXPECT_EQ(d.EDNEWNAME->text(), "the matrix 1999 cd1.AVI");
    EXPECT_EQ(d.LBSOST->text(), "Caratteri sostituiti = 3");
    EXPECT_TRUE(d.SBUNDO->isEnabled());
    d.BitBtn2->click();
    EXPECT_EQ(d.EDNEWNAME->text(), "The matrix 1999 cd1.AVI");
    d.EDNEWNAME->setSelection(15, 4); // " cd1"
    d.BitBtn5->click();
    EXPECT_EQ(d.EDNEWNAME->text(), "The matrix 1999 - CD1.AVI");

    // "Crea Nome" without a selection beeps; "Aggiungi" on a CD name complains.
    d.EDNEWNAME->deselect();
    d.BitBtn6->click();
    d.BitBtn4->click();
    ASSERT_EQ(ui.events.size(), 2u);
    EXPECT_EQ(ui.events[0].kind, "beep");
    EXPECT_EQ(ui.events[1], (RecordingUi::Event{"message", MsgIcon::Error, "CDx già presente"}));
    EXPECT_EQ(d.EDNEWNAME->text(), "The matrix 1999 - CD1.AVI");

    // Undo brings back the current name in one step.
    d.SBUNDOClick();
    EXPECT_EQ(d.EDNEWNAME->text(), "the.matrix.1999.cd1.AVI");
    EXPECT_FALSE(d.SBUNDO->isEnabled());
    d.EDNEWNAME->setText("The Matrix - CD1.avi"); // typed
    EXPECT_TRUE(d.SBUNDO->isEnabled());

    // An Enter released without its press here does nothing.
    Key(d.EDNEWNAME, QEvent::KeyRelease, Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());
    Key(d.EDNEWNAME, QEvent::KeyPress, Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());
    Key(d.EDNEWNAME, QEvent::KeyRelease, Qt::Key_Return);
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(d.Renamed());
    EXPECT_EQ(Read("The Matrix - CD1.avi"), "m");
    EXPECT_FALSE(fs::exists(folder + "/the.matrix.1999.cd1.AVI"));
    EXPECT_EQ(ui.events.size(), 2u);
}

TEST_F(RenameWindowsTest, SingleRenameNeverReplacesAndKeepsTheDialogOnFailure)
{
    File("a.avi", "a");
    File("b.avi", "b");
    File("Titolo.avi", "t");
    RenameDialog& d = *form->renameDialog;

    // Through Execute and the shell rows, as the main window opens it.
    VectorRows rows(folder, {{"a.avi"}, {"b.avi", true}});
    // A refused rename says why on a second line and leaves the dialog
    // open with the typed name.
    QTimer::singleShot(0, &d, [&] {
        EXPECT_TRUE(d.isVisible());
        EXPECT_FALSE(d.RBCD1->isChecked() || d.RBCD2->isChecked());
        d.EDNEWNAME->setText("a.avi");
        d.SBRENOK->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.EDNEWNAME->text(), "a.avi");
        d.SBRENABORT->click();
    });
    EXPECT_FALSE(d.Execute(rows));
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(ui.Messages(),
              std::vector<std::string>{"Rinomina fallita !\nEsiste già un file o una cartella con questo nome."});
    EXPECT_EQ(Read("a.avi"), "a");
    EXPECT_EQ(Read("b.avi"), "b");

    // Letter case only, and a second opening with CD2 from the name.
    ui.events.clear();
    QTimer::singleShot(0, &d, [&] {
        EXPECT_FALSE(d.SBUNDO->isEnabled());
        d.BitBtn3->click();
        d.SBRENOK->click();
    });
    EXPECT_TRUE(d.Execute(folder, "Titolo.avi"));
    EXPECT_TRUE(ui.events.empty());
    EXPECT_EQ(Read("titolo.avi"), "t");
    EXPECT_FALSE(fs::exists(folder + "/Titolo.avi"));

    File("Film - CD2.avi", "f");
    d.Fill(folder, "Film - CD2.avi");
    d.show();
    EXPECT_TRUE(d.RBCD2->isChecked());
    EXPECT_FALSE(d.RBCD1->isChecked());
    d.SBRENABORT->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(d.Renamed());
    EXPECT_EQ(Read("Film - CD2.avi"), "f");
    // The substitution's state stays from one opening to the next.
    EXPECT_EQ(d.CBFIND->currentIndex(), 0);
}

// "Annulla ultima rinomina" gives back the name of the last rename, in the
// dialog and in the assisted window alike, and says so.
TEST_F(RenameWindowsTest, UndoOfTheLastRenameInBothWindows)
{
    File("vecchio.avi", "v");
    RenameDialog& d = *form->renameDialog;
    QTimer::singleShot(0, &d, [&] {
        d.EDNEWNAME->setText("nuovo.avi");
        d.SBRENOK->click();
    });
    EXPECT_TRUE(d.Execute(folder, "vecchio.avi"));
    ASSERT_EQ(Read("nuovo.avi"), "v");

    QTimer::singleShot(0, &d, [&] {
        EXPECT_EQ(d.SBRENUNDO->text().toStdString(), "Annulla ultima rinomina");
        d.SBRENUNDO->click();
        d.SBRENABORT->click();
    });
    d.Execute(folder, "nuovo.avi");
    EXPECT_EQ(Read("vecchio.avi"), "v");
    EXPECT_FALSE(fs::exists(folder + "/nuovo.avi"));
    ASSERT_FALSE(ui.Messages().empty());
    EXPECT_EQ(ui.Messages().back(), "Annullata la rinomina n. 1: 1 nome ripristinato.");

    // Nothing left to undo: the assisted window says so and stays open.
    AssistedRenameWindow& w = *form->assistedRenameWindow;
    w.SBRENUNDOClick();
    EXPECT_EQ(ui.Messages().back(), "Nessuna rinomina da annullare.");
}

TEST_F(RenameWindowsTest, AssistedRenameDoubleClickSelectAndAccept)
{
    File("The.Matrix.1999.DivX.[DVD].cd1.avi", "m");
    File("Il.Padrino.AVI", "p");
    File("notes.txt", "n");
    AssistedRenameWindow& w = *form->assistedRenameWindow;
    EXPECT_EQ(w.windowTitle(), "Vantaro - Rinomina Assistita Titoli");
    EXPECT_EQ(w.SBSELTIT->text(), "Titolo = &Selez. + DVD + CD n");
    EXPECT_TRUE(w.EDSELEDIT->isHidden());
    EXPECT_EQ(w.EDSELEDIT->text(), "EDSELEDIT");

    w.Fill(FolderRows(folder));
    w.show();
    ASSERT_EQ(w.LVAREN->topLevelItemCount(), 2);
    QTreeWidgetItem* padrino = w.LVAREN->topLevelItem(0);
    QTreeWidgetItem* matrix = w.LVAREN->topLevelItem(1);
    EXPECT_EQ(padrino->text(AssistedRenameWindow::ColNewTitle), "Il Padrino");
    EXPECT_EQ(padrino->text(AssistedRenameWindow::ColOldTitle), "Il.Padrino");
    EXPECT_EQ(padrino->text(AssistedRenameWindow::ColExt), ".avi");
    EXPECT_EQ(matrix->text(AssistedRenameWindow::ColNewTitle), "The Matrix 1999 DivX [DVD] - CD1");
    EXPECT_EQ(matrix->text(AssistedRenameWindow::ColCD), " - CD1");
    EXPECT_EQ(matrix->text(AssistedRenameWindow::ColDVD), "DVD");
    EXPECT_EQ(matrix->checkState(0), Qt::Unchecked);
    EXPECT_FALSE(w.SBCD1ADD->isEnabled());

    // Double click, select, the button.
    matrix->setSelected(true);
    EXPECT_TRUE(w.SBCD1ADD->isEnabled() && w.SBDVDCUT->isEnabled());
    w.SBCD1ADD->click();
    EXPECT_EQ(ui.events, (std::vector<RecordingUi::Event>{{"message", MsgIcon::Error, "Marca CD già presente"}}));
    w.LVARENDblClick();
    ASSERT_TRUE(w.EDSELEDIT->isVisible());
    EXPECT_EQ(w.EDSELEDIT->text(), "The Matrix 1999 DivX [DVD] - CD1");
    EXPECT_EQ(w.EDSELEDIT->width(), w.LVAREN->columnWidth(0));
    w.EDSELEDIT->setSelection(0, 10);
    w.SBSELTIT->click();
    EXPECT_TRUE(w.EDSELEDIT->isHidden());
    EXPECT_EQ(matrix->text(AssistedRenameWindow::ColNewTitle), "The Matrix [DVD] - CD1");
    EXPECT_EQ(matrix->checkState(0), Qt::Checked);
    EXPECT_TRUE(w.Rows()[1].Ticked);
    // With the editor hidden the button does nothing.
    w.SBSELTIT->click();
    EXPECT_EQ(matrix->text(AssistedRenameWindow::ColNewTitle), "The Matrix [DVD] - CD1");

    // A ticked row keeps its title through "AUTO"; the padlock locks it.
    w.RBAU->setChecked(true);
    w.SBAPPLICAF->click();
    EXPECT_EQ(padrino->text(0), "IL PADRINO");
    EXPECT_EQ(matrix->text(0), "The Matrix [DVD] - CD1");
    w.SBLOCK->click();
    EXPECT_FALSE(w.SBAPPLICAF->isEnabled());
    w.SBLOCK->click();
    EXPECT_TRUE(w.SBAPPLICAF->isEnabled());
    w.CBGDVD->setChecked(false);
    EXPECT_TRUE(w.Panel4->isHidden());
    w.CBGDVD->setChecked(true);
    EXPECT_FALSE(w.Panel4->isHidden());

    // The tick box of the list reaches the row.
    padrino->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(w.Rows()[0].Ticked);
    w.SBRENOK->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(ui.events.size(), 1u);
    EXPECT_EQ(Read("The Matrix [DVD] - CD1.avi"), "m");
    EXPECT_EQ(Read("IL PADRINO.avi"), "p");
    EXPECT_FALSE(fs::exists(folder + "/Il.Padrino.AVI"));
    EXPECT_FALSE(w.Rows()[0].Ticked);
}

TEST_F(RenameWindowsTest, AssistedRenameStaysOpenWhenARenameFails)
{
    File("Uno.avi", "1");
    File("Due.avi", "2");
    AssistedRenameWindow& w = *form->assistedRenameWindow;
    w.Fill(FolderRows(folder));
    w.show();
    ASSERT_EQ(w.LVAREN->topLevelItemCount(), 2);
    w.PUMCHECKALL->trigger();
    for (QTreeWidgetItem* item : {w.LVAREN->topLevelItem(0), w.LVAREN->topLevelItem(1)})
        EXPECT_EQ(item->checkState(0), Qt::Checked);
    for (auto& r : w.Rows())
        r.NewTitle = "Stesso";
    w.SBRENOKClick();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(ui.events, (std::vector<RecordingUi::Event>{
                             {"message", MsgIcon::None,
                              "ERRORE ! : 1 files NON rinominati !\r   (rimasti spuntati nella lista"}}));
    EXPECT_EQ(w.LVAREN->topLevelItem(0)->checkState(0), Qt::Unchecked); // Due, renamed
    EXPECT_EQ(w.LVAREN->topLevelItem(1)->checkState(0), Qt::Checked);   // Uno, left ticked
    EXPECT_EQ(Read("Stesso.avi"), "2");
    EXPECT_EQ(Read("Uno.avi"), "1");

    // Inverting the ticks leaves only the row already renamed: its file is gone.
    ui.events.clear();
    w.PUMINVERTCHECK->trigger();
    w.SBRENOKClick();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(ui.Messages().size(), 1u);
    w.PUMUNCHECKALL->trigger();
    w.SBRENOKClick();
    EXPECT_FALSE(w.isVisible());

    // A folder without AVI files: an empty list, and the button closes at once.
    fs::remove_all(folder);
    fs::create_directories(folder);
    File("a.txt", "");
    bool closedAtOnce = false;
    QTimer::singleShot(0, &w, [&] {
        EXPECT_EQ(w.LVAREN->topLevelItemCount(), 0);
        w.SBRENOK->click();
        closedAtOnce = !w.isVisible();
    });
    w.Execute(FolderRows(folder));
    EXPECT_TRUE(closedAtOnce);
    EXPECT_EQ(w.width(), form->width());
}

// The assisted window lists the video types of the Setting tab, and the
// name it writes is the one its list shows, with no blank before the
// extension.
TEST_F(RenameWindowsTest, AssistedRenameListsTheChosenTypesAndWritesWhatItShows)
{
    File("punto.nel.nome.finale..avi", "1");
    File("Serie.MKV", "2");
    File("Nota.txt", "");
    form->EDVIDEOEXT->setText("avi mkv");
    form->SLV1->SetFolder(folder);
    AssistedRenameWindow& w = *form->assistedRenameWindow;
    std::vector<std::pair<std::string, std::string>> shown; // title and extension as listed
    QTimer::singleShot(0, &w, [&] {
        for (int i = 0; i < w.LVAREN->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = w.LVAREN->topLevelItem(i);
            shown.emplace_back(item->text(AssistedRenameWindow::ColNewTitle).toStdString(),
                               item->text(AssistedRenameWindow::ColExt).toStdString());
        }
        w.PUMCHECKALL->trigger();
        w.SBRENOK->click();
        if (w.isVisible())
            w.reject();
    });
    form->SBRENWIZ->click();
    std::sort(shown.begin(), shown.end());
    ASSERT_EQ(shown, (std::vector<std::pair<std::string, std::string>>{{"Serie", ".mkv"},
                                                                        {"punto nel nome finale", ".avi"}}));
    for (const auto& [title, ext] : shown)
        EXPECT_TRUE(fs::exists(folder + "/" + title + ext)) << title << ext;
    EXPECT_TRUE(fs::exists(folder + "/Nota.txt"));
    EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(RenameWindowsTest, NameThatIsNotUtf8KeepsItsBytesWhereNotTyped)
{
    // "Caf\xE9 (1999).avi": a Latin-1 byte the edit shows as U+FFFD. Typing
    // anywhere else in the name keeps that byte; a name where the
    // replacement characters no longer stand one for one for the bytes
    // they replaced is refused.
    const std::string old = "Caf\xE9 (1999).avi";
    File(old, "c");
    RenameDialog& d = *form->renameDialog;
    QTimer::singleShot(0, &d, [&] {
        QString t = d.EDNEWNAME->text();
        t.replace(QStringLiteral("1999"), QStringLiteral("2001"));
        d.EDNEWNAME->setText(t);
        EXPECT_EQ(d.EDNEWNAME->Name(), "Caf\xE9 (2001).avi");
        EXPECT_FALSE(d.EDNEWNAME->LostBytes());
        d.SBRENOK->click();
    });
    EXPECT_TRUE(d.Execute(folder, old));
    EXPECT_EQ(Read("Caf\xE9 (2001).avi"), "c");

    QTimer::singleShot(0, &d, [&] {
        d.EDNEWNAME->setText(QStringLiteral("X") + d.EDNEWNAME->text() + QStringLiteral("Y"));
        EXPECT_FALSE(d.EDNEWNAME->LostBytes()); // only the two ends were typed
        EXPECT_EQ(d.EDNEWNAME->Name(), "XCaf\xE9 (2001).aviY");
        // One more replacement character pasted in, typed on both sides.
        d.EDNEWNAME->setText(QStringLiteral("K") + d.EDNEWNAME->text() + QChar(QChar::ReplacementCharacter));
        EXPECT_TRUE(d.EDNEWNAME->LostBytes());
        d.SBRENOK->click();
        EXPECT_TRUE(d.isVisible());
        d.SBRENABORT->click();
    });
    EXPECT_FALSE(d.Execute(folder, "Caf\xE9 (2001).avi"));
    EXPECT_EQ(Read("Caf\xE9 (2001).avi"), "c");
    ASSERT_FALSE(ui.Messages().empty());
    EXPECT_EQ(ui.Messages().back().rfind("Rinomina fallita !\n", 0), 0u);
}

// Both windows take a film's sidecars along: the assisted window shows them
// under their film with the names they will get; the single dialog renames
// the group or, when a sidecar's new name is taken, nothing and says which.
TEST_F(RenameWindowsTest, SidecarsGoWithTheirFilmInBothWindows)
{
    for (const char* n : {"the.matrix.avi", "the.matrix.ita.forced.srt", "the.matrix-poster.jpg", "Alien.avi",
                          "Alien.srt", "Nuovo.srt"})
        File(n, n);
    form->EDSIDECAREXT->setText("");
    form->SLV1->SetFolder(folder);
    AssistedRenameWindow& w = *form->assistedRenameWindow;
    std::vector<std::string> children;
    QTimer::singleShot(0, &w, [&] {
        const QTreeWidgetItem* matrix = w.LVAREN->topLevelItem(1);
        for (int k = 0; k < matrix->childCount(); ++k)
            children.push_back(matrix->child(k)->text(AssistedRenameWindow::ColOldTitle).toStdString() + " -> " +
                               matrix->child(k)->text(AssistedRenameWindow::ColNewTitle).toStdString());
        w.LVAREN->topLevelItem(1)->setCheckState(AssistedRenameWindow::ColNewTitle, Qt::Checked);
        w.SBRENOK->click();
        if (w.isVisible())
            w.reject();
    });
    form->SBRENWIZ->click();
    EXPECT_EQ(children, (std::vector<std::string>{"the.matrix-poster.jpg -> the matrix-poster.jpg",
                                                  "the.matrix.ita.forced.srt -> the matrix.ita.forced.srt"}));
    EXPECT_EQ(Read("the matrix.ita.forced.srt"), "the.matrix.ita.forced.srt");
    EXPECT_EQ(Read("the matrix-poster.jpg"), "the.matrix-poster.jpg");

    RenameDialog& d = *form->renameDialog;
    d.SetSidecarRule(VideoTypes(), SidecarTypes());
    d.Fill(folder, "Alien.avi");
    d.EDNEWNAME->setText("Nuovo.avi");
    d.SBRENOKClick();
    ASSERT_FALSE(ui.Messages().empty());
    EXPECT_EQ(ui.Messages().back(),
              "Rinomina fallita !\nIl nome \"Nuovo.srt\" è già preso: nessun file del gruppo è stato rinominato.");
    EXPECT_EQ(Read("Alien.avi"), "Alien.avi");
    fs::remove(folder + "/Nuovo.srt");
    d.SBRENOKClick();
    EXPECT_EQ(Read("Nuovo.avi"), "Alien.avi");
    EXPECT_EQ(Read("Nuovo.srt"), "Alien.srt");
}
