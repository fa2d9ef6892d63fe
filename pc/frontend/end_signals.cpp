// Catching the end signals and handing them to the program.
#include "pc/frontend/end_signals.h"

#include "pc/machine/errors.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace pc {

namespace {

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// What the handler needs; set while the signals are caught.
volatile std::sig_atomic_t pending_signal = 0;
int signal_tty = -1;
termios signal_saved {};
char reset_sequence[256] = "";

extern "C" void on_end_signal(int sig)
{
    if (pending_signal != 0) {
        // Second signal: the program did not reach a polling point; put
        // the terminal back now and leave.
        if (signal_tty >= 0) {
            ::tcsetattr(signal_tty, TCSANOW, &signal_saved);
            ssize_t ignored = ::write(signal_tty, reset_sequence, std::strlen(reset_sequence));
            (void)ignored;
        }
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    pending_signal = sig;
}

} // namespace

void catch_end_signals(int tty, const termios* saved, const char* reset)
{
    signal_tty = tty;
    if (saved)
        signal_saved = *saved;
    std::snprintf(reset_sequence, sizeof reset_sequence, "%s", reset ? reset : "");
    pending_signal = 0;
    for (int sig : kEndSignals)
        std::signal(sig, on_end_signal);
}

void release_end_signals()
{
    for (int sig : kEndSignals)
        std::signal(sig, SIG_DFL);
    signal_tty = -1;
}

void throw_if_end_signal()
{
    const int sig = pending_signal;
    if (sig == 0)
        return;
    // The signal is taken: one that comes while the program puts things
    // back is the next first one, and waits for the next polling point.
    pending_signal = 0;
    ProgramExit end;
    end.kind = ProgramExit::Kind::interrupted;
    end.code = 128 + sig;
    end.message = "ended by signal " + std::to_string(sig);
    throw end;
}

} // namespace pc
