#pragma once
// The copy job (SBCOPIA, "START COPIA"): the whole copy list to every
// destination, one after the other, with the state of every entry and
// destination, the total progress bar, each destination's time and
// throughput, the total time and the two voice messages.
//
// The window's handler is a few lines: it implements CopyJobView over
// LISTASORG, LDEST, PBTOT, TPASSATO and SBCOPIA (copy/qt/QtCopyJobView.h
// does), fills CopyJobOptions from RBSKIPFILE, CBHIDEAPI, VOCAL, CBVERIFY and
// CBCHECKSUM, and calls RunCopyJob with its copier (copy/qt/QtFileCopier.h).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "copy/CopyPlan.h"
#include "copy/ShellCopy.h"
#include "platform/Regional.h"
#include "platform/UiServices.h"
#include "selection/SelectionTypes.h"

namespace vt {

// State images (ImageList2) of the rows of LISTASORG...
constexpr int kEntryWaiting = 0;
constexpr int kEntryCopying = 1;
constexpr int kEntryCopied = 2;
constexpr int kEntryFailed = 3;
constexpr int kEntrySkipped = 4;
// Of a LISTASORG row after the job, over all destinations: copied to some
// of them but not to all.
constexpr int kEntryPartial = 5;
// ...and of the rows of LDEST.
constexpr int kDestWaiting = 0;
constexpr int kDestCopying = 1;
constexpr int kDestDone = 2;    // every entry is there (copied or already present)
constexpr int kDestNone = 3;    // nothing of the list got there
constexpr int kDestLeftOut = 4; // left out before the job started
constexpr int kDestPartial = 5; // some entries failed or were not tried

// What one entry became on one destination.
enum class EntryOutcome : std::uint8_t { NotTried, Copied, Skipped, Failed };

// One thing that did not reach a destination: the file (the entry's path,
// or a file inside a folder entry), the destination folder, why; `text` is
// the whole line as a message shows it.
struct CopyFailureRow {
    int entry = -1, dest = -1;
    std::string file, destFolder, reason;
    std::string text;
};

// The texts a column or label shows before the job has a figure for it.
inline constexpr const char* kUnknownColumnText = "???";
inline constexpr const char* kUnknownTotalText = "?:??:??";
inline constexpr const char* kNoThroughputText = "na";

// A press of START COPIA while a job runs.
inline constexpr const char* kCopyAlreadyRunningText =
    "Una copia è già in corso: la prossima può partire quando questa è finita o interrotta.";

// Asked before Esc, the progress window's close button or closing the
// program stops a running job.
inline constexpr const char* kStopCopyQuestion = "Interrompere la copia?";

inline constexpr const char* kDestVoice = "FineDest.wav";
inline constexpr const char* kJobVoice = "FineJob.wav";

// What the job writes to the screen.
class CopyJobView {
public:
    virtual ~CopyJobView() = default;
    virtual void SetEntryState(int row, int state) = 0; // LISTASORG state image
    virtual void ScrollEntryIntoView(int row) = 0;      // LISTASORG
    virtual void SetDestState(int row, int state) = 0;  // LDEST state image
    // LDEST sub-items "Tempo" and "MB/s".
    virtual void SetDestTexts(int row, const std::string& time, const std::string& throughput) = 0;
    // PBTOT, in units of 1000 bytes (a window whose bar takes 32 bits
    // holds up to about 2 TB in total).
    virtual void SetProgressMax(std::int64_t max) = 0;
    virtual void SetProgressPosition(std::int64_t position) = 0;
    virtual void SetTotalTime(const std::string& text) = 0; // TPASSATO
    virtual void SetStartEnabled(bool enabled) = 0;        // SBCOPIA
    // Files inside a folder entry that were already at the destination and
    // stayed as they were (skip mode).
    virtual void EntrySkippedInside(int /*row*/, const std::vector<std::string>& /*targets*/) {}
    // What the job did, kept on screen after it ends (several lines).
    virtual void SetSummary(const std::string& /*text*/) {}
    // An entry ended on one destination (kEntryCopied, kEntrySkipped or
    // kEntryFailed); SetEntryState shows the row's state over all of them.
    virtual void EntryEnded(int /*row*/, int /*dest*/, int /*state*/) {}
    // Something did not reach a destination: one row of the list of failures.
    virtual void AddFailure(const CopyFailureRow& /*failure*/) {}
    // The hint of a LISTASORG row (where the entry got) and of an LDEST row
    // (how the destination ended).
    virtual void SetEntryHint(int /*row*/, const std::string& /*text*/) {}
    virtual void SetDestHint(int /*row*/, const std::string& /*text*/) {}
};

struct CopyJobOptions {
    bool skipExisting = true; // RBSKIPFILE checked (else RBOVERWRITE)
    bool hideApi = false;     // CBHIDEAPI
    bool vocal = true;        // VOCAL
    std::string programFolder; // where the voice files are, trailing "/"
    // Stopwatch ticks; empty: the steady clock (tests drive their own).
    std::function<std::uint32_t()> ticks;
    FormatSettings format = ItalianFormat();
    // Asked before each entry: true ends the job there as a cancel would
    // (the CLI's Ctrl-C, SIGTERM, SIGHUP).
    std::function<bool()> stopRequested;
    // CBVERIFY: each copy read back from the disk and compared before it is
    // named.
    bool verify = false;
    // CBCHECKSUM: the name of the checksum file kept in each destination
    // (kChecksumFileName in the window), empty for none. The files a
    // destination got are written into it as the destination ends, or as
    // the job stops there.
    std::string checksumFile;
    // The job's plan (PlanCopyJob), made and shown before the start: what
    // each destination refuses is left out, look-alike names are used.
    // Null: no plan, every file under its own name.
    const JobPlan* plan = nullptr;
    // "Tutte le destinazioni insieme" (--together): every destination's
    // disk written at the same time, the source read once (FileCopier::
    // CopyTogether); destinations on one disk still take turns.
    bool together = false;
    // Destinations left out before the job (the user's answer to what
    // DestProblems found); indexed like DestItems, missing ones take part.
    std::vector<bool> leftOut;
};

// What one destination got.
struct DestTally {
    int copied = 0, skipped = 0, failed = 0, done = 0; // entries
    // Files, counted inside folder entries, and the bytes really written:
    // the summary and the throughput tell what happened on the disk.
    int filesCopied = 0, filesSkipped = 0, filesFailed = 0;
    std::int64_t bytesWritten = 0;
    std::vector<std::string> renamed; // targets under look-alike names
    int freedFiles = 0;               // left-overs of earlier copies removed
    std::int64_t freedBytes = 0;
    int verified = 0;     // files read back and found equal
    int throughCache = 0; // of them, read back through the cache (FUSE)
    int checksumLines = 0;     // lines written into the checksum file
    int checksumLeftOut = 0;   // files whose name (with a line break) no line can hold
    std::string checksumError; // the checksum file could not be written
    int notTried = 0;          // entries not tried once its disk was full
    bool diskFull = false;     // its disk filled up: the job went on without it
    bool leftOut = false;      // left out before the job started
    bool started = false, finished = false;
    std::string time, throughput; // as LDEST shows them once finished
};

struct CopyJobResult {
    bool aborted = false; // the user cancelled a copy: the job ended there
    int copied = 0, skipped = 0, failed = 0; // entries, over all destinations
    int skippedInside = 0;                   // files inside folder entries left as they were
    bool verify = false;                     // copies were verified (the summary says how many)
    int checksumErrors = 0;                  // destinations whose checksum file could not be written
    std::vector<DestTally> dests;
    std::string totalTime; // empty when aborted
    std::vector<CopyFailureRow> failures; // in the order they happened
    // outcomes[entry * dests.size() + dest]
    std::vector<EntryOutcome> outcomes;
    EntryOutcome Outcome(int entry, int dest) const
    {
        return outcomes[static_cast<std::size_t>(entry) * dests.size() + static_cast<std::size_t>(dest)];
    }
};

// The state of a LISTASORG row over the destinations that took part:
// copied (or present) everywhere, somewhere (kEntryPartial), nowhere
// (kEntryFailed); kEntrySkipped when every one already had it.
int EntryStateOverAll(const CopyJobResult& r, int entry);
// Its hint: one line per destination that took part.
std::string EntryHintText(const SelectionState& lists, const CopyJobResult& r, int entry);
// How a destination ended (kDestDone, kDestPartial, kDestNone, kDestLeftOut)
// and the hint that says so.
int DestEndState(const DestTally& t);
std::string DestHintText(const DestTally& t, int entryCount);

// The lines the job leaves on screen: one per destination, and the outcome.
std::string JobSummaryText(const SelectionState& lists, const CopyJobResult& r);

// SBCOPIAClick. Runs on the calling thread to its end or to an abort; the
// copier may run the event loop meanwhile (its progress window), so a
// second start while one runs is refused with a beep.
// It reads the two lists and keeps its own state in `job`.
CopyJobResult RunCopyJob(CopyJobState& job, const SelectionState& lists, const CopyJobOptions& options,
                         CopyJobView& view, UiServices& ui, FileCopier& copier);

// "MB/s" of a destination: bytes / secs / 1048576 with two decimals, "na"
// under one second.
std::string ThroughputText(std::int64_t bytes, std::int32_t secs, const FormatSettings& fs);

// Starts a voice message when `vocal`: the file beside the executable, else
// the installed program's (FindProgramFile); a missing file stays silent.
void PlayVoice(UiServices& ui, bool vocal, const std::string& programFolder, const std::string& name);

} // namespace vt
