#include "app/qt/ArchiveWatcher.h"

#include <QFileInfo>

#include "platform/Files.h"
#include "platform/qt/QtUiServices.h"

namespace vt {

ArchiveWatcher::ArchiveWatcher(QObject* parent) : QObject(parent)
{
    // An editor writes in pieces: the file is read once it has been still
    // for a moment.
    settle_.setSingleShot(true);
    settle_.setInterval(400);
    connect(&settle_, &QTimer::timeout, this, [this] {
        Rearm();
        emit changed();
    });
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { settle_.start(); });
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { settle_.start(); });
}

void ArchiveWatcher::Watch(const std::string& filmsFile)
{
    if (filmsFile == file_)
        return Rearm();
    file_ = filmsFile;
    if (!watcher_.files().isEmpty())
        watcher_.removePaths(watcher_.files());
    if (!watcher_.directories().isEmpty())
        watcher_.removePaths(watcher_.directories());
    Rearm();
}

void ArchiveWatcher::Rearm()
{
    if (file_.empty())
        return;
    // A file replaced by a rename drops out of the watch: it is taken up
    // again each time.
    const QString file = PathToQ(file_);
    if (FileExists(file_) && !watcher_.files().contains(file))
        watcher_.addPath(file);
    const QString folder = QFileInfo(file).absolutePath();
    if (!folder.isEmpty() && QFileInfo(folder).isDir() && !watcher_.directories().contains(folder))
        watcher_.addPath(folder);
}

} // namespace vt
