// The signals that end a program run: SIGINT, SIGTERM, SIGHUP (the
// terminal went away) and SIGQUIT. While a front end runs they are caught
// and handed to the program at its next polling point, as a ProgramExit of
// kind interrupted with status 128 + the signal's number, so that the
// program can put back what it had begun before it ends. A second signal
// before then does not wait: it puts the terminal back, when there is
// one, and ends the process by the signal's own default action.
#pragma once

#include <termios.h>

namespace pc {

// Catches the end signals. `tty` is the terminal's descriptor, whose
// settings `saved` and the text `reset` a second signal writes back; -1
// (and null) when the run has no terminal.
void catch_end_signals(int tty, const termios* saved, const char* reset);
// Gives the end signals their default action again.
void release_end_signals();
// Throws the ProgramExit of an end signal that has come since the last
// call; returns when none has.
void throw_if_end_signal();

} // namespace pc
