/*
 * Fills a one-level tree widget with the places ListPlaces returns, and keeps it in step with the
 * mount table. Reload reads the places and the mount text, and calls Rebuild only when the rows
 * differ; otherwise it just refreshes the tooltips. Watch opens the mountinfo file for a socket
 * notifier and starts a two-second poll. Both of these only restart the single-shot settle timer,
 * so a burst of changes gives one Reload 250 ms after the last. Each row's UserRole holds its
 * index into places_, and ejects run their commands one process at a time through RunNext.
 */
#include "platform/qt/PlacesList.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QProcess>
#include <QStandardPaths>
#include <QStyle>
#include <QToolButton>
#include <fcntl.h>
#include <unistd.h>

#include "platform/Files.h"
#include "platform/Regional.h"
#include "platform/qt/QtUiServices.h"

namespace vt {

namespace {

// Returns the theme's icon under name, or the style's standard pixmap when the theme has no such
// icon.
QIcon ThemeOr(const char* name, QStyle::StandardPixmap fallback)
{
    return QIcon::fromTheme(QString::fromLatin1(name), QApplication::style()->standardIcon(fallback));
}

// Home, Desktop and Videos get their own icons; every Disk leaves the switch and gets the
// removable-media or hard-disk icon, depending on external.
QIcon IconOf(const Place& p)
{
    switch (p.kind) {
    case Place::Kind::Home: return ThemeOr("user-home", QStyle::SP_DirHomeIcon);
    case Place::Kind::Desktop: return ThemeOr("user-desktop", QStyle::SP_DesktopIcon);
    case Place::Kind::Videos: return ThemeOr("folder-videos", QStyle::SP_DirIcon);
    case Place::Kind::Disk: break;
    }
    return p.external ? ThemeOr("drive-removable-media", QStyle::SP_DriveHDIcon)
                      : ThemeOr("drive-harddisk", QStyle::SP_DriveHDIcon);
}

// Any exception from ReadWholeFile becomes an empty string, so a failed read never escapes a timer
// slot, and two failed reads in a row compare equal.
std::string ReadMountText(const std::string& path)
{
    try {
        return ReadWholeFile(path);
    } catch (...) {
        return {};
    }
}

// Whether two lists show the same rows (sizes and free space aside).
bool SameRows(const std::vector<Place>& a, const std::vector<Place>& b)
{
    // Rows are compared position by position, so the same places in another order count as a
    // change and force a Rebuild.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind || a[i].name != b[i].name || a[i].path != b[i].path ||
            a[i].device != b[i].device || a[i].external != b[i].external)
            return false;
    return true;
}

} // namespace

PlacesList::PlacesList(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(2);
    setHeaderLabels({QStringLiteral("Risorse"), QString()});
    // Column 0 stretches with the name; column 1 stays at 26 pixels for the eject button.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    header()->setSectionResizeMode(1, QHeaderView::Fixed);
    header()->resizeSection(1, 26);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The eject button is offered only where udisks2 is there to do it.
    ejectAvailable_ = !QStandardPaths::findExecutable(QStringLiteral("udisksctl")).isEmpty() &&
                      QFile::exists(QStringLiteral("/run/dbus/system_bus_socket"));
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (const Place* p = PlaceAt(item))
            emit PlaceChosen(PathToQ(p->path));
    });
    connect(this, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        if (const Place* p = PlaceAt(item))
            emit PlaceChosen(PathToQ(p->path));
    });
    // The timer is single-shot and each trigger restarts it, so Reload runs once, 250 ms after the
    // last notifier or poll hit.
    settle_.setSingleShot(true);
    settle_.setInterval(250);
    connect(&settle_, &QTimer::timeout, this, [this] { Reload(); });
    poll_.setInterval(2000);
    // The poll compares the whole mount text with what the last Reload read; a difference only
    // arms settle_ and does not reload directly.
    connect(&poll_, &QTimer::timeout, this, [this] {
        if (ReadMountText(src_.mountInfoPath) != lastMountText_)
            settle_.start();
    });
    // The sources are set before the first Reload and Watch, since both read src_.mountInfoPath.
    src_ = SystemPlaceSources();
    Reload();
    Watch();
}

// Only the descriptor is closed here; notifier_ has this widget as its QObject parent, so Qt
// deletes it.
PlacesList::~PlacesList()
{
    if (mountsFd_ >= 0)
        ::close(mountsFd_);
}

// Can run more than once, from SetSources: the old notifier and descriptor go before the new file
// is opened. If open fails, there is no notifier and only poll_ notices changes.
void PlacesList::Watch()
{
    delete notifier_;
    notifier_ = nullptr;
    if (mountsFd_ >= 0)
        ::close(mountsFd_);
    mountsFd_ = open(src_.mountInfoPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (mountsFd_ >= 0) {
        notifier_ = new QSocketNotifier(mountsFd_, QSocketNotifier::Exception, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { settle_.start(); });
    }
    poll_.start();
}

// Rereads and then rewatches, so the new mount file is both read and watched.
void PlacesList::SetSources(PlaceSources src)
{
    src_ = std::move(src);
    Reload();
    Watch();
}

// lastMountText_ is taken first, so the poll compares against the text of this read. The result
// reports a different set of rows, not changed sizes or free space.
bool PlacesList::Reload()
{
    lastMountText_ = ReadMountText(src_.mountInfoPath);
    std::vector<Place> now = ListPlaces(src_);
    const bool changed = !SameRows(now, places_);
    places_ = std::move(now);
    if (changed) {
        Rebuild();
        emit Changed();
    } else {
        // With the same rows, item i stands for places_[i], so only the tooltips are refreshed;
        // they carry the sizes and free space.
        for (int i = 0; i < topLevelItemCount(); ++i)
            topLevelItem(i)->setToolTip(0, ToQ(PlaceTooltip(places_[static_cast<std::size_t>(i)], ItalianFormat())));
    }
    return changed;
}

void PlacesList::Rebuild()
{
    // The selected place is remembered by path before clear() removes currentItem. An item that is
    // not a place gives an empty path, and then nothing is reselected.
    const QString current = currentItem() && PlaceAt(currentItem()) ? PathToQ(PlaceAt(currentItem())->path) : QString();
    clear();
    for (std::size_t i = 0; i < places_.size(); ++i) {
        const Place& p = places_[i];
        auto* item = new QTreeWidgetItem(this);
        item->setText(0, PathToQ(p.name));
        item->setIcon(0, IconOf(p));
        item->setToolTip(0, ToQ(PlaceTooltip(p, ItalianFormat())));
        // The row keeps its index into places_, and PlaceAt reads it back. Any Reload that changes
        // the rows calls Rebuild, so these indexes stay matched to places_.
        item->setData(0, Qt::UserRole, static_cast<int>(i));
        // A button is made only when eject is available and EjectCommands has something to run for
        // this place.
        if (ejectAvailable_ && !EjectCommands(p).empty()) {
            auto* eject = new QToolButton(this);
            eject->setObjectName(QStringLiteral("SBEJECT"));
            eject->setAutoRaise(true);
            eject->setIcon(ThemeOr("media-eject", QStyle::SP_ArrowUp));
            eject->setToolTip(QStringLiteral("Espelli ") + PathToQ(p.name));
            // The lambda captures the path, not a pointer or an index, and finds the place again
            // on click, because a Reload may have replaced places_ since the button was made. If
            // no place has that path any more, nothing runs.
            const std::string path = p.path;
            connect(eject, &QToolButton::clicked, this, [this, path] {
                for (const Place& q : places_)
                    if (q.path == path)
                        Eject(q);
            });
            setItemWidget(item, 1, eject);
        }
        // Matching by path restores the selection even when the row has moved, for example when a
        // newly plugged disk sorts above it.
        if (!current.isEmpty() && PathToQ(p.path) == current)
            setCurrentItem(item);
    }
}

// The pointer points into places_ and is valid only until the next Reload replaces the vector.
const Place* PlacesList::PlaceAt(QTreeWidgetItem* item) const
{
    if (!item)
        return nullptr;
    const int i = item->data(0, Qt::UserRole).toInt();
    return i >= 0 && i < static_cast<int>(places_.size()) ? &places_[static_cast<std::size_t>(i)] : nullptr;
}

// A linear scan of the top-level rows; it returns null for a path that no row has.
QTreeWidgetItem* PlacesList::ItemOf(const std::string& path) const
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (const Place* p = PlaceAt(topLevelItem(i)); p && p->path == path)
            return topLevelItem(i);
    return nullptr;
}

// Returns the first external Disk in list order, or an empty string when there is none.
std::string PlacesList::FirstExternalDisk() const
{
    for (const Place& p : places_)
        if (p.kind == Place::Kind::Disk && p.external)
            return p.path;
    return {};
}

// Rebuilds at once, so the buttons appear or go even when the places themselves are unchanged.
void PlacesList::SetEjectAvailable(bool on)
{
    ejectAvailable_ = on;
    Rebuild();
}

// The command list is shared so that each finished process's handler can take the next command
// from it. An empty list means there is nothing to eject, and no message is sent.
void PlacesList::Eject(const Place& p)
{
    auto cmds = std::make_shared<std::vector<std::vector<std::string>>>(EjectCommands(p));
    if (cmds->empty())
        return;
    emit Message(QStringLiteral("Espulsione di ") + PathToQ(p.name) + QStringLiteral("..."));
    RunNext(cmds, PathToQ(p.name));
}

// Runs the commands one after another, and the first failure ends the chain with a message.
// Example with two commands: the first is taken and started; on exit code 0 its handler calls
// RunNext, which starts the second; when that succeeds, the empty list brings the done message.
void PlacesList::RunNext(std::shared_ptr<std::vector<std::vector<std::string>>> cmds, QString name)
{
    if (cmds->empty()) {
        emit Message(name + QStringLiteral(" può essere scollegato."));
        return;
    }
    // The command is copied out before erase, which destroys the front element.
    std::vector<std::string> cmd = cmds->front();
    cmds->erase(cmds->begin());
    auto* proc = new QProcess(this);
    QStringList args;
    // Element 0 is the program and the rest are its arguments, passed to QProcess directly without
    // a shell.
    for (std::size_t i = 1; i < cmd.size(); ++i)
        args << PathToQ(cmd[i]);
    // cmds is captured by value, which keeps the shared list alive while the process runs;
    // deleteLater frees the process after its signal returns.
    connect(proc, &QProcess::finished, this, [this, proc, cmds, name](int code, QProcess::ExitStatus st) {
        proc->deleteLater();
        if (st != QProcess::NormalExit || code != 0) {
            // Whatever the process wrote to stderr, trimmed, follows the name when it is not
            // empty.
            const QString why = QString::fromLocal8Bit(proc->readAllStandardError()).trimmed();
            emit Message(QStringLiteral("Impossibile espellere ") + name +
                         (why.isEmpty() ? QString() : QStringLiteral(": ") + why));
            return;
        }
        RunNext(cmds, name);
    });
    // Only FailedToStart is handled here, because then finished is not emitted and the process
    // would never be freed; for other errors the finished handler does the work.
    connect(proc, &QProcess::errorOccurred, this, [this, proc, name](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) {
            proc->deleteLater();
            emit Message(QStringLiteral("Impossibile espellere ") + name + QStringLiteral(": udisksctl non si avvia"));
        }
    });
    proc->start(PathToQ(cmd[0]), args);
}

} // namespace vt
