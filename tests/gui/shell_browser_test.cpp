#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/RecordingUi.h"
#include "platform/qt/QtUiServices.h"
#include "platform/qt/ShellBrowser.h"

using namespace vt;
namespace fs = std::filesystem;

namespace {

class ShellBrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = (fs::temp_directory_path() / ("vt_shell_" + std::to_string(getpid()))).string();
        fs::remove_all(dir);
        fs::create_directories(dir + "/Film");
        std::ofstream(dir + "/b.avi") << "bb";
        std::ofstream(dir + "/A.avi") << "a";
        std::ofstream(dir + "/.hidden") << "";
        list.SetUi(&ui);
        list.SetShowHidden(true); // the rows below count the hidden one
        list.SetFolder(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::vector<std::string> Captions() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < list.RowCount(); ++i)
            out.push_back(list.Caption(i));
        return out;
    }
    // Lets the file-system watcher report, for at most two seconds.
    bool WaitFor(const std::function<bool()>& ok)
    {
        QElapsedTimer t;
        t.start();
        while (!ok() && t.elapsed() < 2000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        return ok();
    }

    std::string dir;
    RecordingUi ui;
    ShellList list;
};

} // namespace

TEST_F(ShellBrowserTest, RowsInShellOrderWithHiddenEntries)
{
    EXPECT_EQ(list.FolderPath(), dir);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Film", ".hidden", "A.avi", "b.avi"}));
    EXPECT_TRUE(list.IsFolderRow(0));
    EXPECT_EQ(list.StateImage(2), -1);
    list.SetStateImage(2, 3);
    EXPECT_EQ(list.StateImage(2), 3);
    // Hidden again, as the browser starts: the rows the logic sees go with them.
    list.SetShowHidden(false);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Film", "A.avi", "b.avi"}));
}

TEST_F(ShellBrowserTest, SelectionEventsAndDoubleClicks)
{
    std::vector<std::pair<int, bool>> events;
    QObject::connect(&list, &ShellList::SelectItem, [&](int r, bool s) { events.emplace_back(r, s); });
    list.SetSelected(2, true);
    list.SetSelected(3, true);
    list.SetSelected(2, false);
    list.SetSelected(3, false);
    // One event per change; a change that leaves rows selected stands for
    // a selection (row 3 is left), the last one leaves none.
    EXPECT_EQ(events, (std::vector<std::pair<int, bool>>{{2, true}, {3, true}, {3, true}, {3, false}}));
    list.SetSelected(3, true);
    EXPECT_EQ(list.FirstSelected(), 3);

    int opened = -1;
    QObject::connect(&list, &ShellList::DblClickOpen, [&](int r, bool& handled) {
        opened = r;
        handled = true;
    });
    emit list.doubleClicked(list.model().index(3, 0));
    EXPECT_EQ(opened, 3);
    EXPECT_EQ(list.FolderPath(), dir);

    // A folder opens in the list, without the event.
    opened = -1;
    emit list.doubleClicked(list.model().index(0, 0));
    EXPECT_EQ(opened, -1);
    EXPECT_EQ(list.FolderPath(), dir + "/Film");
    list.GoUp(1);
    EXPECT_EQ(list.FolderPath(), dir);
}

TEST_F(ShellBrowserTest, UnreadableFolderLeavesTheListWhereItWas)
{
    EXPECT_FALSE(list.OpenFolder(dir + "/manca"));
    EXPECT_EQ(list.FolderPath(), dir);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_NE(ui.Messages()[0].find("File not found"), std::string::npos);
}

TEST_F(ShellBrowserTest, NewFolderAndRenameInPlace)
{
    ASSERT_TRUE(list.CreateNewFolder(false));
    ASSERT_TRUE(list.CreateNewFolder(true));
    EXPECT_TRUE(fs::is_directory(dir + "/Nuova cartella"));
    EXPECT_TRUE(fs::is_directory(dir + "/Nuova cartella (2)"));
    int row = list.model().RowOf("Nuova cartella (2)");
    ASSERT_GE(row, 0);
    EXPECT_TRUE(list.Selected(row));

    // The name being edited: a name already taken is refused with a message.
    auto* editor = list.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Film"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor, &enter);
    EXPECT_TRUE(WaitFor([&] { return ui.Count("message") == 1; })); // the commit is queued
    EXPECT_TRUE(fs::is_directory(dir + "/Nuova cartella (2)"));
    list.model().SetEditableRow(list.model().RowOf("Nuova cartella (2)"));
    list.model().setData(list.model().index(list.model().RowOf("Nuova cartella (2)"), 0), QStringLiteral("Città"),
                         Qt::EditRole);
    EXPECT_TRUE(fs::is_directory(dir + "/Citt\xC3\xA0"));
    // The list is refilled once the editor has closed.
    EXPECT_TRUE(WaitFor([&] { return list.model().RowOf("Citt\xC3\xA0") >= 0; }));
}

TEST_F(ShellBrowserTest, FollowsChangesOnDisk)
{
    list.SetSelected(3, true);
    list.SetStateImage(3, 2);
    std::ofstream(dir + "/c.avi") << "c";
    ASSERT_TRUE(WaitFor([&] { return list.model().RowOf("c.avi") >= 0; }));
    int b = list.model().RowOf("b.avi");
    EXPECT_TRUE(list.Selected(b));
    EXPECT_EQ(list.StateImage(b), 2);
    fs::remove(dir + "/A.avi");
    EXPECT_TRUE(WaitFor([&] { return list.model().RowOf("A.avi") < 0; }));
}

TEST_F(ShellBrowserTest, TreeShowsTheListsFolderAndFollowsItsFolders)
{
    fs::create_directories(dir + "/Film/Saga");
    std::ofstream(dir + "/Film/x.avi") << "x";
    ShellTree tree;
    tree.SetShellList(&list);
    auto& model = static_cast<FolderTreeModel&>(*tree.model());
    auto names = [&](const QModelIndex& at) {
        std::vector<std::string> out;
        for (int r = 0; r < model.rowCount(at); ++r)
            out.push_back(model.Path(model.index(r, 0, at)));
        return out;
    };
    // The list's folder is the tree's current row, with only its folders
    // under it; files never become rows.
    const QModelIndex here = model.IndexOf(dir);
    ASSERT_TRUE(here.isValid());
    EXPECT_EQ(tree.currentIndex(), here);
    EXPECT_EQ(model.Path(here), dir);
    EXPECT_EQ(names(here), (std::vector<std::string>{dir + "/Film"}));
    EXPECT_EQ(model.Path(model.index(0, 0)), "/");

    // A folder made from the list shows up at once; one gone leaves.
    ASSERT_TRUE(list.CreateNewFolder(false));
    EXPECT_EQ(names(here), (std::vector<std::string>{dir + "/Film", dir + "/Nuova cartella"}));
    const QModelIndex film = model.IndexOf(dir + "/Film");
    model.fetchMore(film);
    EXPECT_EQ(names(film), (std::vector<std::string>{dir + "/Film/Saga"}));
    fs::remove(dir + "/Nuova cartella");
    list.Refresh();
    EXPECT_EQ(names(here), (std::vector<std::string>{dir + "/Film"}));
    // Rows that stay keep what was read under them.
    EXPECT_EQ(names(model.IndexOf(dir + "/Film")), (std::vector<std::string>{dir + "/Film/Saga"}));

    // Choosing a row in the tree opens it in the list.
    tree.setCurrentIndex(model.IndexOf(dir + "/Film"));
    EXPECT_EQ(list.FolderPath(), dir + "/Film");
    EXPECT_EQ(list.RowCount(), 2);
}

TEST(Translation, QtTextsAreItalian)
{
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Annulla");
    QMessageBox box(QMessageBox::Question, "t", "q", QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove('&'), QString::fromUtf8("S\xC3\xAC"));
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove('&'), "No");
}

// A name's control characters never reach a message box, and a name that
// looks like markup is shown as it is.
TEST(QtUiServices, MessageBoxesShowNamesAsPlainPrintableText)
{
    QtUiServices ui;
    for (const bool confirm : {false, true}) {
        QString text;
        Qt::TextFormat format = Qt::AutoText;
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                text = box->text();
                format = box->textFormat();
                box->done(QMessageBox::No);
            }
        });
        const std::string message = "<b>Film\033[2J\a.avi</b>\rnon trovato";
        if (confirm)
            ui.Confirm(MsgIcon::None, message);
        else
            ui.ShowError(message);
        EXPECT_EQ(text, "<b>Film?[2J?.avi</b>\nnon trovato") << confirm;
        EXPECT_EQ(format, Qt::PlainText) << confirm;
    }
}
