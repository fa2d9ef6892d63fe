// How the tools meet signals.
//
// A broken pipe on standard output and a file grown past the size limit are
// not signals that end a run: SIGPIPE and SIGXFSZ are ignored, so the write
// fails and the run handles the failure like any other. SIGTERM, SIGINT and
// SIGHUP end the run with status 1. A tool that checks stop_requested()
// while it writes (packsack) stops there and cuts its files back in its
// own code; any other tool removes its temporary files in the handler and
// ends at once.
#pragma once

namespace bag {

enum class StopMode {
    at_checks,   // the handler only notes the signal; the run checks for it
    at_once,     // the handler removes the temporary files and ends the run
};

void install_stop_signals(StopMode mode);

// True once a termination signal has come.
bool stop_requested() noexcept;

// The exit status of a run that was stopped by a signal.
inline constexpr int kStoppedStatus = 1;

} // namespace bag
