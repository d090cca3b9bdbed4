/*
 * A modal window listing the titles of the last check that differ. It works on ArchiveState,
 * CheckState and MediaState, plus a ComparisonHost that supplies the checked shell rows, the
 * record details and the player. SetUpForMode relabels four columns and, by mode, shows the media
 * play buttons and the tenth column, which holds the disk label. ShowRows fills the list from
 * ComparisonRow values and stores each source name in the user data of column 1. The handlers read
 * column 7 back: a record number after an archive check, a position in MediaTitles after a media
 * check, or one in CheckState's CatalogTitles after a check against the catalogue.
 */
#include "archive/qt/ComparisonWindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPixmap>
#include <QVBoxLayout>

#include "archive/FilmDetails.h"
#include "catalog/StoredMedia.h"
#include "media/PlayerLaunch.h"
#include "platform/Regional.h"
#include "platform/qt/Icons.h"
#include "platform/qt/QtUiServices.h"
#include "platform/qt/Widgets.h"

namespace vt {

namespace {
// The label of the matched disk, after a check against the catalogue.
constexpr int kMediumColumn = 9;
} // namespace

ComparisonWindow::ComparisonWindow(QWidget* parent, const ArchiveState& archive, const CheckState& check,
                                   const MediaState& media, UiServices& ui, ComparisonHost& host)
    : QDialog(parent), archive_(archive), check_(check), media_(media), ui_(ui), host_(host)
{
    setObjectName(QStringLiteral("ComparisonWindow"));
    setWindowTitle(QStringLiteral("Vantaro - Dettagli comparazione parametri titoli"));
    setModal(true);
    setMinimumSize(800, 400);
    resize(835, 400);
    // 0 a CD, 1 less, 2 equal, 3 greater, 4 a red database, 5 a question mark.
    images_ = {VtIcon("cd"), VtIcon("lt"), VtIcon("eq"), VtIcon("gt"), VtIcon("db_red"), VtIcon("question")};
    // A fully transparent 16x16 icon, which AddRow gives to a title cell that has no picture.
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    noPicture_ = QIcon(blank);

    LISTATITDB = MakeListView(this, "LISTATITDB",
                              {"Pos", "Titolo Sorgente", "Titolo DB", "Dim Sorg.", "Dim DB", "Data Sorg.", "Data DB",
                               "DB", "Ris. KPix", "Media"},
                              true);
    QHeaderView* h = LISTATITDB->header();
    h->setStretchLastSection(false);
    // The designed widths are the least each column gets; a column is
    // widened to its texts in the font in use when the window opens.
    const int widths[] = {40, 0, 0, 90, 90, 90, 90, 40, 85, 90};
    for (int c = 0; c < 10; ++c) {
        if (widths[c])
            h->resizeSection(c, widths[c]);
        else
            h->setSectionResizeMode(c, QHeaderView::Stretch);
    }

    SBADDSELOSEL = new QPushButton(QStringLiteral("Aggiungi titoli selez. a Selezione di copia ( + CD2 rel)"), this);
    SBADDSELOSEL->setObjectName(QStringLiteral("SBADDSELOSEL"));
    SBDETTTIT = new QPushButton(QStringLiteral("Dettagli titolo DB"), this);
    SBDETTTIT->setObjectName(QStringLiteral("SBDETTTIT"));
    for (QPushButton* b : {SBADDSELOSEL, SBDETTTIT}) {
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
    }
    SBSORGPLAY = MakeSpeedButton(this, "SBSORGPLAY", VtIcon("play"), "Preview Filmato / Musica", "PLAY Sorgente");
    SBHDPLAY = MakeSpeedButton(this, "SBHDPLAY", VtIcon("play"), "Preview Filmato / Musica", "PLAY Media");
    SBPLAYDBL = MakeSpeedButton(this, "SBPLAYDBL", VtIcon("play_both"), "Preview Filmato / Musica");
    for (QWidget* w : std::initializer_list<QWidget*>{SBDETTTIT, SBSORGPLAY, SBHDPLAY, SBPLAYDBL})
        w->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SBADDSELOSEL);
    buttons->addWidget(SBDETTTIT);
    buttons->addStretch(1);
    buttons->addWidget(SBSORGPLAY);
    buttons->addWidget(SBHDPLAY);
    buttons->addWidget(SBPLAYDBL);
    auto* v = new QVBoxLayout(this);
    v->addWidget(LISTATITDB, 1);
    v->addLayout(buttons);

    // Wraps a pointer to a member handler so that each signal runs it through RunGuarded with the
    // window's UiServices.
    auto guard = [this](auto fn) { return [this, fn] { RunGuarded(ui_, [&] { (this->*fn)(); }); }; };
    connect(LISTATITDB, &QTreeWidget::itemSelectionChanged, this, guard(&ComparisonWindow::LISTATITDBSelectItem));
    // A double click plays the file, as "PLAY Sorgente"; the details have
    // their button.
    connect(LISTATITDB, &QTreeWidget::itemDoubleClicked, this, guard(&ComparisonWindow::SBSORGPLAYClick));
    connect(SBDETTTIT, &QPushButton::clicked, this, guard(&ComparisonWindow::SBDETTTITClick));
    connect(SBSORGPLAY, &QToolButton::clicked, this, guard(&ComparisonWindow::SBSORGPLAYClick));
    connect(SBHDPLAY, &QToolButton::clicked, this, guard(&ComparisonWindow::SBHDPLAYClick));
    connect(SBPLAYDBL, &QToolButton::clicked, this, guard(&ComparisonWindow::SBPLAYDBLClick));
    connect(SBADDSELOSEL, &QPushButton::clicked, this, guard(&ComparisonWindow::SBADDSELOSELClick));
}

void ComparisonWindow::SetUpForMode(CheckMode mode)
{
    auto captions = ComparisonCaptions(mode);
    const int columns[] = {2, 4, 6, 7};
    for (int i = 0; i < 4; ++i)
        LISTATITDB->headerItem()->setText(columns[i], ToQ(captions[static_cast<std::size_t>(i)]));
    // Shown for Media and for Catalog, where column 7 points at a media title that can be played.
    SBHDPLAY->setVisible(mode != CheckMode::Archive);
    SBPLAYDBL->setVisible(mode != CheckMode::Archive);
    // The disk of each match, when the check was against the catalogue.
    LISTATITDB->setColumnHidden(kMediumColumn, mode != CheckMode::Catalog);
}

void ComparisonWindow::ShowRows(const std::vector<ComparisonRow>& rows)
{
    LISTATITDB->clear();
    for (const auto& r : rows)
        AddRow(r);
}

void ComparisonWindow::AddRow(const ComparisonRow& row)
{
    auto* item = new QTreeWidgetItem;
    item->setText(0, ToQ(row.caption));
    // Only columns 1 to 8 come from subItems and cellImages; column 9 takes row.medium below, and
    // column 0 takes the caption and rowImage.
    for (int c = 1; c < 9; ++c) {
        const std::string& text = row.subItems[static_cast<std::size_t>(c - 1)];
        item->setText(c, (c == 1 || c == 2) ? PathToQ(text) : ToQ(text));
        int img = row.cellImages[static_cast<std::size_t>(c)];
        if (img >= 0 && img < images_.size())
            item->setIcon(c, images_[img]);
        else if (c == 1 || c == 2)
            item->setIcon(c, noPicture_); // the titles line up whether a CD picture is there or not
    }
    if (row.rowImage >= 0 && row.rowImage < images_.size())
        item->setIcon(0, images_[row.rowImage]);
    // Filled in every mode; SetUpForMode hides the column unless the check was against the
    // catalogue.
    item->setText(kMediumColumn, ToQ(row.medium));
    // The texts as the core made them, for the handlers.
    item->setData(1, Qt::UserRole, QByteArray::fromStdString(row.subItems[0]));
    LISTATITDB->addTopLevelItem(item);
}

QTreeWidgetItem* ComparisonWindow::CurrentRow() const { return LISTATITDB->currentItem(); }

void ComparisonWindow::LISTATITDBSelectItem()
{
    bool one = LISTATITDB->selectedItems().size() == 1;
    for (QWidget* w : std::initializer_list<QWidget*>{SBDETTTIT, SBSORGPLAY, SBHDPLAY, SBPLAYDBL})
        w->setEnabled(one);
}

const TMediaTitle* ComparisonWindow::MediaTitleOf(const QTreeWidgetItem* row) const
{
    std::int32_t j = 0;
    // The list that column 7 indexes follows the mode stored with the rows. Text that is not a
    // number, or a position outside the chosen list, gives null.
    const auto& titles = check_.LastCheckMode == CheckMode::Catalog ? check_.CatalogTitles : media_.MediaTitles;
    if (!TryStrToInt(FromQ(row->text(7)), j) || j < 0 || j >= static_cast<std::int32_t>(titles.size()))
        return nullptr;
    return &titles[static_cast<std::size_t>(j)];
}

void ComparisonWindow::SBDETTTITClick()
{
    QTreeWidgetItem* row = CurrentRow();
    if (!row)
        return;
    std::int32_t n = 0;
    // Media and Catalog rows reach the archive through their title's DB text; an archive row's
    // column 7 is the record number itself. Text that is not a number returns without a beep.
    if (check_.LastCheckMode != CheckMode::Archive) {
        // A media check's row holds a position in the media list; that
        // title keeps its archive record number, or "-".
        const TMediaTitle* t = MediaTitleOf(row);
        if (!t || !TryStrToInt(t->DB, n)) {
            ui_.Beep();
            return;
        }
    } else if (!TryStrToInt(FromQ(row->text(7)), n)) {
        return;
    }
    // Record numbers run from 1 to Count(). A number outside that range beeps instead of asking
    // the host for details.
    if (n < 1 || n > archive_.FilmArchive.Count()) {
        ui_.Beep();
        return;
    }
    host_.ShowRecordDetails(n);
}

std::string ComparisonWindow::SourcePath(const QTreeWidgetItem* row) const
{
    QByteArray name = row->data(1, Qt::UserRole).toByteArray();
    // The folder comes from the host's checked rows when the click happens, joined to the raw name
    // stored by AddRow.
    return host_.CheckedRows().FolderPath() + PathDelim + name.toStdString();
}

std::string ComparisonWindow::MediaFilePath(const QTreeWidgetItem* row) const
{
    const TMediaTitle* t = MediaTitleOf(row);
    return t ? t->Path + PathDelim + t->Titolo : std::string();
}

void ComparisonWindow::SBSORGPLAYClick()
{
    if (QTreeWidgetItem* row = CurrentRow())
        host_.PlayFiles(SourcePath(row));
}

void ComparisonWindow::SBHDPLAYClick() { PlayMedia(false); }

void ComparisonWindow::SBPLAYDBLClick() { PlayMedia(true); }

void ComparisonWindow::PlayMedia(bool withSource)
{
    QTreeWidgetItem* row = CurrentRow();
    if (!row)
        return;
    std::string media = MediaFilePath(row);
    if (media.empty()) {
        ui_.Beep(); // the media list has changed since the check
        return;
    }
    // A catalogued title is played only from its disk.
    if (check_.LastCheckMode == CheckMode::Catalog && !FileExists(media)) {
        ui_.ShowWarning(PlugInMediumText(FromQ(row->text(kMediumColumn))));
        return;
    }
    if (withSource)
        host_.PlayFiles(SourcePath(row), media);
    else
        host_.PlayFiles(media);
}

void ComparisonWindow::SBADDSELOSELClick()
{
    // Pairs each selected row's column 0 position with its stored source name, in list order, for
    // SelectComparedFiles on the host's checked rows.
    std::vector<std::pair<int, std::string>> selected;
    for (int i = 0; i < LISTATITDB->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = LISTATITDB->topLevelItem(i);
        if (!item->isSelected())
            continue;
        std::int32_t pos = -1;
        TryStrToInt(FromQ(item->text(0)), pos);
        selected.emplace_back(pos, item->data(1, Qt::UserRole).toByteArray().toStdString());
    }
    SelectComparedFiles(host_.CheckedRows(), selected);
}

} // namespace vt
