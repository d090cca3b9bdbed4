#include "platform/ProgressLine.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <sys/ioctl.h>
#include <unistd.h>
#include <mutex>
#include <utf8proc.h>
#include <vector>

#include "platform/Text.h"

namespace vt {

namespace {

ProgressLine* gActive = nullptr;
// The screen is one: a copy's read-back thread draws while the main thread
// may erase the line before a message.
std::mutex gScreen;

// One character of the line: its bytes and the columns it is counted for.
// Every character beyond ASCII counts two columns, the most a terminal
// gives one, so a line never spills onto a second row.
struct Glyph {
    std::string bytes;
    int columns = 1;
};

// The text's characters as the line shows them (see PrintableText: "?"
// for what would act on the terminal or is no UTF-8).
std::vector<Glyph> Glyphs(const std::string& text)
{
    const std::string shown = PrintableText(text);
    std::vector<Glyph> out;
    const auto* s = reinterpret_cast<const utf8proc_uint8_t*>(shown.data());
    const auto n = static_cast<utf8proc_ssize_t>(shown.size());
    utf8proc_ssize_t i = 0;
    while (i < n) {
        utf8proc_int32_t cp = 0;
        const utf8proc_ssize_t len = std::max<utf8proc_ssize_t>(utf8proc_iterate(s + i, n - i, &cp), 1);
        out.push_back({shown.substr(static_cast<std::size_t>(i), static_cast<std::size_t>(len)), len == 1 ? 1 : 2});
        i += len;
    }
    return out;
}

int Width(const std::vector<Glyph>& g)
{
    int w = 0;
    for (const auto& x : g)
        w += x.columns;
    return w;
}

// The glyphs that fit in `columns`, with "…" at the end when cut.
std::vector<Glyph> Cut(std::vector<Glyph> g, int columns)
{
    if (Width(g) <= columns)
        return g;
    std::vector<Glyph> out;
    int w = 0;
    for (auto& x : g) {
        if (w + x.columns > columns - 2) // room for the ellipsis
            break;
        w += x.columns;
        out.push_back(std::move(x));
    }
    if (columns >= 2)
        out.push_back({"\xe2\x80\xa6", 2});
    return out;
}

struct Fitted {
    std::string text;
    int columns = 0;
};

Fitted FitLine(const std::string& figures, const std::string& name, int columns)
{
    // The last column stays free: a terminal that wraps on it would put
    // the carriage return on the next row.
    const int room = columns - 1;
    std::vector<Glyph> line = Cut(Glyphs(figures), room);
    const int left = room - Width(line);
    if (!name.empty() && left > 4) {
        line.push_back({" ", 1});
        line.push_back({" ", 1});
        for (auto& x : Cut(Glyphs(name), left - 2))
            line.push_back(std::move(x));
    }
    Fitted f;
    for (const auto& x : line)
        f.text += x.bytes;
    f.columns = Width(line);
    return f;
}

} // namespace

ProgressLine::ProgressLine(int fd, bool enabled, Clock clock)
    : fd_(fd), enabled_(enabled), clock_(clock ? std::move(clock) : Clock(&std::chrono::steady_clock::now))
{
    start_ = clock_();
    std::lock_guard<std::mutex> lock(gScreen);
    if (enabled_)
        gActive = this;
}

ProgressLine::~ProgressLine()
{
    std::lock_guard<std::mutex> lock(gScreen);
    ClearLocked();
    if (gActive == this)
        gActive = nullptr;
}

bool ProgressLine::WantedOnStderr(bool quiet) { return !quiet && isatty(STDERR_FILENO) == 1; }

bool ProgressLine::Due() const { return enabled_ && (!ever_ || clock_() - last_ >= kInterval); }

void ProgressLine::Show(const std::string& figures, const std::string& name)
{
    std::lock_guard<std::mutex> lock(gScreen);
    if (!Due())
        return;
    last_ = clock_();
    ever_ = true;
    // The width is asked at each redraw: the terminal may have narrowed
    // since the last one. What is left of a longer line before is written
    // over with blanks, but never beyond the row as it is now: a blank
    // past its end would wrap onto a new row and leave the old one behind.
    const int columns = Columns();
    const Fitted f = FitLine(figures, name, columns);
    const int shown = std::min(width_, columns - 1);
    std::string out = "\r" + f.text;
    if (shown > f.columns)
        out.append(static_cast<std::size_t>(shown - f.columns), ' ');
    width_ = std::max(shown, f.columns);
    drawn_ = true;
    Write(out);
}

void ProgressLine::Clear()
{
    std::lock_guard<std::mutex> lock(gScreen);
    ClearLocked();
}

void ProgressLine::ClearLocked()
{
    if (!enabled_ || !drawn_)
        return;
    std::string out = "\r";
    out.append(static_cast<std::size_t>(std::min(width_, Columns() - 1)), ' ');
    out += '\r';
    drawn_ = false;
    width_ = 0;
    Write(out);
}

double ProgressLine::ElapsedSecs() const { return std::chrono::duration<double>(clock_() - start_).count(); }

void ProgressLine::ClearActive()
{
    std::lock_guard<std::mutex> lock(gScreen);
    if (gActive)
        gActive->ClearLocked();
}

std::string ProgressLine::Fit(const std::string& figures, const std::string& name, int columns)
{
    return FitLine(figures, name, columns).text;
}

void ProgressLine::Write(const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A terminal gone away: the work goes on without its line.
            enabled_ = false;
            drawn_ = false;
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

int ProgressLine::Columns() const
{
    struct winsize ws {};
    if (ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0)
        return ws.ws_col;
    return 80;
}

} // namespace vt
