#include "rename/GroupRename.h"

#include <cerrno>
#include <optional>
#include <set>
#include <sys/stat.h>

#include "platform/DateTime.h"
#include "platform/Error.h"
#include "rename/RenameTools.h"

namespace vt {

std::vector<std::pair<std::string, std::string>> RenameGroup::Renames() const
{
    std::vector<std::pair<std::string, std::string>> out{{oldName, newName}};
    for (const auto& s : sidecars)
        out.emplace_back(s, SidecarNewName(s, oldName, newName));
    return out;
}

RenameGroup MakeRenameGroup(const std::string& folder, const std::string& oldName, const std::string& newName,
                            const VideoTypes& types, const SidecarTypes& sidecars)
{
    return {folder, oldName, newName, SidecarsOf(folder, oldName, types, sidecars)};
}

namespace {

bool ValidName(const std::string& n)
{
    return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos &&
           n.find('\0') == std::string::npos;
}

// The first of the group's renames whose new name is taken by a file other
// than the one that gets it (a change of letter case alone on a disk blind
// to it finds the file itself), or given twice; npos when none is.
std::size_t TakenName(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& renames)
{
    std::set<std::string> given;
    for (std::size_t k = 0; k < renames.size(); ++k) {
        const auto& [from, to] = renames[k];
        if (from == to)
            continue;
        if (!given.insert(to).second)
            return k;
        struct stat there {}, own {};
        if (lstat(JoinPath(folder, to).c_str(), &there) != 0)
            continue;
        if (lstat(JoinPath(folder, from).c_str(), &own) == 0 && own.st_dev == there.st_dev &&
            own.st_ino == there.st_ino)
            continue;
        return k;
    }
    return std::string::npos;
}

// The clash worth naming: a sidecar's new name (the film's own is the name
// the user typed or saw).
std::string ClashOf(const std::vector<std::pair<std::string, std::string>>& plan, std::size_t k)
{
    return k > 0 ? plan[k].second : std::string();
}

} // namespace

std::vector<GroupRenameResult> RenameGroups(const std::vector<RenameGroup>& groups, RenameJournal* journal,
                                            std::int64_t pass)
{
    std::vector<GroupRenameResult> out(groups.size());
    // Held from the first record to the last rename: an undo never sees a
    // record whose rename is still to come.
    std::optional<RenameJournal::Lock> lock;
    if (journal)
        lock.emplace(*journal);

    // What each group will do: the film and those of its sidecars still
    // there (one gone meanwhile is simply not taken along), with what
    // identifies each file for the undo.
    std::vector<std::vector<std::pair<std::string, std::string>>> plans(groups.size());
    std::vector<JournalEntry> records;
    std::vector<std::size_t> firstRecord(groups.size() + 1, 0);
    const std::string now = LocalTimeText("%Y-%m-%d %H:%M:%S");
    for (std::size_t g = 0; g < groups.size(); ++g) {
        firstRecord[g] = records.size();
        const RenameGroup& group = groups[g];
        const auto renames = group.Renames();
        for (std::size_t k = 0; k < renames.size(); ++k) {
            const auto& [from, to] = renames[k];
            if (k > 0 && from == to)
                continue;
            FileIdentity id;
            if (int err = IdentifyFile(JoinPath(group.folder, from), id); err != 0) {
                if (k > 0)
                    continue;
                out[g].err = err; // no film: nothing of the group
                break;
            }
            plans[g].push_back(renames[k]);
            records.push_back({now, group.folder, from, to, pass, false, id});
        }
        if (out[g].err != 0) {
            plans[g].clear();
            records.resize(firstRecord[g]);
        }
    }
    firstRecord[groups.size()] = records.size();
    if (journal)
        journal->RecordLocked(*lock, records);

    std::vector<JournalEntry> notMade;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (plans[g].empty())
            continue;
        const std::string& folder = groups[g].folder;
        const auto& plan = plans[g];
        auto giveUp = [&](std::size_t from, std::size_t to) {
            for (std::size_t r = firstRecord[g] + from; r < firstRecord[g] + to; ++r) {
                notMade.push_back(records[r]);
                notMade.back().failed = true;
            }
        };
        if (!ValidName(plan.front().second)) {
            out[g].err = EINVAL;
            giveUp(0, plan.size());
            continue;
        }
        if (const std::size_t taken = TakenName(folder, plan); taken != std::string::npos) {
            out[g] = {EEXIST, ClashOf(plan, taken)};
            giveUp(0, plan.size());
            continue;
        }
        for (std::size_t k = 0; k < plan.size(); ++k) {
            const int err = RenameInFolder(folder, plan[k].first, plan[k].second);
            if (err == 0)
                continue;
            out[g] = {err, err == EEXIST ? ClashOf(plan, k) : std::string()};
            // The group's earlier renames given back, newest first; one that
            // cannot be stays on record as made, for the undo.
            std::size_t back = k;
            while (back > 0 && RenameInFolder(folder, plan[back - 1].second, plan[back - 1].first) == 0)
                --back;
            giveUp(back, k + 1);
            break;
        }
    }
    if (journal && !notMade.empty()) {
        try {
            journal->RecordLocked(*lock, notMade);
        } catch (const PlatformError&) {
            // Undo finds those files still under their old names and passes
            // them over.
        }
    }
    return out;
}

std::string GroupRenameFailureText(const GroupRenameResult& r)
{
    if (r.err == EEXIST && !r.clash.empty())
        return "Il nome \"" + r.clash + "\" è già preso: nessun file del gruppo è stato rinominato.";
    return RenameFailureReason(r.err);
}

} // namespace vt
