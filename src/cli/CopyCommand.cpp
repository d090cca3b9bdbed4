// vantaro-cli copy [--overwrite] [--verify] [--checksums NAME] --to DEST
// [--to DEST ...] SOURCE...: the copy job of the program. --verify reads
// each copy back from the disk and compares it before it gets its name (a
// difference: "failed" and exit 1); --checksums keeps the file NAME in each
// destination, in the format of xxhsum -H2. Each SOURCE becomes a copy-list entry as ADDNAMES
// makes it, each DEST a destination; existing files are skipped unless
// --overwrite. As each entry ends at a destination: "copied|skipped|failed
// TAB TARGET"; as each destination ends: "DIRECTORY TAB TEMPO TAB MB/S";
// at the end "Tempo totale : HH:MM:SS". A file left as it was inside a
// merged folder gets its own "skipped TAB TARGET". Ctrl-C, SIGTERM and
// SIGHUP cancel like "Annulla" (exit 130); anything asked for and not done
// gives exit 1. A terminal on stderr shows a progress line of the whole
// job while it runs, unless --quiet. Before the copy, each file a
// destination cannot take (a name exFAT, FAT or NTFS refuses, a file over
// FAT's 4 GiB, two names one on a disk blind to letter case) is named on
// stderr with the reason and left out (exit 1); --windows-names copies
// refused names under look-alike names instead, listed in the summary.
// --together writes every destination's disk at the same time, reading the
// source once (destinations on one disk still take turns); the progress
// line then shows the slowest destination and how many have ended.
// --with-sidecars brings each film's sidecar files (subtitles, .nfo,
// posters of the same name) along, as "Porta con sé i file collegati" does.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "app/ProgramState.h"
#include "cli/Cli.h"
#include "cli/MediaCli.h"
#include "platform/Text.h"
#include "copy/ChecksumFile.h"
#include "copy/CopyPlan.h"
#include "copy/CopyJob.h"
#include "copy/CopyProgress.h"
#include "copy/ShellCopy.h"
#include "platform/ConsoleUi.h"
#include "platform/Files.h"
#include "platform/ProgressLine.h"
#include "platform/ShellRows.h"
#include "selection/CopyList.h"
#include "selection/DestList.h"
#include "selection/SelectionTypes.h"

namespace vt::cli {

namespace {

// The folder walks of ADDNAMES stop on Ctrl-C, as they stop on a click in
// the window.
class InterruptibleUi : public ConsoleUi {
public:
    explicit InterruptibleUi(ProgramState& state) { StopOnInterrupt(state.StopRequested); }
};

// The copier of the CLI: the disk copier, telling the progress line where
// each request stands in the whole job.
class PlacedCopier : public FileCopier {
public:
    explicit PlacedCopier(CopyMonitor& monitor, const JobPlace*& place) : disk_(&monitor), place_(place) {}
    CopyOutcome Copy(const std::vector<std::string>& sources, const std::string& destFolder,
                     const CopyRequest& request) override
    {
        place_ = request.place;
        struct Reset {
            const JobPlace*& place;
            ~Reset() { place = nullptr; } // also when the copy throws
        } reset{place_};
        return disk_.Copy(sources, destFolder, request);
    }
    bool CopyTogether(const TogetherRequest& request, const TogetherSink& sink) override
    {
        TogetherSink mine = sink;
        mine.progress = [this, &sink](const std::vector<DestProgress>& p) {
            if (sink.progress)
                sink.progress(p);
            if (showTogether)
                showTogether(p);
        };
        return disk_.CopyTogether(request, mine);
    }
    std::function<void(const std::vector<DestProgress>&)> showTogether;

private:
    DiskCopier disk_;
    const JobPlace*& place_;
};

// The progress line of the whole job on a terminal: files begun, bytes of
// the job done and to do, throughput, time left, the destination when
// there are several, and the file being copied. Ctrl-C cancels the copy
// at its next chunk.
class TerminalProgress : public SharedProgress {
public:
    explicit TerminalProgress(bool quiet) : line_(STDERR_FILENO, ProgressLine::WantedOnStderr(quiet))
    {
        SetExternalCancel(&ConsoleUi::Interrupted);
    }
    void FileStarted(const std::string& source, const std::string& target) override
    {
        SharedProgress::FileStarted(source, target);
        ++files_;
        Show();
    }
    void Advanced(std::int64_t bytes) override
    {
        SharedProgress::Advanced(bytes);
        Show();
    }
    // These may come from the copier's second thread.
    void VerifyStarted(const std::string& target) override
    {
        SharedProgress::VerifyStarted(target);
        Show();
    }
    void Verified(std::int64_t bytes, std::int64_t nanos) override
    {
        SharedProgress::Verified(bytes, nanos);
        Show();
    }
    const JobPlace* place = nullptr; // of the request that runs

    // Every disk at once: the slowest destination's figures and how many
    // have ended.
    void ShowTogether(const std::vector<DestProgress>& dests)
    {
        if (!line_.Due())
            return;
        std::lock_guard<std::mutex> lock(showMutex_);
        const TogetherLineTexts t = MakeTogetherLine(dests, ItalianFormat());
        line_.Show(t.figures, t.file);
    }

private:
    void Show()
    {
        if (!line_.Due())
            return;
        // The copier's second thread reports its read-back here too.
        std::lock_guard<std::mutex> lock(showMutex_);
        if (!line_.Due())
            return;
        ProgressSnapshot s = Snapshot();
        std::string where;
        if (place) {
            s.doneBytes = std::min(place->doneBytes + s.doneBytes, place->jobBytes);
            s.totalBytes = place->jobBytes;
            if (place->destCount > 1)
                where = "dest. " + std::to_string(place->dest + 1) + " di " + std::to_string(place->destCount) + "  ";
        }
        const ProgressTexts t = MakeProgressTexts(s, line_.ElapsedSecs(), ItalianFormat());
        std::string figures = where + std::to_string(files_) + " file  " + t.bytes;
        if (!t.throughput.empty())
            figures += "  " + t.throughput + "  mancano " + t.timeLeft;
        if (!t.verifyFile.empty())
            figures += "  verifica" + (t.verifySpeed.empty() ? std::string() : " " + t.verifySpeed);
        line_.Show(figures, t.verifyFile.empty() ? t.file : t.verifyFile);
    }

    std::mutex showMutex_;
    ProgressLine line_;
    long long files_ = 0;
};

// The copy job's screen as lines on stdout; with verification or checksum
// files, the summary (how many files were verified) on stderr at the end.
class PrintingView : public CopyJobView {
public:
    PrintingView(const ProgramState& state, bool withSummary) : state_(state), withSummary_(withSummary) {}

    // Kept for the end of the command: a stopped job's summary is already
    // on stderr as its message, and is not written twice.
    void SetSummary(const std::string& text) override { summary_ = text; }
    void PrintSummary(bool always) const
    {
        if ((!withSummary_ && !always) || summary_.empty())
            return;
        ProgressLine::ClearActive();
        std::fprintf(stderr, "%s\n", PrintableText(summary_, true).c_str());
    }

    void SetEntryState(int, int) override {}
    // One line per entry and destination, as each ends there.
    void EntryEnded(int row, int dest, int st) override
    {
        const char* word = st == kEntryCopied ? "copied" : st == kEntrySkipped ? "skipped" : st == kEntryFailed ? "failed" : nullptr;
        if (!word)
            return;
        const auto& e = state_.FileItems[static_cast<std::size_t>(row)];
        Print({word, state_.DestItems[static_cast<std::size_t>(dest)].Directory + PathDelim + e.Name});
    }
    // Each failure on stderr as it happens, as the window lists it.
    void AddFailure(const CopyFailureRow& f) override
    {
        ProgressLine::ClearActive();
        std::fprintf(stderr, "errore: %s\n", PrintableText(f.text, true).c_str());
    }
    void ScrollEntryIntoView(int) override {}
    void SetDestState(int, int) override {}
    void SetDestTexts(int row, const std::string& time, const std::string& throughput) override
    {
        if (time == kUnknownColumnText)
            return;
        Print({state_.DestItems[static_cast<std::size_t>(row)].Directory, time, throughput});
    }
    void SetProgressMax(std::int64_t) override {}
    void SetProgressPosition(std::int64_t) override {}
    void SetTotalTime(const std::string& text) override
    {
        if (text != kUnknownTotalText)
            Print({"Tempo totale : " + text});
    }
    void SetStartEnabled(bool) override {}
    void EntrySkippedInside(int, const std::vector<std::string>& targets) override
    {
        for (const auto& t : targets)
            Print({"skipped", t});
    }

private:
    static void Print(const std::vector<std::string>& fields)
    {
        ProgressLine::ClearActive();
        PrintRecord(fields);
        FlushRecords();
    }

    const ProgramState& state_;
    const bool withSummary_;
    std::string summary_;
};

int RunCopy(const std::vector<std::string>& args)
{
    bool overwrite = false, quiet = false, verify = false, windowsNames = false, together = false,
         withSidecars = false;
    SidecarTypes sidecarTypes;
    std::string checksums;
    std::vector<std::string> dests, sources;
    bool optionsEnd = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!optionsEnd && a == "--") {
            optionsEnd = true;
        } else if (!optionsEnd && a == "--overwrite") {
            overwrite = true;
        } else if (!optionsEnd && a == "--quiet") {
            quiet = true;
        } else if (!optionsEnd && a == "--together") {
            together = true;
        } else if (!optionsEnd && a == "--verify") {
            verify = true;
        } else if (!optionsEnd && a == "--windows-names") {
            windowsNames = true;
        } else if (!optionsEnd && a == "--with-sidecars") {
            withSidecars = true;
        } else if (!optionsEnd && a == "--sidecar-ext") {
            if (int rc = ParseSidecarExtArg("copy", args, i, sidecarTypes); rc >= 0)
                return rc;
        } else if (!optionsEnd && (a == "--checksums" || a.rfind("--checksums=", 0) == 0)) {
            if (a == "--checksums") {
                if (i + 1 >= args.size())
                    return UsageError("copy", "manca il nome del file dopo --checksums");
                checksums = args[++i];
            } else {
                checksums = a.substr(12);
            }
            if (!ValidChecksumFileName(checksums))
                return UsageError("copy", "nome del file dei checksum non valido: " + checksums);
        } else if (!optionsEnd && a == "--to") {
            if (i + 1 >= args.size())
                return UsageError("copy", "manca la cartella dopo --to");
            dests.push_back(args[++i]);
        } else if (!optionsEnd && a.rfind("--to=", 0) == 0) {
            dests.push_back(a.substr(5));
        } else if (!optionsEnd && a.size() > 1 && a[0] == '-') {
            return UsageError("copy", "opzione sconosciuta: " + a);
        } else {
            sources.push_back(a);
        }
    }
    if (dests.empty())
        return UsageError("copy", "manca la destinazione (--to)");
    if (sources.empty())
        return UsageError("copy", "manca il file o la cartella da copiare");
    for (const auto& d : dests)
        if (!DirectoryExists(d))
            return UsageError("copy", "la destinazione non è una cartella: " + d);

    // Each source as a row of the shell list showing its folder.
    struct Row {
        std::string folder, caption;
    };
    std::vector<Row> rows;
    for (std::string s : sources) {
        while (s.size() > 1 && s.back() == PathDelim)
            s.pop_back();
        struct stat st {};
        if (stat(s.c_str(), &st) != 0 && lstat(s.c_str(), &st) != 0)
            return UsageError("copy", "file o cartella inesistente: " + s);
        const std::string caption = ExtractFileName(s);
        if (caption.empty() || caption == "." || caption == "..")
            return UsageError("copy", "indicare il file o la cartella per nome: " + s);
        std::string folder = s.size() > caption.size() ? s.substr(0, s.size() - caption.size()) : std::string(".");
        rows.push_back({NormalizeFolderPath(folder), caption});
    }

    ConsoleUi::CatchInterrupt();
    ProgramState state;
    InterruptibleUi ui(state);
    // Whatever was asked and cannot be done makes the exit status 1, with
    // one warning that gives the reason.
    bool incomplete = false;
    for (const auto& r : rows) {
        VectorRows shell(r.folder, {{r.caption, true, -1}});
        const int before = state.FileCount;
        AddFilesOptions addOptions;
        addOptions.withSidecars = withSidecars;
        addOptions.sidecarTypes = sidecarTypes;
        AddSelectedFiles(state, state, shell, ui, addOptions);
        if (ConsoleUi::Interrupted())
            return kExitInterrupted;
        if (state.FileCount > before)
            continue;
        // The same path twice is already in the list: nothing is lost.
        bool same = false;
        for (int i = 0; i < state.FileCount; ++i) {
            const auto& e = state.FileItems[static_cast<std::size_t>(i)];
            same = same || (e.Folder == r.folder && e.Name == r.caption);
        }
        if (!same) {
            ui.ShowWarning("non aggiunto alla lista (già presente un elemento con lo stesso nome): " + r.folder +
                           PathDelim + r.caption);
            incomplete = true;
        }
    }
    std::vector<std::string> destsLeft;
    for (const auto& d : dests) {
        const std::string folder = NormalizeFolderPath(d);
        bool listed = false;
        for (int i = 0; i < state.DestCount; ++i)
            listed = listed || state.DestItems[static_cast<std::size_t>(i)].Directory == folder;
        if (listed)
            continue; // the same folder twice gets one copy
        if (state.DestCount >= kDestSlots) {
            destsLeft.push_back(folder);
            continue;
        }
        if (!AddDestination(state, folder, ui, AddDestOptions{}))
            incomplete = true; // refused with its own warning
    }
    if (!destsLeft.empty()) {
        ui.ShowWarning("La lista delle destinazioni è piena (" + std::to_string(kDestSlots) + " destinazioni): " +
                       std::to_string(destsLeft.size()) + " destinazioni non verranno usate, dalla prima: " +
                       destsLeft.front());
        incomplete = true;
    }
    BuildFileListView(state, ItalianFormat()); // TotalBytes, as the window's redisplay leaves it

    // What a destination cannot take is named before any byte is written,
    // and the rest is copied.
    PlanOptions planOptions;
    planOptions.lookAlikeNames = windowsNames;
    const JobPlan plan = PlanCopyJob(state, planOptions);
    for (const auto& line : RefusalLines(plan))
        ui.ShowWarning("non copiato: " + line);
    if (plan.RefusedCount() > 0)
        incomplete = true;

    TerminalProgress progress(quiet);
    PlacedCopier copier(progress, progress.place);
    copier.showTogether = [&progress](const std::vector<DestProgress>& p) { progress.ShowTogether(p); };
    CopyJobOptions options;
    options.skipExisting = !overwrite;
    options.vocal = false;
    options.stopRequested = &ConsoleUi::Interrupted;
    options.verify = verify;
    options.checksumFile = checksums;
    options.plan = &plan;
    options.together = together;
    PrintingView view(state, verify || !checksums.empty());
    CopyJobResult r = RunCopyJob(state, state, options, view, ui, copier);
    ProgressLine::ClearActive();
    bool news = false; // names replaced, left-overs of a crash cleared: said even without --verify
    for (const auto& t : r.dests)
        news = news || !t.renamed.empty() || t.freedFiles > 0;
    if (!r.aborted)
        view.PrintSummary(news);
    // A job that was stopped never reports success; one that finished
    // never reports a stop, however late the Ctrl-C came.
    if (r.aborted)
        return kExitInterrupted;
    return r.failed > 0 || r.checksumErrors > 0 || incomplete ? kExitFailed : kExitOk;
}

const RegisterSubcommand kCopy({"copy",
                                 "copy [--overwrite] [--verify] [--checksums NOME] [--windows-names] [--together] [--with-sidecars] [--sidecar-ext LISTA] [--quiet] "
                                 "--to DEST [--to DEST...] SOURCE...",
                                "copia file e cartelle in ogni destinazione, come START COPIA", RunCopy});

} // namespace

} // namespace vt::cli
