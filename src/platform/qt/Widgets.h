#pragma once
// Small widgets the windows share: a read-only edit that keeps a path as the
// bytes it was given, the numeric spin edit, and the picture button.
#include <QAbstractItemView>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "platform/ListRow.h"

namespace vt {

// Read-only edit on the tooltip colour that shows a path. The path is kept
// as bytes: a folder whose name is not valid UTF-8 is shown with a
// replacement character but still reaches the file system unchanged.
class PathEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit PathEdit(QWidget* parent = nullptr);
    void SetPath(const std::string& path);
    const std::string& Path() const { return path_; }
    // The path may also be typed (or pasted) in place of being chosen;
    // PathTyped tells each change the user makes.
    void AllowTyping();

signals:
    void PathTyped();

private:
    std::string path_;
};

// Numeric spin edit whose text is the number in the Italian general format
// ("10", "12,5"), as the settings file stores it.
class SpinEdit : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit SpinEdit(QWidget* parent = nullptr);
    QString textFromValue(double value) const override;
    double valueFromText(const QString& text) const override;
    QValidator::State validate(QString& input, int& pos) const override;
};

// A flat picture button with a hint, optionally with a caption.
QToolButton* MakeSpeedButton(QWidget* parent, const QString& objectName, const QIcon& icon, const QString& hint,
                             const QString& caption = {});

// Role of a row's state picture (a QIcon), drawn at full size left of the
// small picture (Qt::DecorationRole) by ReportItemDelegate.
inline constexpr int kStateIconRole = Qt::UserRole + 40;

// Draws the cells of a report list: the style's own item (selection colour
// of the palette included), the state picture of kStateIconRole before the
// small picture, and, when asked, grey grid lines on the right and bottom
// edge of each cell. A style sheet on the items would replace the style's
// selection drawing, so grid lines are drawn here instead.
class ReportItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ReportItemDelegate(QObject* parent, bool gridLines = true)
        : QStyledItemDelegate(parent), gridLines_(gridLines)
    {
    }
    // A list with state pictures keeps their slot on every row, so the
    // names stand in one column whether a row has a state picture or not.
    void SetReserveStateSlot(bool on) { reserveState_ = on; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    bool gridLines_;
    bool reserveState_ = false;
};

// Keeps a list's selection drawn in the active colours when it loses the
// focus, so a selected row stays as readable as with the focus.
void KeepSelectionVisible(QAbstractItemView* view);

// Widens every column that is not stretched to at least the width its
// caption and its rows need in the font in use; a column never gets
// narrower than it is.
void FitColumnsToContents(QTreeView* view);

// A report-style list view with grid lines and whole-row selection.
QTreeWidget* MakeListView(QWidget* parent, const QString& objectName, const QStringList& columns, bool multiSelect);

// Rebuilds a list view from rows of the core: caption, sub-items, the
// small image (from `smallImages`) and the state image (from
// `stateImages`), drawn side by side as a list view with state images does.
// Names are shown through the file-name codec.
void FillListView(QTreeWidget* view, const std::vector<ListRow>& rows, const QList<QIcon>& smallImages,
                  const QList<QIcon>& stateImages = {});
// Changes the state image of one row of a list filled by FillListView.
void SetRowStateImage(QTreeWidget* view, int row, int stateIndex, const QList<QIcon>& smallImages,
                      const QList<QIcon>& stateImages);
// Rows of the list view that are selected, in order.
std::vector<int> SelectedRows(const QTreeWidget* view);

} // namespace vt
