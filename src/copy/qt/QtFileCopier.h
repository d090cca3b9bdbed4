#pragma once
// The copier of the desktop program: the bytes move on a worker thread
// while the GUI thread keeps painting; once a job has run for about a
// second the progress window shows, with "Annulla", and stays until the
// job is over (unless the requests hide it). Each call returns when its
// copy is over, as the copy job expects. One copier serves one job: a
// cancel ends every later request of it at once.
#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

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

    // Called with the window once it shows (tests drive it from there).
    std::function<void(CopyProgressDialog&)> onDialogShown;
    CopyProgressDialog* dialog() const { return dialog_.get(); }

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
};

} // namespace vt
