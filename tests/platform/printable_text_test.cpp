// Names shown to a person: in the messages on stderr and in the message
// boxes a name's control characters never act; the records on stdout keep
// their own escaping, byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

#include "../selection/TempTree.h"
#include "platform/Text.h"
#include "support/TestSupport.h"

using namespace vt;

TEST(PrintableText, ControlsAndBrokenUtf8BecomeAQuestionMark)
{
    struct Case {
        std::string text;
        bool lines;
        std::string want;
    };
    const Case cases[] = {
        {"Il Gladiatore.avi", false, "Il Gladiatore.avi"},
        {"Citt\xc3\xa0 \xe6\x97\xa5\xe6\x9c\xac.mkv", false, "Citt\xc3\xa0 \xe6\x97\xa5\xe6\x9c\xac.mkv"},
        {"\033[2J\033]0;x\a\x7f", false, "?[2J?]0;x??"},
        {"\xc2\x9b" "31m", false, "?31m"},                      // C1 CSI
        {"a\xe2\x80\xae" "b\xe2\x80\xa8" "c", false, "a?b?c"},   // reordering, line separator
        {"\xff\xfe" "a\xe0\x80\xaf", false, "??a???"},         // stray and overlong bytes
        {"a\tb\nc\rd", false, "a?b?c?d"},                       // one line
        // A message of several lines keeps them; a CR breaks a line.
        {"a\tb\nc\rd\r\ne", true, "a\tb\nc\nd\ne"},
        {"x\033[2J\ny", true, "x?[2J\ny"},
        {"", true, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrintableText(c.text, c.lines), c.want) << c.text;
}

namespace {

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(PrintableText, MessagesOnStderrShowNamesEscapedAndRecordsKeepTheirBytes)
{
    using vt::test::Q;
    vt::test::TempTree t;
    const std::string evil = "D\033[2J\a", shown = "D?[2J?";
    t.Dir("src/" + evil);
    t.Dir("dst");
    ASSERT_EQ(mkfifo(t.Path("src/" + evil + "/tubo\033]0;x.avi").c_str(), 0644), 0);
    const struct {
        std::string args;
        int status;
        std::string message; // what stderr must hold
    } cases[] = {
        // A message of the copy (ConsoleUi), a failure, a usage error.
        {"copy --to " + Q(t.Path("dst")) + " " + Q(t.Path("src")), 1,
         "errore: Impossibile copiare " + t.Path("src/" + shown + "/tubo?]0;x.avi")},
        {"scan " + Q(t.Path("manca/" + evil)), 1, "vantaro-cli: cartella non trovata: " + t.Path("manca/" + shown)},
        {"verify " + Q(t.Path(evil)), 2, "vantaro-cli: non \xc3\xa8 una cartella: " + t.Path(shown)},
    };
    for (const auto& c : cases) {
        const std::string out = t.Path("out"), err = t.Path("err");
        const int raw = std::system((Q(VT_CLI_PATH) + " " + c.args + " >" + Q(out) + " 2>" + Q(err)).c_str());
        const std::string e = Slurp(err);
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, c.status) << c.args << "\n" << e;
        EXPECT_NE(e.find(c.message), std::string::npos) << e;
        EXPECT_EQ(e.find_first_of("\033\a"), std::string::npos) << e;
    }
    // On stdout a name keeps every byte but the four a record escapes.
    t.Dir("lista");
    t.File("lista/Film\033[1m\t.avi", 10);
    const vt::test::CliRun r = vt::test::RunCli("scan --no-res " + Q(t.Path("lista")));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Film\033[1m\\t.avi\t", 0), 0u) << r.out;
}
