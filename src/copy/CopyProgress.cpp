/*
 * Turns copy progress into the texts that a window row or a terminal line shows. The copier
 * reports into SharedProgress from its own thread. Byte counters are atomics and the current file
 * names sit behind a mutex, while another thread calls Snapshot and RequestCancel.
 * MakeProgressTexts formats one snapshot together with the elapsed time. The per-destination
 * helpers build a snapshot from each DestProgress and reuse it, so every figure is formatted the
 * same way.
 */
#include "copy/CopyProgress.h"

#include <algorithm>
#include <cmath>

#include "copy/Stopwatch.h"
#include "platform/Files.h"
#include "platform/ListRow.h"
#include "platform/Regional.h"
#include "platform/Text.h"

namespace vt {

// Resets only the total and the copied bytes; the file count is unused.
void SharedProgress::Started(std::int64_t totalBytes, int)
{
    total_.store(totalBytes);
    done_.store(0);
}

void SharedProgress::FileStarted(const std::string& source, const std::string& target)
{
    std::lock_guard<std::mutex> lock(mutex_);
    source_ = source;
    target_ = target;
}

void SharedProgress::Advanced(std::int64_t bytes) { done_.fetch_add(bytes); }

void SharedProgress::VerifyStarted(const std::string& target)
{
    std::lock_guard<std::mutex> lock(mutex_);
    verifying_ = target;
}

void SharedProgress::Verified(std::int64_t bytes, std::int64_t nanos)
{
    verified_.fetch_add(bytes);
    verifyNanos_.fetch_add(nanos);
}

bool SharedProgress::CancelRequested()
{
    // Once the external test answers yes, cancel_ stays set, so Cancelling reports it too.
    if (externalCancel_ && externalCancel_())
        cancel_.store(true);
    return cancel_.load();
}

ProgressSnapshot SharedProgress::Snapshot() const
{
    ProgressSnapshot s;
    // Counters are read without the lock and names under it, so a snapshot's numbers and names are
    // each current but not taken at one instant.
    s.totalBytes = total_.load();
    s.doneBytes = done_.load();
    s.verifiedBytes = verified_.load();
    s.verifyNanos = verifyNanos_.load();
    std::lock_guard<std::mutex> lock(mutex_);
    s.source = source_;
    s.target = target_;
    s.verifying = verifying_;
    return s;
}

namespace {
std::string FolderText(const std::string& path)
{
    std::string f = ExtractFilePath(path);
    // Drops a trailing delimiter but keeps a lone "/".
    if (f.size() > 1 && f.back() == PathDelim)
        f.pop_back();
    return f;
}
} // namespace

ProgressTexts MakeProgressTexts(const ProgressSnapshot& s, double elapsedSecs, const FormatSettings& fs)
{
    ProgressTexts t;
    t.file = ExtractFileName(s.source);
    t.from = FolderText(s.source);
    t.to = FolderText(s.target);
    // FormatSize shows nothing for 0 bytes; a progress line says "0  B".
    auto size = [&](std::int64_t n) { return n > 0 ? FormatSize(n, fs) : std::string("0  B"); };
    t.bytes = size(s.doneBytes) + " di " + size(s.totalBytes);
    if (s.totalBytes > 0)
        t.percent = static_cast<int>(std::min<std::int64_t>(100, s.doneBytes * 100 / s.totalBytes));
    // After 2 s with 100 MiB done, the rate is 50 MiB/s, shown as 50 MB/s because it divides by
    // 1048576, and 300 MiB left reads as 6 seconds.
    if (elapsedSecs >= 1 && s.doneBytes > 0) {
        const double rate = static_cast<double>(s.doneBytes) / elapsedSecs;
        t.throughput = FormatFixed(rate / 1048576, 2, 3, fs) + " MB/s";
        const double left = static_cast<double>(std::max<std::int64_t>(0, s.totalBytes - s.doneBytes)) / rate;
        t.timeLeft = FormatHMS(static_cast<std::uint32_t>(std::lround(left)));
    }
    if (!s.verifying.empty()) {
        t.verifyFile = ExtractFileName(s.verifying);
        // The speed once a few milliseconds of reading make it meaningful.
        if (s.verifyNanos >= 50'000'000)
            t.verifySpeed = FormatFixed(static_cast<double>(s.verifiedBytes) /
                                            (static_cast<double>(s.verifyNanos) / 1e9) / 1048576,
                                        2, 3, fs) +
                            " MB/s";
    }
    return t;
}

namespace {
double RateOf(const DestProgress& p)
{
    return p.secs >= 1 && p.doneBytes > 0 ? static_cast<double>(p.doneBytes) / p.secs : 0;
}
} // namespace

DestRowTexts MakeDestRowTexts(const DestProgress& p, const FormatSettings& fs)
{
    ProgressSnapshot s;
    s.totalBytes = p.totalBytes;
    s.doneBytes = p.doneBytes;
    s.source = p.file;
    const ProgressTexts t = MakeProgressTexts(s, p.secs, fs);
    DestRowTexts r;
    // A finished row drops the file name and shows 100% only when nothing failed; otherwise it
    // keeps its byte percent.
    r.file = p.state == DestRun::Done ? std::string() : t.file;
    r.bytes = t.bytes;
    r.throughput = t.throughput;
    r.percent = p.state == DestRun::Done && p.failedEntries == 0 ? 100 : t.percent;
    switch (p.state) {
    case DestRun::Waiting: r.state = "in attesa del suo disco"; break;
    case DestRun::Copying: r.state = p.ownReads ? "in copia (rilegge l'origine)" : "in copia"; break;
    case DestRun::Done:
        r.state = p.failedEntries == 0 ? "terminata"
                                       : "terminata, " + std::to_string(p.failedEntries) +
                                             (p.failedEntries == 1 ? " elemento non riuscito" : " elementi non riusciti");
        break;
    }
    return r;
}

TogetherLineTexts MakeTogetherLine(const std::vector<DestProgress>& dests, const FormatSettings& fs)
{
    TogetherLineTexts out;
    int ended = 0;
    double worst = -1;
    for (std::size_t i = 0; i < dests.size(); ++i) {
        const DestProgress& p = dests[i];
        if (p.state == DestRun::Done) {
            ++ended;
            continue;
        }
        // The time it still needs at its own pace; one without a pace yet
        // (waiting for its disk, or just begun) counts as the slowest.
        const double rate = RateOf(p);
        // 1e300 outranks any real time. Because the test is a strict >, the first of several equal
        // destinations stays the slowest.
        const double left = rate > 0 ? static_cast<double>(std::max<std::int64_t>(0, p.totalBytes - p.doneBytes)) / rate
                                     : 1e300;
        if (left > worst) {
            worst = left;
            out.slowest = static_cast<int>(i);
        }
    }
    std::string figures = std::to_string(ended) + " di " + std::to_string(dests.size()) + " destinazioni finite";
    // When every destination is done, slowest stays -1 and the line holds only the count.
    if (out.slowest >= 0) {
        const DestProgress& p = dests[static_cast<std::size_t>(out.slowest)];
        ProgressSnapshot s;
        s.totalBytes = p.totalBytes;
        s.doneBytes = p.doneBytes;
        s.source = p.file;
        const ProgressTexts t = MakeProgressTexts(s, p.secs, fs);
        // The destination number shown counts from 1.
        figures += "  la più lenta: dest. " + std::to_string(out.slowest + 1) + "  " + t.bytes;
        if (!t.throughput.empty())
            figures += "  " + t.throughput + "  mancano " + t.timeLeft;
        out.file = t.file;
    }
    out.figures = std::move(figures);
    return out;
}

ProgressSnapshot TogetherJobSnapshot(const std::vector<DestProgress>& dests, std::int64_t jobBytes,
                                     std::int64_t settledBytes)
{
    ProgressSnapshot s;
    s.totalBytes = jobBytes;
    s.doneBytes = settledBytes;
    for (const auto& p : dests)
        s.doneBytes += p.doneBytes;
    // Capped: 2 GB settled plus 5 GB and 4 GB copied on a 10 GB job shows 10 GB.
    s.doneBytes = std::min(s.doneBytes, jobBytes);
    return s;
}

} // namespace vt
