#pragma once
// The shell browser: the folder tree STV1, the file list SLV1 and the folder
// browse dialog FD1.
//
// The list is the program's own model over the core's folder listing rather
// than QFileSystemModel: the logic needs the names as the bytes the file
// system gives (a name that is not valid UTF-8 must still reach the file),
// and the rows must come in the program's own order.
#include <QAbstractTableModel>
#include <QFileSystemWatcher>
#include <QIcon>
#include <QItemSelection>
#include <QList>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/Browsing.h"
#include "platform/Files.h"
#include "platform/ShellRows.h"
#include "platform/UiServices.h"

namespace vt {

// The folders of the tree STV1, read one level at a time as the user opens
// them. Only folders are kept: a folder of 200,000 files costs the tree one
// listing without a stat per file, and nothing per file afterwards.
class FolderTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit FolderTreeModel(QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The absolute path of a row ("/" for the top one).
    std::string Path(const QModelIndex& index) const;
    // The row of an absolute folder path, reading the levels on the way;
    // invalid when a level is not there.
    QModelIndex IndexOf(const std::string& path);
    // Reads the folders of a row again (already read rows only), keeping
    // the rows that stay and what is open under them.
    void Reread(const QModelIndex& index);
    // Gives a row the folders it now holds, in the list's order.
    void SetSubfolders(const QModelIndex& index, std::vector<std::string> names);
    // Hidden folders (dot names, a disk's lost+found) come and go with the
    // list's Ctrl+H; the rows read so far are read again.
    void SetShowHidden(bool show);
    // The folders where a disk is mounted get the disk's picture.
    void SetMountPoints(const std::vector<std::string>& paths);

private:
    std::vector<std::string> VisibleSubfolders(const std::string& path) const;
    void RereadAll(const QModelIndex& index);
    struct Node {
        std::string name;
        Node* parent = nullptr;
        std::vector<std::unique_ptr<Node>> children;
        bool fetched = false;
        int Row() const;
    };
    Node* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOfNode(Node* n) const;

    Node top_; // invisible; its one child is "/"
    QIcon folder_, drive_;
    bool showHidden_ = false;
    std::unordered_set<std::string> mountPoints_;
};

class ShellListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColName, ColSize, ColType, ColDate, ColumnCount };

    explicit ShellListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // New rows; state images are kept for names that stay.
    void SetEntries(std::vector<FolderEntry> entries, bool keepStates);
    const FolderEntry& Entry(int row) const { return entries_[static_cast<std::size_t>(row)]; }
    int RowOf(const std::string& name) const;
    int StateImage(int row) const { return states_[static_cast<std::size_t>(row)]; }
    void SetStateImage(int row, int image);
    void SetStateIcons(QList<QIcon> icons);
    // Lets the given row's name be edited in place (-1: none).
    void SetEditableRow(int row) { editableRow_ = row; }
    void SetMountPoints(std::unordered_set<std::string> names) { mountNames_ = std::move(names); }
    // Rows dragged out go as text/uri-list, as a file manager's do.
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
    void SetFolder(const std::string& folder) { folder_ = folder; }

signals:
    // The user typed a new name for a row in place.
    void renameRequested(int row, const QString& newName);

private:
    QIcon RowIcon(int row) const;
    QString TypeText(const FolderEntry& e) const;

    std::vector<FolderEntry> entries_;
    std::vector<int> states_;
    QList<QIcon> stateIcons_;
    int editableRow_ = -1;
    mutable std::unordered_map<std::string, QString> typeCache_;
    QIcon fileIcon_, folderIcon_, driveIcon_;
    std::unordered_set<std::string> mountNames_; // folder rows where a disk is mounted
    std::string folder_;
};

// SLV1: the list of the folder chosen in the tree.
class ShellList : public QTreeView, public ShellRows {
    Q_OBJECT
public:
    explicit ShellList(QWidget* parent = nullptr);

    void SetUi(UiServices* ui) { ui_ = ui; }

    // ShellRows
    int RowCount() const override;
    std::string Caption(int row) const override;
    bool Selected(int row) const override;
    void SetSelected(int row, bool selected) override;
    int StateImage(int row) const override;
    void SetStateImage(int row, int image) override;
    std::string FolderPath() const override { return folder_; }

    bool IsFolderRow(int row) const;
    const FolderEntry& Entry(int row) const { return model_.Entry(row); }

    // Shows a folder. Throws PlatformError when it cannot be read; the list
    // then stays on the folder it showed.
    void SetFolder(const std::string& path);
    // SetFolder inside the handler guard: a folder that cannot be read shows
    // its error and the list stays where it was. False in that case.
    bool OpenFolder(const std::string& path);
    // Shows the parent folder (levels times); nothing above "/".
    void GoUp(int levels);
    // Makes a new folder "Nuova cartella" (or "Nuova cartella (2)", ...) in
    // the folder shown and, when asked, opens its name for editing.
    bool CreateNewFolder(bool editName);
    // Lists the folder again, keeping selection and state images by name.
    void Refresh();

    void SetStateIcons(QList<QIcon> icons) { model_.SetStateIcons(std::move(icons)); }
    ShellListModel& model() { return model_; }

    // Hidden entries (dot names, a disk's lost+found) shown or not; not by
    // default. The rows the logic sees are the rows shown.
    void SetShowHidden(bool show);
    bool ShowHidden() const { return filter_.showHidden; }
    // Narrows the rows to the names holding `text` (empty: all).
    void SetFilterText(const std::string& text);
    const std::string& FilterText() const { return filter_.text; }
    void SetMountPoints(const std::vector<std::string>& paths);
    // Opens the name of a row for editing in place (F2).
    bool EditName(int row);
    // How a name typed in place is given: folder, old name, new name; 0 or
    // an errno value. Empty: a plain rename that never replaces.
    std::function<int(const std::string&, const std::string&, const std::string&)> renameHook;

signals:
    // Once per change of the selection: `row` stands for the change (the
    // current row when selected), `selected` says whether any row is
    // selected now.
    void SelectItem(int row, bool selected);
    void FillComplete();
    // A double click on a row that is not a folder. A handler that sets
    // `handled` keeps the default action; there is none: files are never
    // opened through the desktop from here.
    void DblClickOpen(int row, bool& handled);
    void FolderChanged(const QString& path);
    // Enter on a row that is not a folder; a handler that sets `handled`
    // (a video it played) keeps the double click's action from running.
    void EnterOnFile(int row, bool& handled);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Fill(std::vector<FolderEntry> entries, bool keepState);
    void OnSelectionChanged(const QItemSelection& sel, const QItemSelection& desel);
    void OpenRow(int row);
    void OnRenameRequested(int row, const QString& name);
    void ReportError(const std::string& text);

    ShellListModel model_;
    std::string folder_;
    std::vector<FolderEntry> all_; // the folder's entries, before the filter
    ListingFilter filter_;
    bool diskTop_ = false;
    std::vector<std::string> mountPoints_;
    QFileSystemWatcher watcher_;
    QTimer refreshTimer_;
    UiServices* ui_ = nullptr;
};

// STV1: the folder tree, linked to a ShellList.
class ShellTree : public QTreeView {
    Q_OBJECT
public:
    explicit ShellTree(QWidget* parent = nullptr);
    void SetShellList(ShellList* list);
    FolderTreeModel& folders() { return model_; }

private:
    void ShowPath(const QString& path);
    void OnListFilled();
    void OnCurrentChanged(const QModelIndex& index);

    FolderTreeModel model_;
    ShellList* list_ = nullptr;
    bool syncing_ = false;
};

// FD1: modal folder browse dialog.
class FolderBrowseDialog {
public:
    explicit FolderBrowseDialog(QWidget* parent, QString title);
    void SetFolder(const std::string& path) { folder_ = path; }
    void SetTitle(const QString& title) { title_ = title; }
    const QString& Title() const { return title_; }
    // Modal; true when the user confirmed a folder.
    bool Execute();
    // The chosen folder, in the form of FolderPath.
    std::string SelectedFolder() const { return selected_; }

    // Window tests answer the dialog with this instead of showing it.
    static std::function<bool(const std::string& start, std::string& chosen)> testHook;

private:
    QWidget* parent_;
    QString title_;
    std::string folder_;
    std::string selected_;
};

} // namespace vt
