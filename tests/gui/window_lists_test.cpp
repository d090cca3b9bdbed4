// What a user of the windows sees: selected rows readable in every list,
// state pictures at full size, the window inside the work area, the new
// folder's name open for editing, a select-all of a large folder at once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <unistd.h>

#include "app/qt/MainWindow.h"
#include "support/TestFolder.h"
#include "archive/qt/ComparisonWindow.h"
#include "media/qt/MediaTitlesWindow.h"
#include "media/qt/MediaTitleModel.h"
#include "platform/RecordingUi.h"
#include "support/HookUi.h"
#include "platform/qt/Icons.h"
#include "platform/qt/QtUiServices.h"
#include "platform/qt/Widgets.h"
#include "rename/qt/AssistedRenameWindow.h"
#include "selection/CopyList.h"

using namespace vt;
namespace fs = std::filesystem;

namespace {

double Luminance(QColor c)
{
    auto lin = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.red()) + 0.7152 * lin(c.green()) + 0.0722 * lin(c.blue());
}

double Contrast(QColor a, QColor b)
{
    double x = Luminance(a), y = Luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

struct RowColours {
    QColor background; // the commonest colour of the cell
    QColor text;       // the colour that stands out most from it
};

// Draws the view and reads the cell's colours, away from its grid lines.
RowColours CellColours(QAbstractItemView* view, const QModelIndex& index)
{
    QImage img = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal dpr = img.devicePixelRatio();
    const QRect r = view->visualRect(index).adjusted(2, 2, -2, -2);
    std::map<QRgb, int> count;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++count[img.pixel(int(x * dpr), int(y * dpr))];
    RowColours out;
    int most = 0;
    for (auto [rgb, n] : count)
        if (n > most) {
            most = n;
            out.background = QColor(rgb);
        }
    double best = 0;
    for (auto [rgb, n] : count)
        if (double c = Contrast(QColor(rgb), out.background); c > best) {
            best = c;
            out.text = QColor(rgb);
        }
    return out;
}

class WindowListsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = vt::test::FreshTestFolder("vt_gui_lists");
        form = CreateMainWindow(ui, dir);
    }
    void TearDown() override
    {
        form.reset();
        fs::remove_all(dir);
    }
    // Waits `ms` while the event loop runs (the list follows the disk a
    // moment after a change).
    static void Wait(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    std::string dir;
    test::HookUi ui;
    std::unique_ptr<MainWindow> form;
};

} // namespace

TEST_F(WindowListsTest, SelectedRowsAreReadableWithAndWithoutFocus)
{
    // One row of text in each report list, selected; the text must stand
    // out from the row's background, and the background from the list's.
    TMediaTitle t;
    t.Titolo = "Il Gladiatore.avi";
    t.DimMB = "700";
    t.Data = "01-01-2009";
    t.Path = "/film/";
    t.DB = "-";
    t.Ris = "-";
    form->state().MediaTitles = {t, t};
    form->mediaTitlesWindow->Reload();
    std::vector<std::pair<const char*, QAbstractItemView*>> views = {
        {"LISTANOMI", form->LISTANOMI}, {"LISTASORG", form->LISTASORG}, {"LDEST2", form->LDEST2},
        {"LDEST", form->LDEST},         {"LISTATITDB", form->comparisonWindow->LISTATITDB}, {"LVAREN", form->assistedRenameWindow->LVAREN},
        {"LVSUC", form->mediaTitlesWindow->LVSUC}};
    for (auto [name, view] : views) {
        QWidget* window = view->window();
        window->resize(900, 500);
        window->show(); // a window may fill its list as it opens
        window->activateWindow();
        QApplication::processEvents();
        if (auto* tw = qobject_cast<QTreeWidget*>(view)) {
            tw->clear();
            for (int i = 0; i < 2; ++i) {
                auto* item = new QTreeWidgetItem(tw);
                for (int c = 0; c < tw->columnCount(); ++c)
                    item->setText(c, QStringLiteral("Il Gladiatore.avi"));
            }
            if (tw->header()->sectionResizeMode(0) == QHeaderView::Interactive)
                tw->header()->resizeSection(0, 200);
        }
        QApplication::processEvents();
        // The first column wide enough to hold text.
        auto* tree = static_cast<QTreeView*>(view);
        int column = 0;
        while (column + 1 < view->model()->columnCount() && tree->header()->sectionSize(column) < 60)
            ++column;
        const QModelIndex row0 = view->model()->index(0, column);
        view->selectionModel()->select(row0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        const QColor base = view->palette().color(QPalette::Base);

        view->setFocus();
        RowColours focused = CellColours(view, row0);
        EXPECT_GT(Contrast(focused.text, focused.background), 3.0) << name << " with focus";
        EXPECT_GT(Contrast(focused.background, base), 1.5) << name << ": the selection is not visible";

        // Another window takes the focus.
        QWidget other;
        other.show();
        other.activateWindow();
        other.setFocus();
        QApplication::processEvents();
        view->clearFocus();
        RowColours unfocused = CellColours(view, row0);
        EXPECT_GT(Contrast(unfocused.text, unfocused.background), 3.0) << name << " without focus";
        EXPECT_GT(Contrast(unfocused.background, base), 1.5) << name << ": the selection fades without focus";
        other.hide();
        if (window != form.get())
            window->hide();
    }
}

TEST_F(WindowListsTest, StatePictureAndFileIconAreDrawnSideBySideAtFullSize)
{
    std::vector<ListRow> rows(1);
    rows[0].caption = "film.avi";
    rows[0].subItems = {"1,0 MB", "01/01/2009"};
    rows[0].imageIndex = 0;
    rows[0].stateIndex = 2;
    FillListView(form->LISTASORG, rows, ImageList3(), ImageList2());
    QTreeWidgetItem* item = form->LISTASORG->topLevelItem(0);
    ASSERT_NE(item, nullptr);
    // Two pictures, not one squeezed image.
    EXPECT_FALSE(item->icon(0).isNull());
    EXPECT_FALSE(item->data(0, kStateIconRole).value<QIcon>().isNull());

    form->resize(1200, 700);
    form->PageControl1->setCurrentWidget(form->TabSheet2);
    form->show();
    const QModelIndex idx = form->LISTASORG->model()->index(0, 0);
    QImage img = form->LISTASORG->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect r = form->LISTASORG->visualRect(idx);
    const QRgb bg = img.pixel(r.right() - 3, r.center().y());
    // Picture pixels in each of the two 16-pixel slots, over the full
    // height of a picture (not the 8 pixels of a squeezed one).
    auto rowsWithInk = [&](int x0, int x1) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            bool ink = false;
            for (int x = x0; x < x1; ++x)
                ink = ink || img.pixel(x, y) != bg;
            n += ink;
        }
        return n;
    };
    EXPECT_GE(rowsWithInk(r.left(), r.left() + 19), 12);
    EXPECT_GE(rowsWithInk(r.left() + 20, r.left() + 42), 12);
}

TEST_F(WindowListsTest, WindowWithItsFrameFitsTheWorkArea)
{
    form->show();
    Wait(50);
    const QRect work = form->screen()->availableGeometry();
    const QRect frame = form->frameGeometry();
    EXPECT_GE(frame.top(), work.top());
    EXPECT_GE(frame.left(), work.left());
    EXPECT_LE(frame.bottom(), work.bottom());
    EXPECT_EQ(frame.height(), work.height());
    form->Su1Click();
    EXPECT_GE(form->frameGeometry().top(), work.top());
    EXPECT_EQ(form->frameGeometry().height(), work.height() / 2);
}

TEST_F(WindowListsTest, NewFolderOpensItsNameForEditing)
{
    ASSERT_TRUE(form->SLV1->OpenFolder(dir));
    form->show();
    form->creacartella1->trigger();
    EXPECT_TRUE(fs::is_directory(dir + "Nuova cartella"));
    // The list follows the disk a moment later; the editor must survive it.
    Wait(400);
    auto* editor = form->SLV1->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr) << "no editor on the new row";
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->text(), "Nuova cartella");
    editor->setText("Film 2009");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor, &enter);
    Wait(50);
    EXPECT_TRUE(fs::is_directory(dir + "Film 2009"));
    EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(WindowListsTest, SelectAllOfTenThousandFilesIsOneQuickSummary)
{
    const std::string big = dir + "big/";
    fs::create_directories(big);
    for (int i = 0; i < 10000; ++i)
        std::ofstream(big + "file" + std::to_string(i) + (i % 10 == 0 ? ".avi" : ".txt")) << std::string(80, 'x');
    ASSERT_TRUE(form->SLV1->OpenFolder(big));
    ASSERT_EQ(form->SLV1->RowCount(), 10000);
    form->show();

    QElapsedTimer t;
    t.start();
    form->SLV1->selectAll();
    const qint64 ms = t.elapsed();
    EXPECT_LT(ms, 700) << "select-all took " << ms << " ms";
    EXPECT_EQ(form->LBNUMSEL->text(), "10000");
    EXPECT_FALSE(form->SBREN->isEnabled());
    EXPECT_TRUE(ui.Messages().empty()); // the headers of the .avi files were not each read

    // A click on one row of the multi-selection leaves that row alone.
    QItemSelectionModel* sel = form->SLV1->selectionModel();
    sel->setCurrentIndex(form->SLV1->model().index(3, 0),
                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(form->LBNUMSEL->text(), "1");
    EXPECT_TRUE(form->SBREN->isEnabled());
    // A ctrl-click deselecting one of two rows.
    sel->setCurrentIndex(form->SLV1->model().index(5, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(form->LBNUMSEL->text(), "2");
    sel->setCurrentIndex(form->SLV1->model().index(5, 0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    EXPECT_EQ(form->LBNUMSEL->text(), "1");
    EXPECT_TRUE(form->SBREN->isEnabled());
}

TEST_F(WindowListsTest, CopyListTakesAWholeSeasonAndClearingItAsksFirst)
{
    const std::string big = dir + "many/";
    fs::create_directories(big);
    // 5,000 episodes, Ctrl+A and "+": every one goes in, at once.
    for (int i = 0; i < 5000; ++i)
        std::ofstream(big + "Episodio " + std::to_string(i) + ".mkv") << "x";
    ASSERT_TRUE(form->SLV1->OpenFolder(big));
    form->SLV1->selectAll();
    QElapsedTimer t;
    t.start();
    form->ADDNAMES->click();
    EXPECT_LT(t.elapsed(), 10000) << "ms"; // generous: the machine may be busy with other builds
    EXPECT_EQ(form->state().FileCount, 5000);
    EXPECT_EQ(form->LISTANOMI->topLevelItemCount(), 5000);
    EXPECT_EQ(form->LISTASORG->topLevelItemCount(), 5000);
    EXPECT_EQ(ui.Count("beep"), 0);
    EXPECT_TRUE(ui.Messages().empty());

    // A long list is cleared only after a question; "No" keeps it.
    ui.replies = {false};
    form->CLEARNAMES->click();
    EXPECT_EQ(ui.Count("confirm"), 1);
    EXPECT_EQ(form->state().FileCount, 5000);
    ui.replies = {true};
    form->CLEARNAMES->click();
    EXPECT_EQ(form->state().FileCount, 0);
    EXPECT_EQ(form->LISTANOMI->topLevelItemCount(), 0);
}

TEST_F(WindowListsTest, ClosingDuringAddStopsEveryFolderWalk)
{
    // Three folders to walk, each with subfolders: the window closes in the
    // first event turn; no other folder is walked and nothing is added.
    for (const char* d : {"w/One/a", "w/One/b", "w/Two/c", "w/Three/d"})
        fs::create_directories(dir + d);
    ASSERT_TRUE(form->SLV1->OpenFolder(dir + "w"));
    form->show();
    form->SLV1->selectAll();
    std::vector<std::string> walked;
    ui.onEvents = [&] {
        walked.push_back(FromQ(form->Label4->text()));
        if (walked.size() == 1)
            form->close();
    };
    form->ADDNAMES->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(walked.size(), 1u);
    EXPECT_EQ(form->state().FileCount, 0);
}

TEST_F(WindowListsTest, MediaScanShowsItsProgressAndItsStop)
{
    // A medium of three folders; the user stops the scan in the first
    // event turn with a click on the media button.
    for (const char* d : {"disco/A", "disco/B", "disco/C"})
        fs::create_directories(dir + d);
    std::ofstream(dir + "disco/uno.avi") << "x";
    form->state().MediaPath = dir + "disco/";
    form->PUMHDEXEC->setEnabled(true);
    EXPECT_TRUE(form->PopupMenu2->toolTipsVisible()); // the medium's path is the hint of its item
    std::string caption, hint, count;
    ui.onEvents = [&] {
        if (!caption.empty())
            return;
        caption = FromQ(form->SBMAPDISK->text());
        hint = FromQ(form->SBMAPDISK->toolTip());
        count = FromQ(form->LBSCAN->text());
        form->SBMAPDISK->click();
    };
    QString panel1, title;
    QTimer::singleShot(0, form->mediaTitlesWindow, [&] {
        panel1 = form->mediaTitlesWindow->StatusPanel1->text();
        title = form->mediaTitlesWindow->windowTitle();
        form->mediaTitlesWindow->reject();
    });
    form->show();
    form->PUMHDEXEC->trigger();
    EXPECT_EQ(caption, "Ferma");
    EXPECT_NE(hint.find("Ferma"), std::string::npos);
    EXPECT_EQ(count.rfind("Numero titoli trovati : ", 0), 0u); // as the first folder was entered
    EXPECT_EQ(ui.eventTurns, 1);
    EXPECT_EQ(panel1, "Scansione fermata: 1 titoli trovati finora");
    EXPECT_TRUE(title.endsWith(PathToQ(dir + "disco/")));
    // The button is the menu button again, with its caption.
    EXPECT_EQ(form->SBMAPDISK->text(), "Media");
    EXPECT_EQ(form->SBMAPDISK->toolTip(), "Funzioni su Media Titoli");
    EXPECT_FALSE(form->LBSCAN->isVisible());
}

TEST_F(WindowListsTest, MediaScanListsTheChosenVideoTypesWithTheirSizes)
{
    fs::create_directories(dir + "disco/Sub");
    std::ofstream(dir + "disco/uno.avi") << "x";
    fs::copy_file(std::string(VT_TEST_DATA) + "/media/containers/UNO.MKV", dir + "disco/Sub/Due.mkv");
    fs::copy_file(std::string(VT_TEST_DATA) + "/media/containers/film.mp4", dir + "disco/Tre.mp4");
    form->state().MediaPath = dir + "disco/";
    form->PUMHDEXEC->setEnabled(true);
    form->CBDBRIS->setChecked(true);
    form->EDVIDEOEXT->setText("avi mkv");
    QTimer::singleShot(0, form->mediaTitlesWindow, [&] { form->mediaTitlesWindow->reject(); });
    form->PUMHDEXEC->trigger();
    const auto& titles = form->state().MediaTitles;
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[0].Titolo, "uno.avi");
    EXPECT_EQ(titles[0].Ris, " a.d."); // one byte: no AVI header
    EXPECT_EQ(titles[1].Titolo, "Due.mkv");
    EXPECT_EQ(titles[1].Ris, "640 x 480");
}
