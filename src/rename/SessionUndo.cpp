#include "rename/SessionUndo.h"

#include <cerrno>
#include <unistd.h>

#include "platform/Error.h"
#include "platform/Files.h"
#include "rename/RenameTools.h"

namespace vt {

TrashOutcome MoveNamesToTrash(const std::string& folder, const std::vector<std::string>& names)
{
    TrashOutcome out;
    for (const auto& name : names) {
        const std::string path = JoinPath(folder == "/" ? "" : folder, name);
        TrashResult r = MoveToTrash(path);
        if (r.error == 0)
            out.moved.push_back({path, std::move(r)});
        else
            out.failed.push_back(name + ": " + TrashErrorText(r.error));
    }
    return out;
}

std::string TrashQuestion(const std::vector<std::string>& names)
{
    if (names.size() == 1)
        return "Spostare \"" + names.front() + "\" nel Cestino?";
    return "Spostare " + std::to_string(names.size()) + " elementi nel Cestino?";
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
    if (int err = RenameNoReplace(item.where.trashedAs, item.original); err != 0)
        return err;
    unlink(item.where.infoFile.c_str());
    return 0;
}

std::string SessionUndo::Undo(RenameJournal& journal)
{
    if (steps_.empty())
        return "Niente da annullare.";
    Step step = std::move(steps_.back());
    steps_.pop_back();
    if (step.pass > 0)
        return UndoSummaryText(UndoPass(journal, step.pass));
    int restored = 0;
    std::string left;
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
