#pragma once
// What may keep a destination from taking the whole copy list, found before
// the job starts, and the one question that settles them all: copy anyway,
// leave those destinations out, or stop. Each kind of check adds its
// problems to one list (room on the disk here; names or sizes a disk cannot
// take elsewhere), so the user answers once for all of them.
#include <string>
#include <vector>

#include "platform/Regional.h"
#include "platform/UiServices.h"
#include "selection/SelectionTypes.h"

namespace vt {

// One destination's problem, as the question names it.
struct DestProblem {
    int dest = -1;    // index in DestItems
    std::string text; // what is wrong, without the folder's name
};

// Destinations whose free bytes are not more than the copy list plus the
// reserve (`minMB`, MINMB): the sad faces of the destination list. A disk
// whose free space cannot be read counts as short of room.
std::vector<DestProblem> SpaceProblems(const SelectionState& lists, double minMB, const FormatSettings& fs);

// Measures each destination's free bytes again, so that the faces and the
// question speak of the disks as they are when the copy starts.
void MeasureDestsAgain(SelectionState& lists);

// The answer to the question.
struct CopyDecision {
    bool go = true;             // false: the job does not start
    std::vector<bool> leftOut;  // per destination (CopyJobOptions::leftOut)
};

// The buttons of the question, in order, and its text.
inline constexpr const char* kGoOnText = "Copia comunque";
inline constexpr const char* kLeaveOutText = "Escludi quelle destinazioni";
inline constexpr const char* kStopText = "Non copiare";
std::string DestProblemsQuestion(const SelectionState& lists, const std::vector<DestProblem>& problems);

// With no problem nothing is asked and the job goes on whole. Otherwise one
// question: go on with every destination, leave out those with a problem,
// or stop. Leaving out every destination leaves nothing to copy: the job
// does not start, and a message says why.
CopyDecision DecideOnDestProblems(const SelectionState& lists, const std::vector<DestProblem>& problems,
                                  UiServices& ui);

} // namespace vt
