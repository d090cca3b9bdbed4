/*
 * Shows a non-modal copy progress window over a SharedProgress. Refresh takes a snapshot of it and
 * the seconds since the window opened, and fills the current file's rows and a job-wide line.
 * SetPlace stores a JobPlace that widens that job line beyond the current request.
 * ShowDestinations replaces the file rows, once, with a table holding one row per destination.
 * AddFailure fills a list that stays hidden until the first failure; cancelling goes through
 * RequestCancel, and after Finish a close no longer asks.
 */
#include "copy/qt/CopyProgressDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QTreeWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Regional.h"
#include "platform/qt/QtUiServices.h"

namespace vt {

CopyProgressDialog::CopyProgressDialog(SharedProgress& progress, QWidget* parent) : QDialog(parent), progress_(progress)
{
    setObjectName(QStringLiteral("CopyProgressDialog"));
    setWindowTitle(QStringLiteral("Copia in corso"));
    // Not modal: the main window stays usable for browsing and the next
    // list while the job, which works on its own copy of the lists, runs.
    setWindowModality(Qt::NonModal);
    setMinimumWidth(480);

    place_ = new QLabel(this);
    place_->setObjectName(QStringLiteral("destinazione"));
    QFont bold = place_->font();
    bold.setBold(true);
    place_->setFont(bold);

    auto* grid = new QGridLayout;
    // Builds a caption and a selectable value label on grid row r. It keeps the captions in order
    // in captions_, so ShowDestinations can hide the first four by index.
    auto row = [&](int r, const QString& caption) {
        auto* c = new QLabel(caption, this);
        captions_.push_back(c);
        auto* v = new QLabel(this);
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        v->setMinimumWidth(360);
        grid->addWidget(c, r, 0, Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(v, r, 1);
        return v;
    };
    file_ = row(0, QStringLiteral("File :"));
    from_ = row(1, QStringLiteral("Da :"));
    to_ = row(2, QStringLiteral("A :"));
    bytes_ = row(3, QStringLiteral("Copiati :"));
    jobBytes_ = row(4, QStringLiteral("Totale :"));
    speed_ = row(5, QStringLiteral("Velocità :"));
    left_ = row(6, QStringLiteral("Tempo rimanente :"));
    verify_ = row(7, QStringLiteral("Verifica :"));
    verify_->setObjectName(QStringLiteral("verifica"));
    file_->setObjectName(QStringLiteral("file"));
    bytes_->setObjectName(QStringLiteral("bytes"));
    jobBytes_->setObjectName(QStringLiteral("totale"));

    bar_ = new QProgressBar(this);
    bar_->setRange(0, 100);
    jobBar_ = new QProgressBar(this);
    jobBar_->setObjectName(QStringLiteral("barraTotale"));
    jobBar_->setRange(0, 100);
    jobBar_->setFormat(QStringLiteral("Totale %p%"));
    cancel_ = new QPushButton(QStringLiteral("Annulla"), this);
    cancel_->setObjectName(QStringLiteral("Annulla"));
    // RequestCancel also disables the button, which reject reads as a stop already asked.
    connect(cancel_, &QPushButton::clicked, this, [this] { RequestCancel(); });

    failuresCaption_ = new QLabel(QStringLiteral("Non copiati:"), this);
    failures_ = new QTreeWidget(this);
    failures_->setObjectName(QStringLiteral("problemi"));
    failures_->setHeaderLabels({QStringLiteral("File"), QStringLiteral("Destinazione"), QStringLiteral("Motivo")});
    failures_->setRootIsDecorated(false);
    failures_->setAllColumnsShowFocus(true);
    failures_->setMinimumHeight(90);
    failures_->header()->setStretchLastSection(true);
    failures_->header()->resizeSection(0, 220);
    failures_->header()->resizeSection(1, 140);
    // The failure list stays hidden until AddFailure adds its first row.
    failuresCaption_->hide();
    failures_->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    auto* main = new QVBoxLayout(this);
    layout_ = main;
    main->addWidget(place_);
    main->addLayout(grid);
    main->addWidget(bar_);
    main->addWidget(jobBar_);
    main->addWidget(failuresCaption_);
    main->addWidget(failures_, 1);
    main->addLayout(buttons);

    // Started before the first Refresh, so speed and time left count from the window's creation.
    clock_.start();
    Refresh();
}

void CopyProgressDialog::SetPlace(const JobPlace& place)
{
    where_ = place;
    where_.advanced = nullptr; // the window only reads the figures
    Refresh();
}

void CopyProgressDialog::Refresh()
{
    const ProgressSnapshot s = progress_.Snapshot();
    // Milliseconds of the clock as seconds: 2500 becomes 2.5.
    const double secs = static_cast<double>(clock_.elapsed()) / 1000.0;
    ProgressTexts t = MakeProgressTexts(s, secs, ItalianFormat());
    file_->setText(PathToQ(t.file));
    from_->setText(PathToQ(t.from));
    to_->setText(PathToQ(t.to));
    bytes_->setText(ToQ(t.bytes));
    bar_->setValue(t.percent);

    // The whole job: the entries finished before this request plus this
    // request's bytes. Without a job (a request on its own) the request is all.
    ProgressSnapshot job = s;
    // destCount above 0 means SetPlace gave a job position. For example, jobBytes 10 GB with
    // doneBytes 4 GB from earlier entries and 1 GB from this request gives a job line of 5 GB of
    // 10 GB.
    if (where_.destCount > 0) {
        job.totalBytes = where_.jobBytes;
        job.doneBytes = where_.doneBytes + s.doneBytes;
        // dest and entry are zero-based and are shown counting from 1.
        place_->setText(ToQ("Destinazione " + std::to_string(where_.dest + 1) + " di " +
                            std::to_string(where_.destCount) + " - elemento " + std::to_string(where_.entry + 1) +
                            " di " + std::to_string(where_.entryCount)));
    } else {
        place_->clear();
    }
    ProgressTexts j = MakeProgressTexts(job, secs, ItalianFormat());
    jobBytes_->setText(ToQ(j.bytes));
    jobBar_->setValue(j.percent);
    // Speed and time left come from the job figures, not from the current file's.
    speed_->setText(ToQ(j.throughput));
    left_->setText(ToQ(j.timeLeft));
    // The read-back runs beside the copy of the next file: its own line.
    verify_->setText(t.verifyFile.empty() ? QString()
                                          : PathToQ(t.verifyFile) +
                                                (t.verifySpeed.empty() ? QString() : ToQ("  " + t.verifySpeed)));
}

void CopyProgressDialog::RequestCancel()
{
    progress_.RequestCancel();
    cancel_->setEnabled(false);
    cancel_->setText(QStringLiteral("Annullamento..."));
}

void CopyProgressDialog::reject()
{
    // After Finish a close is a plain close, with no question.
    if (finished_) {
        QDialog::reject();
        return;
    }
    // A disabled cancel button means the stop was already asked.
    if (!cancel_->isEnabled())
        return; // already stopping
    // Esc is one key away from any other: a stop is confirmed first.
    bool stop = false;
    if (confirmStop) {
        // When set, confirmStop answers in place of the message box.
        stop = confirmStop();
    } else {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Conferma"), ToQ(kStopCopyQuestion),
                        QMessageBox::Yes | QMessageBox::No, this);
        // No is the default, so Enter alone does not stop the copy.
        box.setDefaultButton(QMessageBox::No);
        stop = box.exec() == QMessageBox::Yes;
    }
    // finished_ is checked again because exec runs the event loop, so the job may have ended while
    // the box was open.
    if (stop && !finished_)
        RequestCancel();
}

void CopyProgressDialog::AddFailure(const CopyFailureRow& f)
{
    auto* item = new QTreeWidgetItem(QStringList{PathToQ(f.file), PathToQ(f.destFolder), ToQ(f.reason)});
    item->setToolTip(0, PathToQ(f.text));
    item->setToolTip(2, ToQ(f.reason));
    failures_->addTopLevelItem(item);
    failures_->scrollToItem(item);
    failuresCaption_->setText(QStringLiteral("Non copiati: %1").arg(failures_->topLevelItemCount()));
    // The first failure shows the list and grows the window to fit; the height is never shrunk
    // here.
    if (failures_->isHidden()) {
        failuresCaption_->show();
        failures_->show();
        resize(width(), std::max(height(), sizeHint().height()));
    }
}

void CopyProgressDialog::Finish()
{
    finished_ = true;
    // Closes with the Accepted result; finished_ is set first so that reject no longer asks.
    accept();
}

void CopyProgressDialog::ShowDestinations(const std::vector<std::string>& folders, const std::vector<DestProgress>& dests,
                                          const ProgressSnapshot& job)
{
    // Built once, on the first call; later calls only update its rows.
    if (!dests_) {
        // The rows of one file give way to one row per destination.
        dests_ = new QTreeWidget(this);
        dests_->setObjectName(QStringLiteral("destinazioni"));
        dests_->setHeaderLabels({QStringLiteral("Destinazione"), QStringLiteral("File"), QStringLiteral("Avanzamento"),
                                 QStringLiteral("Copiati"), QStringLiteral("Velocità"), QStringLiteral("Stato")});
        dests_->setRootIsDecorated(false);
        dests_->setSelectionMode(QAbstractItemView::NoSelection);
        dests_->header()->resizeSection(0, 160);
        dests_->header()->resizeSection(1, 180);
        dests_->header()->resizeSection(2, 120);
        dests_->header()->resizeSection(3, 150);
        dests_->header()->resizeSection(4, 90);
        // Inserted at index 1, just under the place label, with stretch 1 so that it takes the
        // spare height.
        layout_->insertWidget(1, dests_, 1);
        for (QWidget* w : std::initializer_list<QWidget*>{file_, from_, to_, bytes_, bar_})
            w->hide();
        // Only the file rows go; the job rows below them stay.
        for (std::size_t i = 0; i < 4 && i < captions_.size(); ++i) // "File", "Da", "A", "Copiati"
            captions_[i]->hide();
        setMinimumWidth(860);
    }
    int ended = 0;
    for (std::size_t i = 0; i < dests.size(); ++i) {
        const DestRowTexts t = MakeDestRowTexts(dests[i], ItalianFormat());
        ended += dests[i].state == DestRun::Done ? 1 : 0;
        // Rows follow dests by index. A missing row is created with its folder name, tooltip and
        // progress bar, and later calls reuse it.
        QTreeWidgetItem* item = dests_->topLevelItem(static_cast<int>(i));
        if (!item) {
            item = new QTreeWidgetItem(dests_);
            // A folder list shorter than dests leaves the name empty.
            item->setText(0, PathToQ(i < folders.size() ? folders[i] : std::string()));
            item->setToolTip(0, item->text(0));
            auto* bar = new QProgressBar(dests_);
            bar->setRange(0, 100);
            dests_->setItemWidget(item, 2, bar);
        }
        item->setText(1, PathToQ(t.file));
        item->setText(3, ToQ(t.bytes));
        item->setText(4, ToQ(t.throughput));
        item->setText(5, ToQ(t.state));
        // qobject_cast gives null if the cell holds no progress bar, and the update is then
        // skipped.
        if (auto* bar = qobject_cast<QProgressBar*>(dests_->itemWidget(item, 2)))
            bar->setValue(t.percent);
    }
    // ended counts the destinations in Done, for example 2 of 3.
    place_->setText(ToQ("Tutte le destinazioni insieme: " + std::to_string(ended) + " di " +
                        std::to_string(dests.size()) + " terminate"));
    // The job line is filled as in Refresh, but from the job snapshot passed in.
    const double secs = static_cast<double>(clock_.elapsed()) / 1000.0;
    const ProgressTexts j = MakeProgressTexts(job, secs, ItalianFormat());
    jobBytes_->setText(ToQ(j.bytes));
    jobBar_->setValue(j.percent);
    speed_->setText(ToQ(j.throughput));
    left_->setText(ToQ(j.timeLeft));
}

} // namespace vt
