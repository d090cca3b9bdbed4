#pragma once
// Follows films.txt on disk: tells when it may have changed, a moment after
// the last write, so that an archive edited in another program is read
// again without Setting -> Aggiorna. The folder is watched as well as the
// file: an editor that saves by writing a new file and renaming it over the
// old one replaces the file the watch was on, and a films.txt that appears
// later is seen too.
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <string>

namespace vt {

class ArchiveWatcher : public QObject {
    Q_OBJECT
public:
    explicit ArchiveWatcher(QObject* parent = nullptr);
    // Watches `filmsFile` (and its folder) from now on, in place of what
    // was watched before.
    void Watch(const std::string& filmsFile);
    // How long the file must stay still before `changed` (tests shorten it).
    void SetSettleMs(int ms) { settle_.setInterval(ms); }
    // Asks again in a moment (the archive was busy when told).
    void Retry() { settle_.start(); }

signals:
    void changed();

private:
    void Rearm();
    QFileSystemWatcher watcher_;
    QTimer settle_;
    std::string file_;
};

} // namespace vt
