#include "copy/qt/QtFileCopier.h"

#include <QEventLoop>
#include <QTimer>
#include <thread>

#include "copy/qt/CopyProgressDialog.h"

namespace vt {

QtFileCopier::QtFileCopier(QWidget* owner, CopyTuning tuning, int showDelayMs, Mover mover)
    : owner_(owner), tuning_(tuning), showDelayMs_(showDelayMs), mover_(std::move(mover))
{
    if (!mover_)
        mover_ = [this](const std::vector<std::string>& s, const std::string& d, Existing e, SharedProgress& p) {
            return CopyPaths(s, d, e, p, TuningFor(tuning_, checks_, plan_));
        };
    jobClock_.start();
}

QtFileCopier::~QtFileCopier()
{
    if (dialog_)
        dialog_->Finish();
}

void QtFileCopier::AddFailure(const CopyFailureRow& failure)
{
    failures_.push_back(failure);
    if (dialog_)
        dialog_->AddFailure(failure);
}

void QtFileCopier::ShowWindow()
{
    if (!dialog_ || !dialog_->isVisible())
        return;
    dialog_->raise();
    dialog_->activateWindow();
}

void QtFileCopier::Tick(const CopyRequest& request)
{
    if (request.place && request.place->advanced)
        request.place->advanced(progress_.Snapshot().doneBytes);
    if (dialog_)
        dialog_->Refresh();
}

CopyOutcome QtFileCopier::Copy(const std::vector<std::string>& sources, const std::string& destFolder,
                               const CopyRequest& request)
{
    CopyOutcome outcome;
    // A cancel of this job, even one that came after the last request
    // returned, starts nothing more.
    if (progress_.Cancelling()) {
        outcome.aborted = true;
        return outcome;
    }
    CopyResult result;
    // Everything below but the worker's own call runs on the GUI thread:
    // the worker only posts "done" to `context`, which outlives it.
    QObject context;
    bool finished = false;
    QEventLoop* activeLoop = nullptr;
    if (dialog_)
        dialog_->SetPlace(request.place ? *request.place : JobPlace{});

    const Existing existing = request.skipExisting ? Existing::Skip : Existing::Replace;
    checks_ = request.checks;
    plan_ = request.plan;
    std::thread worker([&] {
        result = mover_(sources, destFolder, existing, progress_);
        QMetaObject::invokeMethod(
            &context,
            [&] {
                finished = true;
                if (activeLoop)
                    activeLoop->quit();
            },
            Qt::QueuedConnection);
    });

    // The main window's bar and the progress window follow the bytes.
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &context, [&] { Tick(request); });
    ticker.start(200);

    const bool withWindow = request.showProgress && dialog_ && dialog_->isVisible();
    if (!withWindow) {
        // Until the window shows, and for a request without a window, the
        // program goes on as usual: the job works on its own copy of the
        // lists, so nothing done meanwhile changes it.
        QEventLoop loop;
        activeLoop = &loop;
        const int wait = std::max(0, showDelayMs_ - static_cast<int>(jobClock_.elapsed()));
        if (request.showProgress)
            QTimer::singleShot(wait, &loop, &QEventLoop::quit);
        if (!finished)
            loop.exec();
        activeLoop = nullptr;
    }
    if (!finished && request.showProgress) {
        if (!dialog_) {
            dialog_ = std::make_unique<CopyProgressDialog>(progress_, owner_.data());
            dialog_->confirmStop = confirmStop;
            dialog_->SetJobClock(jobClock_);
            for (const auto& f : failures_)
                dialog_->AddFailure(f);
            dialog_->SetPlace(request.place ? *request.place : JobPlace{});
        }
        if (!dialog_->isVisible()) {
            dialog_->show();
            if (onDialogShown)
                QTimer::singleShot(0, dialog_.get(), [this] {
                    if (dialog_)
                        onDialogShown(*dialog_);
                });
        }
        QEventLoop loop;
        activeLoop = &loop;
        if (!finished)
            loop.exec();
        activeLoop = nullptr;
    }
    // A loop can only end without the copier's "done" when the program is
    // quitting: stop the copy rather than wait for all of it.
    if (!finished)
        progress_.RequestCancel();
    worker.join();
    Tick(request);
    outcome = OutcomeOf(std::move(result));
    // A cancel pressed during the last flush or naming still ends the job.
    if (progress_.Cancelling())
        outcome.aborted = true;
    return outcome;
}

bool QtFileCopier::CopyTogether(const TogetherRequest& request, const TogetherSink& sink)
{
    // A cancel of this job starts nothing more.
    if (progress_.Cancelling())
        return true;
    std::vector<std::string> folders;
    for (const auto& d : request.dests)
        folders.push_back(d.folder);
    TogetherCopy copy(request.sources, TogetherDests(request, tuning_),
                      request.skipExisting ? Existing::Skip : Existing::Replace,
                      [this] { return progress_.CancelRequested(); });
    copy.Start();

    // Everything below runs on the GUI thread: the copier's threads only
    // fill the queue that the ticker empties.
    QEventLoop loop;
    bool delivering = false;
    auto deliver = [&] {
        if (delivering)
            return; // a message box of the job runs its own loop meanwhile
        delivering = true;
        for (auto& e : copy.Take(std::chrono::milliseconds(0)))
            if (sink.event)
                sink.event(e);
        const std::vector<DestProgress> p = copy.Progress();
        if (sink.progress)
            sink.progress(p);
        if (dialog_)
            dialog_->ShowDestinations(folders, p, TogetherJobSnapshot(p, request.jobBytes, 0));
        if (copy.Finished())
            loop.quit();
        delivering = false;
    };
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &loop, deliver);
    ticker.start(200);
    // The window shows once the job has run for a moment, as for a copy in turn.
    QTimer show;
    show.setSingleShot(true);
    QObject::connect(&show, &QTimer::timeout, &loop, [&] {
        if (!request.showProgress || copy.Finished())
            return;
        if (!dialog_) {
            dialog_ = std::make_unique<CopyProgressDialog>(progress_, owner_.data());
            dialog_->confirmStop = confirmStop;
            dialog_->SetJobClock(jobClock_);
            for (const auto& f : failures_)
                dialog_->AddFailure(f);
        }
        if (!dialog_->isVisible()) {
            dialog_->show();
            if (onDialogShown)
                QTimer::singleShot(0, dialog_.get(), [this] {
                    if (dialog_)
                        onDialogShown(*dialog_);
                });
        }
    });
    show.start(std::max(0, showDelayMs_ - static_cast<int>(jobClock_.elapsed())));
    if (!copy.Finished())
        loop.exec();
    ticker.stop();
    show.stop();
    // A loop can only end early when the program is quitting: stop the
    // copy rather than wait for all of it; what it still reports is taken.
    if (!copy.Finished())
        progress_.RequestCancel();
    while (!copy.Finished())
        for (auto& e : copy.Take(std::chrono::milliseconds(100)))
            if (sink.event)
                sink.event(e);
    return progress_.Cancelling();
}

} // namespace vt
