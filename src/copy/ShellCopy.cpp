/*
 * Turns a copy request into calls on a FileCopier, and the copier's report into result bits.
 * ShellCopy refuses an over-long source, splits a ";" list with SplitSources, fills a CopyRequest
 * and hands it to the copier. DiskCopier::Copy runs CopyPaths with the tuning that TuningFor
 * builds and reports through OutcomeOf. A copy to every destination at once goes through
 * RunTogether: it starts a TogetherCopy and polls it on the calling thread, passing events and
 * progress to the sink until the copy finishes.
 */
#include "copy/ShellCopy.h"

#include <atomic>

namespace vt {

CopyOutcome OutcomeOf(CopyResult&& r)
{
    CopyOutcome o;
    o.failed = r.failed;
    o.aborted = r.aborted;
    o.error = std::move(r.error);
    o.failedItems = std::move(r.failedItems);
    o.diskFull = r.diskFull;
    o.skipped = std::move(r.skipped);
    o.complete = r.complete;
    o.hashes = std::move(r.hashes);
    o.verifiedFiles = r.verifiedFiles;
    o.verifiedThroughCache = r.verifiedThroughCache;
    o.copiedFiles = r.copiedFiles;
    // failedFiles is counted from the failures list, not copied from a field.
    o.failedFiles = static_cast<int>(r.failures.size());
    o.copiedBytes = r.copiedBytes;
    o.leftOut = r.leftOut;
    o.renamed = std::move(r.renamed);
    o.freedFiles = r.freedFiles;
    o.freedBytes = r.freedBytes;
    return o;
}

CopyOutcome DiskCopier::Copy(const std::vector<std::string>& sources, const std::string& destFolder,
                             const CopyRequest& request)
{
    CopyMonitor none;
    // With no monitor, a default local CopyMonitor is passed so CopyPaths always gets a reference;
    // it lives only for this call.
    CopyMonitor& m = monitor_ ? *monitor_ : none;
    CopyResult r = CopyPaths(sources, destFolder, request.skipExisting ? Existing::Skip : Existing::Replace, m,
                             TuningFor(tuning_, request.checks, request.plan));
    return OutcomeOf(std::move(r));
}

bool DiskCopier::CopyTogether(const TogetherRequest& request, const TogetherSink& sink)
{
    std::function<bool()> cancel;
    // The lambda copies the monitor pointer, so the monitor must outlive the copy.
    if (monitor_)
        cancel = [m = monitor_] { return m->CancelRequested(); };
    return RunTogether(request, tuning_, std::move(cancel), sink);
}

bool FileCopier::CopyTogether(const TogetherRequest& request, const TogetherSink& sink)
{
    // No cancel and a default tuning: only the request's checks and plans shape the copy.
    return RunTogether(request, CopyTuning{}, {}, sink);
}

std::vector<TogetherDest> TogetherDests(const TogetherRequest& request, const CopyTuning& tuning)
{
    std::vector<TogetherDest> out;
    for (const auto& d : request.dests)
        out.push_back({d.folder, TuningFor(tuning, request.checks, d.plan), d.entries});
    return out;
}

bool RunTogether(const TogetherRequest& request, const CopyTuning& tuning, std::function<bool()> cancel,
                 const TogetherSink& sink)
{
    // Latches the first true from cancel, so later calls answer without asking again. It is atomic
    // because the copier's threads call this lambda too.
    std::atomic<bool> asked{false};
    TogetherCopy copy(request.sources, TogetherDests(request, tuning),
                      request.skipExisting ? Existing::Skip : Existing::Replace, [&] {
                          if (!asked.load() && cancel && cancel())
                              asked.store(true);
                          return asked.load();
                      });
    copy.Start();
    // Each pass forwards what Take returned within its 200 ms, then reports progress once. The
    // sink therefore sees progress even when no events come.
    while (!copy.Finished()) {
        for (auto& e : copy.Take(std::chrono::milliseconds(200)))
            if (sink.event)
                sink.event(e);
        if (sink.progress)
            sink.progress(copy.Progress());
    }
    return asked.load();
}

CopyTuning TuningFor(const CopyTuning& tuning, const CopyChecks& checks, const DestPlan* plan)
{
    CopyTuning t = tuning;
    if (plan)
        t.plan = plan;
    // Checks can only switch verify and hashing on; a tuning that already has them keeps them.
    t.verify = t.verify || checks.verify;
    t.hashSources = t.hashSources || checks.hash;
    return t;
}

std::vector<std::string> SplitSources(const std::string& source, bool list)
{
    // With list, "a;b" gives {"a","b"}, "a;" gives {"a"}, and an empty string gives nothing.
    if (!list)
        return {source};
    // The request's buffer holds NUL-separated paths and ends at the first
    // empty one, so "a;;b" copies only "a".
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = source.find(';', start);
        std::string part = source.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty())
            break;
        out.push_back(std::move(part));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return out;
}

std::uint32_t ShellCopy(CopyJobState& job, const std::string& source, const std::string& destFolder, bool list,
                        bool hideApi, UiServices& ui, FileCopier& copier, bool skipExisting, const JobPlace* place,
                        CopyOutcome* outcome, CopyChecks checks, const DestPlan* plan, bool errorBox)
{
    // The refusal leaves job.CopyRunning as it was.
    if (source.size() >= kSourceLimit) {
        ui.ShowError(kSourceTooLongText);
        return kCopyAborted;
    }
    const std::vector<std::string> sources = SplitSources(source, list);
    std::uint32_t result = 0;
    // An empty list returns 0 without calling the copier.
    if (sources.empty())
        return result;
    CopyRequest request;
    request.showProgress = !hideApi;
    request.skipExisting = skipExisting;
    request.place = place;
    request.checks = checks;
    request.plan = plan;
    CopyOutcome o = copier.Copy(sources, destFolder, request);
    if (o.failed) {
        result |= kCopyFailed;
        if (!hideApi && errorBox && !o.error.empty()) // files the plan left out were listed before the copy
            ui.ShowError(o.error);
    }
    if (o.aborted) {
        // Only a cancel clears CopyRunning; a failure alone leaves it set.
        job.CopyRunning = false;
        result |= kCopyAborted;
    }
    // The outcome is moved last, after o.error has been shown.
    if (outcome)
        *outcome = std::move(o);
    return result;
}

} // namespace vt
