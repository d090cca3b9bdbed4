#pragma once
// The settings file VT_CFG.cfg: lines whose meaning is their position,
// the twelve of the first version and then the ones added since (an older
// file without them reads as their defaults). The controls of the "Setting" tab are the settings; the file
// only carries their state from one run to the next. SettingsValues is that
// state as plain values, collected from the controls and applied back.
#include <string>
#include <vector>

#include "platform/Regional.h"

namespace vt {

// The player a first start writes: the desktop's own opener.
inline constexpr const char* kDefaultPlayer = "xdg-open";
// The video files a first start knows: AVI alone, as the program always did.
inline constexpr const char* kDefaultVideoTypes = "avi";

struct SettingsValues {
    std::string player = kDefaultPlayer; // line 1, PLAYER
    bool verifInFile = true;             // line 2, CBVERINFILE
    bool verifInDest = true;             // line 3, CBVERINDEST
    bool overwrite = false;              // line 4, RBOVERWRITE (else RBSKIPFILE)
    double minMb = 10;                   // line 5, MINMB
    bool fileByFile = true;              // line 6, RBFBYF (else RBALLLIST)
    bool vocal = true;                   // line 7, VOCAL
    std::string archiveFolder;           // line 8, EDDBPOS
    int checkType = -1;                  // line 9, CBXTIPOCONTR index, -1 none
    bool testDate = true;                // line 10, CBDBDATAF
    bool testSize = true;                // line 11, CBDBDIMF
    bool testResolution = true;          // line 12, CBDBRIS
    bool deletePermanently = false;      // line 13, CBDELPERM: CANCELLA deletes instead of using the Trash
    std::string catalogFile;             // line 14, EDCATPOS: the disk catalogue; empty: the per-user default
    bool verifyCopy = false;             // line 15, CBVERIFY: each copy read back and compared before it is named
    bool checksumFiles = false;          // line 16, CBCHECKSUM: a checksum file in each destination folder
    std::string videoTypes = kDefaultVideoTypes; // line 17, EDVIDEOEXT: extensions of video files, blank-separated
    bool anyFormat = false;              // line 18, CBANYFORMAT: a title matches in another container
    bool windowsNames = false;           // line 19, CBWINNAMES: names a Windows disk refuses copied under look-alikes
    bool buttonText = true;              // line 20, ACTBTNTEXT: toolbar buttons show their text beside the icon
    bool copyTogether = false;           // line 21, CBTOGETHER: every destination's disk written at once

    bool operator==(const SettingsValues&) const = default;
};

inline constexpr int kSettingsLines = 21;
// Items of CBXTIPOCONTR: "Nessuno", "Titolo Smart".
inline constexpr int kCheckTypeItems = 2;

// The lines as they are written.
std::vector<std::string> FormatSettingsLines(const SettingsValues& v, const FormatSettings& fs);
// The file's bytes: the lines, each ended by CR LF.
std::string FormatSettingsFile(const SettingsValues& v, const FormatSettings& fs);

// What reading the file gave.
struct SettingsReadResult {
    SettingsValues values; // `current` with the applied lines read into it
    int linesApplied = 0;  // kSettingsLines when the whole file was applied
    std::string error;     // the conversion error that stopped the read
    bool ok() const { return error.empty(); }
};

// Applies lines 1 to kSettingsLines in order onto `current`, as the controls take them:
// exact words, letter case included; a missing line reads as empty text
// (an empty line 17 as the default video types); an
// empty or non-numeric line 5 or 9 stops the read with a conversion error,
// and no later line is applied. Line 6 only ever keeps the file-by-file
// mode: any other word unchecks the list mode, which nothing can check.
// A line 9 index outside the combo box's items chooses no item.
SettingsReadResult ParseSettingsLines(const std::vector<std::string>& lines, const SettingsValues& current,
                                      const FormatSettings& fs);

// The whole file read: a UTF-8 byte-order mark dropped, the bytes split into
// lines (CR LF or LF, or CR alone in a file without LF), each line taken as
// UTF-8, or as Windows-1252 when it is not valid UTF-8, then parsed. A
// conversion error names the file and the line: 'File delle impostazioni
// "<path>", riga 5: ...'. Throws PlatformError when the file cannot be read
// or is not a regular file.
SettingsReadResult ReadSettingsFile(const std::string& path, const SettingsValues& current,
                                    const FormatSettings& fs);

// Writes the file through a temporary file renamed into place, so a failed
// write leaves the old file whole. A symbolic link is followed: the file it
// names is replaced and the link stays. When no temporary file can be made
// in the folder (not writable by the user) but the file itself is writable,
// the file is written in place and flushed. Throws PlatformError on failure.
void WriteSettingsFile(const std::string& path, const SettingsValues& v, const FormatSettings& fs);

// Where the settings file lives: VT_CFG.cfg beside the executable (in
// `programFolder`, ending in "/") when that folder can be written, or a file
// there already can, and the program is not an installed one
// (IsInstalledProgram); otherwise $XDG_CONFIG_HOME/vantaro/VT_CFG.cfg (else
// ~/.config/vantaro/VT_CFG.cfg), whose folder is made when missing.
std::string SettingsFilePath(const std::string& programFolder);

// The archive folder (EDDBPOS) before the user chooses one: the program's
// folder for a build or an unpacked copy (the archive may sit beside it),
// the user's home folder for an installed program, whose folder holds only
// the program. Ends with "/".
std::string DefaultArchiveFolder(const std::string& programFolder);

} // namespace vt
