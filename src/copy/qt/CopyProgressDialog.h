#pragma once
// The copy progress window: where the job stands ("Destinazione 1 di 2",
// "Elemento 3 di 10"), the file being copied, from where to where, the bytes
// done of the request and of the whole job, throughput and time left over
// the job, two bars and "Annulla". It shows what the copier's SharedProgress
// and the job's place say; a click on "Annulla" asks the copier to stop,
// and so do Esc and the window's close button once the user confirms
// ("Interrompere la copia?"). Whatever did not reach a destination is listed
// under the bars as it happens. The window is not modal: the main window
// stays usable while the job runs. It stays from one request of the job to
// the next; the copier closes it when the job is over.
#include <QDialog>
#include <QElapsedTimer>

#include <functional>
#include <string>
#include <vector>

#include "copy/CopyJob.h"
#include "copy/CopyProgress.h"
#include "copy/ShellCopy.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QVBoxLayout;

namespace vt {

class CopyProgressDialog : public QDialog {
    Q_OBJECT
public:
    CopyProgressDialog(SharedProgress& progress, QWidget* parent = nullptr);

    // Where the job stands for the request that runs now.
    void SetPlace(const JobPlace& place);
    // The job's throughput and time left count from `start`.
    void SetJobClock(const QElapsedTimer& start) { clock_ = start; }
    // Reads the progress now (the copier does it a few times a second).
    void Refresh();
    // The job is over: the window closes.
    void Finish();
    // Every disk at once: one row per destination (file, bar, bytes,
    // speed, state) in place of the one file's rows, and the whole job's bar.
    void ShowDestinations(const std::vector<std::string>& folders, const std::vector<DestProgress>& dests,
                          const ProgressSnapshot& job);
    // One row of the list of what did not reach a destination.
    void AddFailure(const CopyFailureRow& failure);
    // Asked before Esc or the close button stop the copy; true goes on to
    // stop it. Unset: a question box of the window's own.
    std::function<bool()> confirmStop;

    QLabel* placeLabel() const { return place_; }
    QLabel* fileLabel() const { return file_; }
    QLabel* bytesLabel() const { return bytes_; }
    QLabel* jobBytesLabel() const { return jobBytes_; }
    QLabel* verifyLabel() const { return verify_; }
    QProgressBar* fileBar() const { return bar_; }
    QProgressBar* jobBar() const { return jobBar_; }
    QPushButton* cancelButton() const { return cancel_; }
    QTreeWidget* failureList() const { return failures_; }
    QTreeWidget* destList() const { return dests_; } // null until ShowDestinations

protected:
    void reject() override; // Esc or the window's close button: a cancel

private:
    void RequestCancel();

    SharedProgress& progress_;
    JobPlace where_;
    QElapsedTimer clock_;
    QLabel* place_;
    QLabel* file_;
    QLabel* from_;
    QLabel* to_;
    QLabel* bytes_;
    QLabel* jobBytes_;
    QLabel* speed_;
    QLabel* left_;
    QLabel* verify_;
    QProgressBar* bar_;
    QProgressBar* jobBar_;
    QPushButton* cancel_;
    QLabel* failuresCaption_;
    QTreeWidget* failures_;
    QTreeWidget* dests_ = nullptr;
    QVBoxLayout* layout_;
    std::vector<QLabel*> captions_; // of the rows of one file
    bool finished_ = false;
};

} // namespace vt
