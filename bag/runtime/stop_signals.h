// How the tools meet signals.
//
// A broken pipe on standard output and a file grown past the size limit are
// not signals that end a run: SIGPIPE and SIGXFSZ are ignored, so the write
// fails and the run handles the failure like any other. SIGTERM, SIGINT and
// SIGHUP end the run with status 1.
//
// A tool that appends to files (packsack, opensack, replymemo) installs
// them `at_checks`: the handler only notes the signal, and the run itself
// cuts what it appended back to the length each file had when it opened
// it, removes its temporary files and ends. The handler interrupts a
// blocked system call (no restart), and from then on every InFile refuses
// to read on (see dos_file.h), so a run notices the signal within one
// buffer also while it reads one large file or waits on a silent pipe.
// Any other tool removes its temporary files in the handler and ends at
// once (`at_once`).
#pragma once

#include <csignal>

namespace bag {

enum class StopMode {
    at_checks,   // the handler only notes the signal; the run checks for it
    at_once,     // the handler removes the temporary files and ends the run
};

void install_stop_signals(StopMode mode);

// The signal that interrupts a writer thread's blocked write after a
// termination signal (see background_writer.h). Its default action is to
// ignore it, and the tools' handler does nothing, so a stray one changes
// nothing.
inline constexpr int kWakeSignal = SIGURG;

// True once a termination signal has come.
bool stop_requested() noexcept;

// Blocks the termination signals in the calling thread while it lives, so
// that a thread started meanwhile inherits the block: the signal then
// always reaches the run's main thread, whose blocked reads it interrupts.
class StopSignalsBlocked {
public:
    StopSignalsBlocked();
    ~StopSignalsBlocked();
    StopSignalsBlocked(const StopSignalsBlocked&) = delete;
    StopSignalsBlocked& operator=(const StopSignalsBlocked&) = delete;

private:
    sigset_t old_mask_ {};
};

// The exit status of a run that was stopped by a signal.
inline constexpr int kStoppedStatus = 1;

} // namespace bag
