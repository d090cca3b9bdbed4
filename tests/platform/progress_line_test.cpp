#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

#include "platform/ProgressLine.h"

using namespace vt;
using namespace std::chrono_literals;

namespace {

// Everything written so far to the other end of a pipe or a terminal.
std::string Drain(int fd)
{
    std::string out;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            return out;
        out.append(buf, static_cast<std::size_t>(n));
    }
}

struct Pipe {
    int fds[2] = {-1, -1};
    Pipe()
    {
        EXPECT_EQ(pipe2(fds, O_NONBLOCK), 0);
    }
    ~Pipe()
    {
        close(fds[0]);
        close(fds[1]);
    }
};

struct FakeClock {
    std::chrono::steady_clock::time_point now{};
    ProgressLine::Clock Fn()
    {
        return [this] { return now; };
    }
};

} // namespace

TEST(ProgressLine, RedrawsAtMostTenTimesASecond)
{
    Pipe p;
    FakeClock clock;
    int shown = 0;
    {
        ProgressLine line(p.fds[1], true, clock.Fn());
        for (int ms = 0; ms < 1000; ++ms) {
            clock.now += 1ms;
            if (line.Due())
                ++shown;
            line.Show("file " + std::to_string(ms), "nome.avi");
        }
    }
    const std::string out = Drain(p.fds[0]);
    // One carriage return a redraw, two more for the erasing at the end.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\r'), shown + 2);
    EXPECT_GE(shown, 9);
    EXPECT_LE(shown, 10);
    EXPECT_EQ(out.substr(0, 7), "\rfile 0") << "the first redraw comes at once";
}

TEST(ProgressLine, ShowsOnlyPrintableTextCutToTheColumns)
{
    const std::string ell = "\xe2\x80\xa6";
    struct Case {
        std::string figures, name;
        int columns;
        std::string want;
    };
    const Case cases[] = {
        {"3 file", "a.avi", 80, "3 file  a.avi"},
        // Controls, C1 controls, invalid bytes and text reordering never
        // reach the terminal.
        {"1 file", "x\033[2J\ny\r\a.avi", 80, "1 file  x?[2J?y??.avi"},
        {"1 file", "\xc2\x9b" "1m\xff\xfe" "a\xe2\x80\xae" "b", 80, "1 file  ?1m??a?b"},
        {"1 file", "\xe0\x80\xaf", 80, "1 file  ???"}, // an overlong "/"
        // A long name is cut and marked, within one column less than the
        // terminal's width.
        {"12 file", "un titolo molto lungo.avi", 20, "12 file  un titol" + ell},
        // Characters beyond ASCII count two columns.
        {"1", "\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8\xc3\xa8", 10, "1  \xc3\xa8\xc3\xa8" + ell},
        // No room left for the name: the figures alone, cut when needed.
        {"1,5 GB di 4,0 GB", "a.avi", 20, "1,5 GB di 4,0 GB"},
        {"1,5 GB di 4,0 GB  85,20 MB/s", "a.avi", 12, "1,5 GB di" + ell},
        {"", "", 80, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgressLine::Fit(c.figures, c.name, c.columns), c.want) << c.name << " in " << c.columns;
}

TEST(ProgressLine, ShorterLineAndClearBlankOutWhatWasThere)
{
    Pipe p;
    FakeClock clock;
    ProgressLine line(p.fds[1], true, clock.Fn());
    line.Show("1234567890", "");
    clock.now += 150ms;
    line.Show("12345", "");
    EXPECT_EQ(Drain(p.fds[0]), "\r1234567890\r12345     ");
    // A message on stderr first takes the line away; the next redraw puts
    // it back.
    ProgressLine::ClearActive();
    EXPECT_EQ(Drain(p.fds[0]), "\r          \r");
    line.Clear();
    EXPECT_EQ(Drain(p.fds[0]), "") << "nothing on the screen, nothing to erase";
    clock.now += 150ms;
    line.Show("9", "");
    EXPECT_EQ(Drain(p.fds[0]), "\r9");
}

TEST(ProgressLine, DisabledLineWritesNothing)
{
    Pipe p;
    {
        ProgressLine line(p.fds[1], false);
        EXPECT_FALSE(line.Due());
        line.Show("1 file", "a.avi");
        ProgressLine::ClearActive();
    }
    EXPECT_EQ(Drain(p.fds[0]), "");
}

TEST(ProgressLine, FitsTheWidthOfTheTerminal)
{
    int master = -1, slave = -1;
    struct winsize ws {};
    ws.ws_col = 30;
    ws.ws_row = 10;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
    fcntl(master, F_SETFL, O_NONBLOCK);
    {
        ProgressLine line(slave, true);
        line.Show("3 file  1,5 GB di 4,0 GB", "un titolo piuttosto lungo.avi");
    }
    const std::string out = Drain(master);
    close(slave);
    close(master);
    const std::string drawn = out.substr(0, out.find('\r', 1));
    EXPECT_EQ(drawn, "\r3 file  1,5 GB di 4,0 GB  u\xe2\x80\xa6");
}

namespace {

// A terminal that does not reflow its rows (xterm, the Linux console): a
// character past the last column wraps onto the next row; a narrower
// window cuts the rows and keeps the cursor inside.
struct Screen {
    int columns;
    int row = 0, col = 0;
    std::vector<std::string> rows{""};
    void Feed(const std::string& bytes)
    {
        for (char c : bytes) {
            if (c == '\r') {
                col = 0;
                continue;
            }
            if ((static_cast<unsigned char>(c) & 0xc0) == 0x80)
                continue; // the rest of a UTF-8 character: no column of its own
            if (static_cast<unsigned char>(c) >= 0x80)
                c = '#'; // one column for any character beyond ASCII
            if (col >= columns) {
                ++row;
                col = 0;
                rows.emplace_back();
            }
            std::string& r = rows[static_cast<std::size_t>(row)];
            r.resize(std::max<std::size_t>(r.size(), static_cast<std::size_t>(col) + 1), ' ');
            r[static_cast<std::size_t>(col++)] = c;
        }
    }
    void Narrow(int to)
    {
        columns = to;
        for (auto& r : rows)
            if (r.size() > static_cast<std::size_t>(to))
                r.resize(static_cast<std::size_t>(to));
        col = std::min(col, to - 1);
    }
};

} // namespace

TEST(ProgressLine, ANarrowedTerminalKeepsTheLineOnOneRow)
{
    int master = -1, slave = -1;
    struct winsize ws {};
    ws.ws_col = 100;
    ws.ws_row = 10;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
    fcntl(master, F_SETFL, O_NONBLOCK);
    Screen screen{100};
    FakeClock clock;
    const std::string figures = "12 file  1,5 GB di 4,0 GB  85,20 MB/s  mancano 00:00:31";
    const std::string name = "un titolo piuttosto lungo da non stare in una riga stretta.avi";
    {
        ProgressLine line(slave, true, clock.Fn());
        line.Show(figures, name);
        screen.Feed(Drain(master));
        ASSERT_EQ(screen.row, 0);
        // The window narrows between two redraws, twice: each redraw fits
        // the width of the moment and blanks no further than the row.
        for (int columns : {60, 35}) {
            ws.ws_col = static_cast<unsigned short>(columns);
            ASSERT_EQ(ioctl(master, TIOCSWINSZ, &ws), 0);
            screen.Narrow(columns);
            clock.now += 150ms;
            line.Show(figures, name);
            screen.Feed(Drain(master));
            EXPECT_EQ(screen.row, 0) << columns << " columns: the line wrapped";
            Screen fresh{columns};
            fresh.Feed(ProgressLine::Fit(figures, name, columns));
            EXPECT_EQ(screen.rows[0].substr(0, fresh.rows[0].size()), fresh.rows[0]) << columns;
        }
        // Narrower still before a message: the erasing stays on the row.
        ws.ws_col = 20;
        ASSERT_EQ(ioctl(master, TIOCSWINSZ, &ws), 0);
        screen.Narrow(20);
        ProgressLine::ClearActive();
        screen.Feed(Drain(master));
        EXPECT_EQ(screen.row, 0);
        EXPECT_EQ(screen.col, 0);
        // The last column is never written (a terminal may wrap on it).
        EXPECT_EQ(screen.rows[0].substr(0, 19), std::string(19, ' '));
    }
    close(slave);
    close(master);
}
