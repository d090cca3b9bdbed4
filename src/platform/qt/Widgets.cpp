/*
 * Builds and paints the program's Qt input widgets and report-style lists: a path box that starts
 * read-only and can be made typeable, a spin box that reads and writes numbers in Italian format,
 * flat tool buttons, and QTreeWidget lists. FillListView and SetRowStateImage keep each row's
 * small and state picture indices in item roles and put the matching icons on column 0.
 * ReportItemDelegate, which MakeListView installs, draws a row's state picture in a slot at the
 * cell's left, then the item in the rest of the cell. Column widths grow to fit their contents but
 * are never shrunk.
 */
#include "platform/qt/Widgets.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>

#include "platform/Regional.h"
#include "platform/qt/QtUiServices.h"
#include "platform/ListRow.h"
#include "platform/Regional.h"
#include "platform/Text.h"

namespace vt {

PathEdit::PathEdit(QWidget* parent) : QLineEdit(parent)
{
    // Read-only with the tooltip background, so a shown path does not look like an input.
    setReadOnly(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, QColor(0xff, 0xff, 0xe1)); // the tooltip colour
    setPalette(pal);
}

void PathEdit::AllowTyping()
{
    // An edit that takes typing looks like one: the plain base colour.
    setReadOnly(false);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, QApplication::palette().color(QPalette::Base));
    setPalette(pal);
    // path_ is set from the trimmed typed text before PathTyped is emitted, so handlers already
    // see the new path.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        path_ = PathFromQ(text.trimmed());
        emit PathTyped();
    });
}

void PathEdit::SetPath(const std::string& path)
{
    path_ = path;
    setText(PathToQ(path));
    // Moving the cursor to the start keeps the beginning of a long path in view.
    setCursorPosition(0);
}

SpinEdit::SpinEdit(QWidget* parent) : QDoubleSpinBox(parent)
{
    setLocale(QLocale(QLocale::Italian, QLocale::Italy));
    // Values are written by textFromValue and read by valueFromText through ItalianFormat, not
    // through the spin box's locale alone.
    setDecimals(6);
}

QString SpinEdit::textFromValue(double value) const { return ToQ(FloatToStr(value, ItalianFormat())); }

double SpinEdit::valueFromText(const QString& text) const
{
    // v starts at 0 and TryStrToFloat's result is not checked here; validate decides which texts
    // are accepted.
    double v = 0;
    TryStrToFloat(FromQ(text), ItalianFormat(), v);
    return v;
}

QValidator::State SpinEdit::validate(QString& input, int&) const
{
    // An empty box is Intermediate, so the user can clear it before typing a new number.
    if (input.isEmpty())
        return QValidator::Intermediate;
    double v = 0;
    if (!TryStrToFloat(FromQ(input), ItalianFormat(), v)) {
        // A number still being typed: "12," or a lone sign.
        QString t = input;
        // "12," and "-" stay Intermediate; any other text that does not parse is refused as typed.
        if (t.endsWith(QLatin1Char(',')) || t == QLatin1String("-"))
            return QValidator::Intermediate;
        return QValidator::Invalid;
    }
    // An out-of-range number is Intermediate rather than Invalid: with minimum 10, typing "5" on
    // the way to "50" is allowed.
    return (v >= minimum() && v <= maximum()) ? QValidator::Acceptable : QValidator::Intermediate;
}

QToolButton* MakeSpeedButton(QWidget* parent, const QString& objectName, const QIcon& icon, const QString& hint,
                             const QString& caption)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setIcon(icon);
    b->setIconSize(QSize(20, 20));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    // A caption is shown beside the icon only when one is given; otherwise the button shows the
    // icon alone.
    if (!caption.isEmpty()) {
        b->setText(caption);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    return b;
}

QTreeWidget* MakeListView(QWidget* parent, const QString& objectName, const QStringList& columns, bool multiSelect)
{
    auto* lv = new QTreeWidget(parent);
    lv->setObjectName(objectName);
    lv->setColumnCount(static_cast<int>(columns.size()));
    lv->setHeaderLabels(columns);
    lv->setRootIsDecorated(false);
    lv->setItemsExpandable(false);
    lv->setUniformRowHeights(true);
    lv->setAllColumnsShowFocus(true);
    lv->setSelectionBehavior(QAbstractItemView::SelectRows);
    lv->setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    lv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lv->header()->setSectionsClickable(false);
    // The delegate gives the list its state-picture slot and optional grid lines.
    lv->setItemDelegate(new ReportItemDelegate(lv));
    KeepSelectionVisible(lv);
    return lv;
}

namespace {
constexpr int kStateIconSize = 16;
constexpr int kStateIconGap = 2;

QIcon StateIconOf(const QModelIndex& index)
{
    const QVariant v = index.data(kStateIconRole);
    // A row with no state picture stored gives a null icon.
    return v.canConvert<QIcon>() ? v.value<QIcon>() : QIcon();
}
} // namespace

void ReportItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QIcon state = StateIconOf(index);
    // With reserve on, column 0 gets the slot even without a picture, so captions line up across
    // rows with and without state pictures.
    const bool slot = !state.isNull() || (reserveState_ && index.column() == 0);
    if (!slot) {
        QStyledItemDelegate::paint(painter, option, index);
    } else {
        // The whole cell's background (the selection too) first, then the
        // state picture, then the item itself in the rest of the cell.
        QStyleOptionViewItem whole(option);
        initStyleOption(&whole, index);
        // Text and icon are cleared so this pass draws only the background and selection.
        whole.text.clear();
        whole.icon = QIcon();
        whole.features &= ~QStyleOptionViewItem::HasDecoration;
        const QWidget* w = option.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &whole, painter, w);
        const QRect r = option.rect;
        // The picture sits kStateIconGap from the left and is centred vertically: in a 20-pixel
        // cell its top is r.top() + 2.
        const QRect iconRect(r.left() + kStateIconGap, r.top() + (r.height() - kStateIconSize) / 2, kStateIconSize,
                             kStateIconSize);
        if (!state.isNull())
            state.paint(painter, iconRect, Qt::AlignCenter,
                        (option.state & QStyle::State_Selected) ? QIcon::Selected : QIcon::Normal);
        QStyleOptionViewItem rest(option);
        // The item starts after the picture and a second gap: right() is left+17, so rest begins
        // at left+20.
        rest.rect.setLeft(iconRect.right() + 1 + kStateIconGap);
        QStyledItemDelegate::paint(painter, rest, index);
    }
    // Right and bottom edges are drawn after the item so the item's background does not cover
    // them.
    if (gridLines_) {
        painter->save();
        painter->setPen(QColor(0xd8, 0xd8, 0xd8));
        const QRect r = option.rect;
        painter->drawLine(r.topRight(), r.bottomRight());
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->restore();
    }
}

QSize ReportItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    if (!StateIconOf(index).isNull() || (reserveState_ && index.column() == 0))
        s.setWidth(s.width() + kStateIconSize + 2 * kStateIconGap);
    s.setHeight(std::max(s.height(), kStateIconSize + 2));
    return s;
}

void KeepSelectionVisible(QAbstractItemView* view)
{
    QPalette pal = view->palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
    view->setPalette(pal);
}

void FitColumnsToContents(QTreeView* view)
{
    QHeaderView* h = view->header();
    const int columns = view->model() ? view->model()->columnCount() : 0;
    for (int c = 0; c < columns; ++c) {
        const QHeaderView::ResizeMode mode = h->sectionResizeMode(c);
        // Stretched, content-sized and hidden sections, and a stretched last section, are left to
        // the header.
        if (h->isSectionHidden(c) || mode == QHeaderView::Stretch || mode == QHeaderView::ResizeToContents)
            continue;
        if (c == columns - 1 && h->stretchLastSection())
            continue;
        // Whichever is wider, content or header label, is the need; sections only widen.
        const int need = std::max(static_cast<const QAbstractItemView*>(view)->sizeHintForColumn(c), h->sectionSizeHint(c));
        if (need > h->sectionSize(c))
            h->resizeSection(c, need);
    }
}

namespace {

// Indices are kept in item roles so SetRowStateImage can rebuild a row's pictures from the state
// index alone.
constexpr int kSmallRole = Qt::UserRole + 1;
constexpr int kStateRole = Qt::UserRole + 2;

QIcon Picture(int index, const QList<QIcon>& images)
{
    // An index outside the list, such as -1, gives a null icon: no picture.
    return index >= 0 && index < images.size() ? images[index] : QIcon();
}

// The state picture and the small picture are two decorations, each drawn
// at full size by ReportItemDelegate.
void SetRowPictures(QTreeWidgetItem* item, int small, int state, const QList<QIcon>& smallImages,
                    const QList<QIcon>& stateImages)
{
    item->setIcon(0, Picture(small, smallImages));
    const QIcon st = Picture(state, stateImages);
    // No state picture stores an empty variant, so StateIconOf returns null for that row.
    item->setData(0, kStateIconRole, st.isNull() ? QVariant() : QVariant::fromValue(st));
}

} // namespace

void FillListView(QTreeWidget* view, const std::vector<ListRow>& rows, const QList<QIcon>& smallImages,
                  const QList<QIcon>& stateImages)
{
    view->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    for (const auto& r : rows) {
        auto* item = new QTreeWidgetItem;
        item->setText(0, PathToQ(r.caption));
        // Sub-item i goes to column i + 1, after the caption.
        for (std::size_t i = 0; i < r.subItems.size(); ++i)
            item->setText(static_cast<int>(i + 1), PathToQ(r.subItems[i]));
        for (int c = 1; c < view->columnCount(); ++c)
            item->setTextAlignment(c, Qt::Alignment(view->headerItem()->textAlignment(c)));
        item->setData(0, kSmallRole, r.imageIndex);
        item->setData(0, kStateRole, r.stateIndex);
        SetRowPictures(item, r.imageIndex, r.stateIndex, smallImages, stateImages);
        items.append(item);
    }
    if (auto* d = qobject_cast<ReportItemDelegate*>(view->itemDelegate()))
        d->SetReserveStateSlot(!stateImages.isEmpty());
    view->addTopLevelItems(items);
    FitColumnsToContents(view);
}

void SetRowStateImage(QTreeWidget* view, int row, int stateIndex, const QList<QIcon>& smallImages,
                      const QList<QIcon>& stateImages)
{
    QTreeWidgetItem* item = view->topLevelItem(row);
    // A row past the end gives no item, and the call does nothing.
    if (!item)
        return;
    item->setData(0, kStateRole, stateIndex);
    SetRowPictures(item, item->data(0, kSmallRole).toInt(), stateIndex, smallImages, stateImages);
}

std::vector<int> SelectedRows(const QTreeWidget* view)
{
    std::vector<int> out;
    // Rows are returned in ascending order.
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        if (view->topLevelItem(i)->isSelected())
            out.push_back(i);
    return out;
}

} // namespace vt
