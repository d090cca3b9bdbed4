#include "copy/CopyJob.h"

#include <algorithm>

#include "copy/ChecksumFile.h"
#include "copy/Stopwatch.h"
#include "platform/Files.h"
#include "platform/ProgramFiles.h"

namespace vt {

std::string ThroughputText(std::int64_t bytes, std::int32_t secs, const FormatSettings& fs)
{
    if (secs < 1)
        return kNoThroughputText;
    return FormatFixed(static_cast<double>(bytes) / secs / 1048576, 2, 3, fs);
}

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
    RunningJob(CopyJobState& job, CopyJobView& view) : job_(job), view_(view) {}
    ~RunningJob()
    {
        job_.CopyRunning = false;
        view_.SetStartEnabled(true);
    }
    RunningJob(const RunningJob&) = delete;
    RunningJob& operator=(const RunningJob&) = delete;

private:
    CopyJobState& job_;
    CopyJobView& view_;
};

} // namespace

namespace {
std::string Count(int n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }
} // namespace

std::string JobSummaryText(const SelectionState& lists, const CopyJobResult& r)
{
    std::string out = r.aborted ? "Copia interrotta: nessun altro file è stato iniziato."
                                : "Copia terminata in " + r.totalTime + ".";
    const int n = static_cast<int>(r.dests.size());
    for (int d = 0; d < n; ++d) {
        const DestTally& t = r.dests[static_cast<std::size_t>(d)];
        out += "\nDestinazione " + std::to_string(d + 1) + " di " + std::to_string(n) + " (" +
               lists.DestItems[static_cast<std::size_t>(d)].Directory + "): ";
        if (!t.started) {
            out += "non toccata";
            continue;
        }
        out += Count(t.filesCopied, "file copiato", "file copiati") + ", " + Count(t.filesSkipped, "saltato", "saltati") +
               ", " + Count(t.filesFailed, "non riuscito", "non riusciti");
        if (r.verify) {
            out += ", " + Count(t.verified, "file verificato", "file verificati");
            if (t.throughCache > 0)
                out += " (" + std::to_string(t.throughCache) +
                       " riletti attraverso la cache: su questo file system (FUSE) la lettura dal disco non è "
                       "garantita)";
        }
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
        if (t.finished)
            out += "; tempo " + t.time + ", " + t.throughput + " MB/s";
        else
            out += "; interrotta dopo " + std::to_string(t.done) + " di " + std::to_string(lists.FileCount) +
                   " elementi";
    }
    if (r.skippedInside > 0)
        out += "\n" + Count(r.skippedInside, "file già presente lasciato", "file già presenti lasciati") +
               " com'era nelle cartelle";
    for (const auto& t : r.dests)
        for (const auto& n : t.renamed)
            out += "\nCopiato con un nome sostitutivo: " + n;
    return out;
}

CopyJobResult RunCopyJob(CopyJobState& job, const SelectionState& lists, const CopyJobOptions& options, CopyJobView& view, UiServices& ui,
                         FileCopier& copier)
{
    CopyJobResult result;
    if (job.CopyRunning) {
        ui.Beep();
        return result;
    }
    auto ticks = options.ticks ? options.ticks : std::function<std::uint32_t()>(CurrentTicks);
    auto elapsedSecs = [&] { return SecsFromTicks(ElapsedTicks(job.CopyTimer, ticks())); };

    for (int d = 0; d < lists.DestCount; ++d) {
        view.SetDestState(d, kDestWaiting);
        view.SetDestTexts(d, kUnknownColumnText, kUnknownColumnText);
    }
    view.SetTotalTime(kUnknownTotalText);
    view.SetSummary("");
    const std::int64_t jobBytes = lists.TotalBytes * lists.DestCount;
    view.SetProgressMax(jobBytes / 1000);
    view.SetProgressPosition(0);
    view.SetStartEnabled(false);

    job.CopiedBytes = 0;
    job.CopyRunning = true;
    RunningJob running(job, view);
    job.CopyTimer = ticks();
    result.dests.resize(static_cast<std::size_t>(lists.DestCount));
    result.verify = options.verify;
    const CopyChecks checks{options.verify, !options.checksumFile.empty()};

    // An abort leaves the screen as it stood and says what was done.
    auto endAborted = [&] {
        result.aborted = true;
        const std::string text = JobSummaryText(lists, result);
        view.SetSummary(text);
        ui.ShowInfo(text);
        return result;
    };

    std::int64_t doneBytes = 0; // entries finished over all destinations, whatever their outcome
    for (int d = 0; d < lists.DestCount; ++d) {
        const std::string dir = lists.DestItems[static_cast<std::size_t>(d)].Directory;
        DestTally& tally = result.dests[static_cast<std::size_t>(d)];
        if (options.stopRequested && options.stopRequested())
            return endAborted();
        tally.started = true;
        view.SetDestState(d, kDestCopying);
        const std::int32_t startSecs = elapsedSecs();
        for (int e = 0; e < lists.FileCount; ++e)
            view.SetEntryState(e, kEntryWaiting);

        // The files named here, for the checksum file: written when the
        // destination ends, or when the job stops in it.
        std::vector<ChecksumLine> sums;
        const std::string prefix = dir.ends_with(PathDelim) ? dir : dir + PathDelim;
        auto writeSums = [&] {
            if (sums.empty())
                return;
            tally.checksumError = UpdateChecksumFile(dir, options.checksumFile, sums);
            if (tally.checksumError.empty()) {
                tally.checksumLines = static_cast<int>(sums.size());
            } else {
                ++result.checksumErrors;
                ui.ShowError(tally.checksumError);
            }
            sums.clear();
        };
        for (int e = 0; e < lists.FileCount; ++e) {
            const FileItem item = lists.FileItems[static_cast<std::size_t>(e)];
            if (options.stopRequested && options.stopRequested()) {
                writeSums();
                return endAborted();
            }
            view.ScrollEntryIntoView(e);
            view.SetEntryState(e, kEntryCopying);
            const std::string source = item.Folder + PathDelim + item.Name;
            const std::string target = dir + PathDelim + item.Name;
            const DestPlan* destPlan = options.plan ? &options.plan->dests[static_cast<std::size_t>(d)] : nullptr;
            if (destPlan && destPlan->Refused(source)) {
                // Listed before the start; on a disk blind to letter case its
                // name may even find the file this job has just written.
                view.SetEntryState(e, kEntryFailed);
                ++result.failed;
                ++tally.failed;
                ++tally.filesFailed;
                ++tally.done;
                doneBytes += item.Size;
                continue;
            }
            if (options.skipExisting && FileExists(target)) { // a file, not a folder
                view.SetEntryState(e, kEntrySkipped);
                ++result.skipped;
                ++tally.skipped;
                ++tally.filesSkipped;
                ++tally.done;
                doneBytes += item.Size;
                continue;
            }
            JobPlace place;
            place.dest = d;
            place.destCount = lists.DestCount;
            place.entry = e;
            place.entryCount = lists.FileCount;
            place.destFolder = dir;
            place.jobBytes = jobBytes;
            place.doneBytes = doneBytes;
            place.copiedBytes = job.CopiedBytes;
            place.advanced = [&view, copied = job.CopiedBytes, size = item.Size](std::int64_t n) {
                // The bar moves within a large file, never past the entry.
                view.SetProgressPosition((copied + std::min(n, size)) / 1000);
            };
            CopyOutcome outcome;
            const std::uint32_t r =
                ShellCopy(job, source, dir, false, options.hideApi, ui, copier, options.skipExisting, &place, &outcome,
                          checks, destPlan);
            doneBytes += item.Size;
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
                    std::string rel = h.target.starts_with(prefix) ? h.target.substr(prefix.size()) : h.target;
                    // A copied file of the checksum file's own name gets no line.
                    if (rel == options.checksumFile)
                        continue;
                    if (ChecksumPathFits(rel))
                        sums.push_back({std::move(rel), h.hash});
                    else
                        ++tally.checksumLeftOut;
                }
            // A cancel that came once the copy was whole leaves a whole entry:
            // it counts as copied, and the job still ends there.
            const bool done = r == 0 || (!(r & kCopyFailed) && outcome.complete);
            if (done || (r & kCopyFailed))
                ++tally.done;
            if (done) {
                const bool itselfSkipped = outcome.skipped.size() == 1 && outcome.skipped[0] == target;
                if (itselfSkipped) {
                    view.SetEntryState(e, kEntrySkipped);
                    ++result.skipped;
                    ++tally.skipped;
                } else {
                    if (!outcome.skipped.empty()) {
                        view.EntrySkippedInside(e, outcome.skipped);
                        result.skippedInside += static_cast<int>(outcome.skipped.size());
                    }
                    view.SetEntryState(e, kEntryCopied);
                    ++result.copied;
                    ++tally.copied;
                    job.CopiedBytes += item.Size;
                }
                view.SetProgressPosition(job.CopiedBytes / 1000);
                if (r == 0)
                    continue;
            }
            if (r & kCopyFailed) {
                view.SetEntryState(e, kEntryFailed);
                ++result.failed;
                ++tally.failed;
                view.SetProgressPosition(job.CopiedBytes / 1000);
            }
            if (!job.CopyRunning) {
                writeSums();
                return endAborted();
            }
        }
        writeSums();
        const std::int32_t secs = elapsedSecs() - startSecs;
        tally.finished = true;
        tally.time = FormatHMS(static_cast<std::uint32_t>(secs));
        tally.throughput = ThroughputText(tally.bytesWritten, secs, options.format);
        view.SetDestState(d, kDestDone);
        view.SetDestTexts(d, tally.time, tally.throughput);
        PlayVoice(ui, options.vocal, options.programFolder, kDestVoice);
    }
    result.totalTime = FormatHMS(static_cast<std::uint32_t>(elapsedSecs()));
    view.SetTotalTime(result.totalTime);
    view.SetProgressPosition(jobBytes / 1000);
    view.SetSummary(JobSummaryText(lists, result));
    job.CopyRunning = false;
    view.SetStartEnabled(true);
    PlayVoice(ui, options.vocal, options.programFolder, kJobVoice);
    return result;
}

} // namespace vt
