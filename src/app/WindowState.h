#pragma once
// What the main window looked like when it was closed: its size and place,
// the splitters, the folder the browser showed and the sort of the media
// title list. It comes back at the next start. It is the user's, not a
// setting: it lives in the per-user state folder
// ($XDG_STATE_HOME/vantaro/finestra.txt, else ~/.local/state/vantaro/),
// never in VT_CFG.cfg, and a missing or damaged file only means the first
// start's sizing.
#include <string>
#include <vector>

namespace vt {

struct WindowStateValues {
    bool hasGeometry = false;
    int left = 0, top = 0, width = 0, height = 0; // the frame's place, the inner size
    bool maximized = false;
    std::vector<int> splitter1, splitter2; // Splitter1 and Splitter2's sizes
    std::string folder;                    // the folder SLV1 showed
    int mediaSortColumn = -1;              // -1: never sorted
    std::vector<bool> mediaSortAscending;  // per column
    unsigned mediaDetailColumns = 0;       // the title list's optional columns shown, one bit each
    bool operator==(const WindowStateValues&) const = default;
};

std::string DefaultWindowStatePath();

// "key=value" lines; unknown keys and bad values are passed over.
std::string FormatWindowState(const WindowStateValues& v);
WindowStateValues ParseWindowState(const std::string& text);

// A missing or unreadable file gives the defaults.
WindowStateValues ReadWindowState(const std::string& path);
// Through a temporary file renamed into place; makes the folder. Throws
// PlatformError when it cannot be written.
void WriteWindowState(const std::string& path, const WindowStateValues& v);

} // namespace vt
