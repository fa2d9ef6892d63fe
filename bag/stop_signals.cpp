// Signal dispositions of the tools; the handler does only what is safe in
// a handler: it stores the signal, unlinks files and calls _exit().
#include "stop_signals.h"

#include <csignal>
#include <unistd.h>

#include "temp_files.h"

namespace bag {

namespace {

volatile std::sig_atomic_t stop_signal = 0;

extern "C" void note_stop(int signo) { stop_signal = signo; }

extern "C" void stop_at_once(int signo)
{
    stop_signal = signo;
    remove_own_temp_files();
    ::_exit(kStoppedStatus);
}

} // namespace

void install_stop_signals(StopMode mode)
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
    ::sigaction(SIGXFSZ, &ignore, nullptr);

    struct sigaction stop {};
    stop.sa_handler = mode == StopMode::at_checks ? note_stop : stop_at_once;
    sigemptyset(&stop.sa_mask);
    for (int signo : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&stop.sa_mask, signo);
    // Interrupted reads and writes are taken up again by the files' own
    // loops; the run sees the signal at its next check.
    stop.sa_flags = SA_RESTART;
    for (int signo : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signo, &stop, nullptr);
}

bool stop_requested() noexcept { return stop_signal != 0; }

} // namespace bag
