// What a user of a Linux file manager reaches for in the browser: the
// places list, a path that can be typed, back and forward, the keys of the
// file list, its context menu and drops on the two lists. Every handler
// here is a call into the core, as the tabs' handlers are.
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStringListModel>
#include <QUrl>

#include "app/DroppedPaths.h"
#include "app/ItemProperties.h"
#include "app/qt/MainWindow.h"
#include "app/qt/MainWindowParts.h"
#include "platform/Error.h"
#include "rename/GroupRename.h"
#include "platform/Text.h"

namespace vt {

using namespace mainwindow;

namespace {

// Reads HOME and falls back to "/" when HOME is unset or empty, so the path completion and
// TypedFolderPath always get a non-empty home folder.
std::string HomeFolder()
{
    const char* home = getenv("HOME");
    return home && *home ? home : "/";
}

// Joins the list's shown folder and a row's caption. The root is special-cased so the result has
// no double slash: folder "/" with caption "home" gives "/home", and folder "/mnt/a" with caption
// "x.mkv" gives "/mnt/a/x.mkv".
std::string RowPath(const ShellList& list, int row)
{
    const std::string& f = list.FolderPath();
    return (f == "/" ? std::string() : f) + "/" + list.Caption(row);
}

// The local paths of a drop, and the first address that is not a local file.
std::vector<std::string> LocalPaths(const QMimeData* data, QString& refused)
{
    // Null data, or data without URLs, gives an empty result and leaves refused untouched.
    std::vector<std::string> out;
    if (!data || !data->hasUrls())
        return out;
    for (const QUrl& u : data->urls()) {
        if (!u.isLocalFile()) {
            // Only the first non-local address is kept in refused; later ones are skipped
            // silently. This relies on the caller passing an empty string.
            if (refused.isEmpty())
                refused = u.toDisplayString();
            continue;
        }
        out.push_back(PathFromQ(u.toLocalFile()));
    }
    return out;
}

} // namespace

// Wires the places list, path bar, filter, status label, rename hook, drop targets and tree menu
// onto widgets that must already exist (Splitter2, STV1, SLV1, EDCURPATH, Panel5, Panel2,
// PopupMenu2). The FolderChanged handler reads ACTBACK and ACTFORWARD. Those are created later in
// BuildMenuBar, so they are only touched when the list first changes folder.
void MainWindow::BuildDesktop()
{
    // The places stand above the tree, in the tree's half of the browser.
    SplitterPlaces = new QSplitter(Qt::Vertical);
    SplitterPlaces->setObjectName(QStringLiteral("SplitterPlaces"));
    // Keeps either pane from being dragged down to nothing.
    SplitterPlaces->setChildrenCollapsible(false);
    // Index 0 puts the new stack first in Splitter2. Adding STV1 to it below reparents the tree
    // out of its old place.
    Splitter2->insertWidget(0, SplitterPlaces);
    PLACES = new PlacesList(SplitterPlaces);
    PLACES->setObjectName(QStringLiteral("PLACES"));
    SplitterPlaces->addWidget(PLACES);
    SplitterPlaces->addWidget(STV1);
    // Only the tree (index 1) takes extra height; 150/400 is just the starting split.
    SplitterPlaces->setStretchFactor(1, 1);
    SplitterPlaces->setSizes({150, 400});
    connect(PLACES, &PlacesList::PlaceChosen, this,
            [this](const QString& p) { Guard([&] { PlaceClicked(PathFromQ(p)); }); });
    connect(PLACES, &PlacesList::Message, this, &MainWindow::ShowStatus);
    // Pushes the mount points found among the places into both the file list and the tree. It runs
    // now for the first view and again on every Changed from the places list.
    auto showDisks = [this] {
        const auto mounts = DiskMountPoints(PLACES->Places());
        SLV1->SetMountPoints(mounts);
        STV1->folders().SetMountPoints(mounts);
    };
    connect(PLACES, &PlacesList::Changed, this, showDisks);
    showDisks();

    // The path bar takes a typed path; a folder that is not there is named
    // beside it.
    LBPATHERR = MakeLabel(Panel5, QString(), QStringLiteral("LBPATHERR"));
    LBPATHERR->setStyleSheet(QStringLiteral("color: #b00000;"));
    LBPATHERR->hide();
    // Searches only the direct child layouts of Panel5's box layout for the row holding EDCURPATH.
    // If no row holds it, the error label is added to no layout.
    if (auto* pathRow = EDCURPATH->parentWidget() ? qobject_cast<QBoxLayout*>(Panel5->layout()) : nullptr)
        for (int i = 0; i < pathRow->count(); ++i)
            if (auto* row = qobject_cast<QHBoxLayout*>(pathRow->itemAt(i)->layout());
                row && row->indexOf(EDCURPATH) >= 0) {
                row->addWidget(LBPATHERR);
                break;
            }
    EDCURPATH->installEventFilter(this);
    // The model starts empty and is refilled on each user edit.
    auto* completer = new QCompleter(new QStringListModel(this), this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    EDCURPATH->setCompleter(completer);
    // textEdited fires only on typing, not on SetPath or setText. Showing the current folder
    // therefore does not refill the completer.
    connect(EDCURPATH, &QLineEdit::textEdited, this, [this, completer](const QString& text) {
        QStringList items;
        // The candidates follow the list's hidden-files setting, so hidden folders are offered
        // only when the list shows them.
        for (const auto& p : CompleteFolderPath(PathFromQ(text), SLV1->ShowHidden(), HomeFolder()))
            items << PathToQ(p);
        static_cast<QStringListModel*>(completer->model())->setStringList(items);
    });
    connect(EDCURPATH, &QLineEdit::returnPressed, this, [this] { Guard([&] { PathEntered(); }); });

    // Ctrl+F: the filter under the list.
    EDFILTER = new QLineEdit(Panel5);
    EDFILTER->setObjectName(QStringLiteral("EDFILTER"));
    EDFILTER->setPlaceholderText(QStringLiteral("Filtra: nomi che contengono..."));
    EDFILTER->setClearButtonEnabled(true);
    EDFILTER->setToolTip(QStringLiteral("Mostra solo i nomi che contengono il testo (Esc chiude)"));
    EDFILTER->hide();
    EDFILTER->installEventFilter(this);
    Panel5->layout()->addWidget(EDFILTER);
    // textChanged (unlike textEdited) also fires on clear(), so the Esc path in eventFilter
    // empties the list's filter too.
    connect(EDFILTER, &QLineEdit::textChanged, this,
            [this](const QString& t) { SLV1->SetFilterText(PathFromQ(t)); });
    // Each successful folder change is recorded in the history, and back and forward are
    // re-enabled from it.
    connect(SLV1, &ShellList::FolderChanged, this, [this](const QString& path) {
        history_.Visit(PathFromQ(path));
        ACTBACK->setEnabled(history_.CanGoBack());
        ACTFORWARD->setEnabled(history_.CanGoForward());
        // A filter belongs to the folder it was typed in.
        if (EDFILTER->isVisible()) {
            // Blocks textChanged during clear(), so SetFilterText is not called with the emptied
            // text while the folder is changing.
            QSignalBlocker quiet(EDFILTER);
            EDFILTER->clear();
            EDFILTER->hide();
        }
        LBPATHERR->hide();
        // With no place for the new folder, the selection is cleared so no stale place stays
        // highlighted.
        if (QTreeWidgetItem* item = PLACES->ItemOf(PathFromQ(path)))
            PLACES->setCurrentItem(item);
        else
            PLACES->setCurrentItem(nullptr);
    });

    // The status bar's message, after the path of the walk.
    LBSTATUS = MakeLabel(Panel2, QString(), QStringLiteral("LBSTATUS"));
    // Plain text keeps file names that contain "<" or "&" from being read as markup.
    LBSTATUS->setTextFormat(Qt::PlainText);
    Panel2->layout()->addWidget(LBSTATUS);

    // Renames typed in place go through the journal, so they can be undone
    // here (Ctrl+Z) and in the rename windows ("Annulla ultima rinomina").
    // A film takes its sidecar files along; a clash of any of their new
    // names is said by name (the browser shows the error's text).
    SLV1->renameHook = [this](const std::string& folder, const std::string& oldName, const std::string& newName) {
        // The group holds the renamed file plus any sidecar files matched by the current video and
        // sidecar settings.
        const RenameGroup group = MakeRenameGroup(folder, oldName, newName, VideoTypesSetting(), SidecarTypesSetting());
        // Each in-place rename gets its own journal pass. On success that pass number is what the
        // session undo records, so Ctrl+Z reverts exactly this group.
        const int pass = browserJournal_.BeginPass();
        const GroupRenameResult r = RenameGroups({group}, &browserJournal_, pass).front();
        // Any other non-zero error is returned to the list as its code, without a message built
        // here.
        if (r.err == 0)
            sessionUndo_.RecordRename(pass);
        else if (!r.clash.empty())
            throw PlatformError("Impossibile rinominare \"" + oldName + "\": " + GroupRenameFailureText(r));
        return r.err;
    };
    // handled becomes true only when the row was a video that was played. Otherwise it is set
    // false.
    connect(SLV1, &ShellList::EnterOnFile, this, [this](int row, bool& handled) {
        Guard([&] { handled = PlayIfVideo(row); });
    });

    // Drops on the copy list and the destination list.
    for (QTreeWidget* list : {LISTANOMI, LDEST2}) {
        // Item views deliver drag events to their viewport, so the viewport must accept drops and
        // is the object filtered in eventFilter.
        list->setAcceptDrops(true);
        list->viewport()->setAcceptDrops(true);
        list->viewport()->installEventFilter(this);
    }

    // The tree's own menu: its folder as a destination.
    PopupMenuTree = new QMenu(this);
    PopupMenuTree->setObjectName(QStringLiteral("PopupMenuTree"));
    ACTTREEOPEN = PopupMenuTree->addAction(QStringLiteral("Apri"));
    ACTTREEOPEN->setObjectName(QStringLiteral("ACTTREEOPEN"));
    ACTTREEDEST = PopupMenuTree->addAction(VtIcon("add"), QStringLiteral("Aggiungi come destinazione"));
    ACTTREEDEST->setObjectName(QStringLiteral("ACTTREEDEST"));
    STV1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(STV1, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        const QModelIndex idx = STV1->indexAt(p);
        // A right click on empty space opens no menu.
        if (!idx.isValid())
            return;
        // Making the clicked folder current lets ACTTREEOPEN and ACTTREEDEST, which read
        // currentIndex, act on it.
        STV1->setCurrentIndex(idx);
        // For a scroll area the requested position is in viewport coordinates, hence the
        // viewport's mapToGlobal.
        PopupMenuTree->popup(STV1->viewport()->mapToGlobal(p));
    });
    connect(ACTTREEOPEN, &QAction::triggered, this, [this] {
        Guard([&] {
            // The index is read again when the action fires, not captured when the menu opened.
            const QModelIndex idx = STV1->currentIndex();
            if (idx.isValid())
                SLV1->OpenFolder(STV1->folders().Path(idx));
        });
    });
    connect(ACTTREEDEST, &QAction::triggered, this, [this] { Guard([&] { TreeAddAsDestinationClick(); }); });

    // The media button's menu also opens from a small arrow beside it: its
    // left click only stops a running scan.
    SBMAPDISK->setMenu(PopupMenu2);
    // In this mode a click on the button body runs its own handler and only the arrow opens
    // PopupMenu2.
    SBMAPDISK->setPopupMode(QToolButton::MenuButtonPopup);

    BuildMenuBar();
    // BuildListMenu puts actions made by BuildMenuBar (ACTOPEN, ACTPLAY, ACTADDCOPY and others)
    // into the list's menu, so it must run second.
    BuildListMenu();
}

void MainWindow::ShowStatus(const QString& text)
{
    LBSTATUS->setText(text);
    // The tooltip repeats the message, so it can still be read on hover.
    LBSTATUS->setToolTip(text);
}

// ------------------------------------------------------------------ places

void MainWindow::PlaceClicked(const std::string& path)
{
    // A place whose folder no longer exists is reported, and the places list is reloaded instead
    // of opening it.
    if (!DirectoryExists(path)) {
        ShowStatus(QStringLiteral("Non raggiungibile: ") + PathToQ(path));
        PLACES->Reload();
        return;
    }
    SLV1->OpenFolder(path);
}

std::string MainWindow::MediaDialogStart() const
{
    // The saved media path wins; otherwise the places list supplies its first external disk.
    if (!state_.MediaPath.empty())
        return NormalizeFolderPath(state_.MediaPath);
    return PLACES->FirstExternalDisk();
}

// ------------------------------------------------------------------ path bar and history

void MainWindow::TypePathClick()
{
    EDCURPATH->setReadOnly(false);
    // Restoring the application palette undoes the pale yellow read-only background set in
    // LeavePathEditing.
    EDCURPATH->setPalette(QApplication::palette(EDCURPATH));
    EDCURPATH->setFocus(Qt::ShortcutFocusReason);
    // Selecting everything lets the first keystroke replace the shown path.
    EDCURPATH->selectAll();
}

void MainWindow::LeavePathEditing()
{
    // Does nothing unless editing is open, so Esc, focus loss and a successful Enter can all call
    // it.
    if (EDCURPATH->isReadOnly())
        return;
    EDCURPATH->setReadOnly(true);
    QPalette pal = EDCURPATH->palette();
    pal.setColor(QPalette::Base, QColor(0xff, 0xff, 0xe1));
    EDCURPATH->setPalette(pal);
    // Any half-typed text is dropped, and the bar shows the list's current folder again.
    EDCURPATH->SetPath(SLV1->FolderPath());
    LBPATHERR->hide();
}

void MainWindow::PathEntered()
{
    if (EDCURPATH->isReadOnly())
        return;
    // An empty result means the text could not be turned into a folder path.
    const std::string folder = TypedFolderPath(PathFromQ(EDCURPATH->text()), HomeFolder());
    // On a bad path the bar stays editable so the text can be corrected.
    if (folder.empty() || !DirectoryExists(folder)) {
        LBPATHERR->setText(QStringLiteral("Cartella inesistente"));
        LBPATHERR->setToolTip(QStringLiteral("La cartella non esiste: ") + EDCURPATH->text());
        LBPATHERR->show();
        return;
    }
    // Editing ends only if the list actually opened the folder. On failure the typed text stays.
    if (SLV1->OpenFolder(folder)) {
        LeavePathEditing();
        SLV1->setFocus();
    }
}

void MainWindow::GoBack()
{
    // An empty target means there is nothing back. If the folder cannot be opened, history_.Undo
    // reverts the step just taken.
    const std::string to = history_.Back();
    if (!to.empty() && !SLV1->OpenFolder(to))
        history_.Undo(to);
    // Both buttons are refreshed whether or not the move succeeded.
    ACTBACK->setEnabled(history_.CanGoBack());
    ACTFORWARD->setEnabled(history_.CanGoForward());
}

void MainWindow::GoForward()
{
    const std::string to = history_.Forward();
    if (!to.empty() && !SLV1->OpenFolder(to))
        history_.Undo(to);
    ACTBACK->setEnabled(history_.CanGoBack());
    ACTFORWARD->setEnabled(history_.CanGoForward());
}

void MainWindow::ShowHiddenClick(bool show)
{
    SLV1->SetShowHidden(show);
    // The list and the tree switch together so they show the same folders.
    STV1->folders().SetShowHidden(show);
    ShowStatus(show ? QStringLiteral("File nascosti mostrati") : QStringLiteral("File nascosti non mostrati"));
}

void MainWindow::FilterClick()
{
    EDFILTER->show();
    EDFILTER->setFocus(Qt::ShortcutFocusReason);
    EDFILTER->selectAll();
}

// Handles three groups of watched objects: the path bar, the filter field and the viewports of the
// two drop lists. Anything else goes to the base filter.
bool MainWindow::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == EDCURPATH) {
        // A click on the read-only bar opens editing and is consumed.
        if (e->type() == QEvent::MouseButtonPress && EDCURPATH->isReadOnly()) {
            TypePathClick();
            return true;
        }
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape &&
            !EDCURPATH->isReadOnly()) {
            LeavePathEditing();
            SLV1->setFocus();
            return true;
        }
        // Focus moving into the completer popup keeps editing open, so a suggestion can be picked.
        // The event is still passed on by returning false.
        if (e->type() == QEvent::FocusOut && !EDCURPATH->isReadOnly() &&
            static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason)
            LeavePathEditing();
        return false;
    }
    if (watched == EDFILTER && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Escape) {
            EDFILTER->clear();
            EDFILTER->hide();
            SLV1->setFocus();
            return true;
        }
        // Down, Return and Enter hand focus to the list. Row 0 becomes current if the list has
        // rows and none is current, so arrow keys work at once.
        if (key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter) {
            SLV1->setFocus();
            if (!SLV1->currentIndex().isValid() && SLV1->RowCount() > 0)
                SLV1->setCurrentIndex(SLV1->model().index(0, 0));
            return true;
        }
        return false;
    }
    const bool onCopyList = watched == LISTANOMI->viewport();
    const bool onDestList = watched == LDEST2->viewport();
    if (!onCopyList && !onDestList)
        return QWidget::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::DragEnter:
    // Only URL drags are accepted, always as a copy. Both event kinds are consumed either way.
    case QEvent::DragMove: {
        auto* d = static_cast<QDropEvent*>(e);
        if (d->mimeData()->hasUrls()) {
            d->setDropAction(Qt::CopyAction);
            d->accept();
        } else {
            d->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* d = static_cast<QDropEvent*>(e);
        const QMimeData* data = d->mimeData();
        // A drag whose source is the file list itself is handled from the list's selection rather
        // than from its URLs.
        const bool fromBrowser = d->source() == SLV1;
        d->setDropAction(Qt::CopyAction);
        d->accept();
        // The drop's data lives as long as the event: the work is done now.
        Guard([&] {
            if (onCopyList)
                DropOnCopyList(data, fromBrowser);
            else
                DropOnDestList(data);
        });
        return true;
    }
    default: break;
    }
    return QWidget::eventFilter(watched, e);
}

// ------------------------------------------------------------------ keys and context menu of the list

std::vector<int> MainWindow::SelectedBrowserRows() const
{
    // Rows come in ascending order, and the result is empty when nothing is selected.
    std::vector<int> rows;
    for (int r = 0; r < SLV1->RowCount(); ++r)
        if (SLV1->Selected(r))
            rows.push_back(r);
    return rows;
}

void MainWindow::RenameInPlaceClick()
{
    auto rows = SelectedBrowserRows();
    // The current row is preferred when it is itself selected; otherwise the first selected row is
    // used. With no selection the row is -1, which beeps.
    int row = SLV1->currentIndex().isValid() && SLV1->Selected(SLV1->currentIndex().row())
                  ? SLV1->currentIndex().row()
                  : (rows.empty() ? -1 : rows.front());
    if (row < 0) {
        ui_.Beep();
        return;
    }
    SLV1->EditName(row);
}

void MainWindow::TrashClick()
{
    std::vector<std::string> names;
    for (int r : SelectedBrowserRows())
        names.push_back(SLV1->Caption(r));
    if (names.empty()) {
        ui_.Beep();
        return;
    }
    // A film's sidecar files go with it.
    const TrashSelection chosen = WithSidecars(SLV1->FolderPath(), names, VideoTypesSetting(), SidecarTypesSetting());
    // Never a permanent delete from the browser: the Trash gives it back.
    if (!ui_.Confirm(MsgIcon::Warning, TrashQuestion(chosen.names, chosen.sidecars)))
        return;
    // chosen.names already includes the sidecar files, so they are moved with the film.
    TrashOutcome r = MoveNamesToTrash(SLV1->FolderPath(), chosen.names);
    // The message is built before r.moved is moved out into the undo record.
    const std::string text = TrashOutcomeText(r);
    // Whatever was moved is recorded for undo even when some names failed.
    sessionUndo_.RecordTrash(std::move(r.moved));
    if (!r.failed.empty())
        ui_.ShowError(text);
    else
        ShowStatus(ToQ(text) + QStringLiteral(" (Ctrl+Z annulla)"));
    // The list is refreshed after both success and failure, since some names may have moved either
    // way.
    SLV1->Refresh();
}

void MainWindow::UndoClick()
{
    if (sessionUndo_.Empty()) {
        ShowStatus(QStringLiteral("Niente da annullare."));
        return;
    }
    // Only the first line goes to the status bar. Text with more lines is also shown whole in a
    // warning.
    const std::string text = sessionUndo_.Undo(browserJournal_);
    ShowStatus(ToQ(text).section(QLatin1Char('\n'), 0, 0));
    if (text.find('\n') != std::string::npos)
        ui_.ShowWarning(text);
    SLV1->Refresh();
}

bool MainWindow::PlayIfVideo(int row)
{
    // Out-of-range rows and folders are rejected before the caption is checked against the video
    // types.
    if (row < 0 || row >= SLV1->RowCount() || SLV1->IsFolderRow(row))
        return false;
    if (!VideoTypesSetting().Matches(SLV1->Caption(row)))
        return false;
    PlayVideo(RowPath(*SLV1, row));
    return true;
}

void MainWindow::OpenClick()
{
    // Only the first selected row is opened: a folder is entered, a video played and any other
    // file handed to xdg-open.
    auto rows = SelectedBrowserRows();
    if (rows.empty())
        return;
    const int row = rows.front();
    if (SLV1->IsFolderRow(row)) {
        SLV1->OpenFolder(RowPath(*SLV1, row));
        return;
    }
    if (PlayIfVideo(row))
        return;
    // Any other file goes to the program the desktop opens it with.
    vt::PlayVideo("xdg-open", RowPath(*SLV1, row), {}, PlayerSpawner);
}

void MainWindow::PlayClick()
{
    // Plays the first selected row that is a video and stops there. It beeps when no selected row
    // is one.
    for (int r : SelectedBrowserRows())
        if (PlayIfVideo(r))
            return;
    ui_.Beep();
}

void MainWindow::AddAsDestinationClick()
{
    AddDestOptions opt;
    opt.verifyInDest = CBVERINDEST->isChecked();
    bool added = false;
    for (int r : SelectedBrowserRows())
        if (SLV1->IsFolderRow(r))
            added = AddDestination(state_, RowPath(*SLV1, r), ui_, opt) || added;
    if (added)
        ShowDestList();
}

void MainWindow::TreeAddAsDestinationClick()
{
    // Uses the tree's current folder, which the tree's context menu sets before it opens.
    const QModelIndex idx = STV1->currentIndex();
    if (!idx.isValid())
        return;
    AddDestOptions opt;
    opt.verifyInDest = CBVERINDEST->isChecked();
    if (AddDestination(state_, STV1->folders().Path(idx), ui_, opt))
        ShowDestList();
}

void MainWindow::CopyPathClick()
{
    QStringList paths;
    for (int r : SelectedBrowserRows())
        paths << PathToQ(RowPath(*SLV1, r));
    // With nothing selected, the shown folder's path is copied. Several paths are joined by
    // newlines on the clipboard and by commas in the status.
    if (paths.isEmpty())
        paths << PathToQ(SLV1->FolderPath());
    QApplication::clipboard()->setText(paths.join(QLatin1Char('\n')));
    ShowStatus(QStringLiteral("Percorso copiato: ") + paths.join(QStringLiteral(", ")));
}

void MainWindow::PropertiesClick()
{
    auto rows = SelectedBrowserRows();
    // Only the first selected row is described; the busy cursor lasts until the text is built.
    if (rows.empty()) {
        ui_.Beep();
        return;
    }
    BusyCursor busy(ui_);
    SelectionState scratch; // the walk's total must not touch the copy list's
    const std::string text = ItemPropertiesText(scratch, state_, SLV1->FolderPath(), SLV1->Caption(rows.front()),
                                                VideoTypesSetting(), ui_, ItalianFormat());
    ShowText(QStringLiteral("Proprietà"), ToQ(text));
}

// ------------------------------------------------------------------ drops

void MainWindow::DropOnCopyList(const QMimeData* data, bool fromBrowser)
{
    if (fromBrowser) {
        // A drag from the file list does what the add button does, using the list's selection.
        ADDNAMESClick();
        return;
    }
    QString refused;
    const auto paths = LocalPaths(data, refused);
    // A refused address is reported, but the local paths of the same drop are still added.
    if (!refused.isEmpty())
        ShowStatus(QStringLiteral("Non aggiunto: ") + refused + QStringLiteral(" non è un file di questo computer"));
    if (paths.empty())
        return;
    std::vector<std::string> missing;
    if (AddDroppedPaths(state_, state_, paths, ui_, CopyListAddOptions(), &missing))
        ShowFileList();
    if (!missing.empty())
        ShowStatus(QStringLiteral("Non trovato: ") + PathToQ(missing.front()));
}

void MainWindow::DropOnDestList(const QMimeData* data)
{
    QString refused;
    const auto paths = LocalPaths(data, refused);
    if (!refused.isEmpty())
        ShowStatus(QStringLiteral("Non aggiunta: ") + refused + QStringLiteral(" non è una cartella di questo computer"));
    AddDestOptions opt;
    opt.verifyInDest = CBVERINDEST->isChecked();
    bool added = false;
    for (const auto& p : paths) {
        // Each path that is not a folder writes its own status message, so only the last one stays
        // visible.
        if (!DirectoryExists(p)) {
            ShowStatus(QStringLiteral("Solo le cartelle possono essere destinazioni: ") + PathToQ(p));
            continue;
        }
        // Same ordering as in AddAsDestinationClick: every folder is tried even after one has been
        // added.
        added = AddDestination(state_, p, ui_, opt) || added;
    }
    if (added)
        ShowDestList();
}

} // namespace vt
