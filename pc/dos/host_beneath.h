// The host side of DOS's writes: every create, open, make or remove of a
// directory, delete, rename and change of attributes happens below the
// drive's folder, whatever another process does meanwhile. The folder that
// holds the name is resolved once (so a link that DOS shows, one leading
// inside the drive, is followed) and then opened beneath the drive's
// folder with no link allowed on the way (openat2 with RESOLVE_BENEATH and
// RESOLVE_NO_SYMLINKS, or a walk of O_NOFOLLOW steps on a kernel without
// it); the name itself is then reached from that folder without following
// a link. A link put in place after the lookup, or a folder swapped for
// one, makes the call fail instead of leading it out of the drive.
//
// A file whose content is to change and that has a second hard link (a
// name elsewhere, perhaps outside the drive, sharing its content) is
// replaced, not written in place: its content goes into a new file beside
// it, which then takes its name, so the other name keeps what it held.
#pragma once

#include "support/unique_fd.h"

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

namespace pc {

struct BeneathPlace {
    support::UniqueFd dir; // the folder that holds the name (O_PATH)
    std::string name;
};

// The place of host path `host` inside the drive folder `root`; with
// `follow_last` a link at the last name is resolved too (a file DOS opens
// through a link is the file it leads to), else the name is the entry
// itself (a delete or rename takes the link, not what it leads to).
// Nothing when the place is not inside `root` or cannot be opened so.
std::optional<BeneathPlace> place_beneath(const std::filesystem::path& root, const std::filesystem::path& host,
                                          bool follow_last);

// Opens `place` with `flags` (O_NOFOLLOW added) and, for a regular file
// opened for writing, makes sure no other hard link shares it: such a file
// is replaced by a copy of itself (`truncate`: by an empty file) that
// takes its name, with the same permissions. With `truncate` the file is
// emptied. Gives the descriptor, or -1 with errno.
int open_beneath(const BeneathPlace& place, int flags, mode_t mode, bool truncate);

// Renames `from` in folder `from_dir` to `to` in `to_dir`, only while
// nothing stands at `to` (as DOS renames); false with errno otherwise.
bool rename_no_replace(int from_dir, const std::string& from, int to_dir, const std::string& to);

} // namespace pc
