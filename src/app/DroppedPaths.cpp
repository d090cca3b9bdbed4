/*
 * Turns dropped absolute paths into selections in the folder browser's rows. Paths are grouped by
 * parent folder, and each folder is listed once. Rows whose captions match the dropped names are
 * selected and handed to AddSelectedFiles. Names with no matching row are reported in `missing`.
 */
#include "app/DroppedPaths.h"

#include <algorithm>
#include <unordered_set>

#include "platform/Files.h"
#include "platform/ShellRows.h"

namespace vt {

bool AddDroppedPaths(SelectionState& state, WalkFlags& walk, const std::vector<std::string>& paths, UiServices& ui,
                     const AddFilesOptions& options, std::vector<std::string>* missing)
{
    // Folder by folder, in the order the first of each came.
    std::vector<std::pair<std::string, std::unordered_set<std::string>>> groups;
    for (std::string p : paths) {
        // Trailing slashes are trimmed so that "/a/b/" names "b" in "/a/"; a bare "/" has no
        // parent and goes to `missing`.
        while (p.size() > 1 && p.back() == '/')
            p.pop_back();
        const std::string folder = p == "/" ? std::string() : ExtractFilePath(p);
        const std::string name = ExtractFileName(p);
        if (folder.empty() || name.empty()) {
            if (missing)
                missing->push_back(p);
            continue;
        }
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == folder; });
        if (it == groups.end())
            it = groups.emplace(groups.end(), folder, std::unordered_set<std::string>{});
        it->second.insert(name);
    }
    bool added = false;
    for (auto& [folder, names] : groups) {
        FolderRows rows(folder, ListDetail::NamesAndKinds);
        std::size_t found = 0;
        for (int r = 0; r < rows.RowCount(); ++r)
            if (names.count(rows.Caption(r))) {
                rows.SetSelected(r, true);
                ++found;
            }
        // Only when some names went unmatched is each name looked up again across all rows, so
        // that only absent ones are reported as folder plus name.
        if (missing && found < names.size())
            for (const auto& n : names) {
                bool there = false;
                for (int r = 0; r < rows.RowCount() && !there; ++r)
                    there = rows.Caption(r) == n;
                if (!there)
                    missing->push_back(folder + n);
            }
        if (found > 0 && AddSelectedFiles(state, walk, rows, ui, options))
            added = true;
        // A stop asked for while one folder is added leaves the later folders undone.
        if (walk.StopRequested)
            break;
    }
    return added;
}

} // namespace vt
