#pragma once
// How the pieces of the copier (copy/CopyItems, copy/SourceRead,
// copy/DestWriter, copy/CopyFinish) report a failure: one exception for an
// item that could not be copied, one for a cancel, and the texts that
// name them. Internal to the copier.
#include <cerrno>
#include <string>

namespace vt {

// The monitor asked to stop.
struct Cancelled {};

struct CopyFailure {
    explicit CopyFailure(std::string t, int e = 0, std::string s = {}, std::string r = {})
        : text(std::move(t)), err(e), source(std::move(s)), reason(std::move(r))
    {
    }
    std::string text;
    int err = 0;        // the system's error, when one caused it
    std::string source; // the file it is about, when known
    std::string reason; // the text without the names
};

std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);

// "Impossibile copiare SOURCE in FOLDER: REASON".
std::string CopyText(const std::string& source, const std::string& target, const std::string& reason);
CopyFailure Failure(const std::string& source, const std::string& target, const std::string& reason, int err = 0);
[[noreturn]] void FailCopy(int err, const std::string& source, const std::string& target);
std::string ReadText(int err, const std::string& path);

// A disk with no room left for the copy (or the user's quota used up):
// nothing more can be written there.
inline bool DiskFull(int err) { return err == ENOSPC || err == EDQUOT; }

// Mode and date changes that the file system does not take (FAT, exFAT,
// NTFS through FUSE, some network shares; fusefat answers ENOSYS): the copy
// is whole without them.
inline bool AttributeRefused(int err) { return err == EPERM || err == ENOTSUP || err == EOPNOTSUPP || err == ENOSYS; }

} // namespace vt
