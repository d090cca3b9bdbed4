/*
 * Moves chosen names of a folder to the trash, first widening the choice with their sidecar files,
 * and words the question and the outcome. SessionUndo keeps a stack of steps; Undo takes the
 * newest one. A step holding a pass number is given to UndoPass on the journal; any other step
 * puts its trashed items back in reverse order.
 */
#include "rename/SessionUndo.h"

#include <algorithm>
#include <cerrno>
#include <set>
#include <unistd.h>

#include "platform/Error.h"
#include "platform/Files.h"
#include "rename/RenameTools.h"

namespace vt {

TrashOutcome MoveNamesToTrash(const std::string& folder, const std::vector<std::string>& names)
{
    TrashOutcome out;
    for (const auto& name : names) {
        // With the root folder the prefix is empty, so JoinPath yields "/name" and not "//name".
        const std::string path = JoinPath(folder == "/" ? "" : folder, name);
        TrashResult r = MoveToTrash(path);
        if (r.error == 0)
            out.moved.push_back({path, std::move(r)});
        else
            out.failed.push_back(name + ": " + TrashErrorText(r.error));
    }
    return out;
}

TrashSelection WithSidecars(const std::string& folder, const std::vector<std::string>& names,
                            const VideoTypes& types, const SidecarTypes& sidecarTypes)
{
    TrashSelection out{names, 0};
    std::set<std::string> chosen(names.begin(), names.end());
    std::vector<std::string> files;
    // The folder is listed at most once, and only when a chosen name is a video; a failed listing
    // leaves the choice as it was.
    for (const auto& n : names)
        if (types.Matches(n)) {
            try {
                for (auto& e : ListFolder(folder, ListDetail::NamesAndKinds))
                    if (!e.isFolder)
                        files.push_back(std::move(e.name));
            } catch (const PlatformError&) {
            }
            break;
        }
    if (files.empty())
        return out;
    const FolderSidecars sorted = SortOutSidecars(files, types, sidecarTypes);
    for (const auto& n : names) {
        if (!types.Matches(n))
            continue;
        for (const auto& s : sorted.Of(n))
            if (chosen.insert(s).second) {
                out.names.push_back(s);
                ++out.sidecars;
            }
    }
    return out;
}

std::string TrashQuestion(const std::vector<std::string>& names, std::size_t sidecars)
{
    // Sidecars come after the chosen names, so front() is a chosen one. Example: 3 names with 2
    // sidecars gives own 1 and "Spostare "x" e 2 file collegati nel Cestino?".
    const std::size_t own = names.size() - std::min(sidecars, names.size());
    const std::string with = sidecars == 0   ? std::string()
                             : sidecars == 1 ? std::string(" e 1 file collegato")
                                             : " e " + std::to_string(sidecars) + " file collegati";
    if (own == 1)
        return "Spostare \"" + names.front() + "\"" + with + " nel Cestino?";
    return "Spostare " + std::to_string(own) + " elementi" + with + " nel Cestino?";
}

std::string TrashOutcomeText(const TrashOutcome& r)
{
    std::string t = r.moved.size() == 1 ? std::string("Spostato nel Cestino 1 elemento.")
                                        : "Spostati nel Cestino " + std::to_string(r.moved.size()) + " elementi.";
    for (const auto& f : r.failed)
        t += "\nNon spostato: " + f;
    return t;
}

int RestoreFromTrash(const TrashedItem& item)
{
    // The info file is removed only once the item is back under its original name; when the rename
    // fails both stay in the trash.
    if (int err = RenameNoReplace(item.where.trashedAs, item.original); err != 0)
        return err;
    unlink(item.where.infoFile.c_str());
    return 0;
}

std::string SessionUndo::Undo(RenameJournal& journal)
{
    if (steps_.empty())
        return "Niente da annullare.";
    // Taken off the stack before it is undone, so the next Undo moves on to the step before.
    Step step = std::move(steps_.back());
    steps_.pop_back();
    if (step.pass > 0)
        return UndoSummaryText(UndoPass(journal, step.pass));
    int restored = 0;
    std::string left;
    // Newest first, the reverse of the order they were trashed in.
    for (auto it = step.trashed.rbegin(); it != step.trashed.rend(); ++it) {
        const int err = RestoreFromTrash(*it);
        if (err == 0)
            ++restored;
        else
            left += "\n" + it->original + ": " +
                    (err == EEXIST ? std::string("il nome è stato preso nel frattempo") : SystemErrorText(err));
    }
    return "Ripristinati dal Cestino " + std::to_string(restored) + " elementi." + left;
}

} // namespace vt
