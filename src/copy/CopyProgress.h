#pragma once
// The progress of one copy request as a window or a terminal line shows it.
// SharedProgress is the monitor the copier reports to; it may run on a
// worker thread while another thread reads snapshots and asks to cancel.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include <vector>

#include "copy/FileCopy.h"
#include "copy/TogetherCopy.h"
#include "platform/Regional.h"

namespace vt {

struct ProgressSnapshot {
    std::int64_t totalBytes = 0;
    std::int64_t doneBytes = 0;
    std::string source; // the file being copied
    std::string target; // its final path
    // Read-back of verified copies: the file being read back (empty when
    // none has begun), the bytes read back and the time spent reading them.
    std::string verifying;
    std::int64_t verifiedBytes = 0;
    std::int64_t verifyNanos = 0;
};

class SharedProgress : public CopyMonitor {
public:
    void Started(std::int64_t totalBytes, int fileCount) override;
    void FileStarted(const std::string& source, const std::string& target) override;
    void Advanced(std::int64_t bytes) override;
    bool CancelRequested() override;
    void VerifyStarted(const std::string& target) override;
    void Verified(std::int64_t bytes, std::int64_t nanos) override;

    void RequestCancel() { cancel_.store(true); }
    bool Cancelling() const { return cancel_.load(); }
    ProgressSnapshot Snapshot() const;

    // Also asked on every CancelRequested (the CLI's Ctrl-C flag).
    void SetExternalCancel(bool (*test)()) { externalCancel_ = test; }

private:
    std::atomic<bool> cancel_{false};
    std::atomic<std::int64_t> total_{0};
    std::atomic<std::int64_t> done_{0};
    std::atomic<std::int64_t> verified_{0}, verifyNanos_{0};
    bool (*externalCancel_)() = nullptr;
    mutable std::mutex mutex_;
    std::string source_, target_, verifying_;
};

// The texts of the progress window.
struct ProgressTexts {
    std::string file;       // name of the file being copied
    std::string from;       // its folder
    std::string to;         // the folder it goes to
    std::string bytes;      // "1,5 GB di 4,0 GB"
    std::string throughput; // "85,20 MB/s", empty before the first second
    std::string timeLeft;   // "00:01:12", empty while unknown
    int percent = 0;        // 0..100
    // The read-back of verified copies: the file read back last, and the
    // speed of the read-back alone ("412,50 MB/s"); empty when nothing is
    // verified (the speed also in the first moments).
    std::string verifyFile;
    std::string verifySpeed;
};

ProgressTexts MakeProgressTexts(const ProgressSnapshot& s, double elapsedSecs, const FormatSettings& fs);

// One row of the progress window per destination when every disk is
// written at once, and the terminal's line: the texts of where each stands.
struct DestRowTexts {
    std::string file;       // name of the file being written there
    std::string bytes;      // "1,5 GB di 4,0 GB"
    std::string throughput; // "40,00 MB/s", empty before its first second
    std::string state;      // "in attesa", "in copia", "terminata", ...
    int percent = 0;
};
DestRowTexts MakeDestRowTexts(const DestProgress& p, const FormatSettings& fs);

// The terminal's line of a copy to every destination at once: the figures
// of the destination that will end last (the slowest), and how many ended.
struct TogetherLineTexts {
    int slowest = -1; // its index, -1 before any started
    std::string figures;
    std::string file;
};
TogetherLineTexts MakeTogetherLine(const std::vector<DestProgress>& dests, const FormatSettings& fs);

// The job's bar and figures over every destination: `settledBytes` were
// placed before the copy began (entries already there).
ProgressSnapshot TogetherJobSnapshot(const std::vector<DestProgress>& dests, std::int64_t jobBytes,
                                     std::int64_t settledBytes);

} // namespace vt
