// vantaro-cli scan MEDIUM [--archive DIR] [--no-res] [--ext LIST]
// [--any-format] [--details] [--json|--csv] [--orphans] [--sidecar-ext LIST] [--quiet]: the media scan of MEDIUM, one line
// per title in the order found, then the title count as the list window's
// status bar shows it. With --orphans, instead: one line per sidecar file
// whose film is gone (folder, name, the film it most likely belongs to, or
// "-"), then their count. --ext chooses the video types listed ("avi,mkv,mp4"; AVI alone
// without it), --any-format finds a title's record in the archive whatever
// its extension. --details adds what is inside each title after its six
// fields (MediaExport.h); --json prints one JSON object per title instead
// of the records and the count, --csv the list as CSV. While it runs, a terminal on stderr shows a progress line
// (not with --quiet).
#include <cstdio>

#include "cli/MediaCli.h"
#include "media/MediaExport.h"

namespace vt::cli {

namespace {

int RunScan(const std::vector<std::string>& args)
{
    MediaArgs a;
    if (int rc = ParseMediaArgs("scan", args, {"--archive", "--no-res", "--ext", "--any-format", "--details", "--json", "--csv", "--orphans", "--sidecar-ext", "--quiet"}, a); rc >= 0)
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
    } else if (a.json) {
        for (const auto& t : state.MediaTitles)
            WriteStdout(MediaTitleJson(t) + "\n");
    } else if (a.csv) {
        WriteStdout(MediaTitlesCsv(state.MediaTitles));
    } else {
        for (const auto& t : state.MediaTitles) {
            std::vector<std::string> fields = MediaColumns(t);
            if (a.details) {
                const auto more = DetailFields(t.Details.get(), t.ExtSubs, t.Titolo);
                fields.insert(fields.end(), more.begin(), more.end());
            }
            PrintRecord(fields);
        }
        PrintRecord({MediaCountText(state)});
    }
    FlushRecords();
    return skipped > 0 ? kExitFailed : kExitOk;
}

const RegisterSubcommand reg({"scan", "scan MEDIA [--archive DIR] [--no-res] [--ext avi,mkv,...] [--any-format] [--details] [--json|--csv] [--orphans] [--sidecar-ext LISTA] [--quiet]",
                              "scansione titoli video del media: titolo, MB, data, cartella, DB, risoluzione "
                              "(con --details: durata, codec, lingue, HDR); --orphans: i file collegati rimasti senza film",
                              RunScan});

} // namespace

} // namespace vt::cli
