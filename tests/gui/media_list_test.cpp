/*
 * Drives the window that lists the titles found on a medium, reached through the main window's
 * mediaTitlesWindow. It covers the layout, sorting and the duplicate search, play, delete and
 * details for the selected row, where the window opens, the scan messages, saving to the
 * catalogue, and the detail columns read from real container files. SetUp builds a main window on
 * a fresh folder with an empty Media subfolder and records player commands in spawned. Tests put
 * TMediaTitle rows into the state's MediaTitles and call Reload, or let ShowAfterScan or ShowList
 * show them. Shown windows are closed from zero-delay timers, and yes/no answers are taken from
 * ui.replies in order.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <algorithm>
#include <QImage>
#include <QScrollBar>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <unistd.h>

#include "app/qt/MainWindow.h"
#include "support/TestFolder.h"
#include "media/MediaScan.h"
#include "media/MediaTitles.h"
#include "media/qt/MediaTitlesWindow.h"
#include "media/qt/MediaTitleModel.h"
#include "platform/qt/Widgets.h"
#include "platform/Files.h"
#include "platform/RecordingUi.h"
#include "platform/qt/QtUiServices.h"

using namespace vt;
namespace fs = std::filesystem;

namespace {

class MediaListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = vt::test::FreshTestFolder("vt_gui_media");
        fs::create_directories(dir + "Media");
        form = CreateMainWindow(ui, dir);
        f5 = form->mediaTitlesWindow;
        // Playing hands its command to spawn; here the command is only recorded, so tests can
        // compare it.
        f5->spawn = [this](const PlayerCommand& c) { spawned.push_back(c); };
    }
    void TearDown() override
    {
        form.reset();
        fs::remove_all(dir);
    }
    TMediaTitle Row(const std::string& titolo, const std::string& data, const std::string& db)
    {
        // Each row gets a real one-byte file in Media for play and delete to act on.
        std::ofstream(dir + "Media/" + titolo) << "x";
        TMediaTitle t;
        t.Titolo = titolo;
        t.DimMB = "700";
        t.Data = data;
        t.Path = dir + "Media/";
        t.DB = db;
        t.Ris = "-";
        // DB "-" marks a title outside the archive. Any other value, such as "4", counts as in the
        // archive, and that value is what the details hook receives.
        t.InArchive = db != "-";
        return t;
    }
    // The empty picture of a title outside the archive: there, and clear.
    static bool Blank(const QVariant& v)
    {
        // Fails when there is no icon at all, so a row with no decoration is not taken for a blank
        // one.
        if (!v.canConvert<QIcon>())
            return false;
        const QImage img = v.value<QIcon>().pixmap(16, 16).toImage();
        if (img.isNull())
            return false;
        // Blank only if every pixel of a 16x16 rendering is fully transparent.
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qAlpha(img.pixel(x, y)) != 0)
                    return false;
        return true;
    }
    void Fill()
    {
        // Ran.avi alone is in the archive. Its date 31-12-2008 comes before 01-01-2009 and
        // 15-06-2009, so an ascending date sort gives Ran, Matrix, matrix [DVD].
        form->state().MediaTitles = {Row("Matrix.avi", "01-01-2009", "-"), Row("Ran.avi", "31-12-2008", "4"),
                                     Row("matrix [DVD].avi", "15-06-2009", "-")};
        f5->Reload();
    }
    QString Cell(int row, int column) const { return f5->model->index(row, column).data().toString(); }
    void Select(int row)
    {
        // Selects the whole row, which is what turns the play and delete buttons on.
        f5->LVSUC->selectionModel()->select(f5->model->index(row, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    std::string dir;
    RecordingUi ui;
    std::unique_ptr<MainWindow> form;
    MediaTitlesWindow* f5 = nullptr;
    std::vector<PlayerCommand> spawned;
};

} // namespace

TEST_F(MediaListTest, LayoutAsDesigned)
{
    EXPECT_EQ(f5->windowTitle(), "Vantaro - Lista titoli del Media selezionato");
    const QStringList captions{"Titolo", "Dim MB", "Data", "Path", "DB", "Ris. W x H"};
    const int widths[] = {300, 80, 100, 250, 40, 80};
    ASSERT_EQ(f5->model->columnCount(), kMediaColumnCount);
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(f5->model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), captions[c]);
        EXPECT_EQ(f5->LVSUC->header()->sectionSize(c), widths[c]);
    }
    // The detail columns wait, hidden, in the header's menu.
    for (int c = kFirstDetailColumn; c < kMediaColumnCount; ++c)
        EXPECT_TRUE(f5->LVSUC->isColumnHidden(c)) << c;
    QStringList menu;
    for (QAction* a : f5->PUMCOLONNE->actions())
        menu << a->text() + (a->isChecked() ? "*" : "");
    EXPECT_EQ(menu, (QStringList{"Durata", "Video", "Audio", "Sottotitoli", "HDR"}));
    EXPECT_EQ(f5->LVSUC->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_FALSE(f5->LVSUC->header()->isSortIndicatorShown()); // nothing sorted yet
    EXPECT_EQ(f5->StatusPanel0->text(), "");
    EXPECT_EQ(f5->StatusPanel0->width(), 200);
    EXPECT_EQ(f5->StatusPanel1->text(), "Messaggi");
    EXPECT_EQ(f5->GroupBox1->title(), "   Cerca Titoli doppi nel Media selezionato   ");
    EXPECT_EQ(f5->GroupBox2->title(), "   Funzioni sul Titolo selezionato");
    EXPECT_EQ(f5->SBSEARCH->text(), "CERCA");
    EXPECT_EQ(f5->SBHDPLAY->text(), "PLAY");
    EXPECT_EQ(f5->SBHDDEL->text(), "CANCELLA");
    EXPECT_EQ(f5->SBHDPLAY->toolTip(), "Preview Filmato / Musica");
    EXPECT_EQ(f5->SBHDDEL->toolTip(), "Preview Filmato / Musica");
    for (QCheckBox* cb : {f5->CBSDDATAF, f5->CBSDDIMF, f5->CBSDRIS})
        EXPECT_FALSE(cb->isChecked());
    EXPECT_EQ(f5->CBSDDATAF->text(), "Data file");
    EXPECT_EQ(f5->CBSDDIMF->text(), "Dimensione file");
    EXPECT_EQ(f5->CBSDRIS->text(), "Risoluzione");
    EXPECT_FALSE(f5->SBHDPLAY->isEnabled());
    // Nothing is selected yet, so both row buttons start off.
    EXPECT_FALSE(f5->SBHDDEL->isEnabled());
}

TEST_F(MediaListTest, ShowsTheTableSortsAndSearches)
{
    Fill();
    ASSERT_EQ(f5->model->rowCount(), 3);
    EXPECT_EQ(Cell(1, kColTitolo), "Ran.avi");
    EXPECT_EQ(Cell(1, kColDB), "4");
    EXPECT_EQ(Cell(1, kColPath), PathToQ(dir + "Media/"));
    // Only the title of the archive has a picture before the search, and
    // no row has a duplicate mark; the others keep the picture's place
    // empty, so every title starts at the same indent.
    EXPECT_TRUE(Blank(f5->model->index(0, 0).data(Qt::DecorationRole)));
    EXPECT_FALSE(Blank(f5->model->index(1, 0).data(Qt::DecorationRole)));
    // kStateIconRole carries the duplicate mark, apart from the archive picture in DecorationRole.
    EXPECT_TRUE(f5->model->index(0, 0).data(kStateIconRole).isNull());

    // A click on "Data" sorts ascending, the next one descending; the
    // header shows which column and which way.
    QHeaderView* header = f5->LVSUC->header();
    // The header's click signal is emitted directly, as a real click on the section would emit it.
    emit header->sectionClicked(kColData);
    EXPECT_EQ(Cell(0, kColTitolo), "Ran.avi");
    EXPECT_EQ(Cell(2, kColTitolo), "matrix [DVD].avi");
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), kColData);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder); // Qt's up arrow: ascending
    EXPECT_EQ(header->toolTip(), "Ordinati per \"Data\", crescente");
    emit header->sectionClicked(kColData);
    EXPECT_EQ(Cell(0, kColTitolo), "matrix [DVD].avi");
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(header->toolTip(), "Ordinati per \"Data\", decrescente");
    EXPECT_EQ(f5->model->headerData(kColData, Qt::Horizontal, Qt::DisplayRole).toString(), "Data");

    // Matrix.avi and matrix [DVD].avi are expected to count as one pair of duplicates.
    f5->SBSEARCH->click();
    EXPECT_EQ(f5->StatusPanel1->text(), "Trovati 1 Titoli doppi");
    EXPECT_EQ(header->sortIndicatorSection(), kColTitolo); // the search sorts by title
    EXPECT_EQ(header->toolTip(), "Ordinati per \"Titolo\", crescente");
    // Ascending by title, "matrix [" comes before "Matrix." because a space sorts before a dot and
    // the case does not decide.
    EXPECT_EQ(Cell(0, kColTitolo), "matrix [DVD].avi");
    EXPECT_EQ(Cell(1, kColTitolo), "Matrix.avi");
    EXPECT_FALSE(f5->model->index(0, 0).data(kStateIconRole).isNull());
    EXPECT_FALSE(f5->model->index(1, 0).data(kStateIconRole).isNull());
    EXPECT_TRUE(f5->model->index(2, 0).data(kStateIconRole).isNull());
    EXPECT_FALSE(f5->model->index(2, 0).data(Qt::DecorationRole).isNull()); // Ran.avi: in the archive

    // The two Matrix rows have different dates, so with the date box ticked they are no longer
    // duplicates and every mark is cleared.
    f5->CBSDDATAF->setChecked(true);
    f5->SBSEARCH->click();
    EXPECT_EQ(f5->StatusPanel1->text(), "Trovati 0 Titoli doppi");
    EXPECT_TRUE(f5->model->index(0, 0).data(kStateIconRole).isNull());
}

TEST_F(MediaListTest, PlayDeleteAndDetailsActOnTheSelectedRow)
{
    Fill();
    std::vector<std::int32_t> details;
    f5->ShowFilmDetailsHook = [&](std::int32_t r) { details.push_back(r); };

    // Turned on by hand, so the handler runs even though no row is selected.
    f5->SBHDPLAY->setEnabled(true);
    f5->SBHDPLAYClick(); // nothing selected: nothing happens
    f5->LVSUCDblClick();
    f5->PUMDETTTITClick();
    EXPECT_TRUE(spawned.empty());
    EXPECT_TRUE(details.empty());

    Select(0);
    EXPECT_TRUE(f5->SBHDPLAY->isEnabled());
    EXPECT_TRUE(f5->SBHDDEL->isEnabled());
    f5->SBHDPLAY->click();
    ASSERT_EQ(spawned.size(), 1u);
    // The argument is the row's Path, which already ends in a slash, then a slash and the title.
    EXPECT_EQ(spawned[0], (PlayerCommand{form->PLAYER->Path(), {dir + "Media//Matrix.avi"}}));
    // A double click plays as well; the details come from the row's menu.
    emit f5->LVSUC->doubleClicked(f5->model->index(0, 0));
    ASSERT_EQ(spawned.size(), 2u);
    EXPECT_EQ(spawned[1], spawned[0]);
    f5->PUMDETTTIT->trigger(); // "-": not in the archive
    Select(1);
    f5->PUMDETTTIT->trigger();
    // Only Ran.avi, with DB "4", reaches the hook, and the hook gets that number.
    EXPECT_EQ(details, (std::vector<std::int32_t>{4}));

    // No: nothing; Yes: the file and the row are gone.
    ui.replies = {false, true};
    f5->SBHDDEL->click();
    EXPECT_TRUE(FileExists(dir + "Media/Ran.avi"));
    f5->SBHDDEL->click();
    EXPECT_FALSE(FileExists(dir + "Media/Ran.avi"));
    ASSERT_EQ(f5->model->rowCount(), 2);
    // Ran.avi was row 1; matrix [DVD].avi moves up into its place.
    EXPECT_EQ(Cell(1, kColTitolo), "matrix [DVD].avi");
    EXPECT_EQ(f5->StatusPanel1->text(), "Titolo cancellato");
    // The title that took its place is selected: the buttons stay on.
    EXPECT_EQ(f5->SelectedRow(), 1);
    EXPECT_TRUE(f5->SBHDDEL->isEnabled());

    // A file that is gone already: the error box, the row stays.
    fs::remove(dir + "Media/Matrix.avi");
    Select(0);
    ui.replies = {true};
    f5->SBHDDEL->click();
    EXPECT_EQ(ui.Messages().back(), "Errore nella cancellazione del titolo");
    EXPECT_EQ(f5->model->rowCount(), 2);
}

TEST_F(MediaListTest, OpensCentredFirstThenAtTheLeftEdge)
{
    form->state().MediaTitles = {Row("Matrix.avi", "01-01-2009", "-")};
    form->move(300, 100);
    form->show();
    QRect seen[2];
    for (int i = 0; i < 2; ++i) {
        // Runs once the window is up, records where it stood, and rejects it so that the show call
        // returns.
        QTimer::singleShot(0, f5, [&, i] {
            seen[i] = f5->geometry();
            f5->reject();
        });
        if (i == 0)
            f5->ShowAfterScan();
        else
            f5->ShowList();
    }
    EXPECT_EQ(f5->StatusPanel0->text(), "Numero titoli trovati : 1");
    EXPECT_EQ(f5->model->rowCount(), 1);
    // Both times the list is as wide as the main window; the first time it stands away from the
    // left edge, the second time at x 0.
    EXPECT_EQ(seen[0].width(), form->width());
    EXPECT_NE(seen[0].x(), 0);
    EXPECT_EQ(seen[1].width(), form->width());
    EXPECT_EQ(f5->frameGeometry().x(), 0);
}

TEST_F(MediaListTest, SelectionAndScrollSurviveSortSearchAndDelete)
{
    // Enough titles to scroll: the selected one stays selected and in view
    // when the rows move, and the buttons stay enabled.
    std::vector<TMediaTitle> rows;
    for (int i = 0; i < 300; ++i) {
        char name[32];
        // Zero-padded numbers keep title order equal to number order, so row i holds Film i.
        std::snprintf(name, sizeof name, "Film %03d.avi", i);
        rows.push_back(Row(name, "01-01-2009", "-"));
    }
    form->state().MediaTitles = rows;
    f5->Reload();
    f5->resize(800, 400);
    f5->show();
    auto inView = [&](int row) {
        return f5->LVSUC->viewport()->rect().intersects(f5->LVSUC->visualRect(f5->model->index(row, 0)));
    };
    const QModelIndex chosen = f5->model->index(250, 0);
    f5->LVSUC->selectionModel()->setCurrentIndex(chosen, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    f5->LVSUC->scrollTo(chosen);
    ASSERT_TRUE(f5->SBHDDEL->isEnabled());

    ASSERT_TRUE(inView(250));
    // The list has really scrolled, so the next checks can see it go back to the top.
    ASSERT_GT(f5->LVSUC->verticalScrollBar()->value(), 0);

    // After a sort the list starts again from the top; the selected title
    // stays selected, wherever it went.
    emit f5->LVSUC->header()->sectionClicked(kColTitolo); // ascending: no move
    EXPECT_EQ(f5->LVSUC->verticalScrollBar()->value(), 0);
    emit f5->LVSUC->header()->sectionClicked(kColTitolo); // descending: row 250 goes to 49
    EXPECT_EQ(Cell(0, kColTitolo), "Film 299.avi");
    // A descending sort of 300 rows puts row 250 at 299 - 250 = 49.
    ASSERT_EQ(f5->SelectedRow(), 49);
    EXPECT_EQ(Cell(49, kColTitolo), "Film 250.avi");
    EXPECT_TRUE(inView(0));
    EXPECT_TRUE(f5->SBHDPLAY->isEnabled());
    EXPECT_TRUE(f5->SBHDDEL->isEnabled());

    f5->LVSUC->scrollTo(f5->model->index(200, 0));
    // The ascending title sort brings Film 250 back to row 250 and scrolls to the top.
    f5->SBSEARCH->click(); // sorts ascending again
    ASSERT_EQ(f5->SelectedRow(), 250);
    EXPECT_EQ(f5->LVSUC->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(f5->SBHDDEL->isEnabled());
    f5->LVSUC->scrollTo(f5->model->index(250, 0));

    // The position just before the delete, kept to check that it does not jump.
    const int scroll = f5->LVSUC->verticalScrollBar()->value();
    ui.replies = {true};
    f5->SBHDDEL->click();
    EXPECT_FALSE(FileExists(dir + "Media/Film 250.avi"));
    // Film 251 takes the deleted row's place and is selected.
    EXPECT_EQ(f5->SelectedRow(), 250);
    EXPECT_EQ(Cell(250, kColTitolo), "Film 251.avi");
    EXPECT_NEAR(f5->LVSUC->verticalScrollBar()->value(), scroll, 1); // no jump
    f5->hide();
}

// The folders a scan could not read are named in "Messaggi", and the last
// message counts them; a scan that read everything shows no such list.
TEST_F(MediaListTest, UnreadFoldersAreListedWithTheirCount)
{
    form->state().MediaTitles = {Row("Matrix.avi", "01-01-2009", "-")};
    f5->SetScanMessages({"cartella non letta: /m/a (Permission denied)", "cartella non letta: /m/b (Permission denied)"},
                        false);
    QString panel;
    bool listShown = false;
    QTimer::singleShot(0, f5, [&] {
        panel = f5->StatusPanel1->text();
        listShown = f5->LBMESSAGGI->isVisible();
        f5->reject();
    });
    f5->ShowAfterScan();
    EXPECT_TRUE(listShown);
    // Two folder lines plus the closing line that counts them.
    ASSERT_EQ(f5->LBMESSAGGI->count(), 3);
    EXPECT_EQ(f5->LBMESSAGGI->item(1)->text(), "cartella non letta: /m/b (Permission denied)");
    EXPECT_EQ(f5->LBMESSAGGI->item(2)->text(), "Scansione finita: 1 titolo, 2 cartelle non lette");
    EXPECT_EQ(panel, "Scansione finita: 1 titolo, 2 cartelle non lette");

    f5->SetScanMessages({}, false);
    QTimer::singleShot(0, f5, [&] {
        panel = f5->StatusPanel1->text();
        listShown = f5->LBMESSAGGI->isVisible();
        f5->reject();
    });
    f5->ShowAfterScan();
    EXPECT_FALSE(listShown);
    // With no unread folders the list stays hidden and the panel keeps its Messaggi caption.
    EXPECT_EQ(panel, "Messaggi");
}

// "Salva nel catalogo" stores a whole scan and says what it stored; a scan
// that did not reach every folder cannot be stored.
TEST_F(MediaListTest, SaveInTheCatalogueAfterAWholeScan)
{
    // The catalogue goes under the test folder, in data/vantaro/catalogo.sqlite. setenv changes
    // the environment of the whole process, so the value stays set for any test that runs after
    // this one.
    setenv("XDG_DATA_HOME", (dir + "data").c_str(), 1);
    std::ofstream(dir + "Media/Matrix.avi") << "x";
    std::ofstream(dir + "Media/Ran.avi") << "y";
    ProgramState& s = form->state();
    s.MediaPath = dir + "Media/";
    // The scan fills the state from the two files in Media, and SBCATSAVE is then expected to be
    // on.
    ASSERT_TRUE(ScanMedium(s, s, s.FilmArchive, s.MediaPath, ui, {false, {}}));
    QTimer::singleShot(0, f5, [&] {
        EXPECT_TRUE(f5->SBCATSAVE->isEnabled());
        f5->SBCATSAVE->click();
        f5->reject();
    });
    f5->ShowAfterScan();
    ASSERT_FALSE(ui.Messages().empty());
    // (then a line that says so when the disk's identity cannot be read here)
    EXPECT_EQ(ui.Messages().back().rfind("Salvato nel catalogo come \"Media\": 2 titoli", 0), 0u);
    EXPECT_TRUE(fs::exists(dir + "data/vantaro/catalogo.sqlite"));

    s.MediaScanComplete = false; // as after a stopped scan
    QTimer::singleShot(0, f5, [&] {
        EXPECT_FALSE(f5->SBCATSAVE->isEnabled());
        f5->reject();
    });
    // Save must now be off.
    f5->ShowAfterScan(true);
}

TEST_F(MediaListTest, DetailColumnsAreReadWhenChosenSortAndGoToCsv)
{
    const std::string m = dir + "Media/";
    // Sample containers from VT_TEST_DATA. langs.mkv is copied twice as parts CD1 and CD2 of one
    // film.
    const std::string data = std::string(VT_TEST_DATA) + "/media/containers/";
    fs::copy_file(data + "langs.mkv", m + "Film CD1.mkv");
    fs::copy_file(data + "langs.mkv", m + "Film CD2.mkv");
    fs::copy_file(data + "film.avi", m + "Corto.avi");
    fs::copy_file(data + "garbage.mkv", m + "Rotto.mkv");
    auto& titles = form->state().MediaTitles;
    for (const char* n : {"Film CD1.mkv", "Film CD2.mkv", "Corto.avi", "Rotto.mkv"}) {
        TMediaTitle t;
        t.Titolo = n;
        t.Path = m;
        t.DimMB = "1";
        t.Data = "01-01-2009";
        t.DB = "-";
        t.Ris = "-";
        titles.push_back(t);
    }
    f5->Reload();
    EXPECT_EQ(Cell(0, kColDurata), ""); // nothing read while the columns are hidden
    // Details stays unset until a detail column is shown.
    EXPECT_FALSE(titles[0].Details);

    // PUMCOL is indexed from the first detail column, so Durata is entry 0 and Audio entry 2, as
    // in the menu order.
    f5->PUMCOL[kColDurata - kFirstDetailColumn]->trigger();
    f5->PUMCOL[kColAudio - kFirstDetailColumn]->trigger();
    EXPECT_FALSE(f5->LVSUC->isColumnHidden(kColDurata));
    EXPECT_FALSE(f5->LVSUC->isColumnHidden(kColAudio));
    EXPECT_TRUE(f5->LVSUC->isColumnHidden(kColVideo));
    // One bit per detail column, in the same order: Durata is bit 0 and Audio bit 2, so the value
    // is 5.
    EXPECT_EQ(form->state().DetailColumns, (1u << 0) | (1u << 2)); // kept with the window's state
    // The CD1 row shows the total of both one-second parts, and the CD2 row shows only its own
    // second.
    EXPECT_EQ(Cell(0, kColDurata), "0:00:02 (CD1+CD2)");
    EXPECT_EQ(Cell(1, kColDurata), "0:00:01");
    EXPECT_EQ(Cell(0, kColAudio), "ac3 5.1 ita, ac3 2.0 eng");
    EXPECT_EQ(Cell(2, kColAudio), "mp3 2.0 und");
    // Rotto.mkv cannot be read: the cell is empty and the reason is in its tooltip.
    EXPECT_EQ(Cell(3, kColAudio), "");
    EXPECT_EQ(f5->model->index(3, kColAudio).data(Qt::ToolTipRole).toString(),
              "contenitore non riconosciuto o file danneggiato");

    // Sorted by length: unknown first, the whole two-part film last.
    f5->LVSUCColumnClick(kColDurata);
    EXPECT_EQ(Cell(0, kColTitolo), "Rotto.mkv");
    EXPECT_EQ(Cell(3, kColTitolo), "Film CD1.mkv");

    const std::string csv = dir + "lista.csv";
    // The path prompt is replaced, so the export writes straight to csv.
    f5->AskCsvPath = [&] { return csv; };
    f5->SBCSVClick();
    const std::string text = ReadWholeFile(csv);
    EXPECT_EQ(text.rfind("\xEF\xBB\xBFTitolo,Dim MB,Data,Path,DB,Ris. W x H,Durata,", 0), 0u);
    // One header line plus one line per title: 1 + 4.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5);
    EXPECT_NE(text.find("Film CD1.mkv,1,01-01-2009,"), std::string::npos) << text;

    // Hidden again, the column's choice is forgotten, the details kept.
    f5->PUMCOL[kColAudio - kFirstDetailColumn]->trigger();
    EXPECT_TRUE(f5->LVSUC->isColumnHidden(kColAudio));
    // Only Durata's bit 0 is left.
    EXPECT_EQ(form->state().DetailColumns, 1u << 0);
}
