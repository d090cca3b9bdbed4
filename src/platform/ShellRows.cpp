/*
 * Lists a folder with ListFolder and builds one row for each entry, in the same order. It also
 * keeps the folder's path in an absolute form with no trailing slashes.
 */
#include "platform/ShellRows.h"

#include <climits>
#include <unistd.h>

namespace vt {

FolderRows::FolderRows(const std::string& folder, ListDetail detail) : entries_(ListFolder(folder, detail))
{
    folder_ = NormalizeFolderPath(folder);
    rows_.reserve(entries_.size());
    for (const auto& e : entries_)
        rows_.push_back({e.name, false, -1});
}

std::string NormalizeFolderPath(const std::string& path)
{
    std::string p = path;
    if (p.empty() || p.front() != '/') {
        char buf[PATH_MAX];
        // If getcwd fails, the working folder is taken to be "/". Joining onto the root adds no
        // second slash.
        std::string cwd = getcwd(buf, sizeof buf) ? buf : "/";
        if (p.empty() || p == ".")
            p = cwd;
        else
            p = (cwd == "/" ? "" : cwd) + "/" + p;
    }
    // Trailing slashes are dropped but a lone "/" is kept, so "/home/u//" becomes "/home/u".
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

} // namespace vt
