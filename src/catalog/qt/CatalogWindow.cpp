/*
 * A modal dialog that lists the media of the catalogue and searches its titles by words and by
 * filters on their contents. Each showing builds a Catalog from the path the host gives and drops
 * it after exec. RefreshMedia fills the media list and keeps the selection by label.
 * EDCATFINDChange reruns the search whenever the words or a filter change. Selecting a found title
 * selects its medium, and the three buttons act on that selected medium. The label of each row is
 * kept as raw bytes under kLabelRole, so that it can be matched even when it is not valid text.
 * Every slot runs through Guard.
 */
#include "catalog/qt/CatalogWindow.h"

#include <algorithm>

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QScreen>
#include <QVBoxLayout>

#include "catalog/Postgres.h"
#include "catalog/StoredMedia.h"
#include "platform/Regional.h"
#include "platform/qt/Icons.h"
#include "platform/qt/QtUiServices.h"
#include "platform/qt/Widgets.h"

namespace vt {

namespace {
// The label of a media row, as stored (it may hold any bytes).
constexpr int kLabelRole = Qt::UserRole + 1;
} // namespace

// Every signal handler below is wrapped this way, so each slot's work is handed to RunGuarded
// together with ui_.
template <class F>
void CatalogWindow::Guard(F&& f)
{
    RunGuarded(ui_, std::forward<F>(f));
}

CatalogWindow::CatalogWindow(QWidget* parent, MediaState& media, UiServices& ui, CatalogHost& host)
    : QDialog(parent), media_(media), ui_(ui), host_(host)
{
    setObjectName(QStringLiteral("CatalogWindow"));
    setWindowTitle(QStringLiteral("Vantaro - Catalogo dei media"));
    setModal(true);
    // The found titles have eleven columns (the details among them): on a
    // wide screen the window takes most of its width, so that they show
    // without scrolling sideways; never less than it always had.
    QSize size(1000, 620);
    // With no screen found, the window keeps 1000×620.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // The width is nine tenths of the screen, between the old width (or the whole screen, if
        // narrower) and 1500. Examples: 1920 → 1728 → 1500; 1280 → 1152; 900 → 810, raised to 900.
        size.setWidth(std::clamp(area.width() * 9 / 10, std::min(size.width(), area.width()), 1500));
        // 60 pixels of the screen height are left free. The height never grows beyond 620.
        size.setHeight(std::min(size.height(), area.height() - 60));
    }
    resize(size);

    // A shared catalogue's server that wants a password none of ~/.pgpass
    // and the environment gives: asked here, kept in memory for this run.
    SetPostgresPasswordAsk([parent](const std::string& server) -> std::optional<std::string> {
        bool ok = false;
        const QString given = QInputDialog::getText(
            parent, QStringLiteral("Vantaro - Catalogo condiviso"),
            QStringLiteral("Password per il server del catalogo\n") + ToQ(server) +
                QStringLiteral("\n(non viene salvata: per non doverla dare a ogni avvio, metterla in ~/.pgpass)"),
            QLineEdit::Password, QString(), &ok);
        // A cancelled dialog gives no password.
        if (!ok)
            return std::nullopt;
        // The QString is converted to a UTF-8 std::string.
        return given.toStdString();
    });

    LVCATMEDIA = MakeListView(this, QStringLiteral("LVCATMEDIA"),
                              {QStringLiteral("Etichetta"), QStringLiteral("Collegato"), QStringLiteral("Percorso"),
                               QStringLiteral("Data scansione"), QStringLiteral("Titoli"), QStringLiteral("Dimensione"),
                               QStringLiteral("Spazio libero"), QStringLiteral("Note")},
                              false);
    LVCATMEDIA->setMinimumHeight(150);
    // Rows stay in the order ListMedia returns them.
    LVCATMEDIA->setSortingEnabled(false);

    EDCATLABEL = new QLineEdit(this);
    EDCATLABEL->setObjectName(QStringLiteral("EDCATLABEL"));
    EDCATNOTE = new QLineEdit(this);
    EDCATNOTE->setObjectName(QStringLiteral("EDCATNOTE"));
    SBCATEDIT = new QPushButton(QStringLiteral("Salva etichetta e note"), this);
    SBCATEDIT->setObjectName(QStringLiteral("SBCATEDIT"));
    SBCATOPEN = new QPushButton(VtIcon(QStringLiteral("db_list")), QStringLiteral("Apri nella lista titoli"), this);
    SBCATOPEN->setObjectName(QStringLiteral("SBCATOPEN"));
    SBCATDEL = new QPushButton(VtIcon(QStringLiteral("remove")), QStringLiteral("Togli dal catalogo"), this);
    SBCATDEL->setObjectName(QStringLiteral("SBCATDEL"));
    QFont bold = SBCATOPEN->font();
    bold.setBold(true);
    SBCATOPEN->setFont(bold);

    auto* edit = new QHBoxLayout;
    edit->addWidget(new QLabel(QStringLiteral("Etichetta"), this));
    edit->addWidget(EDCATLABEL, 2);
    edit->addWidget(new QLabel(QStringLiteral("Note"), this));
    edit->addWidget(EDCATNOTE, 3);
    edit->addWidget(SBCATEDIT);
    edit->addSpacing(12);
    edit->addWidget(SBCATOPEN);
    edit->addWidget(SBCATDEL);

    EDCATFIND = new QLineEdit(this);
    EDCATFIND->setObjectName(QStringLiteral("EDCATFIND"));
    EDCATFIND->setPlaceholderText(QStringLiteral("parole del titolo: maiuscole e accenti non contano"));
    EDCATFIND->setClearButtonEnabled(true);
    auto* find = new QHBoxLayout;
    find->addWidget(new QLabel(QStringLiteral("Cerca nel catalogo"), this));
    find->addWidget(EDCATFIND, 1);
    // The filters on what is inside the titles, beside the words.
    auto* filters = new QHBoxLayout;
    const auto named = [this](QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    // `named` returns the widget it was given as a QWidget*, so the cast gives back the widget
    // just made.
    EDCATMAXH = static_cast<QSpinBox*>(named(new QSpinBox(this), "EDCATMAXH"));
    // 4320 in steps of 24. The value 0 is shown as "tutte".
    EDCATMAXH->setRange(0, 4320);
    EDCATMAXH->setSingleStep(24);
    EDCATMAXH->setSpecialValueText(QStringLiteral("tutte"));
    EDCATMAXH->setToolTip(QStringLiteral("Solo i titoli alti al più tanti pixel (576: SD)"));
    EDCATCODEC = static_cast<QLineEdit*>(named(new QLineEdit(this), "EDCATCODEC"));
    EDCATCODEC->setPlaceholderText(QStringLiteral("mpeg4, h264…"));
    EDCATAUDIO = static_cast<QLineEdit*>(named(new QLineEdit(this), "EDCATAUDIO"));
    EDCATAUDIO->setPlaceholderText(QStringLiteral("ita"));
    CBCATNOAUDIO = static_cast<QCheckBox*>(named(new QCheckBox(QStringLiteral("senza"), this), "CBCATNOAUDIO"));
    EDCATSUB = static_cast<QLineEdit*>(named(new QLineEdit(this), "EDCATSUB"));
    EDCATSUB->setPlaceholderText(QStringLiteral("ita"));
    CBCATNOSUB = static_cast<QCheckBox*>(named(new QCheckBox(QStringLiteral("senza"), this), "CBCATNOSUB"));
    CBCATHDR = static_cast<QCheckBox*>(named(new QCheckBox(QStringLiteral("HDR"), this), "CBCATHDR"));
    EDCATSHORTER = static_cast<QLineEdit*>(named(new QLineEdit(this), "EDCATSHORTER"));
    EDCATSHORTER->setPlaceholderText(QStringLiteral("80m"));
    EDCATLONGER = static_cast<QLineEdit*>(named(new QLineEdit(this), "EDCATLONGER"));
    EDCATLONGER->setPlaceholderText(QStringLiteral("3h"));
    for (QLineEdit* e : {EDCATCODEC, EDCATAUDIO, EDCATSUB, EDCATSHORTER, EDCATLONGER})
        e->setMaximumWidth(90);
    filters->addWidget(new QLabel(QStringLiteral("Altezza max"), this));
    filters->addWidget(EDCATMAXH);
    filters->addWidget(new QLabel(QStringLiteral("Codec"), this));
    filters->addWidget(EDCATCODEC);
    filters->addWidget(new QLabel(QStringLiteral("Audio"), this));
    filters->addWidget(EDCATAUDIO);
    filters->addWidget(CBCATNOAUDIO);
    filters->addWidget(new QLabel(QStringLiteral("Sottotitoli"), this));
    filters->addWidget(EDCATSUB);
    filters->addWidget(CBCATNOSUB);
    filters->addWidget(CBCATHDR);
    filters->addWidget(new QLabel(QStringLiteral("Più corti di"), this));
    filters->addWidget(EDCATSHORTER);
    filters->addWidget(new QLabel(QStringLiteral("Più lunghi di"), this));
    filters->addWidget(EDCATLONGER);
    filters->addStretch(1);

    LVCATFIND = MakeListView(this, QStringLiteral("LVCATFIND"),
                             {QStringLiteral("Titolo"), QStringLiteral("Media"), QStringLiteral("Cartella"),
                              QStringLiteral("Dim MB"), QStringLiteral("Data"), QStringLiteral("Risoluzione"),
                              QStringLiteral("Durata"), QStringLiteral("Video"), QStringLiteral("Audio"),
                              QStringLiteral("Sottotitoli"), QStringLiteral("HDR")},
                             false);
    LVCATFIND->setSortingEnabled(false);
    LBCATSTATUS = new QLabel(this);
    LBCATSTATUS->setObjectName(QStringLiteral("LBCATSTATUS"));
    LBCATSTATUS->setTextFormat(Qt::PlainText);

    auto* v = new QVBoxLayout(this);
    v->addWidget(LVCATMEDIA, 2);
    v->addLayout(edit);
    v->addLayout(find);
    v->addLayout(filters);
    v->addWidget(LVCATFIND, 3);
    v->addWidget(LBCATSTATUS);

    // These stay disabled until a medium is selected; LVCATMEDIASelectItem turns them on and off.
    for (QWidget* w : std::initializer_list<QWidget*>{SBCATEDIT, SBCATOPEN, SBCATDEL, EDCATLABEL, EDCATNOTE})
        w->setEnabled(false);

    // Every word and filter control reruns the same search on each change.
    connect(EDCATFIND, &QLineEdit::textChanged, this, [this] { Guard([&] { EDCATFINDChange(); }); });
    for (QLineEdit* e : {EDCATCODEC, EDCATAUDIO, EDCATSUB, EDCATSHORTER, EDCATLONGER})
        connect(e, &QLineEdit::textChanged, this, [this] { Guard([&] { EDCATFINDChange(); }); });
    for (QCheckBox* c : {CBCATNOAUDIO, CBCATNOSUB, CBCATHDR})
        connect(c, &QCheckBox::toggled, this, [this] { Guard([&] { EDCATFINDChange(); }); });
    connect(EDCATMAXH, &QSpinBox::valueChanged, this, [this] { Guard([&] { EDCATFINDChange(); }); });
    connect(LVCATMEDIA, &QTreeWidget::itemSelectionChanged, this, [this] { Guard([&] { LVCATMEDIASelectItem(); }); });
    connect(LVCATFIND, &QTreeWidget::itemSelectionChanged, this, [this] { Guard([&] { LVCATFINDSelectItem(); }); });
    // A double click on a medium does what "Apri nella lista titoli" does.
    connect(LVCATMEDIA, &QTreeWidget::itemDoubleClicked, this, [this] { Guard([&] { SBCATOPENClick(); }); });
    connect(SBCATOPEN, &QPushButton::clicked, this, [this] { Guard([&] { SBCATOPENClick(); }); });
    connect(SBCATDEL, &QPushButton::clicked, this, [this] { Guard([&] { SBCATDELClick(); }); });
    connect(SBCATEDIT, &QPushButton::clicked, this, [this] { Guard([&] { SBCATEDITClick(); }); });
}

CatalogWindow::~CatalogWindow() = default;

void CatalogWindow::Execute()
{
    Open();
    // exec blocks until the dialog is closed.
    exec();
    // The file is not held open between showings: a setting may name
    // another one meanwhile.
    catalog_.reset();
}

void CatalogWindow::Open()
{
    // The previous file is let go before a new one is opened. If the Catalog constructor throws,
    // catalog_ stays null, and the search and the buttons return without doing anything.
    catalog_.reset();
    path_ = host_.CatalogPath();
    catalog_ = std::make_unique<Catalog>(path_);
    RefreshMedia();
    EDCATFINDChange();
    // The search is what the window is opened for most often.
    EDCATFIND->setFocus();
}

void CatalogWindow::RefreshMedia()
{
    // The label is read before clear() so that the same medium can be selected again afterwards.
    const std::string selected = SelectedLabel();
    LVCATMEDIA->clear();
    std::int64_t titles = 0;
    const auto media = ListMediaWithPlaces(*catalog_);
    for (const auto& m : media) {
        const auto texts = CatalogMediumTexts(m, ItalianFormat());
        auto* item = new QTreeWidgetItem;
        for (int c = 0; c < kCatMediumColumns; ++c)
            item->setText(c, c == kCatPath ? PathToQ(texts[static_cast<std::size_t>(c)]) : ToQ(texts[static_cast<std::size_t>(c)]));
        for (int c : {kCatTitles, kCatSize, kCatFree})
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        item->setIcon(kCatLabel, VtIcon(QStringLiteral("media")));
        // The stored bytes, not the shown text, identify the medium for SelectedLabel and
        // SelectMedium.
        item->setData(kCatLabel, kLabelRole, QByteArray::fromStdString(m.medium.label));
        if (!m.mountedAt.empty())
            item->setForeground(kCatPlugged, QBrush(Qt::darkGreen));
        LVCATMEDIA->addTopLevelItem(item);
        titles += m.medium.titleCount;
    }
    FitColumnsToContents(LVCATMEDIA);
    // A Postgres URI is shown without its password. A file path is shown through PathToQ.
    LBCATSTATUS->setText(ToQ(std::to_string(media.size()) + " media, " + std::to_string(titles) + " titoli in ") +
                         (IsPostgresUri(path_) ? ToQ(UriWithoutPassword(path_)) : PathToQ(path_)));
    SelectMedium(selected);
    // Called directly so that the buttons and edit fields match the selection even when no row was
    // selected again.
    LVCATMEDIASelectItem();
}

std::string CatalogWindow::SelectedLabel() const
{
    const auto items = LVCATMEDIA->selectedItems();
    return items.isEmpty() ? std::string() : items.first()->data(kCatLabel, kLabelRole).toByteArray().toStdString();
}

void CatalogWindow::SelectMedium(const std::string& label)
{
    for (int i = 0; i < LVCATMEDIA->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = LVCATMEDIA->topLevelItem(i);
        // An empty label matches no row. With no match, the selection stays as it is, which after
        // clear() means none.
        if (!label.empty() && item->data(kCatLabel, kLabelRole).toByteArray().toStdString() == label) {
            LVCATMEDIA->setCurrentItem(item);
            LVCATMEDIA->scrollToItem(item);
            return;
        }
    }
}

void CatalogWindow::LVCATMEDIASelectItem()
{
    const std::string label = SelectedLabel();
    for (QWidget* w : std::initializer_list<QWidget*>{SBCATEDIT, SBCATOPEN, SBCATDEL, EDCATLABEL, EDCATNOTE})
        w->setEnabled(!label.empty());
    const auto items = LVCATMEDIA->selectedItems();
    EDCATLABEL->setText(label.empty() ? QString() : ToQ(label));
    // The note comes from the shown column text, not from the catalogue.
    EDCATNOTE->setText(items.isEmpty() ? QString() : items.first()->text(kCatNote));
}

void CatalogWindow::EDCATFINDChange()
{
    if (!catalog_)
        return;
    LVCATFIND->clear();
    const std::string text = FromQ(EDCATFIND->text());
    const CatalogFilter filter = FilterFromControls();
    // One more than is shown, to know whether there are more.
    const auto hits = catalog_->FindTitles({text}, kShownHits + 1, filter);
    // With hits.size() == kShownHits + 1, kShownHits rows are shown and the status says "Più di
    // ...".
    const std::size_t shown = std::min(hits.size(), kShownHits);
    QList<QTreeWidgetItem*> items;
    for (std::size_t i = 0; i < shown; ++i) {
        const auto texts = CatalogHitTexts(hits[i]);
        auto* item = new QTreeWidgetItem;
        item->setText(0, PathToQ(texts[0]));
        item->setText(1, ToQ(texts[1]));
        item->setText(2, PathToQ(texts[2]));
        for (int c = 3; c < 6; ++c)
            item->setText(c, ToQ(texts[static_cast<std::size_t>(c)]));
        // The detail columns, from kColDurata up to kMediaColumnCount, come straight from the
        // title.
        for (int c = kColDurata; c < kMediaColumnCount; ++c)
            item->setText(c, ToQ(MediaDetailText(hits[i].title, c)));
        item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
        // The medium's label is kept on column 1 for LVCATFINDSelectItem.
        item->setData(1, kLabelRole, QByteArray::fromStdString(hits[i].label));
        items.append(item);
    }
    LVCATFIND->addTopLevelItems(items);
    // With no words and no active filter, the list is still filled, but the columns are not
    // refitted. The status keeps the media totals RefreshMedia wrote.
    if (text.empty() && !filter.Active())
        return;
    FitColumnsToContents(LVCATFIND);
    LBCATSTATUS->setText(hits.size() > kShownHits
                             ? QStringLiteral("Più di %1 titoli trovati: i primi %1").arg(kShownHits)
                             : QStringLiteral("%1 titoli trovati").arg(hits.size()));
}

CatalogFilter CatalogWindow::FilterFromControls() const
{
    CatalogFilter f;
    // 0, shown as "tutte", is passed on unchanged.
    f.maxHeight = EDCATMAXH->value();
    f.codec = FromQ(EDCATCODEC->text().trimmed());
    const std::string audio = FromQ(EDCATAUDIO->text().trimmed()), sub = FromQ(EDCATSUB->text().trimmed());
    if (!audio.empty())
        (CBCATNOAUDIO->isChecked() ? f.noAudio : f.audio).push_back(audio);
    if (!sub.empty())
        (CBCATNOSUB->isChecked() ? f.noSub : f.sub).push_back(sub);
    f.hdr = CBCATHDR->isChecked();
    double secs = 0;
    // Text that does not parse leaves the bound at its default. The same `secs` is reused for the
    // second bound.
    if (ParseDurationText(FromQ(EDCATSHORTER->text().trimmed()), secs))
        f.shorterThan = secs;
    if (ParseDurationText(FromQ(EDCATLONGER->text().trimmed()), secs))
        f.longerThan = secs;
    return f;
}

void CatalogWindow::LVCATFINDSelectItem()
{
    // The medium of the title found is the one the buttons act on.
    const auto items = LVCATFIND->selectedItems();
    if (!items.isEmpty())
        SelectMedium(items.first()->data(1, kLabelRole).toByteArray().toStdString());
}

void CatalogWindow::SBCATOPENClick()
{
    const std::string label = SelectedLabel();
    if (label.empty() || !catalog_)
        return;
    // OpenStoredMedium throws on an unknown label, and then the host is not told.
    const std::string at = OpenStoredMedium(*catalog_, label, media_);
    host_.ShowStoredMediumList(label, at);
}

void CatalogWindow::SBCATDELClick()
{
    const std::string label = SelectedLabel();
    if (label.empty() || !catalog_)
        return;
    const auto items = LVCATMEDIA->selectedItems();
    // The count comes from the shown "Titoli" column, as the user sees it.
    const std::string count = FromQ(items.first()->text(kCatTitles));
    if (!ui_.Confirm(MsgIcon::Warning, "Togliere dal catalogo il media \"" + label + "\" e i suoi " + count +
                                           " titoli?\nI file sul disco restano come sono."))
        return;
    // Whatever the result, the lists are rebuilt from the catalogue.
    catalog_->RemoveMedium(label);
    RefreshMedia();
    EDCATFINDChange();
    // The search is what the window is opened for most often.
    EDCATFIND->setFocus();
}

void CatalogWindow::SBCATEDITClick()
{
    const std::string label = SelectedLabel();
    if (label.empty() || !catalog_)
        return;
    // The new label is trimmed; the note is stored as typed.
    const std::string newLabel = FromQ(EDCATLABEL->text().trimmed());
    catalog_->EditMedium(label, newLabel, FromQ(EDCATNOTE->text()));
    RefreshMedia();
    // RefreshMedia tried to select the old label, which may be gone after a rename, so the row is
    // selected again by the new label.
    SelectMedium(newLabel);
    EDCATFINDChange();
}

} // namespace vt
