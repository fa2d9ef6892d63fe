// The commands of the driver program: start in the background, run in the
// foreground, stop, and report the status. Each returns the exit status and
// prints what the user needs to see.
#pragma once

#include <string>

#include "driver/server.h"

namespace driver {

// Starts the driver as a background process and returns once it listens
// (0) or has failed to start (1, with its reason). `log_path` empty means
// the socket path followed by ".log".
int start_in_background(ServerOptions options, std::string log_path);

// Runs the driver in this process until a stop request or a signal. It
// prints one "ready" line on standard output once clients may connect and
// logs to `log_path`, or to standard error when that is empty.
int run_in_foreground(ServerOptions options, const std::string& log_path);

// The status of `status` when no driver answers (1 and 2 keep their
// meaning: a failure, a bad command line).
inline constexpr int kNoDriverStatus = 3;

int stop_driver(const std::string& socket_path);
// Prints what the driver holds; kNoDriverStatus when none answers.
int show_status(const std::string& socket_path);

} // namespace driver
