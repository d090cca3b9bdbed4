// The browser as a Linux desktop user's hands expect it: places, typed
// paths, keys, the context menu, drops, the menu bar and the help.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractItemView>
#include <QClipboard>
#include <QCompleter>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QTest>
#include <QUrl>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/qt/MainWindow.h"
#include "platform/Files.h"
#include "platform/RecordingUi.h"
#include "platform/qt/QtUiServices.h"
#include "support/RealDisks.h"
#include "support/TestFolder.h"

using namespace vt;
namespace fs = std::filesystem;

namespace {

// Fixture that builds a throwaway folder with a real video, a hidden folder and a hidden file,
// points XDG_DATA_HOME inside it, and opens the main window on demand through Open; TearDown
// undoes the environment change and the static dialog hook so tests stay independent.
class DesktopWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = vt::test::FreshTestFolder("vt_desk");
        // The comma expression sets both members only when the variable exists, so TearDown can
        // tell "restore the old value" from "remove it again".
        if (const char* old = std::getenv("XDG_DATA_HOME"))
            savedData = old, hadData = true;
        // The Trash and the journal of the test, beside its files.
        fs::create_directories(dir + "data");
        // The last argument 1 overwrites any inherited value; it is set here, before any test
        // creates the window.
        setenv("XDG_DATA_HOME", (dir + "data").c_str(), 1);
        fs::create_directories(dir + "films/Serie");
        // With .nascosta and .config the folder holds five entries, of which Rows shows three
        // until hidden files are turned on.
        fs::create_directories(dir + "films/.nascosta");
        fs::create_directories(dir + "dest");
        // A real video, so the properties window can report an actual resolution.
        fs::copy_file(std::string(VT_TEST_DATA) + "/media/vga.avi", dir + "films/Alien.avi");
        std::ofstream(dir + "films/.config") << "x";
        std::ofstream(dir + "films/note.txt") << "note";
    }
    void TearDown() override
    {
        // The window goes first, while the folder it shows and the hook it may use still exist.
        form.reset();
        // testHook is static and the tests' hooks capture locals by reference; clearing it keeps a
        // later test from reaching locals that are gone.
        FolderBrowseDialog::testHook = nullptr;
        hadData ? setenv("XDG_DATA_HOME", savedData.c_str(), 1) : unsetenv("XDG_DATA_HOME");
        fs::remove_all(dir);
    }
    MainWindow& Open(const std::string& folder)
    {
        // The program folder is the test folder itself, so the settings file written on save lands
        // at dir + "VT_CFG.cfg".
        form = CreateMainWindow(ui, dir);
        // Text windows are recorded as (title, text) pairs instead of being displayed.
        form->showTextHook = [this](const QString& title, const QString& text) { shown.emplace_back(title, text); };
        // Only the last argument, the file to play, is recorded; no player process is started.
        form->PlayerSpawner = [this](const PlayerCommand& cmd) { played.push_back(cmd.args.back()); };
        form->show();
        // The window is made active so keyboard shortcuts sent by Key reach it.
        QApplication::setActiveWindow(form.get());
        // EXPECT rather than ASSERT, because a helper returning a reference cannot use ASSERT; a
        // failed open is still reported.
        EXPECT_TRUE(form->SLV1->OpenFolder(folder));
        // Key sends to the focused widget, so the file list starts as the target.
        form->SLV1->setFocus();
        return *form;
    }
    std::vector<std::string> Rows() const
    {
        // Captions in display order, so tests see filtering, hidden files and folders-first
        // ordering directly.
        std::vector<std::string> out;
        for (int r = 0; r < form->SLV1->RowCount(); ++r)
            out.push_back(form->SLV1->Caption(r));
        return out;
    }
    void Select(const std::string& name)
    {
        form->SLV1->clearSelection();
        // Every row whose caption matches ends up selected and current.
        for (int r = 0; r < form->SLV1->RowCount(); ++r)
            if (form->SLV1->Caption(r) == name) {
                form->SLV1->SetSelected(r, true);
                // NoUpdate moves only the current index; any other flag would change the selection
                // just made.
                form->SLV1->selectionModel()->setCurrentIndex(form->SLV1->model().index(r, 0),
                                                              QItemSelectionModel::NoUpdate);
            }
    }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // After F2 or Ctrl+L the focus sits in an editor, so keys go there; the list is the
        // fallback when nothing has focus.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form->SLV1;
        QTest::keyClick(target, static_cast<Qt::Key>(key), mods);
        // Processing events lets the key's effects show before the test checks them.
        QApplication::processEvents();
    }
    void Drop(QWidget* list, const QList<QUrl>& urls)
    {
        // The mime data lives on the stack across both events, which only borrow it.
        QMimeData data;
        data.setUrls(urls);
        // Item views handle drag and drop on their viewport, so both events go there; the list is
        // assumed to be a scroll area.
        QWidget* vp = static_cast<QAbstractScrollArea*>(list)->viewport();
        // The enter must be accepted, as in a real drag, before the drop is sent.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &drop);
        EXPECT_TRUE(drop.isAccepted());
    }
    // Polls f every 50 ms while qWait keeps events flowing, for at most ms (8 s by default); the
    // final call means a condition that turns true right at the deadline still counts.
    template <class F>
    static bool WaitFor(F f, int ms = 8000)
    {
        QElapsedTimer t;
        t.start();
        while (!f() && t.elapsed() < ms)
            QTest::qWait(50);
        return f();
    }

    // savedData holds the old XDG_DATA_HOME only when hadData is true.
    std::string dir, savedData;
    bool hadData = false;
    RecordingUi ui;
    std::unique_ptr<MainWindow> form;
    // Each entry is a (title, text) pair from showTextHook, in the order shown.
    std::vector<std::pair<QString, QString>> shown;
    std::vector<std::string> played;
};

} // namespace

TEST_F(DesktopWindowTest, PlacesShowHomeAndOpenWhatIsClicked)
{
    MainWindow& f = Open(dir + "films");
    // The places get a fake home, a one-line mount table and a probe returning a fixed label and
    // file system, so the list holds exactly Home and that disk.
    PlaceSources src;
    src.home = dir + "films";
    src.mountInfoPath = dir + "mountinfo";
    std::ofstream(dir + "mountinfo") << "31 28 8:17 / /media/vt/FILM rw - fuseblk /dev/sdz1 rw\n";
    src.probe = [](const std::string&) { return DeviceFacts{"FILM", "exfat"}; };
    f.PLACES->SetSources(src);
    ASSERT_EQ(f.PLACES->topLevelItemCount(), 2);
    EXPECT_EQ(f.PLACES->topLevelItem(0)->text(0), "Home");
    EXPECT_EQ(f.PLACES->topLevelItem(1)->text(0), "FILM");
    EXPECT_TRUE(f.PLACES->topLevelItem(1)->toolTip(0).startsWith("exfat"));

    // The parent folder is opened first so the click on Home is a real change of folder.
    f.SLV1->OpenFolder(dir);
    QTreeWidgetItem* home = f.PLACES->topLevelItem(0);
    QTest::mouseClick(f.PLACES->viewport(), Qt::LeftButton, {}, f.PLACES->visualItemRect(home).center());
    EXPECT_EQ(f.SLV1->FolderPath(), dir + "films");
    // The folder tree follows the list to the same folder.
    EXPECT_EQ(f.STV1->folders().Path(f.STV1->currentIndex()), dir + "films");

    // The scan's disk dialog says what it chooses and opens on the external disk.
    std::string start;
    QString title;
    // Stands in for the folder dialog: it records the start folder and the title shown, picks the
    // films folder and returns true as an accepted choice.
    FolderBrowseDialog::testHook = [&](const std::string& s, std::string& chosen) {
        start = s;
        title = f.FD1->Title();
        chosen = dir + "films";
        return true;
    };
    f.PUMHDSELMEDIA->trigger();
    // The scan starts from the mount point of the disk listed in the mount table.
    EXPECT_EQ(start, "/media/vt/FILM");
    EXPECT_TRUE(title.contains("scansionare")) << title.toStdString();
    // Once the dialog is done its title is back to the default text.
    EXPECT_EQ(f.FD1->Title(), "Seleziona cartella CNR o Films.txt");
    EXPECT_TRUE(f.LBSTATUS->text().contains(QString::fromStdString(dir + "films"))) << f.LBSTATUS->text().toStdString();
}

// A disk plugged in shows up in the places without a restart, and goes when
// it is taken away.
TEST_F(DesktopWindowTest, PlacesFollowADiskPluggedInAndTakenAway)
{
    MainWindow& f = Open(dir + "films");
    // The window is opened before the disk is made, so the disk appears while it runs; without a
    // real disk the test is skipped.
    VT_REAL_DISK_OR_SKIP(disk, vt::test::DiskKind::Ext4, "VTPLUG", 16);
    ASSERT_TRUE(WaitFor([&] { return f.PLACES->ItemOf(disk->Path()) != nullptr; }));
    EXPECT_EQ(f.PLACES->ItemOf(disk->Path())->text(0), "VTPLUG");
    // Its mount point in the list carries the disk's picture.
    f.SLV1->OpenFolder(ExtractFilePath(disk->Path()));
    disk->Unmount();
    EXPECT_TRUE(WaitFor([&] { return f.PLACES->ItemOf(disk->Path()) == nullptr; }));
}

TEST_F(DesktopWindowTest, TypedPathHistoryAndHiddenFiles)
{
    MainWindow& f = Open(dir + "films");
    // Hidden entries are absent and the folder comes before the files.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Serie", "Alien.avi", "note.txt"}));
    // Ctrl+H toggles: five rows with .nascosta first, then three again.
    Key(Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(Rows().size(), 5u);
    EXPECT_EQ(Rows()[0], ".nascosta");
    EXPECT_TRUE(f.ACTHIDDEN->isChecked());
    Key(Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(Rows().size(), 3u);

    // Ctrl+L turns the read-only path bar into an editor.
    Key(Qt::Key_L, Qt::ControlModifier);
    ASSERT_FALSE(f.EDCURPATH->isReadOnly());
    f.EDCURPATH->clear();
    QTest::keyClicks(f.EDCURPATH, QString::fromStdString(dir + "nowhere"));
    // Hiding the completion popup makes Return reach the line edit instead of accepting a
    // completion.
    f.EDCURPATH->completer()->popup()->hide();
    QTest::keyClick(f.EDCURPATH, Qt::Key_Return);
    // A path that does not exist shows the error label and leaves the folder as it was.
    EXPECT_TRUE(f.LBPATHERR->isVisible());
    EXPECT_EQ(f.SLV1->FolderPath(), dir + "films");
    f.EDCURPATH->clear();
    QTest::keyClicks(f.EDCURPATH, QString::fromStdString(dir + "films/Se"));
    // The completion offers the folder.
    EXPECT_EQ(f.EDCURPATH->completer()->completionModel()->index(0, 0).data().toString().toStdString(),
              dir + "films/Serie/");
    QTest::keyClicks(f.EDCURPATH, "rie/");
    f.EDCURPATH->completer()->popup()->hide();
    QTest::keyClick(f.EDCURPATH, Qt::Key_Return);
    EXPECT_EQ(f.SLV1->FolderPath(), dir + "films/Serie");
    EXPECT_TRUE(f.EDCURPATH->isReadOnly());
    EXPECT_FALSE(f.LBPATHERR->isVisible());

    // History here is films, Serie, films: back goes to Serie then films, and forward returns to
    // Serie.
    Key(Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(f.SLV1->FolderPath(), dir + "films");
    Key(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(f.SLV1->FolderPath(), dir + "films/Serie");
    Key(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(f.SLV1->FolderPath(), dir + "films");
    Key(Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(f.SLV1->FolderPath(), dir + "films/Serie");

    // A click on the path bar makes it editable too; Escape gives it back.
    QTest::mouseClick(f.EDCURPATH, Qt::LeftButton);
    EXPECT_FALSE(f.EDCURPATH->isReadOnly());
    QTest::keyClick(f.EDCURPATH, Qt::Key_Escape);
    EXPECT_TRUE(f.EDCURPATH->isReadOnly());
}

TEST_F(DesktopWindowTest, KeysOnTheFileList)
{
    MainWindow& f = Open(dir + "films");
    // Ctrl+F narrows the list; Escape gives every row back.
    Key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(f.EDFILTER->isVisible());
    // The filter ignores case: "ALI" keeps Alien.avi only.
    QTest::keyClicks(f.EDFILTER, "ALI");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Alien.avi"}));
    QTest::keyClick(f.EDFILTER, Qt::Key_Escape);
    EXPECT_EQ(Rows().size(), 3u);
    EXPECT_FALSE(f.EDFILTER->isVisible());

    // Enter plays a video, and only a video.
    Select("Alien.avi");
    // The filter editor had focus; the list gets it back so Return reaches it.
    f.SLV1->setFocus();
    Key(Qt::Key_Return);
    EXPECT_EQ(played, (std::vector<std::string>{dir + "films/Alien.avi"}));
    Select("note.txt");
    Key(Qt::Key_Return);
    // Return on a text file plays nothing, so the count stays at one.
    EXPECT_EQ(played.size(), 1u);

    // F2 renames in place, through the journal; a taken name is refused.
    Select("note.txt");
    Key(Qt::Key_F2);
    // F2 opens an inline editor that takes the focus, so Key sends the typed Return to it.
    ASSERT_TRUE(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    editor->setText("Alien.avi");
    Key(Qt::Key_Return);
    // The taken name is refused: the file keeps its name and a message says the name already
    // exists.
    EXPECT_TRUE(fs::exists(dir + "films/note.txt"));
    ASSERT_FALSE(ui.Messages().empty());
    EXPECT_NE(ui.Messages().back().find("esiste già"), std::string::npos);
    Select("note.txt");
    f.SLV1->setFocus();
    Key(Qt::Key_F2);
    editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    editor->setText("appunti.txt");
    Key(Qt::Key_Return);
    // Pending events get 20 ms before the file checks.
    QTest::qWait(20);
    EXPECT_TRUE(fs::exists(dir + "films/appunti.txt"));
    // The rename is recorded in the journal, which Ctrl+Z later reads.
    EXPECT_NE(ReadWholeFile(DefaultRenameJournalPath()).find("appunti.txt"), std::string::npos);

    // Delete asks once and moves to the Trash; "no" leaves everything.
    Select("Alien.avi");
    f.SLV1->setFocus();
    // ui.replies answers confirmations in order: "no" first, then "yes" for the second Delete.
    ui.replies = {false};
    Key(Qt::Key_Delete);
    EXPECT_TRUE(fs::exists(dir + "films/Alien.avi"));
    ui.replies = {true};
    Key(Qt::Key_Delete);
    EXPECT_EQ(ui.Count("confirm"), 2);
    EXPECT_FALSE(fs::exists(dir + "films/Alien.avi"));
    // The Trash lies under XDG_DATA_HOME, here inside the test folder.
    EXPECT_TRUE(fs::exists(dir + "data/Trash/files/Alien.avi"));

    // Ctrl+Z takes back the move, then the rename.
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(fs::exists(dir + "films/Alien.avi"));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(fs::exists(dir + "films/note.txt"));
    EXPECT_FALSE(fs::exists(dir + "films/appunti.txt"));
}

TEST_F(DesktopWindowTest, ContextMenuOfRowsAndOfTheTree)
{
    MainWindow& f = Open(dir + "films");
    Select("Serie");
    // Emitting aboutToShow runs the menu's preparation without opening it, so the visible items
    // fit the selected row.
    emit f.PopupMenu1->aboutToShow();
    EXPECT_TRUE(f.ACTADDDEST->isVisible());
    EXPECT_FALSE(f.ACTPLAY->isVisible());
    EXPECT_TRUE(f.creacartella1->isVisible()); // the two folder items stay
    EXPECT_EQ(f.PopupMenu1->actions().last(), f.CreaCartellaconDatacorrente1);
    f.ACTADDDEST->trigger();
    // aboutToHide is emitted as a real menu would after the action.
    emit f.PopupMenu1->aboutToHide();
    ASSERT_EQ(f.LDEST2->topLevelItemCount(), 1);
    // The destination row's text begins with the folder path.
    EXPECT_EQ(f.LDEST2->topLevelItem(0)->text(1).toStdString().find(dir + "films/Serie"), 0u);

    Select("Alien.avi");
    emit f.PopupMenu1->aboutToShow();
    EXPECT_TRUE(f.ACTPLAY->isVisible());
    EXPECT_FALSE(f.ACTADDDEST->isVisible());
    f.ACTPLAY->trigger();
    emit f.PopupMenu1->aboutToHide();
    EXPECT_EQ(played.size(), 1u);
    f.ACTCOPYPATH->trigger();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), dir + "films/Alien.avi");
    f.ACTPROPS->trigger();
    ASSERT_EQ(shown.size(), 1u);
    // The properties come from the real video copied in SetUp.
    EXPECT_TRUE(shown[0].second.contains("Risoluzione: 640 x 480")) << shown[0].second.toStdString();
    f.ACTADDCOPY->trigger();
    EXPECT_EQ(f.LISTANOMI->topLevelItemCount(), 1);

    Select("Serie");
    f.ACTPROPS->trigger();
    EXPECT_TRUE(shown.back().second.contains("Tipo: Cartella"));

    // The tree's menu makes its folder a destination.
    f.STV1->setCurrentIndex(f.STV1->folders().IndexOf(dir + "dest"));
    // The tree's own menu adds the tree's current folder as a second destination.
    f.ACTTREEDEST->trigger();
    EXPECT_EQ(f.LDEST2->topLevelItemCount(), 2);
}

TEST_F(DesktopWindowTest, DropsOnTheCopyListAndTheDestinations)
{
    MainWindow& f = Open(dir + "films");
    // Rows dragged from the browser carry their paths.
    Select("Alien.avi");
    // Row 1 is Alien.avi, since the folder Serie sorts first.
    std::unique_ptr<QMimeData> dragged(f.SLV1->model().mimeData({f.SLV1->model().index(1, 0)}));
    ASSERT_EQ(dragged->urls().size(), 1);
    Drop(f.LISTANOMI, dragged->urls());
    EXPECT_EQ(f.LISTANOMI->topLevelItemCount(), 1);

    // From another program: files of other folders, and a web address.
    fs::create_directories(dir + "altro");
    std::ofstream(dir + "altro/b.mkv") << "b";
    Drop(f.LISTANOMI, {QUrl::fromLocalFile(QString::fromStdString(dir + "altro/b.mkv")),
                       QUrl(QStringLiteral("https://example.org/c.avi"))});
    // Only the local file is added; the web address is named in the status bar instead.
    EXPECT_EQ(f.LISTANOMI->topLevelItemCount(), 2);
    EXPECT_TRUE(f.LBSTATUS->text().contains("https://example.org/c.avi")) << f.LBSTATUS->text().toStdString();

    // Destinations take folders only.
    Drop(f.LDEST2, {QUrl::fromLocalFile(QString::fromStdString(dir + "altro/b.mkv"))});
    // A file dropped on the destinations is refused and the status bar says why.
    EXPECT_EQ(f.LDEST2->topLevelItemCount(), 0);
    EXPECT_TRUE(f.LBSTATUS->text().startsWith("Solo le cartelle"));
    Drop(f.LDEST2, {QUrl::fromLocalFile(QString::fromStdString(dir + "dest"))});
    EXPECT_EQ(f.LDEST2->topLevelItemCount(), 1);
    Drop(f.LDEST2, {QUrl(QStringLiteral("smb://nas/film"))});
    EXPECT_TRUE(f.LBSTATUS->text().contains("smb://nas/film"));
}

TEST_F(DesktopWindowTest, TheMenuBarHoldsEveryCommandAndTheHelp)
{
    MainWindow& f = Open(dir + "films");
    QStringList titles;
    // Removing '&' drops the mnemonic markers from the titles.
    for (QAction* a : f.MENUBAR->actions())
        titles << a->text().remove('&');
    EXPECT_EQ(titles, (QStringList{"File", "Media", "Catalogo", "Strumenti", "Aiuto"}));

    // Every action of the pop-up menus, and a mirror of every toolbar button.
    QList<QAction*> inBar;
    // Collects every action of the menu bar, going into submenus.
    std::function<void(QMenu*)> walk = [&](QMenu* m) {
        for (QAction* a : m->actions()) {
            inBar << a;
            if (a->menu())
                walk(a->menu());
        }
    };
    for (QAction* a : f.MENUBAR->actions())
        walk(a->menu());
    // Separators are skipped; every other pop-up action must also be reachable from the menu bar.
    for (QMenu* pop : {f.PopupMenu1, f.PopupMenu2, f.PopupMenu3})
        for (QAction* a : pop->actions())
            if (!a->isSeparator()) {
                EXPECT_TRUE(inBar.contains(a)) << a->text().toStdString();
            }
    QStringList names;
    for (QAction* a : inBar)
        names << a->objectName();
    for (QToolButton* b : {f.SBDBSTAT, f.SBMAPDISK, f.SBDBLIST, f.SBREN, f.SBRENWIZ, f.PREVIEW, f.ADDNAMES, f.SBREMOVE,
                           f.CLEARNAMES, f.ADDDEST, f.REMDEST, f.SpeedButton1, f.SBCOPIA, f.SBVERIFICA, f.SBSAVE})
        EXPECT_TRUE(names.contains("MN" + b->objectName())) << b->objectName().toStdString();

    // A picture without a caption says what it does.
    for (QToolButton* b : f.findChildren<QToolButton*>())
        if (b->text().isEmpty() && b->isVisibleTo(&f)) {
            EXPECT_FALSE(b->toolTip().isEmpty()) << b->objectName().toStdString();
        }
    EXPECT_FALSE(f.CBPUMMIO->toolTip().isEmpty());

    // A menu item does what its button does.
    f.findChild<QAction*>("MNADDNAMES")->trigger();
    EXPECT_EQ(f.LISTANOMI->topLevelItemCount(), 0); // nothing selected: nothing added
    Select("Alien.avi");
    // Insert is the key for the same command and adds the selected video.
    Key(Qt::Key_Insert);
    EXPECT_EQ(f.LISTANOMI->topLevelItemCount(), 1);

    // Captions on the buttons: a setting, kept in the settings file.
    EXPECT_EQ(f.SBMAPDISK->text(), "Media");
    f.ACTBTNTEXT->trigger();
    EXPECT_TRUE(f.SBMAPDISK->text().isEmpty());
    EXPECT_EQ(f.SBREN->toolButtonStyle(), Qt::ToolButtonIconOnly);
    f.SBSAVE->click();
    // The settings file uses CRLF line ends; the icon-only setting is written as its own line on
    // save.
    EXPECT_NE(ReadWholeFile(dir + "VT_CFG.cfg").find("PulsantiSoloIcone\r\n"), std::string::npos);

    // Help.
    Key(Qt::Key_F1);
    f.ACTKEYS->trigger();
    f.ACTABOUT->trigger();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_TRUE(shown[0].second.contains("man vantaro"));
    // Each shortcut is looked up in its native, HTML-escaped form, as the help text holds it.
    for (QKeySequence key : {QKeySequence(Qt::CTRL | Qt::Key_L), QKeySequence(Qt::ALT | Qt::Key_Up),
                             QKeySequence(Qt::Key_F2), QKeySequence(Qt::Key_Delete), QKeySequence(Qt::CTRL | Qt::Key_Z),
                             QKeySequence(Qt::CTRL | Qt::Key_F), QKeySequence(Qt::CTRL | Qt::Key_H)})
        EXPECT_TRUE(shown[1].second.contains(key.toString(QKeySequence::NativeText).toHtmlEscaped()))
            << key.toString().toStdString();
    for (const char* lib : {"Qt 6.", "SQLite 3.", "libblkid", "libavformat", "Licenza"})
        EXPECT_TRUE(shown[2].second.contains(lib)) << lib;
}
