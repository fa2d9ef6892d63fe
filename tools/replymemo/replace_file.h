// Replacing a file by a copy of another one without ever leaving it half
// written.
#pragma once

#include <string>

namespace replymemo {

// Makes `target` hold exactly the bytes of `source`. The copy is written to
// a new file beside the target, flushed to the disk and renamed over the
// target, so the target is either the old file or the whole copy, also
// after a crash or on a full disk. The target's permission bits are kept,
// without set-user-ID and set-group-ID, when it is the user's own file
// (bag::replacing_mode); a symbolic link at the target's name is replaced,
// not written through.
// Gives 0, or the errno value of the step that failed, with the target as
// it was and no new file left behind.
int replace_file(const std::string& target, const std::string& source);

} // namespace replymemo
