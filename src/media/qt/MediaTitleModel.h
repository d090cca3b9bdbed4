#pragma once
// The list view LVSUC over the media title table of the program state: row
// i is table entry i, the six columns are its texts, and column 0 carries
// the state image (duplicate mark) beside the small image (in the archive).
// The table is the data; the model only shows it. A sort or the duplicate
// search moves rows (Rearrange), a deletion removes one (RowRemoved): the
// view keeps its selection and scroll position through both; only a new
// scan resets it (Reload).
#include <QAbstractTableModel>
#include <QIcon>
#include <QList>
#include <functional>

#include "media/MediaTitles.h"

namespace vt {

class MediaTitleModel : public QAbstractTableModel {
    Q_OBJECT
public:
    MediaTitleModel(MediaState& state, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The table was replaced (a scan).
    void Reload();
    // Runs `change`, which reorders the table (a sort, the duplicate search)
    // and may change the marks; selected and current rows follow their
    // titles to where they went.
    void Rearrange(const std::function<void()>& change);
    // Table entry `row` has been removed.
    void RowRemoved(int row);

    // Column captions and widths of LVSUC.
    static QString Caption(int column);
    static int Width(int column);

private:
    MediaState& state_;
    // The rows the view knows of; follows the table at each notification,
    // so the view never sees a row count the table changed behind it.
    int rows_ = 0;
    // ImageList1 of the window: small image 0 "in the archive", state
    // image 1 "duplicate".
    QIcon inArchive_, duplicate_, noPicture_;
};

} // namespace vt
