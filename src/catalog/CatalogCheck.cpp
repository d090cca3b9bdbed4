#include "catalog/CatalogCheck.h"

#include <algorithm>
#include <future>
#include <sched.h>
#include <unordered_map>

#include "archive/TitleKey.h"
#include "catalog/CatalogStore.h"

namespace vt {

namespace {

// Keeps the calling thread off processor `cpu` when it may run on another:
// a thread just started runs on the processor of the one that started it,
// taking turns with it there until the scheduler moves one of them.
void StayOffProcessor(int cpu)
{
    cpu_set_t set;
    if (cpu < 0 || sched_getaffinity(0, sizeof set, &set) != 0 || !CPU_ISSET(cpu, &set) || CPU_COUNT(&set) < 2)
        return;
    CPU_CLR(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
}

} // namespace

CatalogMatches CatalogMatchesFor(Catalog& catalog, const ShellRows& rows, bool anyFormat)
{
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(std::max(rows.RowCount(), 0)));
    for (int i = 0; i < rows.RowCount(); ++i)
        names.push_back(rows.Caption(i));
    return CatalogMatchesFor(catalog, names, anyFormat);
}

CatalogMatches CatalogMatchesFor(Catalog& catalog, const std::vector<std::string>& names, bool anyFormat)
{
    std::vector<std::string> keys;
    keys.reserve(names.size());
    for (const auto& name : names)
        keys.push_back(MatchKey(name, anyFormat));
    // In key order the look-ups walk the key index from one end to the
    // other instead of jumping about it.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());

    return catalog.Store().MatchesForKeys(keys, anyFormat);
}

bool RunCatalogTitleCheck(Catalog& catalog, const TitleCheckOptions& opt, ShellRows& rows, UiServices& ui,
                          const ComparisonSink& sink, CatalogMatches& matches, std::int32_t& mediaPixels)
{
    if (opt.checkType <= 0)
        return false; // "Nessuno": nothing to look up
    // The files are looked at on another thread while the catalogue is
    // looked up here: both need only the names, read here from the rows.
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(std::max(rows.RowCount(), 0)));
    for (int i = 0; i < rows.RowCount(); ++i)
        names.push_back(rows.Caption(i));
    // (Should the look-ups throw, the future, made after the names, waits
    // for that thread before they go.)
    std::future<std::vector<LookedRow>> looking;
    if (!opt.testResolution)
        looking = std::async(std::launch::async, [folder = rows.FolderPath(), &names, &opt, caller = sched_getcpu()] {
            StayOffProcessor(caller);
            return LookAtRows(folder, names, opt);
        });
    matches = CatalogMatchesFor(catalog, names, opt.anyFormat);
    std::vector<LookedRow> looked;
    if (looking.valid())
        looked = looking.get();
    int lastMatch = -1;
    ComparisonSink labelled{sink.clear, nullptr,
                            [&](int row, const MatchResult& m) {
                                lastMatch = m.outcome == kOutcomeNotFound ? -1 : m.index;
                                if (sink.examined)
                                    sink.examined(row, m);
                            }};
    if (sink.addRow)
        labelled.addRow = [&](const ComparisonRow& row) {
            ComparisonRow r = row;
            if (lastMatch >= 0)
                r.medium = matches.labels[static_cast<std::size_t>(lastMatch)];
            sink.addRow(r);
        };
    static const FilmArchive kNoArchive;
    return RunTitleCheck(CheckMode::Media, opt, rows, kNoArchive, matches.titles, mediaPixels, ui, labelled,
                         opt.testResolution ? nullptr : &looked);
}

} // namespace vt
