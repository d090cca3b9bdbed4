/*
 * Provides the folder browser: a lazily read folder tree model, a table model of one folder's
 * entries, a list view and a tree view over them, and a folder-picking dialog. ShellList owns the
 * current folder: SetFolder lists it, watches it and fills the model through Fill, which keeps the
 * selection and state images by name. ShellTree follows the list through FolderChanged and
 * FillComplete, and takes the list's folder rows as its subfolders. A tree row picked by the user
 * opens in the list, with syncing_ stopping the echo.
 */
#include "platform/qt/ShellBrowser.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMimeDatabase>
#include <QUrl>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/Error.h"
#include "platform/Regional.h"
#include "platform/qt/QtUiServices.h"
#include "platform/qt/Widgets.h"

namespace vt {

// ---------------------------------------------------------------- folder tree

FolderTreeModel::FolderTreeModel(QObject* parent) : QAbstractItemModel(parent)
{
    QFileIconProvider icons;
    folder_ = icons.icon(QAbstractFileIconProvider::Folder);
    drive_ = icons.icon(QAbstractFileIconProvider::Drive);
    // top_ is an invisible root; its only child is "/", the single top-level row, and top_ counts
    // as fetched so it is never read from disk.
    auto root = std::make_unique<Node>();
    root->name = "/";
    root->parent = &top_;
    top_.children.push_back(std::move(root));
    top_.fetched = true;
}

// Finds the node among its siblings by pointer with a linear search, so making an index for a node
// costs time in proportion to its row.
int FolderTreeModel::Node::Row() const
{
    const auto& sib = parent->children;
    auto it = std::find_if(sib.begin(), sib.end(), [this](const auto& c) { return c.get() == this; });
    return static_cast<int>(it - sib.begin());
}

// An invalid index stands for top_, so the view's root maps to the hidden node.
FolderTreeModel::Node* FolderTreeModel::NodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : const_cast<Node*>(&top_);
}

// top_ and null both give the invalid root index.
QModelIndex FolderTreeModel::IndexOfNode(Node* n) const
{
    if (!n || n == &top_)
        return {};
    return createIndex(n->Row(), 0, n);
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    Node* p = NodeOf(parent);
    // Only column 0 exists; a row outside the parent's children gives an invalid index.
    if (column != 0 || row < 0 || row >= static_cast<int>(p->children.size()))
        return {};
    return createIndex(row, 0, p->children[static_cast<std::size_t>(row)].get());
}

QModelIndex FolderTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    return IndexOfNode(NodeOf(child)->parent);
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    return static_cast<int>(NodeOf(parent)->children.size());
}

int FolderTreeModel::columnCount(const QModelIndex&) const { return 1; }

bool FolderTreeModel::hasChildren(const QModelIndex& parent) const
{
    // A folder not read yet shows that it can be opened, as a file manager's
    // tree does; reading it finds out.
    const Node* n = NodeOf(parent);
    // A fetched level reports children only when it has any, so an empty folder loses its expand
    // arrow once read.
    return !n->fetched || !n->children.empty();
}

bool FolderTreeModel::canFetchMore(const QModelIndex& parent) const { return !NodeOf(parent)->fetched; }

// The node is marked fetched before its subfolders are read, and the view does not ask for it
// again; Reread and IndexOf can read it once more.
void FolderTreeModel::fetchMore(const QModelIndex& parent)
{
    Node* n = NodeOf(parent);
    if (n->fetched)
        return;
    n->fetched = true;
    SetSubfolders(parent, VisibleSubfolders(Path(parent)));
}

// Names are filtered unless showHidden_ is set; IsHiddenInBrowser is also told whether path is the
// top of a disk.
std::vector<std::string> FolderTreeModel::VisibleSubfolders(const std::string& path) const
{
    std::vector<std::string> names = ListSubfolders(path);
    if (showHidden_)
        return names;
    const bool top = IsDiskTop(path);
    std::erase_if(names, [&](const std::string& n) { return IsHiddenInBrowser(n, top); });
    return names;
}

// A change rereads every level already read, from "/" (row 0 of the root). Levels never opened are
// read with the new setting when they are first opened.
void FolderTreeModel::SetShowHidden(bool show)
{
    if (show == showHidden_)
        return;
    showHidden_ = show;
    RereadAll(index(0, 0));
}

// Recursion walks down only through fetched nodes, and Reread runs first so the loop goes over the
// children as they are now.
void FolderTreeModel::RereadAll(const QModelIndex& idx)
{
    Node* n = NodeOf(idx);
    if (!n->fetched)
        return;
    Reread(idx);
    for (int r = 0; r < static_cast<int>(n->children.size()); ++r)
        RereadAll(index(r, 0, idx));
}

// Mount points change only the icons: DecorationRole changes are announced for every loaded row,
// recursing into fetched nodes, and no rows are inserted or removed.
void FolderTreeModel::SetMountPoints(const std::vector<std::string>& paths)
{
    mountPoints_ = std::unordered_set<std::string>(paths.begin(), paths.end());
    // Only the pictures change: the rows stay.
    std::function<void(const QModelIndex&)> touch = [&](const QModelIndex& p) {
        const int rows = rowCount(p);
        if (rows > 0)
            emit dataChanged(index(0, 0, p), index(rows - 1, 0, p), {Qt::DecorationRole});
        for (int r = 0; r < rows; ++r)
            if (NodeOf(index(r, 0, p))->fetched)
                touch(index(r, 0, p));
    };
    touch({});
}

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const Node* n = NodeOf(index);
    if (role == Qt::DisplayRole)
        return PathToQ(n->name);
    // The "/" row always shows the drive icon. Other rows show it when their full path is a mount
    // point, and the empty check avoids building the path when there are none.
    if (role == Qt::DecorationRole)
        return n->parent == &top_ || (!mountPoints_.empty() && mountPoints_.count(Path(index))) ? drive_ : folder_;
    return {};
}

// Collects nodes up to, but not including, the child of top_, which is "/". Example: node "b"
// under "a" under "/" gives the chain b, a and the path "/a/b"; the "/" row alone gives an empty
// string, which is returned as "/".
std::string FolderTreeModel::Path(const QModelIndex& index) const
{
    const Node* n = NodeOf(index);
    if (n == &top_)
        return {};
    std::vector<const Node*> chain;
    for (; n->parent != &top_; n = n->parent)
        chain.push_back(n);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        path += "/" + (*it)->name;
    return path.empty() ? "/" : path;
}

// Walks the path from "/" one component at a time, reading each level not yet read. Empty
// components are skipped, so "/a//b/" finds the same node as "/a/b". An empty or relative path, or
// a component still missing after a reread, gives an invalid index.
QModelIndex FolderTreeModel::IndexOf(const std::string& path)
{
    if (path.empty() || path.front() != '/')
        return {};
    QModelIndex idx = index(0, 0);
    std::size_t pos = 1;
    while (pos < path.size()) {
        std::size_t end = path.find('/', pos);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty())
            continue;
        if (canFetchMore(idx))
            fetchMore(idx);
        Node* n = NodeOf(idx);
        auto it = std::find_if(n->children.begin(), n->children.end(), [&](const auto& c) { return c->name == part; });
        if (it == n->children.end()) {
            // Made since the level was read.
            Reread(idx);
            it = std::find_if(n->children.begin(), n->children.end(), [&](const auto& c) { return c->name == part; });
            if (it == n->children.end())
                return {};
        }
        // The row comes from the iterator's position, which avoids a Row() search.
        idx = createIndex(static_cast<int>(it - n->children.begin()), 0, it->get());
    }
    return idx;
}

// A level never read is left alone; it is read in full when it is opened.
void FolderTreeModel::Reread(const QModelIndex& index)
{
    if (NodeOf(index)->fetched)
        SetSubfolders(index, VisibleSubfolders(Path(index)));
}

// Merges names into the existing rows so that kept nodes, and whatever is expanded under them,
// survive. wanted holds views into names; the strings are moved out only in the insert pass, after
// wanted is last used.
void FolderTreeModel::SetSubfolders(const QModelIndex& index, std::vector<std::string> names)
{
    Node* n = NodeOf(index);
    n->fetched = true;
    auto& kids = n->children;
    // The rows that went, from the last, then the new ones where they
    // belong: rows that stay keep their node and what is open under them.
    std::unordered_map<std::string_view, int> wanted;
    for (std::size_t i = 0; i < names.size(); ++i)
        wanted.emplace(names[i], static_cast<int>(i));
    // Scans from the end so earlier row numbers stay valid, and removes each run of unwanted rows
    // in one begin/endRemoveRows. Example: kids a,b,c,d with names a,d,e: d is kept, then c and b
    // form one run, and rows 1 to 2 go, leaving a,d.
    for (int r = static_cast<int>(kids.size()) - 1; r >= 0;) {
        if (wanted.count(kids[static_cast<std::size_t>(r)]->name)) {
            --r;
            continue;
        }
        int first = r;
        while (first > 0 && !wanted.count(kids[static_cast<std::size_t>(first - 1)]->name))
            --first;
        beginRemoveRows(index, first, r);
        kids.erase(kids.begin() + first, kids.begin() + r + 1);
        endRemoveRows();
        r = first - 1;
    }
    // After the removals every kept row is in names, so equal sizes mean that no name is new.
    if (kids.size() == names.size())
        return;
    std::size_t k = 0;
    for (std::size_t i = 0; i < names.size();) {
        if (k < kids.size() && kids[k]->name == names[i]) {
            ++k;
            ++i;
            continue;
        }
        // A run of new names goes in before row k.
        std::size_t j = i;
        while (j < names.size() && !(k < kids.size() && kids[k]->name == names[j]))
            ++j;
        // Announces j - i rows starting at row k; in the example, e is the run at k = 2, after a
        // and d have matched.
        beginInsertRows(index, static_cast<int>(k), static_cast<int>(k + (j - i) - 1));
        std::vector<std::unique_ptr<Node>> run;
        for (std::size_t m = i; m < j; ++m) {
            auto c = std::make_unique<Node>();
            c->name = std::move(names[m]);
            c->parent = n;
            run.push_back(std::move(c));
        }
        kids.insert(kids.begin() + static_cast<std::ptrdiff_t>(k), std::make_move_iterator(run.begin()),
                    std::make_move_iterator(run.end()));
        endInsertRows();
        // k moves past the inserted run, so it again points at the kept row that stopped j.
        k += j - i;
        i = j;
    }
}

// ---------------------------------------------------------------- model

ShellListModel::ShellListModel(QObject* parent) : QAbstractTableModel(parent)
{
    QFileIconProvider icons;
    fileIcon_ = icons.icon(QAbstractFileIconProvider::File);
    folderIcon_ = icons.icon(QAbstractFileIconProvider::Folder);
    driveIcon_ = icons.icon(QAbstractFileIconProvider::Drive);
}

// Drags carry only a text/uri-list.
QStringList ShellListModel::mimeTypes() const { return {QStringLiteral("text/uri-list")}; }

// The view passes one index per selected cell, so rows are deduplicated before each becomes a file
// URL in the current folder. In "/" the folder part is dropped, giving "/name" rather than
// "//name".
QMimeData* ShellListModel::mimeData(const QModelIndexList& indexes) const
{
    QList<QUrl> urls;
    QList<int> rows;
    for (const QModelIndex& i : indexes)
        if (i.isValid() && !rows.contains(i.row()))
            rows.push_back(i.row());
    for (int r : rows)
        urls.push_back(QUrl::fromLocalFile(PathToQ((folder_ == "/" ? std::string() : folder_) + "/" + Entry(r).name)));
    auto* m = new QMimeData;
    m->setUrls(urls);
    return m;
}

int ShellListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int ShellListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant ShellListModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole) {
        switch (section) {
        case ColName: return QStringLiteral("Nome");
        case ColSize: return QStringLiteral("Dimensione");
        case ColType: return QStringLiteral("Tipo");
        case ColDate: return QStringLiteral("Ultima modifica");
        }
    }
    if (role == Qt::TextAlignmentRole && section == ColSize)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QString ShellListModel::TypeText(const FolderEntry& e) const
{
    if (e.isFolder)
        return QStringLiteral("Cartella di file");
    // The extension is what follows the last dot; a name with no dot, or whose only dot is at the
    // start, has none. Only ASCII letters are upper-cased, so "txt" and "TXT" share one cache
    // entry.
    auto dot = e.name.rfind('.');
    std::string ext = (dot == std::string::npos || dot == 0) ? std::string() : e.name.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    auto it = typeCache_.find(ext);
    if (it != typeCache_.end())
        return it->second;
    QString text;
    if (!ext.empty()) {
        // One MIME database serves every call. It is matched by extension only, through a made-up
        // name "x." plus the lower-cased extension, so no file is opened.
        static QMimeDatabase db;
        QMimeType mt = db.mimeTypeForFile(QStringLiteral("x.") + ToQ(ext).toLower(), QMimeDatabase::MatchExtension);
        if (mt.isValid() && !mt.isDefault())
            text = mt.comment();
    }
    // Without a MIME match the text is "File", or "File " plus the upper-cased extension, for
    // example "File XYZ".
    if (text.isEmpty())
        text = ext.empty() ? QStringLiteral("File") : QStringLiteral("File ") + ToQ(ext);
    // Cached under the upper-cased extension, the empty one included.
    typeCache_.emplace(ext, text);
    return text;
}

QIcon ShellListModel::RowIcon(int row) const
{
    const FolderEntry& e = Entry(row);
    if (!e.isFolder)
        return fileIcon_;
    // Folders get the drive icon by name, since the model holds only the current folder's rows and
    // mountNames_ holds names in that folder.
    return !mountNames_.empty() && mountNames_.count(e.name) ? driveIcon_ : folderIcon_;
}

QVariant ShellListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const FolderEntry& e = Entry(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case ColName: return PathToQ(e.name);
        case ColSize:
            // Folders have an empty size cell. For files, 1 byte gives ceil(1/1024) = 1 KB, 1025
            // bytes give 2 KB and an empty file gives 0 KB.
            if (e.isFolder)
                return QString();
            // As a file manager shows it: whole kilobytes, rounded up.
            return ToQ(FormatNumber(std::ceil(static_cast<double>(e.size) / 1024.0), 0, 0, ItalianFormat())) +
                   QStringLiteral(" KB");
        case ColType: return TypeText(e);
        case ColDate: return ToQ(FormatDateTime("dd/mm/yyyy hh:nn", e.modified, ItalianFormat()));
        }
        break;
    case Qt::DecorationRole:
        if (index.column() == ColName)
            return RowIcon(index.row());
        break;
    case kStateIconRole:
        // The state picture is drawn at full size left of the file's own
        // picture, as in a list view with state images.
        if (index.column() == ColName) {
            // A state of -1 means no picture; the range check also covers indexes beyond the icons
            // that were set.
            const int state = states_[static_cast<std::size_t>(index.row())];
            if (state >= 0 && state < stateIcons_.size())
                return stateIcons_[state];
        }
        break;
    case Qt::TextAlignmentRole:
        if (index.column() == ColSize)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        break;
    }
    return {};
}

// Every valid cell can be dragged, but only the name cell of editableRow_ can be edited, so a name
// can be typed only in the row SetEditableRow chose.
Qt::ItemFlags ShellListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid())
        f |= Qt::ItemIsDragEnabled;
    if (index.isValid() && index.column() == ColName && index.row() == editableRow_)
        f |= Qt::ItemIsEditable;
    return f;
}

// The model renames nothing itself: it clears editableRow_, so the row cannot be edited again
// until it is chosen anew, and passes the typed text on through renameRequested.
bool ShellListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() != editableRow_)
        return false;
    editableRow_ = -1;
    emit renameRequested(index.row(), value.toString());
    return true;
}

// With keepStates, state images follow names: a state 2 on "a.txt" lands on whatever row "a.txt"
// has in the new entries, names that are gone lose their state, and new names start at -1. The
// reset also cancels any editable row.
void ShellListModel::SetEntries(std::vector<FolderEntry> entries, bool keepStates)
{
    std::unordered_map<std::string, int> old;
    if (keepStates)
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (states_[i] >= 0)
                old.emplace(entries_[i].name, states_[i]);
    beginResetModel();
    entries_ = std::move(entries);
    states_.assign(entries_.size(), -1);
    for (std::size_t i = 0; i < entries_.size() && !old.empty(); ++i) {
        auto it = old.find(entries_[i].name);
        if (it != old.end())
            states_[i] = it->second;
    }
    editableRow_ = -1;
    endResetModel();
}

// Returns the first row with exactly that name, or -1.
int ShellListModel::RowOf(const std::string& name) const
{
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// at() throws for a row out of range, and an unchanged image sends no signal.
void ShellListModel::SetStateImage(int row, int image)
{
    auto& s = states_.at(static_cast<std::size_t>(row));
    if (s == image)
        return;
    s = image;
    QModelIndex i = index(row, ColName);
    emit dataChanged(i, i, {kStateIconRole});
}

// No signal is sent; rows pick up the new icons when they are next drawn.
void ShellListModel::SetStateIcons(QList<QIcon> icons)
{
    stateIcons_ = std::move(icons);
}

// ---------------------------------------------------------------- list

ShellList::ShellList(QWidget* parent) : QTreeView(parent)
{
    setModel(&model_);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Only the row of a new folder takes a name in place (see the model's
    // flags); F2 opens it again.
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    setSortingEnabled(false);
    header()->setStretchLastSection(false);
    header()->setSectionsClickable(false);
    header()->resizeSection(ShellListModel::ColName, 220);
    header()->resizeSection(ShellListModel::ColSize, 95);
    header()->resizeSection(ShellListModel::ColType, 100);
    header()->resizeSection(ShellListModel::ColDate, 120);
    auto* delegate = new ReportItemDelegate(this, false);
    delegate->SetReserveStateSlot(true); // the title check's marks
    setItemDelegate(delegate);
    // The selection stays as visible when the list loses the focus.
    KeepSelectionVisible(this);
    // Rows can be dragged onto the copy list, or out to another program.
    setDragEnabled(true);
    // DragOnly means the list starts drags but accepts no drops.
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);

    // One event per change of the selection, however many rows it touched:
    // a select-all of 10,000 rows is one change, and the summary of the
    // selection is worked out once for it, not once per row.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& sel, const QItemSelection& desel) { OnSelectionChanged(sel, desel); });
    // OpenRow ignores a row of -1 from an invalid index.
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) { OpenRow(i.row()); });
    connect(&model_, &ShellListModel::renameRequested, this, &ShellList::OnRenameRequested);

    // Changes on disk reach the list by themselves, a moment after they
    // happen, so a copy that writes many files does not refill it each time.
    refreshTimer_.setSingleShot(true);
    refreshTimer_.setInterval(150);
    connect(&refreshTimer_, &QTimer::timeout, this, &ShellList::Refresh);
    // Each directory change restarts the single-shot timer, so Refresh runs 150 ms after the last
    // change.
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { refreshTimer_.start(); });
}

void ShellList::OnSelectionChanged(const QItemSelection& sel, const QItemSelection& desel)
{
    // A change that neither selected nor deselected anything gives no event.
    if (sel.isEmpty() && desel.isEmpty())
        return;
    if (!selectionModel()->hasSelection()) {
        // When nothing is left selected, only the top row of the first deselected range is
        // reported as deselected.
        int row = desel.isEmpty() ? -1 : desel.first().top();
        if (row >= 0 && row < RowCount())
            emit SelectItem(row, false);
        return;
    }
    // The row that stands for the change: the one the user clicked (the
    // current row) when it is selected, else the last row this change
    // selected, else the first row that is still selected.
    int row = -1;
    const QModelIndex cur = currentIndex();
    if (cur.isValid() && Selected(cur.row())) {
        row = cur.row();
    } else {
        // Takes the highest bottom row of the ranges this change selected; ranges 2–4 and 8–9 give
        // 9. If that row is not selected, the first selected row is used instead.
        for (const auto& r : sel)
            row = std::max(row, r.bottom());
        if (row < 0 || !Selected(row))
            row = selectionModel()->selectedRows().value(0).row();
    }
    emit SelectItem(row, true);
}

int ShellList::RowCount() const { return model_.rowCount(); }
std::string ShellList::Caption(int row) const { return model_.Entry(row).name; }
bool ShellList::Selected(int row) const { return selectionModel()->isRowSelected(row, {}); }
// A row already in the wanted state is left alone, so no selection signal fires.
void ShellList::SetSelected(int row, bool s)
{
    if (Selected(row) == s)
        return;
    selectionModel()->select(model_.index(row, 0), (s ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                                       QItemSelectionModel::Rows);
}
int ShellList::StateImage(int row) const { return model_.StateImage(row); }
void ShellList::SetStateImage(int row, int image) { model_.SetStateImage(row, image); }
bool ShellList::IsFolderRow(int row) const { return model_.Entry(row).isFolder; }

// all_ keeps the unfiltered listing, so a new filter or hidden setting can be applied without
// reading the folder again. Selected names are collected before SetEntries resets the model, which
// drops the selection.
void ShellList::Fill(std::vector<FolderEntry> entries, bool keepState)
{
    all_ = std::move(entries);
    std::vector<std::string> selectedNames;
    if (keepState)
        for (const QModelIndex& i : selectionModel()->selectedRows())
            selectedNames.push_back(Caption(i.row()));
    // The filter is told whether the folder is the top of a disk, as the tree's hidden-name rule
    // is.
    model_.SetEntries(FilterListing(all_, filter_, diskTop_), keepState);
    // The selection comes back as one change, not one per row.
    QItemSelection keep;
    if (!selectedNames.empty()) {
        // A name listed twice keeps its first row, since emplace does not overwrite.
        std::unordered_map<std::string, int> rowOf;
        for (int i = 0; i < RowCount(); ++i)
            rowOf.emplace(Caption(i), i);
        std::vector<int> rows;
        for (const auto& n : selectedNames) {
            auto it = rowOf.find(n);
            if (it != rowOf.end())
                rows.push_back(it->second);
        }
        // Runs of neighbouring rows as one range each: the selection model
        // tests a row against every range it holds.
        std::sort(rows.begin(), rows.end());
        // Rows 3, 4, 5 and 9 give two ranges, 3–5 and 9–9.
        for (std::size_t i = 0; i < rows.size();) {
            std::size_t j = i;
            while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
                ++j;
            keep.select(model_.index(rows[i], 0), model_.index(rows[j], 0));
            i = j + 1;
        }
    }
    // One select call for all the ranges emits a single selectionChanged, handled once by
    // OnSelectionChanged.
    if (!keep.isEmpty())
        selectionModel()->select(keep, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Sizes and dates are never cut off: their columns widen to what the
    // rows need in the font in use (names may be elided, as usual).
    for (int c : {ShellListModel::ColSize, ShellListModel::ColDate}) {
        // The call goes through QAbstractItemView, where sizeHintForColumn is public, and still
        // dispatches to QTreeView's override. Columns only widen here and never shrink.
        const int need = static_cast<const QAbstractItemView*>(this)->sizeHintForColumn(c);
        if (need > header()->sectionSize(c))
            header()->resizeSection(c, need);
    }
    emit FillComplete();
}

// ListFolder runs first, so a folder that cannot be read throws while the old folder, watcher and
// rows are unchanged.
void ShellList::SetFolder(const std::string& path)
{
    std::string folder = NormalizeFolderPath(path);
    auto entries = ListFolder(folder); // throws before anything changes
    if (!watcher_.directories().isEmpty())
        watcher_.removePaths(watcher_.directories());
    folder_ = folder;
    diskTop_ = IsDiskTop(folder_);
    // Mount names are relative to folder_, so they are recomputed after it changes.
    model_.SetFolder(folder_);
    SetMountPoints(mountPoints_);
    watcher_.addPath(PathToQ(folder_));
    // A filter typed for one folder does not follow to the next.
    filter_.text.clear();
    Fill(std::move(entries), false);
    scrollToTop();
    emit FolderChanged(PathToQ(folder_));
}

void ShellList::SetShowHidden(bool show)
{
    if (show == filter_.showHidden)
        return;
    filter_.showHidden = show;
    // Fill stores the listing moved out of all_ back into all_; the selection and state pictures
    // are kept by name.
    Fill(std::move(all_), true);
}

void ShellList::SetFilterText(const std::string& text)
{
    if (text == filter_.text)
        return;
    filter_.text = text;
    Fill(std::move(all_), true);
}

// Keeps the full list for later folders and gives the model only the names of this folder's direct
// children. In "/media", "/media/usb" gives "usb", while "/media/usb/part" and "/media" give
// nothing; in "/", "/home" gives "home".
void ShellList::SetMountPoints(const std::vector<std::string>& paths)
{
    mountPoints_ = paths;
    // The rows of this folder that are mount points, by name.
    std::unordered_set<std::string> names;
    const std::string prefix = folder_ == "/" ? "/" : folder_ + "/";
    for (const auto& p : paths)
        if (p.size() > prefix.size() && p.compare(0, prefix.size(), prefix) == 0 &&
            p.find('/', prefix.size()) == std::string::npos)
            names.insert(p.substr(prefix.size()));
    model_.SetMountPoints(std::move(names));
    if (RowCount() > 0)
        emit model_.dataChanged(model_.index(0, 0), model_.index(RowCount() - 1, 0), {Qt::DecorationRole});
}

// Makes the row editable before edit(), since flags allow editing only on editableRow_; returns
// whether an editor actually opened.
bool ShellList::EditName(int row)
{
    if (row < 0 || row >= RowCount())
        return false;
    QModelIndex idx = model_.index(row, ShellListModel::ColName);
    selectionModel()->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
    scrollTo(idx);
    model_.SetEditableRow(row);
    edit(idx);
    return state() == EditingState;
}

void ShellList::Refresh()
{
    if (folder_.empty())
        return;
    if (state() == EditingState) {
        // Refilling would close the editor of a name being typed (the
        // folder just made announces itself a moment after it is made):
        // the list follows the disk once the name is done.
        refreshTimer_.start();
        return;
    }
    // Refills with keepState, so the selection and state pictures survive a change on disk.
    try {
        Fill(ListFolder(folder_), true);
    } catch (const PlatformError&) {
        // The folder shown has gone: show the nearest folder that is left.
        std::string up = folder_;
        // Climbs one component at a time: if /a/b/c is gone, /a/b is tried, then /a, and so on up
        // to "/". If none of them exists, nothing changes.
        while (up != "/") {
            auto pos = up.rfind('/');
            up = pos == 0 ? "/" : up.substr(0, pos);
            if (DirectoryExists(up)) {
                OpenFolder(up);
                return;
            }
        }
    }
}

// Without ui_, a folder that cannot be opened only beeps; with ui_, SetFolder runs through
// RunGuarded and its result is returned.
bool ShellList::OpenFolder(const std::string& path)
{
    if (!ui_) {
        try {
            SetFolder(path);
            return true;
        } catch (const PlatformError&) {
            QApplication::beep();
            return false;
        }
    }
    return RunGuarded(*ui_, [&] { SetFolder(path); });
}

// Drops up to levels trailing components and stops at "/"; GoUp(2) from "/a/b/c" opens "/a".
// SetFolder is called directly, so its errors reach the caller.
void ShellList::GoUp(int levels)
{
    std::string up = folder_;
    for (int i = 0; i < levels && up != "/"; ++i) {
        auto pos = up.rfind('/');
        up = pos == 0 ? "/" : up.substr(0, pos);
    }
    if (up != folder_)
        SetFolder(up);
}

// Folder rows open in the list; file rows go out through DblClickOpen.
void ShellList::OpenRow(int row)
{
    if (row < 0 || row >= RowCount())
        return;
    if (IsFolderRow(row)) {
        OpenFolder((folder_ == "/" ? "" : folder_) + "/" + Caption(row));
        return;
    }
    bool handled = false;
    emit DblClickOpen(row, handled);
}

void ShellList::keyPressEvent(QKeyEvent* e)
{
    // Enter on a file goes first to EnterOnFile. A receiver that sets handled stops it; otherwise
    // OpenRow runs. While the editor is open, Enter goes to the view and finishes the name.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && state() != EditingState) {
        QModelIndex cur = currentIndex();
        if (cur.isValid()) {
            bool handled = false;
            if (!IsFolderRow(cur.row()))
                emit EnterOnFile(cur.row(), handled);
            if (!handled)
                OpenRow(cur.row());
            return;
        }
    }
    // Backspace outside an editor opens the parent folder; in "/" the key is swallowed.
    if (e->key() == Qt::Key_Backspace && state() != EditingState) {
        if (folder_ != "/")
            OpenFolder(ExtractFilePath(folder_));
        return;
    }
    QTreeView::keyPressEvent(e);
}

// Tries "Nuova cartella", then "Nuova cartella (2)" and so on, moving on only when the name
// exists; any other error stops at once. If the first two exist, "(3)" is made. The last name
// tried is "(998)", and the method returns false on an error or when all names are taken.
bool ShellList::CreateNewFolder(bool editName)
{
    if (folder_.empty())
        return false;
    const std::string base = "Nuova cartella";
    std::string prefix = (folder_ == "/" ? "" : folder_) + "/";
    std::string name = base;
    int err = 0;
    for (int n = 2; n < 1000; ++n) {
        err = MakeFolder(prefix + name);
        if (err != EEXIST)
            break;
        name = base + " (" + std::to_string(n) + ")";
    }
    if (err != 0)
        return false;
    // Refresh runs now rather than through the timer, so the new row can be found by name; the
    // watcher's signal later refreshes once more.
    Refresh();
    int row = model_.RowOf(name);
    if (row < 0)
        return false;
    clearSelection();
    SetSelected(row, true);
    QModelIndex idx = model_.index(row, ShellListModel::ColName);
    // Only the current row moves: setCurrentIndex would also apply the
    // keys held (Ctrl toggles) and could deselect the new folder.
    selectionModel()->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
    scrollTo(idx);
    if (editName) {
        model_.SetEditableRow(row);
        edit(idx);
    }
    return true;
}

// Empty or unchanged names do nothing, and names with a slash, "." or ".." are refused with a
// message. renameHook, when set, replaces the rename on disk; RenameNoReplace does not overwrite,
// and EEXIST gets its own wording.
void ShellList::OnRenameRequested(int row, const QString& newName)
{
    std::string oldName = Caption(row);
    std::string name = PathFromQ(newName);
    if (name == oldName || name.empty())
        return;
    if (name.find('/') != std::string::npos || name == "." || name == "..") {
        ReportError("Nome non valido: " + FromQ(newName));
        return;
    }
    std::string prefix = (folder_ == "/" ? "" : folder_) + "/";
    int err = 0;
    try {
        err = renameHook ? renameHook(folder_, oldName, name) : RenameNoReplace(prefix + oldName, prefix + name);
    } catch (const PlatformError& e) {
        ReportError(e.what());
        return;
    }
    if (err != 0) {
        ReportError("Impossibile rinominare \"" + FromQ(PathToQ(oldName)) + "\": " +
                    (err == EEXIST ? std::string("esiste già un file o una cartella con questo nome")
                                   : SystemErrorText(err)));
        return;
    }
    // The editor is still open while its text is taken: the list is
    // refilled once it has closed.
    QTimer::singleShot(0, this, [this, name] {
        Refresh();
        int r = model_.RowOf(name);
        if (r >= 0) {
            clearSelection();
            SetSelected(r, true);
            setCurrentIndex(model_.index(r, 0));
        }
    });
}

// Without ui_ the error is dropped.
void ShellList::ReportError(const std::string& text)
{
    if (ui_)
        ui_->ShowError(text);
}

// ---------------------------------------------------------------- tree

ShellTree::ShellTree(QWidget* parent) : QTreeView(parent)
{
    setModel(&model_);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& cur) { OnCurrentChanged(cur); });
    // A folder opened again shows the folders it holds now.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& i) {
        // Expansions made by ShowPath are skipped, since IndexOf has just read those levels.
        if (!syncing_)
            model_.Reread(i);
    });
}

// Shows the list's folder at once when it already has one; later folders arrive through
// FolderChanged.
void ShellTree::SetShellList(ShellList* list)
{
    list_ = list;
    connect(list_, &ShellList::FolderChanged, this, &ShellTree::ShowPath);
    connect(list_, &ShellList::FillComplete, this, &ShellTree::OnListFilled);
    if (!list_->FolderPath().empty())
        ShowPath(PathToQ(list_->FolderPath()));
}

void ShellTree::OnListFilled()
{
    // The list has just read its folder: its folders are the tree's rows
    // under it, without a second reading (a new folder shows up at once).
    // A typed filter narrows the list, not the folders the tree holds.
    if (!list_ || list_->FolderPath().empty() || !list_->FilterText().empty())
        return;
    QModelIndex idx = model_.IndexOf(list_->FolderPath());
    if (!idx.isValid())
        return;
    std::vector<std::string> names;
    // The loop stops at the first file row, so only the leading folder rows become subfolders.
    for (int r = 0; r < list_->RowCount() && list_->IsFolderRow(r); ++r)
        names.push_back(list_->Caption(r));
    model_.SetSubfolders(idx, std::move(names));
}

// syncing_ is set around these steps, so the currentChanged and expanded signals they cause
// neither reopen the folder in the list nor reread it.
void ShellTree::ShowPath(const QString& path)
{
    QModelIndex idx = model_.IndexOf(PathFromQ(path));
    if (!idx.isValid())
        return;
    syncing_ = true;
    setCurrentIndex(idx);
    expand(idx);
    scrollTo(idx);
    syncing_ = false;
}

// A row picked in the tree opens in the list unless that folder is already shown; the list's
// FolderChanged then returns here through ShowPath, under syncing_.
void ShellTree::OnCurrentChanged(const QModelIndex& index)
{
    if (syncing_ || !list_ || !index.isValid())
        return;
    std::string path = model_.Path(index);
    if (path == list_->FolderPath())
        return;
    list_->OpenFolder(path);
}

// ---------------------------------------------------------------- dialog

std::function<bool(const std::string&, std::string&)> FolderBrowseDialog::testHook;

FolderBrowseDialog::FolderBrowseDialog(QWidget* parent, QString title) : parent_(parent), title_(std::move(title)) {}

// testHook, when set, replaces the dialog: it gets the start folder, fills chosen, and returning
// false cancels. selected_ is normalized and set only on success.
bool FolderBrowseDialog::Execute()
{
    std::string chosen;
    if (testHook) {
        if (!testHook(folder_, chosen))
            return false;
    } else {
        QFileDialog dlg(parent_, title_, PathToQ(folder_));
        dlg.setFileMode(QFileDialog::Directory);
        dlg.setOption(QFileDialog::ShowDirsOnly, true);
        // With the native dialog turned off, Qt's own widget dialog is shown, and the options and
        // filter set here apply to it.
        dlg.setOption(QFileDialog::DontUseNativeDialog, true);
        // Hidden folders stay out of sight, as in the browser; the dialog's
        // own menu shows them.
        dlg.setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return false;
        chosen = PathFromQ(dlg.selectedFiles().constFirst());
    }
    selected_ = NormalizeFolderPath(chosen);
    return true;
}

} // namespace vt
