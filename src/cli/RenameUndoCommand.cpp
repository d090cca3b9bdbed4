// vantaro-cli rename-undo [--list] [PASS]: gives back the names of the last
// rename pass on record (or of pass PASS), from the journal the rename
// windows and `rename-plan --apply` write; with --list, the passes on
// record (number, time, folder, renames).
#include <cstdio>

#include "cli/Cli.h"
#include "platform/Text.h"
#include "rename/RenameJournal.h"

namespace vt::cli {

namespace {

constexpr const char* kName = "rename-undo";

int Run(const std::vector<std::string>& args)
{
    bool list = false;
    std::int64_t pass = 0;
    for (const std::string& a : args) {
        if (a == "--list") {
            list = true;
        } else if (!a.empty() && a.size() <= 18 && a.find_first_not_of("0123456789") == std::string::npos &&
                   pass == 0 && std::stoll(a) > 0) {
            pass = std::stoll(a);
        } else {
            return UsageError(kName, "argomento non valido: " + a);
        }
    }
    RenameJournal journal;
    if (list) {
        for (const PassInfo& p : ListPasses(journal))
            PrintRecord({std::to_string(p.pass), p.time, p.folder, std::to_string(p.renames)});
        return FinishStdout(kExitOk);
    }
    const UndoResult r = UndoPass(journal, pass);
    if (r.pass == 0)
        return Failure(pass == 0 ? "nessuna rinomina da annullare"
                                 : "rinomina n. " + std::to_string(pass) + " non trovata nel registro");
    PrintRecord({std::to_string(r.pass), std::to_string(r.restored)});
    for (const std::string& l : r.leftAlone)
        std::fprintf(stderr, "vantaro-cli: non ripristinato: %s\n", PrintableText(EscapeField(l)).c_str());
    return FinishStdout(r.leftAlone.empty() ? kExitOk : kExitFailed);
}

const RegisterSubcommand reg{{kName, "rename-undo [--list] [PASSATA]",
                              "annulla l'ultima rinomina registrata (o la passata indicata); --list le elenca",
                              Run}};

} // namespace

} // namespace vt::cli
