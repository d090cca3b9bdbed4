/*
 * A modal dialog that lists a folder's films as rename rows, lets the user adjust titles, DVD and
 * CD marks and ticks, and then renames the ticked rows. The rows live in rows_. Fill loads them,
 * and every handler changes them through a core function and then calls ShowRows to write them
 * back into the tree. The only data flowing from the view into rows_ is a tick clicked in the
 * tree, and that is ignored while showingRows_ is set. Every slot runs through Guard, and each
 * rename pass and undo goes through journal_.
 */
#include "rename/qt/AssistedRenameWindow.h"

#include "rename/GroupRename.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/ShellRows.h"
#include "platform/qt/Icons.h"
#include "platform/qt/QtUiServices.h"
#include "platform/qt/Widgets.h"

namespace vt {

namespace {

// Every button of the dialog comes from here, so all of them are not auto-raised and none can take
// the focus.
QToolButton* Button(QWidget* parent, const QString& objectName, const QString& caption, const QIcon& icon = {})
{
    QToolButton* b = MakeSpeedButton(parent, objectName, icon, {}, caption);
    if (icon.isNull() && !caption.isEmpty())
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(false);
    // The in-place editor keeps the focus, and with it its selection.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// An icon-only radio button: it has no text, so its 24x16 picture is all the user sees of the
// choice.
QRadioButton* PictureRadio(QWidget* parent, const QString& objectName, const QString& icon)
{
    auto* rb = new QRadioButton(parent);
    rb->setObjectName(objectName);
    rb->setIcon(VtIcon(icon));
    rb->setIconSize(QSize(24, 16));
    return rb;
}

} // namespace

template <class F>
void AssistedRenameWindow::Guard(F&& f)
{
    // Each handler connected in the constructor is wrapped this way, so each one runs through
    // RunGuarded with ui_.
    RunGuarded(ui_, std::forward<F>(f));
}

AssistedRenameWindow::AssistedRenameWindow(QWidget* parent, UiServices& ui) : QDialog(parent), ui_(ui)
{
    setObjectName(QStringLiteral("AssistedRenameWindow"));
    setWindowTitle(QStringLiteral("Vantaro - Rinomina Assistita Titoli"));
    setModal(true);
    // This is the starting size only; Execute widens the dialog to its parent's width before
    // showing it.
    resize(900, 520);

    LVAREN = MakeListView(this, QStringLiteral("LVAREN"),
                          {QStringLiteral("Titolo Nuovo"), QStringLiteral("TitoloOriginale"), QStringLiteral("Ext"),
                           QStringLiteral("CD n"), QStringLiteral("DVD")},
                          true);
    QHeaderView* header = LVAREN->header();
    // With the last section not stretching, the DVD column keeps its fixed width, and only the two
    // title columns absorb any resize.
    header->setStretchLastSection(false);
    // The two titles share what the fixed columns leave over.
    header->setSectionResizeMode(ColNewTitle, QHeaderView::Stretch);
    header->setSectionResizeMode(ColOldTitle, QHeaderView::Stretch);
    header->setSectionResizeMode(ColExt, QHeaderView::Fixed);
    header->setSectionResizeMode(ColCD, QHeaderView::Fixed);
    header->setSectionResizeMode(ColDVD, QHeaderView::Fixed);
    // The three fixed columns take 160 pixels in all (50 + 60 + 50); the two titles split whatever
    // width is left.
    header->resizeSection(ColExt, 50);
    header->resizeSection(ColCD, 60);
    header->resizeSection(ColDVD, 50);
    // Needed for customContextMenuRequested to fire; that signal is connected below to pop up
    // PopupMenu1.
    LVAREN->setContextMenuPolicy(Qt::CustomContextMenu);

    // ---- the options of the automatic pass
    GroupBox1 = new QGroupBox(QStringLiteral("   Funzioni applicate automaticamente ai Titoli"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    CBARREPL = new QCheckBox(QStringLiteral("Sostituisci Punto e  _  con Spazio"), GroupBox1);
    CBARREPL->setObjectName(QStringLiteral("CBARREPL"));
    CBARREPL->setChecked(true);
    RBASIT = new QRadioButton(QStringLiteral("Com'è"), GroupBox1);
    RBASIT->setObjectName(QStringLiteral("RBASIT"));
    RBFU = PictureRadio(GroupBox1, QStringLiteral("RBFU"), QStringLiteral("case_first"));
    RBAU = PictureRadio(GroupBox1, QStringLiteral("RBAU"), QStringLiteral("case_upper"));
    RBAL = PictureRadio(GroupBox1, QStringLiteral("RBAL"), QStringLiteral("case_lower"));
    // Each button group keeps its own set exclusive, so choosing a case never clears the DVD
    // marking choice, and the reverse.
    auto* caseGroup = new QButtonGroup(this);
    for (QRadioButton* rb : {RBASIT, RBFU, RBAU, RBAL})
        caseGroup->addButton(rb);
    // These defaults are what the first automatic pass uses, since Options reads the controls at
    // every call: dots replaced, case as it is, DVD and CD handling on, DVD marked with the
    // marker.
    RBASIT->setChecked(true);

    CBGDVD = new QCheckBox(QStringLiteral("Gestione DVD-RIP"), GroupBox1);
    CBGDVD->setObjectName(QStringLiteral("CBGDVD"));
    CBGDVD->setChecked(true);
    Panel4 = new QWidget(GroupBox1);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    RBDVDT = new QRadioButton(QStringLiteral(" [DVD]"), Panel4);
    RBDVDT->setObjectName(QStringLiteral("RBDVDT"));
    RBDVDUC = PictureRadio(Panel4, QStringLiteral("RBDVDUC"), QStringLiteral("case_upper"));
    auto* dvdGroup = new QButtonGroup(this);
    dvdGroup->addButton(RBDVDT);
    dvdGroup->addButton(RBDVDUC);
    RBDVDT->setChecked(true);
    SBDVDADD = Button(Panel4, QStringLiteral("SBDVDADD"), QStringLiteral("Aggiungi"), VtIcon(QStringLiteral("add")));
    SBDVDCUT = Button(Panel4, QStringLiteral("SBDVDCUT"), QStringLiteral("Togli"), VtIcon(QStringLiteral("remove")));
    auto* p4 = new QHBoxLayout(Panel4);
    p4->setContentsMargins(0, 0, 0, 0);
    p4->addWidget(RBDVDT);
    p4->addWidget(RBDVDUC);
    p4->addWidget(SBDVDADD);
    p4->addWidget(SBDVDCUT);
    p4->addStretch(1);

    CBGCD = new QCheckBox(QStringLiteral("Gestione CD n"), GroupBox1);
    CBGCD->setObjectName(QStringLiteral("CBGCD"));
    CBGCD->setChecked(true);
    Panel5 = new QWidget(GroupBox1);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    SBCD1ADD = Button(Panel5, QStringLiteral("SBCD1ADD"), QStringLiteral("Aggiungi CD1"), VtIcon(QStringLiteral("cd")));
    SBCD2ADD = Button(Panel5, QStringLiteral("SBCD2ADD"), QStringLiteral("Aggiungi CD2"), VtIcon(QStringLiteral("cd")));
    SBCDCUT = Button(Panel5, QStringLiteral("SBCDCUT"), QStringLiteral("Togli"), VtIcon(QStringLiteral("remove")));
    auto* p5 = new QHBoxLayout(Panel5);
    p5->setContentsMargins(0, 0, 0, 0);
    p5->addWidget(SBCD1ADD);
    p5->addWidget(SBCD2ADD);
    p5->addWidget(SBCDCUT);
    p5->addStretch(1);
    // Must come after all five mark buttons exist. They stay disabled until a row is selected,
    // when LVARENSelectItem enables them.
    SetRowButtonsEnabled(false);

    auto* g1 = new QGridLayout(GroupBox1);
    auto* caseRow = new QHBoxLayout;
    caseRow->addWidget(RBASIT);
    caseRow->addWidget(RBFU);
    caseRow->addWidget(RBAU);
    caseRow->addWidget(RBAL);
    caseRow->addStretch(1);
    g1->addWidget(CBARREPL, 0, 0);
    g1->addLayout(caseRow, 0, 1);
    g1->addWidget(CBGDVD, 1, 0);
    g1->addWidget(Panel4, 1, 1);
    g1->addWidget(CBGCD, 2, 0);
    g1->addWidget(Panel5, 2, 1);

    // ---- the buttons at the right
    SBSELTIT = Button(this, QStringLiteral("SBSELTIT"), QStringLiteral("Titolo = &Selez. + DVD + CD n"));
    SBAPPLICAF = Button(this, QStringLiteral("SBAPPLICAF"), QStringLiteral("AUTO"), VtIcon(QStringLiteral("rename_all")));
    // The unlock icon matches SBAPPLICAF starting enabled; SBLOCKClick keeps the two in step.
    SBLOCK = Button(this, QStringLiteral("SBLOCK"), {}, VtIcon(QStringLiteral("unlock")));
    SBRENOK = Button(this, QStringLiteral("SBRENOK"), QStringLiteral("ACCETTA E RINOMINA"),
                     QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton));
    SBRENUNDO = Button(this, QStringLiteral("SBRENUNDO"), QString::fromUtf8(kUndoLastRenameText),
                       QApplication::style()->standardIcon(QStyle::SP_ArrowBack));
    auto* right = new QGridLayout;
    right->addWidget(SBSELTIT, 0, 0, 1, 2);
    right->addWidget(SBAPPLICAF, 1, 0);
    right->addWidget(SBLOCK, 1, 1);
    right->addWidget(SBRENOK, 2, 0, 1, 2);
    right->addWidget(SBRENUNDO, 3, 0, 1, 2);
    // Extra height goes to the last row, so the buttons stay packed at the top of their column.
    right->setRowStretch(3, 1);

    auto* bottom = new QHBoxLayout;
    // The stretch pushes the options group and the buttons to the right edge.
    bottom->addStretch(1);
    bottom->addWidget(GroupBox1);
    bottom->addLayout(right);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(4, 4, 4, 4);
    // Stretch 1 gives the list all the spare height of the dialog.
    main->addWidget(LVAREN, 1);
    main->addLayout(bottom);

    // ---- the in-place editor, over the list
    EDSELEDIT = new NameEdit(this);
    EDSELEDIT->setObjectName(QStringLiteral("EDSELEDIT"));
    EDSELEDIT->setFrame(false);
    EDSELEDIT->setStyleSheet(QStringLiteral("QLineEdit { background: red; color: white; font-weight: bold; }"));
    // The buttons never take focus, so the selection survives their clicks. Keeping the selection
    // also covers other ways of losing focus, so SBSELTITClick still finds the selected part.
    EDSELEDIT->SetKeepSelection(true);
    EDSELEDIT->SetName("EDSELEDIT");
    EDSELEDIT->hide();

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PUMCHECKALL = PopupMenu1->addAction(QStringLiteral("Spunta Tutto"));
    PUMCHECKALL->setObjectName(QStringLiteral("PUMCHECKALL"));
    PUMUNCHECKALL = PopupMenu1->addAction(QStringLiteral("Togli spunta da Tutto"));
    PUMUNCHECKALL->setObjectName(QStringLiteral("PUMUNCHECKALL"));
    PUMINVERTCHECK = PopupMenu1->addAction(QStringLiteral("Inverti spunte"));
    PUMINVERTCHECK->setObjectName(QStringLiteral("PUMINVERTCHECK"));

    // ---- handlers
    auto guarded = [this](void (AssistedRenameWindow::*handler)()) { return [this, handler] { Guard([&] { (this->*handler)(); }); }; };
    connect(SBAPPLICAF, &QToolButton::clicked, this, guarded(&AssistedRenameWindow::SBAPPLICAFClick));
    connect(SBLOCK, &QToolButton::clicked, this, guarded(&AssistedRenameWindow::SBLOCKClick));
    connect(CBGDVD, &QCheckBox::toggled, this, guarded(&AssistedRenameWindow::CBGDVDClick));
    connect(CBGCD, &QCheckBox::toggled, this, guarded(&AssistedRenameWindow::CBGCDClick));
    connect(SBCD1ADD, &QToolButton::clicked, this, guarded(&AssistedRenameWindow::SBCD1ADDClick));
    connect(SBCD2ADD, &QToolButton::clicked, this, guarded(&AssistedRenameWindow::SBCD2ADDClick));
    connect(SBCDCUT, &QToolButton::clicked, this, guarded(&AssistedRenameWindow::SBCDCUTClick));
    connect(SBDVDADD, &QToolButton::clicked, this, guarded(&AssistedRenameWindow::SBDVDADDClick));
    connect(SBDVDCUT, &QToolButton::clicked, this, guarded(&AssistedRenameWindow::SBDVDCUTClick));
    connect(SBSELTIT, &QToolButton::clicked, this, guarded(&AssistedRenameWindow::SBSELTITClick));
    connect(SBRENOK, &QToolButton::clicked, this, guarded(&AssistedRenameWindow::SBRENOKClick));
    connect(SBRENUNDO, &QToolButton::clicked, this, guarded(&AssistedRenameWindow::SBRENUNDOClick));
    connect(PUMCHECKALL, &QAction::triggered, this, guarded(&AssistedRenameWindow::PUMCHECKALLClick));
    connect(PUMUNCHECKALL, &QAction::triggered, this, guarded(&AssistedRenameWindow::PUMUNCHECKALLClick));
    connect(PUMINVERTCHECK, &QAction::triggered, this, guarded(&AssistedRenameWindow::PUMINVERTCHECKClick));
    // The handler works on CurrentRow, not on the item that was clicked. Sidecar children are not
    // selectable, so double-clicking one acts on whichever row is selected.
    connect(LVAREN, &QTreeWidget::itemDoubleClicked, this, guarded(&AssistedRenameWindow::LVARENDblClick));
    connect(LVAREN, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(LVAREN->viewport()->mapToGlobal(p)); });
    // A tick set by the tick box goes into the row.
    connect(LVAREN, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        // ShowRows' own text and tick writes fire itemChanged. The flag drops those, so only the
        // user's clicks reach rows_.
        if (showingRows_ || column != ColNewTitle)
            return;
        int row = LVAREN->indexOfTopLevelItem(item);
        // Sidecar children are not top-level items, so indexOfTopLevelItem gives -1 for them and
        // the range check skips them.
        if (row >= 0 && row < static_cast<int>(rows_.size()))
            rows_[static_cast<std::size_t>(row)].Ticked = item->checkState(ColNewTitle) == Qt::Checked;
    });
    connect(LVAREN->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                // The selection model reports one index per column, so filtering on ColNewTitle
                // handles each row once. Deselections run first: moving from row 2 to row 5
                // disables the buttons for row 2, then enables them for row 5.
                Guard([&] {
                    for (const QModelIndex& i : deselected.indexes())
                        if (i.column() == ColNewTitle)
                            LVARENSelectItem(i.row(), false);
                    for (const QModelIndex& i : selected.indexes())
                        if (i.column() == ColNewTitle)
                            LVARENSelectItem(i.row(), true);
                });
            });
}

// ------------------------------------------------------------------ opening

void AssistedRenameWindow::Fill(const ShellRows& rows, const VideoTypes& types, const SidecarTypes& sidecars)
{
    // The folder is kept for SBRENOKClick, which renames inside it.
    folder_ = rows.FolderPath();
    rows_ = RenameRowsOf(rows, types, &sidecars);
    // Clearing first makes ShowRows build fresh items even when the new folder has as many rows as
    // the old one, so no old selection or sidecar children carry over.
    LVAREN->clear();
    ShowRows();
}

void AssistedRenameWindow::Execute(const ShellRows& rows, const VideoTypes& types, const SidecarTypes& sidecars)
{
    Fill(rows, types, sidecars);
    QScreen* s = screen();
    // With no screen the area is an empty rectangle at the origin, and the dialog goes to the
    // top-left corner.
    QRect area = s ? s->availableGeometry() : QRect();
    if (parentWidget())
        resize(parentWidget()->width(), height());
    // This centres the dialog vertically but never lets it go above the area. With the area at top
    // 0 and height 1040, a 560-pixel frame lands at 240. A 1200-pixel frame would give -80 and is
    // pinned at 0.
    move(area.left(), std::max(area.top(), area.top() + (area.height() - frameGeometry().height()) / 2));
    // exec blocks until accept, from a clean rename, or reject, from an undo that restored
    // something, or until the user closes the dialog.
    exec();
}

void AssistedRenameWindow::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Shows from the window system, such as restoring after a minimize, are skipped. So the pass
    // runs on the program's own show of each Execute, over the rows Fill has just loaded.
    if (!e->spontaneous())
        Guard([&] { FormShow(); });
}

// The pass runs at every opening, also while "AUTO" is locked.
void AssistedRenameWindow::FormShow() { ApplyAutoFunctions(); }

AutoOptions AssistedRenameWindow::Options() const
{
    AutoOptions o;
    o.dotsToBlanks = CBARREPL->isChecked();
    // When none of the three pictured choices is checked (RBASIT, or none at all), the case is
    // left as it is.
    o.letterCase = RBFU->isChecked()   ? TitleCase::FirstUpper
                   : RBAU->isChecked() ? TitleCase::Upper
                   : RBAL->isChecked() ? TitleCase::Lower
                                       : TitleCase::AsIs;
    o.markDvd = CBGDVD->isChecked();
    o.dvdMarking = RBDVDUC->isChecked() ? DvdMarking::Capitals : DvdMarking::Marker;
    o.markCd = CBGCD->isChecked();
    return o;
}

void AssistedRenameWindow::ApplyAutoFunctions()
{
    // The vt:: qualifier reaches the free function. The unqualified name would call this member
    // again.
    vt::ApplyAutoFunctions(rows_, Options());
    ShowRows();
}

void AssistedRenameWindow::SBAPPLICAFClick() { ApplyAutoFunctions(); }

void AssistedRenameWindow::SBLOCKClick()
{
    // Locking only disables the AUTO button; FormShow still runs the pass at the next opening. The
    // icon follows the new state: enabled shows unlock, disabled shows lock.
    SBAPPLICAF->setEnabled(!SBAPPLICAF->isEnabled());
    SBLOCK->setIcon(VtIcon(SBAPPLICAF->isEnabled() ? QStringLiteral("unlock") : QStringLiteral("lock")));
}

// These only show or hide the panels. Options reads CBGDVD and CBGCD directly, so the marks follow
// the boxes whether the panels are visible or not.
void AssistedRenameWindow::CBGDVDClick() { Panel4->setVisible(CBGDVD->isChecked()); }
void AssistedRenameWindow::CBGCDClick() { Panel5->setVisible(CBGCD->isChecked()); }

// ------------------------------------------------------------------ the list

void AssistedRenameWindow::ShowRows()
{
    showingRows_ = true;
    // The items are rebuilt only when the row count changes. New items are made detached and added
    // in one call.
    if (LVAREN->topLevelItemCount() != static_cast<int>(rows_.size())) {
        LVAREN->clear();
        QList<QTreeWidgetItem*> items;
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            auto* item = new QTreeWidgetItem;
            // The tick box appears in ColNewTitle, where the check state is set below and read
            // back by the itemChanged handler.
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            items.append(item);
        }
        LVAREN->addTopLevelItems(items);
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const TRenameRow& r = rows_[i];
        QTreeWidgetItem* item = LVAREN->topLevelItem(static_cast<int>(i));
        item->setText(ColNewTitle, PathToQ(r.NewTitle));
        item->setText(ColOldTitle, PathToQ(r.OldTitle));
        item->setText(ColExt, ToQ(r.Ext));
        item->setText(ColCD, ToQ(r.CDMark));
        item->setText(ColDVD, ToQ(r.DVDMark));
        // This is written for every row at every call; the resulting itemChanged signals are
        // ignored while showingRows_ is set.
        item->setCheckState(ColNewTitle, r.Ticked ? Qt::Checked : Qt::Unchecked);
        // The sidecars under their film: shown, never selected nor ticked
        // on their own.
        if (item->childCount() != static_cast<int>(r.Sidecars.size())) {
            // The children are replaced only when their number differs from the row's sidecar
            // count; otherwise their texts are just rewritten below.
            qDeleteAll(item->takeChildren());
            for (std::size_t k = 0; k < r.Sidecars.size(); ++k) {
                auto* child = new QTreeWidgetItem(item);
                child->setFlags(Qt::ItemIsEnabled);
                child->setForeground(ColNewTitle, QBrush(Qt::darkGray));
                child->setForeground(ColOldTitle, QBrush(Qt::darkGray));
            }
            item->setExpanded(true);
        }
        for (std::size_t k = 0; k < r.Sidecars.size(); ++k) {
            QTreeWidgetItem* child = item->child(static_cast<int>(k));
            // The new name comes from the row's current title through NewSidecarName, so each
            // sidecar preview follows every change to its film's title.
            child->setText(ColNewTitle, PathToQ(r.NewSidecarName(r.Sidecars[k])));
            child->setText(ColOldTitle, PathToQ(r.Sidecars[k]));
        }
    }
    showingRows_ = false;
}

int AssistedRenameWindow::CurrentRow() const
{
    std::vector<int> sel = SelectedRows(LVAREN);
    return sel.empty() ? -1 : sel.front();
}

void AssistedRenameWindow::SetRowButtonsEnabled(bool on)
{
    for (QToolButton* b : {SBDVDADD, SBCD1ADD, SBCD2ADD, SBDVDCUT, SBCDCUT})
        b->setEnabled(on);
}

void AssistedRenameWindow::LVARENSelectItem(int, bool selected)
{
    SetRowButtonsEnabled(selected);
    // A change of selection hides the editor without reading it, so SBSELTITClick, which returns
    // early while the editor is hidden, cannot apply a title typed for a different row.
    if (EDSELEDIT->isVisible())
        EDSELEDIT->hide();
}

void AssistedRenameWindow::PressMark(MarkButton button)
{
    // With no row selected the mark buttons do nothing. They are disabled then anyway, since
    // LVARENSelectItem ties them to the selection.
    int row = CurrentRow();
    if (row < 0)
        return;
    // The DVD marking style comes from the radio buttons as they are at the moment of the press.
    std::string message =
        ApplyMarkButton(rows_[static_cast<std::size_t>(row)], button, Options().dvdMarking);
    ShowRows();
    // The list is refreshed before the error is shown, so the user sees whatever the button did
    // change.
    if (!message.empty())
        ui_.ShowError(message);
}

void AssistedRenameWindow::SBCD1ADDClick() { PressMark(MarkButton::CD1Add); }
void AssistedRenameWindow::SBCD2ADDClick() { PressMark(MarkButton::CD2Add); }
void AssistedRenameWindow::SBCDCUTClick() { PressMark(MarkButton::CDCut); }
void AssistedRenameWindow::SBDVDADDClick() { PressMark(MarkButton::DVDAdd); }
void AssistedRenameWindow::SBDVDCUTClick() { PressMark(MarkButton::DVDCut); }

void AssistedRenameWindow::PUMCHECKALLClick()
{
    ChangeTicks(rows_, TickChange::All);
    ShowRows();
}

void AssistedRenameWindow::PUMUNCHECKALLClick()
{
    ChangeTicks(rows_, TickChange::None);
    ShowRows();
}

void AssistedRenameWindow::PUMINVERTCHECKClick()
{
    ChangeTicks(rows_, TickChange::Invert);
    ShowRows();
}

// ------------------------------------------------------------------ in-place editing

void AssistedRenameWindow::LVARENDblClick()
{
    int row = CurrentRow();
    if (row < 0)
        return;
    // Over the title cell: the list's left edge, 2 pixels below the row's top.
    QRect cell = LVAREN->visualItemRect(LVAREN->topLevelItem(row));
    QPoint top = LVAREN->viewport()->mapTo(this, cell.topLeft());
    // The x position is the list's own left edge in dialog coordinates, so the editor covers the
    // first column, the new title, at that column's width and a fixed 20-pixel height.
    QPoint left = LVAREN->mapTo(this, QPoint(0, 0));
    EDSELEDIT->setGeometry(left.x(), top.y() + 2, LVAREN->columnWidth(ColNewTitle), 20);
    // The editor gets the row's proposed title as bytes, so names that do not decode cleanly keep
    // their original bytes through an edit.
    EDSELEDIT->SetName(rows_[static_cast<std::size_t>(row)].NewTitle);
    EDSELEDIT->show();
    EDSELEDIT->raise();
    // OtherFocusReason is not among the reasons NameEdit::focusInEvent skips, so with its
    // auto-select on, the whole title starts selected.
    EDSELEDIT->setFocus(Qt::OtherFocusReason);
}

void AssistedRenameWindow::SBSELTITClick()
{
    // Built for the sequence double click, select, this button: with the
    // editor hidden there is no title being edited.
    int row = CurrentRow();
    if (row < 0 || EDSELEDIT->isHidden())
        return;
    // The selection is taken in bytes of the edited name, not as displayed characters.
    std::string text = EDSELEDIT->SelectedBytes();
    // With nothing selected the whole name is used, and it is selected visibly too.
    if (text.empty()) {
        EDSELEDIT->selectAll();
        text = EDSELEDIT->Name();
    }
    ComposeFromSelection(rows_[static_cast<std::size_t>(row)], text, Options());
    ShowRows();
    // Typed changes reach the row only through this button; any other way the editor is hidden,
    // its text is dropped.
    EDSELEDIT->hide();
}

// ------------------------------------------------------------------ renaming

void AssistedRenameWindow::SBRENOKClick()
{
    // The pass is recorded in journal_, which SBRENUNDOClick later takes back.
    RenamePassResult pass = RenameTickedRows(rows_, folder_, &journal_);
    ShowRows();
    // A pass with no failures closes the dialog as accepted; otherwise it stays open with the rows
    // refreshed.
    if (pass.Failed() == 0) {
        accept();
        return;
    }
    // Each clash named: a film and its sidecars are renamed together or not
    // at all.
    std::string text = RenameFailedMessage(pass.Failed());
    // failedClashes and failedErrors are read in parallel by index. Failures without clashing
    // names add nothing beyond the count line.
    for (std::size_t k = 0; k < pass.failedClashes.size(); ++k)
        if (!pass.failedClashes[k].empty())
            text += "\n" + GroupRenameFailureText({pass.failedErrors[k], pass.failedClashes[k]});
    ui_.Message(MsgIcon::None, text);
}

// The last pass on record given back. The rows were read from the folder
// before, so the window closes: opened again, it lists the names as they are.
void AssistedRenameWindow::SBRENUNDOClick()
{
    const UndoResult r = UndoPass(journal_);
    ui_.Message(MsgIcon::None, UndoSummaryText(r));
    // When nothing was restored the rows are still true to the folder, so the dialog stays open.
    if (r.restored > 0)
        reject();
}

} // namespace vt
