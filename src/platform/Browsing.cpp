/*
 * Helpers for a folder browser. They decide which names stay hidden (dot names, and lost+found at
 * the top of a mounted file system) and filter a listing by case-insensitive text. They also
 * complete a typed absolute folder path from its subfolders, clean a typed or pasted path, and
 * keep a back/forward history of visited folders.
 */
#include "platform/Browsing.h"

#include <sys/stat.h>

#include "platform/Text.h"

namespace vt {

bool IsHiddenInBrowser(std::string_view name, bool atDiskTop)
{
    return (!name.empty() && name.front() == '.') || (atDiskTop && name == "lost+found");
}

// A folder is a disk top when its device differs from its parent's. "/" always is one; trailing
// slashes are dropped before the parent is taken, and any failing stat gives false.
bool IsDiskTop(const std::string& folder)
{
    if (folder == "/")
        return true;
    struct stat self {}, up {};
    std::string parent = folder;
    while (parent.size() > 1 && parent.back() == '/')
        parent.pop_back();
    parent = ExtractFilePath(parent);
    if (parent.empty() || stat(folder.c_str(), &self) != 0 || stat(parent.c_str(), &up) != 0)
        return false;
    return self.st_dev != up.st_dev;
}

bool NameHolds(std::string_view name, std::string_view text)
{
    // An empty text matches every name.
    if (text.empty())
        return true;
    return LowerAscii(name).find(LowerAscii(text)) != std::string::npos;
}

std::vector<FolderEntry> FilterListing(std::vector<FolderEntry> entries, const ListingFilter& f, bool atDiskTop)
{
    // With hidden names shown and no text, the listing comes back unchanged.
    if (f.showHidden && f.text.empty())
        return entries;
    std::vector<FolderEntry> out;
    out.reserve(entries.size());
    const std::string text = LowerAscii(f.text);
    for (auto& e : entries) {
        if (!f.showHidden && IsHiddenInBrowser(e.name, atDiskTop))
            continue;
        if (!text.empty() && LowerAscii(e.name).find(text) == std::string::npos)
            continue;
        out.push_back(std::move(e));
    }
    return out;
}

namespace {
std::string ExpandHome(std::string t, const std::string& home)
{
    if (!t.empty() && t.front() == '~' && (t.size() == 1 || t[1] == '/') && !home.empty())
        t = home + t.substr(1);
    return t;
}
} // namespace

std::vector<std::string> CompleteFolderPath(const std::string& typed, bool showHidden, const std::string& home)
{
    const std::string t = ExpandHome(typed, home);
    const auto slash = t.rfind('/');
    if (t.empty() || t.front() != '/' || slash == std::string::npos)
        return {};
    const std::string folder = t.substr(0, slash + 1);
    const std::string part = LowerAscii(t.substr(slash + 1));
    const bool top = IsDiskTop(folder);
    std::vector<std::string> out;
    for (const auto& name : ListSubfolders(folder)) {
        // A typed part starting with '.' lists hidden names too.
        if (!showHidden && (part.empty() || part.front() != '.') && IsHiddenInBrowser(name, top))
            continue;
        // Case-insensitive prefix match; each completion is the folder plus the name plus a
        // trailing '/'.
        if (LowerAscii(name).compare(0, part.size(), part) == 0)
            out.push_back(folder + name + "/");
    }
    return out;
}

std::string TypedFolderPath(const std::string& typed, const std::string& home)
{
    std::string t = typed;
    // A pasted path may bring a line end; blanks may belong to a name.
    t.erase(0, t.find_first_not_of("\r\n\t"));
    while (!t.empty() && (t.back() == '\r' || t.back() == '\n' || t.back() == '\t'))
        t.pop_back();
    t = ExpandHome(t, home);
    if (t.empty() || t.front() != '/')
        return {};
    // Trailing slashes are dropped, but "/" alone is kept.
    while (t.size() > 1 && t.back() == '/')
        t.pop_back();
    return t;
}

void FolderHistory::Visit(const std::string& folder)
{
    // Records the position before this move, for Undo. Visiting the current folder again adds
    // nothing, and a new folder drops every forward entry.
    before_ = pos_;
    if (!visited_.empty() && visited_[pos_] == folder)
        return;
    if (!visited_.empty())
        visited_.resize(pos_ + 1);
    visited_.push_back(folder);
    pos_ = visited_.size() - 1;
}

std::string FolderHistory::Back()
{
    if (!CanGoBack())
        return {};
    before_ = pos_;
    return visited_[--pos_];
}

std::string FolderHistory::Forward()
{
    if (!CanGoForward())
        return {};
    before_ = pos_;
    return visited_[++pos_];
}

void FolderHistory::Undo(const std::string& wentTo)
{
    // Goes back to the position before the last move, and only if the current entry is still the
    // folder that move reached.
    if (!visited_.empty() && visited_[pos_] == wentTo)
        pos_ = before_;
}

} // namespace vt
