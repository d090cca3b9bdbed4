#pragma once
// "Risorse": the places list above the folder tree. Home, Desktop and
// Video, then the mounted disks by label (external first), each with its
// file system, size and free space in the tooltip and, where udisks2 runs,
// an eject button for the external ones. It follows disks plugged in and
// taken away: the mount table is watched (the kernel flags a change of
// /proc/self/mountinfo as an exceptional condition, which a socket
// notifier sees), with a slow poll behind it for where that is not seen.
#include <QSocketNotifier>
#include <QTimer>
#include <QTreeWidget>
#include <memory>
#include <vector>

#include "platform/Places.h"

namespace vt {

class PlacesList : public QTreeWidget {
    Q_OBJECT
public:
    explicit PlacesList(QWidget* parent = nullptr);
    ~PlacesList() override;

    // Where the places come from (tests hand their own); reads them again.
    void SetSources(PlaceSources src);
    // Reads the places again; true when the list changed.
    bool Reload();
    const std::vector<Place>& Places() const { return places_; }
    // The mount point of the first external disk; empty when none.
    std::string FirstExternalDisk() const;
    // The place a row stands for.
    const Place* PlaceAt(QTreeWidgetItem* item) const;
    QTreeWidgetItem* ItemOf(const std::string& path) const;

    // udisks2 on this machine: the eject buttons are shown.
    bool EjectAvailable() const { return ejectAvailable_; }
    void SetEjectAvailable(bool on);
    // Runs the eject of a place; the outcome comes as Message.
    void Eject(const Place& p);

signals:
    // A place clicked: the browser shows it.
    void PlaceChosen(const QString& path);
    // The disks changed (plugged in, taken away, labels).
    void Changed();
    // What the status bar says (an eject that failed or was done).
    void Message(const QString& text);

private:
    void Rebuild();
    void Watch();
    void RunNext(std::shared_ptr<std::vector<std::vector<std::string>>> cmds, QString name);

    PlaceSources src_;
    std::vector<Place> places_;
    bool ejectAvailable_ = false;
    int mountsFd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QTimer poll_;     // a slow look at the mount table, where the notifier is not heard
    QTimer settle_;   // a burst of mount changes is read once
    std::string lastMountText_;
};

} // namespace vt
