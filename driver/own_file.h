// Opening the files that the driver makes for itself beside its socket (the
// lock file and the log). Their folder may be one that other users can
// write, such as a sticky temporary directory, so a name that someone else
// has taken is refused rather than used: a symbolic link is never followed,
// and a file of another user is never written.
#pragma once

#include <string>

#include "support/unique_fd.h"

namespace driver {

// Opens `path`, the driver's `what` ("log file", "lock file"), with
// `flags` (O_CREAT among them: a missing file is made with mode 0600),
// never following a link at the name and never waiting for a device or
// pipe. Gives the descriptor, or none with `refused` telling why: a link
// at the name, a file of another user, or, with `regular_only`, anything
// but a regular file; or the system's reason.
support::UniqueFd open_own_file(const std::string& what, const std::string& path, int flags, bool regular_only,
                  std::string& refused);

} // namespace driver
