#pragma once
// The desktop's Trash, laid out as the file managers of every Linux desktop
// expect it (freedesktop.org): a file moved there keeps its bytes and its
// name, and an info file says where it came from and when, so the file
// manager can put it back.
//
// Written here rather than taken from Qt (QFile::moveToTrash) because the
// names of a collection may be any bytes: the move goes by the exact bytes
// of the path, which a path turned into a QString and back cannot promise.
#include <string>

namespace vt {

struct TrashResult {
    int error = 0;         // 0: moved; else the errno value of the step that failed
    std::string problem;   // a Trash folder refused: why, naming it (error is then EPERM)
    std::string trashedAs; // where the file now is (files/NAME), when moved
    std::string infoFile;  // its .trashinfo, when moved
};

// Moves the file (or link, or folder) at the absolute `path` into a Trash
// on its own disk, so the move is a rename and never a copy:
// - on the disk of the home Trash ($XDG_DATA_HOME/Trash, else
//   ~/.local/share/Trash): there;
// - elsewhere: $top/.Trash/$uid when the disk's top folder has a .Trash
//   folder that is no link and carries the sticky bit, and that $uid folder
//   is the user's own; else $top/.Trash-$uid (made with mode 0700 when
//   missing).
// A Trash folder on another disk, and its files/ and info/, are used only
// when each is a real folder (no link) that belongs to the user and that
// neither group nor others can write: anyone else could empty or read
// another's Trash. Otherwise the move is refused (`problem` says which
// folder and why). The folders are held open from the check to the
// rename, so none can be swapped in between.
// The info file is made first, exclusively, under a name not yet taken in
// that Trash; the rename never replaces anything. On any failure nothing is
// left behind and the file stays where it was; there is no fallback to a
// permanent delete.
TrashResult MoveToTrash(const std::string& path);

// The text of an error of MoveToTrash for the user.
std::string TrashErrorText(int error);
std::string TrashErrorText(const TrashResult& r);

} // namespace vt
