// The folders that an export writes messages into (a Maildir with its
// tmp/, new/ and cur/, a folder of .eml files), opened once and then used
// only through their descriptors.
//
// Such a folder may stand where other users can write (a shared /tmp, a
// sticky folder of a group). A symbolic link at its name is never
// followed, since another user could make it point into any folder the run
// may write; and a folder that belongs to another user is refused, since
// its owner could replace what is in it with links at any time.
#pragma once

#include <string>
#include <sys/types.h>

#include "support/unique_fd.h"

namespace bagmail {

// Opens the folder `name`, relative to the open folder `at` (or AT_FDCWD),
// making it with `mode` (under the umask) when it is missing. False, with
// `cause` saying why for a message, when it is a link, no folder, another
// user's, or cannot be made or opened.
bool open_own_folder(int at, const std::string& name, mode_t mode, support::UniqueFd& folder, std::string& cause);

// A regular file of the folder `at` that this run's user owns, with the
// permission bits that a new file gets: a file that the run can take as
// its own. Opens it into `file` without following a link or waiting on a
// pipe; false for anything else.
bool open_own_file(int at, const std::string& name, support::UniqueFd& file);

// True when the two open files hold the same bytes.
bool same_bytes(int a, int b);

} // namespace bagmail
