// vantaro-cli info [--ext LIST] FILE...: for each file the text the main
// window's status label shows when that file alone is selected: its title
// key and frame size for a video file (".avi", or one of the types of
// --ext: "avi,mkv,mp4"), "n.a." for any other. --details adds what is
// inside the file (MediaExport.h) after that text; --json prints one JSON
// object per file instead.
#include <cstdio>

#include "app/ProgramState.h"
#include "cli/MediaCli.h"
#include "media/MediaExport.h"
#include "media/SelectionInfo.h"
#include <fcntl.h>
#include "platform/Error.h"

namespace vt::cli {

namespace {

int RunInfo(const std::vector<std::string>& args)
{
    // --ext LIST before the files (and before a "--").
    VideoTypes types;
    bool details = false, json = false;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--") {
            rest.insert(rest.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
            break;
        }
        if (args[i] == "--details" || args[i] == "--json") {
            (args[i] == "--json" ? json : details) = true;
            continue;
        }
        if (args[i] != "--ext") {
            rest.push_back(args[i]);
            continue;
        }
        if (i + 1 >= args.size())
            return UsageError("info", "--ext vuole le estensioni, per esempio: avi,mkv,mp4");
        if (int rc = ParseVideoTypesArg("info", args[++i], types); rc >= 0)
            return rc;
    }
    std::vector<std::string> files;
    if (int rc = ParsePathArgs("info", rest, "manca il file", files); rc >= 0)
        return rc;

    ProgramState state;
    int status = kExitOk;
    for (const auto& file : files) {
        // Folder and name as the shell list gives them; a bare name is in
        // the working folder.
        const auto slash = file.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash);
        const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
        try {
            const std::string text = AviInfoText(state, folder, name, types);
            if (json || details) {
                const MediaDetails d = ReadMediaDetailsAt(AT_FDCWD, file.c_str());
                if (json) {
                    WriteStdout("{\"file\":" + JsonString(file) + ",\"info\":" + JsonString(text) + "," +
                                DetailsJsonMembers(&d, "", name) + "}\n");
                    continue;
                }
                std::vector<std::string> fields{text};
                const auto more = DetailFields(&d, "", name);
                fields.insert(fields.end(), more.begin(), more.end());
                PrintRecord(fields);
                continue;
            }
            PrintRecord({text});
        } catch (const PlatformError& e) {
            FlushRecords();
            Failure(e.what()); // the message names the file
            status = kExitFailed;
        }
    }
    FlushRecords();
    return status;
}

const RegisterSubcommand reg({"info", "info [--ext avi,mkv,...] [--details] [--json] FILE...",
                              "chiave titolo e risoluzione di un file video, come nella barra di stato",
                              RunInfo});

} // namespace

} // namespace vt::cli
