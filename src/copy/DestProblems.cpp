/*
 * Finds destinations that may not get the whole copy and asks the user once what to do.
 * SpaceProblems compares each destination's FreeBytes with the list's TotalBytes plus a reserve,
 * and MeasureDestsAgain refreshes those FreeBytes. DecideOnDestProblems turns any list of problems
 * into one question and a CopyDecision that names the destinations to leave out.
 */
#include "copy/DestProblems.h"

#include <map>

#include "selection/DestList.h"
#include "selection/Volumes.h"

namespace vt {

namespace {
// FormatSize pads its number on the left ("  5,0 MB"): a sentence takes it
// without the blanks, and says "0  B" where FormatSize gives nothing.
std::string SizeInText(std::int64_t bytes, const FormatSettings& fs)
{
    std::string s = FormatSize(bytes, fs);
    const std::size_t first = s.find_first_not_of(' ');
    // A string of only blanks, or an empty one, means zero bytes.
    return first == std::string::npos ? std::string("0 B") : s.substr(first);
}
} // namespace

std::vector<DestProblem> SpaceProblems(const SelectionState& lists, double minMB, const FormatSettings& fs)
{
    std::vector<DestProblem> out;
    for (int d = 0; d < lists.DestCount; ++d) {
        const DestItem& item = lists.DestItems[static_cast<std::size_t>(d)];
        if (HasEnoughSpace(item, minMB, lists.TotalBytes))
            continue;
        // A negative FreeBytes means the size could not be read, so it gets its own text instead
        // of figures.
        if (item.FreeBytes < 0) {
            out.push_back({d, "lo spazio libero del disco non si può leggere"});
            continue;
        }
        out.push_back({d, "spazio libero " + SizeInText(item.FreeBytes, fs) + ", la lista richiede " +
                              SizeInText(lists.TotalBytes, fs) + " più la riserva di " +
                              FormatFixed(minMB, 0, 1, fs) + " MB"});
    }
    return out;
}

void MeasureDestsAgain(SelectionState& lists)
{
    for (int d = 0; d < lists.DestCount; ++d) {
        DestItem& item = lists.DestItems[static_cast<std::size_t>(d)];
        item.FreeBytes = FreeBytesOf(item.Directory);
    }
}

std::string DestProblemsQuestion(const SelectionState& lists, const std::vector<DestProblem>& problems)
{
    // One line per destination, its problems joined.
    std::map<int, std::string> byDest;
    for (const auto& p : problems) {
        // std::map groups problems by destination index and keeps destinations in ascending order;
        // several problems of one destination are joined with "; ".
        std::string& line = byDest[p.dest];
        line += (line.empty() ? "" : "; ") + p.text;
    }
    std::string out = byDest.size() == 1 ? "Una destinazione potrebbe non ricevere tutta la copia:\n"
                                         : std::to_string(byDest.size()) +
                                               " destinazioni potrebbero non ricevere tutta la copia:\n";
    for (const auto& [d, line] : byDest) {
        const DestItem& item = lists.DestItems[static_cast<std::size_t>(d)];
        // The volume name is added in parentheses only when it is known.
        out += "\n- " + item.Directory + (item.Volume.empty() ? "" : " (" + item.Volume + ")") + ": " + line;
    }
    out += "\n\nCopiare comunque in tutte le destinazioni, escludere " +
           std::string(byDest.size() == 1 ? "questa destinazione" : "queste destinazioni") +
           " o non copiare?";
    return out;
}

CopyDecision DecideOnDestProblems(const SelectionState& lists, const std::vector<DestProblem>& problems,
                                  UiServices& ui)
{
    CopyDecision decision;
    // One flag per destination, all false, so a destination is left out only when the user chooses
    // to leave them out.
    decision.leftOut.assign(static_cast<std::size_t>(lists.DestCount), false);
    // With no problems, the decision is returned unchanged without asking.
    if (problems.empty())
        return decision;
    const int answer = ui.Choose(MsgIcon::Warning, DestProblemsQuestion(lists, problems),
                                 {kGoOnText, kLeaveOutText, kStopText}, 2);
    if (answer == 0)
        return decision;
    // Any answer other than 0 (go on) or 1 (leave out) stops the copy.
    if (answer != 1) {
        decision.go = false;
        return decision;
    }
    for (const auto& p : problems)
        if (p.dest >= 0 && p.dest < lists.DestCount)
            decision.leftOut[static_cast<std::size_t>(p.dest)] = true;
    bool any = false;
    for (bool out : decision.leftOut)
        any = any || !out;
    // With every destination left out nothing would be copied, so the copy stops and the user is
    // told.
    if (!any) {
        decision.go = false;
        ui.ShowInfo("Tutte le destinazioni sono escluse: nessuna copia è stata fatta.");
    }
    return decision;
}

} // namespace vt
