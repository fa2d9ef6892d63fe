// Signal dispositions of the tools; the handler does only what is safe in
// a handler: it sets a lock-free flag, unlinks files and calls _exit().
#include "bag/runtime/stop_signals.h"

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <unistd.h>

#include "bag/runtime/temp_files.h"

namespace bag {

namespace {

std::atomic<bool> stop_signal {false};

static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");

extern "C" void note_stop(int) { stop_signal.store(true); }

extern "C" void wake_only(int) {}

extern "C" void stop_at_once(int)
{
    stop_signal.store(true);
    remove_own_temp_files();
    ::_exit(kStoppedStatus);
}

sigset_t stop_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signo : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&set, signo);
    return set;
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
    stop.sa_mask = stop_set();
    // A run that checks for the signal wants a blocked read or open to end
    // with EINTR, so no restart; the files' own loops take up an
    // interrupted call again while no stop was asked for.
    stop.sa_flags = mode == StopMode::at_checks ? 0 : SA_RESTART;
    for (int signo : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signo, &stop, nullptr);

    // Without a restart, so that it ends the write it interrupts.
    struct sigaction wake {};
    wake.sa_handler = wake_only;
    sigemptyset(&wake.sa_mask);
    ::sigaction(kWakeSignal, &wake, nullptr);
}

bool stop_requested() noexcept { return stop_signal.load(std::memory_order_relaxed); }

StopSignalsBlocked::StopSignalsBlocked()
{
    const sigset_t set = stop_set();
    ::pthread_sigmask(SIG_BLOCK, &set, &old_mask_);
}

StopSignalsBlocked::~StopSignalsBlocked()
{
    ::pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
}

} // namespace bag
