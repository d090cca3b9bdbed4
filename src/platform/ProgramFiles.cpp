/*
 * Finds the files that come with the program by looking beside the executable first, then in the
 * installed folder of the matching kind. InstalledFolder builds that folder by joining the
 * executable's folder with a relative path from InstallLayout.h, and IsInstalledProgram counts a
 * copy as installed when its data folder exists.
 */
#include "platform/ProgramFiles.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "InstallLayout.h"

namespace vt {

namespace {
bool Usable(const std::string& path, ProgramFileKind kind)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // Data only has to be a regular file, while a helper must also pass access(X_OK) for this
    // process.
    return kind == ProgramFileKind::Data || access(path.c_str(), X_OK) == 0;
}
} // namespace

std::string InstalledFolder(const std::string& programFolder, ProgramFileKind kind)
{
    const char* rel = kind == ProgramFileKind::Data ? VT_DATA_FROM_BIN : VT_HELPERS_FROM_BIN;
    // lexically_normal folds any "." and ".." steps of the joined text without looking at the
    // disk.
    std::string folder = std::filesystem::path(programFolder + rel).lexically_normal().string();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

bool IsInstalledProgram(const std::string& programFolder)
{
    struct stat st {};
    return !programFolder.empty() && stat(InstalledFolder(programFolder, ProgramFileKind::Data).c_str(), &st) == 0 &&
           S_ISDIR(st.st_mode);
}

std::string FindProgramFile(const std::string& programFolder, const std::string& name, ProgramFileKind kind)
{
    if (programFolder.empty())
        return {};
    // The folder beside the executable is tried first, so a build or unpacked copy finds its own
    // files.
    if (const std::string beside = programFolder + name; Usable(beside, kind))
        return beside;
    if (const std::string installed = InstalledFolder(programFolder, kind) + name; Usable(installed, kind))
        return installed;
    return {};
}

} // namespace vt
