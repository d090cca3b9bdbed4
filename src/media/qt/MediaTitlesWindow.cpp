/*
 * Builds the modal dialog that shows the media title table of MediaState through MediaTitleModel
 * in a QTreeView. Below the list sit the duplicate search, the buttons for the selected title, and
 * a status bar of two panels. Actions that reorder the table (a column sort, the duplicate search,
 * reading details) run inside model->Rearrange so the view's selection follows its titles, and a
 * deletion reports its row through RowRemoved. ShowAfterScan and ShowStored set the panels and
 * then call ShowList, which reloads the model, applies the detail-column bits of MediaState and
 * runs the dialog with exec.
 */
#include "media/qt/MediaTitlesWindow.h"

#include "catalog/Catalog.h"
#include "catalog/StoredMedia.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include "media/MediaExport.h"
#include "media/MediaScan.h"
#include "media/TitleDetails.h"
#include "platform/Files.h"
#include "media/MediaTitles.h"
#include "media/qt/MediaTitleModel.h"
#include "platform/qt/Icons.h"
#include "platform/qt/QtUiServices.h"
#include "platform/qt/Widgets.h"

namespace vt {

namespace {
constexpr int kListHeight = 376;
// Tooltip shared by PLAY and by CANCELLA; LVSUCSelectItem replaces CANCELLA's tooltip with a
// plug-in hint while the listed medium is not reachable.
constexpr const char* kPlayHint = "Preview Filmato / Musica";
// Base caption; ShowList appends " : " and the medium's path when MediaPath is not empty.
constexpr const char* kCaption = "Vantaro - Lista titoli del Media selezionato";
} // namespace

// Every button, menu action, header click and double click wired in the constructor passes through
// here to RunGuarded with ui_; the selection slot and the two context-menu lambdas run their code
// directly.
template <class F>
void MediaTitlesWindow::Guard(F&& f)
{
    RunGuarded(ui_, std::forward<F>(f));
}

MediaTitlesWindow::MediaTitlesWindow(QWidget* parent, MediaState& media, UiServices& ui, const MediaTitlesHost& host)
    : QDialog(parent), media_(media), ui_(ui), host_(host)
{
    setObjectName(QStringLiteral("MediaTitlesWindow"));
    setWindowTitle(QString::fromUtf8(kCaption));
    setModal(true);
    resize(811, 469);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);

    // The model exists before the view gets it, and setModel runs before the selectionModel
    // connection further down, because setModel gives the view a new selection model and a
    // connection made earlier would be lost.
    model = new MediaTitleModel(media_, this);
    LVSUC = new QTreeView(this);
    LVSUC->setObjectName(QStringLiteral("LVSUC"));
    LVSUC->setModel(model);
    LVSUC->setRootIsDecorated(false);
    LVSUC->setItemsExpandable(false);
    LVSUC->setUniformRowHeights(true);
    LVSUC->setAllColumnsShowFocus(true);
    LVSUC->setSelectionBehavior(QAbstractItemView::SelectRows);
    LVSUC->setSelectionMode(QAbstractItemView::SingleSelection);
    LVSUC->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LVSUC->setSortingEnabled(false); // the table sorts itself; the header only shows how
    LVSUC->setMinimumHeight(kListHeight);
    auto* delegate = new ReportItemDelegate(LVSUC);
    delegate->SetReserveStateSlot(true); // the duplicate marks
    LVSUC->setItemDelegate(delegate);
    KeepSelectionVisible(LVSUC);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    LVSUC->setFont(font);
    QHeaderView* header = LVSUC->header();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false); // until the first sort
    header->setStretchLastSection(false);
    // Every column gets its width here, the hidden detail columns too, so showing one later starts
    // from the model's width.
    for (int c = 0; c < kMediaColumnCount; ++c)
        header->resizeSection(c, MediaTitleModel::Width(c));
    // The detail columns, hidden until chosen from the header's menu.
    PUMCOLONNE = new QMenu(this);
    PUMCOLONNE->setObjectName(QStringLiteral("PUMCOLONNE"));
    // One checkable action per detail column; PUMCOL is indexed from 0 at kFirstDetailColumn, so
    // column kFirstDetailColumn + 2 lands in PUMCOL[2]. The bool of triggered is the new checked
    // state and goes straight to ShowDetailColumn.
    for (int c = kFirstDetailColumn; c < kMediaColumnCount; ++c) {
        QAction* a = PUMCOLONNE->addAction(MediaTitleModel::Caption(c));
        a->setObjectName(QStringLiteral("PUMCOL%1").arg(c));
        a->setCheckable(true);
        PUMCOL[c - kFirstDetailColumn] = a;
        connect(a, &QAction::triggered, this, [this, c](bool on) { Guard([&] { ShowDetailColumn(c, on); }); });
    }
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    // The header's own menu opens at the click point mapped to screen coordinates; it only pops
    // the menu, so it is not guarded.
    connect(header, &QWidget::customContextMenuRequested, this,
            [this, header](const QPoint& p) { PUMCOLONNE->popup(header->mapToGlobal(p)); });
    ApplyDetailColumns();
    v->addWidget(LVSUC, 1);
    // The PLAY of a double click and the archive details, on the row.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PUMHDPLAY = PopupMenu1->addAction(VtIcon(QStringLiteral("play")), QStringLiteral("PLAY"));
    PUMHDPLAY->setObjectName(QStringLiteral("PUMHDPLAY"));
    PUMDETTTIT = PopupMenu1->addAction(VtIcon(QStringLiteral("db_list")), QStringLiteral("Dettagli titolo DB"));
    PUMDETTTIT->setObjectName(QStringLiteral("PUMDETTTIT"));
    LVSUC->setContextMenuPolicy(Qt::CustomContextMenu);
    // The row menu uses viewport coordinates, as a scroll area reports them. With no selected row
    // nothing opens; "Dettagli titolo DB" is enabled only for a title flagged InArchive.
    connect(LVSUC, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        const int row = SelectedRow();
        if (row < 0)
            return;
        PUMDETTTIT->setEnabled(media_.MediaTitles[static_cast<std::size_t>(row)].InArchive);
        PopupMenu1->popup(LVSUC->viewport()->mapToGlobal(p));
    });
    connect(PUMHDPLAY, &QAction::triggered, this, [this] { Guard([&] { SBHDPLAYClick(); }); });
    connect(PUMDETTTIT, &QAction::triggered, this, [this] { Guard([&] { PUMDETTTITClick(); }); });
    // "Messaggi": what the scan could not read; shown only when there is some.
    LBMESSAGGI = new QListWidget(this);
    LBMESSAGGI->setObjectName(QStringLiteral("LBMESSAGGI"));
    LBMESSAGGI->setToolTip(QStringLiteral("Messaggi della scansione"));
    // Five lines of the list's font plus 8 pixels: a font 13 pixels high gives at most 73 pixels.
    LBMESSAGGI->setMaximumHeight(LVSUC->fontMetrics().height() * 5 + 8);
    // Stays hidden until SetScanMessages receives at least one unread folder.
    LBMESSAGGI->hide();
    v->addWidget(LBMESSAGGI);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(6, 0, 6, 0);
    GroupBox1 = new QGroupBox(QStringLiteral("   Cerca Titoli doppi nel Media selezionato   "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* g1 = new QHBoxLayout(GroupBox1);
    Label1 = new QLabel(QStringLiteral("Usa anche"), GroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    CBSDDATAF = new QCheckBox(QStringLiteral("Data file"), GroupBox1);
    CBSDDATAF->setObjectName(QStringLiteral("CBSDDATAF"));
    CBSDDIMF = new QCheckBox(QStringLiteral("Dimensione file"), GroupBox1);
    CBSDDIMF->setObjectName(QStringLiteral("CBSDDIMF"));
    CBSDRIS = new QCheckBox(QStringLiteral("Risoluzione"), GroupBox1);
    CBSDRIS->setObjectName(QStringLiteral("CBSDRIS"));
    SBSEARCH = MakeSpeedButton(GroupBox1, QStringLiteral("SBSEARCH"), VtIcon(QStringLiteral("dup")), QString(),
                               QStringLiteral("CERCA"));
    SBSEARCH->setAutoRaise(false);
    g1->addWidget(Label1);
    g1->addWidget(CBSDDATAF);
    g1->addWidget(CBSDDIMF);
    g1->addWidget(CBSDRIS);
    g1->addStretch(1);
    g1->addWidget(SBSEARCH);

    bottom->addWidget(GroupBox1, 3);

    GroupBox2 = new QGroupBox(QStringLiteral("   Funzioni sul Titolo selezionato"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    auto* g2 = new QHBoxLayout(GroupBox2);
    g2->setSpacing(3); // six buttons: the window keeps its width
    SBHDPLAY = MakeSpeedButton(GroupBox2, QStringLiteral("SBHDPLAY"), VtIcon(QStringLiteral("play")),
                               QString::fromUtf8(kPlayHint), QStringLiteral("PLAY"));
    SBHDDEL = MakeSpeedButton(GroupBox2, QStringLiteral("SBHDDEL"), VtIcon(QStringLiteral("remove")),
                              QString::fromUtf8(kPlayHint), QStringLiteral("CANCELLA"));
    // PLAY and CANCELLA start disabled; LVSUCSelectItem enables them once a row is selected.
    for (QToolButton* b : {SBHDPLAY, SBHDDEL}) {
        b->setAutoRaise(false);
        b->setEnabled(false);
        g2->addWidget(b);
    }
    SBCATSAVE = MakeSpeedButton(GroupBox2, QStringLiteral("SBCATSAVE"), VtIcon(QStringLiteral("database")),
                                QStringLiteral("Salva nel catalogo: i titoli del media nel catalogo dei dischi"));
    SBCATSAVE->setAccessibleName(QStringLiteral("Salva nel catalogo"));
    SBCATSAVE->setAutoRaise(false);
    SBCATSAVE->setEnabled(false); // until a whole scan is shown
    g2->addWidget(SBCATSAVE);
    // Enabled when the scan found sidecar files whose film is gone.
    SBORPHANS = MakeSpeedButton(GroupBox2, QStringLiteral("SBORPHANS"), QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                                QStringLiteral("File senza film: sottotitoli e altri file collegati il cui film "
                                               "non c'è più o ha cambiato nome"));
    SBORPHANS->setAccessibleName(QStringLiteral("File senza film"));
    SBORPHANS->setAutoRaise(false);
    // Reload enables it whenever MediaState holds orphans.
    SBORPHANS->setEnabled(false);
    g2->addWidget(SBORPHANS);
    SBCSV = MakeSpeedButton(GroupBox2, QStringLiteral("SBCSV"), VtIcon(QStringLiteral("db_list")),
                            QString::fromUtf8("Esporta CSV…: la lista in un file per il foglio di calcolo"));
    SBCSV->setAccessibleName(QString::fromUtf8("Esporta CSV…"));
    SBCSV->setAutoRaise(false);
    g2->addWidget(SBCSV);
    bottom->addWidget(GroupBox2, 2);
    v->addLayout(bottom);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusPanel0 = new QLabel(StatusBar1);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel0->setFixedWidth(200);
    StatusPanel1 = new QLabel(QStringLiteral("Messaggi"), StatusBar1);
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    StatusPanel1->setMinimumWidth(50);
    StatusBar1->addWidget(StatusPanel0);
    StatusBar1->addWidget(StatusPanel1, 1);
    v->addWidget(StatusBar1);

    connect(header, &QHeaderView::sectionClicked, this, [this](int c) { Guard([&] { LVSUCColumnClick(c); }); });
    // Not guarded: it only updates which buttons are enabled for the current selection.
    connect(LVSUC->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { LVSUCSelectItem(SelectedRow() >= 0); });
    connect(LVSUC, &QAbstractItemView::doubleClicked, this, [this] { Guard([&] { LVSUCDblClick(); }); });
    connect(SBSEARCH, &QToolButton::clicked, this, [this] { Guard([&] { SBSEARCHClick(); }); });
    connect(SBCATSAVE, &QToolButton::clicked, this, [this] { Guard([&] { SBCATSAVEClick(); }); });
    connect(SBHDDEL, &QToolButton::clicked, this, [this] { Guard([&] { SBHDDELClick(); }); });
    connect(SBHDPLAY, &QToolButton::clicked, this, [this] { Guard([&] { SBHDPLAYClick(); }); });
    connect(SBORPHANS, &QToolButton::clicked, this, [this] { Guard([&] { SBORPHANSClick(); }); });
    connect(SBCSV, &QToolButton::clicked, this, [this] { Guard([&] { SBCSVClick(); }); });
    // Cancelling the save dialog gives an empty name, which SBCSVClick takes as no export.
    AskCsvPath = [this] {
        return QFileDialog::getSaveFileName(this, QString::fromUtf8("Esporta CSV…"), QStringLiteral("titoli.csv"),
                                            QStringLiteral("CSV (*.csv)"))
            .toStdString();
    };
}

// Bit i of DetailColumns stands for column kFirstDetailColumn + i: a value of 0b101 shows the
// first and third detail columns, hides the others and checks the same menu entries.
void MediaTitlesWindow::ApplyDetailColumns()
{
    for (int c = kFirstDetailColumn; c < kMediaColumnCount; ++c) {
        const bool shown = (media_.DetailColumns >> (c - kFirstDetailColumn)) & 1u;
        LVSUC->setColumnHidden(c, !shown);
        PUMCOL[c - kFirstDetailColumn]->setChecked(shown);
    }
}

void MediaTitlesWindow::ShowDetailColumn(int column, bool shown)
{
    // A column outside the detail range is ignored, leaving the bits untouched.
    if (column < kFirstDetailColumn || column >= kMediaColumnCount)
        return;
    // Column kFirstDetailColumn + 1 gives bit 0b10, which is set when shown and cleared when
    // hidden.
    const unsigned bit = 1u << (column - kFirstDetailColumn);
    media_.DetailColumns = shown ? media_.DetailColumns | bit : media_.DetailColumns & ~bit;
    if (shown) {
        // Details are read only when at least one title lacks them, and then for the whole table
        // in one call.
        bool missing = false;
        for (const auto& t : media_.MediaTitles)
            missing = missing || !t.Details;
        if (missing) {
            // Read with event turns: a click meanwhile (a sort, a delete)
            // finds the table whole, and the details follow their titles.
            {
                // The busy cursor ends when this block closes, before the model is told to
                // refresh.
                BusyCursor busy(ui_);
                ReadTitleDetails(media_.MediaTitles, ui_);
            }
            // The empty change leaves every row where it was, so the selection and scroll position
            // stay.
            model->Rearrange([] {}); // the rows show their details
        }
    }
    ApplyDetailColumns();
    // A section still zero wide once shown gets the model's width, so the column does not remain
    // invisible.
    if (shown && LVSUC->header()->sectionSize(column) == 0)
        LVSUC->header()->resizeSection(column, MediaTitleModel::Width(column));
}

void MediaTitlesWindow::SBCSVClick()
{
    // Without an AskCsvPath the path is empty and nothing is written.
    const std::string path = AskCsvPath ? AskCsvPath() : std::string();
    if (path.empty())
        return;
    // MediaTitlesCsv receives the table in its current order, so the file follows the last sort or
    // duplicate search.
    WriteFileAtomic(path, MediaTitlesCsv(media_.MediaTitles));
    StatusPanel1->setText(QStringLiteral("Lista esportata: ") + PathToQ(path));
}

void MediaTitlesWindow::SBORPHANSClick()
{
    // The orphan list is built on the stack for each click. LVORPHANS points at its tree only
    // while exec runs and is reset to null afterwards, because the dialog and the tree are
    // destroyed on return.
    QDialog list(this);
    list.setObjectName(QStringLiteral("OrphansWindow"));
    list.setWindowTitle(QStringLiteral("Vantaro - File collegati senza film"));
    auto* v = new QVBoxLayout(&list);
    LVORPHANS = new QTreeWidget(&list);
    LVORPHANS->setObjectName(QStringLiteral("LVORPHANS"));
    LVORPHANS->setRootIsDecorated(false);
    LVORPHANS->setHeaderLabels({QStringLiteral("File"), QStringLiteral("Film più probabile"), QStringLiteral("Path")});
    for (const OrphanSidecar& o : media_.Orphans)
        new QTreeWidgetItem(LVORPHANS, {PathToQ(o.name), o.likelyFilm.empty() ? QStringLiteral("-") : PathToQ(o.likelyFilm),
                                        PathToQ(o.folder)});
    LVORPHANS->header()->resizeSection(0, 300);
    LVORPHANS->header()->resizeSection(1, 300);
    v->addWidget(LVORPHANS);
    auto* count = new QLabel(ToQ(OrphanCountText(media_)), &list);
    count->setObjectName(QStringLiteral("LBORPHANS"));
    v->addWidget(count);
    // At least 800 pixels wide, or the window's own width when that is larger.
    list.resize(std::max(width(), 800), 400);
    list.exec();
    LVORPHANS = nullptr;
}

void MediaTitlesWindow::SetScanMessages(const std::vector<std::string>& unreadFolders, bool stopped)
{
    // Each call replaces the earlier messages; an empty list of folders only clears and hides
    // them.
    LBMESSAGGI->clear();
    LBMESSAGGI->setVisible(!unreadFolders.empty());
    if (unreadFolders.empty())
        return;
    for (const std::string& m : unreadFolders)
        LBMESSAGGI->addItem(PathToQ(m));
    // The closing line comes from ScanEndText with the table's title count, the number of folders
    // and the stopped flag; ShowAfterScan copies this last line into panel 1.
    LBMESSAGGI->addItem(ToQ(ScanEndText(media_.MediaTitles.size(), static_cast<int>(unreadFolders.size()), stopped)));
}

void MediaTitlesWindow::ShowAfterScan(bool stopped)
{
    // A new scan is in the order it was found: no column is sorted yet.
    LVSUC->header()->setSortIndicatorShown(false);
    // The tooltip named the previous sort, which no longer applies.
    LVSUC->header()->setToolTip(QString());
    StatusPanel0->setText(ToQ(MediaCountText(media_)));
    // Only a whole scan can be stored: the missing titles would count as removed.
    SBCATSAVE->setEnabled(media_.MediaScanComplete);
    // A scan replaces a medium opened from the catalogue, and what was said of it.
    StatusPanel1->setText(stopped ? ToQ(ScanStoppedText(media_)) : QStringLiteral("Messaggi"));
    // The scan's last message, with its count of unread folders.
    if (LBMESSAGGI->count() > 0)
        StatusPanel1->setText(LBMESSAGGI->item(LBMESSAGGI->count() - 1)->text());
    // Reloads and then blocks in exec until the dialog is closed.
    ShowList();
}

void MediaTitlesWindow::ShowStored(const std::string& label, const std::string& mountedAt)
{
    // Earlier scan messages are cleared and storing is disabled, so nothing of a previous scan is
    // shown or stored against the stored medium.
    StatusPanel0->setText(ToQ(MediaCountText(media_)));
    StatusPanel1->setText(ToQ(StoredListText(label, mountedAt)));
    LVSUC->header()->setSortIndicatorShown(false);
    LVSUC->header()->setToolTip(QString());
    LBMESSAGGI->clear();
    LBMESSAGGI->hide();
    SBCATSAVE->setEnabled(false);
    ShowList();
}

void MediaTitlesWindow::ShowList()
{
    // The table may have changed since the last show (a new scan, or a
    // title check): show it as it is now.
    Reload();
    // Applied after the reload so the column state matches the table as it is now.
    ApplyDetailColumns();
    // The caption names the medium the list comes from.
    const std::string& medium = media_.MediaPath;
    setWindowTitle(QString::fromUtf8(kCaption) +
                   (medium.empty() ? QString() : QStringLiteral(" : ") + PathToQ(medium)));
    // Fitted after the reload so the widths follow the current texts.
    FitColumnsToContents(LVSUC);
    exec();
}

void MediaTitlesWindow::Reload()
{
    model->Reload();
    // The orphan button follows the table on every reload.
    SBORPHANS->setEnabled(!media_.Orphans.empty());
    // A reset drops the selection without a selection signal.
    LVSUCSelectItem(SelectedRow() >= 0);
}

int MediaTitlesWindow::SelectedRow() const
{
    // The view allows a single selection, so the first selected row is the one. A row at or past
    // the table's size gives -1, e.g. row 3 of a 3-title table, which keeps callers' table
    // indexing in range.
    const QModelIndexList rows = LVSUC->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return -1;
    const int row = rows.first().row();
    return row < static_cast<int>(media_.MediaTitles.size()) ? row : -1;
}

void MediaTitlesWindow::showEvent(QShowEvent* e)
{
    // The base event runs first, so FormShow resizes and moves a window already being shown.
    QDialog::showEvent(e);
    FormShow();
}

void MediaTitlesWindow::FormShow()
{
    // The width of the main window at the left edge of the screen; the
    // first time the window opens centred on the main window instead, as
    // the position setting then takes over.
    if (parentWidget())
        resize(parentWidget()->width(), height());
    // On the first show the window, already resized to the parent's width, is centred on the
    // parent's frame: a centre at (600, 400) with a window 800 by 469 moves it to (200, 166).
    if (!shownOnce_ && parentWidget()) {
        shownOnce_ = true;
        const QRect main = parentWidget()->frameGeometry();
        move(main.center().x() - width() / 2, main.center().y() - height() / 2);
        return;
    }
    // Later shows keep the vertical position and put the window at the screen's left edge.
    move(0, y());
}

void MediaTitlesWindow::LVSUCColumnClick(int column)
{
    // The sort runs inside Rearrange so the selected title keeps its selection in its new row;
    // ShowSorted then reads the column and direction the sort left in MediaSort.
    model->Rearrange([&] { SortMediaTitlesByColumn(media_, column, ItalianFormat()); });
    ShowSorted();
}

void MediaTitlesWindow::ShowSorted()
{
    QHeaderView* header = LVSUC->header();
    const int column = media_.MediaSort.column;
    // The direction is kept per column, indexed by the sorted column.
    const bool ascending = media_.MediaSort.ascending[static_cast<std::size_t>(column)];
    // The arrow points up for an ascending sort, as the "^" of the old
    // captions and the Windows lists did; Qt draws its up arrow for
    // DescendingOrder. The hint says it in words.
    header->setSortIndicator(column, ascending ? Qt::DescendingOrder : Qt::AscendingOrder);
    header->setSortIndicatorShown(true);
    header->setToolTip(QStringLiteral("Ordinati per \"") + MediaTitleModel::Caption(column) +
                       (ascending ? QStringLiteral("\", crescente") : QStringLiteral("\", decrescente")));
    LVSUC->scrollToTop();
    // The selection may have moved or gone during the rearrangement, so the buttons are refreshed.
    LVSUCSelectItem(SelectedRow() >= 0);
}

void MediaTitlesWindow::LVSUCSelectItem(bool selected)
{
    SBHDPLAY->setEnabled(selected);
    // A title of a medium opened from the catalogue is deleted only from
    // that medium: not while another disk may sit where it was.
    const bool reachable = !selected || ListedMediumPluggedIn(media_);
    SBHDDEL->setEnabled(selected && reachable);
    SBHDDEL->setToolTip(reachable ? QString::fromUtf8(kPlayHint)
                                  : ToQ("Il media \"" + media_.FromCatalog.label +
                                        "\" non è collegato: collegarlo per cancellare i suoi titoli"));
}

void MediaTitlesWindow::LVSUCDblClick() { SBHDPLAYClick(); }

// Does nothing with no selection, for a title not flagged InArchive, when its DB text is not an
// integer, or when no hook is set.
void MediaTitlesWindow::PUMDETTTITClick()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    const TMediaTitle& t = media_.MediaTitles[static_cast<std::size_t>(row)];
    std::int32_t record = 0;
    if (!t.InArchive || !TryStrToInt(t.DB, record))
        return;
    if (ShowFilmDetailsHook)
        ShowFilmDetailsHook(record);
}

void MediaTitlesWindow::SBCATSAVEClick()
{
    // Opens the catalogue at the host's path, creating the file when it is missing.
    Catalog catalog(host_.CatalogPath(), CatalogOpen::CreateIfMissing);
    // A disk that cannot be told apart from a stored medium: the user says.
    const auto ask = [this](const std::string& question) { return ui_.Confirm(MsgIcon::Warning, question); };
    // The outcome of the store is reported in a single message box.
    ui_.Message(MsgIcon::None, StoreSummaryText(StoreScan(catalog, media_, {}, ask)));
}

void MediaTitlesWindow::SBSEARCHClick()
{
    // Set inside the Rearrange callback and read only after it has run.
    int found = 0;
    model->Rearrange([&] {
        found = FindDuplicateTitles(media_,
                                    {CBSDDATAF->isChecked(), CBSDDIMF->isChecked(), CBSDRIS->isChecked(), host_.AnyFormat()},
                                    ItalianFormat());
    });
    ShowSorted(); // sorted by title: the pairs are read from the top
    StatusPanel1->setText(ToQ(DuplicatesFoundText(found)));
}

void MediaTitlesWindow::SBHDDELClick()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    // On any outcome other than Deleted the row stays and the buttons are checked again.
    if (DeleteListedTitle(media_, row, ui_, host_.DeletePermanently(), host_.SidecarTypesSetting()) !=
        DeleteOutcome::Deleted) {
        LVSUCSelectItem(SelectedRow() >= 0); // the medium may have gone meanwhile
        return;
    }
    // The model is told after the table entry is gone, so its row count matches the table.
    model->RowRemoved(row);
    // The title that took the deleted one's place is selected, so PLAY and
    // CANCELLA stay at hand; the list does not scroll.
    const int count = model->rowCount();
    if (count > 0) {
        // Deleting row 1 selects the title that moved up into row 1; deleting row 4 of 5 leaves 4
        // rows and selects min(4, 3) = 3, the new last row. With no rows left nothing is selected.
        const QModelIndex next = model->index(std::min(row, count - 1), 0);
        LVSUC->selectionModel()->select(next, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    LVSUCSelectItem(SelectedRow() >= 0);
    StatusPanel1->setText(QString::fromUtf8(kTitleDeletedText));
}

void MediaTitlesWindow::SBHDPLAYClick()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    // A title of a medium opened from the catalogue plays only from its disk.
    const std::string file = PlayableTitleFile(media_, media_.MediaTitles[static_cast<std::size_t>(row)]);
    // An empty file means the title cannot be reached, and the warning names the catalogue medium
    // to plug in.
    if (file.empty()) {
        ui_.ShowWarning(PlugInMediumText(media_.FromCatalog.label));
        return;
    }
    // Starts the host's player on the file with no extra arguments, through the spawn member.
    PlayVideo(host_.PlayerPath(), file, {}, spawn);
}

} // namespace vt
