/*
 * Builds the copier's failure texts and the CopyFailure it throws, naming a target by its folder,
 * which the path's last PathDelim splits off.
 */
#include "copy/CopyErrors.h"

#include "platform/Error.h"
#include "platform/Files.h"

namespace vt {

std::string FolderOf(const std::string& path)
{
    auto p = path.rfind(PathDelim);
    // A path with no delimiter lies in "."; "/x" gives "/" rather than an empty folder, and "a/b"
    // gives "a".
    if (p == std::string::npos)
        return ".";
    return p == 0 ? std::string("/") : path.substr(0, p);
}

std::string NameOf(const std::string& path)
{
    auto p = path.rfind(PathDelim);
    return p == std::string::npos ? path : path.substr(p + 1);
}

std::string CopyText(const std::string& source, const std::string& target, const std::string& reason)
{
    return "Impossibile copiare " + source + " in " + FolderOf(target) + ": " + reason;
}

CopyFailure Failure(const std::string& source, const std::string& target, const std::string& reason, int err)
{
    return CopyFailure(CopyText(source, target, reason), err, source, reason);
}

void FailCopy(int err, const std::string& source, const std::string& target)
{
    throw Failure(source, target, SystemErrorText(err), err);
}

std::string ReadText(int err, const std::string& path)
{
    return "Impossibile leggere " + path + ": " + SystemErrorText(err);
}

} // namespace vt
