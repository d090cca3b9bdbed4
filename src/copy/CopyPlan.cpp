/*
 * Plans, before a copy, which sources each destination disk will refuse and which it takes under a
 * replacement name. PlanCopyJob builds one source list from the selection and calls
 * PlanDestination once per destination. PlanDestination runs a Walker over each source tree in
 * sorted order. The Walker checks each name with NameRefusal and may swap in LookAlikeName. It
 * also finds two sources that land on one target (keyed by CaseFoldKey on case-blind disks) and
 * files over the disk's size limit. It writes straight into the DestPlan, including the private
 * set and map it holds by reference. RefusalLines and PlanProblems then turn the refusals into
 * display lines and per-destination problem texts.
 */
#include "copy/CopyPlan.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <utf8proc.h>

#include "platform/Files.h"
#include "platform/Regional.h"
#include "platform/Text.h"
#include "platform/TextCodec.h"

namespace vt {

namespace {

// NameRefusal refuses a name that holds any of these characters or any byte below 32, and
// LookAlikeName replaces each of them.
constexpr std::string_view kRefusedChars = "<>:\"/\\|?*";

// "CON", "PRN", "AUX", "NUL", "COM1".."COM9", "LPT1".."LPT9": Windows
// takes them for devices, with any extension.
bool ReservedName(std::string_view name)
{
    // Only the part before the first dot counts, with trailing blanks dropped, so "nul.avi" and
    // "con .txt" both match.
    std::string_view stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ')
        stem.remove_suffix(1);
    const std::string up = UpperAscii(stem);
    if (up == "CON" || up == "PRN" || up == "AUX" || up == "NUL")
        return true;
    // Exactly four characters ending in a digit from 1 to 9: "com3" matches, while "COM0" and
    // "COM10" do not.
    return up.size() == 4 && (up.starts_with("COM") || up.starts_with("LPT")) && up[3] >= '1' && up[3] <= '9';
}

// Control bytes print as hex (a tab reads "0x09") because they cannot be shown between quotes; any
// other byte is quoted as itself.
std::string CharText(char c)
{
    char buf[16];
    if (static_cast<unsigned char>(c) < 32)
        std::snprintf(buf, sizeof buf, "0x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
    else
        std::snprintf(buf, sizeof buf, "'%c'", c);
    return buf;
}

// A path that ends in the delimiter gives an empty name, which PlanDestination skips.
std::string NameOf(const std::string& path)
{
    const auto p = path.rfind(PathDelim);
    return p == std::string::npos ? path : path.substr(p + 1);
}

// Rounds to the nearest GiB by adding half a GiB (1 << 29) before the shift: 3.5 GiB gives 4, and
// 3.4 GiB gives 3.
std::string GiBText(std::int64_t bytes)
{
    const std::int64_t gib = (bytes + (1ll << 29)) >> 30; // 4 GiB - 1 reads as "4 GiB"
    return std::to_string(gib) + " GiB";
}

// landed_ and landedAs_ live for one PlanDestination call, so name collisions are only found
// within one destination.
class Walker {
public:
    Walker(DestPlan& plan, std::set<std::string>& refused, std::map<std::string, std::string>& names,
           const PlanOptions& options)
        : plan_(plan), refused_(refused), names_(names), options_(options)
    {
    }

    void Add(const std::string& src, const std::string& dstFolder, const std::string& name)
    {
        struct stat st {};
        // lstat judges a symbolic link as the link itself, not as what it points to.
        if (lstat(src.c_str(), &st) != 0)
            return; // the copier reports what cannot be read
        std::string target = name;
        if (plan_.disk.windowsNames) {
            // A refused name returns before its name is claimed or its folder is read, so nothing
            // under a refused folder is listed on its own.
            if (std::string why = NameRefusal(name, plan_.disk); !why.empty()) {
                if (!options_.lookAlikeNames) {
                    Refuse(src, JoinPath(dstFolder, name), why);
                    return;
                }
                target = LookAlikeName(name);
                // The replacement is checked again; if it is refused too, the original name and
                // its reason are reported.
                if (!NameRefusal(target, plan_.disk).empty()) {
                    Refuse(src, JoinPath(dstFolder, name), why);
                    return;
                }
            }
        }
        const std::string dst = JoinPath(dstFolder, target);
        // Two sources that land on one name: the first keeps it, the second
        // is refused naming both, so nothing replaces what this job wrote.
        const std::string key = JoinPath(dstFolder, plan_.disk.caseBlind ? CaseFoldKey(target) : target);
        // On a case-blind disk, "a.avi" then "A.avi" in one folder share a key. The second is
        // refused, and because "A.avi" differs from the first's landed name "a.avi", the
        // case-blind reason is picked. Two identical target names get the plain reason.
        auto [it, fresh] = landed_.emplace(key, src);
        if (!fresh) {
            Refuse(src, dst,
                   plan_.disk.caseBlind && target != NameOf(Landed(it->second))
                       ? "ha lo stesso nome di " + it->second + " su un disco " + plan_.disk.type +
                             ", che non distingue maiuscole e minuscole"
                       : "ha lo stesso nome di destinazione di " + it->second);
            return;
        }
        landedAs_[src] = dst;
        if (target != name) {
            // newNames_ keeps only the last path part; renamed keeps full paths for display.
            names_[src] = target;
            plan_.renamed.push_back({src, dst});
        }
        // The folder is read fully and closed before recursing, so no handle stays open. An
        // unreadable folder keeps its claimed name but adds no children.
        if (S_ISDIR(st.st_mode)) {
            DIR* dir = opendir(src.c_str());
            if (!dir)
                return;
            std::vector<std::string> children;
            while (dirent* de = readdir(dir)) {
                const std::string_view n = de->d_name;
                if (n != "." && n != "..")
                    children.emplace_back(n);
            }
            closedir(dir);
            // Sorting compares bytes, so "B.avi" comes before "a.avi".
            std::sort(children.begin(), children.end()); // the copier's order: the first keeps a shared name
            for (const auto& c : children)
                Add(src + PathDelim + c, dst, c);
            return;
        }
        struct stat target_st = st;
        // S_ISDIR was tested on the lstat result, so a link to a folder is never walked. Dangling
        // links and links to non-regular files stop here with their name still claimed.
        if (S_ISLNK(st.st_mode) && (stat(src.c_str(), &target_st) != 0 || !S_ISREG(target_st.st_mode)))
            return; // a link copied as a link
        // A negative maxFileBytes skips the check. An oversized file still holds its claimed name,
        // so a later source with that name is refused as a collision.
        if (S_ISREG(target_st.st_mode) && plan_.disk.maxFileBytes >= 0 &&
            static_cast<std::int64_t>(target_st.st_size) > plan_.disk.maxFileBytes)
            Refuse(src, dst,
                   "supera i " + GiBText(plan_.disk.maxFileBytes) + " che un disco " + plan_.disk.type +
                       " può contenere (" + FormatSize(static_cast<std::int64_t>(target_st.st_size), ItalianFormat()) + ")");
    }

private:
    static std::string JoinPath(const std::string& folder, const std::string& name)
    {
        // Avoids a doubled delimiter under the root: folder "/" and name "x" give PathDelim
        // followed by "x".
        return (folder == "/" ? std::string() : folder) + PathDelim + name;
    }
    std::string Landed(const std::string& src) const
    {
        auto it = landedAs_.find(src);
        return it == landedAs_.end() ? src : it->second;
    }
    void Refuse(const std::string& src, const std::string& dst, const std::string& why)
    {
        // refused_ is the plan's refusedSources_, which DestPlan::Refused looks up by source path.
        refused_.insert(src);
        plan_.refused.push_back({src, dst, why});
    }

    DestPlan& plan_;
    std::set<std::string>& refused_;
    std::map<std::string, std::string>& names_;
    const PlanOptions& options_;
    std::map<std::string, std::string> landed_;   // target key -> the source that has it
    std::map<std::string, std::string> landedAs_; // source -> its target
};

} // namespace

// The checks run in a fixed order and the first failure is the reason: UTF-8 validity, then each
// byte, then a trailing dot, a trailing blank, and last a reserved device name.
std::string NameRefusal(std::string_view name, const DiskFacts& disk)
{
    if (!disk.windowsNames)
        return {};
    const std::string on = " su un disco " + disk.type;
    if (!IsValidUtf8(name))
        return "il nome non è UTF-8 valido, e un disco " + disk.type + " non lo può scrivere";
    for (char c : name)
        if (static_cast<unsigned char>(c) < 32 || kRefusedChars.find(c) != std::string_view::npos)
            return "il carattere " + CharText(c) + " non è ammesso" + on;
    if (!name.empty() && name.back() == '.')
        return "un nome che finisce con un punto non è ammesso" + on;
    if (!name.empty() && name.back() == ' ')
        return "un nome che finisce con uno spazio non è ammesso" + on;
    if (ReservedName(name))
        return std::string(name.substr(0, name.find('.'))) + " è un nome riservato di Windows, non ammesso" + on;
    return {};
}

std::string LookAlikeName(std::string_view name)
{
    const std::string text = DecodeLegacyText(name);
    std::string out;
    // Works byte by byte: bytes of 128 and up pass unchanged, so multi-byte UTF-8 characters
    // survive.
    for (char c : text) {
        switch (c) {
        case ':': out += " - "; break;
        case '?': break;
        case '*': case '|': case '\\': case '/': out += '-'; break;
        case '"': out += '\''; break;
        case '<': out += '('; break;
        case '>': out += ')'; break;
        default:
            if (static_cast<unsigned char>(c) >= 32)
                out += c;
        }
    }
    // " - " beside a blank that was there ("Alien: Covenant") makes one blank.
    std::string collapsed;
    // Every run of blanks shrinks to one, not only those around " - ".
    for (char c : out)
        if (!(c == ' ' && !collapsed.empty() && collapsed.back() == ' '))
            collapsed += c;
    while (!collapsed.empty() && (collapsed.back() == '.' || collapsed.back() == ' '))
        collapsed.pop_back();
    while (!collapsed.empty() && collapsed.front() == ' ')
        collapsed.erase(0, 1);
    if (collapsed.empty())
        collapsed = "_";
    if (ReservedName(collapsed)) {
        const auto dot = collapsed.find('.');
        // "nul.avi" becomes "nul_.avi" and "CON" becomes "CON_"; ReservedName matches neither.
        collapsed.insert(dot == std::string::npos ? collapsed.size() : dot, "_");
    }
    return collapsed;
}

std::string CaseFoldKey(std::string_view name)
{
    utf8proc_uint8_t* out = nullptr;
    const utf8proc_ssize_t n =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(name.data()), static_cast<utf8proc_ssize_t>(name.size()),
                     &out, static_cast<utf8proc_option_t>(UTF8PROC_CASEFOLD | UTF8PROC_COMPOSE | UTF8PROC_STABLE));
    // A negative result is a utf8proc error, for example invalid UTF-8; the key then falls back to
    // LowerAscii of the raw bytes.
    if (n < 0) {
        std::free(out);
        return LowerAscii(name);
    }
    std::string key(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
    std::free(out);
    return key;
}

DestPlan PlanDestination(const std::vector<std::string>& sources, const std::string& destFolder,
                         const DiskFacts& disk, const PlanOptions& options)
{
    DestPlan plan;
    plan.destFolder = destFolder;
    plan.disk = disk;
    // A disk without limits gets an empty plan: nothing is walked, refused or renamed.
    if (!disk.HasLimits())
        return plan;
    Walker w(plan, plan.refusedSources_, plan.newNames_, options);
    for (std::string s : sources) {
        // "/media/x/" is trimmed to name "x". size > 1 keeps "/" itself, whose empty name is then
        // skipped, as are "." and "..".
        while (s.size() > 1 && s.back() == PathDelim)
            s.pop_back();
        const std::string name = NameOf(s);
        if (!name.empty() && name != "." && name != "..")
            w.Add(s, destFolder, name);
    }
    return plan;
}

int JobPlan::RefusedCount() const
{
    int n = 0;
    // A source refused on two disks counts twice.
    for (const auto& d : dests)
        n += static_cast<int>(d.refused.size());
    return n;
}

JobPlan PlanCopyJob(const SelectionState& lists, const PlanOptions& options,
                    const std::function<DiskFacts(const std::string&)>& factsOf)
{
    JobPlan job;
    std::vector<std::string> sources;
    for (int e = 0; e < lists.FileCount; ++e) {
        const FileItem& item = lists.FileItems[static_cast<std::size_t>(e)];
        sources.push_back(item.Folder + PathDelim + item.Name);
    }
    for (int d = 0; d < lists.DestCount; ++d) {
        const std::string& dir = lists.DestItems[static_cast<std::size_t>(d)].Directory;
        // An empty factsOf falls back to DiskFactsOf.
        const DiskFacts facts = factsOf ? factsOf(dir) : DiskFactsOf(dir);
        job.dests.push_back(PlanDestination(sources, dir, facts, options));
    }
    return job;
}

std::vector<std::string> RefusalLines(const JobPlan& plan, std::size_t maxLines)
{
    std::vector<std::string> lines;
    std::size_t total = 0;
    for (const auto& d : plan.dests)
        for (const auto& r : d.refused) {
            // total counts past maxLines so that the tail can say how many were left out: with 5
            // refusals and maxLines 3, three lines are followed by "... e altri 2".
            if (++total <= maxLines)
                lines.push_back(r.target + ": " + r.reason);
        }
    if (total > maxLines)
        lines.push_back("... e altri " + std::to_string(total - maxLines));
    return lines;
}

std::vector<DestProblem> PlanProblems(const JobPlan& plan, std::size_t maxNames)
{
    std::vector<DestProblem> problems;
    for (std::size_t d = 0; d < plan.dests.size(); ++d) {
        const auto& refused = plan.dests[d].refused;
        if (refused.empty())
            continue;
        const std::size_t n = refused.size();
        std::string text = std::to_string(n) + (n == 1 ? " file che il disco non accetta, non sarà copiato ("
                                                       : " file che il disco non accetta, non saranno copiati (");
        for (std::size_t i = 0; i < n && i < maxNames; ++i)
            text += (i ? "; " : "") + ExtractFileName(refused[i].target) + ": " + refused[i].reason;
        if (n > maxNames)
            text += "; ... e altri " + std::to_string(n - maxNames);
        // d is the position in plan.dests, which PlanCopyJob fills in DestItems order.
        problems.push_back({static_cast<int>(d), text + ")"});
    }
    return problems;
}

} // namespace vt
