// vantaro-cli key NAME...: the smart title key of each name, one a line.
#include "archive/TitleKey.h"
#include "cli/Cli.h"

namespace vt::cli {

namespace {

int RunKey(const std::vector<std::string>& args)
{
    // Names may begin with "-": key has no options, so only a first "--"
    // (kept for scripts that put it before every list of names) is dropped.
    const std::size_t first = !args.empty() && args[0] == "--" ? 1 : 0;
    if (args.size() <= first)
        return UsageError("key", "manca il nome");
    for (std::size_t i = first; i < args.size(); ++i)
        PrintRecord({SmartTitleKey(args[i])});
    return kExitOk;
}

const RegisterSubcommand reg({"key", "key NOME...", "chiave titolo smart di ogni nome", RunKey});

} // namespace

} // namespace vt::cli
