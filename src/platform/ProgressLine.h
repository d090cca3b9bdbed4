#pragma once
// One line of progress for a person at a terminal: redrawn in place after a
// carriage return, at most ten times a second, cut to the terminal's width,
// and drawn only when the stream is a terminal, so that a pipe, a file or a
// script's log never gets it. The CLI's long subcommands share it.
//
// The line holds only printable text: control characters, invalid UTF-8
// and the characters that reorder text (a file name can hold any of them)
// are shown as "?", so a name can never move the cursor or change the
// terminal. It is erased by blanks rather than by escape sequences, which
// works on every terminal, a "dumb" one included.
#include <chrono>
#include <functional>
#include <string>

namespace vt {

class ProgressLine {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // The least time between two redraws.
    static constexpr std::chrono::milliseconds kInterval{100};

    // A line on `fd`, drawn only when `enabled`; `clock` stands in for the
    // steady clock in the tests.
    ProgressLine(int fd, bool enabled, Clock clock = {});
    ~ProgressLine(); // erases what is on the screen
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Whether a line on stderr is wanted: stderr is a terminal and the user
    // did not ask for --quiet.
    static bool WantedOnStderr(bool quiet);

    bool Enabled() const { return enabled_; }
    // True when a redraw may happen now: the first one at once, then one
    // each kInterval at most. Callers build their texts only then.
    bool Due() const;
    // Draws `figures` followed by `name`, the name cut first when the line
    // would not fit, then the figures. Does nothing when not Due().
    void Show(const std::string& figures, const std::string& name);
    // Erases the line, if one is on the screen; the next Show draws anew.
    void Clear();
    // Seconds since the line was made.
    double ElapsedSecs() const;

    // Erases the line that is on the screen, if any: called before any
    // other message goes to stderr, so that the message starts on a clean
    // line (the next Show draws the progress again below it).
    static void ClearActive();

    // The text as it would be drawn in `columns` columns (for the tests).
    static std::string Fit(const std::string& figures, const std::string& name, int columns);

private:
    void ClearLocked();
    void Write(const std::string& bytes);
    int Columns() const;

    int fd_;
    bool enabled_;
    Clock clock_;
    std::chrono::steady_clock::time_point start_, last_;
    bool drawn_ = false; // something is on the screen
    bool ever_ = false;  // a first line was drawn
    int width_ = 0;      // columns (counted generously) of what is on the screen
};

} // namespace vt
