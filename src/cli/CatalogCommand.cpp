// vantaro-cli catalog add MEDIUM [--label NAME] [--archive DIR] [--no-res]
// [--ext LIST] [--any-format] | list | find TEXT... | remove LABEL | import --from PLACE, each
// with [--db PLACE]: the catalogue of scanned media, in an SQLite file or, given as
// postgresql://..., on a PostgreSQL server. add scans MEDIUM as scan does and stores it
// (one line: label and title count; on a re-scan a second line with the
// titles added, removed and changed); list gives label, path, time of the
// scan, titles and size; find the titles holding every word, case and
// accents ignored (label, then the six columns of scan); remove drops a
// medium and its titles; import copies every medium of another catalogue
// into this one (a re-scan for a disk it holds already), one line per
// medium as add gives. find --timing writes the time of the search
// (opening the catalogue included) on stderr, for the benchmark. add shows
// the scan's progress line on a terminal, unless --quiet; add --details
// stores what is inside each title too. find takes filters on it
// (--max-height N, --codec C, --audio L, --no-audio L, --sub L, --no-sub L,
// --hdr, --shorter D, --longer D: CatalogFilter), with or without words;
// --details adds the details after the six columns, --csv prints CSV.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "catalog/Catalog.h"
#include "catalog/CatalogImport.h"
#include "cli/MediaCli.h"
#include "media/MediaExport.h"
#include "platform/DateTime.h"
#include "platform/Error.h"

namespace vt::cli {

namespace {

const char* kUsage = "catalog (add MEDIA [--label NOME] [--archive DIR] [--no-res] [--ext avi,mkv,...] [--any-format] [--details] [--sidecar-ext LISTA] [--quiet] | list | "
                     "find [TESTO...] [--max-height N] [--codec CODEC] [--audio LINGUA] [--no-audio LINGUA] [--sub LINGUA] "
                     "[--no-sub LINGUA] [--hdr] [--shorter DURATA] [--longer DURATA] [--details] [--csv] [--timing] | "
                     "remove ETICHETTA | import --from FILE) [--db FILE]";

// Takes "--db FILE" and "--label NAME" out of the arguments (before a "--").
int TakeOption(std::vector<std::string>& args, const std::string& name, std::string& value)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--")
            break;
        if (args[i] != name) {
            if (args[i] == "--db" || args[i] == "--label" || args[i] == "--from")
                ++i; // its value, whatever it reads ("--" too)
            continue;
        }
        if (i + 1 >= args.size() || args[i + 1].empty())
            return UsageError("catalog", name + " vuole un valore");
        value = args[i + 1];
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        --i;
    }
    return -1;
}

// One line for a medium stored (label and titles), and a second one for
// a re-scan: what it added, removed and changed.
void PrintStored(const CatalogAddResult& r)
{
    PrintRecord({r.label, std::to_string(r.titleCount)});
    if (r.rescan)
        PrintRecord({"aggiunti " + std::to_string(r.added), "tolti " + std::to_string(r.removed),
                     "cambiati " + std::to_string(r.changed)});
}

int Add(std::vector<std::string> args, const std::string& db, const std::string& label)
{
    MediaArgs a;
    if (int rc = ParseMediaArgs("catalog", args, {"--archive", "--no-res", "--ext", "--any-format", "--details", "--sidecar-ext", "--quiet"}, a);
        rc >= 0)
        return rc;
    ProgramState state;
    bool stopped = false;
    int skipped = 0;
    if (int rc = RunMediaScan(a, state, stopped, skipped); rc >= 0)
        return rc;
    if (!state.MediaScanComplete)
        return Failure(kIncompleteScanText);
    Catalog catalog(db, CatalogOpen::CreateIfMissing);
    const CatalogAddResult r = StoreScan(catalog, state, label);
    PrintStored(r);
    FlushRecords();
    if (r.unknownIdentity) {
        ConsoleUi ui;
        ui.ShowWarning(kUnknownIdentityText);
    }
    return kExitOk;
}

int List(const std::string& db)
{
    Catalog catalog(db);
    const FormatSettings& fs = ItalianFormat();
    for (const auto& m : catalog.ListMedia())
        PrintRecord({m.label, m.path, FormatDateTime("dd-mm-yyyy hh:nn", FromTimeT(static_cast<std::time_t>(m.scanTime)), fs),
                     std::to_string(m.titleCount), FormatSize(m.totalBytes, fs)});
    FlushRecords();
    return kExitOk;
}

int Find(const std::vector<std::string>& args, const std::string& db)
{
    bool timed = false, details = false, csv = false;
    CatalogFilter filter;
    std::vector<std::string> words;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--timing" || a == "--details" || a == "--csv" || a == "--hdr") {
            (a == "--timing" ? timed : a == "--details" ? details : a == "--csv" ? csv : filter.hdr) = true;
            continue;
        }
        static const char* const withValue[] = {"--max-height", "--codec", "--audio", "--no-audio",
                                                "--sub",        "--no-sub", "--shorter", "--longer"};
        if (std::find(std::begin(withValue), std::end(withValue), a) == std::end(withValue)) {
            if (a.size() > 2 && a.compare(0, 2, "--") == 0)
                return UsageError("catalog", "opzione sconosciuta: " + a);
            words.push_back(a);
            continue;
        }
        if (i + 1 >= args.size() || args[i + 1].empty())
            return UsageError("catalog", a + " vuole un valore");
        const std::string& v = args[++i];
        if (a == "--max-height") {
            std::int32_t h = 0;
            if (!TryStrToInt(v, h) || h <= 0)
                return UsageError("catalog", "--max-height vuole un'altezza in pixel, per esempio 576");
            filter.maxHeight = h;
        } else if (a == "--codec") {
            filter.codec = v;
        } else if (a == "--shorter" || a == "--longer") {
            double secs = 0;
            if (!ParseDurationText(v, secs))
                return UsageError("catalog", a + " vuole una durata, per esempio 80m, 3h, 1h30m");
            (a == "--shorter" ? filter.shorterThan : filter.longerThan) = secs;
        } else {
            (a == "--audio" ? filter.audio : a == "--no-audio" ? filter.noAudio : a == "--sub" ? filter.sub : filter.noSub)
                .push_back(v);
        }
    }
    if (words.empty() && !filter.Active())
        return UsageError("catalog", "manca il testo da cercare");
    const auto t0 = std::chrono::steady_clock::now();
    Catalog catalog(db);
    const auto hits = catalog.FindTitles(words, 0, filter);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - t0;
    if (timed)
        std::fprintf(stderr, "find: %zu titoli, %.2f ms\n", hits.size(), took.count());
    if (csv) {
        std::vector<TMediaTitle> titles;
        for (const auto& h : hits)
            titles.push_back(h.title);
        std::vector<std::string> labels;
        for (const auto& h : hits)
            labels.push_back(h.label);
        const std::string out = MediaTitlesCsv(titles, &labels);
        WriteStdout(out);
        FlushRecords();
        return kExitOk;
    }
    for (const auto& h : hits) {
        std::vector<std::string> fields{h.label};
        for (auto& c : MediaColumns(h.title))
            fields.push_back(std::move(c));
        if (details) {
            const auto more = DetailFields(h.title.Details.get(), h.title.ExtSubs, h.title.Titolo);
            fields.insert(fields.end(), more.begin(), more.end());
        }
        PrintRecord(fields);
    }
    FlushRecords();
    return kExitOk;
}

int Remove(const std::vector<std::string>& args, const std::string& db)
{
    if (args.size() != 1)
        return UsageError("catalog", "serve una sola etichetta");
    Catalog catalog(db);
    if (!catalog.RemoveMedium(args[0]))
        return Failure("media non presente nel catalogo: " + args[0]);
    return kExitOk;
}

int Import(const std::vector<std::string>& args, const std::string& from, const std::string& db)
{
    if (!args.empty())
        return UsageError("catalog", "import vuole solo --from");
    if (from.empty())
        return UsageError("catalog", "import vuole --from FILE o --from postgresql://...");
    Catalog source(from);
    Catalog target(db, CatalogOpen::CreateIfMissing);
    for (const auto& r : ImportCatalog(source, target))
        PrintStored(r);
    FlushRecords();
    return kExitOk;
}

int RunCatalog(const std::vector<std::string>& all)
{
    if (all.empty())
        return UsageError("catalog", "manca l'azione: add, list, find, remove o import");
    const std::string action = all[0];
    std::vector<std::string> args(all.begin() + 1, all.end());
    std::string db, label, from;
    if (int rc = TakeOption(args, "--db", db); rc >= 0)
        return rc;
    if (action == "import")
        if (int rc = TakeOption(args, "--from", from); rc >= 0)
            return rc;
    if (action == "add")
        if (int rc = TakeOption(args, "--label", label); rc >= 0)
            return rc;
    if (db.empty())
        db = DefaultCatalogPath();
    // What is left after the options. The first "--" ends them: what
    // follows is taken as it is, so a label "--" can be named.
    std::vector<std::string> plain;
    bool ended = false;
    for (const auto& a : args) {
        if (a == "--" && !ended)
            ended = true;
        else
            plain.push_back(a);
    }
    try {
        if (action == "add")
            return Add(args, db, label);
        if (action == "list") {
            if (!plain.empty())
                return UsageError("catalog", "list non vuole argomenti");
            return List(db);
        }
        if (action == "find")
            return Find(plain, db);
        if (action == "remove")
            return Remove(plain, db);
        if (action == "import")
            return Import(plain, from, db);
    } catch (const PlatformError& e) {
        return Failure(e.what());
    }
    return UsageError("catalog", "azione sconosciuta: " + action);
}

const RegisterSubcommand reg({"catalog", kUsage, "catalogo dei media: salva una scansione, elenca, cerca, togli, importa",
                              RunCatalog});

} // namespace

} // namespace vt::cli
