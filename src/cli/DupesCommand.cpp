// vantaro-cli dupes MEDIUM [--date] [--size] [--res] [--archive DIR]
// [--no-res] [--ext LIST] [--any-format]: the media scan (without reading the frame sizes with
// --no-res, as scan has it), then the duplicate search ("CERCA") with the chosen criteria;
// the titles in their order after the search, "*" before the marked ones,
// then the count of pairs found. --timing writes the time the search took
// on stderr (for the benchmark); the scan's progress line on a terminal
// is left out with --quiet.
// vantaro-cli dupes --catalog [--date] [--size] [--res] [--db FILE]: the
// same search over every title of the catalogue, one line per pair: the
// first title's label and six columns, then the other's, then the count.
// --any-format takes titles that differ only in their extension for the
// same title.
#include <chrono>
#include <cstdio>

#include "catalog/Catalog.h"
#include "cli/MediaCli.h"
#include "platform/Error.h"

namespace vt::cli {

namespace {

int RunCatalogDupes(const std::vector<std::string>& args)
{
    DuplicateCriteria criteria;
    std::string db;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--catalog")
            continue;
        if (a == "--date")
            criteria.date = true;
        else if (a == "--size")
            criteria.size = true;
        else if (a == "--res")
            criteria.resolution = true;
        else if (a == "--any-format")
            criteria.anyFormat = true;
        else if (a == "--db" && i + 1 < args.size())
            db = args[++i];
        else
            return UsageError("dupes", "con --catalog vanno solo --date, --size, --res, --any-format e --db FILE: " + a);
    }
    try {
        Catalog catalog(db.empty() ? DefaultCatalogPath() : db);
        const auto pairs = catalog.FindDuplicates(criteria, ItalianFormat());
        for (const auto& p : pairs) {
            std::vector<std::string> fields{p.first.label};
            for (auto& c : MediaColumns(p.first.title))
                fields.push_back(std::move(c));
            fields.push_back(p.second.label);
            for (auto& c : MediaColumns(p.second.title))
                fields.push_back(std::move(c));
            PrintRecord(fields);
        }
        PrintRecord({DuplicatesFoundText(static_cast<int>(pairs.size()))});
    } catch (const PlatformError& e) {
        return Failure(e.what());
    }
    FlushRecords();
    return kExitOk;
}

int RunDupes(const std::vector<std::string>& args)
{
    for (const auto& arg : args) {
        if (arg == "--")
            break;
        if (arg == "--catalog")
            return RunCatalogDupes(args);
    }
    MediaArgs a;
    if (int rc = ParseMediaArgs("dupes", args, {"--archive", "--no-res", "--date", "--size", "--res", "--timing", "--ext", "--any-format", "--quiet"}, a); rc >= 0)
        return rc;
    ProgramState state;
    bool stopped = false;
    int skipped = 0;
    if (int rc = RunMediaScan(a, state, stopped, skipped); rc >= 0)
        return rc;
    const auto t0 = std::chrono::steady_clock::now();
    const int found = FindDuplicateTitles(state, {a.date, a.size, a.res, a.anyFormat}, ItalianFormat(), &ConsoleUi::Interrupted);
    if (ConsoleUi::Interrupted())
        return kExitInterrupted;
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - t0;
    if (a.timing)
        std::fprintf(stderr, "CERCA: %zu titoli, %.1f ms\n", state.MediaTitles.size(), took.count());
    for (const auto& t : state.MediaTitles) {
        std::vector<std::string> fields{t.DuplicateMark ? "*" : ""};
        for (auto& c : MediaColumns(t))
            fields.push_back(std::move(c));
        PrintRecord(fields);
    }
    PrintRecord({DuplicatesFoundText(found)});
    FlushRecords();
    return skipped > 0 ? kExitFailed : kExitOk;
}

const RegisterSubcommand reg({"dupes",
                              "dupes (MEDIA [--archive DIR] [--no-res] [--timing] [--ext avi,mkv,...] [--quiet] | --catalog [--db FILE]) "
                              "[--date] [--size] [--res] [--any-format]",
                              "scansione del media e ricerca dei titoli doppi (CERCA)", RunDupes});

} // namespace

} // namespace vt::cli
