// vantaro-cli: the program's logic from a terminal or a script.
#include <cstdio>
#include <string>
#include <vector>

#include "app/Version.h"
#include "cli/Cli.h"
#include "platform/Signals.h"
#include "platform/Error.h"
#include "platform/ProgressLine.h"

namespace vt::cli {

namespace {
std::vector<Subcommand>& Registry()
{
    static std::vector<Subcommand> r;
    return r;
}

std::string HelpText()
{
    std::string text = "uso: vantaro-cli SOTTOCOMANDO [ARGOMENTI...]\n"
                       "     vantaro-cli --version | --help\n\nSottocomandi:\n";
    // The summary beside a short usage, below a long one: the usage always
    // ends at two blanks or at the end of its line (the shell completion
    // reads it so).
    for (const auto& c : Subcommands()) {
        std::string usage = c.usage;
        if (usage.size() < 34)
            usage.resize(34, ' ');
        else
            usage += "\n" + std::string(36, ' ');
        text += "  " + usage + " " + c.summary + "\n";
    }
    text += "\nOgni sottocomando accetta \"--\" prima dei percorsi: quel che segue non è un'opzione.\n"
            "Dati su stdout, un record per riga, campi separati da TAB. In ogni campo la barra\n"
            "rovesciata, il TAB, l'a capo (LF) e il ritorno carrello (CR) sono scritti \\\\, \\t, \\n\n"
            "e \\r, così un record è sempre una riga; gli altri byte dei nomi restano come sono.\n"
            "Messaggi su stderr. Uscita: 0 fatto, 1 fallito o incompleto (anche un errore di\n"
            "scrittura su stdout), 2 argomenti errati, 130 interrotto.\n";
    return text;
}

void PrintHelp(std::FILE* out)
{
    const std::string text = HelpText();
    if (out == stdout)
        WriteStdout(text);
    else
        std::fputs(text.c_str(), out);
}
} // namespace

RegisterSubcommand::RegisterSubcommand(Subcommand cmd) { Registry().push_back(std::move(cmd)); }

const std::vector<Subcommand>& Subcommands() { return Registry(); }

int UsageError(const std::string& subcommand, const std::string& message)
{
    ProgressLine::ClearActive();
    std::fprintf(stderr, "vantaro-cli: %s\n", message.c_str());
    for (const auto& c : Subcommands())
        if (c.name == subcommand) {
            std::fprintf(stderr, "uso: vantaro-cli %s\n", c.usage.c_str());
            return kExitUsage;
        }
    PrintHelp(stderr);
    return kExitUsage;
}

int Failure(const std::string& message)
{
    ProgressLine::ClearActive();
    std::fprintf(stderr, "vantaro-cli: %s\n", message.c_str());
    return kExitFailed;
}

int ParsePathArgs(const std::string& subcommand, const std::vector<std::string>& args,
                  const std::string& missingText, std::vector<std::string>& paths)
{
    bool optionsEnd = false;
    for (const auto& a : args) {
        if (!optionsEnd && a == "--") {
            optionsEnd = true;
            continue;
        }
        if (!optionsEnd && a.size() > 1 && a[0] == '-')
            return UsageError(subcommand, "opzione sconosciuta: " + a);
        paths.push_back(a);
    }
    if (paths.empty())
        return UsageError(subcommand, missingText);
    return -1;
}

int ParseOnePathArg(const std::string& subcommand, const std::vector<std::string>& args,
                    const std::string& missingText, std::string& path)
{
    std::vector<std::string> paths;
    if (int rc = ParsePathArgs(subcommand, args, missingText, paths); rc >= 0)
        return rc;
    if (paths.size() > 1)
        return UsageError(subcommand, "un solo percorso, per favore");
    path = paths[0];
    return -1;
}

} // namespace vt::cli

namespace {
int RunCli(const std::vector<std::string>& args)
{
    using namespace vt::cli;
    if (args.empty()) {
        PrintHelp(stderr);
        return kExitUsage;
    }
    const std::string& first = args[0];
    if (first == "--version") {
        WriteStdout(vt::MainCaption() + "\n");
        return kExitOk;
    }
    if (first == "--help" || first == "-h") {
        PrintHelp(stdout);
        return kExitOk;
    }
    for (const auto& c : Subcommands()) {
        if (c.name == first) {
            try {
                return c.run(std::vector<std::string>(args.begin() + 1, args.end()));
            } catch (const std::exception& e) {
                return Failure(e.what());
            }
        }
    }
    return UsageError(first, "sottocomando sconosciuto: " + first);
}
} // namespace

int main(int argc, char** argv)
{
    // A closed pipe or a file-size limit makes a write fail with its reason
    // instead of killing the command in the middle of its work.
    vt::IgnoreWriteSignals();
    // Whatever the subcommand did, stdout is checked here once more: data
    // that never reached it is a failure, not a success.
    return vt::cli::FinishStdout(RunCli(std::vector<std::string>(argv + 1, argv + argc)));
}
