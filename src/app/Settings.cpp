#include "app/Settings.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "catalog/Postgres.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/ProgramFiles.h"
#include "platform/TextCodec.h"

namespace vt {

namespace {
const char* OnOff(bool on, const char* yes, const char* no) { return on ? yes : no; }
} // namespace

std::vector<std::string> FormatSettingsLines(const SettingsValues& v, const FormatSettings& fs)
{
    return {
        v.player,
        OnOff(v.verifInFile, "Verif_Files_Sel_ON", "Verif_Files_Sel_OFF"),
        OnOff(v.verifInDest, "Verif_Dest_Sel_ON", "Verif_Dest_Sel_OFF"),
        OnOff(v.overwrite, "OverWrite", "SkipFileOnDest"),
        FloatToStr(v.minMb, fs),
        OnOff(v.fileByFile, "FileByFile", "AllList"),
        OnOff(v.vocal, "Vocal_ON", "Vocal_OFF"),
        v.archiveFolder,
        std::to_string(v.checkType),
        OnOff(v.testDate, "TestDataFile_SI", "TestDataFile_NO"),
        OnOff(v.testSize, "TestDimFile_SI", "TestDimFile_NO"),
        OnOff(v.testResolution, "TestRis_SI", "TestRis_NO"),
        OnOff(v.deletePermanently, "EliminaDefinitivamente_SI", "EliminaDefinitivamente_NO"),
        v.catalogFile,
        OnOff(v.verifyCopy, "VerificaCopia_SI", "VerificaCopia_NO"),
        OnOff(v.checksumFiles, "FileChecksum_SI", "FileChecksum_NO"),
        v.videoTypes,
        OnOff(v.anyFormat, "AltroFormato_SI", "AltroFormato_NO"),
        OnOff(v.windowsNames, "NomiWindows_SI", "NomiWindows_NO"),
        OnOff(v.buttonText, "PulsantiConTesto", "PulsantiSoloIcone"),
        OnOff(v.copyTogether, "CopiaInsieme_SI", "CopiaInsieme_NO"),
    };
}

std::string FormatSettingsFile(const SettingsValues& v, const FormatSettings& fs)
{
    std::string out;
    for (const auto& line : FormatSettingsLines(v, fs))
        out += line + "\r\n";
    return out;
}

SettingsReadResult ParseSettingsLines(const std::vector<std::string>& lines, const SettingsValues& current,
                                      const FormatSettings& fs)
{
    SettingsReadResult r;
    r.values = current;
    SettingsValues& v = r.values;
    for (int n = 1; n <= kSettingsLines; ++n) {
        const std::string empty;
        const std::string& line = static_cast<std::size_t>(n) <= lines.size() ? lines[static_cast<std::size_t>(n - 1)] : empty;
        try {
            switch (n) {
            case 1: v.player = line; break;
            case 2: v.verifInFile = line == "Verif_Files_Sel_ON"; break;
            case 3: v.verifInDest = line == "Verif_Dest_Sel_ON"; break;
            case 4: v.overwrite = line == "OverWrite"; break;
            case 5: v.minMb = StrToFloat(line, fs); break;
            case 6:
                // "FileByFile" checks the file-by-file mode; any other word
                // unchecks the list mode, which leaves file-by-file checked.
                v.fileByFile = true;
                break;
            case 7: v.vocal = line == "Vocal_ON"; break;
            case 8: v.archiveFolder = line; break;
            case 9: {
                int index = StrToInt(line);
                v.checkType = (index >= 0 && index < kCheckTypeItems) ? index : -1;
                break;
            }
            case 10: v.testDate = line == "TestDataFile_SI"; break;
            case 11: v.testSize = line == "TestDimFile_SI"; break;
            case 12: v.testResolution = line == "TestRis_SI"; break;
            case 13: v.deletePermanently = line == "EliminaDefinitivamente_SI"; break;
            case 14: v.catalogFile = line; break;
            case 15: v.verifyCopy = line == "VerificaCopia_SI"; break;
            case 16: v.checksumFiles = line == "FileChecksum_SI"; break;
            case 17: v.videoTypes = line.empty() ? kDefaultVideoTypes : line; break;
            case 18: v.anyFormat = line == "AltroFormato_SI"; break;
            case 19: v.windowsNames = line == "NomiWindows_SI"; break;
            // Older files end before this line: their buttons get the text.
            case 20: v.buttonText = line != "PulsantiSoloIcone"; break;
            case 21: v.copyTogether = line == "CopiaInsieme_SI"; break;
            }
        } catch (const PlatformError& e) {
            r.error = e.what();
            return r;
        }
        r.linesApplied = n;
    }
    return r;
}

SettingsReadResult ReadSettingsFile(const std::string& path, const SettingsValues& current, const FormatSettings& fs)
{
    // Each line is decoded by itself: an old file edited by hand may hold
    // one Windows-1252 line (an accented folder) among UTF-8 ones, and
    // that line must not garble the others. A byte-order mark goes first,
    // or it would stay in the player path of line 1. Only a regular file is
    // read, so a FIFO under the name cannot hang the start-up.
    const std::string bytes = ReadRegularFile(path);
    std::vector<std::string> lines = SplitTextLines(DropUtf8Bom(bytes));
    for (auto& line : lines)
        line = DecodeLegacyText(line);
    SettingsReadResult r = ParseSettingsLines(lines, current, fs);
    if (!r.ok())
        r.error = "File delle impostazioni \"" + path + "\", riga " + std::to_string(r.linesApplied + 1) + ": " +
                  r.error;
    return r;
}

namespace {

// The file a save writes: a symbolic link is followed to the file it
// names (also through further links, and also when that file does not
// exist yet), so the save replaces that file beside it and the link stays
// a link.
std::string SaveTarget(const std::string& path)
{
    std::string p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return p;
        std::vector<char> buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        const ssize_t n = readlink(p.c_str(), buf.data(), buf.size());
        if (n < 0)
            ThrowSystemError(errno, path);
        const std::string target(buf.data(), static_cast<std::size_t>(n));
        p = !target.empty() && target.front() == PathDelim ? target : ExtractFilePath(p) + target;
    }
    ThrowSystemError(ELOOP, path);
}

// Writes over the file where it stands: the last resort for a folder in
// which no temporary file can be made while the file itself may be
// written. The bytes go in from the start, the rest is cut and the file
// is flushed to the disk.
void WriteInPlace(const std::string& path, std::string_view data)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        ThrowSystemError(errno, path);
    auto fail = [&](int err) {
        close(fd);
        ThrowSystemError(err, path);
    };
    // A fresh descriptor writes from the start of the file.
    if (int err = WriteAll(fd, data); err != 0)
        fail(err);
    if (ftruncate(fd, static_cast<off_t>(data.size())) != 0 || fsync(fd) != 0)
        fail(errno);
    if (close(fd) != 0)
        ThrowSystemError(errno, path);
}

} // namespace

void WriteSettingsFile(const std::string& path, const SettingsValues& v, const FormatSettings& fs)
{
    // The settings file is plain text beside the program: a server's
    // password belongs in ~/.pgpass, or is asked for each run.
    if (IsPostgresUri(v.catalogFile) && UriHasPassword(v.catalogFile))
        throw PlatformError("L'indirizzo del catalogo contiene una password: toglierla e metterla in ~/.pgpass (o "
                            "lasciare che il programma la chieda); impostazioni non salvate");
    const std::string target = SaveTarget(path);
    const std::string data = FormatSettingsFile(v, fs);
    try {
        WriteFileAtomic(target, data);
        return;
    } catch (const PlatformError&) {
        // No temporary file could be made in the folder (the program's
        // folder may be read-only to the user while the file is not):
        // then the file is written where it stands. Any other failure
        // (a full disk) keeps the old file whole and is reported.
        const std::string folder = ExtractFilePath(target);
        if (!FileExists(target) || access(folder.empty() ? "." : folder.c_str(), W_OK) == 0 ||
            access(target.c_str(), W_OK) != 0)
            throw;
    }
    WriteInPlace(target, data);
}

std::string SettingsFilePath(const std::string& programFolder)
{
    const std::string beside = programFolder + "VT_CFG.cfg";
    // An installed program never writes beside itself, also when run by
    // root, for whom every folder can be written.
    if (!IsInstalledProgram(programFolder) && (access(programFolder.empty() ? "." : programFolder.c_str(), W_OK) == 0 || access(beside.c_str(), W_OK) == 0))
        return beside;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    const std::string base = config && config[0] == '/' ? std::string(config)
                                                        : std::string(home && *home ? home : "") + "/.config";
    // The per-user folder is made here, so that the first save finds it;
    // failing that, the save says why.
    mkdir(base.c_str(), 0700);
    mkdir((base + "/vantaro").c_str(), 0700);
    return base + "/vantaro/VT_CFG.cfg";
}

std::string DefaultArchiveFolder(const std::string& programFolder)
{
    if (!IsInstalledProgram(programFolder))
        return programFolder;
    const char* home = std::getenv("HOME");
    std::string folder = home && home[0] == '/' ? home : "/";
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace vt
