#pragma once
// What a copy sends where, decided before any byte is written. A
// destination disk may refuse some of the copy list: a name that exFAT,
// FAT or NTFS (as Windows sees it) does not take, a file larger than FAT
// holds, two names that become one on a disk blind to letter case. Each
// such file is listed with its reason before the copy starts, and the
// copier leaves it out (the rest is copied, and the job reports a failure);
// with look-alike names, a name the disk refuses is copied under a
// replacement the disk takes ("Alien: Covenant.avi" as
// "Alien - Covenant.avi"), never over an existing file.
//
// The window and the CLI make one plan of the whole job (PlanCopyJob), show
// or print it, and hand it to RunCopyJob, which gives each copy request its
// destination's part.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "copy/DestProblems.h"
#include "selection/DiskType.h"
#include "selection/SelectionTypes.h"

namespace vt {

// Why a disk with `disk`'s rules refuses the name `name` (one path part),
// e.g. "il carattere ':' non è ammesso su un disco exFAT"; empty when the
// disk takes it.
std::string NameRefusal(std::string_view name, const DiskFacts& disk);

// `name` with what Windows file systems refuse replaced by characters they
// take: ':' as " - ", '?' and control characters dropped, '*' '|' '\' as
// '-', '"' as '\'', '<' '>' as '(' ')', trailing dots and blanks dropped, a
// reserved name ("CON", "nul.avi") followed by '_', bytes that are not
// UTF-8 read as Windows-1252.
std::string LookAlikeName(std::string_view name);

// The key two names share when a disk blind to letter case takes them for
// one: the Unicode case fold (exFAT folds more than ASCII).
std::string CaseFoldKey(std::string_view name);

struct PlanRefusal {
    std::string source, target; // full paths
    std::string reason;         // why, without the paths
};

struct PlanRename {
    std::string source, target; // full paths; target under its look-alike name
};

struct PlanOptions {
    bool lookAlikeNames = false; // CBWINNAMES, --windows-names
};

// One destination's part of the plan.
struct DestPlan {
    std::string destFolder;
    DiskFacts disk;
    std::vector<PlanRefusal> refused;
    std::vector<PlanRename> renamed;

    // For the copier, by source path as the copy request spells it.
    bool Refused(const std::string& source) const { return refusedSources_.count(source) != 0; }
    // The look-alike name (last part only) a source is copied under, or null.
    const std::string* NewName(const std::string& source) const
    {
        auto it = newNames_.find(source);
        return it == newNames_.end() ? nullptr : &it->second;
    }

private:
    friend DestPlan PlanDestination(const std::vector<std::string>&, const std::string&, const DiskFacts&,
                                    const PlanOptions&);
    std::set<std::string> refusedSources_;
    std::map<std::string, std::string> newNames_;
};

// Walks `sources` (files, or folders with their trees) as they would be
// copied into `destFolder` on a disk with `disk`'s rules. A disk without
// rules (ext4 and the like) costs no walk.
DestPlan PlanDestination(const std::vector<std::string>& sources, const std::string& destFolder,
                         const DiskFacts& disk, const PlanOptions& options);

struct JobPlan {
    std::vector<DestPlan> dests; // one per destination, in table order
    int RefusedCount() const;
};

// The plan of the whole copy list to every destination; `factsOf` reads a
// destination's disk (DiskFactsOf; tests give their own).
JobPlan PlanCopyJob(const SelectionState& lists, const PlanOptions& options,
                    const std::function<DiskFacts(const std::string&)>& factsOf = {});

// The refusals as problems of their destinations, for the one question
// asked before a copy (DecideOnDestProblems): each destination names how
// many files it cannot take and the first `maxNames` of them with why.
std::vector<DestProblem> PlanProblems(const JobPlan& plan, std::size_t maxNames = 5);

// The refusals as the window shows them (once, before the copy) and the CLI
// prints them: one line each, "TARGET: REASON", at most `maxLines` lines
// and then how many more.
std::vector<std::string> RefusalLines(const JobPlan& plan, std::size_t maxLines = SIZE_MAX);

} // namespace vt
