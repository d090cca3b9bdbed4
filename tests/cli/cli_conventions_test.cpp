// What every subcommand of vantaro-cli shares: records escaped so that a
// name never splits a record or a field, a write error on stdout reported
// as a failure, "--" before paths and unknown options refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

#include "../selection/TempTree.h"
#include "support/TestSupport.h"

namespace {

using vt::test::Q;
using vt::test::TempTree;

struct CliResult {
    int status = -1;
    std::string out, err;
};

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs vantaro-cli in folder `cwd` with `args` (quoted for the shell);
// `stdoutTo` replaces the capture of stdout when given ("/dev/full").
CliResult Cli(const TempTree& t, const std::string& cwd, const std::string& args, const std::string& stdoutTo = {})
{
    const std::string out = t.Path(".out"), err = t.Path(".err");
    const std::string cmd = "cd " + Q(cwd) + " && " + Q(VT_CLI_PATH) + " " + args + " >" +
                            Q(stdoutTo.empty() ? out : stdoutTo) + " 2>" + Q(err);
    const int raw = std::system(cmd.c_str());
    CliResult r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = stdoutTo.empty() ? Slurp(out) : std::string();
    r.err = Slurp(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return r;
}

} // namespace

// A name holding a TAB, LF, CR or backslash comes out escaped in every
// subcommand that writes names, so each record stays one line of fields.
TEST(CliRecords, NamesAreEscapedInEveryRecord)
{
    TempTree t;
    const std::string m = t.Dir("m"), dest = t.Dir("dest");
    struct Name {
        std::string raw, escaped;
    } names[] = {
        {"tab\there", "tab\\there"},
        {"lf\nhere", "lf\\nhere"},
        {"cr\rhere", "cr\\rhere"},
        {"back\\slash", "back\\\\slash"},
    };
    std::string sizeArgs, copyArgs;
    for (const auto& n : names) {
        t.File("m/" + n.raw + ".avi", 3);
        sizeArgs += " " + Q(m + "/" + n.raw + ".avi");
    }
    const std::string one = Q(m + "/" + names[0].raw + ".avi");

    struct Case {
        const char* what;
        std::string args;
        bool allNames; // every name is in the output, else only the first
    } cases[] = {
        {"list", "list " + Q(m), true},
        {"size", "size" + sizeArgs, true},
        {"scan", "scan --no-res " + Q(m), true},
        {"dupes", "dupes --no-res " + Q(m), true},
        {"rename-plan", "rename-plan " + Q(m), true},
        {"check", "check " + Q(m) + " --archive " + Q(std::string(VT_TEST_DATA) + "/archive/cinarca"), true},
        {"copy", "copy --verify --checksums vantaro.xxh128 --to " + Q(dest) + " " + one, false},
        {"verify", "verify " + Q(dest), false}, // the checksum file the copy wrote
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CliResult r = Cli(t, t.root(), c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        for (const auto& n : names) {
            if (!c.allNames && &n != &names[0])
                continue;
            EXPECT_NE(r.out.find(n.escaped), std::string::npos) << r.out;
            if (n.raw.find('\\') == std::string::npos) {
                EXPECT_EQ(r.out.find(n.raw), std::string::npos) << r.out;
            }
        }
    }

    // The exact record, and a copy's target path escaped as a whole.
    CliResult r = Cli(t, t.root(), "list " + Q(m));
    EXPECT_EQ(r.out, "back\\\\slash.avi\tfile\t3\ncr\\rhere.avi\tfile\t3\nlf\\nhere.avi\tfile\t3\ntab\\there.avi\tfile\t3\n");
    EXPECT_TRUE(std::filesystem::exists(dest + "/tab\there.avi"));

    // --help says so.
    r = Cli(t, t.root(), "--help");
    EXPECT_NE(r.out.find("\\\\, \\t, \\n\ne \\r"), std::string::npos) << r.out;
}

// Data that never reached stdout is a failure: exit 1 and a message, for
// every subcommand; the work itself is still done (a copy copies).
TEST(CliRecords, WriteErrorOnStdoutFails)
{
    TempTree t;
    const std::string m = t.Dir("m"), dest = t.Dir("dest");
    std::filesystem::copy_file(std::string(VT_TEST_DATA) + "/media/vga.avi", m + "/Film.avi");
    const std::string archive = std::string(VT_TEST_DATA) + "/archive/cinarca";
    const std::string cases[] = {
        "list " + Q(m),
        "size " + Q(m),
        "scan " + Q(m),
        "dupes " + Q(m),
        "rename-plan " + Q(m),
        "check " + Q(m) + " --archive " + Q(archive),
        "archive " + Q(archive),
        "key Film.avi",
        "info " + Q(m + "/Film.avi"),
        "copy --to " + Q(dest) + " " + Q(m + "/Film.avi"),
        "--help",
        "--version",
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args);
        CliResult r = Cli(t, t.root(), args, "/dev/full");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("stdout"), std::string::npos) << r.err;
    }
    EXPECT_TRUE(std::filesystem::exists(dest + "/Film.avi"));
}

// "--" ends the options of every subcommand, so a path may begin with "-";
// unknown options are usage errors (exit 2 with the usage on stderr).
TEST(CliArguments, OptionsEndAndUnknownOptions)
{
    TempTree t;
    t.Dir("-m");
    std::filesystem::copy_file(std::string(VT_TEST_DATA) + "/media/vga.avi", t.Path("-m/-Film.avi"));
    t.Dir("dest");
    const std::string archive = std::string(VT_TEST_DATA) + "/archive/cinarca";
    struct Case {
        std::string args;
        int status;
        const char* out; // a text the output holds; nullptr: no check
    } cases[] = {
        {"list -- -m", 0, "-Film.avi\tfile\t"},
        {"list --bogus -m", 2, nullptr},
        {"list -x", 2, nullptr},
        {"list -m", 2, nullptr},
        {"list -- -m -m", 2, nullptr},
        {"size -- -m/-Film.avi", 0, "\t-m/-Film.avi\n"},
        {"scan -- -m", 0, "-Film.avi\t"},
        {"dupes --no-res -- -m", 0, "\t-Film.avi\t"},
        {"dupes -- -m --no-res", 2, nullptr}, // after "--" no option
        {"dupes --bogus -- -m", 2, nullptr},
        {"rename-plan -- -m", 0, "-Film\t-Film\t\t\n"},
        {"rename-plan --apply -- -m", 0, nullptr},
        {"rename-plan -m", 2, nullptr},
        {"check --medium -m -- -m", 0, "\t-Film.avi\n"}, // an option's value is taken as it is
        {"check --no-date -- -m --archive " + Q(archive), 2, nullptr},
        {"check --archive " + Q(archive) + " -- -m", 0, "\t-Film.avi\n"},
        {"check --bogus -m --archive " + Q(archive), 2, nullptr},
        {"archive -- " + Q(archive), 0, "Records # : "},
        {"archive --bogus " + Q(archive), 2, nullptr},
        {"key -- -Film.avi", 0, nullptr},
        {"info -- -m/-Film.avi", 0, nullptr},
        {"copy --to dest -- -m/-Film.avi", 0, "/dest/-Film.avi\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        CliResult r = Cli(t, t.root(), c.args);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        if (c.out) {
            EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
        }
        if (c.status == 2) {
            EXPECT_NE(r.err.find("uso: vantaro-cli"), std::string::npos) << r.err;
        }
    }
    // key has no options: a name may begin with "-" even without "--".
    CliResult bare = Cli(t, t.root(), "key -Film.avi"), ended = Cli(t, t.root(), "key -- -Film.avi");
    EXPECT_EQ(bare.status, 0);
    EXPECT_EQ(ended.out, bare.out);
    EXPECT_EQ(std::count(ended.out.begin(), ended.out.end(), '\n'), 1);
}
