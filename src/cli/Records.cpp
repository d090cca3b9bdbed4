// The records on stdout: every field escaped so that a record is one line
// and a name never splits a field, and one watch over stdout, so that a
// write error (a full disk, /dev/full) is never an exit status 0.
#include <cerrno>
#include <cstdio>

#include "cli/Cli.h"
#include "platform/Error.h"
#include "platform/Text.h"

namespace vt::cli {

namespace {
int gStdoutError = 0; // errno of the first failed write, 0 while all is well

// Notes the first failure and says so at once on stderr.
void NoteStdoutError(int err)
{
    if (gStdoutError != 0)
        return;
    gStdoutError = err != 0 ? err : EIO;
    std::fprintf(stderr, "vantaro-cli: scrittura dei risultati su stdout non riuscita: %s\n",
                 SystemErrorText(gStdoutError).c_str());
}
} // namespace

std::string EscapeField(std::string_view field) { return EscapeRecordField(field); }

void PrintRecord(const std::vector<std::string>& fields)
{
    std::string line = JoinRecord(fields);
    line += '\n';
    WriteStdout(line);
}

void WriteStdout(std::string_view text)
{
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::ferror(stdout))
        NoteStdoutError(errno);
}

bool FlushRecords()
{
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        NoteStdoutError(errno);
    return gStdoutError == 0;
}

int FinishStdout(int status)
{
    if (FlushRecords())
        return status;
    return status == kExitOk ? kExitFailed : status;
}

} // namespace vt::cli
