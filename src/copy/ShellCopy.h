#pragma once
// One copy request of the copy job: a source (or a ";"-separated list of
// sources) copied into a destination folder, with the result as two bits.
// The request itself is here; the bytes are moved by a FileCopier: the
// program's own copier (DiskCopier below, over CopyPaths), its windowed
// adaptor in the desktop program (copy/qt/QtFileCopier.h), or a fake in
// the tests.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "copy/FileCopy.h"
#include "copy/TogetherCopy.h"
#include "platform/UiServices.h"

namespace vt {

// The copy job's own state: whether one runs, the bytes it has copied and
// the start tick of its stopwatch.
struct CopyJobState {
    bool CopyRunning = false;
    std::int64_t CopiedBytes = 0;
    std::uint32_t CopyTimer = 0;
};

// Result bits of ShellCopy.
constexpr std::uint32_t kCopyFailed = 1;  // an error ended the copy
constexpr std::uint32_t kCopyAborted = 2; // cancelled, or refused before it began

// A source of this many bytes or more does not fit the request's buffer.
constexpr std::size_t kSourceLimit = 8100;
// The message of that refusal, three lines.
inline constexpr const char* kSourceTooLongText =
    "Problema !\nLunghezza buffer nomifile (8192 bytes) insufficiente\nSelezionare meno file per volta";

// Where a request stands in its copy job, for a progress window that
// shows the whole job: "Destinazione 1 di 2" and the bytes of all of it.
struct JobPlace {
    int dest = 0, destCount = 0;   // 0-based destination of this request
    int entry = 0, entryCount = 0; // 0-based entry of this request
    std::string destFolder;
    std::int64_t jobBytes = 0;    // the job's whole work: list bytes times destinations
    std::int64_t doneBytes = 0;   // of it, the entries finished before this request
    std::int64_t copiedBytes = 0; // of those, copied (CopiedBytes)
    // Called on the job's thread while the request runs, with the bytes of
    // the request done so far (the main window moves its bar).
    std::function<void(std::int64_t)> advanced;
};

// Checks a request asks for: each copy read back and compared before it is
// named (CBVERIFY, --verify), and the sources' hashes for a checksum file.
struct CopyChecks {
    bool verify = false;
    bool hash = false;
};

// What a request asks of the copier beyond its paths.
struct CopyRequest {
    bool showProgress = true;  // a progress window with "Annulla", where the copier has one
    bool skipExisting = false; // existing files stay, also inside merged folders
    const JobPlace* place = nullptr;
    CopyChecks checks{};
    const DestPlan* plan = nullptr; // the destination's part of the job's plan (CopyTuning::plan)
};

// What a copier reports back. `aborted` only for a cancel by the user.
struct CopyOutcome {
    bool failed = false;
    bool aborted = false;
    std::string error; // every failure, one a line, each naming the item and the reason
    std::vector<FailedItem> failedItems; // the same, file and reason apart
    bool diskFull = false; // the destination's disk is full: nothing more was tried on it
    std::vector<std::string> skipped; // targets left as they were
    bool complete = false; // nothing of the request was left undone (also when aborted late)
    std::vector<NamedHash> hashes; // files named, with their sources' hashes (checks.verify or .hash)
    int verifiedFiles = 0, verifiedThroughCache = 0;
    // Files, not entries: a folder entry counts what is in it.
    int copiedFiles = 0, failedFiles = 0;
    std::int64_t copiedBytes = 0;     // what was written
    int leftOut = 0;                  // refused by the plan, listed before the copy
    std::vector<std::string> renamed; // targets under look-alike names
    int freedFiles = 0;               // left-overs of earlier copies removed
    std::int64_t freedBytes = 0;
};

// The whole list to every destination at once (copy/TogetherCopy.h).
struct TogetherRequest {
    struct Dest {
        std::string folder;
        const DestPlan* plan = nullptr; // its part of the job's plan
        std::vector<int> entries;       // the sources it takes, in order
    };
    std::vector<std::string> sources; // one per entry of the list
    std::vector<Dest> dests;
    bool skipExisting = false;
    CopyChecks checks{};
    bool showProgress = true;
    std::int64_t jobBytes = 0; // of every destination together
};

// Where a copy to every destination at once reports, always on the thread
// that called CopyTogether.
struct TogetherSink {
    std::function<void(TogetherEvent&)> event;
    // A few times a second, one record per destination of the request.
    std::function<void(const std::vector<DestProgress>&)> progress;
};

class FileCopier {
public:
    virtual ~FileCopier() = default;
    // Copies every source into `destFolder` (see CopyPaths) and returns when
    // the copy is over.
    virtual CopyOutcome Copy(const std::vector<std::string>& sources, const std::string& destFolder,
                             const CopyRequest& request) = 0;
    // Copies each destination's entries there, every disk at once, and
    // returns when all is over; true when a cancel stopped it. By default:
    // the copier's steps without a window (RunTogether).
    virtual bool CopyTogether(const TogetherRequest& request, const TogetherSink& sink);
};

// The destinations of a request as the copier takes them: `tuning` with
// each one's plan and the request's checks.
std::vector<TogetherDest> TogetherDests(const TogetherRequest& request, const CopyTuning& tuning);

// Runs a copy to every destination at once on the calling thread's behalf:
// the sink gets its events and progress there. True when it was cancelled
// (`cancel` is asked from the copier's threads too).
bool RunTogether(const TogetherRequest& request, const CopyTuning& tuning, std::function<bool()> cancel,
                 const TogetherSink& sink);

// The outcome of CopyPaths as a copier reports it.
CopyOutcome OutcomeOf(CopyResult&& r);

// The copier without a window: CopyPaths on the calling thread. The
// optional monitor sees the progress and may cancel (the CLI's Ctrl-C).
// A request's checks are added to the tuning.
class DiskCopier : public FileCopier {
public:
    explicit DiskCopier(CopyMonitor* monitor = nullptr, CopyTuning tuning = {}) : monitor_(monitor), tuning_(tuning) {}
    CopyOutcome Copy(const std::vector<std::string>& sources, const std::string& destFolder,
                     const CopyRequest& request) override;
    // With the monitor's cancel.
    bool CopyTogether(const TogetherRequest& request, const TogetherSink& sink) override;

private:
    CopyMonitor* monitor_;
    CopyTuning tuning_;
};

// A copier's tuning with a request's checks (and plan) added.
CopyTuning TuningFor(const CopyTuning& tuning, const CopyChecks& checks, const DestPlan* plan = nullptr);

// The sources of a request: one path, or with `list` the parts between
// ";" up to the first empty one.
std::vector<std::string> SplitSources(const std::string& source, bool list);

// The copy request. A source of 8100 bytes or more is refused with an error
// box and 2, nothing copied, CopyRunning unchanged. Otherwise the copier
// runs (with its progress window unless `hideApi`, CBHIDEAPI); a failure
// adds 1 and its message is shown in an error box unless `hideApi`; a
// cancel by the user adds 2 and clears CopyRunning. 0: the copy was done.
// `skipExisting`, `place` and `checks` go to the copier; `outcome` receives
// its report. Without `errorBox` a failure shows no box at all: the caller
// lists it.
std::uint32_t ShellCopy(CopyJobState& job, const std::string& source, const std::string& destFolder, bool list,
                        bool hideApi, UiServices& ui, FileCopier& copier, bool skipExisting = false,
                        const JobPlace* place = nullptr, CopyOutcome* outcome = nullptr, CopyChecks checks = {},
                        const DestPlan* plan = nullptr, bool errorBox = true);

} // namespace vt
