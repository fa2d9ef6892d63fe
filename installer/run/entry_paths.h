// The check of the paths that the diskettes' lists give the run (the
// installation list, the item list, the move list): each is put after a
// drive letter and names what the run creates, unpacks to, moves or
// deletes, so it must stay on that drive.
#pragma once

#include <string_view>

namespace installer {

// Whether `entry` (the text that follows a drive letter, ":\MAIL\MAN")
// names a place on the drive: a colon, a backslash or slash, then names DOS
// takes, none empty, and no ".." past the root. A path relative to the
// drive's current directory (":MAIL"), one naming another drive or holding
// a character DOS refuses in a name is refused as well, and so is one with
// a DOS device name (CON, NUL, COM1, ...) for a name, with or without an
// extension: DOS reaches the device there, never a file or directory.
bool PathStaysOnDrive(std::string_view entry);

} // namespace installer
