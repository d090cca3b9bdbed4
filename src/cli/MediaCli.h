#pragma once
// What the media subcommands (scan, dupes) share: their options, the scan
// of the medium as the window runs it, and the six columns of a title.
#include <cmath>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/ProgramState.h"
#include "archive/FilmArchive.h"
#include "cli/Cli.h"
#include "copy/Stopwatch.h"
#include "media/MediaScan.h"
#include "media/Sidecars.h"
#include "media/VideoTypes.h"
#include "platform/ConsoleUi.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/ProgressLine.h"
#include "platform/Regional.h"
#include "platform/ShellRows.h"

namespace vt::cli {


struct MediaArgs {
    std::string medium;
    std::string archive; // empty: no archive, every DB is "-"
    bool resolution = true;
    bool date = false, size = false, res = false; // dupes criteria
    bool timing = false;                          // dupes: time of the search on stderr
    bool quiet = false;                           // no progress line on the terminal
    VideoTypes types = {};                        // --ext: the files listed as titles
    bool anyFormat = false;                       // --any-format: keys compared without extension
    bool orphans = false;                         // scan --orphans: the sidecar files without their film
    SidecarTypes sidecars = {};                   // --sidecar-ext: sidecar extensions beyond the known ones
    bool details = false;                         // --details: what is inside each title
    bool json = false;                            // --json: one JSON object per title
    bool csv = false;                             // --csv: the titles as CSV
};

// --ext LIST ("avi,mkv,mp4"): the video types; a usage error of `cmd` for
// a list that holds no extension. Returns -1 when all is well.
inline int ParseVideoTypesArg(const std::string& cmd, const std::string& list, VideoTypes& out)
{
    try {
        out = VideoTypes::Parse(list);
    } catch (const PlatformError& e) {
        return UsageError(cmd, e.what());
    }
    return -1;
}

// --sidecar-ext LIST ("sup txt"): sidecar extensions beyond the known
// ones, as the Setting tab's "Altri file collegati" adds them; the value is
// args[i + 1], and i moves on to it. Returns -1 when all is well, else the
// exit status of the usage error of `cmd`.
inline int ParseSidecarExtArg(const std::string& cmd, const std::vector<std::string>& args, std::size_t& i,
                              SidecarTypes& out)
{
    if (i + 1 >= args.size())
        return UsageError(cmd, "--sidecar-ext vuole le estensioni, per esempio: sup txt");
    try {
        out = SidecarTypes::WithExtra(args[++i]);
    } catch (const PlatformError& e) {
        return UsageError(cmd, e.what());
    }
    return -1;
}

// Parses MEDIUM and the options `allowed` of the subcommand; returns -1 when
// all is well, else the exit status of the usage error.
inline int ParseMediaArgs(const std::string& cmd, const std::vector<std::string>& args,
                          const std::vector<std::string>& allowed, MediaArgs& out)
{
    auto isAllowed = [&](const std::string& a) {
        for (const auto& o : allowed)
            if (o == a)
                return true;
        return false;
    };
    bool optionsEnd = false;
    std::vector<std::string> plain;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!optionsEnd && a == "--") {
            optionsEnd = true;
            continue;
        }
        if (optionsEnd || a.size() < 2 || a[0] != '-') {
            plain.push_back(a);
            continue;
        }
        if (!isAllowed(a))
            return UsageError(cmd, "opzione sconosciuta: " + a);
        if (a == "--archive") {
            if (i + 1 >= args.size())
                return UsageError(cmd, "--archive vuole una cartella");
            out.archive = args[++i];
        } else if (a == "--no-res") {
            out.resolution = false;
        } else if (a == "--date") {
            out.date = true;
        } else if (a == "--size") {
            out.size = true;
        } else if (a == "--res") {
            out.res = true;
        } else if (a == "--timing") {
            out.timing = true;
        } else if (a == "--quiet") {
            out.quiet = true;
        } else if (a == "--ext") {
            if (i + 1 >= args.size())
                return UsageError(cmd, "--ext vuole le estensioni, per esempio: avi,mkv,mp4");
            if (int rc = ParseVideoTypesArg(cmd, args[++i], out.types); rc >= 0)
                return rc;
        } else if (a == "--any-format") {
            out.anyFormat = true;
        } else if (a == "--orphans") {
            out.orphans = true;
        } else if (a == "--sidecar-ext") {
            if (int rc = ParseSidecarExtArg(cmd, args, i, out.sidecars); rc >= 0)
                return rc;
        } else if (a == "--details") {
            out.details = true;
        } else if (a == "--json") {
            out.json = true;
        } else if (a == "--csv") {
            out.csv = true;
        }
    }
    if (out.json && out.csv)
        return UsageError(cmd, "--json o --csv, non entrambi");
    if (plain.empty())
        return UsageError(cmd, "manca il media da scandire");
    if (plain.size() > 1)
        return UsageError(cmd, "un solo media, per favore");
    out.medium = plain[0];
    return -1;
}

// The figures of a scan's progress line: titles, their bytes, titles a
// second and the time the scan has taken.
inline std::string ScanProgressFigures(const MediaScanProgress& p, double secs, const FormatSettings& fs)
{
    std::string line = std::to_string(p.titles) + " titoli  " + (p.bytes > 0 ? FormatSize(p.bytes, fs) : "0  B");
    if (secs >= 1)
        line += "  " + std::to_string(std::llround(static_cast<double>(p.titles) / secs)) + " titoli/s";
    return line + "  " + FormatHMS(static_cast<std::uint32_t>(secs));
}

// Loads the archive when one was given, then scans the medium as
// PUMHDEXEC does. Returns -1 when the titles are in state.MediaTitles,
// else the exit status. Each folder the walk could not read is named on
// stderr and counted in `skippedFolders`: the caller exits 1 after its
// output when any was.
inline int RunMediaScan(const MediaArgs& a, ProgramState& state, bool& stopped, int& skippedFolders)
{
    if (!a.archive.empty()) {
        SetArchivePaths(state, a.archive);
        if (!LoadFilmArchive(state))
            return Failure("archivio films non trovato: " + state.FilmsFile);
    }
    if (!DirectoryExists(a.medium))
        return Failure("cartella non trovata: " + a.medium);
    state.MediaPath = MediaPathFor(NormalizeFolderPath(a.medium));
    ConsoleUi::CatchInterrupt();
    ConsoleUi ui;
    ui.StopOnInterrupt(state.StopRequested);
    skippedFolders = 0;
    // On a terminal, one line says how far the scan has come; it is gone
    // before the titles are written.
    ProgressLine line(STDERR_FILENO, ProgressLine::WantedOnStderr(a.quiet));
    MediaScanOptions options{a.resolution, {},
                             [&](const std::string& folder, int err) {
                                 Failure(SkippedFolderText(folder, err));
                                 ++skippedFolders;
                             },
                             a.types, a.anyFormat};
    options.readDetails = a.details;
    options.sidecars = a.sidecars;
    if (line.Enabled())
        options.progress = [&line](const MediaScanProgress& p) {
            if (line.Due())
                line.Show(ScanProgressFigures(p, line.ElapsedSecs(), ItalianFormat()), p.folder);
        };
    stopped = !ScanMedium(state, state, state.FilmArchive, state.MediaPath, ui, options);
    if (ConsoleUi::Interrupted())
        return kExitInterrupted;
    return -1;
}

inline std::vector<std::string> MediaColumns(const TMediaTitle& t)
{
    return {t.Titolo, t.DimMB, t.Data, t.Path, t.DB, t.Ris};
}

} // namespace vt::cli
