// vantaro-cli scan MEDIUM [--archive DIR] [--no-res] [--ext LIST]
// [--any-format] [--orphans] [--quiet]: the media scan of MEDIUM, one line
// per title in the order found, then the title count as the list window's
// status bar shows it. With --orphans, instead: one line per sidecar file
// whose film is gone (folder, name, the film it most likely belongs to, or
// "-"), then their count. --ext chooses the video types listed ("avi,mkv,mp4"; AVI alone
// without it), --any-format finds a title's record in the archive whatever
// its extension. While it runs, a terminal on stderr shows a progress line
// (not with --quiet).
#include <cstdio>

#include "cli/MediaCli.h"

namespace vt::cli {

namespace {

int RunScan(const std::vector<std::string>& args)
{
    MediaArgs a;
    if (int rc = ParseMediaArgs("scan", args, {"--archive", "--no-res", "--ext", "--any-format", "--orphans", "--quiet"}, a); rc >= 0)
        return rc;
    ProgramState state;
    bool stopped = false;
    int skipped = 0;
    if (int rc = RunMediaScan(a, state, stopped, skipped); rc >= 0)
        return rc;
    if (a.orphans) {
        for (const auto& o : state.Orphans)
            PrintRecord({o.folder, o.name, o.likelyFilm.empty() ? "-" : o.likelyFilm});
        PrintRecord({OrphanCountText(state)});
    } else {
        for (const auto& t : state.MediaTitles)
            PrintRecord(MediaColumns(t));
        PrintRecord({MediaCountText(state)});
    }
    FlushRecords();
    return skipped > 0 ? kExitFailed : kExitOk;
}

const RegisterSubcommand reg({"scan", "scan MEDIA [--archive DIR] [--no-res] [--ext avi,mkv,...] [--any-format] [--orphans] [--quiet]",
                              "scansione titoli video del media: titolo, MB, data, cartella, DB, risoluzione; "
                              "--orphans: i file collegati rimasti senza film",
                              RunScan});

} // namespace

} // namespace vt::cli
