// Opening a host file for InFile and OutFile.
#pragma once

#include <string>
#include <sys/stat.h>

#include "support/unique_fd.h"

namespace bag {

// Opens `path` with `flags` (and O_CLOEXEC) and refuses a directory, which
// the tools must report as a file they cannot open rather than read or
// write as if it were one. An open that waits for a FIFO's other end gives
// up once a termination signal comes. `st` gets the file's status (all zero
// when it cannot be told); `error` the errno of a failure, else 0.
support::UniqueFd open_not_directory(const std::string& path, int flags, int& error, struct stat& st);

} // namespace bag
