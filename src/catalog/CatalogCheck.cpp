#include "catalog/CatalogCheck.h"

#include <algorithm>
#include <future>
#include <sched.h>
#include <sqlite3.h>
#include <unordered_map>

#include "archive/TitleKey.h"
#include "catalog/Sqlite.h"

namespace vt {

namespace {

// The connection's page cache made small for as long as it lives.
class SmallPageCache {
public:
    explicit SmallPageCache(SqliteDb& db) : db_(db)
    {
        {
            SqliteStmt st(db_, "PRAGMA cache_size");
            before_ = st.Step() ? st.Int(0) : -2000;
        }
        db_.Exec("PRAGMA cache_size = -256"); // KiB: some 60 pages
    }
    ~SmallPageCache()
    {
        const std::string restore = "PRAGMA cache_size = " + std::to_string(before_);
        sqlite3_exec(db_.Handle(), restore.c_str(), nullptr, nullptr, nullptr);
    }
    SmallPageCache(const SmallPageCache&) = delete;
    SmallPageCache& operator=(const SmallPageCache&) = delete;

private:
    SqliteDb& db_;
    std::int64_t before_ = 0;
};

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

    // One shared lock for all the look-ups, and one state of the file.
    SqliteReadTransaction read(catalog.Db());
    // In key order the only pages read again are the few on the way down
    // from the root: a small cache holds them, and thousands of pages read
    // once each then reuse a few buffers instead of taking new memory.
    SmallPageCache cache(catalog.Db());
    std::unordered_map<std::int64_t, std::string> labels, paths;
    for (const auto& m : catalog.ListMedia()) {
        labels.emplace(m.id, m.label);
        paths.emplace(m.id, m.path);
    }

    CatalogMatches out;
    // A key holds only 0-9 and A-Z before the dot of its extension, and
    // "." < "/" < "0": the keys from KEY up to KEY + "/" are KEY itself and
    // KEY with any extension, one range of the key index.
    SqliteStmt st(catalog.Db(), anyFormat ? "SELECT medium_id, id, name, dim_mb, data, path, db, ris FROM titles "
                                            "WHERE title_key >= ?1 AND title_key < ?1 || '/'"
                                          : "SELECT medium_id, id, name, dim_mb, data, path, db, ris FROM titles "
                                            "WHERE title_key = ?1");
    for (const auto& key : keys) {
        st.Bind(1, key);
        bool found = false;
        std::string bestLabel;
        std::int64_t bestId = 0;
        while (st.Step()) {
            const std::int64_t medium = st.Int(0), id = st.Int(1);
            const std::string& label = labels[medium];
            if (found && (label > bestLabel || (label == bestLabel && id > bestId)))
                continue;
            found = true;
            bestLabel = label;
            bestId = id;
            TMediaTitle t = StoredTitleOf(st, 2, paths[medium]);
            if (out.titles.size() == out.ids.size())
                out.titles.push_back(std::move(t));
            else
                out.titles.back() = std::move(t);
        }
        st.Reset();
        if (found) {
            out.labels.push_back(bestLabel);
            out.ids.push_back(bestId);
        }
    }
    return out;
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
