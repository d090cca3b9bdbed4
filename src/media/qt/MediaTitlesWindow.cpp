#include "media/qt/MediaTitlesWindow.h"

#include "catalog/Catalog.h"
#include "catalog/StoredMedia.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScreen>
#include <QVBoxLayout>

#include "media/MediaTitles.h"
#include "media/qt/MediaTitleModel.h"
#include "platform/qt/Icons.h"
#include "platform/qt/QtUiServices.h"
#include "platform/qt/Widgets.h"

namespace vt {

namespace {
constexpr int kListHeight = 376;
constexpr const char* kPlayHint = "Preview Filmato / Musica";
constexpr const char* kCaption = "Vantaro - Lista titoli del Media selezionato";
} // namespace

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
    LVSUC->setSortingEnabled(false); // the table sorts itself; the "^" captions never change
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
    header->setSortIndicatorShown(false);
    header->setStretchLastSection(false);
    for (int c = 0; c < kMediaColumnCount; ++c)
        header->resizeSection(c, MediaTitleModel::Width(c));
    v->addWidget(LVSUC, 1);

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
    SBHDPLAY = MakeSpeedButton(GroupBox2, QStringLiteral("SBHDPLAY"), VtIcon(QStringLiteral("play")),
                               QString::fromUtf8(kPlayHint), QStringLiteral("PLAY"));
    SBHDDEL = MakeSpeedButton(GroupBox2, QStringLiteral("SBHDDEL"), VtIcon(QStringLiteral("remove")),
                              QString::fromUtf8(kPlayHint), QStringLiteral("CANCELLA"));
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
    connect(LVSUC->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { LVSUCSelectItem(SelectedRow() >= 0); });
    connect(LVSUC, &QAbstractItemView::doubleClicked, this, [this] { Guard([&] { LVSUCDblClick(); }); });
    connect(SBSEARCH, &QToolButton::clicked, this, [this] { Guard([&] { SBSEARCHClick(); }); });
    connect(SBCATSAVE, &QToolButton::clicked, this, [this] { Guard([&] { SBCATSAVEClick(); }); });
    connect(SBHDDEL, &QToolButton::clicked, this, [this] { Guard([&] { SBHDDELClick(); }); });
    connect(SBHDPLAY, &QToolButton::clicked, this, [this] { Guard([&] { SBHDPLAYClick(); }); });
}

void MediaTitlesWindow::ShowAfterScan(bool stopped)
{
    StatusPanel0->setText(ToQ(MediaCountText(media_)));
    // Only a whole scan can be stored: the missing titles would count as removed.
    SBCATSAVE->setEnabled(media_.MediaScanComplete);
    // A scan replaces a medium opened from the catalogue, and what was said of it.
    StatusPanel1->setText(stopped ? ToQ(ScanStoppedText(media_)) : QStringLiteral("Messaggi"));
    ShowList();
}

void MediaTitlesWindow::ShowStored(const std::string& label, const std::string& mountedAt)
{
    StatusPanel0->setText(ToQ(MediaCountText(media_)));
    StatusPanel1->setText(ToQ(StoredListText(label, mountedAt)));
    SBCATSAVE->setEnabled(false);
    ShowList();
}

void MediaTitlesWindow::ShowList()
{
    // The table may have changed since the last show (a new scan, or a
    // title check): show it as it is now.
    Reload();
    // The caption names the medium the list comes from.
    const std::string& medium = media_.MediaPath;
    setWindowTitle(QString::fromUtf8(kCaption) +
                   (medium.empty() ? QString() : QStringLiteral(" : ") + PathToQ(medium)));
    FitColumnsToContents(LVSUC);
    exec();
}

void MediaTitlesWindow::Reload()
{
    model->Reload();
    // A reset drops the selection without a selection signal.
    LVSUCSelectItem(SelectedRow() >= 0);
}

int MediaTitlesWindow::SelectedRow() const
{
    const QModelIndexList rows = LVSUC->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return -1;
    const int row = rows.first().row();
    return row < static_cast<int>(media_.MediaTitles.size()) ? row : -1;
}

void MediaTitlesWindow::showEvent(QShowEvent* e)
{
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
    if (!shownOnce_ && parentWidget()) {
        shownOnce_ = true;
        const QRect main = parentWidget()->frameGeometry();
        move(main.center().x() - width() / 2, main.center().y() - height() / 2);
        return;
    }
    move(0, y());
}

void MediaTitlesWindow::LVSUCColumnClick(int column)
{
    model->Rearrange([&] { SortMediaTitlesByColumn(media_, column, ItalianFormat()); });
    KeepSelectedInView();
}

void MediaTitlesWindow::KeepSelectedInView()
{
    const QModelIndex cur = LVSUC->currentIndex();
    if (SelectedRow() >= 0 && cur.isValid())
        LVSUC->scrollTo(cur);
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

void MediaTitlesWindow::LVSUCDblClick()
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
    Catalog catalog(host_.CatalogPath(), CatalogOpen::CreateIfMissing);
    // A disk that cannot be told apart from a stored medium: the user says.
    const auto ask = [this](const std::string& question) { return ui_.Confirm(MsgIcon::Warning, question); };
    ui_.Message(MsgIcon::None, StoreSummaryText(StoreScan(catalog, media_, {}, ask)));
}

void MediaTitlesWindow::SBSEARCHClick()
{
    int found = 0;
    model->Rearrange([&] {
        found = FindDuplicateTitles(media_,
                                    {CBSDDATAF->isChecked(), CBSDDIMF->isChecked(), CBSDRIS->isChecked(), host_.AnyFormat()},
                                    ItalianFormat());
    });
    KeepSelectedInView();
    StatusPanel1->setText(ToQ(DuplicatesFoundText(found)));
}

void MediaTitlesWindow::SBHDDELClick()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    if (DeleteListedTitle(media_, row, ui_, host_.DeletePermanently()) != DeleteOutcome::Deleted) {
        LVSUCSelectItem(SelectedRow() >= 0); // the medium may have gone meanwhile
        return;
    }
    model->RowRemoved(row);
    // The title that took the deleted one's place is selected, so PLAY and
    // CANCELLA stay at hand; the list does not scroll.
    const int count = model->rowCount();
    if (count > 0) {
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
    if (file.empty()) {
        ui_.ShowWarning(PlugInMediumText(media_.FromCatalog.label));
        return;
    }
    PlayVideo(host_.PlayerPath(), file, {}, spawn);
}

} // namespace vt
