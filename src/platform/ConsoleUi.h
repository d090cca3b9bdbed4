#pragma once
// UiServices of the command-line companion: messages on stderr (as
// PrintableText shows them: a name in them never acts on the terminal), a
// BEL for a beep when stderr is a terminal, questions answered by --yes
// (else No), no sound.
#include <atomic>

#include "platform/UiServices.h"

namespace vt {

class ConsoleUi : public UiServices {
public:
    explicit ConsoleUi(bool assumeYes = false) : assumeYes_(assumeYes) {}

    void Beep() override;
    void Message(MsgIcon icon, const std::string& text) override;
    bool Confirm(MsgIcon icon, const std::string& text) override;
    // No one answers on a terminal: the escape button, named on stderr.
    int Choose(MsgIcon icon, const std::string& text, const std::vector<std::string>& buttons,
               int escapeButton) override;
    void SetBusy(bool) override {}
    // A walk's event turn: after Ctrl-C it raises the flag given to
    // StopOnInterrupt (the StopRequested of the state), so the walk stops
    // between folders as it does on a click in the window.
    void ProcessEvents() override
    {
        if (stopFlag_ && Interrupted())
            *stopFlag_ = true;
    }
    void StopOnInterrupt(bool& flag) { stopFlag_ = &flag; }
    void PlaySound(const std::string&) override {}
    // Ctrl-C, once CatchInterrupt is in place.
    bool CancelRequested() override { return Interrupted(); }

    // Installs a SIGINT, SIGTERM and SIGHUP handler that only raises
    // Interrupted().
    static void CatchInterrupt();
    static bool Interrupted();

private:
    bool assumeYes_;
    bool* stopFlag_ = nullptr;
};

} // namespace vt
