#pragma once
// The program-wide state: what each room owns, composed for the whole run.
// One object, owned by the main window and passed by reference; the CLI
// and the tests make their own. Each part is declared by the room that
// owns it, and each core function takes only the parts it works on: a
// ProgramState is handed to it as that part. The parts are bases rather
// than members, so the window code reads `state.FileItems` as before.
#include <string>

#include "archive/FilmArchive.h"
#include "archive/TitleCheck.h"
#include "copy/ShellCopy.h"
#include "media/MediaTitles.h"
#include "platform/FolderWalk.h"
#include "selection/SelectionTypes.h"

namespace vt {

struct ProgramState : WalkFlags, SelectionState, CopyJobState, ArchiveState, CheckState, MediaState {
    std::string ProgramFolder; // folder of the executable, trailing "/"
    std::string SettingsFile;  // ProgramFolder + "VT_CFG.cfg"
    bool FormShown = false;
};

} // namespace vt
