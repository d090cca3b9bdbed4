/*
 * Console side of the UI services: each message, question or choice first clears any active
 * progress line, then writes one line to stderr behind a word for its icon. Confirm and Choose
 * never read input; Confirm answers with the assumeYes flag and Choose with the escape button.
 * CatchInterrupt installs a handler that only sets a flag, which Interrupted, CancelRequested and
 * ProcessEvents poll.
 */
#include "platform/ConsoleUi.h"

#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "platform/ProgressLine.h"
#include "platform/Text.h"

namespace vt {

namespace {
// A volatile sig_atomic_t is the one kind of object a handler may set and the polling code still
// see; the handler does nothing more.
volatile std::sig_atomic_t g_interrupted = 0;
void OnInterrupt(int) { g_interrupted = 1; }

const char* IconWord(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Error: return "errore: ";
    case MsgIcon::Warning: return "attenzione: ";
    default: return "";
    }
}
} // namespace

void ConsoleUi::Beep()
{
    if (isatty(STDERR_FILENO))
        std::fputc('\a', stderr);
}

void ConsoleUi::Message(MsgIcon icon, const std::string& text)
{
    ProgressLine::ClearActive();
    std::fprintf(stderr, "%s%s\n", IconWord(icon), PrintableText(text, true).c_str());
}

bool ConsoleUi::Confirm(MsgIcon icon, const std::string& text)
{
    ProgressLine::ClearActive();
    // The answer assumed is printed in brackets, so the log shows what was decided without asking.
    std::fprintf(stderr, "%s%s %s\n", IconWord(icon), PrintableText(text, true).c_str(), assumeYes_ ? "[Sì]" : "[No]");
    return assumeYes_;
}

int ConsoleUi::Choose(MsgIcon icon, const std::string& text, const std::vector<std::string>& buttons,
                      int escapeButton)
{
    ProgressLine::ClearActive();
    // An escape index outside the buttons (-1, or 2 with two buttons) prints empty brackets and is
    // still returned as it was.
    const bool named = escapeButton >= 0 && static_cast<std::size_t>(escapeButton) < buttons.size();
    std::fprintf(stderr, "%s%s [%s]\n", IconWord(icon), text.c_str(),
                 named ? buttons[static_cast<std::size_t>(escapeButton)].c_str() : "");
    return escapeButton;
}

void ConsoleUi::CatchInterrupt()
{
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    // The zeroed struct leaves sa_flags at 0, so no other signal is blocked while the handler
    // runs.
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    // A `kill` or a closed terminal stops the command the same way, so that
    // it cleans up after itself.
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
}

bool ConsoleUi::Interrupted() { return g_interrupted != 0; }

} // namespace vt
