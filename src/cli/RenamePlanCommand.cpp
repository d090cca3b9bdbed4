// vantaro-cli rename-plan FOLDER [options]: the proposals of the assisted
// rename window for the AVI files of a folder, each film's sidecar files
// under it ("collegato", old name, new name), and with --apply the rename
// of every row whose new file name differs from the file's name, each film
// with its sidecars as one (--no-sidecars: the films alone).
#include <cstdio>
#include <cstring>

#include "cli/Cli.h"
#include "cli/MediaCli.h"
#include "platform/Text.h"
#include "platform/Error.h"
#include "platform/ShellRows.h"
#include "rename/AutoRename.h"

namespace vt::cli {

namespace {

constexpr const char* kName = "rename-plan";

int Run(const std::vector<std::string>& args)
{
    AutoOptions options;
    bool apply = false;
    bool withSidecars = true;
    SidecarTypes sidecarTypes;
    std::string folder;
    bool haveFolder = false;
    bool optionsEnd = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool option = !optionsEnd && a.size() > 1 && a[0] == '-';
        if (!option) {
            if (haveFolder)
                return UsageError(kName, "una cartella sola");
            folder = a;
            haveFolder = true;
        } else if (a == "--") {
            optionsEnd = true;
        } else if (a == "--keep-dots") {
            options.dotsToBlanks = false;
        } else if (a == "--case") {
            if (i + 1 >= args.size())
                return UsageError(kName, "--case vuole asis, first, upper o lower");
            const std::string& v = args[++i];
            if (v == "asis")
                options.letterCase = TitleCase::AsIs;
            else if (v == "first")
                options.letterCase = TitleCase::FirstUpper;
            else if (v == "upper")
                options.letterCase = TitleCase::Upper;
            else if (v == "lower")
                options.letterCase = TitleCase::Lower;
            else
                return UsageError(kName, "--case vuole asis, first, upper o lower: " + v);
        } else if (a == "--no-dvd") {
            options.markDvd = false;
        } else if (a == "--dvd-upper") {
            options.dvdMarking = DvdMarking::Capitals;
        } else if (a == "--no-cd") {
            options.markCd = false;
        } else if (a == "--no-sidecars") {
            withSidecars = false;
        } else if (a == "--sidecar-ext") {
            if (int rc = ParseSidecarExtArg(kName, args, i, sidecarTypes); rc >= 0)
                return rc;
        } else if (a == "--apply") {
            apply = true;
        } else {
            return UsageError(kName, "opzione sconosciuta: " + a);
        }
    }
    if (!haveFolder)
        return UsageError(kName, "serve una cartella");

    FolderRows shell(folder); // an unreadable folder throws: exit 1 with its text
    std::vector<TRenameRow> rows = RenameRowsOf(shell, VideoTypes(), withSidecars ? &sidecarTypes : nullptr);
    ApplyAutoFunctions(rows, options);
    for (const auto& r : rows) {
        PrintRecord({r.OldTitle, r.NewTitle, r.CDMark, r.DVDMark});
        for (const auto& s : r.Sidecars)
            PrintRecord({"collegato", s, r.NewSidecarName(s)});
    }
    if (!apply)
        return kExitOk;

    for (auto& r : rows)
        r.Ticked = r.NewFileName() != r.FileName;
    // On record before it is made, so that `rename-undo` can give it back.
    RenameJournal journal;
    RenamePassResult pass = RenameTickedRows(rows, shell.FolderPath(), &journal);
    for (std::size_t k = 0; k < pass.failedRows.size(); ++k) {
        const TRenameRow& r = rows[static_cast<std::size_t>(pass.failedRows[k])];
        PrintRecord({"failed", r.FileName, r.NewFileName()});
    }
    FlushRecords();
    // Why each one failed, with the system's name of the error for scripts.
    for (std::size_t k = 0; k < pass.failedRows.size(); ++k) {
        const TRenameRow& r = rows[static_cast<std::size_t>(pass.failedRows[k])];
        const int err = pass.failedErrors[k];
        const char* code = strerrorname_np(err);
        const std::string& clash = pass.failedClashes[k];
        const std::string why = clash.empty() ? SystemErrorText(err)
                                              : "il nome " + EscapeField(clash) +
                                                    " è già preso, nessun file del gruppo rinominato";
        std::fprintf(stderr, "vantaro-cli: %s -> %s: %s (%s)\n", PrintableText(EscapeField(r.FileName)).c_str(),
                     PrintableText(EscapeField(r.NewFileName())).c_str(), PrintableText(why).c_str(),
                     code ? code : "?");
    }
    if (pass.Failed() == 0)
        return kExitOk;
    // The window's text, its carriage return made a line feed, so that on a
    // terminal the second line does not overwrite the first.
    std::fprintf(stderr, "%s\n", PrintableText(RenameFailedMessage(pass.Failed()), true).c_str());
    return kExitFailed;
}

const RegisterSubcommand reg{
    {kName,
     "rename-plan CARTELLA [--keep-dots] [--case asis|first|upper|lower] [--no-dvd] [--dvd-upper] [--no-cd] "
     "[--no-sidecars] [--sidecar-ext LISTA] [--apply]",
     "titoli proposti dalla rinomina assistita (titolo, nuovo titolo, CD, DVD) e i file collegati; --apply rinomina",
     Run}};

} // namespace

} // namespace vt::cli
