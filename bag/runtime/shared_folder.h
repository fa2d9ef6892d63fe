// Names in folders that other users may write. A folder with the sticky
// bit that the group or others may write (such as /tmp) is shared: anyone
// there may put a file, a pipe or a symbolic link at the name of a file
// that a run of another user is about to write or read. So, as the
// kernel's protected-links rules do, a run takes what stands at a name in
// a shared folder only when it belongs to the run's own user or to the
// folder's owner:
//
// - a file that a run appends to or replaces is refused when it is
//   another user's (not a link the run would replace: the entry itself);
// - a symbolic link of another user is not followed to read a file either,
//   so that no planted link can make a run copy a file it may read (and
//   the planter may not) into a file the planter can read.
//
// Only the name's own folder counts: the folders on the way to it are the
// user's choice, as the path given on the command line is.
#pragma once

#include <string>

#include "bag/runtime/dos_file.h"

struct stat;

namespace bag {

enum class NameFault {
    none,
    link,          // a symbolic link at the name of a file that is appended to
    others_link,   // another user's symbolic link in a shared folder
    others_file,   // another user's file (of any kind) in a shared folder
    pipe,          // a named pipe or a socket at the name of a file that is written
};

// True when `at`, the status of what stands at `path` (not followed), is
// another user's entry in a shared folder: owned neither by this process's
// user nor by the folder's owner.
bool is_others_in_shared_folder(const std::string& path, const struct ::stat& at);

// What stands at the name of a file that is appended to: a symbolic link,
// another user's entry in a shared folder, or a pipe or socket (which anyone
// who may write the folder can put there, and whose open would wait for a
// reader) is refused; nothing, a file or a device the user chose gives
// none (a directory is left to the open, which refuses it). Looked at
// before the file is locked or opened, so that nothing is created or
// opened for a name that is refused.
NameFault append_fault(const std::string& path);

// The same test for the file open on `fd` at `path`, made after the open
// (what stands at the name may have changed since the first look).
NameFault opened_append_fault(int fd, const std::string& path);

// Opens `file` at `path` for appending in `mode` and checks what it opened
// (opened_append_fault). Gives the fault when what it opened is refused,
// the file then closed again; otherwise none, with file.is_open() and
// file.error() telling how the open went.
NameFault open_appended(OutFile& file, const std::string& path, Mode mode);

// What refuses a file that is read: another user's symbolic link in a
// shared folder (others_link), else none.
NameFault read_fault(const std::string& path);

// The fault as the end of a message, " (...)", or nothing for none.
std::string fault_note(NameFault fault);
// The fault as a reason on standard error, without the brackets.
std::string fault_reason(NameFault fault);

} // namespace bag
