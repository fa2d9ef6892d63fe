// Host paths given to the tools on their command lines.
//
// The mailbag or envelope file named on a command line decides the directory
// in which a tool looks for, replaces or deletes the files that entries
// name. On the host such a path may hold blanks and any number of
// characters, so it is never cut the way an entry is.
#pragma once

#include <string>
#include <string_view>

namespace bag {

// The directory part of a path given on the command line: everything up to
// and including its last separator (':', '\', '/' or ']'), or an empty text
// for a bare name. It equals path_dir() for a path without blanks; a blank
// in a directory name is kept, so that the directory is never taken to be
// a parent of the real one.
std::string command_path_dir(std::string_view path);

// The folder that the files a tool writes or reads beside the file at
// `path` go to (carried files, logs): command_path_dir(path), or the
// current folder when `path` names a device or a descriptor rather than a
// file of a folder (standard input, /dev/full, /proc/self/fd/1), whose
// folder, such as /dev, is no place for them. A path that names nothing
// yet, a regular file or a named pipe keeps its folder.
std::string file_folder(const std::string& path);

// False when the path holds a NUL byte: no host file has such a name, and
// handing it to the system would name the different file that ends at the
// NUL.
bool is_host_path(std::string_view path);

} // namespace bag
