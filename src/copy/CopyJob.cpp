/*
 * Runs a copy job to every destination that takes part and turns what the copier reports into
 * outcomes per entry and destination, tallies, screen updates, a summary text and checksum files.
 * RunCopyJob first resets the view. It then either walks the destinations one after another,
 * calling ShellCopy for each entry, or hands them all to the copier in one CopyTogether request
 * and reacts to its events. Both paths share the same lambdas (settledBefore, takeOutcome, ended,
 * finishDest, writeSums) and the same CopyJobResult. Its outcomes grid is what EntryStateOverAll,
 * EntryHintText and JobSummaryText read back. Once the job has started, a RunningJob guard clears
 * CopyRunning and enables the start button again on any exit, abort or exception.
 */
#include "copy/CopyJob.h"

#include <algorithm>

#include "copy/ChecksumFile.h"
#include "copy/Stopwatch.h"
#include "platform/Files.h"
#include "platform/ProgramFiles.h"

namespace vt {

// Megabytes per second as bytes / secs / 1048576: 10485760 bytes in 4 seconds gives 2.5, shown
// with two decimals.
std::string ThroughputText(std::int64_t bytes, std::int32_t secs, const FormatSettings& fs)
{
    // Zero or negative seconds give the fixed text instead, so the division below never divides by
    // zero.
    if (secs < 1)
        return kNoThroughputText;
    return FormatFixed(static_cast<double>(bytes) / secs / 1048576, 2, 3, fs);
}

// Looks the sound up with FindProgramFile and plays it only when a path came back; an empty path
// means no file, and nothing is played.
void PlayVoice(UiServices& ui, bool vocal, const std::string& programFolder, const std::string& name)
{
    if (!vocal)
        return;
    const std::string path = FindProgramFile(programFolder, name, ProgramFileKind::Data);
    if (!path.empty())
        ui.PlaySound(path);
}

namespace {

// Ends the job in a usable state also when something throws: the button is
// enabled again and the job no longer counts as running.
class RunningJob {
public:
    // Holds references only, so the job state and the view must outlive the guard, which is a
    // local of RunCopyJob.
    RunningJob(CopyJobState& job, CopyJobView& view) : job_(job), view_(view) {}
    ~RunningJob()
    {
        job_.CopyRunning = false;
        view_.SetStartEnabled(true);
    }
    // Not copyable, so the reset in the destructor runs exactly once per job.
    RunningJob(const RunningJob&) = delete;
    RunningJob& operator=(const RunningJob&) = delete;

private:
    CopyJobState& job_;
    CopyJobView& view_;
};

} // namespace

namespace {
// Number, space and word, with the singular only for exactly one: Count(1, "riga", "righe") is "1
// riga", Count(0, ...) is "0 righe".
std::string Count(int n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

// Splits on '\n' and keeps every piece, empty ones too: "a\nb\n" gives {"a", "b", ""} and an empty
// text gives {""}.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    // The <= lets a trailing newline yield a last empty piece, so piece i still lines up with
    // failedItems[i] in takeOutcome.
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return out;
}
} // namespace

// Builds a header, then one line per destination, then the job-wide notes. DestItems is indexed by
// the same d as r.dests, so the lists must hold at least as many destinations as the result.
std::string JobSummaryText(const SelectionState& lists, const CopyJobResult& r)
{
    std::string out = r.aborted ? "Copia interrotta: nessun altro file è stato iniziato."
                                : "Copia terminata in " + r.totalTime + ".";
    const int n = static_cast<int>(r.dests.size());
    for (int d = 0; d < n; ++d) {
        const DestTally& t = r.dests[static_cast<std::size_t>(d)];
        out += "\nDestinazione " + std::to_string(d + 1) + " di " + std::to_string(n) + " (" +
               lists.DestItems[static_cast<std::size_t>(d)].Directory + "): ";
        // Left out is tested before started: a left-out destination is never started, and it gets
        // its own word rather than "non toccata".
        if (t.leftOut) {
            out += "esclusa prima della copia";
            continue;
        }
        if (!t.started) {
            out += "non toccata";
            continue;
        }
        out += Count(t.filesCopied, "file copiato", "file copiati") + ", " + Count(t.filesSkipped, "saltato", "saltati") +
               ", " + Count(t.filesFailed, "non riuscito", "non riusciti");
        if (t.diskFull)
            out += "; disco pieno: " + Count(t.notTried, "elemento non tentato", "elementi non tentati");
        // Verification counts appear only when the job ran with verify on, even if they are zero.
        if (r.verify) {
            out += ", " + Count(t.verified, "file verificato", "file verificati");
            if (t.throughCache > 0)
                out += " (" + std::to_string(t.throughCache) +
                       " riletti attraverso la cache: su questo file system (FUSE) la lettura dal disco non è "
                       "garantita)";
        }
        // A checksum error hides the line count, because checksumLines is only set when the write
        // succeeded.
        if (!t.checksumError.empty())
            out += "; file dei checksum non aggiornato";
        else if (t.checksumLines > 0)
            out += "; " + Count(t.checksumLines, "riga", "righe") + " nel file dei checksum";
        if (t.checksumLeftOut > 0)
            out += " (" + Count(t.checksumLeftOut, "file senza riga", "file senza riga") +
                   ": un nome con un a capo non vi si può scrivere)";
        if (!t.renamed.empty())
            out += "; " + Count(static_cast<int>(t.renamed.size()), "nome sostituito", "nomi sostituiti");
        if (t.freedFiles > 0)
            out += "; liberati " + FormatSize(t.freedBytes, ItalianFormat()) + " lasciati da " +
                   Count(t.freedFiles, "copia interrotta", "copie interrotte");
        // Only a destination that reached finishDest has a time and throughput; any other one
        // reports how far it got, e.g. "interrotta dopo 3 di 10 elementi".
        if (t.finished)
            out += "; tempo " + t.time + ", " + t.throughput + " MB/s";
        else
            out += "; interrotta dopo " + std::to_string(t.done) + " di " + std::to_string(lists.FileCount) +
                   " elementi";
    }
    if (r.skippedInside > 0)
        out += "\n" + Count(r.skippedInside, "file già presente lasciato", "file già presenti lasciati") +
               " com'era nelle cartelle";
    // Substitute names are listed after all the destinations, one line each, in destination order.
    for (const auto& t : r.dests)
        for (const auto& n : t.renamed)
            out += "\nCopiato con un nome sostitutivo: " + n;
    if (!r.failures.empty())
        out += "\n" + Count(static_cast<int>(r.failures.size()), "file non copiato", "file non copiati") +
               ", elencati uno per uno";
    return out;
}

// Counts only destinations that started and were not left out. With three such destinations and an
// entry copied to one, skipped at one and failed at one, present is 2 < took 3, giving
// kEntryPartial. If all three skipped it, copied is 0, giving kEntrySkipped.
int EntryStateOverAll(const CopyJobResult& r, int entry)
{
    int took = 0, present = 0, copied = 0;
    for (std::size_t d = 0; d < r.dests.size(); ++d) {
        if (r.dests[d].leftOut || !r.dests[d].started)
            continue;
        ++took;
        const EntryOutcome o = r.Outcome(entry, static_cast<int>(d));
        present += o == EntryOutcome::Copied || o == EntryOutcome::Skipped;
        copied += o == EntryOutcome::Copied;
    }
    // No destination has taken part yet, so the row keeps its waiting image.
    if (took == 0)
        return kEntryWaiting;
    if (present == 0)
        return kEntryFailed;
    if (present < took)
        return kEntryPartial;
    return copied > 0 ? kEntryCopied : kEntrySkipped;
}

// Uses the same counting as EntryStateOverAll and adds one line per destination that took part, in
// destination order.
std::string EntryHintText(const SelectionState& lists, const CopyJobResult& r, int entry)
{
    std::string out;
    int took = 0, present = 0;
    for (std::size_t d = 0; d < r.dests.size(); ++d) {
        const DestTally& t = r.dests[d];
        if (t.leftOut || !t.started)
            continue;
        const EntryOutcome o = r.Outcome(entry, static_cast<int>(d));
        ++took;
        present += o == EntryOutcome::Copied || o == EntryOutcome::Skipped;
        out += "\n" + lists.DestItems[d].Directory + ": ";
        switch (o) {
        case EntryOutcome::Copied: out += "copiato"; break;
        case EntryOutcome::Skipped: out += "già presente, lasciato com'era"; break;
        case EntryOutcome::Failed: out += "non riuscito"; break;
        case EntryOutcome::NotTried: out += t.diskFull ? "non tentato (disco pieno)" : "non tentato"; break;
        }
    }
    // An empty hint when no destination took part, which clears the row's hint.
    if (took == 0)
        return {};
    // With 2 of 3 destinations holding the entry the head reads "Copiato solo in 2 di 3
    // destinazioni".
    const std::string head = present == took ? "Presente in ogni destinazione"
                             : present == 0  ? "Non copiato in nessuna destinazione"
                                             : "Copiato solo in " + std::to_string(present) + " di " +
                                                  std::to_string(took) + " destinazioni";
    return head + out;
}

// Skipped entries count as present. Failed and not-tried entries are missing. Any missing entry
// with nothing copied or skipped gives kDestNone, e.g. failed 1, notTried 2, copied 0.
int DestEndState(const DestTally& t)
{
    if (t.leftOut)
        return kDestLeftOut;
    const int missing = t.failed + t.notTried;
    if (missing == 0)
        return kDestDone;
    return t.copied + t.skipped == 0 ? kDestNone : kDestPartial;
}

// entryCount appears only in the partial text: failed 2, notTried 0, copied 5 with 7 entries gives
// "2 di 7 elementi non copiati".
std::string DestHintText(const DestTally& t, int entryCount)
{
    if (t.leftOut)
        return "Esclusa prima della copia";
    const int missing = t.failed + t.notTried;
    std::string out = missing == 0                 ? "Tutti gli elementi sono nella destinazione"
                      : t.copied + t.skipped == 0 ? "Nessun elemento copiato"
                                                   : std::to_string(missing) + " di " + std::to_string(entryCount) +
                                                         " elementi non copiati";
    if (t.diskFull)
        out += " (disco pieno: " + Count(t.notTried, "elemento non tentato", "elementi non tentati") + ")";
    return out;
}

CopyJobResult RunCopyJob(CopyJobState& job, const SelectionState& lists, const CopyJobOptions& options, CopyJobView& view, UiServices& ui,
                         FileCopier& copier)
{
    CopyJobResult result;
    // Refused before the guard exists, so a second press leaves the running job's flag and button
    // untouched and returns an empty result.
    if (job.CopyRunning) {
        ui.Beep();
        ui.ShowWarning(kCopyAlreadyRunningText);
        return result;
    }
    // The injected clock if given, else CurrentTicks; all elapsed times below go through it.
    auto ticks = options.ticks ? options.ticks : std::function<std::uint32_t()>(CurrentTicks);
    auto elapsedSecs = [&] { return SecsFromTicks(ElapsedTicks(job.CopyTimer, ticks())); };
    // Indexes past the end of options.leftOut take part, so an empty vector means every
    // destination does.
    auto isLeftOut = [&](int d) {
        return static_cast<std::size_t>(d) < options.leftOut.size() && options.leftOut[static_cast<std::size_t>(d)];
    };

    result.dests.resize(static_cast<std::size_t>(lists.DestCount));
    // Every cell starts as NotTried; the grid is entry-major, matching CopyJobResult::Outcome.
    result.outcomes.assign(static_cast<std::size_t>(lists.FileCount) * result.dests.size(), EntryOutcome::NotTried);
    int taking = 0; // destinations that take part
    for (int d = 0; d < lists.DestCount; ++d) {
        result.dests[static_cast<std::size_t>(d)].leftOut = isLeftOut(d);
        taking += isLeftOut(d) ? 0 : 1;
        view.SetDestState(d, isLeftOut(d) ? kDestLeftOut : kDestWaiting);
        view.SetDestTexts(d, kUnknownColumnText, kUnknownColumnText);
        view.SetDestHint(d, isLeftOut(d) ? DestHintText(result.dests[static_cast<std::size_t>(d)], lists.FileCount)
                                         : std::string());
    }
    for (int e = 0; e < lists.FileCount; ++e) {
        view.SetEntryState(e, kEntryWaiting);
        view.SetEntryHint(e, {});
    }
    view.SetTotalTime(kUnknownTotalText);
    view.SetSummary("");
    // The list's bytes once per destination that takes part: 3 GB to two destinations is 6 GB, so
    // the bar's maximum is 6,000,000 in units of 1000 bytes.
    const std::int64_t jobBytes = lists.TotalBytes * taking;
    view.SetProgressMax(jobBytes / 1000);
    view.SetProgressPosition(0);
    view.SetStartEnabled(false);

    job.CopiedBytes = 0;
    job.CopyRunning = true;
    // Built right after CopyRunning is set, so every later return or throw clears it again.
    RunningJob running(job, view);
    job.CopyTimer = ticks();
    result.verify = options.verify;
    // The hash check is on exactly when a checksum file name was given.
    const CopyChecks checks{options.verify, !options.checksumFile.empty()};

    // An abort leaves the screen as it stood and says what was done.
    auto endAborted = [&] {
        result.aborted = true;
        const std::string text = JobSummaryText(lists, result);
        view.SetSummary(text);
        ui.ShowInfo(text);
        return result;
    };
    // Each failure goes to the view and to result.failures at the same moment, so both lists keep
    // the same order.
    auto fail = [&](int e, int d, std::string file, std::string reason, std::string text) {
        CopyFailureRow f{e, d, std::move(file), lists.DestItems[static_cast<std::size_t>(d)].Directory,
                         std::move(reason), std::move(text)};
        view.AddFailure(f);
        result.failures.push_back(std::move(f));
    };

    // The bytes that reached their destinations (copied, or already there)
    // over the whole job: the bar and the progress window's total follow
    // them, so a destination that takes nothing never moves them.
    std::int64_t placedBytes = 0;

    // Each destination's part: its start, the files named there for the
    // checksum file (written when the destination ends, or when the job
    // stops in it).
    struct DestRunState {
        // Elapsed job seconds when this destination started; finishDest subtracts it for the
        // destination's own time.
        std::int32_t startSecs = 0;
        std::vector<ChecksumLine> sums;
    };
    std::vector<DestRunState> runs(static_cast<std::size_t>(lists.DestCount));
    auto dirOf = [&](int d) { return lists.DestItems[static_cast<std::size_t>(d)].Directory; };
    auto sourceOf = [&](int e) {
        const FileItem& item = lists.FileItems[static_cast<std::size_t>(e)];
        return item.Folder + PathDelim + item.Name;
    };
    auto startDest = [&](int d) {
        result.dests[static_cast<std::size_t>(d)].started = true;
        view.SetDestState(d, kDestCopying);
        runs[static_cast<std::size_t>(d)].startSecs = elapsedSecs();
    };
    // The grid cell is written before the row is recomputed, because EntryStateOverAll and
    // EntryHintText read the whole grid.
    auto ended = [&](int e, int d, EntryOutcome o, int state) {
        result.outcomes[static_cast<std::size_t>(e) * result.dests.size() + static_cast<std::size_t>(d)] = o;
        view.EntryEnded(e, d, state);
        view.SetEntryState(e, EntryStateOverAll(result, e));
        view.SetEntryHint(e, EntryHintText(lists, result, e));
    };
    // Nothing collected means no write, so the checksum file is never touched and checksumLines
    // stays 0.
    auto writeSums = [&](int d) {
        auto& sums = runs[static_cast<std::size_t>(d)].sums;
        if (sums.empty())
            return;
        DestTally& tally = result.dests[static_cast<std::size_t>(d)];
        tally.checksumError = UpdateChecksumFile(dirOf(d), options.checksumFile, sums);
        if (tally.checksumError.empty()) {
            tally.checksumLines = static_cast<int>(sums.size());
        } else {
            ++result.checksumErrors;
            ui.ShowError(tally.checksumError);
        }
        // Cleared after the write, so a later call for the same destination, after a stop, does
        // not add the same lines again.
        sums.clear();
    };
    // Nothing more is tried on a full disk; the entry is listed as not there.
    auto notTried = [&](int e, int d) {
        ++result.dests[static_cast<std::size_t>(d)].notTried;
        ended(e, d, EntryOutcome::NotTried, kEntryFailed);
        fail(e, d, sourceOf(e), "non tentato: il disco della destinazione è pieno",
             "Non copiato " + sourceOf(e) + " in " + dirOf(d) + ": il disco della destinazione è pieno");
    };
    // Assumes plan->dests is indexed like the job's destinations; with no plan every destination
    // gets null.
    auto planOf = [&](int d) -> const DestPlan* {
        return options.plan ? &options.plan->dests[static_cast<std::size_t>(d)] : nullptr;
    };
    // What is decided before the copier is asked: an entry the plan refuses,
    // or one already there in skip mode. True when the entry is settled.
    auto settledBefore = [&](int e, int d) {
        DestTally& tally = result.dests[static_cast<std::size_t>(d)];
        const FileItem& item = lists.FileItems[static_cast<std::size_t>(e)];
        const std::string source = sourceOf(e);
        const DestPlan* destPlan = planOf(d);
        if (destPlan && destPlan->Refused(source)) {
            // Listed before the start; on a disk blind to letter case its
            // name may even find the file this job has just written.
            ++result.failed;
            ++tally.failed;
            ++tally.filesFailed;
            ++tally.done;
            std::string reason = "rifiutato dalla destinazione";
            // If several refusals name the same source the last one's reason is used; with none
            // the default text stays.
            for (const PlanRefusal& p : destPlan->refused)
                if (p.source == source)
                    reason = p.reason;
            fail(e, d, source, reason, "Non copiato " + source + " in " + dirOf(d) + ": " + reason);
            ended(e, d, EntryOutcome::Failed, kEntryFailed);
            return true;
        }
        if (options.skipExisting && FileExists(dirOf(d) + PathDelim + item.Name)) { // a file, not a folder
            ++result.skipped;
            ++tally.skipped;
            ++tally.filesSkipped;
            ++tally.done;
            // A skipped entry's bytes count as placed, so the bar moves even though nothing is
            // written.
            placedBytes += item.Size;
            view.SetProgressPosition(placedBytes / 1000);
            ended(e, d, EntryOutcome::Skipped, kEntrySkipped);
            return true;
        }
        return false;
    };
    // What the copier did with entry `e` at destination `d`: `r` as
    // ShellCopy's bits.
    auto takeOutcome = [&](int e, int d, std::uint32_t r, CopyOutcome& outcome) {
        DestTally& tally = result.dests[static_cast<std::size_t>(d)];
        const FileItem& item = lists.FileItems[static_cast<std::size_t>(e)];
        const std::string source = sourceOf(e);
        const std::string target = dirOf(d) + PathDelim + item.Name;
        // Avoids a doubled delimiter when the folder already ends with one; with '/' as PathDelim,
        // folder "/mnt/a" and target "/mnt/a/x/y.txt" give the line name "x/y.txt".
        const std::string prefix = dirOf(d).ends_with(PathDelim) ? dirOf(d) : dirOf(d) + PathDelim;
        tally.filesCopied += outcome.copiedFiles;
        tally.filesSkipped += static_cast<int>(outcome.skipped.size());
        // A copier that names no file still failed this entry.
        tally.filesFailed += std::max(outcome.failedFiles + outcome.leftOut, (r & kCopyFailed) ? 1 : 0);
        tally.bytesWritten += outcome.copiedBytes;
        tally.renamed.insert(tally.renamed.end(), outcome.renamed.begin(), outcome.renamed.end());
        tally.freedFiles += outcome.freedFiles;
        tally.freedBytes += outcome.freedBytes;
        tally.verified += outcome.verifiedFiles;
        tally.throughCache += outcome.verifiedThroughCache;
        if (checks.hash)
            for (auto& h : outcome.hashes) {
                // A target outside the destination folder keeps its whole path as the line's name.
                std::string rel = h.target.starts_with(prefix) ? h.target.substr(prefix.size()) : h.target;
                // A copied file of the checksum file's own name gets no line.
                if (rel == options.checksumFile)
                    continue;
                // A name that ChecksumPathFits rejects gets no line and is counted in
                // checksumLeftOut, which the summary reports.
                if (ChecksumPathFits(rel))
                    runs[static_cast<std::size_t>(d)].sums.push_back({std::move(rel), h.hash});
                else
                    ++tally.checksumLeftOut;
            }
        // A cancel that came once the copy was whole leaves a whole entry:
        // it counts as copied, and the job still ends there.
        const bool done = r == 0 || (!(r & kCopyFailed) && outcome.complete);
        // A pure cancel before the entry was whole adds nothing to done, so the destination is not
        // counted as finished.
        if (done || (r & kCopyFailed))
            ++tally.done;
        if (done) {
            // Only the entry's own target as the single skipped file counts as skipped. A folder
            // with some files already there counts as copied, and those files are reported inside
            // it.
            const bool itselfSkipped = outcome.skipped.size() == 1 && outcome.skipped[0] == target;
            placedBytes += item.Size;
            if (itselfSkipped) {
                ++result.skipped;
                ++tally.skipped;
                ended(e, d, EntryOutcome::Skipped, kEntrySkipped);
            } else {
                if (!outcome.skipped.empty()) {
                    view.EntrySkippedInside(e, outcome.skipped);
                    result.skippedInside += static_cast<int>(outcome.skipped.size());
                }
                ++result.copied;
                ++tally.copied;
                // job.CopiedBytes grows only for copied entries, while placedBytes also counts
                // skipped ones.
                job.CopiedBytes += item.Size;
                ended(e, d, EntryOutcome::Copied, kEntryCopied);
            }
            view.SetProgressPosition(placedBytes / 1000);
            // Only a clean result returns here; a completed entry with the cancel bit falls
            // through, finds no failed bit, and leaves the abort to the caller.
            if (r == 0)
                return;
        }
        if (r & kCopyFailed) {
            ++result.failed;
            ++tally.failed;
            if (outcome.diskFull)
                tally.diskFull = true;
            // With no items named, the whole error becomes one failure row for the entry's source.
            if (outcome.failedItems.empty())
                fail(e, d, source, outcome.error, outcome.error);
            // Error line i is paired with failedItems[i]; an item with no matching line shows its
            // reason as the text.
            const std::vector<std::string> lines = SplitLines(outcome.error);
            for (std::size_t i = 0; i < outcome.failedItems.size(); ++i) {
                const FailedItem& f = outcome.failedItems[i];
                fail(e, d, f.source.empty() ? source : f.source, f.reason, i < lines.size() ? lines[i] : f.reason);
            }
            ended(e, d, EntryOutcome::Failed, kEntryFailed);
            view.SetProgressPosition(placedBytes / 1000);
        }
    };
    // Writes the checksum lines first, then the time since startDest, and the throughput from
    // bytesWritten, so skipped files do not raise the figure. It also plays the destination's
    // voice.
    auto finishDest = [&](int d) {
        DestTally& tally = result.dests[static_cast<std::size_t>(d)];
        writeSums(d);
        const std::int32_t secs = elapsedSecs() - runs[static_cast<std::size_t>(d)].startSecs;
        tally.finished = true;
        tally.time = FormatHMS(static_cast<std::uint32_t>(secs));
        tally.throughput = ThroughputText(tally.bytesWritten, secs, options.format);
        view.SetDestState(d, DestEndState(tally));
        view.SetDestHint(d, DestHintText(tally, lists.FileCount));
        view.SetDestTexts(d, tally.time, tally.throughput);
        PlayVoice(ui, options.vocal, options.programFolder, kDestVoice);
    };

    if (options.together) {
        // The stop request is asked only once before the whole request, and again after the copier
        // returns.
        if (options.stopRequested && options.stopRequested())
            return endAborted();
        // Every destination at once: what is settled before the copy is
        // settled now, the rest goes to the copier in one request.
        TogetherRequest request;
        request.skipExisting = options.skipExisting;
        request.checks = checks;
        request.showProgress = !options.hideApi;
        request.jobBytes = jobBytes;
        for (int e = 0; e < lists.FileCount; ++e)
            request.sources.push_back(sourceOf(e));
        // Maps request destinations to job indices, because left-out ones are not sent: with
        // destinations 0 and 2 taking part destOf is {0, 2}, so event destination 1 is job
        // destination 2.
        std::vector<int> destOf; // the job's destination of each request destination
        for (int d = 0; d < lists.DestCount; ++d) {
            if (isLeftOut(d))
                continue;
            // Started before the settling pass, so refused and skipped entries land on a started
            // destination and count in its tally.
            startDest(d);
            TogetherRequest::Dest rd{dirOf(d), planOf(d), {}};
            for (int e = 0; e < lists.FileCount; ++e)
                if (!settledBefore(e, d))
                    rd.entries.push_back(e);
            request.dests.push_back(std::move(rd));
            destOf.push_back(d);
        }
        TogetherSink sink;
        sink.event = [&](TogetherEvent& ev) {
            const int d = destOf[static_cast<std::size_t>(ev.dest)];
            switch (ev.kind) {
            case TogetherEvent::Kind::DestStarted:
                // Resets the start time, since destinations on one disk take turns and may really
                // begin later than the request.
                runs[static_cast<std::size_t>(d)].startSecs = elapsedSecs();
                break;
            case TogetherEvent::Kind::EntryEnded: {
                CopyOutcome o = OutcomeOf(std::move(ev.result));
                // The result bits are rebuilt from the outcome's flags so takeOutcome reads them
                // as it does ShellCopy's.
                std::uint32_t r = (o.failed ? kCopyFailed : 0) | (o.aborted ? kCopyAborted : 0);
                takeOutcome(ev.entry, d, r, o);
                break;
            }
            case TogetherEvent::Kind::DestEnded: {
                const DestTally& tally = result.dests[static_cast<std::size_t>(d)];
                // After a full disk, each entry still NotTried at this destination gets its
                // not-tried failure row.
                if (tally.diskFull)
                    for (int e = 0; e < lists.FileCount; ++e)
                        if (result.Outcome(e, d) == EntryOutcome::NotTried)
                            notTried(e, d);
                // Its time, throughput and sound as it ends; one stopped
                // by a cancel before its end is not finished: the summary
                // says how far it got.
                if (tally.done + tally.notTried == lists.FileCount)
                    finishDest(d);
                else
                    writeSums(d);
                break;
            }
            }
        };
        // Bytes settled before the copy, fixed now; each progress call adds every destination's
        // doneBytes to it and caps the sum at jobBytes.
        const std::int64_t settledBytes = placedBytes;
        sink.progress = [&](const std::vector<DestProgress>& p) {
            std::int64_t done = settledBytes;
            for (const auto& one : p)
                done += one.doneBytes;
            view.SetProgressPosition(std::min(done, jobBytes) / 1000);
        };
        const bool cancelled = copier.CopyTogether(request, sink);
        if (cancelled || (options.stopRequested && options.stopRequested()))
            return endAborted();
    } else {
        // One destination at a time, every entry in list order, each copied by its own ShellCopy
        // call.
        for (int d = 0; d < lists.DestCount; ++d) {
            if (isLeftOut(d))
                continue;
            const std::string dir = dirOf(d);
            DestTally& tally = result.dests[static_cast<std::size_t>(d)];
            // A stop before a destination starts leaves it unstarted, so the summary says "non
            // toccata".
            if (options.stopRequested && options.stopRequested())
                return endAborted();
            startDest(d);
            for (int e = 0; e < lists.FileCount; ++e) {
                // Once this destination's disk is full, the remaining entries are only listed as
                // not tried and the copier is not asked.
                if (tally.diskFull) {
                    notTried(e, d);
                    continue;
                }
                // Writes the lines collected at this destination before aborting, so the files
                // already copied there are recorded.
                if (options.stopRequested && options.stopRequested()) {
                    writeSums(d);
                    return endAborted();
                }
                view.ScrollEntryIntoView(e);
                view.SetEntryState(e, kEntryCopying);
                if (settledBefore(e, d))
                    continue;
                const FileItem& item = lists.FileItems[static_cast<std::size_t>(e)];
                JobPlace place;
                place.dest = d;
                place.destCount = lists.DestCount;
                place.entry = e;
                place.entryCount = lists.FileCount;
                place.destFolder = dir;
                place.jobBytes = jobBytes;
                place.doneBytes = placedBytes;
                place.copiedBytes = job.CopiedBytes;
                // The placed bytes are captured by value as they stand now: placed 5,000,000, size
                // 2,000,000 and n 3,000,000 give (5,000,000 + 2,000,000) / 1000 = 7000.
                place.advanced = [&view, placed = placedBytes, size = item.Size](std::int64_t n) {
                    // The bar moves within a large file, never past the entry.
                    view.SetProgressPosition((placed + std::min(n, size)) / 1000);
                };
                CopyOutcome outcome;
                const std::uint32_t r = ShellCopy(job, sourceOf(e), dir, false, options.hideApi, ui, copier,
                                                  options.skipExisting, &place, &outcome, checks, planOf(d), false);
                takeOutcome(e, d, r, outcome);
                // A cleared CopyRunning after the call is taken as a cancel: the sums are written
                // and the job ends there.
                if (!job.CopyRunning) {
                    writeSums(d);
                    return endAborted();
                }
            }
            // Reached only after every entry of this destination was handled, so it always gets a
            // time and throughput.
            finishDest(d);
        }
    }
    // Total time since the timer started, including the time spent on every destination.
    result.totalTime = FormatHMS(static_cast<std::uint32_t>(elapsedSecs()));
    view.SetTotalTime(result.totalTime);
    view.SetProgressPosition(placedBytes / 1000);
    view.SetSummary(JobSummaryText(lists, result));
    // Set here as well as by the guard, so the start button is usable before the job voice plays
    // and the result is returned.
    job.CopyRunning = false;
    view.SetStartEnabled(true);
    PlayVoice(ui, options.vocal, options.programFolder, kJobVoice);
    return result;
}

} // namespace vt
