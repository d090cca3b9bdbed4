#pragma once
// What the browser shows of a folder and where it has been: hidden entries
// and the typed filter narrow a listing; the history of folders visited
// gives "back" and "forward".
#include <string>
#include <string_view>
#include <vector>

#include "platform/Files.h"

namespace vt {

// A name the browser hides until asked: a dot name, or the "lost+found" a
// file system keeps at its top.
bool IsHiddenInBrowser(std::string_view name, bool atDiskTop);

// True when `folder` is the top of a mounted file system (its device is not
// its parent's, or it is "/").
bool IsDiskTop(const std::string& folder);

// `name` holds `text`, ASCII letters compared without case; an empty text
// is held by every name.
bool NameHolds(std::string_view name, std::string_view text);

struct ListingFilter {
    bool showHidden = false;
    std::string text; // the typed filter; empty: none
};

// The entries the browser shows, in their order.
std::vector<FolderEntry> FilterListing(std::vector<FolderEntry> entries, const ListingFilter& f, bool atDiskTop);

// The folders a typed path can go on to: the sub-folders of its folder
// part whose names begin with its last part (ASCII letters without case),
// as full paths ending in "/". Hidden folders only when shown, or when the
// last part itself begins with ".". A leading "~" stands for `home`.
std::vector<std::string> CompleteFolderPath(const std::string& typed, bool showHidden, const std::string& home);

// A typed path as a folder path: "~" expanded, line ends around it dropped,
// a trailing "/" dropped (not from "/"). Empty when it is not absolute.
std::string TypedFolderPath(const std::string& typed, const std::string& home);

// Back and forward through the folders visited, as a file manager does it:
// a new visit drops what was ahead.
class FolderHistory {
public:
    // A folder shown; the same folder again changes nothing.
    void Visit(const std::string& folder);
    bool CanGoBack() const { return pos_ > 0; }
    bool CanGoForward() const { return pos_ + 1 < visited_.size(); }
    // The folder to show; the caller shows it and does not Visit it.
    // Empty when there is none.
    std::string Back();
    std::string Forward();
    // A folder that could not be shown leaves the history as it was.
    void Undo(const std::string& wentTo);

private:
    std::vector<std::string> visited_;
    std::size_t pos_ = 0;
    std::size_t before_ = 0;
};

} // namespace vt
