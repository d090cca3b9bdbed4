#pragma once
// The copier of the desktop program: the bytes move on a worker thread
// while the GUI thread keeps painting; once a job has run for about a
// second the progress window shows, with "Annulla", and stays until the
// job is over (unless the requests hide it). Each call returns when its
// copy is over, as the copy job expects. One copier serves one job: a
// cancel ends every later request of it at once. While a request runs the
// program takes clicks and keys as usual (the job works on its own copy of
// the lists), and the progress window is not modal.
#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "copy/CopyJob.h"
#include "copy/CopyProgress.h"
#include "copy/ShellCopy.h"

namespace vt {

class CopyProgressDialog;

class QtFileCopier : public FileCopier {
public:
    // What runs on the worker; CopyPaths unless a test puts its own.
    using Mover = std::function<CopyResult(const std::vector<std::string>&, const std::string&, Existing,
                                           SharedProgress&)>;

    explicit QtFileCopier(QWidget* owner, CopyTuning tuning = {}, int showDelayMs = 1000, Mover mover = {});
    ~QtFileCopier() override;
    CopyOutcome Copy(const std::vector<std::string>& sources, const std::string& destFolder,
                     const CopyRequest& request) override;
    // The writers run on the copier's threads while the GUI thread keeps
    // painting; the window shows one row per destination.
    bool CopyTogether(const TogetherRequest& request, const TogetherSink& sink) override;

    // Called with the window once it shows (tests drive it from there).
    std::function<void(CopyProgressDialog&)> onDialogShown;
    CopyProgressDialog* dialog() const { return dialog_.get(); }
    // Asked before Esc or the window's close button stop the job.
    std::function<bool()> confirmStop;
    // Stops the job as "Annulla" does (the main window closing).
    void RequestCancel() { progress_.RequestCancel(); }
    // Lists a failure in the progress window (kept for it until it shows).
    void AddFailure(const CopyFailureRow& failure);
    // Brings the progress window to the front, where there is one.
    void ShowWindow();

private:
    void Tick(const CopyRequest& request);

    QPointer<QWidget> owner_;
    CopyTuning tuning_;
    int showDelayMs_;
    Mover mover_;
    CopyChecks checks_; // of the request that runs
    const DestPlan* plan_ = nullptr; // of the request that runs
    SharedProgress progress_; // one for the job: its cancel stays
    QElapsedTimer jobClock_;
    std::unique_ptr<CopyProgressDialog> dialog_;
    std::vector<CopyFailureRow> failures_; // every one, for a window shown later
};

} // namespace vt
