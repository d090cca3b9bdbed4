#pragma once
// The files that come with the program: the voice messages of the copy job
// and the side-by-side launcher. A copy that runs from its build folder or
// an unpacked folder has them beside its executable; an installed program
// keeps them in its data folder (share/vantaro) and its helper folder
// (libexec/vantaro), both found from the folder of the executable (bin).
#include <string>

namespace vt {

enum class ProgramFileKind {
    Data,   // read by the program (a sound)
    Helper, // run by the program: must also be executable
};

// `name` beside the executable (`programFolder`, ending in "/") when it is
// there, else in the installed program's folder of that kind; empty when
// neither holds it.
std::string FindProgramFile(const std::string& programFolder, const std::string& name, ProgramFileKind kind);

// The installed program's folder of that kind for an executable in
// `programFolder`, ending in "/".
std::string InstalledFolder(const std::string& programFolder, ProgramFileKind kind);

// True for an installed program: its data folder is there beside its
// folder of executables (share/vantaro for bin/).
bool IsInstalledProgram(const std::string& programFolder);

} // namespace vt
