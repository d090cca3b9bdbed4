// vantaro-cli verify [--checksums NAME] [--ext LIST] FOLDER: reads every
// file named in the checksum file FOLDER/NAME (vantaro.xxh128 unless given)
// back from the disk and compares it with its line. One record per file:
// "ok|differs|missing|unreadable TAB PATH" (the path as the checksum file
// gives it), then "nochecksum TAB PATH" for each video file (--ext, AVI
// unless given) of the folder that no line names; the counts and the read
// speed on stderr. Exit 1 when any file is not ok or a line of the checksum
// file cannot be read, 130 on Ctrl-C.
#include <cstdio>
#include <unistd.h>

#include "cli/Cli.h"
#include "cli/MediaCli.h"
#include "platform/Text.h"
#include "copy/ChecksumFile.h"
#include "platform/ConsoleUi.h"
#include "platform/Files.h"
#include "platform/ProgressLine.h"
#include "platform/Regional.h"

namespace vt::cli {

namespace {

// Prints each file's record as it is checked, with a progress line on a
// terminal: the file and the read speed.
class PrintingCheck : public CountingCheckMonitor {
public:
    explicit PrintingCheck(bool quiet) : line_(STDERR_FILENO, ProgressLine::WantedOnStderr(quiet)) {}
    void FileChecked(const SummedFile& f) override
    {
        line_.Clear();
        PrintRecord({SumStateWord(f.state), f.path});
        FlushRecords();
        if (!f.reason.empty())
            std::fprintf(stderr, "vantaro-cli: %s: %s\n", EscapeField(f.path).c_str(), f.reason.c_str());
    }
    bool CancelRequested() override { return ConsoleUi::Interrupted(); }
    void Clear() { line_.Clear(); }

private:
    void Progressed(bool) override
    {
        if (line_.Due())
            line_.Show("verifica  " + SpeedText(ItalianFormat()), File());
    }

    ProgressLine line_;
};

int RunVerify(const std::vector<std::string>& args)
{
    std::string name = kChecksumFileName;
    std::vector<std::string> paths;
    bool optionsEnd = false, quiet = false;
    VideoTypes types;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!optionsEnd && a == "--") {
            optionsEnd = true;
        } else if (!optionsEnd && a == "--checksums") {
            if (i + 1 >= args.size())
                return UsageError("verify", "manca il nome del file dopo --checksums");
            name = args[++i];
        } else if (!optionsEnd && a.rfind("--checksums=", 0) == 0) {
            name = a.substr(12);
        } else if (!optionsEnd && a == "--ext") {
            if (i + 1 >= args.size())
                return UsageError("verify", "--ext vuole le estensioni, per esempio: avi,mkv,mp4");
            if (int rc = ParseVideoTypesArg("verify", args[++i], types); rc >= 0)
                return rc;
        } else if (!optionsEnd && a == "--quiet") {
            quiet = true;
        } else if (!optionsEnd && a.size() > 1 && a[0] == '-') {
            return UsageError("verify", "opzione sconosciuta: " + a);
        } else {
            paths.push_back(a);
        }
    }
    if (paths.empty())
        return UsageError("verify", "manca la cartella da verificare");
    if (paths.size() > 1)
        return UsageError("verify", "una sola cartella per volta");
    if (!ValidChecksumFileName(name))
        return UsageError("verify", "nome del file dei checksum non valido: " + name);
    const std::string folder = paths[0];
    if (!DirectoryExists(folder))
        return UsageError("verify", "non è una cartella: " + folder);

    ConsoleUi::CatchInterrupt();
    PrintingCheck monitor(quiet);
    const FolderCheck c =
        CheckFolder(folder, name, monitor, [&types](std::string_view n) { return types.Matches(n); });
    monitor.Clear();
    if (!c.error.empty())
        return Failure(c.error);
    std::fprintf(stderr, "%s\n", PrintableText(FolderCheckText(folder, name, c, 0), true).c_str());
    if (c.cancelled)
        return kExitInterrupted;
    return c.AllOk() ? kExitOk : kExitFailed;
}

const RegisterSubcommand kVerify({"verify", "verify [--checksums NOME] [--ext avi,mkv,...] [--quiet] CARTELLA",
                                  "rilegge dal disco i file del file dei checksum di una cartella e li confronta",
                                  RunVerify});

} // namespace

} // namespace vt::cli
