#include "copy/qt/QtCopyJobView.h"

#include <algorithm>
#include <climits>

#include "platform/qt/Icons.h"
#include "platform/qt/QtUiServices.h"
#include "platform/qt/Widgets.h"

namespace vt {

namespace {
// Columns of LDEST: "Volume", "Directory", "Tempo", "MB/s".
constexpr int kTimeColumn = 2;
constexpr int kThroughputColumn = 3;
// Where a LISTASORG row keeps the hint of files left as they were inside it.
constexpr int kSkippedInsideRole = Qt::UserRole + 40;
} // namespace

QtCopyJobView::QtCopyJobView(const CopyJobWidgets& w)
    : w_(w), states_(ImageList2()), files_(ImageList3()), marks_(ImageList1())
{
}

void QtCopyJobView::SetEntryState(int row, int state) { SetRowStateImage(w_.LISTASORG, row, state, files_, states_); }

void QtCopyJobView::ScrollEntryIntoView(int row)
{
    if (QTreeWidgetItem* item = w_.LISTASORG->topLevelItem(row))
        w_.LISTASORG->scrollToItem(item, QAbstractItemView::EnsureVisible);
}

void QtCopyJobView::SetDestState(int row, int state) { SetRowStateImage(w_.LDEST, row, state, marks_, states_); }

void QtCopyJobView::SetDestTexts(int row, const std::string& time, const std::string& throughput)
{
    if (QTreeWidgetItem* item = w_.LDEST->topLevelItem(row)) {
        item->setText(kTimeColumn, ToQ(time));
        item->setText(kThroughputColumn, ToQ(throughput));
    }
}

void QtCopyJobView::SetProgressMax(std::int64_t max)
{
    max_ = max;
    scale_ = max > INT_MAX ? max / INT_MAX + 1 : 1;
    // A range of 0..0 would turn the bar into a busy indicator.
    w_.PBTOT->setRange(0, std::max(1, static_cast<int>(max / scale_)));
}

void QtCopyJobView::SetProgressPosition(std::int64_t position)
{
    w_.PBTOT->setValue(static_cast<int>(std::min<std::int64_t>(position / scale_, w_.PBTOT->maximum())));
    // The figure says what the bar shows; an empty job is whole at once.
    if (w_.P100TOT) {
        const std::int64_t pct = max_ > 0 ? std::min<std::int64_t>(100, position * 100 / max_) : 100;
        w_.P100TOT->setText(QString::number(pct) + QLatin1Char('%'));
    }
}

void QtCopyJobView::SetTotalTime(const std::string& text) { w_.TPASSATO->setText(ToQ(text)); }

void QtCopyJobView::SetStartEnabled(bool enabled)
{
    // The button stays pressable while a job runs: a press then says why no
    // second copy starts, instead of a button that does nothing.
    w_.SBCOPIA->setToolTip(enabled ? QString() : QStringLiteral("Copia in corso"));
}

void QtCopyJobView::EntrySkippedInside(int row, const std::vector<std::string>& targets)
{
    // The row's hint names what stayed as it was.
    if (QTreeWidgetItem* item = w_.LISTASORG->topLevelItem(row)) {
        QString tip = QStringLiteral("Già presenti, lasciati come erano (%1):").arg(targets.size());
        const std::size_t shown = std::min<std::size_t>(targets.size(), 20);
        for (std::size_t i = 0; i < shown; ++i)
            tip += QLatin1Char('\n') + PathToQ(targets[i]);
        if (shown < targets.size())
            tip += QStringLiteral("\n...");
        // Kept apart: the row's hint of where the entry got comes after.
        item->setData(0, kSkippedInsideRole, tip);
        item->setToolTip(0, tip);
    }
}

void QtCopyJobView::SetSummary(const std::string& text)
{
    if (w_.summary)
        w_.summary->setText(ToQ(text));
}

void QtCopyJobView::AddFailure(const CopyFailureRow& f)
{
    if (w_.failures) {
        auto* item = new QTreeWidgetItem(QStringList{PathToQ(f.file), PathToQ(f.destFolder), ToQ(f.reason)});
        item->setToolTip(0, PathToQ(f.text));
        item->setToolTip(2, ToQ(f.reason));
        w_.failures->addTopLevelItem(item);
        w_.failures->show();
    }
    if (onFailure)
        onFailure(f);
}

void QtCopyJobView::SetEntryHint(int row, const std::string& text)
{
    QTreeWidgetItem* item = w_.LISTASORG->topLevelItem(row);
    if (!item)
        return;
    if (text.empty())
        item->setData(0, kSkippedInsideRole, QVariant());
    QString tip = PathToQ(text);
    const QString inside = item->data(0, kSkippedInsideRole).toString();
    if (!inside.isEmpty())
        tip += (tip.isEmpty() ? QString() : QStringLiteral("\n\n")) + inside;
    for (int c = 0; c < w_.LISTASORG->columnCount(); ++c)
        item->setToolTip(c, tip);
}

void QtCopyJobView::SetDestHint(int row, const std::string& text)
{
    if (QTreeWidgetItem* item = w_.LDEST->topLevelItem(row))
        for (int c = 0; c < w_.LDEST->columnCount(); ++c)
            item->setToolTip(c, PathToQ(text));
}

} // namespace vt
