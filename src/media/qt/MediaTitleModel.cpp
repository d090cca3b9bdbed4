/*
 * Shows the media scan's titles in MediaState::MediaTitles as a read-only table for Qt views, with
 * eleven columns whose captions and widths come from the tables below. The row count is cached in
 * rows_ rather than read from the vector, so views see a new count only inside the reset, layout
 * or removal notifications that Reload, Rearrange and RowRemoved send. Whoever changes the vector
 * calls one of these three, and Rearrange runs the change itself between its notifications.
 */
#include "media/qt/MediaTitleModel.h"

#include <QPixmap>
#include <unordered_map>

#include "platform/qt/Icons.h"
#include "platform/qt/QtUiServices.h"
#include "platform/qt/Widgets.h"

namespace vt {

namespace {

// The header's own sort indicator shows the sorted column and its
// direction; a fixed "^" in every caption would say nothing.
const char* const kCaptions[kMediaColumnCount] = {"Titolo", "Dim MB", "Data",        "Path", "DB", "Ris. W x H",
                                                  "Durata", "Video",  "Audio",       "Sottotitoli", "HDR"};
// One width per column, in the order of kCaptions.
const int kWidths[kMediaColumnCount] = {300, 80, 100, 250, 40, 80, 120, 120, 190, 150, 80};

// A title's identity in the table: its full path.
std::string KeyOf(const TMediaTitle& t) { return t.Path + '\0' + t.Titolo; }

} // namespace

MediaTitleModel::MediaTitleModel(MediaState& state, QObject* parent) : QAbstractTableModel(parent), state_(state)
{
    inArchive_ = VtIcon(QStringLiteral("database"));
    duplicate_ = VtIcon(QStringLiteral("dup"));
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    noPicture_ = QIcon(blank);
    // The cached count is what rowCount reports until Reload, Rearrange or RowRemoved updates it.
    rows_ = static_cast<int>(state_.MediaTitles.size());
}

int MediaTitleModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int MediaTitleModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kMediaColumnCount; }


QVariant MediaTitleModel::data(const QModelIndex& index, int role) const
{
    // Both counts are checked because the vector may already be shorter than rows_ before a
    // removal has been announced.
    if (!index.isValid() || index.row() >= rowCount() || index.row() >= static_cast<int>(state_.MediaTitles.size()))
        return {};
    const TMediaTitle& t = state_.MediaTitles[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case kColTitolo: return PathToQ(t.Titolo);
        case kColDimMB: return ToQ(t.DimMB);
        case kColData: return ToQ(t.Data);
        case kColPath: return PathToQ(t.Path);
        case kColDB: return ToQ(t.DB);
        case kColRis: return ToQ(t.Ris);
        default: return ToQ(MediaDetailText(t, index.column()));
        }
    case Qt::ToolTipRole:
        // Why a detail column is empty.
        if (index.column() >= kFirstDetailColumn) {
            // In a detail column, an explanation of why it is empty takes the tooltip's place
            // ahead of the external subtitles.
            if (const std::string why = DetailReason(t); !why.empty())
                return ToQ(why);
        }
        // Which copy has its subtitles beside it (the duplicates of CERCA).
        if (t.ExtSubs.empty())
            return {};
        return QStringLiteral("Sottotitoli esterni: ") + ToQ(t.ExtSubs);
    // The duplicate mark and the archive mark are two pictures, each drawn
    // at full size (ReportItemDelegate).
    case Qt::DecorationRole:
        // A title outside the archive keeps the picture's place empty, so
        // every title starts at the same indent.
        if (index.column() == kColTitolo)
            return t.InArchive ? inArchive_ : noPicture_;
        return {};
    case kStateIconRole:
        if (index.column() == kColTitolo && t.DuplicateMark)
            return duplicate_;
        return {};
    default: return {};
    }
}

QVariant MediaTitleModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kMediaColumnCount)
        return Caption(section);
    return {};
}

Qt::ItemFlags MediaTitleModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void MediaTitleModel::Reload()
{
    beginResetModel();
    rows_ = static_cast<int>(state_.MediaTitles.size());
    endResetModel();
}

void MediaTitleModel::Rearrange(const std::function<void()>& change)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Each persistent index's title is recorded by key before the change and looked up by key
    // afterwards, so selections and current items follow their title to its new row.
    const QModelIndexList before = persistentIndexList();
    std::vector<std::string> keys;
    keys.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& i : before)
        keys.push_back(i.row() < static_cast<int>(state_.MediaTitles.size())
                           ? KeyOf(state_.MediaTitles[static_cast<std::size_t>(i.row())])
                           : std::string());
    change();
    rows_ = static_cast<int>(state_.MediaTitles.size());
    std::unordered_map<std::string, int> rowOf;
    for (int r = 0; r < rows_; ++r)
        rowOf.emplace(KeyOf(state_.MediaTitles[static_cast<std::size_t>(r)]), r);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype k = 0; k < before.size(); ++k) {
        auto it = rowOf.find(keys[static_cast<std::size_t>(k)]);
        // The column is kept, and a title that the change took out leaves an invalid index.
        after.append(it == rowOf.end() ? QModelIndex() : index(it->second, before[k].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void MediaTitleModel::RowRemoved(int row)
{
    // rows_ is still the old count here, so the row is checked against what views know. The new
    // count is then read from MediaTitles, so the title must already be gone from the vector
    // before this call.
    if (row < 0 || row >= rows_)
        return;
    beginRemoveRows({}, row, row);
    rows_ = static_cast<int>(state_.MediaTitles.size());
    endRemoveRows();
}

// There is no bounds check here, unlike headerData: column must lie in [0, kMediaColumnCount).
QString MediaTitleModel::Caption(int column) { return QString::fromUtf8(kCaptions[column]); }
int MediaTitleModel::Width(int column) { return kWidths[column]; }

} // namespace vt
