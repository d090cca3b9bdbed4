/*
 * Makes writes to a closed pipe or past a file-size limit fail instead of killing the program.
 */
#include "platform/Signals.h"

#include <csignal>

namespace vt {

void IgnoreWriteSignals()
{
    struct sigaction sa {};
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGPIPE, &sa, nullptr);
    sigaction(SIGXFSZ, &sa, nullptr);
}

} // namespace vt
