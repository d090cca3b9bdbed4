// vantaro-cli check FOLDER (--archive DIR | --medium DIR) [--no-date]
// [--no-size] [--no-res] [--details] [--ext LIST] [--any-format]: the title
// check of FOLDER as the program runs it with "Titolo Smart" chosen. --ext
// chooses the video types examined (and scanned on the medium), AVI alone
// without it; --any-format compares the title keys without extension. With --catalog [--db FILE]
// the folder is checked as against a medium holding every title of the
// catalogue: the number is the title's in the catalogue, and each line ends
// with the label of the matching medium.
#include <cstdio>
#include <future>
#include <memory>

#include "archive/TitleCheck.h"
#include "catalog/CatalogCheck.h"
#include "cli/MediaCli.h"
#include "platform/Error.h"

namespace vt::cli {

namespace {

const char* kUsage = "check CARTELLA (--archive DIR | --medium DIR | --catalog [--db FILE]) [--no-date] [--no-size] "
                     "[--no-res] [--details] [--ext avi,mkv,...] [--any-format]";

// What the check left on a row of the folder.
const char* ResultWord(const ShellRows& rows, int i)
{
    if (rows.Selected(i))
        return "missing";
    switch (rows.StateImage(i)) {
    case kOutcomeArchiveEqual:
    case kOutcomeMediaEqual: return "same";
    case kOutcomeArchiveDiffers:
    case kOutcomeMediaDiffers: return "differs";
    default: return "skipped";
    }
}

int RunCheck(const std::vector<std::string>& args)
{
    std::string folder, archive, medium, db;
    bool catalog = false;
    TitleCheckOptions opt{1, true, true, true};
    bool details = false;
    bool optionsEnd = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (optionsEnd || a.empty() || a[0] != '-') {
            if (!folder.empty())
                return UsageError("check", "una sola cartella, per favore: " + a);
            folder = a;
        } else if (a == "--")
            optionsEnd = true;
        else if ((a == "--archive" || a == "--medium") && i + 1 < args.size())
            (a == "--archive" ? archive : medium) = args[++i];
        else if (a == "--catalog")
            catalog = true;
        else if (a == "--db" && i + 1 < args.size())
            db = args[++i];
        else if (a == "--no-date")
            opt.testDate = false;
        else if (a == "--no-size")
            opt.testSize = false;
        else if (a == "--no-res")
            opt.testResolution = false;
        else if (a == "--details")
            details = true;
        else if (a == "--ext" && i + 1 < args.size()) {
            if (int rc = ParseVideoTypesArg("check", args[++i], opt.types); rc >= 0)
                return rc;
        } else if (a == "--any-format")
            opt.anyFormat = true;
        else
            return UsageError("check", "argomento non valido: " + a);
    }
    if (folder.empty() || (archive.empty() ? 0 : 1) + (medium.empty() ? 0 : 1) + (catalog ? 1 : 0) != 1)
        return UsageError("check", "servono la cartella e uno fra --archive, --medium e --catalog");
    if (!db.empty() && !catalog)
        return UsageError("check", "--db va con --catalog");
    if (!DirectoryExists(folder))
        return UsageError("check", "cartella non trovata: " + folder);

    // The check stats each file it examines itself: the listing needs no
    // more than the order of the rows. It is read while the medium is
    // scanned: the two are independent, and usually on different disks.
    std::future<FolderRows> listing =
        std::async(std::launch::async, [&folder] { return FolderRows(folder, ListDetail::NamesAndKinds); });
    ProgramState state;
    int skipped = 0; // folders of the medium the scan could not read
    std::unique_ptr<Catalog> catalogDb; // with --catalog
    CatalogMatches matches;            // with --catalog: the titles the rows matched
    const CheckMode mode = archive.empty() ? CheckMode::Media : CheckMode::Archive;
    if (mode == CheckMode::Archive) {
        SetArchivePaths(state, archive);
        if (!LoadFilmArchive(state))
            return Failure("archivio films non trovato: " + state.FilmsFile);
    } else if (catalog) {
        // Opened here so that a catalogue that cannot be used fails before
        // any output; its titles are looked up by the listing's keys.
        try {
            catalogDb = std::make_unique<Catalog>(db.empty() ? DefaultCatalogPath() : db);
        } catch (const PlatformError& e) {
            return Failure(e.what());
        }
    } else {
        MediaArgs m;
        m.medium = medium;
        m.resolution = opt.testResolution;
        m.quiet = true; // the folder is listed meanwhile on another thread, which may write on stderr
        m.types = opt.types;
        m.anyFormat = opt.anyFormat;
        bool stopped = false;
        if (int rc = RunMediaScan(m, state, stopped, skipped); rc >= 0)
            return rc;
    }

    FolderRows rows = listing.get();
    std::vector<ComparisonRow> found;
    // The matched record number or media position of each examined row.
    std::vector<std::string> matched(static_cast<std::size_t>(rows.RowCount()));
    std::vector<std::string> matchedLabel(matched.size());
    ConsoleUi ui;
    ComparisonSink sink{[&] { found.clear(); }, nullptr,
                        [&](int row, const MatchResult& m) {
                            if (m.outcome == kOutcomeNotFound)
                                return;
                            const auto j = static_cast<std::size_t>(m.index);
                            // Against the catalogue: the title's number in it.
                            matched[static_cast<std::size_t>(row)] =
                                std::to_string(catalog ? matches.ids[j] : std::int64_t{m.index});
                            if (catalog)
                                matchedLabel[static_cast<std::size_t>(row)] = matches.labels[j];
                        }};
    if (details) // only --details prints the rows of the differences
        sink.addRow = [&](const ComparisonRow& r) { found.push_back(r); };
    ConsoleUi::CatchInterrupt();
    if (catalog) {
        try {
            RunCatalogTitleCheck(*catalogDb, opt, rows, ui, sink, matches, state.MediaPixels);
        } catch (const PlatformError& e) {
            return Failure(e.what());
        }
    } else
        RunTitleCheck(mode, opt, rows, state.FilmArchive, state.MediaTitles, state.MediaPixels, ui, sink);
    if (ConsoleUi::Interrupted())
        return kExitInterrupted;

    if (details) {
        for (const auto& r : found) {
            std::vector<std::string> fields{r.caption};
            fields.insert(fields.end(), r.subItems.begin(), r.subItems.end());
            PrintRecord(fields);
        }
        return skipped > 0 ? kExitFailed : kExitOk;
    }
    for (int i = 0; i < rows.RowCount(); ++i) {
        std::vector<std::string> fields{ResultWord(rows, i), matched[static_cast<std::size_t>(i)], rows.Caption(i)};
        if (catalog)
            fields.push_back(matchedLabel[static_cast<std::size_t>(i)]);
        PrintRecord(fields);
    }
    FlushRecords();
    return skipped > 0 ? kExitFailed : kExitOk;
}

const RegisterSubcommand reg({"check", kUsage,
                              "controllo titoli della cartella sull'archivio o sul media (esito, numero, nome)",
                              RunCheck});

} // namespace

} // namespace vt::cli
